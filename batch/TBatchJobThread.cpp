// The control thread and the engine work thread of a Batch Wizard run.
#include "TBatchJobThread.h"

#include <deque>
#include <exception>
#include <functional>
#include <new>
#include <system_error>

#include "BatchEngineRunAhead.h"
#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "GlobalConfigClass.h"
#include "KyBatchWizardWindow.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyScriptClock.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"

#include <QCoreApplication>

namespace {

// Carries a Batch Wizard run on two threads that share one job object. The control thread makes
// the job, publishes it to the window, takes it through its phases in order and then performs the
// end steps, whether or not a phase threw. The work thread pulls targets from the job until there
// are none or it must end, either one by one or with engine runs prepared ahead, and reports each
// target in the order taken. Exceptions of a single target become progress lines, while those that
// escape this level end the phase or thread with a message box. Clearing the job's workThread
// pointer is the hand-back between the two threads.
constexpr const char16_t* SupportAddress = u"support@brightfold.example";
constexpr const char16_t* JobCaption = u"Batch Wizard Job Exception (v22.0300)";
constexpr const char16_t* WorkCaption = u"Batch Wizard Job Exception (DLL Work Thread) (v22.0300)";

void debugLog(const char16_t* text)
{
    // Without a debug logger the text is dropped.
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) log->DebugLog(text);
}

// Frees a finished thread object on the application's thread.
void freeWhenFinished(QThread* thread)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // deleteLater is carried out by the event loop of the thread the object belongs to, so an
    // object made on another thread is moved first. Qt lets only the owning thread push an object
    // away, which holds because the constructors call this.
    if (thread->thread() != app->thread()) thread->moveToThread(app->thread());
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}

std::u16string messageOf(const std::exception& e)
{
    return KyWide::fromUtf8(e.what());
}

// Runs steps; false with failure set when they threw.
template <class Steps>
bool runCaught(Steps&& steps, std::u16string& failure)
{
    // The catch-all comes last so that nothing thrown by the steps leaves the thread's run
    // function, which would terminate the process.
    try {
        steps();
        return true;
    } catch (const Exception& e) {
        failure = e.Message;
    } catch (const std::exception& e) {
        failure = messageOf(e);
    } catch (...) {
        failure = u"unknown exception";
    }
    return false;
}

}  // namespace

std::atomic<int> TBatchJobThread::live{0};

void TBatchJobThread::showJobException(int number, const std::u16string& message, const char16_t* caption)
{
    // Number 12 with the message "disk full" begins "12: disk full", followed by a blank line and
    // the request to report it.
    StrStore text{StrStore(number)};
    text << u": " << message.c_str() << u"\n\nPlease report this to " << SupportAddress << u".";
    KyTaskDialogMBW(nullptr, text.c_str(), caption, MB_ICONERROR | MB_SETFOREGROUND);
}

// ---- control thread ----

TBatchJobThread::TBatchJobThread(KyBatchWizardWindow& window, BatchDocumentSnapshots documents, uint32_t runFlags)
    : window(window), documents(std::move(documents)), runFlags(runFlags), editorConfiguration(window.editorConfiguration())
{
    // Counted at construction, so an object that is never started is included until it is deleted.
    // The editor's configuration was read in the initializer list above because the constructor
    // still runs on the creating thread, whereas run() does not.
    live.fetch_add(1);
    freeWhenFinished(this);
}

TBatchJobThread::~TBatchJobThread()
{
    live.fetch_sub(1);
}

void TBatchJobThread::run()
{
    debugLog(u"Batch Wizard: enter TBatchJobThread::Execute()");
    // Declared outside the steps so that the end steps still get the job when a later phase
    // throws. It stays null only when making the job itself failed.
    std::shared_ptr<BatchWizardJobClass> job;
    std::u16string failure;
    const bool done = runCaught(
        [&] {
            job = std::make_shared<BatchWizardJobClass>(window, editorConfiguration);
            job->controlThread = this;
            // Published before the first phase, so the window can already reach the job while it
            // is being initialized.
            window.setJob(job);
            job->process_InitializePart1(&documents, runFlags);
            job->process_InitializePart2(runFlags);
            job->process_MainStart();
            // Reached only when the main phase returned normally, since an exception in any phase
            // skips everything after it, process_Finalize included.
            job->jobFlags.fetch_and(~BatchWizardJobClass::JobMainPhase);
            job->process_Finalize(runFlags);
        },
        failure);
    if (!done) showJobException(KyErr::BatchJobPhaseFailed, failure, JobCaption);
    Execute_Finally(job);
    debugLog(u"Batch Wizard: exit TBatchJobThread::Execute()");
}

void TBatchJobThread::Execute_Finally(std::shared_ptr<BatchWizardJobClass>& job)
{
    // The job could not be made, so the window's slot was never filled and there is no work thread
    // to await. The processing flag is all there is to undo.
    if (!job) {
        window.windowFlags.fetch_and(~KyBatchWizardWindow::WindowProcessing);
        return;
    }
    // Whatever the end steps do, the window leaves the processing state, the work thread has let go
    // of the job before it goes, and the job is freed.
    struct Release {
        TBatchJobThread& thread;
        std::shared_ptr<BatchWizardJobClass>& job;
        ~Release()
        {
            // The order matters: the work thread holds the job by plain reference and must be
            // finished before the references are dropped. The slot is emptied before this thread
            // gives up its own reference, and a reader that took one through the window keeps the
            // job alive until it is done.
            job->stopAndAwaitWorkThread();
            thread.window.windowFlags.fetch_and(~KyBatchWizardWindow::WindowProcessing);
            thread.window.setJob(nullptr);
            job.reset();
        }
    } release{*this, job};
    job->jobFlags.fetch_or(BatchWizardJobClass::JobEnding);
    std::u16string failure;
    const bool done = runCaught(
        [&] {
            job->progress_SetOverall(0, BatchWizardJobClass::OverallFull);
            job->progress_SetStatus(4);
            job->processUserFunction_CS(u"onProcessingComplete", -1, nullptr, 0);
            // Runs with a report tool or over documents end with a line about the report. Other
            // runs get the plain line, which also carries the debug log flag.
            if (BatchWizardJobClass::isReportTool(job->tool) || (job->runFlags & BatchWizardJobClass::RunDocuments))
                job->progress_AddLine(
                    BatchWizardJobClass::KindAlways,
                    job->reportWritten ? u"Processing complete. Tip: Press Ctrl+R to open or re-open the last report "
                                         u"file."
                                       : u"Processing complete. No report was written.",
                    BatchWizardJobClass::LinePlain | BatchWizardJobClass::LineHandOver);
            else
                job->progress_AddLine(BatchWizardJobClass::KindAlways, u"Processing complete.",
                                      BatchWizardJobClass::LinePlain | BatchWizardJobClass::LineHandOver
                                          | BatchWizardJobClass::LineDebugLog);
            job->process_AfterProcessingComplete();
            // Lines still cached after the last hand-over line are moved here, before the final
            // step.
            if (job->cachedLineCount.load() > 0) job->progress_DumpCacheAux2(true);
            job->process_AfterProcessingComplete2();
        },
        failure);
    if (!done) showJobException(KyErr::BatchJobEndFailed, failure, JobCaption);
}

// ---- engine work thread ----

TBatchJobThreadForDLLWork::TBatchJobThreadForDLLWork(BatchWizardJobClass& job) : job(job)
{
    TBatchJobThread::live.fetch_add(1);
    freeWhenFinished(this);
}

TBatchJobThreadForDLLWork::~TBatchJobThreadForDLLWork()
{
    TBatchJobThread::live.fetch_sub(1);
}

bool TBatchJobThreadForDLLWork::mustEnd()
{
    // Asked between targets and also passed to the engine as its stopping test. A step already
    // running is not interrupted by it.
    return (job.controlWord.load() & KyBatchWizardWindow::ControlStop)
           || (job.jobFlags.load() & BatchWizardJobClass::JobStopWork) || !job.workThread.load()
           || isInterruptionRequested();
}

bool TBatchJobThreadForDLLWork::stepCaught(const std::function<void()>& step, BatchWizTargetClass* const* failed)
{
    // std::bad_alloc must be caught before std::exception, its base, or a memory shortage would
    // count as an ordinary failure and MemoryLimitReached would not be called. Types not listed
    // here go on to run() and end the work. The caller passes the address of its target pointer
    // because the target may be known only once the step has run; if it is still null, no target
    // is marked.
    std::u16string why;
    try {
        step();
        return true;
    } catch (const EOutOfMemoryError& e) {
        job.MemoryLimitReached();
        job.progress_AddExceptionLine(KyErr::BatchTargetOutOfMemory, e.Message);
        why = u"Out of memory: " + e.Message;
    } catch (const std::bad_alloc& e) {
        job.MemoryLimitReached();
        job.progress_AddExceptionLine(KyErr::BatchTargetOutOfMemory, messageOf(e));
        why = u"Out of memory: " + messageOf(e);
    } catch (const Exception& e) {
        job.progress_AddExceptionLine(KyErr::BatchTargetFailed, e.Message);
        why = e.Message;
    } catch (const std::exception& e) {
        job.progress_AddExceptionLine(KyErr::BatchTargetFailed, messageOf(e));
        why = messageOf(e);
    }
    // Counted and listed with its reason, never a document that vanished.
    if (failed && *failed) (*failed)->markFailed(why);
    return false;
}

void TBatchJobThreadForDLLWork::runOneByOne()
{
    while (!mustEnd()) {
        // Kept apart from a null target: when fetching a target throws, the target is null too,
        // but the loop must go on to the next one.
        bool ended = false;
        BatchWizTargetClass* target = nullptr;
        stepCaught([&] {
            target = job.getTargetReadyForDLLProcessing();
            if (!target) {
                ended = true;
                return;
            }
            job.runTargetStep(*target);
            target->shrink_to_fit();
        }, &target);
        // A target whose step failed is done too: the pages after it still come.
        if (target) stepCaught([&] { job.reports_TargetDone(*target); });
        if (ended) break;
    }
}

void TBatchJobThreadForDLLWork::runAhead(BatchEngineRunAhead& engine)
{
    // The runs are held by pointer so that their addresses stay the same while the engine works on
    // them and the queue grows or shrinks. The front is the oldest target.
    std::deque<std::unique_ptr<BatchEngineRun>> inFlight;
    // Targets taken ahead that a stop keeps from their step give their engine handles back, as if
    // they had never left the queue; the engine runs none of them that it has not started.
    struct Discard {
        BatchEngineRunAhead& engine;
        std::deque<std::unique_ptr<BatchEngineRun>>& inFlight;
        ~Discard()
        {
            // Every run is withdrawn before the first one is awaited, so waiting does not let the
            // engine work through the rest. This object is declared after the queue and therefore
            // destroyed before it, while the runs still exist.
            for (auto run = inFlight.rbegin(); run != inFlight.rend(); ++run) engine.withdraw(**run);
            for (const auto& run : inFlight) {
                engine.await(*run);
                run->target->validate_Discard(*run);
            }
        }
    } discard{engine, inFlight};
    const auto takeAhead = [&](BatchWizTargetClass* target) {
        auto run = std::make_unique<BatchEngineRun>();
        run->target = target;
        run->start = KyScriptClock::current().now();
        // Taken before validate_Setup, so the run keeps the value from before the setup.
        run->flags2Before = target->flags2;
        if (!target->job) {
            run->setup = BatchWizTargetClass::GoNoJob;
        } else {
            try {
                run->setup = target->validate_Setup();
            } catch (...) {
                // Stored instead of thrown, so the failed target keeps its place in the queue and
                // its turn in the reports.
                run->setupError = std::current_exception();
            }
        }
        // Only a setup result of 0 goes to the engine. Other runs wait in the queue just for their
        // turn.
        if (!run->setupError && run->setup == 0) engine.submit(*run);
        inFlight.push_back(std::move(run));
    };

    while (!mustEnd()) {
        // With nothing in flight, a null target means the end of the work. In the filling loop
        // below, null only ends the filling.
        if (inFlight.empty()) {
            BatchWizTargetClass* target = nullptr;
            if (!stepCaught([&] { target = job.getTargetReadyForDLLProcessing(); })) continue;
            if (!target) break;
            takeAhead(target);
        }
        // The limit counts the targets behind the front one: if Ahead were 3, up to 4 runs would
        // be in flight.
        while (inFlight.size() <= BatchEngineRunAhead::Ahead)
            if (BatchWizTargetClass* next = job.getTargetReadyIfWaiting())
                takeAhead(next);
            else
                break;
        if (!engine.isDone(*inFlight.front())) {
            // Woken at the end of a later run, this thread takes several targets at once.
            engine.awaitUnlessStopping(*inFlight[BatchEngineRunAhead::runToAwait(inFlight)]);
            if (!engine.isDone(*inFlight.front())) continue;  // stopping: the loop ends
        }
        // Taken out of the queue before processing, so that a stop during the step does not
        // discard a run that is already being processed.
        const std::unique_ptr<BatchEngineRun> run = std::move(inFlight.front());
        inFlight.pop_front();
        stepCaught([&] {
            job.process_SingleTarget(run->target, run.get());
            run->target->shrink_to_fit();
        }, &run->target);
        // Called even when processing failed, as in runOneByOne, so later pages are not held up.
        stepCaught([&] { job.reports_TargetDone(*run->target); });
    }
}

void TBatchJobThreadForDLLWork::run()
{
    try {
        // Lives only inside this block, so the engine is gone before the tables are finished and
        // the job is given back.
        std::unique_ptr<BatchEngineRunAhead> engine;
        if (job.runsEngineAhead()) {
            try {
                engine = std::make_unique<BatchEngineRunAhead>(job.runConfiguration(), [this] { return mustEnd(); });
            } catch (const std::system_error&) {
                // No thread for the engine: this one runs the engine jobs itself.
            }
        }
        if (engine)
            runAhead(*engine);
        else
            runOneByOne();
    } catch (const Exception& e) {
        TBatchJobThread::showJobException(KyErr::BatchWorkThreadFailed, e.Message, WorkCaption);
    } catch (const std::exception& e) {
        TBatchJobThread::showJobException(KyErr::BatchWorkThreadFailed, messageOf(e), WorkCaption);
    } catch (...) {
        TBatchJobThread::showJobException(KyErr::BatchWorkThreadFailed, u"unknown exception", WorkCaption);
    }
    // Every table of the run is in its section before the control thread goes on to the reports.
    if (job.tableWriter) {
        try {
            job.tableWriter->finish();
        } catch (const Exception& e) {
            job.progress_AddExceptionLine(KyErr::BatchTargetFailed, e.Message);
        }
    }
    // The last access to the job: the control thread may release it from now on (the signal is
    // kept alive by this reference).
    const std::shared_ptr<KyClockSignal> signal = job.workSignal;
    // Cleared before the signal, so that a waiter woken by it finds the pointer null.
    job.workThread.store(nullptr);
    signal->notify();
}
