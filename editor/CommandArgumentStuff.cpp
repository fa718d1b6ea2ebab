// The editor's queued-command processor: the command table and its commands.
#include "CommandArgumentStuff.h"

#include <atomic>
#include <mutex>
#include <random>
#include <string>

#include "GlobalConfigClass.h"
#include "KyBatchOptions.h"
#include "KyBatchWizardLink.h"
#include "KyBatchWizardOpener.h"
#include "KyCommandWord.h"
#include "KyEditorSearch.h"
#include "KyMainWindowCommands.h"
#include "KyMainWindowStatus.h"
#include "KyWide.h"
#include "KyWindowFeatureCommands.h"
#include "KyWindowTips.h"
#include "PathProcessorW.h"
#include "QXEBinding.h"
#include "StrStore.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "qxeapi.h"

namespace CommandArgumentStuff {

namespace {

// Takes command lines off the program's queue and carries them out one at a time. process() makes
// sure that no other call or Batch Wizard job is under way, gathers the window roles into one Run
// and hands each entry to runOne(), which picks a branch by the entry's first word. Options
// chained on one line come back to runOne() through runRest(). A branch that sets run.stop ends
// the loop, so later entries stay queued. Between calls, lastPercent keeps the link-check
// percentage that last refreshed the links sheet.
std::atomic<int> lastPercent{0};
// Set while a call runs: a nested call (from a command's event loop) returns at once without
// touching the command mutex its own thread holds.
bool processing = false;

// ---- one-time tips ----

constexpr const char16_t* TextResultsMessageTab
    = u"The 'Main' tab (in the Results Window) may not contain all validator messages. Some messages may be in "
      u"other tabs, like the 'Grouped', 'Accessibility', or 'Styles' tab.\n\nTo quickly see all the errors or all the "
      u"warnings, select the 'Errors' or 'Warnings' tab.";
constexpr const char16_t* TextFullScreen
    = u"The editor is starting in full screen mode. Because of this, the window title bar, status bar, and other "
      u"components may not be visible. To toggle full screen mode, select 'View->Full Screen' or press F10.";
// One of two texts for the same command: integratedBrowserTip() shows either this one or
// TextBrowserDocking in a call.
constexpr const char16_t* TextBrowserModes
    = u"It is important to know that the integrated web browser operates in one of two modes, browse or preview.\n\n"
      u"In browse mode, you can browse the web and validate the HTML source of the pages (useful for checking ASP and "
      u"PHP pages).\n\nIn preview mode, you can preview how the currently selected document (the one being edited) "
      u"will look. You can toggle the mode from the options button on the browser toolbar. See help for more "
      u"information.";
constexpr const char16_t* TextBrowserDocking
    = u"The integrated web browser can be docked and undocked. Consider undocking it and making it larger for a "
      u"bigger browser window.\n\nOn a multi-monitor system, it can be undocked and moved to another monitor.";
// Ends in a line break because runOne() appends the page's address to it before the tip is shown.
constexpr const char16_t* TextPhpSyntaxCheck
    = u"PHP syntax checking messages can be included in the validator messages with an optional free download.\n\n"
      u"See the 'PHP Checker' options page in the 'Validator Engine Options' or visit the following page for more "
      u"information:\n";

uint32_t tipFlags()
{
    // A missing program object or interface record reads as no flags set, so callers need no null
    // test of their own.
    return prg && prg->interfaceRecord ? prg->interfaceRecord->tipFlags : 0;
}

// ---- matching ----

bool exact(const std::u16string& word, const char16_t* command)
{
    // The lengths must agree, so "-CheckForUpdates2" does not match "-CheckForUpdates" and the
    // order of those branches does not matter.
    return word.size() == KyWide::len(command) && KyWide::nicmp(word.c_str(), command, word.size()) == 0;
}

bool exactCase(const std::u16string& word, const char16_t* command)
{
    // Case counts here: "-searchnext" fails this test and ends up in runOne()'s last branch as a
    // file name.
    return word == command;
}

bool prefix(const std::u16string& word, const char16_t* command, size_t n)
{
    // The size test keeps out words shorter than n. Each caller passes the full length of its
    // command, and whatever follows is accepted: "-Quit" with 5 also takes "-quitnow".
    return word.size() >= n && KyWide::nicmp(word.c_str(), command, n) == 0;
}

// The working set of one call: the main window's roles, the foreground window of step 4, the stop
// mark.
struct Run {
    KyMainWindowStatus* status = nullptr;
    KyMainWindowCommands* commands = nullptr;
    KyWindowFeatureCommands* features = nullptr;
    KyWindowTips* tips = nullptr;
    KyBatchWizardOpener* batchWizardOpener = nullptr;
    // Read once when process() starts, so all commands of one call give the foreground back to the
    // same window. It stays null without a features role.
    void* foreground = nullptr;
    // Ends the loop in process() and makes runRest() queue the rest of a line instead of running
    // it.
    bool stop = false;

    void toFront()
    {
        if (features) features->formStateStuff(KyWindowFeatureCommands::FormToFront);
    }
    void giveForegroundBack()
    {
        if (features) features->setForegroundWindow(foreground);
    }
};

void setStatus(Run& run, const std::u16string& text, unsigned int flags)
{
    if (run.status) run.status->setStatusBarText(text.c_str(), flags);
}

void runOne(Run& run, const std::u16string& text);

// The options that follow a command's own words on one line ("-bwofile f.bwo -b list.lst -Quit")
// are commands of their own: run now, or, once a run has started, queued in front to wait for it.
void runRest(Run& run, const std::u16string& rest)
{
    const size_t start = rest.find_first_not_of(u" \t");
    // Leftover words that do not begin with a dash are dropped: in "-bwofile f.bwo page.html" the
    // page is not opened.
    if (start == std::u16string::npos || rest[start] != u'-') return;
    const std::u16string next = rest.substr(start);
    // In "-b list.lst -Quit" a started run has set stop, so "-Quit" goes back to the front of the
    // queue. If the list did not open, stop is still false and "-Quit" runs at once.
    if (run.stop)
        prg->runtime.addCommand(next.c_str(), volatileclass::CommandInFront);
    else
        runOne(run, next);
}

// ---- commands ----

void linkCheckMessage(Run& run, std::u16string& rest)
{
    std::u16string percent;
    KyCommandWord::next(rest, percent);
    // A progress that arrives once the engine checks no link any more is older than the check's
    // end: the progress of a Batch Wizard run waits in its list until the run has ended, and the
    // engine's threads post each on a connection of its own. Shown, it would stay as if the check
    // went on.
    if (percent != u"101" && QXEIsBound() && QXEGetInteger3EZ(QXEGlobalIntLinkThreads) <= 0) return;
    std::u16string status = u"Checking links... ";
    if (percent != u"101") {
        const int value = static_cast<int>(KyWide::toLong(percent.c_str()));
        const int last = lastPercent.load();
        // The sheet is refreshed only after a move of 25 points or more in either direction.
        // Starting from 0, a report of 24 changes just the status text, 25 refreshes and becomes
        // the new base, and the next refresh comes at 50. A drop counts as well, so a base of 75
        // followed by 10 refreshes again.
        if (value - last >= 25 || last - value >= 25) {
            if (run.features)
                run.features->updateLinksSheetImageIndex(KyWindowFeatureCommands::LinksSheetChecking
                                                         | KyWindowFeatureCommands::LinksSheetSoFar);
            lastPercent = value;
        }
        status += percent + u"%";
    } else {
        // The next check measures its steps from 0 again, not from where this one stopped.
        lastPercent = 0;
        if (run.features) {
            // An outcome read while the check went on is the cache's, which stays: only the links
            // without one are asked again (a page's 100,000 links are not read a second time).
            run.features->updateLinksSheetImageIndex(KyWindowFeatureCommands::LinksSheetChecking
                                                     | KyWindowFeatureCommands::LinksSheetSoFar);
            run.features->updateLinksResults(KyWindowFeatureCommands::LinksResultsFinished);
            run.features->updateLinkCheckButtons();
        }
        status += u"completed.";
    }
    setStatus(run, status, KyMainWindowStatus::StatusGreen);
    KyBatchWizardLink* batchWizard = KyGetBatchWizardLink();
    if (batchWizard && batchWizard->isRunning())
        batchWizard->updateStatusBar2(status.c_str(), KyBatchWizardLink::StatusHint);
}

void batchWizardRun(Run& run, const std::u16string& word, std::u16string& rest)
{
    prg->runtime.flags |= volatileclass::FlagQuietStart;
    std::u16string file;
    KyCommandWord::next(rest, file);
    // Must be asked before showBatchWizard(), which may create the window. A window that was
    // already there is raised even in a minimized start; a new one is raised only when the start
    // is not minimized.
    const bool existed = KyGetBatchWizardLink() != nullptr;
    KyBatchWizardOpener* opener = run.batchWizardOpener;
    KyBatchWizardLink* window =
        opener ? opener->showBatchWizard(file.empty() ? 0 : KyBatchWizardOpener::BatchWizardForList) : nullptr;
    // Without a window the tool option is left alone and stop stays false, so runRest() carries on
    // with the line at once.
    if (!window) return;
    if (existed || !(prg->runtime.flags & volatileclass::FlagMinimizedStart))
        window->formStateStuff(KyBatchWizardLink::FormShowAndRaise);

    // The third character picks the tool: none, '1' or a non-digit 1; '2'..'9' that tool; '0' keeps it.
    const char16_t third = word.size() > 2 ? word[2] : u'1';
    if (prg->batchOptions && third != u'0')
        prg->batchOptions->setTool(third >= u'2' && third <= u'9' ? static_cast<int32_t>(third - u'0') : 1);
    // The X counts only as the fourth character: "-b3X f.lst" picks tool 3 and just loads the
    // list, while "-bX f.lst" has it in the tool's place, which gives tool 1 and a normal start.
    const bool start = !(word.size() > 3 && (word[3] == u'X' || word[3] == u'x'));

    window->updateStatusBar2(nullptr, KyBatchWizardLink::StatusClear);
    // A run needs a file name, a result of 0 from openFileAux() and no X. If one of these fails,
    // stop is not set and the queue goes on.
    if (!file.empty() && window->openFileAux(file.c_str(), KyBatchWizardLink::OpenTargetList) == 0 && start) {
        run.stop = true;
        window->fileStartProcessingClick();
    }
}

void importOptionsFile(Run& run, std::u16string& rest, bool batchWizard)
{
    prg->runtime.flags |= volatileclass::FlagQuietStart;
    std::u16string file;
    KyCommandWord::next(rest, file);
    if (file.empty()) return;
    std::u16string status = batchWizard ? u"Importing BWO file \"" : u"Importing VEO file \"";
    status += file + u"\".";
    setStatus(run, status, KyMainWindowStatus::StatusBlue);
    if (batchWizard) {
        // The hook may be unset; then the status text is the only effect.
        if (const auto importOptionsFile = KyGetBatchOptionsHooks().importOptionsFile) importOptionsFile(file.c_str());
        return;
    }
    // Without an engine the program is quitting already; loading one here would quit it again.
    if (!prg->runtime.isEngineLoaded() || !QXEIsBound()) return;
    const int64_t configuration = prg->runtime.getEditorConfiguration();
    // A negative handle means there is no configuration to import into, so the file is passed
    // over.
    if (configuration >= 0) QXESetStringW(configuration, QXEConfigTextImportOptions, file.c_str());
}

void integratedBrowserTip(Run& run)
{
    if (!run.tips) return;
    bool modes = false;
    // With this flag clear the docking text is the one passed on; with it set, each text has an
    // even chance.
    if (tipFlags() & interfaceclass::TipFlagsIntegratedBrowser) {
        std::mt19937 generator(std::random_device{}());
        modes = std::uniform_int_distribution<int>(0, 1)(generator) == 0;
    }
    if (modes)
        run.tips->showTipOnForm(TextBrowserModes, interfaceclass::TipFlagsIntegratedBrowser);
    else
        run.tips->showTipOnForm(TextBrowserDocking, interfaceclass::TipFlagsBrowserDocking);
}

void openFiles(Run& run, const std::u16string& first, std::u16string& rest)
{
    std::u16string name = first;
    StrStore trimmed(name.c_str());
    trimmed.chopSpaces();
    // A blank first name ends the whole entry, including the names after it. Only this first name
    // is trimmed; later ones are used as KyCommandWord::next() returns them.
    if (trimmed.getLength() == 0) return;
    run.toFront();
    bool more = true;
    StrStore path(trimmed);
    // Declared outside the loop so that one guard spans all the files of this entry, not one guard
    // per file.
    const KyOpenRunGuard opening(run.commands);
    while (more) {
        PathProcessorW::normalizeFile(path);
        PathProcessorW::getAbsoluteFilePath(path);
        if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) {
            StrStore line(u"CommandArgumentStuff::process(): addNewFileTab ");
            line << path;
            log->DebugLog(line.c_str());
        }
        if (run.commands) run.commands->addNewFileTab(path.c_str(), KyMainWindowCommands::OpenFromCommandQueue);
        // The first name came from the caller, so the loop body runs before more words are asked
        // for. "a.html b.html" takes two passes, and the third request finds nothing and ends the
        // loop.
        more = KyCommandWord::next(rest, name);
        path.setString(name.c_str());
    }
}

// Runs one command line; sets run.stop for a stop mark.
void runOne(Run& run, const std::u16string& text)
{
    // A working copy: next() takes the first word off it, and the branch reads its arguments from
    // what remains. Only -bwofile, -b and -veofile hand their leftover to runRest(), so in "-1 -2"
    // the second option is ignored.
    std::u16string rest = text;
    std::u16string word;
    const bool any = KyCommandWord::next(rest, word);
    KyMainWindowCommands* w = run.commands;
    KyWindowFeatureCommands* f = run.features;

    if (exact(word, u"-LinkCheckMessage")) {
        linkCheckMessage(run, rest);
    } else if (exactCase(word, u"-SearchNext")) {
        // The window's search carries it on; a window without one may still take it as a feature command.
        if (KyEditorSearch* search = KyGetEditorSearch())
            search->repeatSearch();
        else if (f)
            f->searchFindNextClick();
    } else if (exactCase(word, u"-1")) {
        // The -2 and -4 branches follow the same order: main window to the front, the options
        // call, then the foreground back to the window that had it when process() began.
        run.toFront();
        if (f) f->showValidatorOptions(KyWindowFeatureCommands::ValidatorOptionsQueued);
        run.giveForegroundBack();
    } else if (exactCase(word, u"-2")) {
        run.toFront();
        if (f) f->optionsHTMLConfigurationEditorClick();
        run.giveForegroundBack();
    } else if (exactCase(word, u"-3")) {
        KyBatchWizardOpener* opener = run.batchWizardOpener;
        if (KyBatchWizardLink* window =
                opener ? opener->showBatchWizard(KyBatchWizardOpener::BatchWizardForList) : nullptr) {
            window->formStateStuff(KyBatchWizardLink::FormShowAndRaise);
            window->optionsWizardClick();
        }
        // Done even when no Batch Wizard window could be shown. Unlike -1, -2 and -4, this branch
        // does not bring the main window forward first.
        run.giveForegroundBack();
    } else if (exactCase(word, u"-4")) {
        run.toFront();
        if (f) f->optionsEditorOptionsClickWork(KyWindowFeatureCommands::EditorOptionsFirstPage);
        run.giveForegroundBack();
    } else if (exactCase(word, u"-6")) {
        // consumed
    } else if (exact(word, u"-BringToFront")) {
        // Has to be tested before the -b prefix, which ignores case and would otherwise take this
        // word as a Batch Wizard run.
        run.toFront();
    } else if (exact(word, u"-x")) {
        if (f) {
            f->deleteAssociationsFromRegistry();
            f->restoreSourceViewer(KyWindowFeatureCommands::SourceViewerRestore);
        }
    } else if (prefix(word, u"-bwofile", 8)) {
        // Has to be tested before the -b branch as well: there "-bwofile" would select tool 1,
        // because 'w' is no digit, and its options file would be opened as a target list.
        importOptionsFile(run, rest, true);
        runRest(run, rest);
    } else if (prefix(word, u"-b", 2)) {
        // Takes any word starting with -b or -B that no earlier branch claimed, so a new command
        // with such a name must be placed above this one.
        batchWizardRun(run, word, rest);
        runRest(run, rest);
    } else if (prefix(word, u"-Quit", 5)) {
        // Only marks the request; nothing is closed here. The stop mark keeps later entries from
        // running in this call.
        prg->runtime.flags |= volatileclass::FlagQuitRequested | volatileclass::FlagQuietStart;
        run.stop = true;
    } else if (exactCase(word, u"-IFACETIPFLAGRESULTSMESSAGETAB")) {
        if (run.tips) run.tips->showTipOnForm(TextResultsMessageTab, interfaceclass::TipFlagsResultsMessageTab);
    } else if (exact(word, u"-IFACETIPFLAGFULLSCREEN")) {
        if (run.tips) run.tips->showTipOnForm(TextFullScreen, interfaceclass::TipFlagsFullScreen);
    } else if (exact(word, u"-IFACETIPFLAGINTEGRATEDBROWSER")) {
        integratedBrowserTip(run);
    } else if (exact(word, u"-IFACETIPFLAGPHPSYNTAXCHECK")) {
        // The flag is tested before the text is put together, so a clear flag costs no string
        // building.
        if (run.tips && (tipFlags() & interfaceclass::TipFlagsPhpSyntax)) {
            std::u16string tip = TextPhpSyntaxCheck;
            tip += GlobalConfigClass::MakerWebSite;
            tip += u"/php-script-checker.php";
            run.tips->showTipOnForm(tip.c_str(), interfaceclass::TipFlagsPhpSyntax);
        }
    } else if (exact(word, u"-PAUSE")) {
        // Has no effect of its own beyond the stop: entries behind it wait for the next process()
        // call.
        run.stop = true;
    } else if (exact(word, u"-ShowStartupTips")) {
        if (run.tips) run.tips->showStartupTips(0);
    } else if (exact(word, u"-CheckForUpdates")) {
        if (w) w->updateCheck(KyMainWindowCommands::UpdateCheckDue);
        // Cleared even when no window took the command, so the due mark does not outlast it.
        prg->runtime.flags &= ~volatileclass::FlagUpdateCheckDue;
    } else if (exact(word, u"-CheckForUpdates2")) {
        if (w) w->updateCheck(KyMainWindowCommands::UpdateCheckQuiet);
    } else if (exact(word, u"-CheckForUpdates3")) {
        if (w) w->updateCheck(KyMainWindowCommands::UpdateCheckManual);
    } else if (exact(word, u"-CheckForFileTimeChange")) {
        if (w) w->checkForFileTimeChange(KyMainWindowCommands::FileTimeCheckQueued);
    } else if (exact(word, u"-EditorOptionsOpenFileTypesPage")) {
        if (f) f->optionsEditorOptionsClickWork(KyWindowFeatureCommands::EditorOptionsFileTypesPage);
    } else if (exact(word, u"-MaximizeWebBrowserPanelSPX")) {
        if (f) f->maximizeWebBrowserPanel();
    } else if (prefix(word, u"-veofile", 8)) {
        prg->runtime.flags |= volatileclass::FlagQuietStart;
        importOptionsFile(run, rest, false);
        runRest(run, rest);
    } else if (exact(word, u"-FileExit")) {
        if (w) w->fileExitClick();
    } else if (exactCase(word, u"-ViewWebBrowserClick")) {
        if (f) f->viewWebBrowserClick();
    } else if (exactCase(word, u"-WBClickWorkFlag4")) {
        if (f) f->wbClickWork(KyWindowFeatureCommands::BrowserClickFlag4);
    } else if (any) {
        // A dashed word that matched no command also arrives here and is treated as a file name.
        // An entry without any word does nothing.
        openFiles(run, word, rest);
    }
}

// While the Batch Wizard processes, a command waits in its window's list (once per text).
bool parkWithBatchWizard(const std::u16string& text)
{
    return prg->runtime.divertCommandOnce(text);
}

}  // namespace

void process()
{
    if (!prg || prg->runtime.commandCount() == 0) return;
    // Tested before anything is taken, so entries keep their place in the queue while the Batch
    // Wizard is busy.
    if (KyBatchWizardLink* batchWizard = KyGetBatchWizardLink())
        if (batchWizard->hasCurrentJob() || batchWizard->isRunning()) return;
    // Must come before the try-lock: trying a std::mutex again on the thread that already owns it
    // is undefined behaviour.
    if (processing) return;
    std::unique_lock<std::mutex> hold(prg->commandMutex, std::try_to_lock);
    if (!hold.owns_lock()) return;
    processing = true;
    struct Done {
        // Runs on every way out, exceptions included; a mark left set would make all later calls
        // return at once. Being declared after hold, it is destroyed first, so the mark is cleared
        // before the mutex is released.
        ~Done() { processing = false; }
    } done;

    Run run;
    run.status = KyGetMainWindowStatus();
    run.commands = KyGetMainWindowCommands();
    run.features = KyGetWindowFeatureCommands();
    run.tips = KyGetWindowTips();
    run.batchWizardOpener = KyGetBatchWizardOpener();
    if (run.features) run.foreground = run.features->foregroundWindow();
    StrStore entry;
    // The stop mark is tested before an entry is taken, so the one after it is still in the queue
    // for the next call.
    while (!run.stop && prg->runtime.takeFirstCommand(entry)) {
        const std::u16string text(entry.c_str(), entry.getLength());
        if (text.empty()) continue;
        // Asked again for each entry, because a command run earlier in this loop may have put the
        // Batch Wizard to work.
        if (parkWithBatchWizard(text)) continue;
        runOne(run, text);
    }
}

int lastLinkCheckPercent()
{
    // Holds the value of the last refresh, not of the last report: after 30 and then 40 it is
    // still 30, since 40 is only 10 further on.
    return lastPercent.load();
}

void resetLinkCheckPercent()
{
    lastPercent = 0;
}

}  // namespace CommandArgumentStuff
