// Helpers of the Batch Wizard run tests: a fake window that records what a run hands over, a clock
// that records every wait (and stands in for it with a short pause), a per-target step that records
// the targets it is given, and a driver that starts a run and keeps the window thread's event loop
// going until both threads have freed themselves.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BatchTestSupport.h"
#include "BatchWizardJobClass.h"
#include "KyBatchTargetStep.h"
#include "KyBatchWizardWindow.h"
#include "KyScriptClock.h"
#include "TBatchJobThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace batchtest {

// The application object a run's synchronous calls need (made once, on the test's main thread).
inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "batch-run-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

// A window that records the lines and values each hand-over brings, on the thread it runs on.
class FakeWindow : public KyBatchWizardWindow {
public:
    batchwizclass2* listOptions() override { return options; }
    BatchWizTargetList* listTargets() override
    {
        if (throwOnList) throw Exception(u"the list is gone");
        return &targets;
    }
    int64_t editorConfiguration() override { return configuration; }
    void progress_DumpCache_SyncMe(BatchWizardJobClass& job) override
    {
        std::lock_guard lock(mutex);
        ++handOvers;
        if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
            offWindowThread = true;
        if (auto current = this->job()) {
            seenJob = current;
            if (holdJob) held = current;
        }
        const KyBatchPendingProgress values = job.progress_TakePending();
        if (values.overall) overall.emplace_back(values.overallValue, values.overallMode);
        if (values.status) status.push_back(values.statusValue);
        bool failNow = false;
        job.progress_DrainCache([&](const ProgressCacheClass& line) {
            // As the window does when it shows a line.
            job.progress_KeepImportantLine(line.text.c_str(), line.flags);
            lines.push_back(u8(line.text));
            lineFlags.push_back(line.flags);
            if (!throwOnLine.empty() && lines.back().rfind(throwOnLine, 0) == 0) failNow = true;
        });
        if (failNow) {
            if (beforeThrow) beforeThrow();
            throw Exception(u"the progress view is gone");
        }
    }

    void openInEditor(const std::vector<std::u16string>& paths) override
    {
        std::lock_guard lock(mutex);
        if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
            offWindowThread = true;
        for (const std::u16string& path : paths)
            opened.push_back(u8(path));
    }

    std::vector<std::string> allLines()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
    int count(const std::string& prefix)
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
        return n;
    }

    std::mutex mutex;
    batchwizclass2* options = nullptr;
    BatchWizTargetList targets{true};
    int64_t configuration = -1;
    bool throwOnList = false;
    std::string throwOnLine;  // the hand-over that brings a line starting so throws
    std::function<void()> beforeThrow;  // waits for what must be under way when it throws
    std::vector<std::string> lines;
    std::vector<uint32_t> lineFlags;
    std::vector<std::string> opened;  // files handed to the editor
    std::vector<std::pair<int32_t, uint32_t>> overall;
    std::vector<uint32_t> status;
    std::weak_ptr<BatchWizardJobClass> seenJob;
    bool holdJob = false;  // keep a reference as a progress timer does while it reads the job
    std::shared_ptr<BatchWizardJobClass> held;
    int handOvers = 0;
    bool offWindowThread = false;
};

// Records every wait; a wait lasts a millisecond so that the other threads go on meanwhile, and moves
// the clock on by its length unless time stands (how many waits a run makes depends on how busy the
// machine is). onSleep (when set) runs after each recorded wait, on the waiting thread.
class FakeClock : public KyScriptClock {
public:
    FakeClock() { previous = KyScriptClock::install(this); }
    ~FakeClock() override { KyScriptClock::install(previous); }
    unsigned long long now() override { return ticks.load(); }
    void sleep(unsigned int ms) override
    {
        {
            std::lock_guard lock(mutex);
            waits.push_back(ms);
        }
        if (!timeStands) ticks.fetch_add(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (onSleep) onSleep(ms);
    }
    std::vector<unsigned int> recorded()
    {
        std::lock_guard lock(mutex);
        return waits;
    }
    size_t waitCount()
    {
        std::lock_guard lock(mutex);
        return waits.size();
    }

    std::atomic<uint64_t> ticks{1000000};
    std::atomic<bool> timeStands{false};
    std::mutex mutex;
    std::vector<unsigned int> waits;
    std::function<void(unsigned int)> onSleep;
    KyScriptClock* previous = nullptr;
};

// Records the targets it processes; each takes 1 to 5 ms. A target whose text ends with failOn
// throws; block (when set) runs inside the first target. With a window it counts the targets it
// was given while the window no longer held their job.
class FakeStep : public KyBatchTargetStep {
public:
    explicit FakeStep(KyBatchWizardWindow* window = nullptr) : window(window) { KySetBatchTargetStep(this); }
    ~FakeStep() override { KySetBatchTargetStep(nullptr); }
    void process(BatchWizardJobClass& job, BatchWizTargetClass& target) override
    {
        const std::string text = u8(target.target);
        size_t count = 0;
        {
            std::lock_guard lock(mutex);
            processed.push_back(text);
            count = processed.size();
        }
        started.fetch_add(1);
        if (count == 1 && block) block();
        // The job is the window's current one for as long as the work thread uses it.
        if (window && window->job().get() != &job) jobGone.fetch_add(1);
        target.flags |= BatchWizTargetClass::FlagStarted;
        job.targetsStarted.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + count % 5));
        if (!failOn.empty() && text.size() >= failOn.size() && text.compare(text.size() - failOn.size(), failOn.size(), failOn) == 0)
            throw Exception(u"the engine refused it");
    }
    std::vector<std::string> all()
    {
        std::lock_guard lock(mutex);
        return processed;
    }

    KyBatchWizardWindow* window;
    std::atomic<int> jobGone{0};
    std::atomic<int> started{0};
    std::mutex mutex;
    std::vector<std::string> processed;
    std::string failOn;
    std::function<void()> block;
};

// A gate a thread waits at until the test opens it.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return isOpen; });
    }
    void open()
    {
        {
            std::lock_guard lock(mutex);
            isOpen = true;
        }
        opened.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
};

// Puts a seam where a run moves the targets it followed into its next pass, for the test's scope
// (BatchWizardJobClass::setFollowedMoveSeam): a test stops a run at that point, which every run
// reaches, rather than at a wait a loaded machine may skip.
class FollowedMoveSeam {
public:
    explicit FollowedMoveSeam(BatchWizardJobClass::FollowedMoveSeam seam)
    {
        BatchWizardJobClass::setFollowedMoveSeam(std::move(seam));
    }
    ~FollowedMoveSeam() { BatchWizardJobClass::setFollowedMoveSeam(nullptr); }
    FollowedMoveSeam(const FollowedMoveSeam&) = delete;
    FollowedMoveSeam& operator=(const FollowedMoveSeam&) = delete;
};

// Runs the window thread's events until condition holds; false after the time limit (a hung run).
inline bool waitFor(const std::function<bool()>& condition, int limitMs = 60000)
{
    application();
    // A ticking timer wakes the wait below when the threads post nothing.
    QTimer tick;
    tick.start(2);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Starts a run as the window does; waitForRun then runs the window's events until both threads
// have ended and freed themselves.
inline void startRun(FakeWindow& window, uint32_t runFlags = 0)
{
    application();
    window.windowFlags.fetch_or(KyBatchWizardWindow::WindowProcessing);
    auto* thread = new TBatchJobThread(window, {}, runFlags);
    thread->start();
}

inline bool waitForRun()
{
    return waitFor([] { return TBatchJobThread::liveThreads() == 0; });
}

// Adds count file targets "/site/page<n>.html" to the list.
inline void addFileTargets(BatchWizTargetList& list, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::u16string path = u"/site/page" + KyWide::fromUtf8(std::to_string(i)) + u".html";
        BatchWizardJobClass::addTarget(nullptr, &list, path.c_str(), 0x8 | BatchWizardJobClass::AddNoWindow);
    }
}

// Loads the user functions in source (written to file) into the job as the first phase does.
inline void loadUserFunctions(BatchWizardJobClass& job, const std::string& file, const std::string& source)
{
    writeFile(file, source);
    ErrorStore2 error;
    job.interpreter.setFunctionProgram(error, StrStore(w(file).c_str()), nullptr, InterpreterW::LoadFileList);
    ASSERT_FALSE(error.hasError());
    job.userFunctionsOn = true;
}

// The lines of the job's cache (for tests that run job steps on their own thread, without hand-overs).
inline std::vector<std::string> drainLines(BatchWizardJobClass& job)
{
    std::vector<std::string> out;
    std::lock_guard lock(job.progressMutex);
    job.progress_DrainCache([&](const ProgressCacheClass& line) { out.push_back(u8(line.text)); });
    return out;
}

}  // namespace batchtest
