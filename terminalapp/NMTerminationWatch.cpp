#include "NMTerminationWatch.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "NMIterableComponent.h"
#include "NMModelController.h"
#include "NMProcess.h"
#include "nmlog.h"

namespace
{
const char* const ctx = "ORVANE_engine";

std::atomic<bool> gbTerminated{false};
std::mutex gRunMutex;
NMModelController* gRun = nullptr;

/*! The name of the watched signal \a number, as the engine's messages give it. */
const char* signalName(int number)
{
    switch (number)
    {
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "SIGTERM";
    }
}

/*! Tells every process of the run to abort, as the one running need not be the top of the
 *  execution stack; to be called under gRunMutex. */
void abortEveryProcess()
{
    if (gRun == nullptr)
    {
        return;
    }
    for (NMModelComponent* comp : gRun->getRepository())
    {
        auto* aggregate = qobject_cast<NMIterableComponent*>(comp);
        if (aggregate != nullptr && aggregate->getProcess() != nullptr)
        {
            aggregate->getProcess()->abortExecution();
        }
    }
}
} // namespace

namespace NMTerminationWatch
{
void install()
{
    // a terminal's Ctrl-C and its closing are requests to end as a kill's SIGTERM is, unless the
    // program was started to ignore them (nohup, a shell's background job): a blocked signal is
    // kept for the watch even when it is ignored
    sigset_t watched;
    sigemptyset(&watched);
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
    {
        struct sigaction current = {};
        if (number != SIGTERM && ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
        {
            continue;
        }
        sigaddset(&watched, number);
    }
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    std::thread(
        [watched]
        {
            int received = 0;
            if (sigwait(&watched, &received) != 0)
            {
                return;
            }
            gbTerminated = true;
            {
                std::lock_guard<std::mutex> lock(gRunMutex);
                if (gRun == nullptr)
                {
                    NMErr(ctx, << "Terminated (" << signalName(received) << ")!");
                    std::_Exit(EXIT_FAILURE);
                }
                NMErr(ctx, << "Terminated (" << signalName(received) << "): the model run is aborted!");
                // the run's request first: a program that starts meanwhile ends as it sees it
                gRun->abortModel();
                abortEveryProcess();
            }
            // a second request does not wait for the run to give up: the programs the run
            // started are ended with their process groups, and the engine with them
            if (sigwait(&watched, &received) != 0)
            {
                return;
            }
            std::lock_guard<std::mutex> lock(gRunMutex);
            NMErr(ctx, << "Terminated (" << signalName(received) << ") again: the engine ends at once!");
            abortEveryProcess();
            std::_Exit(EXIT_FAILURE);
        })
        .detach();
}

bool wasTerminated()
{
    return gbTerminated;
}

RunScope::RunScope(NMModelController* controller)
{
    {
        std::lock_guard<std::mutex> lock(gRunMutex);
        gRun = controller;
    }
    // A run clears its abort request as it begins, and a controller that runs nothing yet
    // takes none: a signal between this scope's start and the run's would be lost.
    mRunStarted = QObject::connect(controller, &NMModelController::signalModelStarted, [] {
        if (!gbTerminated)
        {
            return;
        }
        std::lock_guard<std::mutex> lock(gRunMutex);
        gRun->abortModel();
        abortEveryProcess();
    });
}

RunScope::~RunScope()
{
    QObject::disconnect(mRunStarted);
    std::lock_guard<std::mutex> lock(gRunMutex);
    gRun = nullptr;
}
} // namespace NMTerminationWatch
