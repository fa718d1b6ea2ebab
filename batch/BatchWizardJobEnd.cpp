// BatchWizardJobClass: the last phase of a run (reports, the results back into the window's list, the
// end lines) and the end steps after it.
#include "BatchWizardJobClass.h"

#include <string>
#include <vector>

#include "BatchWizClass.h"
#include "KyBatchTargetListView.h"
#include "KyBatchWizardWindow.h"
#include "KyDateTime.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyScriptClock.h"

namespace {

// Tested by setProcessFlag() after its loop: with this bit set the list view is sorted again, even
// if no flag was changed.
constexpr int32_t SortAfterProcessFlags = 0x4;        // sortflags

// Covers 0 to 0x1f, tab and line breaks among them, and 0x7f; values from 0x80 up do not count as
// control characters here.
bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7f;
}

// A file name a user function gave for the editor: a text without control characters.
bool isPlainName(const StrStore& text)
{
    // An empty text passes the loop and counts as plain, so empty names have to be sorted out
    // before the call.
    for (size_t i = 0; i < text.length; ++i)
        if (isControl(text.buffer[i])) return false;
    return true;
}

}  // namespace

// The order matters: the reports come first, then the results go back to the window's list, then
// the process flags are cleared from those results. The end lines come last, so the total time
// covers all of it. An Exception from one of these steps skips the rest, is shown as a progress
// line and goes on to the caller.
void BatchWizardJobClass::process_Finalize(uint32_t)
{
    const bool documentRun = runFlags & RunDocuments;
    try {
        // Only the abort bit is tested here, while the two steps below ask stopRequested(). A
        // document run compiles its reports whatever its tool is.
        if (!(controlWord.load() & KyBatchWizardWindow::ControlAbort) && (isReportTool(tool) || documentRun)) {
            progress_SetOverall(95, OverallSet);
            reports_Compile_All();
        } else {
            reports_DropEarlyPages();
        }
        // The stop state is asked after the compiling, since a stop can arrive while it runs.
        if (!documentRun && !stopRequested() && isReportTool(tool)) {
            progress_SetOverall(98, OverallSet);
            if (verbose())
                progress_AddLine(KindVerbose,
                                 u"Updating the original list of targets with the results of the temporary list...",
                                 LinePlain);
            if (listTargets) updateArrayFromArray(targets, *listTargets);
            controlWord.fetch_or(KyBatchWizardWindow::ControlListUpdated);
        }
        // Has to follow the update above: setProcessFlag() reads the counts from listTargets, not
        // from the temporary list.
        if (!documentRun && !stopRequested() && tool == BatchWizClass::ToolValidate
            && (options().flags40 & BatchWizClass::FlagCleanTargetsToNo)) {
            if (verbose())
                progress_AddLine(KindVerbose,
                                 u"Setting process to 'No' for processed targets that have no errors or warnings...",
                                 LinePlain);
            setProcessFlag();
        }
        if (verbose())
            progress_AddLine(KindVerbose, u"Deleting the temporary list of targets and cleaning up...", LinePlain);
        StrStore date, time;
        TimeDateClass::getDate(date, nullptr, nullptr);
        TimeDateClass::getTime(time, nullptr, nullptr);
        StrStore line(u"End processing at ");
        line << time << u" on " << date << u".";
        progress_AddLine(KindAlways, line.c_str(), LineConsole);
        // Taken after the end line and before the elapsed text is built: a startTick of 1000 and
        // an endTick of 61000 pass 60000 to getTimeString().
        endTick = KyScriptClock::current().now();
        StrStore elapsed;
        TimeDateClass::getTimeString(elapsed, static_cast<int>(endTick - startTick));
        line.setString(u"Total processing time was ");
        line << elapsed << u".";
        progress_AddLine(KindAlways, line.c_str(), LinePlain);
        if (stopRequested()) progress_AddAbortLine();
        if (cachedLineCount.load() > 0) progress_DumpCacheAux2(true);
        progress_OutputImportantMessages();
    } catch (const Exception& e) {
        progress_AddExceptionLine(KyErr::BatchFinalizeFailed, e.Message);
        throw;
    }
}

// The loop counts into a local taken by reference, and the verbose line reads it afterwards on the
// calling thread; this relies on the window call returning only when the loop has ended.
void BatchWizardJobClass::setProcessFlag()
{
    if (!listTargets) return;
    uint64_t changed = 0;
    // The list and its rows belong to the window's thread.
    KyRunOnWindowThread([this, &changed] {
        for (size_t i = 0; i < listTargets->size(); ++i) {
            BatchWizTargetClass* target = listTargets->at(i);
            if (!target) {
                StrStore text(u"BatchWizardJobClass::setProcessFlag(): ");
                text << StrStore(KyErr::BatchProcessFlagEmptySlot);
                // Ends the loop midway: targets before the empty slot keep their changed flag, and
                // the sort below is skipped.
                throw Exception(text.c_str());
            }
            // A target that was not checked has -1 counts and keeps its process flag.
            if ((target->flags & BatchWizTargetClass::FlagProcess) && target->errorCount == 0
                && target->warningCount == 0 && target->badLinkCount == 0) {
                // Clears this one bit and keeps the other flags. Of three targets with error,
                // warning and bad link counts 0/0/0, 0/2/0 and -1/-1/-1, only the first gets here.
                target->setInteger(listTargets, target->flags & ~BatchWizTargetClass::FlagProcess,
                                   BatchWizTargetClass::IntegerFlags);
                ++changed;
            }
        }
        if (options().sortflags & SortAfterProcessFlags)
            if (KyBatchTargetListView* view = KyGetBatchTargetListView()) view->sortListView();
    });
    if (verbose()) {
        StrStore line(u"Changed ");
        line << StrStore(static_cast<unsigned long long>(changed)) << u" targets from process 'Yes' to process 'No'.";
        progress_AddLine(KindVerbose, line.c_str(), LinePlain);
    }
}

// Copies the names under the lock, then reports the refused ones and hands the rest to the window
// with the lock released, so that it is not held during the call to the window's thread.
void BatchWizardJobClass::process_AfterProcessingComplete()
{
    // The names go to the window as paths: a text is never made part of a command.
    std::vector<std::u16string> paths;
    std::vector<StrStore> refused;
    size_t n = 0;
    {
        std::lock_guard lock(jobVarsMutex);
        const VarStore* value = getJobVarValue(u"openineditor");
        // A variable that is absent or no array, such as a single text, gives n = 0 and leaves
        // both lists empty.
        const VarStore::ArrayData* array = value ? value->getArray() : nullptr;
        n = array ? array->values.size() : 0;
        for (size_t i = 0; i < n; ++i) {
            const VarStore* element = array->values.at(i);
            // Such elements are passed over without a message, unlike names with control
            // characters.
            if (!element || !element->isString() || !element->text || element->text->length == 0) continue;
            if (isPlainName(*element->text))
                paths.emplace_back(element->text->c_str(), element->text->length);
            else
                refused.push_back(*element->text);
        }
    }
    for (const StrStore& text : refused) {
        StrStore line(u"Not opening \"");
        // Only this copy is altered for display: a name made of a, a line feed and b is shown as
        // a?b.
        StrStore shown(text);
        // The line itself stays one line.
        for (size_t i = 0; i < shown.length; ++i)
            if (isControl(shown.buffer[i])) shown.buffer[i] = u'?';
        line << shown << u"\" in the editor: the name contains control characters.";
        progress_AddLine(KindAlways, line.c_str(), LineError);
    }
    if (paths.empty()) return;
    if (verbose()) {
        for (size_t k = 0; k < paths.size(); ++k) {
            StrStore line(u"Opening in editor (#");
            // The total n counts the array's elements, skipped and refused ones too: with four
            // elements, one empty and one refused, the lines say #1 of 4 and #2 of 4.
            line << StrStore(static_cast<unsigned long long>(k + 1)) << u" of "
                 << StrStore(static_cast<unsigned long long>(n)) << u"): \"" << paths[k].c_str() << u"\"";
            progress_AddLine(KindVerbose, line.c_str(), LinePlain);
        }
    }
    KyRunOnWindowThread([this, &paths] { window.openInEditor(paths); });
}

void BatchWizardJobClass::process_AfterProcessingComplete2()
{
    // A console of the process is never freed: its standard output is the console here.
}
