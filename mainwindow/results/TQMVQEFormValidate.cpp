// The main window's validate commands: F6 and the Validate button with its mode items, Validate
// All with its summary, the Batch Wizard hand-off, the default-mode submenus and the engine's
// message-group toggles.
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
#include "KyEditView.h"
#include "KyResultsViews.h"
#include "KyValidationRuns.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"

#include "KyFormMessages.h"
#include "KyStatusBar.h"
#include "TQMVQEForm.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include <string>
#include <vector>

namespace {

// The mode items of the Validate menu and of the default-mode submenus keep their mode number
// under this dynamic property. Their click handlers get the number by lambda capture, so changing
// the property later doesn't change what a click does.
const char* const ModeProperty = "ValidationMode";
// modeOffered() compares this with the engine's mode name in full, case included, so it must match
// that name exactly.
const char16_t* const JavaScriptLintMode = u"JavaScript Lint messages only";

// The engine's message groups that Options > Validator Engine Options toggles.
struct EngineToggle {
    // This is the key in the action registry and also the argument of engineToggleClick(). The
    // set-up lambdas keep the bare pointer, so it must point to a string that outlives them, as a
    // literal does.
    const char16_t* name;
    const char16_t* caption;
    // The word and the bit go together to QXEGetFlag() when the menu opens and to QXESetFlag() on
    // a click, so one pair serves reading and writing.
    int32_t word;
    int32_t bit;
};
// The order here is the order in the menu. Set-up, ticking and clicking all loop over the table,
// so a new group needs just a new row. The row OptionsEnableJavaScript is also looked up by name
// during set-up and must keep that name.
const EngineToggle engineToggles[] = {
    {u"OptionsEnableAccessibilityChecking", u"Enable &Accessibility Checking", QXEConfigWordAccessibility,
     QXEConfigAccessibilityOn},
    {u"OptionsEnableCSSChecking", u"Enable &CSS Syntax Checking", QXEConfigWordCSS, QXEConfigGroupOn},
    {u"OptionsEnableHTMLTidy", u"Enable HTML &Tidy Messages", QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn},
    {u"OptionsEnableNsgmls", u"Enable &Nsgmls Messages", QXEConfigWordNsgmls, QXEConfigGroupOn},
    {u"OptionsEnablePHP", u"Enable &PHP Syntax Messages", QXEConfigWordPHP, QXEConfigGroupOn},
    {u"OptionsEnableJavaScript", u"Enable Ja&vaScript Lint Messages", QXEConfigWordJavaScriptLint,
     QXEConfigJavaScriptLintOn},
    {u"OptionsEnableSEO", u"Enable S&EO Messages", QXEConfigWordSEO, QXEConfigSEOOn},
    {u"OptionsEnableJSLint", u"Enable &JSLint Messages", QXEConfigWordJSLint, QXEConfigGroupOn},
    {u"OptionsEnableMobile", u"Enable &Mobile Messages", QXEConfigWordMobile, QXEConfigMobileOn},
    {u"OptionsEnableJSHint", u"Enable JS&Hint Messages", QXEConfigWordJSHint, QXEConfigGroupOn},
    {u"OptionsEnableSecurity", u"Enable &Security Messages", QXEConfigWordSecurity, QXEConfigSecurityOn},
    {u"OptionsEnableExtendedMessages", u"Enable E&xtended Messages", QXEConfigWordExtended, QXEConfigExtendedOn},
};

// A null pointer gives an empty QString, so the callers needn't test the text first.
QString qs(const char16_t* text)
{
    return QString::fromUtf16(text ? text : u"");
}

// Only white space (or no text at all).
bool isBlank(const fileinfoclass* document)
{
    // A missing document or one without an editor text counts as blank, so the code below treats
    // it like an empty one.
    if (!document || !document->editDoc) return true;
    const KyEditDocument* text = document->editDoc;
    // The scan stops at the first character that isn't white space, so an ordinary document costs
    // little; a blank one is read to its end.
    for (int64_t i = 0; i < text->lineCount(); ++i)
        for (char16_t c : text->line(i))
            if (!KyWide::isSpace(c)) return false;
    return true;
}

// The editor's engine configuration, -1 without an engine.
int64_t configuration()
{
    // Callers must test for a negative result before they pass it on to the engine, which is why
    // the mode counts below fall back to 0.
    if (!prg || !QXEIsBound()) return -1;
    return prg->runtime.getEditorConfiguration();
}

// A null name from the engine becomes an empty string, and modeOffered() then leaves that mode out
// of the menus.
std::u16string modeName(int64_t config, int mode)
{
    const char16_t* name = QXEGetString2W(config, QXEConfigModeName, mode);
    return name ? std::u16string(name) : std::u16string();
}

// A mode may be offered: it has a name, and the JavaScript Lint mode only with its messages on.
bool modeOffered(int64_t config, const std::u16string& name)
{
    if (name.empty()) return false;
    // The flag is read just for the JavaScript Lint mode, because the comparison settles the
    // matter for other names. A result of zero or below hides the mode.
    return name != JavaScriptLintMode || QXEGetFlag(config, QXEConfigWordJavaScriptLint, QXEConfigJavaScriptLintOn) > 0;
}

// Counted nouns: "3 documents validated\n".
std::u16string counted(int64_t n, const char16_t* rest)
{
    // With n = 1 and the rest " validated\n" this gives "1 document validated\n"; 0 takes the
    // plural, "0 documents validated\n".
    return KyWide::decimal(n) + (n == 1 ? u" document" : u" documents") + rest;
}

// The list the Batch Wizard processes; it names documents the window owns.
PointerArrayManagerT<fileinfoclass>& batchDocuments()
{
    // The list is static because processWithBatchWizard() stores its address in the runtime, where
    // it stays after the call returns. The false argument goes with its not owning the documents:
    // clearing it must not delete them.
    static PointerArrayManagerT<fileinfoclass> list(false);
    return list;
}

}  // namespace

// ---- set-up ----

void TQMVQEForm::buildResultsCommands()
{
    // The rows named in this method must be in the registry before it runs, since results such as
    // the one for validateCurrentItem are used without a test. The toggle rows are the exception:
    // they are added further down.
    auto item = [this](const char16_t* name) { return actions.find(name); };
    // The Validate button and the Validate menu share one drop-down, rebuilt as it opens.
    validateMenu = new QMenu(QStringLiteral("&Validate"), this);
    validateMenu->setObjectName(QStringLiteral("ValidateMenu"));
    // The mode items depend on the active document and the engine's flags, so they are made anew
    // at each opening rather than here.
    QObject::connect(validateMenu, &QMenu::aboutToShow, this, [this] { ValidateBigBtnPopup(); });
    validateDefaultModeSubmenu = new QMenu(QStringLiteral("Set Default &Validation Mode"), this);
    validateDefaultModeSubmenu->setObjectName(QStringLiteral("ValidateDefaultModeSubmenu"));
    defaultValidationModeSubmenu = new QMenu(QStringLiteral("Set Default &Validation Mode"), this);
    defaultValidationModeSubmenu->setObjectName(QStringLiteral("defaultValidationModeSubmenu"));
    // There are two submenus because one goes into the Validate menu and the other into the engine
    // options menu. They share one handler, which is told which of them is opening.
    for (QMenu* submenu : {validateDefaultModeSubmenu, defaultValidationModeSubmenu}) {
        submenu->menuAction()->setStatusTip(QStringLiteral("Set the default validation mode."));
        QObject::connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { OnValidationModePopup(submenu); });
    }
    if (QAction* big = item(u"ValidateBigBtn")) {
        // widgetForAction() gives null when the toolbar doesn't hold the action, and the cast
        // gives null for a widget that isn't a tool button; in both cases the drop-down is left
        // off.
        if (auto* button = qobject_cast<QToolButton*>(MainToolbarSPX->widgetForAction(big))) {
            button->setObjectName(QStringLiteral("ValidateBigBtn"));
            // With this mode the button's face triggers the action, which validates, and its arrow
            // opens the menu.
            button->setPopupMode(QToolButton::MenuButtonPopup);
            button->setMenu(validateMenu);
        }
    }
    // The validate items of the toolbars and popups come with the rows; their work is here.
    for (const char16_t* name : {u"ValidateBigBtn", u"ValidateBtn", u"ResultsPopupValidateHTML"})
        if (QAction* action = item(name))
            QObject::connect(action, &QAction::triggered, this, [this, action] { ToolsValidateClick(action); });
    // Their keys work while no menu is open.
    for (const char16_t* name :
         {u"validateCurrentItem", u"ToolsValidateAll", u"validateWithBatchItem", u"validateAllWithBatchItem",
          u"ViewResults", u"ViewFocusResultsWindow", u"ToolsBatchWizard", u"RevalidateLastDocument1"})
        addAction(item(name));
    item(u"validateCurrentItem")->setStatusTip(QStringLiteral("Validate (check syntax) current document. (F6)"));
    item(u"ToolsValidateAll")->setStatusTip(QStringLiteral("Validate (check syntax) all open documents."));
    item(u"validateWithBatchItem")
        ->setStatusTip(
            QStringLiteral("Validate (check syntax) the current document using the Batch Wizard. (Shift+F2)"));
    item(u"validateAllWithBatchItem")
        ->setStatusTip(QStringLiteral("Validate (check syntax) all open documents using the Batch Wizard."));

    // Validate and Options in the menu bar, after the menus that exist.
    menuBar()->addMenu(validateMenu);
    auto* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("OptionsMenu"));
    validatorEngineOptionsMenu = options->addMenu(QStringLiteral("&Validator Engine Options"));
    validatorEngineOptionsMenu->setObjectName(QStringLiteral("OptionsValidatorEngineOptions"));
    // The twelve toggles are rows made from their table, so name and caption are written once.
    std::vector<KyActionRegistry::Row> toggleRows;
    // The lambda copies the name pointer instead of holding the loop's reference, so it stays
    // valid after the loop and after toggleRows is gone.
    for (const EngineToggle& toggle : engineToggles)
        toggleRows.push_back({toggle.name, toggle.caption, "", [this, name = toggle.name] { engineToggleClick(name); }});
    std::u16string error;
    // A failed registration has to stop here, because the next loop uses the new actions without
    // testing them.
    if (!actions.add(toggleRows, &error)) throw Exception(u"The engine toggles: " + error);
    for (const EngineToggle& toggle : engineToggles) {
        QAction* action = item(toggle.name);
        // engineToggleClick() reads isChecked() to learn the new state, so the actions must be
        // checkable before the first click.
        action->setCheckable(true);
        validatorEngineOptionsMenu->addAction(action);
    }
    // The item is hidden but stays registered, so the popup can still set its tick with the
    // others. The flag behind it still decides whether modeOffered() lets the JavaScript Lint mode
    // into the menus.
    item(u"OptionsEnableJavaScript")->setVisible(false);
    // This item stands outside the table because its state is a bit in the interface record's
    // flags4 and not an engine flag.
    item(u"ValidateDisplayResultsMessage")->setCheckable(true);
    validatorEngineOptionsMenu->addAction(item(u"ValidateDisplayResultsMessage"));
    QObject::connect(validatorEngineOptionsMenu, &QMenu::aboutToShow, this,
                     [this] { OptionsValidatorEngineOptionsPopup(); });

    // View > Windows: the results window, its tabs and the Message Window.
    if (QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("MainViewSubmenu"))) {
        QMenu* windows = view->addMenu(QStringLiteral("&Windows"));
        windows->setObjectName(QStringLiteral("ViewWindows"));
        windows->addAction(item(u"ViewResults"));
        resultsWindowTabsMenu = windows->addMenu(QStringLiteral("Results Window &Tabs"));
        resultsWindowTabsMenu->setObjectName(QStringLiteral("ViewWindowsResultsWindowTabs"));
        windows->addAction(item(u"ViewFocusResultsWindow"));
        windows->addAction(item(u"ViewMessage"));
        for (const char16_t* name :
             {u"ViewResultsPagesWarnings", u"ViewResultsPagesLine", u"ViewResultsPagesGrouped",
              u"ViewResultsPagesAccessibility", u"ViewResultsPagesStyles", u"ViewResultsPagesLinks",
              u"ViewResultsPagesStructure", u"ViewResultsPagesScratch", u"ViewResultsTabsAll"}) {
            QAction* action = item(name);
            // ViewResultsTabsAll gets no tick, unlike the single tabs. The name is wrapped in a
            // u16string so that the text is compared and not the pointers.
            action->setCheckable(std::u16string(name) != u"ViewResultsTabsAll");
            resultsWindowTabsMenu->addAction(action);
        }
        QObject::connect(resultsWindowTabsMenu, &QMenu::aboutToShow, this,
                         [this] { ViewWindowsResultsWindowTabsPopup(); });
    }
    item(u"ResultsPopupOptionsAlwaysShowMsgWindow")->setCheckable(true);
    if (auto* popup = findChild<QMenu*>(QStringLiteral("ResultsPopupMenu"))) {
        popup->addAction(item(u"ResultsTabPopupHideResultsWindow"));
        popup->addAction(item(u"ResultsPopupOptionsAlwaysShowMsgWindow"));
    }
    connectResultsWindow();
}

// ---- validating ----

int TQMVQEForm::ValidateIt(QObject* sender, fileinfoclass* document, int mode, unsigned int flags)
{
    using namespace KyValidate;
    // Return values: -2 while shutting down, 1 when the active document is missing or blank,
    // otherwise 0. A failed run also returns 0 and shows in the messages panel instead.
    if (isShuttingDown()) return -2;
    // The Validate... flags belong to this window; the run takes its own set, so the ones that
    // matter to it are translated here.
    unsigned int run = ReportFlag;
    if (flags & ValidateStoreMode) run |= StoreMode;
    if (flags & ValidateOptionsOff) run |= OptionsOff;
    // size() counts the list's slots, null ones included, and the option is added just when it
    // exceeds the limit, not when it equals it.
    if (reloadAllActive && documentList->size() > ReloadAllCallerOptionAbove) run |= CallerOption;

    if (flags & ValidateActive) {
        // Without a tab control there is no active document: the problem is reported and the call
        // goes on into the empty-document branch.
        fileinfoclass* active = getCurrentTabControl() ? getActiveFileInfoClassPtr() : nullptr;
        if (!getCurrentTabControl()) QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        if (!active || !active->editDoc || isBlank(active)) {
            // Null slots don't count as open documents. If the count is 1, there is no other
            // document to switch to, so the user is offered File > Open; with several, or none,
            // the advice to select, open or create one appears.
            size_t open = 0;
            for (size_t i = 0; i < documentList->size(); ++i)
                if (documentList->at(i)) ++open;
            if (open == 1) {
                const int answer = displayMessage(
                    u"The current document is empty and cannot be validated. Would you like to open a document to "
                    u"validate now?",
                    u"Quillmark: Open Document Now?", KyMessageFlags::Question, u"Open a document now?", nullptr);
                // File > Open arrives with the open commands; until then Yes opens nothing.
                if (answer == IDYES)
                    if (QAction* open = actions.find(u"FileOpen")) open->trigger();
            } else {
                displayMessage(u"Please select a different document, open a document, or create a new document and "
                               u"try again.",
                               u"Quillmark: Empty Document", KyMessageFlags::Information,
                               u"The current document is empty and cannot be validated.", nullptr);
            }
            // Returning here also skips the ValidateGiven part below when both flags are set.
            return 1;
        }
        // A document whose type isn't known yet is updated first, so that the run starts after
        // that attempt to settle it.
        if (active->getFileType() == fileinfoclass::KindUnknown) active->update();
        QWidget* panel = resultsWindow->views.messagesPanel;
        auto panelText = [panel](const char* text) {
            if (!panel) return;
            panel->setProperty("text", QString::fromLatin1(text));
            // repaint() draws at once. update() would wait for the event loop, which isn't reached
            // again until the run below is over, so "Validating..." would come too late.
            if (panel->isVisible()) panel->repaint();
        };
        panelText("Validating...");
        // The new result's line styles and structure are rebuilt below, over the last result's.
        struct Refresh {
            fileinfoclass* document;
            // The destructor ends the refresh on each way out of this block, an exception
            // included. On the normal path that is after updateResults() and the choice of sheet,
            // but before the ValidateGiven part.
            ~Refresh() { document->endResultRefresh(); }
        } refresh{active};
        active->beginResultRefresh();
        // A negative result means failure: the panel says so, and the results window is neither
        // opened nor updated.
        if (runValidation(active, mode, run) < 0) {
            panelText("A problem occurred.");
        } else {
            // The command runs only when the flag says that the window isn't shown, so a window
            // that is already open is left as it is.
            if (!(prg->interfaceRecord->flags40 & Flags40ResultsWindow)) ViewWindowsResultsClick();
            updateResults(active, 4, flags & ValidateJumpFlag);
            // A sheet of one kind of message shows Main when the document has none of them.
            KyResultsViews& views = resultsWindow->views;
            const KyResultsViews::Sheet sheet = views.activeSheet();
            // The codes are getInteger() indexes for the count that belongs to each sheet. For
            // example, on the Accessibility sheet the code is 11, and if getInteger(11) is 0 the
            // view changes to Main. Code 0 marks sheets that stay whatever the result.
            const int code = sheet == KyResultsViews::StylesSheet          ? 12
                             : sheet == KyResultsViews::AccessibilitySheet ? 11
                             : sheet == KyResultsViews::GroupedSheet       ? 10
                                                                           : 0;
            if (code && active->getInteger(code) <= 0) views.setActiveSheet(KyResultsViews::MainSheet);
        }
    }
    if (flags & ValidateGiven) {
        if (!document) throw Exception(u"TQMVQEForm::ValidateIt(): ficptr is nullptr");
        // A silent run, or one for a document in the background, goes straight to the engine run
        // and leaves the panel, the results window and the status bar refresh out.
        if ((flags & ValidateSilently) || document != getActiveFileInfoClassPtr())
            runValidation(document, mode, run | NoStatusRefresh);
        else
            ValidateIt(sender, nullptr, -1, (flags & ValidateJumpFlag) | ValidateActive);
    }
    return 0;
}

void TQMVQEForm::ToolsValidateClick(QObject* sender)
{
    // Commands are ignored until start-up is complete as well as during shutdown; the other click
    // handlers keep the same rule.
    if (isShuttingDown() || !isStartupComplete()) return;
    ValidateIt(sender, nullptr, -1, ValidateActive);
}

// A click on the messages panel does the same as the Validate button, with the same guards.
void TQMVQEForm::MessagesPanelClick(QObject* sender)
{
    ToolsValidateClick(sender);
}

void TQMVQEForm::ToolsValidateAllClick(QObject* sender)
{
    if (isShuttingDown() || !isStartupComplete()) return;
    ToolsValidateAllClickWork(sender, 0);
}

int TQMVQEForm::ToolsValidateAllClickWork(QObject* sender, unsigned int flags)
{
    (void)flags;
    if (isShuttingDown()) return -2;
    // The loop may select other tabs, so the user's document is noted here and selected again at
    // the end.
    fileinfoclass* remembered = getActiveFileInfoClassPtr();
    // This is read once, so that the counting in the loop and the dialog after it agree.
    const bool summary = (prg->interfaceRecord->flags4 & Flags4ValidateAllSummary) != 0;
    int64_t validated = 0, cannot = 0, withErrors = 0, withWarnings = 0, errors = 0, warnings = 0;
    for (size_t i = 0; i < documentList->size(); ++i) {
        fileinfoclass* document = documentList->at(i);
        if (!document) continue;
        if (!document->canValidate()) {
            ++cannot;
            continue;
        }
        // A result of 1 brings the document's tab to the front before it is validated, which may
        // change the active document.
        if (document->hasFileTimeChangedEx(0) == 1) selectTab(getCurrentTabControl(), document, 0x40000, nullptr);
        update();
        // The active document is asked for again in each round because of the selectTab() above.
        // The active one gets the full display; the others run without a status refresh, which is
        // done once after the loop.
        if (document == getActiveFileInfoClassPtr())
            ValidateIt(sender, nullptr, -1, ValidateActive | ValidateOptionsOff);
        else
            runValidation(document, -1, KyValidate::OptionsOff | KyValidate::NoStatusRefresh);
        if (!summary) continue;
        ++validated;
        const int64_t e = document->getInteger(1);
        const int64_t w = document->getInteger(2);
        // Documents and messages are counted apart. Three documents with 3, 0 and 2 errors give
        // withErrors = 2 and errors = 5. A count that isn't positive adds to neither.
        if (e > 0) {
            ++withErrors;
            errors += e;
        }
        if (w > 0) {
            ++withWarnings;
            warnings += w;
        }
    }
    // The tab is selected again only if the loop really moved away from it.
    if (remembered && getActiveFileInfoClassPtr() != remembered)
        selectTab(getCurrentTabControl(), remembered, 0, nullptr);
    if (QXEIsBound()) QXESetInteger3(QXEGlobalIntAllValidated, 1);
    updateStatusBarText();
    if (summary) {
        const std::u16string text = counted(validated, u" validated\n") + counted(cannot, u" can't be validated\n")
                                    + counted(withErrors, u" with errors\n")
                                    + counted(withWarnings, u" with warnings\n") + u"---\nTotals: "
                                    + KyWide::decimal(errors) + u" errors, " + KyWide::decimal(warnings) + u" warnings";
        KyTDInfo info;
        info.setVerificationText(u"Show these results");
        // The box starts ticked, so simply closing the dialog keeps the summary on.
        info.flags |= KyTDInfo::VerificationChecked;
        KyTaskDialogMBW(this, text.c_str(), u"Quillmark: Validate All Results", MB_ICONINFORMATION,
                        u"The 'validate all' results are...", &info);
        // The dialog leaves the final state of the box in info.flags. Clearing it turns the
        // summary off for later runs, until ToolsValidateShowValidateAllMessageClick() flips the
        // bit back.
        if (!(info.flags & KyTDInfo::VerificationChecked)) prg->interfaceRecord->flags4 &= ~Flags4ValidateAllSummary;
    }
    return 0;
}

void TQMVQEForm::updateStatusBarText()
{
    if (!isShuttingDown()) HTMLStatusBar->updateStatusBarText();
}

// ---- the Batch Wizard ----

void TQMVQEForm::ToolsValidateWithBatchWizardClick(QObject* sender)
{
    if (isShuttingDown() || !isStartupComplete()) return;
    processWithBatchWizard(sender, 1);
}

void TQMVQEForm::ToolsValidateAllWithBatchWizardClick(QObject* sender)
{
    if (isShuttingDown() || !isStartupComplete()) return;
    processWithBatchWizard(sender, 2);
}

void TQMVQEForm::ToolsBatchWizardClick(QObject* sender)
{
    (void)sender;
    if (isShuttingDown() || !isStartupComplete()) return;
    // Without a registered opener the command does nothing.
    if (KyBatchWizardOpener* opener = KyGetBatchWizardOpener()) opener->showBatchWizard(0);
}

void TQMVQEForm::RevalidateLastDocument1Click(QObject* sender)
{
    if (isShuttingDown() || !isStartupComplete()) return;
    KyRevalidateLastDocument(sender);
}

int TQMVQEForm::processWithBatchWizard(QObject* sender, unsigned int flags)
{
    // 1 stands for the active document and 2 for the open ones; other values are a caller's
    // mistake and not combinable bits.
    if (flags != 1 && flags != 2) throw Exception(u"2019010700");
    PointerArrayManagerT<fileinfoclass>& list = batchDocuments();
    // The list survives from the last call and may name documents closed since then, so it is
    // emptied before it is used again.
    list.clear();
    prg->runtime.batchWizardDocuments = &list;
    if (flags == 1) {
        fileinfoclass* active = getActiveFileInfoClassPtr();
        // The single-document command asks just for text that isn't blank; the loop for the open
        // documents also asks canValidate().
        if (active && active->editDoc && !isBlank(active)) list.add(active);
    } else {
        for (size_t i = 0; i < documentList->size(); ++i) {
            fileinfoclass* document = documentList->at(i);
            if (document && document->canValidate() && !isBlank(document)) list.add(document);
        }
    }
    if (list.size() > 0) {
        KyBatchWizardOpener* opener = KyGetBatchWizardOpener();
        // If there is no opener, or it returns no wizard, nothing is processed, but the results
        // are still updated and the call returns 0.
        if (KyBatchWizardLink* wizard =
                opener ? opener->showBatchWizard(KyBatchWizardOpener::BatchWizardForList) : nullptr)
            wizard->goProcess(sender, &list, 1);
        updateResults(nullptr, 4, 0);
        return 0;
    }
    KyTDInfo info;
    info.addButton_Custom(u"Batch Wizard &Help");
    info.setVerificationText(u"Open 'File Types' options page");
    const int answer = KyTaskDialogMBW(
        this,
        u"Normally, checkable documents are determined by the file extension and must not be empty.\n\nYou may need "
        u"to save a document with an appropriate extension or use the 'File Types' options page in the Editor Options "
        u"to specify additional file extensions so that a document is recognized as a checkable document.",
        u"Quillmark: No Checkable Document Types", MB_ICONINFORMATION, u"No checkable documents", &info);
    // The engine shows the help topic, so this needs a bound engine.
    if (answer == 100 && QXEIsBound()) QXEDisplayHelpW(applicationWindow(), QXEHelpTopic, u"wizard_main.htm", 0);
    // The options page isn't opened directly: a command is handed to the runtime for it. This
    // happens whichever button closed the dialog, as long as the box is ticked.
    if (info.flags & KyTDInfo::VerificationChecked) prg->runtime.addCommand(u"-EditorOptionsOpenFileTypesPage", 0);
    return 1;
}

// ---- the Validate menu ----

void TQMVQEForm::ValidateBigBtnPopup()
{
    if (isShuttingDown() || !isStartupComplete()) return;
    updateView_ValidationModePopup();
}

void TQMVQEForm::updateView_ValidationModePopup()
{
    if (isShuttingDown() || !prg->runtime.isEngineLoaded() || !QXEIsBound()) return;
    // The mode items stand before the first separator, so deleting up to it removes the old ones
    // and keeps the fixed items behind it. On the first opening the menu is empty and the loop
    // doesn't run.
    while (!validateMenu->actions().isEmpty() && !validateMenu->actions().first()->isSeparator()) {
        QAction* old = validateMenu->actions().first();
        validateMenu->removeAction(old);
        delete old;
    }
    delete validationModeGroup;
    validationModeGroup = new QActionGroup(validateMenu);
    validationModeGroup->setExclusive(true);
    // This must be taken after the loop above. It is then the separator, and the new items go in
    // front of it; on the first opening it is null, and insertAction() appends.
    QAction* before = validateMenu->actions().isEmpty() ? nullptr : validateMenu->actions().first();
    const fileinfoclass* active = getActiveFileInfoClassPtr();
    // Without an active document the reference is -1, which ticks "Use Default Validation Mode".
    const int reference = active ? active->get_jobsubtype() : -1;
    auto add = [this, before, reference](const QString& caption, int mode, const QString& key, const char* hint) {
        auto* action = new QAction(caption, validateMenu);
        action->setCheckable(true);
        action->setChecked(mode == reference);
        action->setProperty(ModeProperty, mode);
        if (!key.isEmpty()) action->setShortcut(QKeySequence(key));
        if (hint) action->setStatusTip(QString::fromLatin1(hint));
        validationModeGroup->addAction(action);
        validateMenu->insertAction(before, action);
        QObject::connect(action, &QAction::triggered, this,
                         [this, action, mode] { ValidateModePopupClick(action, mode); });
    };
    add(QStringLiteral("Use &Default Validation Mode"), -1, QStringLiteral("Alt+0"),
        "Validate this document using the default validation mode.");
    add(QStringLiteral("Full"), 0, QStringLiteral("Alt+1"),
        "Validate showing all validation messages (normal validation).");
    const int64_t config = configuration();
    const int64_t count = config >= 0 ? QXEGetIntegerEZ(config, QXEConfigIntModeCount) : 0;
    // Mode 0 is the "Full" item added above, so the engine's names are read from 1.
    for (int i = 1; i < count; ++i) {
        const std::u16string name = modeName(config, i);
        if (!modeOffered(config, name)) continue;
        // The key is one above the mode number because Alt+0 and Alt+1 are taken: mode 1 gets
        // Alt+2, mode 8 gets Alt+9, and from mode 9 on there is no key. A mode left out doesn't
        // shift the rest, so mode 4 keeps Alt+5 even when mode 3 isn't offered.
        add(qs(name.c_str()), i, i <= 8 ? QStringLiteral("Alt+%1").arg(i + 1) : QString(), nullptr);
    }
    if (config >= 0 && (QXEGetIntegerEZ(config, QXEConfigIntLinksOnlyOffered) & 1))
        add(QStringLiteral("&Link check only"), KyValidate::ModeLinksOnly, QStringLiteral("Alt+L"), nullptr);
    // The fixed items are appended once, after the first set of mode items, so that they end up
    // below them.
    if (!(formFlags & FormFlagValidateItemsBuilt)) updateView2_32_Aux();
}

void TQMVQEForm::updateView2_32_Aux()
{
    // A second call would put the fixed items into the menu twice.
    if (formFlags & FormFlagValidateItemsBuilt) throw Exception(u"items already added");
    formFlags |= FormFlagValidateItemsBuilt;
    // updateView_ValidationModePopup() relies on this separator as the end of the mode items;
    // nothing permanent may be placed before it.
    validateMenu->addSeparator();
    for (const char16_t* name :
         {u"validateCurrentItem", u"ToolsValidateAll", u"validateWithBatchItem", u"validateAllWithBatchItem"})
        validateMenu->addAction(actions.find(name));
    validateMenu->addSeparator();
    validateMenu->addMenu(validateDefaultModeSubmenu);
}

void TQMVQEForm::ValidateModePopupClick(QObject* sender, int mode)
{
    if (isShuttingDown() || !isStartupComplete()) return;
    // A links-only run starts its link check with the Links tab, which comes later.
    ValidateIt(sender, nullptr, mode, ValidateActive | ValidateStoreMode);
}

void TQMVQEForm::OnValidationModePopup(QMenu* submenu)
{
    if (isShuttingDown() || !submenu) return;
    // actions() returns a copy of the list, so removing and deleting items inside the loop doesn't
    // disturb it.
    for (QAction* old : submenu->actions()) {
        submenu->removeAction(old);
        delete old;
    }
    // The old groups are children of the submenu and aren't removed with their actions; without
    // this, one more would stay behind at each opening.
    for (QActionGroup* old : submenu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
        delete old;
    auto* group = new QActionGroup(submenu);
    group->setExclusive(true);
    const int stored = prg->interfaceRecord ? prg->interfaceRecord->getDefaultJobSubtype_AsInt() : -1;
    auto add = [this, submenu, group](const QString& caption, int mode, bool checked) {
        auto* action = new QAction(caption, submenu);
        action->setCheckable(true);
        action->setChecked(checked);
        action->setProperty(ModeProperty, mode);
        group->addAction(action);
        submenu->addAction(action);
        QObject::connect(action, &QAction::triggered, this, [this, mode] { ValidateModeDefaultPopupClick(mode); });
    };
    // "Full" is stored as -1 here, while a stored 0 is ticked as "Full" too. In the Validate menu
    // the two numbers are separate items.
    add(QStringLiteral("Full"), -1, stored == -1 || stored == 0);
    const int64_t config = configuration();
    const int64_t count = config >= 0 ? QXEGetIntegerEZ(config, QXEConfigIntModeCount) : 0;
    for (int i = 1; i < count; ++i) {
        const std::u16string name = modeName(config, i);
        // If the stored mode isn't offered at the moment, no item is ticked, and the stored value
        // stays as it is.
        if (modeOffered(config, name)) add(qs(name.c_str()), i, i == stored);
    }
}

void TQMVQEForm::ValidateModeDefaultPopupClick(int mode)
{
    if (isShuttingDown() || !isStartupComplete() || !prg->interfaceRecord) return;
    prg->interfaceRecord->setDefaultJobSubtype(mode);
}

void TQMVQEForm::ToolsValidateShowValidateAllMessageClick()
{
    if (isShuttingDown() || !prg->interfaceRecord) return;
    // The bit is flipped without looking at the item's tick, which is set from the bit when the
    // engine options menu opens.
    prg->interfaceRecord->flags4 ^= Flags4ValidateAllSummary;
}

void TQMVQEForm::OptionsValidatorEngineOptionsPopup()
{
    if (isShuttingDown()) return;
    const int64_t config = configuration();
    for (const EngineToggle& toggle : engineToggles)
        actions.find(toggle.name)->setChecked(config >= 0 && QXEGetFlag(config, toggle.word, toggle.bit) > 0);
    actions.find(u"ValidateDisplayResultsMessage")
        ->setChecked(prg->interfaceRecord && (prg->interfaceRecord->flags4 & Flags4ValidateAllSummary));
    // The submenu is added at the first opening and the form flag keeps later openings from adding
    // it again.
    if (!(formFlags & FormFlagEngineOptionsBuilt)) {
        formFlags |= FormFlagEngineOptionsBuilt;
        validatorEngineOptionsMenu->addSeparator();
        validatorEngineOptionsMenu->addMenu(defaultValidationModeSubmenu);
    }
}

void TQMVQEForm::engineToggleClick(const char16_t* itemName)
{
    const int64_t config = configuration();
    // Without a configuration a click changes nothing in the engine; the tick that Qt has flipped
    // is put right when the menu next opens.
    if (isShuttingDown() || config < 0) return;
    for (const EngineToggle& toggle : engineToggles)
        if (std::u16string(toggle.name) == itemName)
            QXESetFlag(config, toggle.word, toggle.bit, actions.find(itemName)->isChecked() ? 1 : 0);
}
