// The Batch Wizard's window seams: calls into the user-interface thread and the
// installed per-target step.
#include "KyBatchWizardWindow.h"

#include <exception>

#include "KyBatchTargetStep.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {
std::atomic<KyBatchTargetStep*> targetStep{nullptr};
}

void KyRunOnWindowThread(const std::function<void()>& call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    // An exception belongs to the caller, never to the window thread's event loop.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
}

void KyPostToWindowThread(std::function<void()> call)
{
    const auto guarded = [call = std::move(call)] {
        try {
            call();
        } catch (...) {
            // Nobody waits for it, and the event loop must not see it.
        }
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        guarded();
        return;
    }
    QMetaObject::invokeMethod(app, guarded, Qt::QueuedConnection);
}

void KySetBatchTargetStep(KyBatchTargetStep* step)
{
    targetStep.store(step);
}

KyBatchTargetStep* KyGetBatchTargetStep()
{
    KyBatchTargetStep* step = targetStep.load();
    return step ? step : &KyBatchEngineTargetStep();
}
