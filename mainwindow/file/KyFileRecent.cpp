// The recent files and folders: recording an opened or saved file, the menus built from the lists
// (the File menu's recent files and the same under the Open button; the two folder menus, built at
// each opening), their items and the File menu's enabling of "Open File Location".
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QXEWrappers.h"
#include "StrStore.h"
#include "StringArrayStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyServices.h"
#include "fileinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyQtText.h"
#include "KyStatusBar.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Run-time items carry this property: a rebuild deletes them and nothing else.
constexpr const char* RecentItemProperty = "KyRecentItem";
// The folder a folder item stands for.
constexpr const char* FolderProperty = "KyFolder";
// The index of a recent file's entry.
constexpr const char* IndexProperty = "Tag";
// addStringEx2: a NUL-terminated text; at the front, case-sensitive, older equal entries gone, cut.
constexpr int TextKind = 1;
constexpr unsigned int MostRecentFirst = 0x7;

// Safe to call with a null menu, which updateReopenMenu relies on. Items without the mark, such as
// the menu's fixed entries, stay where they are.
void deleteRecentItems(QMenu* menu)
{
    if (!menu) return;
    // The list is a copy, so taking actions out of the menu does not disturb the loop.
    const QList<QAction*> items = menu->actions();
    for (QAction* item : items) {
        if (!item->property(RecentItemProperty).toBool()) continue;
        menu->removeAction(item);
        delete item;
    }
}

// The menu is the item's parent, so an item no rebuild deletes goes with the menu. The mark set
// here lets deleteRecentItems and rebuildFolderMenu tell it from items made elsewhere.
QAction* addItem(QMenu* menu, const QString& caption, const QString& hint)
{
    auto* item = new QAction(caption, menu);
    item->setProperty(RecentItemProperty, true);
    item->setStatusTip(hint);
    item->setToolTip(hint);
    menu->addAction(item);
    return item;
}

void addSeparator(QMenu* menu)
{
    QAction* separator = menu->addSeparator();
    // Without the mark the separator would outlive the rebuild, and each update would leave one
    // more line in the menu.
    separator->setProperty(RecentItemProperty, true);
}

QString quoted(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

// Removes the entries that name the path's file by another name (a link, "." segments), so that
// the list holds each file once.
void removeOtherNames(StringArrayStore& list, const char16_t* path)
{
    // Runs from the end, so a removal does not shift the entries still to be visited; an empty
    // list starts at -1 and is skipped. The exact same name is left for addStringEx2. Example:
    // with "/a/./b" and "/c" listed and "/a/b" given, "/c" stays and "/a/./b" goes.
    for (long long i = static_cast<long long>(list.size()) - 1; i >= 0; --i) {
        const StrStore* entry = list.getStrStorePtr(i);
        if (entry && KyWide::cmp(entry->c_str(), path) != 0 && KyFileFeature::sameFile(entry->c_str(), path))
            list.removePointerAtIndex(static_cast<size_t>(i));
    }
}

}  // namespace

// Puts the file at the front of the recent files and its folder at the front of the recent
// folders. An empty path, or no settings object, changes nothing.
void KyFileFeature::updateAllReopenLists(const char16_t* path, int codePage, int flag)
{
    (void)flag;
    if (!path || !*path || !ui()) return;
    interfaceclass& settings = *ui();
    StringArrayStore& files = settings.recentFiles;
    // A negative limit counts as not set. It is filled in before the insertion, which cuts the
    // list.
    if (files.listLimit < 0) files.listLimit = RecentListLimit;
    // Copied before any change, so the comparison below can spare both menus a rebuild when the
    // list comes out equal.
    const StringArrayStore before(files);
    removeOtherNames(files, path);
    long long index = -1;
    // The code page is kept in the entry's option 0, where FileReopenClickAW reads it. Zero or a
    // negative value means none is known and stores nothing.
    if (files.addStringEx2(path, TextKind, &index, MostRecentFirst) == 1 && codePage > 0 && index >= 0)
        files.setIntOption(index, 0, codePage);
    if (!(files == before)) updateReopenMenu(files);

    // Only a name that leaves a folder after its last part is cut off adds to the folder list. No
    // menu is updated for it, unlike for the files.
    StrStore folder(path);
    if (folder.chopLastFileOrDir(0x2) == 1 && folder.getLength()) {
        StringArrayStore& folders = settings.recentFolders;
        if (folders.listLimit < 0) folders.listLimit = RecentListLimit;
        removeOtherNames(folders, folder.c_str());
        folders.addStringEx2(folder.c_str(), TextKind, nullptr, MostRecentFirst);
    }
}

// Changes only an entry already listed: it neither adds the file nor moves it. The menus need no
// rebuild, because the code page is read from the list at the click.
void KyFileFeature::recordRecentCodePage(const char16_t* path, int codePage)
{
    if (!path || !*path || codePage <= 0 || !ui()) return;
    StringArrayStore& files = ui()->recentFiles;
    const long long index = files.isStringInArray(path, 0x1 | 0x4);
    if (index >= 0) files.setIntOption(index, 0, codePage);
}

// May return null, for want of commands or of a menu by that name; the functions that fill menus
// accept that.
QMenu* KyFileFeature::recentMenu(const char16_t* name) const
{
    return commands ? commands->menu(name) : nullptr;
}

void KyFileFeature::updateReopenMenu(StringArrayStore& list)
{
    QMenu* targets[] = {recentMenu(u"FileRecentFiles"), recentMenu(u"FileOpenBtn")};
    for (QMenu* menu : targets) {
        deleteRecentItems(menu);
        if (!menu) continue;
        bool added = false;
        // The item keeps its position in the list, not its row in the menu, since blank entries
        // are skipped. With entries "/a", "" and "/b", the menu shows two items, holding 0 and 2.
        for (long long i = 0; i < RecentListLimit && i < static_cast<long long>(list.size()); ++i) {
            const StrStore* entry = list.getStrStorePtr(i);
            if (!entry || entry->getLength() == 0) continue;
            const QString path = QString::fromUtf16(entry->c_str());
            QAction* item =
                addItem(menu, KyCaptionText(path), QStringLiteral("Open ") + quoted(path) + QStringLiteral("."));
            item->setProperty(IndexProperty, static_cast<qlonglong>(i));
            // The item is also the connection's context, so the connection ends when a rebuild
            // deletes the item.
            QObject::connect(item, &QAction::triggered, item, [this, item] { FileReopenClickAW(item); });
            added = true;
        }
        // With nothing listed, the menu gets neither the separator nor the clear item.
        if (!added) continue;
        addSeparator(menu);
        QAction* clear = addItem(menu, QStringLiteral("Clear Recent Files List"),
                                 QStringLiteral("Clear all entries in the recent files list."));
        QObject::connect(clear, &QAction::triggered, clear, [this] { FileReopenClearRecentFilesList(); });
    }
}

// Expects an item made by updateReopenMenu, whose index refers to the list as it was then. The
// menus must therefore be rebuilt whenever entries move, as updateAllReopenLists does.
void KyFileFeature::FileReopenClickAW(QAction* sender)
{
    if (isShuttingDown() || !sender || !ui()) return;
    StringArrayStore& list = ui()->recentFiles;
    const long long index = sender->property(IndexProperty).toLongLong();
    if (index < 0 || index >= static_cast<long long>(list.size())) return;
    const StrStore* entry = list.getStrStorePtr(index);
    if (!entry || entry->getLength() == 0) return;
    // A copy, so the path stays valid if the list changes while the file is being opened.
    const std::u16string path(entry->c_str());
    int codePage = list.getIntOption(index, 0);
    // No stored code page becomes -1, and the request below then keeps its own default.
    if (codePage <= 0) codePage = -1;
    // With Shift held, the path goes through FileOpenClickAuxEx, with the flag to ask for the
    // encoding, instead of opening directly.
    if (KyKeyState::current().isShiftDown()) {
        FileOpenClickAuxEx(sender, nullptr, path.c_str(), codePage,
                           OpenAskEncoding | OpenClearShiftTip | OpenFromRecentList);
        return;
    }
    AddNewFileTabArgsClass request;
    request.set_filename(path.c_str());
    if (codePage >= 0) request.codepage = codePage;
    request.flags = AddNewFileTabArgsClass::FlagFromRecentList;
    addNewFileTab(request);
}

// Any answer other than Yes, including closing the dialog, counts as no.
bool KyFileFeature::clearListAsked(const char16_t* text)
{
    return KyTaskDialogMBW(&context.frame.mainWindow(), text, u"Quillmark: Clear List?",
                           MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND, u"Are you sure?")
           == IDYES;
}

void KyFileFeature::FileReopenClearRecentFilesList()
{
    if (isShuttingDown() || !ui()) return;
    if (!clearListAsked(u"Are you sure you want to clear the recent files list?")) {
        context.frame.setStatusBarText(u"Clear canceled.", KyStatusBar::Green);
        return;
    }
    StringArrayStore& list = ui()->recentFiles;
    list.clear();
    list.shrinkArrayLength();
    // The menus still hold items with indexes into the old list, so they are rebuilt at once.
    updateReopenMenu(list);
    context.frame.setStatusBarText(u"Recent files list cleared.", KyStatusBar::Green);
}

void KyFileFeature::FileRecentFolderClearList()
{
    if (isShuttingDown() || !ui()) return;
    if (!clearListAsked(u"Are you sure you want to clear the recent folder list?")) {
        context.frame.setStatusBarText(u"Clear canceled.", KyStatusBar::Green);
        return;
    }
    StringArrayStore& list = ui()->recentFolders;
    list.clear();
    list.shrinkArrayLength();
    context.frame.setStatusBarText(u"Recent folder list cleared.", KyStatusBar::Green);
}

// Fills either folder menu; save picks the hint's wording and the handler each item calls. With no
// folders, the menu ends up empty.
void KyFileFeature::rebuildFolderMenu(QMenu* menu, bool save)
{
    if (!menu || !ui()) return;
    std::vector<std::u16string> folders;
    const StringArrayStore& list = ui()->recentFolders;
    for (size_t i = 0; i < list.size(); ++i)
        if (const StrStore* entry = list.getStrStorePtr(static_cast<long long>(i)); entry && entry->getLength())
            folders.emplace_back(entry->c_str());
    // Case is ignored in the order. The sort is stable, so folders differing only in case keep
    // their list order, most recent first.
    std::stable_sort(folders.begin(), folders.end(), [](const std::u16string& a, const std::u16string& b) {
        return KyWide::icmp(a.c_str(), b.c_str()) < 0;
    });
    if (folders.size() > static_cast<size_t>(RecentListLimit)) folders.resize(static_cast<size_t>(RecentListLimit));

    // The menu holds nothing but these items.
    const QList<QAction*> old = menu->actions();
    for (QAction* item : old) {
        menu->removeAction(item);
        // Unmarked items were not made here, so they are only taken out of the menu, not deleted.
        if (item->property(RecentItemProperty).toBool()) delete item;
    }
    for (const std::u16string& folder : folders) {
        const QString text = QString::fromStdU16String(folder);
        QAction* item = addItem(menu, KyCaptionText(text),
                                (save ? QStringLiteral("Save to folder ") : QStringLiteral("Open from folder "))
                                    + quoted(text) + QStringLiteral("."));
        // The full path travels with the item, so a click does not depend on the caption or on the
        // list's present order.
        item->setProperty(FolderProperty, text);
        QObject::connect(item, &QAction::triggered, item, [this, item, save] {
            if (save)
                FileSaveToFolderClickAW(item);
            else
                FileReopenFromFolderClickAW(item);
        });
    }
    if (folders.empty()) return;
    addSeparator(menu);
    QAction* clear = addItem(menu, QStringLiteral("Clear Recent Folders List"),
                             QStringLiteral("Clear all entries in the recent folders list."));
    QObject::connect(clear, &QAction::triggered, clear, [this] { FileRecentFolderClearList(); });
}

void KyFileFeature::updateOpenFromFolderMenu()
{
    rebuildFolderMenu(recentMenu(u"FileOpenFromRecentFolder"), false);
}

void KyFileFeature::updateSaveAsToFolderMenu()
{
    rebuildFolderMenu(recentMenu(u"FileSaveAsToRecentFolder"), true);
}

// An item without the folder property gives an empty text and does nothing. The open starts in the
// folder, with no file name and -1 for no known code page.
void KyFileFeature::FileReopenFromFolderClickAW(QAction* sender)
{
    if (!sender) return;
    const std::u16string folder = sender->property(FolderProperty).toString().toStdU16String();
    if (folder.empty()) return;
    FileOpenClickAuxEx(sender, folder.c_str(), nullptr, -1, 0);
}

// Saves the active document of the current tab row, passing the item's folder and SaveAsk to
// saveFileTab.
void KyFileFeature::FileSaveToFolderClickAW(QAction* sender)
{
    if (isShuttingDown() || !sender) return;
    const std::u16string folder = sender->property(FolderProperty).toString().toStdU16String();
    if (folder.empty()) return;
    QTabBar* tabs = context.tabs.getCurrentTabControl();
    if (!tabs) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        return;
    }
    saveFileTab(tabs, context.tabs.getActiveFileInfoClassPtr(), folder.c_str(), SaveAsk);
}

void KyFileFeature::MainFileSubmenuPopup()
{
    QAction* location = commands ? commands->find(u"FileOpenFileLocation") : nullptr;
    if (!location || isShuttingDown()) return;
    const fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    if (!context.tabs.getCurrentTabControl()) QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
    // Enabled only for a document that has a path which is not a URL; with no document, or one not
    // yet given a path, it is disabled.
    location->setEnabled(document && document->path.getLength() > 0 && !document->isURL());
}
