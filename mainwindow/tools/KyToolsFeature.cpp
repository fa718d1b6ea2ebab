// The Tools commands.
#include "KyRegistryExW.h"
#include "StrStore.h"
#include "fileinfoclass.h"

#include "KyEdit.h"
#include "KyEditView.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyMainWindowStatus.h"
#include "KyResultsFeature.h"
#include "KySaveDialog.h"
#include "KyServices.h"
#include "KySuspendGuard.h"
#include "KyToolsFeature.h"
#include "KyToolsProgram.h"
#include "KyValidationRuns.h"
#include "QXEBinding.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include <utility>

namespace {

// The document tools of the menu and their engine tool ids.
const std::pair<const char16_t*, int> DocumentTools[] = {
    {u"ToolsLowercaseClick", QXEJobTypeLowercase}, {u"ToolsUppercaseClick", QXEJobTypeUppercase},
    {u"ToolsStripClick", QXEJobTypeStrip},         {u"ToolsTemplateClick", QXEJobTypeTemplate},
    {u"ToolsQuoteClick", QXEJobTypeQuote},
};

// The items the document tools enable with.
const char16_t* const DocumentToolItems[] = {u"ToolsTidy",     u"ToolsTidyNoDialog", u"ToolsLowercase", u"ToolsUppercase",
                                             u"ToolsStrip",    u"ToolsTemplate",     u"ToolsQuote"};

// The window the engine's dialogs and help open over. Without a status object it is 0, which the
// callers here pass on unchecked.
QXEOwner ownerHandle()
{
    const KyMainWindowStatus* status = KyGetMainWindowStatus();
    return status ? status->applicationWindow() : 0;
}

// The outside editor's program path as the user gave it; empty when none was given.
std::u16string outsideEditorPath()
{
    KyRegistryExW registry;
    StrStore path;
    // A key that does not open leaves the path untouched, so a missing key and a missing value
    // both come out as an empty string, which Tools1Popup takes as no editor given.
    if (registry.OpenKeyReadOnly(KyToolsFeature::OptionsKey)) registry.ReadString(KyToolsFeature::UltraEditPathValue, path, 0);
    registry.CloseKey();
    return std::u16string(path.c_str(), path.getLength());
}

}  // namespace

void KyToolsFeature::registerCommands(KyFormCommands& commands)
{
    // The init-capture copies the tool number into each handler: the binding itself refers to the
    // table row of this loop pass. The handlers also hold this, so the feature must live as long
    // as the commands can call it.
    for (const auto& [name, tool] : DocumentTools)
        commands.handle(name, [this, tool = tool](QAction*) { runDocumentTool(tool); });
    // The sender goes along because one handler serves the pretty-print items with and without the
    // dialog.
    commands.handle(u"ToolsTidyClick", [this](QAction* sender) { ToolsTidyClick(sender); });
    commands.handle(u"ToolsConvertClick", [this](QAction*) { ToolsConvertClick(); });
    commands.handle(u"ToolsToolsOptionsClick", [this](QAction*) { ToolsToolsOptionsClick(); });
    commands.handle(u"TidyHelpBtnClick", [this](QAction*) { TidyHelpBtnClick(); });
    // The shutdown test stands here because the call goes straight to the profiles object, past
    // the methods of this class that test for themselves.
    commands.handlePopup(u"ToolsTidyProfilesSubmenuPopup", [this](QMenu*) {
        if (!context.frame.shuttingDown()) profiles.ToolsTidyProfilesSubmenuPopup();
    });
    commands.handlePopup(u"Tools1Popup", [this](QMenu* menu) { Tools1Popup(menu); });
}

// Runs the tool first and refreshes the window afterwards, so that the caption and the lists are
// updated from the state the tool left. The file and results features may be absent, hence the
// tests on both pointers.
void KyToolsFeature::runDocumentTool(int tool)
{
    if (!ready()) return;
    runTool(&context.frame.mainWindow(), tool, ToolLoadResult);
    // The tool's output is a new, unsaved version: the status bar says so as the tab and caption do.
    if (context.features.file) context.features.file->setActiveFileChanged();
    context.frame.updateCaption();
    // The new version has no messages yet: the lists and the Message Window drop those of the old
    // text, whose lines they no longer name.
    if (context.features.results) context.features.results->updateResults(nullptr, fileinfoclass::ResultsForce, 0);
}

// Tells the items apart by object name. A null sender gives an empty name, which matches neither
// no-dialog item, so the dialog version runs.
void KyToolsFeature::ToolsTidyClick(QAction* sender)
{
    if (!ready()) return;
    const QString name = sender ? sender->objectName() : QString();
    const bool noDialog = name == QStringLiteral("ToolsTidyNoDialog") || name == QStringLiteral("TidyNoDialogBtn");
    runDocumentTool(noDialog ? QXEJobTypeTidy : QXEJobTypeTidyAsk);
}

// Asks for the file, records it with setToolFile and then starts the engine's conversion. The file
// is not an argument of runTool, so it must be recorded before the run.
void KyToolsFeature::ToolsConvertClick()
{
    if (!ready()) return;
    KyDialogs::FileRequest request;
    request.title = u"Select File to Convert";
    const std::u16string last = KyToolsProgram::lastToolFile();
    // Opens the dialog where the last tool file was: "/home/a/x.txt" gives folder "/home/a" and
    // name "x.txt". For "/x.txt" the slash is at 0 and the folder would come out empty, so "/" is
    // used. Without a slash the whole text is the name.
    const size_t slash = last.find_last_of(u'/');
    if (slash != std::u16string::npos) {
        request.folder = slash ? last.substr(0, slash) : std::u16string(u"/");
        request.fileName = last.substr(slash + 1);
    } else {
        request.fileName = last;
    }
    if (const StringArrayStore* stored = KyToolsProgram::fileFilters()) {
        for (size_t i = 0; i < stored->getCount(); ++i) {
            const StrStore* entry = stored->getStrStorePtr(static_cast<long long>(i));
            if (entry && entry->getLength())
                request.filters.push_back(KySaveDialog::qtFilter(std::u16string(entry->c_str(), entry->getLength())));
        }
    }
    // The index goes in as the last choice and is read back only after a file was picked, so
    // Cancel keeps the earlier file type.
    request.filterIndex = convertFilterIndex;
    request.multiple = false;
    std::vector<std::u16string> chosen;
    if (!KyDialogs::current().openFile(&context.frame.mainWindow(), request, chosen) || chosen.empty()) return;
    convertFilterIndex = request.filterIndex;
    std::u16string file = chosen.front();
    // A name typed without an extension gets the default one, as the open dialog gives it.
    const size_t nameStart = file.find_last_of(u'/') == std::u16string::npos ? 0 : file.find_last_of(u'/') + 1;
    // The dot is searched from the start of the name, so one in a folder does not count: with the
    // default "txt", "/a.b/notes" becomes "/a.b/notes.txt", while "/a.b/notes.htm" stays. An empty
    // default adds nothing.
    const std::u16string extension = KyToolsProgram::defaultFileExtension();
    if (file.find(u'.', nameStart) == std::u16string::npos && !extension.empty()) file += u"." + extension;
    KyToolsProgram::setToolFile(file);
    runTool(&context.frame.mainWindow(), QXEJobTypeConvert, ToolOutsideFile);
}

void KyToolsFeature::ToolsToolsOptionsClick()
{
    if (!ready()) return;
    const int64_t configuration = KyToolsProgram::engineConfiguration();
    if (configuration < 0) return;
    // A named local, so the suspension lasts until the method returns and covers the whole engine
    // call.
    KySuspendGuard suspended(context.parts.suspendCounters);
    QXEOpenValidatorOptions(ownerHandle(), configuration, ValidatorOptionsToolsPage);
}

void KyToolsFeature::TidyHelpBtnClick()
{
    if (QXEIsBound()) QXEDisplayHelpW(ownerHandle(), QXEHelpTopic, u"html_tidy_tool.htm", 0);
}

void KyToolsFeature::Tools1Popup(QMenu*)
{
    if (context.frame.shuttingDown() || !context.parts.activeEdit) return;
    // Looks among the registered actions first, then among the main window's children by object
    // name. The result may be null, so each use tests it.
    auto item = [this](const char16_t* name) {
        QAction* found = context.parts.actions.find(name);
        return found ? found : context.frame.mainWindow().findChild<QAction*>(QString::fromUtf16(name));
    };
    // Done at the first opening with an active pane. The bit is set before the path is read, so
    // the path is read once per run and an editor path added later does not show the item until
    // the next start.
    if (!(context.parts.formFlags & FormFlagToolsMenuOpened)) {
        context.parts.formFlags |= FormFlagToolsMenuOpened;
        if (outsideEditorPath().empty()) {
            if (QAction* editWith = item(u"EditWithUltraEdit")) editWith->setVisible(false);
        }
    }
    KyEditView* view = context.parts.activeEdit;
    // A pane without a document counts as empty, and isEmpty is then not asked.
    const bool empty = !view->editDocument() || KyEdit::isEmpty(view);
    const bool readOnly = view->isReadOnly();
    // Validating only reads the text, so a read-only document keeps these two items. The document
    // tools below replace the text and need it writable as well.
    for (const char16_t* name : {u"topStyleValidateItem", u"validateWithBatchItem"})
        if (QAction* action = item(name)) action->setEnabled(!empty);
    for (const char16_t* name : DocumentToolItems)
        if (QAction* action = item(name)) action->setEnabled(!empty && !readOnly);
}
