#ifndef NMTERMINATIONWATCH_H
#define NMTERMINATIONWATCH_H

#include <QMetaObject>

class NMModelController;

/*! \brief The engine's answer to SIGTERM (a batch system's time limit, a user's kill): the model
 *  run in progress is aborted, so that the programs it started end with it, and the run fails.
 *  Without a run in progress, and at a second SIGTERM, the engine ends at once with exit code 1.
 */
namespace NMTerminationWatch
{
/*! Starts watching; to be called before any other thread starts, so that all of them leave
 *  the signal to the watch. */
void install();

/*! True once SIGTERM arrived. */
bool wasTerminated();

/*! Makes \a controller's run the one that SIGTERM aborts while the scope lasts; a SIGTERM that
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
