// What the Batch Wizard's run benchmarks share: the process's one Qt application, the window of a
// run, and running its job to its end on a job thread while this thread pumps the events the run
// posts.
#pragma once

#include <chrono>
#include <string>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "BatchWizardJobClass.h"
#include "KyBatchWizardWindow.h"
#include "TBatchJobThread.h"

namespace batchbench {

// The application, made on first use under that name unless one exists already.
inline QCoreApplication& coreApplication(const char* name)
{
    static int argc = 1;
    static std::string kept = name;
    static char* argv[] = {kept.data(), nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

// The window of a run: its list and the editor's configuration. The progress lines are taken and
// dropped; a benchmark may look at each line, and at the job after each batch of them.
class RunWindow : public KyBatchWizardWindow {
public:
    batchwizclass2* listOptions() override { return nullptr; }
    BatchWizTargetList* listTargets() override { return &targets; }
    int64_t editorConfiguration() override { return configuration; }
    void progress_DumpCache_SyncMe(BatchWizardJobClass& job) override
    {
        job.progress_TakePending();
        job.progress_DrainCache([this](const ProgressCacheClass& line) { onLine(line); });
        onProgress(job);
    }
    virtual void onLine(const ProgressCacheClass&) {}
    virtual void onProgress(BatchWizardJobClass&) {}

    BatchWizTargetList targets{true};
    int64_t configuration = -1;
};

// Starts the window's job and pumps events until its threads have ended; gives when it started.
inline std::chrono::steady_clock::time_point runToEnd(KyBatchWizardWindow& window)
{
    window.windowFlags.fetch_or(KyBatchWizardWindow::WindowProcessing);
    const auto start = std::chrono::steady_clock::now();
    auto* thread = new TBatchJobThread(window, {}, 0);
    thread->start();
    QTimer tick;  // wakes the loop, so that the end of the last thread is seen at once
    tick.start(1);
    while (TBatchJobThread::liveThreads() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return start;
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace batchbench
