// TBatchWizardForm: the list file commands (New, Open, Save, Save As, Close, the recent lists,
// Reopen Last Report), the question before an unsaved list goes, and the options dialog.
#include "TBatchWizardForm.h"

#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "GlobalConfigClass.h"
#include "KyBatchTargetModel.h"
#include "KyFileOps.h"
#include "KyHelpPages.h"
#include "KyLauncher.h"
#include "KyPath.h"
#include "KyQtText.h"
#include "KyRegistryExW.h"
#include "KyTaskDialogMBW.h"
#include "KyURL.h"
#include "TWizOptForm.h"
#include "batchwizclass2.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int AnswerSave = 100;
constexpr int AnswerDontSave = 101;
constexpr unsigned int RecentListsRegistryFlags = 1;  // path texts

// The desktop's program for a report, else (none, or one that would not start) the editor's own
// browser; when neither shows it, the user is told why.
void showReport(QWidget* owner, const std::u16string& path)
{
    // Callers pass a path they have already found on disk; this method doesn't test for the file
    // itself. Each way of showing the report is tried only after the one before it has failed, so
    // the message at the end appears only when both did.
    if (KyLauncher::current().openWithDesktop(path)) return;
    StrStore address;
    if (KyPageShowerInstalled() && KyURL::createUrlFromPath(address, path.c_str())
        && KyShowPageInWindow(std::u16string(address.c_str(), address.length)))
        return;
    const std::u16string text = u"The report \"" + path
                                + u"\" could not be shown: the desktop's program for it did not start, and the "
                                  u"editor's browser is not available.";
    KyTaskDialogMBW(owner, text.c_str(), u"Quillmark: Can't Show Report", MB_ICONWARNING, u"Can't show the report.");
}

}  // namespace

// Call this once, after the actions and the tool bar exist. The button lookups are used without a
// null test, so each name here must match a button's object name, and a second call would connect
// every handler twice, so that one click ran its command twice.
void TBatchWizardForm::bindListFileCommands()
{
    const auto bind = [this](const char* name, auto&& handler) {
        QObject::connect(action(name), &QAction::triggered, this, handler);
    };
    bind("FileNew", [this] { FileNewClick(); });
    bind("FileOpen", [this] { FileOpenClick(action("FileOpen")); });
    bind("FileSave", [this] { FileSaveClick(); });
    bind("FileSaveAs", [this] { FileSaveAsClick(); });
    bind("FileClose", [this] { FileCloseClick(); });
    bind("OptionsWizard", [this] { OptionsWizardClick(action("OptionsWizard")); });
    auto* recent = new QMenu(this);
    recent->setObjectName(QStringLiteral("FileRecentListsMenu"));
    // The File menu's submenu and the tool button's popup are two separate menus with the same
    // content. Both start empty here and are filled by updateReopenMenu. setMenu doesn't take
    // ownership; the form does, as their parent.
    action("FileRecentLists")->setMenu(recent);
    RecentListsPopupMenu = new QMenu(this);
    RecentListsPopupMenu->setObjectName(QStringLiteral("RecentListsPopupMenu"));
    const auto button = [this](const char* name) {
        return WiardToolBar->findChild<QToolButton*>(QString::fromLatin1(name));
    };
    QToolButton* openButton = button("FileOpenBtn");
    openButton->setMenu(RecentListsPopupMenu);
    // With InstantPopup a press on the button only opens the menu, so no clicked handler is
    // connected for it. Opening a file from there goes through the menu's own "Open Existing
    // List..." item.
    openButton->setPopupMode(QToolButton::InstantPopup);
    QObject::connect(button("FileNewBtn"), &QToolButton::clicked, this, [this] { FileNewClick(); });
    QObject::connect(button("FileCloseBtn"), &QToolButton::clicked, this, [this] { FileCloseClick(); });
    QObject::connect(button("FileSaveBtn"), &QToolButton::clicked, this, [this] { FileSaveClick(); });
    QObject::connect(button("OptionsBtn"), &QToolButton::clicked, this, [this] { OptionsWizardClick(nullptr); });
}

// ---- New, Close ----

void TBatchWizardForm::FileNewClick()
{
    // The tests run left to right, so the user isn't asked about saving while a run is active, and
    // nothing is dropped until the question has been answered with something other than a cancel.
    if (runActive() || checkSaved() == 1 || !targets) return;
    BatchWizTargetClass::resetArray(*targets, this);
    delete BatchWizClass::batch2;
    // The null matters: updateOptions(OptionsNew) below deletes batch2 again before it makes a new
    // one, and a stale pointer would be freed twice.
    BatchWizClass::batch2 = nullptr;
    // saveList takes its file name from openListFile. Emptying it keeps the next Save of the new
    // list from going to the file of the list just closed.
    if (BatchWizClass* current = BatchWizClass::current()) current->openListFile.setString(u"");
    targets->setSaved(true);
    updateOptions(OptionsNew);
    KySelectTab(PageTargets);
    updateCaption(0);
    updateStatusBar(StatusTargetCount);
    WizardPopupAutoSizeClickAux(WidthsMinimum);
}

// ---- Open ----

int TBatchWizardForm::openFileAux(const char16_t* file, int mode)
{
    // Only OpenTargetList is translated, to OpenGiven; any other mode is passed on unchanged as
    // flag bits for the main overload below.
    return openFileAux(nullptr, file, mode == OpenTargetList ? OpenGiven : static_cast<unsigned int>(mode));
}

int TBatchWizardForm::openFileAux(QObject*, const char16_t* file, unsigned int flags)
{
    // The list name comes from one of three places: the caller with OpenGiven, the remembered last
    // list with OpenReopenLast, or openListFile when neither flag is set. The early returns leave
    // caption, status bars and pages untouched; once loadArray has been called, they are refreshed
    // whether it succeeded or not.
    if (runActive()) return OpenRunActive;
    BatchWizClass* current = BatchWizClass::current();
    if (!current || !targets) return OpenNothing;
    // Taken before the OpenReopenLast branch overwrites openListFile, so that a failed load can
    // put the earlier name back.
    const StrStore before = current->openListFile;
    if (flags & OpenReopenLast) {
        if (windowFlags.load() & WindowListReopened) return OpenAlreadyReopened;
        // The flag is set before the attempt, so an attempt that finds no name or can't load still
        // counts, and a later call returns OpenAlreadyReopened.
        windowFlags.fetch_or(WindowListReopened);
        current->openListFile = current->lastOpenListFile;
        if (current->openListFile.length == 0) return OpenNothing;
    }
    // An empty given name is refused before checkSaved, so the user isn't asked to save a list for
    // an open that can't happen.
    if ((flags & OpenGiven) && (!file || !*file)) return OpenNothing;
    if (checkSaved() == 1) return OpenNothing;
    int result = OpenDone;
    StrStore name((flags & OpenGiven) ? StrStore(file) : current->openListFile);
    // A relative name is the caller's (a "-b" command's): taken in the current folder, and kept in
    // full, so that Recent Lists holds one entry for the file however it was named.
    if ((flags & OpenGiven) && name.length > 0 && name.c_str()[0] != u'/') {
        std::u16string full;
        // If the full path can't be worked out, the name stays as given and the load is tried with
        // it.
        if (KyPath::getFullPathName(name.c_str(), full)) name.setString(full.c_str());
    }
    // Mode 0 goes with a name that is already settled, whether given or remembered. ListAsk is
    // passed only for a plain open.
    const unsigned int mode = (flags & (OpenReopenLast | OpenGiven)) ? 0 : BatchWizTargetClass::ListAsk;
    const int loaded = BatchWizTargetClass::loadArray(*targets, name, this, mode);
    if (loaded == 0) {
        // loadArray returns 0 for success. Only then does the name become the open list's name and
        // enter the recent lists, so a file that failed to load isn't added there by this call.
        current->openListFile = name;
        current->recentlists.addStringEx2(name.c_str(), 1, nullptr, StringArrayStore::AddMostRecentFirst);
        updateReopenMenu();
        // The view is filled here only when its row count differs from the number of targets;
        // equal counts are taken to mean that it is already in step.
        if (targetModel->rowCount() != static_cast<int>(targets->size())) fillListView();
        WizardPopupAutoSizeClickAux(WidthsAfterLoad);
    } else if (flags & OpenGiven) {
        current->openListFile.setString(u"");
        // Only a given file reports its failure to the caller. A load that fails for a reopened
        // last list or a plain open still returns OpenDone.
        result = OpenFailed;
    } else if (flags & OpenReopenLast) {
        // The last list could not be read: the name must not stay on the empty list, or Save would
        // write the empty list over it.
        current->openListFile = before;
    }
    updateCaption(0);
    updateStatusBar(StatusTargetCount);
    updateStatusBar2(nullptr, StatusClear);
    updateOptions(OptionsToPages);
    return result;
}

// ---- Save ----

int TBatchWizardForm::saveList(unsigned int flags)
{
    // Returns the result of saveArray, where 0 means saved, or -1 when there is nothing to save
    // from.
    BatchWizClass* current = BatchWizClass::current();
    if (!current || !targets) return -1;
    // Text typed into the option pages only marks the list as changed and stays in the edits. It
    // has to be copied into batch2 before saveArray is called.
    updateOptions(OptionsFromPages);
    // A working copy: openListFile and the recent lists take the name only after a successful
    // save, so a failed or cancelled one leaves both as they were.
    StrStore name(current->openListFile);
    const int result = BatchWizTargetClass::saveArray(*targets, name, flags);
    if (result == 0) {
        current->openListFile = name;
        current->recentlists.addStringEx2(name.c_str(), 1, nullptr, StringArrayStore::AddMostRecentFirst);
        updateReopenMenu();
        updateStatusBar(StatusListSaved);
    }
    updateCaption(0);
    return result;
}

// Returns 0 when the caller may go on and drop the list, and 1 when it must stop. With no targets,
// or none unsaved, the answer is 0 without a question.
int TBatchWizardForm::checkSaved()
{
    if (!targets || targets->isSaved()) return 0;
    // The window is brought back first, so that the question doesn't appear over a minimized or
    // hidden form.
    if (isMinimized()) showNormal();
    show();
    KyTDInfo info;
    info.flags |= KyTDInfo::SaveButtons;
    info.setFooterWarning(1);
    const int answer = KyTaskDialogMBW(this, u"", u"Quillmark: Save Batch Wizard Target List?",
                                       MB_ICONQUESTION | MB_SETFOREGROUND, u"Save the Batch Wizard target list?", &info);
    if (answer == AnswerDontSave) return 0;
    // Anything other than the two known answers, such as a dismissed dialog, counts as a cancel
    // and keeps the list.
    if (answer != AnswerSave) return 1;
    const int saved = saveList(SaveAskWhenNoName);
    updateCaption(0);
    // A save that didn't succeed is treated like a cancel; otherwise the caller would discard
    // targets that were never written.
    return saved == 0 ? 0 : 1;
}

// ---- recent lists ----

void TBatchWizardForm::updateReopenMenu()
{
    // Both menus are rebuilt from scratch. Call this after every change to recentlists, because
    // the items hold positions in that list and not the names themselves.
    QMenu* menus[] = {action("FileRecentLists")->menu(), RecentListsPopupMenu};
    const BatchWizClass* current = BatchWizClass::current();
    bool shown = false;
    for (QMenu* menu : menus) {
        if (!menu) continue;
        menu->clear();
        // Reset for each menu, as both list the same entries and the last value decides the
        // submenu's state below. A missing menu is skipped before the reset and leaves the earlier
        // value standing.
        shown = false;
        for (long long i = 0; current && i < RecentListsShown && i < static_cast<long long>(current->recentlists.getCount());
             ++i) {
            const StrStore* entry = current->recentlists.getStrStorePtr(i);
            // Empty entries are skipped but still counted, so i stays the position in recentlists.
            // With "a", "" and "c", the two items carry 0 and 2, and FileReopenClickKy finds the
            // right names.
            if (!entry || entry->length == 0) continue;
            QAction* item = menu->addAction(KyCaptionText(toQ(*entry)));
            item->setStatusTip(QStringLiteral("Open \"") + toQ(*entry) + QStringLiteral("\"."));
            item->setData(i);
            QObject::connect(item, &QAction::triggered, this, [this, i] { FileReopenClickKy(i); });
            shown = true;
        }
        if (shown) menu->addSeparator();
        QAction* open = menu->addAction(QStringLiteral("Open Existing List..."));
        open->setStatusTip(action("FileOpen")->statusTip());
        QObject::connect(open, &QAction::triggered, this, [this] { FileOpenClick(nullptr); });
        QObject::connect(menu->addAction(QStringLiteral("Clear Recent List")), &QAction::triggered, this,
                         [this] { FileRecentListsClear(); });
    }
    // The button stays usable without recent lists, since its menu still offers "Open Existing
    // List...". The File menu's submenu is disabled in that case.
    if (auto* button = WiardToolBar->findChild<QToolButton*>(QStringLiteral("FileOpenBtn"))) button->setEnabled(true);
    action("FileRecentLists")->setEnabled(shown);
}

void TBatchWizardForm::FileReopenClickKy(long long index)
{
    const BatchWizClass* current = BatchWizClass::current();
    if (!current || index < 0 || index >= static_cast<long long>(current->recentlists.getCount())) return;
    // This must be a copy. openFileAux may first save the old list, which adds to recentlists
    // before the given name is read, and a pointer into the store might then no longer lead to the
    // same text.
    const StrStore entry = *current->recentlists.getStrStorePtr(index);
    openFileAux(nullptr, entry.c_str(), OpenGiven);
}

void TBatchWizardForm::FileRecentListsClear()
{
    if (KyTaskDialogMBW(this, u"", u"Quillmark Batch Wizard: Clear Recent Target Lists?",
                        MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND,
                        u"Are you sure you want to clear the recent target lists?")
        != IDYES) {
        updateStatusBarMain(u"Canceled.");
        return;
    }
    if (BatchWizClass* current = BatchWizClass::current()) {
        // This empties only the list in memory; the stored copy changes when writeRecentLists next
        // runs.
        current->recentlists.clear();
    }
    updateReopenMenu();
    updateStatusBarMain(u"Recent target lists cleared.");
}

void TBatchWizardForm::readRecentLists()
{
    BatchWizClass* current = BatchWizClass::current();
    if (!current) return;
    KyRegistryExW registry;
    // Key, count and flags must stay the same as in writeRecentLists, or the lists written there
    // won't be read back alike. The count is also the menus' limit, RecentListsShown.
    current->recentlists.readFromRegistry(&registry, HKEY_CURRENT_USER, RecentListsKey, RecentListsShown,
                                          RecentListsRegistryFlags);
}

void TBatchWizardForm::writeRecentLists()
{
    const BatchWizClass* current = BatchWizClass::current();
    if (!current) return;
    KyRegistryExW registry;
    current->recentlists.writeToRegistry(&registry, HKEY_CURRENT_USER, RecentListsKey, RecentListsShown,
                                         RecentListsRegistryFlags);
}

// ---- the last report, the options dialog ----

void TBatchWizardForm::FileReopenLastReportClick()
{
    BatchWizClass* current = BatchWizClass::current();
    if (!current) return;
    // The report recorded last comes first. If it has no name or its file is gone, the configured
    // report name is tried, and the message appears only when that file doesn't exist either.
    if (current->lastReportFile.length > 0 && KyFileOps::exists(current->lastReportFile.c_str())) {
        showReport(this, std::u16string(current->lastReportFile.c_str(), current->lastReportFile.length));
        return;
    }
    const StrStore report(current->getString(BatchWizClass::GetReportFile | BatchWizClass::GetPreferList));
    if (report.length > 0 && KyFileOps::exists(report.c_str())) {
        showReport(this, std::u16string(report.c_str(), report.length));
        return;
    }
    current->setString(report.c_str(), BatchWizClass::SetLastReportFile);
    const std::u16string text = u"Can't open the report file \"" + std::u16string(report.c_str()) + u"\".";
    KyTaskDialogMBW(this, text.c_str(), u"Quillmark: Report File Does Not Exist", MB_ICONINFORMATION,
                    u"Can't open report file.");
}

void TBatchWizardForm::OptionsWizardClick(QObject* sender)
{
    // The dialog is made on first use, owned by the form and reused afterwards. If it is already
    // on screen, it is brought to the front rather than run a second time.
    if (!optionsDialog) optionsDialog = new TWizOptForm(this);
    if (optionsDialog->isVisible()) {
        optionsDialog->raise();
        optionsDialog->activateWindow();
        return;
    }
    // This has to be set before runModal, which doesn't return until the dialog is done.
    if (sender == static_cast<QObject*>(ChangeToolButton)) optionsDialog->modeFlags |= TWizOptForm::ModeToolPage;
    optionsDialog->runModal();
    updateStatusBar2(nullptr, StatusClear);
}

void TBatchWizardForm::ensureReportFolder()
{
    // The default report lives in the program's data folder, which nothing else makes on a fresh
    // start; a run could not write its report there. Folders a user named are left alone.
    const BatchWizClass* current = BatchWizClass::current();
    const GlobalConfigClass* global = GlobalConfigClass::getGlobal();
    if (!current || !global || !global->appDataAvailable || global->appDataFolder.length == 0) return;
    const QString report = toQ(current->getString(BatchWizClass::GetReportFile));
    const QString folder = toQ(global->appDataFolder);
    // Only a report directly inside the data folder counts. With the folder "/h/q", "/h/q/r.html"
    // has no slash from position 5 on and the folder is made; "/h/q/sub/r.html" has one at 8 and
    // is left alone. The added slash in startsWith keeps "/h/qq/r.html" from matching. mkpath does
    // no harm when the folder exists.
    if (report.startsWith(folder + QLatin1Char('/')) && report.indexOf(QLatin1Char('/'), folder.size() + 1) < 0)
        QDir().mkpath(folder);
}
