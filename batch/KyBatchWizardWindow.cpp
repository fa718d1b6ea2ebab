// The Batch Wizard's window seams: synchronous calls into the user-interface thread and the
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

void KySetBatchTargetStep(KyBatchTargetStep* step)
{
    targetStep.store(step);
}

KyBatchTargetStep* KyGetBatchTargetStep()
{
    KyBatchTargetStep* step = targetStep.load();
    return step ? step : &KyBatchEngineTargetStep();
}
