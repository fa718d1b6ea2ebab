// The Options menu's commands.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "KyFileFeature.h"
#include "KyFileOps.h"
#include "KyFormCommands.h"
#include "KyFormMessages.h"
#include "KyMainWindowStatus.h"
#include "KyOptionsSettings.h"
#include "KyTaskDialogMBW.h"
#include "KyViewLayout.h"
#include "KyWindowHelpers.h"
#include "KyWindowTips.h"
#include "QXEBinding.h"

#include "KyDialogLaunchers.h"
#include "KyOptionsFeature.h"
#include "KySpellFeature.h"
#include "TEditorOptionsForm.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

namespace {

// updateView's flags after the Editor Options dialog: every setting, the documents' kinds already redone.
constexpr unsigned int ViewAfterEditorOptions = KyViewLayout::ViewThenAllSettings | KyViewLayout::ViewKeepDocumentKind;

const char16_t* const LoggingTip =
    u"To enable or disable logging, go to the 'Logging' page in the Validator Engine Options. If logging has never "
    u"been enabled, then the log file will not contain any logging information.\n\nLogging can be used to keep a "
    u"record of validation activity in a text-based log file. The log file can include the number of errors and "
    u"warnings generated for each document validated as well as the time and date of each validation (and more).";

}  // namespace

KyOptionsFeature::KyOptionsFeature(KyFormContext context) : context(context) {}

KyOptionsFeature::~KyOptionsFeature() = default;

// Connects the menu's command names with their handlers. The names have to match the commands'
// names exactly. Each handler holds a pointer to this feature, so the feature has to live for as
// long as the commands can be triggered.
void KyOptionsFeature::registerCommands(KyFormCommands& commands)
{
    commands.handlePopup(u"OptionsPopup", [this](QMenu* menu) { OptionsPopup(menu); });
    commands.handle(u"OptionsOfflineModeClick", [this](QAction*) { OptionsOfflineModeClick(); });
    commands.handle(u"OptionsSyntaxHighlightingClick", [this](QAction*) { OptionsSyntaxHighlightingClick(); });
    commands.handle(u"OptionsEditorOptionsClick", [this](QAction*) { OptionsEditorOptionsClickWork(0); });
    // Opens the same dialog as the command above, but on its results page.
    commands.handle(u"SpTBXItem9Click", [this](QAction*) { OptionsEditorOptionsClickWork(OpenResultsPage); });
    commands.handle(u"OptionsValidatorEngineOptionsClick", [this](QAction*) { OptionsValidatorEngineOptionsClick(); });
    commands.handle(u"OptionsHTMLConfigurationEditorClick", [this](QAction*) { OptionsHTMLConfigurationEditorClick(); });
    commands.handlePopup(u"OptionsHTMLConfigurationEditorPopup",
                         [this](QMenu* menu) { OptionsHTMLConfigurationEditorPopup(menu); });
    commands.handle(u"SettingsHTMLConfigLoad1Click", [this](QAction*) { configurationFile(QXEConfigOpLoadChosen); });
    commands.handle(u"SettingsHTMLConfigSave1Click", [this](QAction*) { configurationFile(QXEConfigOpSave); });
    commands.handle(u"SettingsHTMLConfigSaveAs1Click", [this](QAction*) { configurationFile(QXEConfigOpSaveAs); });
    commands.handle(u"OptionsConfigurationShowAdvancedClick",
                    [this](QAction*) { OptionsConfigurationShowAdvancedClick(); });
    commands.handle(u"OptionsHTMLConfigExportProgramsClick", [this](QAction*) { configurationFile(QXEConfigOpExport); });
    commands.handle(u"OptionsHTMLConfigImportProgramsClick", [this](QAction*) { configurationFile(QXEConfigOpImport); });
    commands.handle(u"OptionsValidatorEngineOptionsEditHTMLTidyProfilesClick",
                    [this](QAction*) { openConfigurationFile(QXEConfigTextTidyProfilesFile); });
    commands.handle(u"OptionsValidatorEngineOptionsEditLinkCheckerConfigClick",
                    [this](QAction*) { openConfigurationFile(QXEConfigTextLinkCheckerFile); });
    commands.handlePopup(u"OptionsLoggingPopup", [this](QMenu* menu) { OptionsLoggingPopup(menu); });
    commands.handle(u"OptionsLoggingEnableClick", [this](QAction*) { OptionsLoggingEnableClick(); });
    commands.handle(u"OptionsLoggingViewClick", [this](QAction*) { OptionsLoggingViewClick(); });
    commands.handle(u"OptionsLoggingDeleteClick", [this](QAction*) { OptionsLoggingDeleteClick(); });
}

// The stricter of the two guards used here. Commands that open dialogs or refresh documents wait
// for start-up to be complete, while the ones that only flip a flag mostly test for shutting down
// alone.
bool KyOptionsFeature::ready() const
{
    return !context.frame.shuttingDown() && context.frame.isStartupComplete();
}

// Joins "no engine" and "no configuration" into one negative answer, so the callers need only the
// test for a handle below 0.
int64_t KyOptionsFeature::configuration() const
{
    return QXEIsBound() ? KyOptionsSettings::editorConfiguration() : -1;
}

// The action is found by its name in the window's action table and the menu is not used, so
// callers may pass null. An unknown name is ignored. In Qt, setChecked emits toggled but not
// triggered, so it does not count as a click.
void KyOptionsFeature::check(QMenu*, const char* name, bool on) const
{
    if (QAction* action = context.parts.actions.find(QString::fromLatin1(name).toStdU16String().c_str()))
        action->setChecked(on);
}

void KyOptionsFeature::OptionsPopup(QMenu* menu)
{
    if (context.frame.shuttingDown()) return;
    const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    const prgconfigclass* config = KyOptionsSettings::configRecord();
    // The marks are set from the settings each time the menu opens. A missing record shows its
    // options as off.
    check(menu, "OptionsLiveSpell", ui && (ui->flags3 & interfaceclass::Flags3LiveSpelling));
    // A failed read counts as set.
    check(menu, "OptionsOfflineMode", offlineMode());
    check(menu, "OptionsSyntaxHighlighting", config && (config->flags40 & prgconfigclass::Flags40SyntaxHighlighting));
    check(menu, "OptionsWordWrap", ui && (ui->flags40 & interfaceclass::Flags40WordWrap));
    check(menu, "OptionsWrapAtMargin", ui && (ui->flags40 & interfaceclass::Flags40WrapAtMargin));
}

bool KyOptionsFeature::offlineMode() const
{
    const int64_t handle = configuration();
    // A flag reads as 1, 0 or, on failure, a negative number, so the test against 0 takes both 1
    // and a failure as offline. Without a configuration the answer is false.
    return handle >= 0 && QXEGetFlag(handle, QXEConfigWordNetwork, QXEConfigOffline) != 0;
}

void KyOptionsFeature::OptionsOfflineModeClick()
{
    const int64_t handle = configuration();
    if (context.frame.shuttingDown() || handle < 0) return;
    // The state is kept from before the change, because the link check below depends on which way
    // the option was switched.
    const int32_t state = QXEGetFlag(handle, QXEConfigWordNetwork, QXEConfigOffline);
    // A failed read (negative) turns offline mode on.
    QXESetFlag(handle, QXEConfigWordNetwork, QXEConfigOffline, state != 1 ? 1 : 0);
    const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    // A state of 1 here means that offline mode has just been turned off, so links can be checked
    // again. The check starts only if the automatic option is on and a starter has been set.
    if (state == 1 && ui && (ui->flags2 & interfaceclass::Flags2AutomaticLinkCheck) && startLinkCheck) startLinkCheck();
}

void KyOptionsFeature::OptionsSyntaxHighlightingClick()
{
    prgconfigclass* config = KyOptionsSettings::configRecord();
    if (!ready() || !config) return;
    // Changes only the record in memory; nothing is written to the settings here.
    config->flags40 ^= prgconfigclass::Flags40SyntaxHighlighting;
    check(nullptr, "OptionsSyntaxHighlighting", config->flags40 & prgconfigclass::Flags40SyntaxHighlighting);
    // The size is read again on every pass and empty entries are skipped, so the loop keeps to the
    // list as it stands while documents update.
    for (size_t i = 0; i < context.frame.openDocuments().size(); ++i)
        if (fileinfoclass* document = context.frame.openDocuments().at(i)) document->update();
}

void KyOptionsFeature::OptionsEditorOptionsClickWork(unsigned int flags)
{
    prgconfigclass* config = KyOptionsSettings::configRecord();
    interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    if (!ready() || !config || !ui) return;
    // The form is made on first use and then kept. The main window is its parent and deletes it,
    // so this feature does not.
    if (!editorOptions) {
        editorOptions = new TEditorOptionsForm(&context.frame.mainWindow(), *config, *ui);
        // The spelling feature is looked up when the callback runs, not when it is set. Without
        // one, the live spelling value goes back to the dialog unchanged.
        editorOptions->moreSpellingOptions = [this](QWidget* owner, bool liveSpelling) {
            return context.features.spell ? context.features.spell->runSpellingOptions(owner, liveSpelling)
                                          : liveSpelling;
        };
        editorOptions->restoreLiveSpelling = [this](bool on) {
            if (context.features.spell) context.features.spell->setLiveSpellingOption(on);
        };
    }
    // While the dialog is open the command can arrive again; the open dialog is then brought to
    // the front, as a second exec() on the same form must not start.
    if (editorOptions->isVisible()) {
        editorOptions->raise();
        editorOptions->activateWindow();
        return;
    }
    // With neither flag the page request is left alone. With both, the results page wins because
    // it is set last.
    if (flags & OpenFileTypesPage) editorOptions->openPageRequest = TEditorOptionsForm::OpenFileTypesPage;
    if (flags & OpenResultsPage) editorOptions->openPageRequest = TEditorOptionsForm::OpenResultsPage;
    // A runDialog that has been set takes the place of exec() and has to answer with the same
    // QDialog codes, since only Accepted stores the settings.
    const int result = runDialog ? runDialog(*editorOptions) : editorOptions->exec();
    if (result == QDialog::Accepted) {
        // The settings are stored first, then the open documents are updated, and the view follows
        // last. A cancelled dialog skips all three.
        KyOptionsSettings::writeAll();
        for (size_t i = 0; i < context.frame.openDocuments().size(); ++i)
            if (fileinfoclass* document = context.frame.openDocuments().at(i)) document->update();
        context.frame.updateView(ViewAfterEditorOptions);
    }
    // Compared after a cancelled dialog too. With style 2 chosen and style 1 in use the refresh is
    // called; a negative choice or an equal one does nothing.
    const int chosen = KyOptionsSettings::styleChosen();
    // The frame's style refresh asks for the restart.
    if (chosen >= 0 && chosen != KyOptionsSettings::styleInUse()) context.frame.updateStyles(0);
}

void KyOptionsFeature::OptionsValidatorEngineOptionsClick()
{
    if (!ready()) return;
    KyDialogLaunchers::ShowValidatorOptions(&context.frame.mainWindow(), 0);
}

void KyOptionsFeature::OptionsHTMLConfigurationEditorClick()
{
    if (!ready()) return;
    KyDialogLaunchers::ShowHTMLConfigurationEditor(&context.frame.mainWindow(), 0);
}

void KyOptionsFeature::OptionsHTMLConfigurationEditorPopup(QMenu* menu)
{
    const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    const bool advanced = ui && (ui->flags2 & interfaceclass::Flags2AdvancedConfiguration);
    check(menu, "OptionsConfigurationShowAdvanced", advanced);
    // The export and import commands are hidden, not just disabled, unless the advanced option is
    // on.
    for (const char16_t* name : {u"OptionsHTMLConfigExportPrograms", u"OptionsHTMLConfigImportPrograms"})
        if (QAction* action = context.parts.actions.find(name)) action->setVisible(advanced);
}

void KyOptionsFeature::OptionsConfigurationShowAdvancedClick()
{
    interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !ui) return;
    ui->flags2 ^= interfaceclass::Flags2AdvancedConfiguration;
    // Only switching the option on is announced. The check mark and the two hidden commands follow
    // when the popup opens the next time.
    if (ui->flags2 & interfaceclass::Flags2AdvancedConfiguration)
        context.frame.setStatusBarText(u"Advanced options enabled.", KyMainWindowStatus::StatusGreen);
}

// One entry for the load, save, export and import commands, which differ only in the operation
// code passed to the engine.
void KyOptionsFeature::configurationFile(int operation)
{
    const int64_t handle = configuration();
    if (context.frame.shuttingDown() || handle < 0) return;
    // Kept as a named object so that it lasts until the engine's call below has returned.
    KyFixStyleCrapClass styleHooksOff(static_cast<unsigned int>(KyOptionsSettings::styleInUse()));
    QXEHTMLConfiguration(static_cast<QXEOwner>(context.frame.mainWindow().winId()), handle, operation);
}

// The engine knows where its files are: textId selects which path to ask for. An empty answer
// opens nothing and shows no message.
void KyOptionsFeature::openConfigurationFile(int textId)
{
    if (context.frame.shuttingDown() || !context.features.file) return;
    const std::u16string path = KyDialogLaunchers::configurationText(textId);
    if (!path.empty()) context.features.file->addNewFileTab(path.c_str());
}

// ---- logging ----

void KyOptionsFeature::OptionsLoggingPopup(QMenu* menu)
{
    const int64_t handle = configuration();
    // Any answer but 0 shows the mark, so a failed read appears as logging on; without a
    // configuration the mark is off.
    check(menu, "OptionsLoggingEnable", handle >= 0 && QXEGetFlag(handle, QXEConfigWordLogging, QXEConfigLoggingOn) != 0);
}

void KyOptionsFeature::OptionsLoggingEnableClick()
{
    const int64_t handle = configuration();
    if (context.frame.shuttingDown() || handle < 0) return;
    const int32_t on = QXEGetFlag(handle, QXEConfigWordLogging, QXEConfigLoggingOn);
    QXESetFlag(handle, QXEConfigWordLogging, QXEConfigLoggingOn, on ^ 1);
    // Reads the flag back from the engine, so the mark shows what was really stored. Null will do
    // for the menu because check does not use it.
    OptionsLoggingPopup(nullptr);
}

void KyOptionsFeature::OptionsLoggingViewClick()
{
    if (!ready()) return;
    // Comes before the test for the file, so the hint on how to enable logging is shown even when
    // there is no log yet.
    if (KyWindowTips* tips = KyGetWindowTips()) tips->showTipOnForm(LoggingTip, interfaceclass::TipFlagsLogging);
    const std::u16string path = KyDialogLaunchers::configurationText(QXEConfigTextLogFile);
    // CheckLogFilename has already told the user when it answers false, so no second message is
    // needed.
    if (!KyDialogLaunchers::CheckLogFilename(path, context.frame)) return;
    if (context.features.file) context.features.file->addNewFileTab(path.c_str());
}

// Deletes in a fixed order: the file must exist, the user agrees, an open tab of the log is closed
// with consent, and only then is the file removed. Stopping at any earlier step leaves the file on
// disk.
void KyOptionsFeature::OptionsLoggingDeleteClick()
{
    if (context.frame.shuttingDown()) return;
    const std::u16string path = KyDialogLaunchers::configurationText(QXEConfigTextLogFile);
    if (!KyDialogLaunchers::CheckLogFilename(path, context.frame)) return;
    QMainWindow& window = context.frame.mainWindow();
    if (KyTaskDialogMBW(&window, u"Are you sure you want to delete the log file?", u"Quillmark: Delete Log File?",
                        MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND, u"Delete log file?")
        != IDYES)
        return;
    // Stays null when no tab shows the log; the second question and the closing are then skipped.
    fileinfoclass* open = nullptr;
    StrStore name;
    // The loop ends at the first match, so one document at most is closed.
    for (size_t i = 0; i < context.frame.openDocuments().size() && !open; ++i) {
        fileinfoclass* document = context.frame.openDocuments().at(i);
        // Paths name one file only when they are equal: the file system tells case apart.
        if (document && !document->isURL()
            && std::u16string(document->getFilename(name, fileinfoclass::NamePath | fileinfoclass::NameNoUntitled).c_str())
                   == path)
            open = document;
    }
    // A second consent is needed because deleting also closes a tab. Any answer but OK keeps both
    // the tab and the file.
    if (open) {
        if (KyTaskDialogMBW(&window, u"The log file is currently open in the editor. Deleting the log file will close it.",
                            u"Quillmark: Log File Will Close", MB_OKCANCEL | MB_ICONQUESTION,
                            u"The log file will close when deleted.")
            != IDOK)
            return;
        // Anything but 0 from closeFileTab means that the tab was not closed, and the file is then
        // kept. The same holds when there is no file feature to close it with.
        if (!context.features.file
            || context.features.file->closeFileTab(context.tabs.getCurrentTabControl(), open,
                                                    KyFileFeature::CloseOfferCancel | KyFileFeature::CloseWithoutAsking)
                   != 0)
            return;
    }
    // By now the tab is closed, so a failed deletion leaves the log on disk but no longer open in
    // the editor.
    if (!KyFileOps::deleteFile(path.c_str()))
        context.frame.displayMessage(
            u"An error occurred while attempting to delete the log file. The log file could not be deleted.",
            u"Quillmark: Error Deleting Log File", KyMessageFlags::Error, u"Can't delete log file.", nullptr);
}
