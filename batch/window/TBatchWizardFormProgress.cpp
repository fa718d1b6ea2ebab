// TBatchWizardForm: progress lines and their colours, the hand-over of the job's cached progress,
// the progress bar, the "Overall: " captions and the status bar.
#include "TBatchWizardForm.h"

#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "GlobalConfigClass.h"
#include "KyDateTime.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyQtText.h"
#include "KyScriptClock.h"
#include "KyUtility.h"
#include "QXEBinding.h"

#include "KyBatchProgressView.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>

#include <chrono>
#include <mutex>

namespace {

using Job = BatchWizardJobClass;

constexpr int64_t LinkQueryMs = 5000;
constexpr const char16_t* HelpAddress = u"https://www.brightfold.example/qmv/help/index.html?wizard_main.htm";
// Added as an ordinary line when trimHistory reports that it trimmed. The 1000 is fixed text and
// not taken from trimHistory, so a different trim amount needs a change here too.
constexpr const char16_t* TrimLine = u"Deleted first 1000 lines of progress history.";

const BatchWizClass* progressOptions()
{
    return BatchWizClass::current();
}

void progressDebugLog(const std::u16string& text)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) log->DebugLog(text.c_str());
}

// The result is built from the temporary StrStore before that temporary is destroyed, so the
// caller gets its own text and no pointer into a dead object.
std::u16string number(long long value)
{
    return StrStore(value).c_str();
}

std::u16string dateTime()
{
    StrStore out;
    TimeDateClass::getDateTime2(out, u"yyyy'-'MM'-'dd", u"HH':'mm':'ss");
    return out.c_str();
}

}  // namespace

// ---- progress lines ----

void TBatchWizardForm::addProgressLine2(const char16_t* given, uint32_t flags)
{
    // A line with this flag is dropped altogether: it reaches neither the console, the status bar
    // nor the list, and the job does not keep it.
    if (flags & Job::LineNotShown) return;
    std::u16string text = given ? given : u"No message.";
    // The prefixes go on from the inside out, so a stamped user line reads as date and time, then
    // "User: ", then the text. Everything below gets the text with its prefixes.
    if (flags & Job::LineUserFunction) text = u"User: " + text;
    const bool stamped = progressOptions() && (progressOptions()->flags2 & BatchWizClass::Flag2TimeStamps);
    if (stamped) text = dateTime() + u": " + text;
    // Errors go to standard output even without LineConsole. The last argument asks write_std to
    // put the date and time in front; it is 0 when the text already has its stamp, which would
    // otherwise appear twice.
    if (flags & (Job::LineConsole | Job::LineError))
        KyStuff::write_std(StrStore(text.c_str()), STD_OUTPUT_HANDLE, stamped ? 0 : 1);
    if (flags & Job::LineStatusBar) updateStatusBarMain(text);
    const int line = LMDBatchProgressEdit->addLine(text, flags & Job::LinePercentage);
    if (const std::shared_ptr<BatchWizardJobClass> held = job()) held->progress_KeepImportantLine(text.c_str(), flags);
    // Error wins over highlighted when a line carries both flags. The style is set by the index
    // addLine returned, so the line has to be in the list first.
    if (flags & Job::LineError)
        LMDBatchProgressEdit->setLineStyle(line, KyBatchProgressView::StyleError);
    else if (flags & Job::LineHighlighted)
        LMDBatchProgressEdit->setLineStyle(line, KyBatchProgressView::StyleNavy);
    // A hand-over line is scrolled into view at once, whatever WindowAutoScroll says. Lines
    // drained from the cache are left out, because progress_DumpCache_SyncMe scrolls once after
    // the whole batch.
    if ((flags & Job::LineHandOver) && !(flags & Job::LineCached)) LMDBatchProgressEdit->scrollToBottom();
}

void TBatchWizardForm::addProgressLine_stdout(const char16_t* text, unsigned int flags)
{
    if (!text) return;
    // Flag 1: the text as it is; else with the date and time in front.
    KyStuff::write_std(StrStore(text), STD_OUTPUT_HANDLE, (flags & 0x1) ? 0 : 1);
}

// ---- the hand-over ----

void TBatchWizardForm::Progress_DumpTimer()
{
    // A reference: the control thread may let go of the job meanwhile, never free it under us.
    const std::shared_ptr<BatchWizardJobClass> held = job();
    // A tick counts only while the window is in a run and the job has its control thread; outside
    // that it does nothing.
    if (!held || !(windowFlags.load() & WindowProcessing) || !held->controlThread) return;
    // Only cached lines make a tick worth its lock. Pending bar, caption or status values alone do
    // not start a hand-over here; they wait until one takes place.
    if (held->cachedLineCount.load() == 0) return;
    // A job thread that holds the lock waits for this thread to take its own hand-over: waiting for
    // the lock here would only stall both, so a busy lock skips the tick.
    std::unique_lock lock(held->progressMutex, std::try_to_lock);
    if (!lock) return;
    try {
        progress_DumpCache_SyncMe(*held);
    } catch (const Exception& e) {
        // The event loop runs the timer, and no exception may cross it.
        progressDebugLog(e.Message);
    }
}

// Moves what the job has gathered into the window, in two parts: first the bar, caption and status
// values, then the cached lines. It touches widgets, so it has to run on the window's thread; the
// timer calls it with progressMutex held.
void TBatchWizardForm::progress_DumpCache_SyncMe(BatchWizardJobClass& job)
{
    if (!runActive()) return;
    try {
        if (job.jobFlags.load() & Job::JobMainPhase) {
            const uint64_t listed = job.targets.size();
            uint64_t total = listed + job.followedCount.load();
            // Followed targets count towards the total only up to maxTargets, but the total never
            // falls below the listed ones. With 10 listed, 500 followed and a maximum of 100 the
            // total is 100; with 150 listed it stays 150. A maximum of 0 means no limit.
            if (Job::isReportTool(job.tool) && job.maxTargets > 0 && total > job.maxTargets)
                total = std::max<uint64_t>(job.maxTargets, listed);
            // An empty total would divide by zero below, so the bar then stays where it is.
            if (total != 0) {
                // The main phase begins at 15 percent and grows by the share of started targets.
                // With a span of 80, 25 started of 100 give 15 + 80 * 0.25 = 35.
                const int32_t started = job.targetsStarted.load();
                const auto value = static_cast<int32_t>(
                    15 + job.mainProgressSpan * (static_cast<float>(started) / static_cast<float>(total)));
                // In the main phase the bar comes from the counters, so a pending second value is
                // dropped here before the pending set is taken.
                job.pending.second = false;
                updateProgressBar2(&job, value, started, static_cast<int32_t>(total), BarSet | BarCounts);
            }
        }
        const KyBatchPendingProgress values = job.progress_TakePending();
        if (values.second && !(job.jobFlags.load() & Job::JobMainPhase))
            updateProgressBar2(&job, values.secondValue, values.secondCount, values.secondTotal, values.secondMode);
        if (values.overall) updateProgressBar(values.overallValue, values.overallMode);
        if (values.status) updateStatusBar(values.statusValue);
    } catch (const Exception& e) {
        // The number in front tells the log which part failed. A failure here leaves before the
        // drain, so the cached lines stay in the cache for a later hand-over.
        throw Exception((u"2018011503: " + std::u16string(e.Message)).c_str());
    }
    if (job.cachedLineCount.load() == 0) return;
    try {
        LMDBatchProgressEdit->beginBatch();
        // LineCached marks each line as coming from the cache, which keeps addProgressLine2 from
        // scrolling for every one of them.
        job.progress_DrainCache(
            [this](const ProgressCacheClass& line) { addProgressLine2(line.text.c_str(), line.flags | Job::LineCached); });
        // Trimming waits until the drain is over, so the note about it stands after the lines just
        // added.
        if (LMDBatchProgressEdit->trimHistory()) addProgressLine2(TrimLine, Job::LinePlain);
        LMDBatchProgressEdit->endBatch();
    } catch (const Exception& e) {
        // The batch is closed on this path too; otherwise the view would be left inside the batch
        // begun above.
        LMDBatchProgressEdit->endBatch();
        throw Exception((u"2018011504: " + std::u16string(e.Message)).c_str());
    }
    if (windowFlags.load() & WindowAutoScroll) LMDBatchProgressEdit->scrollToBottom();
}

// ---- bars and captions ----

void TBatchWizardForm::updateProgressBar(int32_t value, uint32_t flags)
{
    // The flags are applied in turn and a later one wins: zero and add together give the value
    // itself, and full beats all others. A bar at 90 with 25 added reaches 115, is shown as 100
    // and gets no "Overall: " caption.
    int32_t position = BatchProgressBar->value();
    if (flags & BarZero) position = 0;
    if (flags & BarAdd) position += value;
    if (flags & BarSet) position = value;
    if (flags & BarFull) position = 100;
    // A negative position leaves the bar alone, and an unchanged one is not set again.
    if (position >= 0 && position != BatchProgressBar->value()) BatchProgressBar->setValue(std::min(position, 100));
    if (flags & BarNoCaption) return;
    if (position >= 100)
        updateCaption(0);
    else
        updateCaption(u"Overall: " + number(position) + u"% Complete", 0);
}

// Moves the bar through updateProgressBar and then builds the richer caption itself, from the
// overall part, the link part and the pause mark.
void TBatchWizardForm::updateProgressBar2(BatchWizardJobClass* job, int32_t value, int32_t count, int32_t total,
                                          uint32_t flags)
{
    if (!job) return;
    // Only the flags that move the bar are passed on, with the caption turned off, so that the
    // plain caption does not overwrite the one built below. The caller's own BarNoCaption is
    // tested afterwards.
    updateProgressBar(value, (flags & (BarZero | BarAdd | BarSet | BarFull)) | BarNoCaption);
    if (flags & BarNoCaption) return;
    const uint32_t control = controlWord.load();
    // In this mode value and count are pages, not percent: 3 of 8 gives 37% [3<>8], the fraction
    // being cut off. A count of 0 leaves before the division.
    if (flags & BarReportPages) {
        if (count == 0) return;
        std::u16string caption = u"Report Pages: "
                                 + number(static_cast<long long>(static_cast<float>(value) / static_cast<float>(count) * 100))
                                 + u"% [" + number(value) + u"<>" + number(count) + u"]";
        if (control & ControlPause) caption += u" (Paused)";
        updateCaption(caption, 0);
        return;
    }
    if (value > 99) {
        updateCaption(0);
        return;
    }
    bool console = false;
    progressCaption.clear();
    if (!(flags & BarNoOverall)) {
        progressCaption = u"Overall: " + number(value);
        if (flags & BarCounts) {
            progressCaption += u"% [" + number(count) + u"<>" + number(total) + u"]";
            // A next count of 0 turns console output off. Otherwise the caption also goes to the
            // console once count reaches that mark, and the job is given the count after the
            // caption is out.
            const uint64_t next = job->nextStdoutCount.load();
            console = next > 0 && static_cast<uint64_t>(count) >= next;
        } else {
            progressCaption += u"% Complete";
        }
    }
    // The engine's link counters, asked at most every 5 seconds while the run's links are with the
    // link checker (read from the job's own word: its variables are under a lock this thread must
    // not take during a hand-over).
    if (job->jobFlags.load() & Job::JobLinksHandedToChecker) {
        const uint64_t now = KyScriptClock::current().now();
        if (now - lastLinkQueryTick > static_cast<uint64_t>(LinkQueryMs) && QXEIsBound()) {
            lastLinkQueryTick = now;
            const int32_t toCheck = QXEGetInteger3EZ(QXEGlobalIntLinksToCheck);
            const int32_t checked = QXEGetInteger3EZ(QXEGlobalIntLinksChecked);
            // A negative answer from the engine is ignored and the last good figure stays.
            if (toCheck >= 0) linksTotal = toCheck;
            if (checked >= 0) linksChecked = checked;
        }
    }
    // The positive total guards the division. The figures are kept between calls and reset when a
    // run starts, so the link part stays in the caption between queries: 50 checked of 200 reads
    // "Links: 25% [50<>200]".
    if (linksTotal > 0 && linksChecked >= 0) {
        if (!progressCaption.empty()) progressCaption += u"; ";
        progressCaption += u"Links: "
                           + number(static_cast<long long>(static_cast<float>(linksChecked)
                                                           / static_cast<float>(linksTotal) * 100))
                           + u"% [" + number(linksChecked) + u"<>" + number(linksTotal) + u"]";
    }
    // No pause mark during the link check phase, since FilePauseProcessingClick refuses to pause
    // there.
    if ((control & ControlPause) && !(control & ControlLinkCheckPhase)) progressCaption += u" (Paused)";
    updateCaption(progressCaption, console ? CaptionToConsole : 0);
    if (console) job->update_stdout_next_interval(static_cast<uint64_t>(count));
}

// ---- status bar and tool line ----

void TBatchWizardForm::updateStatusBarMain(const std::u16string& text)
{
    // Qt takes an empty message as no message at all, so a single space stands in for it.
    BatchWizardStatusBar->showMessage(text.empty() ? QStringLiteral(" ") : toQ(text));
}

// The flags are tested from the top and only the first match acts, so a call with several of them
// gets a single text. With no match the status bar keeps what it shows.
void TBatchWizardForm::updateStatusBar(uint32_t flags)
{
    progressDebugLog(u"Batch Wizard: updateStatusBar(): enter, flags: " + number(flags));
    std::u16string text;
    if (flags & StatusTargetCount) {
        // A missing list counts as 0. The number goes to the tab title as well as the status bar,
        // with the plural for everything but 1.
        const long long n = targets ? static_cast<long long>(targets->size()) : 0;
        BatchWizardPageControl->setTabText(BatchWizardPageControl->indexOf(TargetSheet),
                                           toQ(u"Target List (" + number(n) + u")"));
        text = number(n) + u" target" + (n == 1 ? u"" : u"s") + u".";
    } else if (flags & StatusRunStarts) {
        // No task-bar progress: the desktops this runs on offer none to a Qt window; the bar and the
        // caption carry the same.
        text = u"Processing targets... please wait...";
        paused = false;
    } else if (flags & StatusRunComplete) {
        text = u"Processing complete.";
        // A finished run's bar stays full until the next run starts it again.
        BatchProgressBar->setValue(BatchProgressBar->maximum());
        paused = false;
    } else if (flags & StatusListSaved) {
        text = u"Target list saved.";
    } else if (flags & StatusAborting) {
        text = u"Aborting target list processing... please wait...";
    }
    if (!text.empty()) updateStatusBarMain(text);
    progressDebugLog(u"Batch Wizard: updateStatusBar(): exit");
}

// linkChecking has three states: above 0 is enabled, 0 is disabled, and below 0 means that it does
// not apply to the tool.
void TBatchWizardForm::showToolLine(const std::u16string& tool, int linkChecking)
{
    std::u16string line = u"<b>Tool:</b> " + tool + u", <b>Link Checking:</b> ";
    line += linkChecking > 0 ? u"Enabled" : linkChecking == 0 ? u"Disabled" : u"NA";
    // The help link stays: a list being open does not make it less needed.
    line += std::u16string(u" / <a href=\"") + HelpAddress + u"\">Online Batch Wizard Help</a>";
    ToolHTMLabel->setText(toQ(line));
}

void TBatchWizardForm::showRunOptions(const std::u16string& tool, int linkChecking)
{
    if (runActive()) showToolLine(tool, linkChecking);
}

void TBatchWizardForm::updateStatusBar2(const char16_t* text, unsigned int flags)
{
    // During a run the line shows the run's options (showRunOptions), not the program's.
    if ((flags & StatusClear) && !runActive()) {
        StrStore tool;
        const BatchWizClass* current = progressOptions();
        if (current) current->getToolAsText(tool, 0x1);
        // Stays at -1, shown as NA, when there are no current options or the tool writes no
        // report.
        int links = -1;
        if (current && Job::isReportTool(current->tool)) links = (current->flags40 & BatchWizClass::FlagLinkChecking) ? 1 : 0;
        showToolLine(tool.c_str(), links);
    }
    if (flags & StatusHint) updateStatusBarMain(text ? text : u"");
}
