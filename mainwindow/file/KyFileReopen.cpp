// The main window's recent lists from the settings, and the first stage's reopening of the
// documents that were open when the last run ended, with its crash guard.
#include "GlobalConfigClass.h"
#include "KyRegistryExW.h"
#include "KyWide.h"
#include "QMVStartup.h"
#include "StrStore.h"
#include "StringArrayStore.h"
#include "WindowControl.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

#include "fileinfoclass.h"
#include "tabinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyStatusBar.h"

#include <QMainWindow>
#include <QTabBar>

#include <string>

// When this is set, reopenLastDocuments calls it for each entry in place of addNewFileTab. Its
// result is read the same way, so a returned 5 ends the run of opens.
std::function<int(KyFileFeature& file, AddNewFileTabArgsClass& request)> KyFileFeature::reopenOpener;

namespace {

constexpr const char16_t* RecentFilesKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Reopen";
constexpr const char16_t* RecentFoldersKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\ReopenFolders";
// The open pipeline's answer when the user chose "Cancel Opening &All".
constexpr int OpenCancelledAll = 5;

// Prefers the registry object the program already holds. Without one, the new object belongs to
// the caller's own pointer, which therefore has to outlive every use of the returned one.
KyRegistryExW* settingsRegistry(std::unique_ptr<KyRegistryExW>& own)
{
    if (prg && prg->registry) return prg->registry;
    own = std::make_unique<KyRegistryExW>();
    return own.get();
}

int readReopeningGuard()
{
    // The value starts at 0, so a key that cannot be opened reads as "no guard set" and the
    // documents are reopened.
    int value = 0;
    KyRegistryExW registry;
    if (registry.OpenKey(KyFileFeature::EditorKey, true))
        registry.ReadInteger(KyFileFeature::ReopeningLastDocsValue, value, 0);
    registry.CloseKey();
    return value;
}

void writeReopeningGuard(int value)
{
    KyRegistryExW registry;
    if (registry.OpenKey(KyFileFeature::EditorKey, true))
        registry.WriteInteger(KyFileFeature::ReopeningLastDocsValue, value);
    registry.CloseKey();
}

// The feature's own run of opens for a block.
class OpenRunGuard {
public:
    // Pairs beginOpenRun with endOpenRun on every way out of the block, including the break after
    // a cancel and an exception. Copying is deleted because a copy would end the same run twice.
    explicit OpenRunGuard(KyFileFeature& file) : file(file) { file.beginOpenRun(); }
    ~OpenRunGuard() { file.endOpenRun(); }
    OpenRunGuard(const OpenRunGuard&) = delete;
    OpenRunGuard& operator=(const OpenRunGuard&) = delete;

private:
    KyFileFeature& file;
};

}  // namespace

void KyFileFeature::readReopenLists()
{
    if (!prg || !prg->interfaceRecord) return;
    std::unique_ptr<KyRegistryExW> own;
    KyRegistryExW* registry = settingsRegistry(own);
    interfaceclass& settings = *prg->interfaceRecord;
    settings.recentFiles.readFromRegistry(registry, HKEY_CURRENT_USER, RecentFilesKey, RecentListLimit, 1);
    settings.recentFolders.readFromRegistry(registry, HKEY_CURRENT_USER, RecentFoldersKey, RecentListLimit, 1);
    // The menu is built from the list itself, so it comes after the read; only the recent files
    // are handed to it.
    updateReopenMenu(settings.recentFiles);
}

void KyFileFeature::reopenLastDocuments()
{
    if (isShuttingDown() || !prg->configRecord) return;
    if (!(prg->configRecord->flags40 & prgconfigclass::Flags40ReopenDocuments)) return;
    // Still set: the last run ended while it reopened its documents, perhaps because of one of them.
    if (readReopeningGuard() & 0x1) {
        // Cleared at once, so the guard costs the user a single start: the next one finds 0 and
        // reopens the documents again.
        writeReopeningGuard(0);
        context.frame.setStatusBarText(u"Not reopening documents because of a possible problem last time.",
                                       KyStatusBar::Red);
        return;
    }

    window.removeTabsWithoutDocument();
    const KySuspendGuard suspended(context.parts.suspendCounters);
    setSplashStatus(u"Reopening last opened documents...", 0);
    WindowControl hourglass(1, &context.frame.mainWindow());

    StringArrayStore list;
    std::unique_ptr<KyRegistryExW> own;
    list.readFromRegistry(settingsRegistry(own), HKEY_CURRENT_USER, LastOpenFilesKey, LastOpenFilesCount, 1);
    const long long count = static_cast<long long>(list.size());
    if (count > 0) {
        if (count > ReopenHourglassAbove) hourglass.setCursor(WindowControl::Hourglass);
        const std::u16string text = u"Reopening " + KyWide::format(u"%I64d", count) + u" last opened "
                                    + StrStore::pluralize(u"document", count).c_str() + u"...";
        context.frame.setStatusBarText(text.c_str(), KyStatusBar::Green);
    }

    // Set right before the first open and cleared right after the last. If the program ends in
    // between, the 1 stays in the registry and the next start takes the early return above.
    writeReopeningGuard(1);
    {
        // The window shows the documents once they are all open.
        const OpenRunGuard run(*this);
        for (long long i = 0; i < count; ++i) {
            const StrStore* entry = list.getStrStorePtr(i);
            if (!entry || entry->getLength() == 0) continue;
            int codePage = list.getIntOption(i, 0);
            // The list stores each code page as the entry's option. Anything below -1 is brought
            // up to -1, while 1251, for example, passes unchanged.
            if (codePage < -1) codePage = -1;
            AddNewFileTabArgsClass request;
            request.set_filename(*entry);
            request.codepage = codePage;
            request.flags = ReopenRequestFlags;
            const int result = reopenOpener ? reopenOpener(*this, request) : addNewFileTab(request);
            // Leaves only the loop: the guard is still cleared below, and the documents opened so
            // far get their tabs selected as usual.
            if (result == OpenCancelledAll) break;
        }
    }
    writeReopeningGuard(0);

    // The records are fetched again on each round rather than kept in a pointer across
    // selectTabWithIndex. Tab rows without a tab are passed over, since index 0 would not exist
    // there.
    for (size_t i = 0; window.tabRecords() && i < window.tabRecords()->size(); ++i) {
        tabinfoclass* entry = window.tabRecords()->at(i);
        if (entry && entry->tabControl && entry->tabControl->count() > 0)
            context.tabs.selectTabWithIndex(entry->tabControl, 0, KyFormTabs::SelectNoPreview, nullptr);
    }
    checkNumDocumentsOpen();
    if (count > 0) context.frame.setStatusBarText(u"Done reopening documents.", KyStatusBar::Green);
    window.updateView2(0x4008);
}
