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
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGTERM);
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
                    NMErr(ctx, << "Terminated (SIGTERM)!");
                    std::_Exit(EXIT_FAILURE);
                }
                NMErr(ctx, << "Terminated (SIGTERM): the model run is aborted!");
                abortEveryProcess();
                gRun->abortModel();
            }
            // a second request does not wait for the run to give up: the programs the run
            // started are ended with their process groups, and the engine with them
            if (sigwait(&watched, &received) != 0)
            {
                return;
            }
            std::lock_guard<std::mutex> lock(gRunMutex);
            NMErr(ctx, << "Terminated (SIGTERM) again: the engine ends at once!");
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
    // takes none: a SIGTERM between this scope's start and the run's would be lost.
    mRunStarted = QObject::connect(controller, &NMModelController::signalModelStarted, [] {
        if (!gbTerminated)
        {
            return;
        }
        std::lock_guard<std::mutex> lock(gRunMutex);
        abortEveryProcess();
        gRun->abortModel();
    });
}

RunScope::~RunScope()
{
    QObject::disconnect(mRunStarted);
    std::lock_guard<std::mutex> lock(gRunMutex);
    gRun = nullptr;
}
} // namespace NMTerminationWatch
