#ifndef NMTERMINATIONWATCH_H
#define NMTERMINATIONWATCH_H

#include <QMetaObject>

class NMModelController;

/*! \brief The engine's answer to SIGTERM (a batch system's time limit, a user's kill), SIGINT (a
 *  terminal's Ctrl-C) and SIGHUP (a closed terminal): the model run in progress is aborted, so
 *  that the programs it started end with it, and the run fails. Without a run in progress, and
 *  at a second such signal, the engine ends at once with exit code 1. The signals stay blocked in
 *  every thread and are taken by the watch's own, whatever handlers are installed later (the
 *  Python interpreter's among them); SIGINT and SIGHUP that the program was started to ignore
 *  stay ignored.
 */
namespace NMTerminationWatch
{
/*! Starts watching; to be called before any other thread starts, so that all of them leave
 *  the signal to the watch. */
void install();

/*! True once one of the signals arrived. */
bool wasTerminated();

/*! Makes \a controller's run the one that the signals abort while the scope lasts; a signal that
 *  arrives before the run has begun aborts it as it begins. */
class RunScope
{
public:
    explicit RunScope(NMModelController* controller);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    QMetaObject::Connection mRunStarted;
};
} // namespace NMTerminationWatch

#endif
