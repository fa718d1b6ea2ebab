// The main window's validate commands: their rows, F6 and Validate All with its summary, and the
// Batch Wizard hand-off.
#include "KyBatchWizardLink.h"
#include "KyException.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "StrStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyEditDocument.h"
#include "KyResultsViews.h"
#include "KyValidationRuns.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"

#include "KyFormCommands.h"
#include "KyFormMessages.h"
#include "KyResultsFeature.h"
#include "KyBatchWizardOpener.h"
#include "KyMainWindowStatus.h"
#include "KyValidateFeature.h"

#include <QAction>
#include <QMainWindow>
#include <QVariant>

#include <string>

namespace {

// Only white space (or no text at all).
bool isBlank(const fileinfoclass* document)
{
    // A null document or one without an edit document counts as blank, so callers can pass what a
    // tab lookup returned without testing it first.
    if (!document || !document->editDoc) return true;
    const KyEditDocument* text = document->editDoc;
    // Stops at the first character that is not white space: lines "" and "\t" leave the document
    // blank, while "\t<p>" ends the scan at "<". A document of no lines falls through to true.
    for (int64_t i = 0; i < text->lineCount(); ++i)
        for (char16_t c : text->line(i))
            if (!KyWide::isSpace(c)) return false;
    return true;
}

// A selection's file-change check (the check's flag 0x2) for a document changed on disk.
constexpr unsigned int SelectCheckFileChange = 0x40000;
// The answer of the first custom button of a task dialog.
constexpr int HelpButton = 100;

// Counted nouns: "3 documents validated\n".
std::u16string counted(int64_t n, const char16_t* rest)
{
    // Only exactly 1 takes the singular, so 0 gives "0 documents". The caller's rest brings its
    // own leading space and line end.
    return KyWide::decimal(n) + (n == 1 ? u" document" : u" documents") + rest;
}

// The list the Batch Wizard processes; it names documents the window owns.
PointerArrayManagerT<fileinfoclass>& batchDocuments()
{
    // Static, so the address handed to the wizard stays valid after processWithBatchWizard
    // returns. Each call uses this same list, which is why it has to be emptied before it is
    // filled.
    static PointerArrayManagerT<fileinfoclass> list(false);
    return list;
}

}  // namespace

// Adds the run-time items, then ties handler and popup names to methods. A command can arrive by
// either way and ends in the same method, so the guards belong in the methods and not in the
// lambdas.
void KyValidateFeature::registerCommands(KyFormCommands& commands)
{
    // Looks the action up by name at the moment of the click. The handlers below copy this lambda,
    // since a reference to a local would dangle once registration returns.
    auto sender = [this](const char16_t* name) { return context.parts.actions.find(name); };
    // The Validate button's run-time items (its drop-down is the Validate menu).
    commands.add({
        {u"validateCurrentItem", u"Validate &Current Document", "F6",
         [this, sender] { ToolsValidateClick(sender(u"validateCurrentItem")); }},
        {u"ToolsValidateAll", u"Validate &All Open Documents", "Alt+F6",
         [this, sender] { ToolsValidateAllClick(sender(u"ToolsValidateAll")); }},
        {u"validateWithBatchItem", u"Validate with Batch &Wizard", "Shift+F2",
         [this, sender] { ToolsValidateWithBatchWizardClick(sender(u"validateWithBatchItem")); }},
        {u"validateAllWithBatchItem", u"Validate All with Batch Wi&zard", "Alt+F2",
         [this, sender] { ToolsValidateAllWithBatchWizardClick(sender(u"validateAllWithBatchItem")); }},
    });
    commands.handle(u"ToolsValidateClick", [this](QAction* item) { ToolsValidateClick(item); });
    commands.handle(u"ToolsValidateAllClick", [this](QAction* item) { ToolsValidateAllClick(item); });
    commands.handle(u"ToolsValidateWithBatchWizardClick",
                    [this](QAction* item) { ToolsValidateWithBatchWizardClick(item); });
    commands.handle(u"ToolsBatchWizardClick", [this](QAction* item) { ToolsBatchWizardClick(item); });
    commands.handle(u"RevalidateLastDocument1Click", [this](QAction* item) { RevalidateLastDocument1Click(item); });
    commands.handle(u"ToolsValidateShowValidateAllMessageClick",
                    [this](QAction*) { ToolsValidateShowValidateAllMessageClick(); });
    commands.handlePopup(u"ValidateBigBtnPopup", [this](QMenu*) { ValidateBigBtnPopup(); });
    commands.handlePopup(u"OptionsValidatorEngineOptionsPopup", [this](QMenu*) { OptionsValidatorEngineOptionsPopup(); });
    bindEngineToggles(commands);
    validateMenu = commands.menu(u"ValidateBigBtn");
    validatorEngineOptionsMenu = commands.menu(u"OptionsValidatorEngineOptions");
    // Put off until the layout is done, because buildMenus works on items that have to be in place
    // by then.
    commands.afterLayOut([this] { buildMenus(); });
}

// ---- validating ----

int KyValidateFeature::ValidateIt(QObject* sender, fileinfoclass* document, int mode, unsigned int flags)
{
    using namespace KyValidate;
    // Tested before any document or tab is touched. This method does not ask whether startup is
    // complete; the click handlers do that before they call it.
    if (context.frame.shuttingDown()) return -2;
    PointerArrayManagerT<fileinfoclass>& documents = context.frame.openDocuments();
    // Translates the caller's flags into those of the validation run. The two sets are separate,
    // so a ValidateIt flag must not be passed to runValidation directly.
    unsigned int run = ReportFlag;
    if (flags & ValidateStoreMode) run |= StoreMode;
    if (flags & ValidateOptionsOff) run |= OptionsOff;
    // The comparison is strict and counts list slots: 20 slots leave the caller option off, 21 set
    // it, and then only while Reload All is working.
    if (reloadAllActive && documents.size() > ReloadAllCallerOptionAbove) run |= CallerOption;

    if (flags & ValidateActive) {
        KyFormTabs& tabs = context.tabs;
        fileinfoclass* active = tabs.getCurrentTabControl() ? tabs.getActiveFileInfoClassPtr() : nullptr;
        if (!tabs.getCurrentTabControl()) QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        if (!active || !active->editDoc || isBlank(active)) {
            // Slots of the document list can be null, so the size alone would overstate how many
            // documents are open.
            size_t open = 0;
            for (size_t i = 0; i < documents.size(); ++i)
                if (documents.at(i)) ++open;
            // With exactly one document open, the empty one, there is no other to switch to, so
            // the user is offered File > Open. Any other count gets the advice to select or create
            // another document.
            if (open == 1) {
                const int answer = context.frame.displayMessage(
                    u"The current document is empty and cannot be validated. Would you like to open a document to "
                    u"validate now?",
                    u"Quillmark: Open Document Now?", KyMessageFlags::Question, u"Open a document now?", nullptr);
                // File > Open arrives with the open commands; until then Yes opens nothing.
                if (answer == IDYES)
                    if (QAction* open = context.parts.actions.find(u"FileOpen")) open->trigger();
            } else {
                context.frame.displayMessage(
                    u"Please select a different document, open a document, or create a new document and try again.",
                    u"Quillmark: Empty Document", KyMessageFlags::Information,
                    u"The current document is empty and cannot be validated.", nullptr);
            }
            // Leaves before the refresh guard exists and before the ValidateGiven part, so with
            // both flags set an empty active document also keeps the given one from being
            // validated.
            return 1;
        }
        if (active->getFileType() == fileinfoclass::KindUnknown) active->update();
        QWidget* panel = context.parts.resultsWindow->views.messagesPanel;
        // Uses repaint, which paints at once, because the validation that follows holds this
        // thread until it has a result. A queued update would show "Validating..." only after the
        // work was over. A missing panel is simply passed over.
        auto panelText = [panel](const char* text) {
            if (!panel) return;
            panel->setProperty("text", QString::fromLatin1(text));
            if (panel->isVisible()) panel->repaint();
        };
        panelText("Validating...");
        // The new result's line styles and structure are rebuilt below, over the last result's.
        struct Refresh {
            // Pairs beginResultRefresh with endResultRefresh on each way out of this block, an
            // exception from the run included. The end comes after the results window has been
            // filled and the sheet chosen, but before the ValidateGiven part starts.
            fileinfoclass* document;
            ~Refresh() { document->endResultRefresh(); }
        } refresh{active};
        active->beginResultRefresh();
        if (runValidation(active, mode, run) < 0) {
            panelText("A problem occurred.");
        } else {
            KyResultsFeature& results = *context.features.results;
            // The results window is brought up before it is filled, and the command is run only
            // while the flag says the window is not shown.
            if (!(prg->interfaceRecord->flags40 & interfaceclass::Flags40ResultsWindow))
                results.ViewWindowsResultsClick();
            results.updateResults(active, KyResultsFeature::ResultsAfterValidation, flags & ValidateJumpFlag);
            // A sheet of one kind of message shows Main when the document has none of them.
            KyResultsViews& views = context.parts.resultsWindow->views;
            const KyResultsViews::Sheet sheet = views.activeSheet();
            // Maps the sheet to the number under which the document keeps that sheet's message
            // count; 0 means the sheet is not tied to one kind. With the accessibility sheet in
            // front the code is 11, and if getInteger(11) gives 0 the view goes to Main.
            const int code = sheet == KyResultsViews::StylesSheet          ? 12
                             : sheet == KyResultsViews::AccessibilitySheet ? 11
                             : sheet == KyResultsViews::GroupedSheet       ? 10
                                                                           : 0;
            if (code && active->getInteger(code) <= 0) views.setActiveSheet(KyResultsViews::MainSheet);
        }
    }
    if (flags & ValidateGiven) {
        // Thrown only here, so a call with both flags and a null document has already validated
        // the active document by this point.
        if (!document) throw Exception(u"TQMVQEForm::ValidateIt(): ficptr is nullptr");
        // A document in the background, or one to be checked silently, is validated without
        // touching the results window or the status bar. The active one goes through the
        // ValidateActive path to have its results shown; that inner call lacks ValidateGiven, so
        // it goes no deeper.
        if ((flags & ValidateSilently) || document != context.tabs.getActiveFileInfoClassPtr())
            runValidation(document, mode, run | NoStatusRefresh);
        else
            ValidateIt(sender, nullptr, -1, (flags & ValidateJumpFlag) | ValidateActive);
    }
    return 0;
}

void KyValidateFeature::ToolsValidateClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    ValidateIt(sender, nullptr, -1, ValidateActive);
}

void KyValidateFeature::MessagesPanelClick(QObject* sender)
{
    ToolsValidateClick(sender);
}

void KyValidateFeature::ToolsValidateAllClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    ToolsValidateAllClickWork(sender, 0);
}

// Validates the open documents one after another and, if the option is on, sums up the results.
// Returns 0 when done and -2 during shutdown. Selecting tabs on the way can change the active
// document, so the one active at the start is remembered and selected again at the end.
int KyValidateFeature::ToolsValidateAllClickWork(QObject* sender, unsigned int flags)
{
    (void)flags;
    if (context.frame.shuttingDown()) return -2;
    KyFormTabs& tabs = context.tabs;
    PointerArrayManagerT<fileinfoclass>& documents = context.frame.openDocuments();
    fileinfoclass* remembered = tabs.getActiveFileInfoClassPtr();
    const bool summary = (prg->interfaceRecord->flags4 & interfaceclass::Flags4ValidateAllSummary) != 0;
    int64_t validated = 0, cannot = 0, withErrors = 0, withWarnings = 0, errors = 0, warnings = 0;
    for (size_t i = 0; i < documents.size(); ++i) {
        fileinfoclass* document = documents.at(i);
        if (!document) continue;
        if (!document->canValidate()) {
            ++cannot;
            continue;
        }
        // Selecting the tab with this flag runs the check for a file changed on disk before the
        // document is validated, so this has to come before the run.
        if (document->hasFileTimeChangedEx(fileinfoclass::FileCheckNow) == 1)
            tabs.selectTab(tabs.getCurrentTabControl(), document, SelectCheckFileChange, nullptr);
        context.frame.mainWindow().update();
        // The active document is asked for anew on each pass, because the selection above may have
        // moved it. It alone takes the path that fills the results window; the others skip the
        // status refresh, which is made once after the loop.
        if (document == tabs.getActiveFileInfoClassPtr())
            ValidateIt(sender, nullptr, -1, ValidateActive | ValidateOptionsOff);
        else
            runValidation(document, -1, KyValidate::OptionsOff | KyValidate::NoStatusRefresh);
        if (!summary) continue;
        ++validated;
        const int64_t e = document->getInteger(1);
        const int64_t w = document->getInteger(2);
        // Only positive counts are added, so a zero or negative value neither marks the document
        // nor lowers the totals.
        if (e > 0) {
            ++withErrors;
            errors += e;
        }
        if (w > 0) {
            ++withWarnings;
            warnings += w;
        }
    }
    // Selected without the file-change flag, and only if the active document has moved.
    if (remembered && tabs.getActiveFileInfoClassPtr() != remembered)
        tabs.selectTab(tabs.getCurrentTabControl(), remembered, 0, nullptr);
    if (QXEIsBound()) QXESetInteger3(QXEGlobalIntAllValidated, 1);
    context.frame.updateStatusBarText();
    if (summary) {
        // Three validated documents with 2 errors, with 3 warnings and with neither, plus one that
        // can't be validated, give 3, 1, 1 and 1 in the four lines, then "2 errors, 3 warnings".
        const std::u16string text = counted(validated, u" validated\n") + counted(cannot, u" can't be validated\n")
                                    + counted(withErrors, u" with errors\n")
                                    + counted(withWarnings, u" with warnings\n") + u"---\nTotals: "
                                    + KyWide::decimal(errors) + u" errors, " + KyWide::decimal(warnings) + u" warnings";
        KyTDInfo info;
        info.setVerificationText(u"Show these results");
        info.flags |= KyTDInfo::VerificationChecked;
        KyTaskDialogMBW(&context.frame.mainWindow(), text.c_str(), u"Quillmark: Validate All Results",
                        MB_ICONINFORMATION, u"The 'validate all' results are...", &info);
        // The box starts checked, so clearing it is the user's choice to drop the summary: later
        // runs still validate but neither count nor show this dialog.
        if (!(info.flags & KyTDInfo::VerificationChecked))
            prg->interfaceRecord->flags4 &= ~interfaceclass::Flags4ValidateAllSummary;
    }
    return 0;
}

// ---- the Batch Wizard ----

void KyValidateFeature::ToolsValidateWithBatchWizardClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    processWithBatchWizard(sender, BatchActiveDocument);
}

void KyValidateFeature::ToolsValidateAllWithBatchWizardClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    processWithBatchWizard(sender, BatchAllDocuments);
}

void KyValidateFeature::ToolsBatchWizardClick(QObject* sender)
{
    (void)sender;
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    if (KyBatchWizardOpener* opener = KyGetBatchWizardOpener()) opener->showBatchWizard(0);
}

void KyValidateFeature::RevalidateLastDocument1Click(QObject* sender)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    KyRevalidateLastDocument(sender);
}

int KyValidateFeature::processWithBatchWizard(QObject* sender, unsigned int flags)
{
    // The flags are compared whole, not as bits, so 0 and both flags together throw as well.
    if (flags != BatchActiveDocument && flags != BatchAllDocuments) throw Exception(u"2019010700");
    PointerArrayManagerT<fileinfoclass>& list = batchDocuments();
    // Pointers from the last run may name documents that have been closed since, so they must go
    // before anything is added.
    list.clear();
    if (flags == BatchActiveDocument) {
        fileinfoclass* active = context.tabs.getActiveFileInfoClassPtr();
        // The kind of the active document is not asked for here, unlike in the loop over all
        // documents; it only has to hold some text. A blank one leaves the list empty and leads to
        // the dialog below.
        if (active && active->editDoc && !isBlank(active)) list.add(active);
    }
    // The documents left out, each with why: the status bar names them.
    std::u16string leftOut;
    if (flags == BatchAllDocuments) {
        PointerArrayManagerT<fileinfoclass>& documents = context.frame.openDocuments();
        StrStore name;
        for (size_t i = 0; i < documents.size(); ++i) {
            fileinfoclass* document = documents.at(i);
            if (!document) continue;
            // An Untitled document has no extension to tell its kind: it is checked as a page.
            const bool untitled =
                document->getFilename(name, fileinfoclass::NamePath | fileinfoclass::NameAddress | fileinfoclass::NameNoUntitled)
                    .length
                == 0;
            // Blankness is tested first, so an empty Untitled document is reported as "empty". One
            // with text is listed without asking canValidate.
            const char16_t* why = isBlank(document)                              ? u"empty"
                                  : !untitled && !document->canValidate() ? u"not a kind the validator checks"
                                                                                : nullptr;
            if (!why) {
                list.add(document);
                continue;
            }
            // Read again without NameNoUntitled, since the first call leaves the name of an
            // Untitled document empty and the message needs something to show.
            document->getFilename(name, fileinfoclass::NamePath | fileinfoclass::NameAddress);
            // Builds a list such as "a.htm" (empty), "b.txt" (not a kind the validator checks);
            // the comma goes in only from the second entry on.
            leftOut += (leftOut.empty() ? u"\"" : u", \"") + std::u16string(name.c_str()) + u"\" (" + why + u")";
        }
    }
    if (list.size() > 0) {
        // The wizard loads the list and processes it.
        KyBatchWizardOpener* opener = KyGetBatchWizardOpener();
        if (KyBatchWizardLink* wizard =
                opener ? opener->showBatchWizard(KyBatchWizardOpener::BatchWizardForList) : nullptr) {
            // Handed over before goProcess, so the wizard has the note when the run begins.
            if (!leftOut.empty()) wizard->noteLeftOut((u"Left out of this run: " + leftOut + u".").c_str());
            wizard->goProcess(sender, &list, 1);
        }
        context.features.results->updateResults(nullptr, KyResultsFeature::ResultsAfterValidation, 0);
        return 0;
    }
    KyTDInfo info;
    info.addButton_Custom(u"Batch Wizard &Help");
    info.setVerificationText(u"Open 'File Types' options page");
    const int answer = KyTaskDialogMBW(
        &context.frame.mainWindow(),
        u"Normally, checkable documents are determined by the file extension and must not be empty.\n\nYou may need "
        u"to save a document with an appropriate extension or use the 'File Types' options page in the Editor Options "
        u"to specify additional file extensions so that a document is recognized as a checkable document.",
        u"Quillmark: No Checkable Document Types", MB_ICONINFORMATION, u"No checkable documents", &info);
    if (answer == HelpButton && QXEIsBound()) {
        const KyMainWindowStatus* status = KyGetMainWindowStatus();
        QXEDisplayHelpW(status ? status->applicationWindow() : 0, QXEHelpTopic, u"wizard_main.htm", 0);
    }
    // Tested apart from the answer, so the box counts whichever button closed the dialog, Help
    // included. The page is not opened here; a command for it is added to the runtime.
    if (info.flags & KyTDInfo::VerificationChecked) prg->runtime.addCommand(u"-EditorOptionsOpenFileTypesPage", 0);
    return 1;
}
