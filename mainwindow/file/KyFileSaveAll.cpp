// Save All: every open document that needs saving, each once; with Shift a run that re-saves all of
// them in one encoding, asked for at the first document.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "KyServices.h"
#include "KyTaskDialogMBW.h"
#include "QXEWrappers.h"
#include "fileinfoclass.h"
#include "prgclass.h"
#include "tabinfoclass.h"

#include "KyFileFeature.h"
#include "KyStatusBar.h"

#include <QMainWindow>

#include <optional>
#include <vector>

namespace {

constexpr unsigned int SaveAllFlags = KyFileFeature::SaveIfNeeded | KyFileFeature::SaveSkipReadOnly;

// Ends a one-encoding run on every way out of Save All, so that no later save keeps its encoding.
class SaveAllRunEnd {
public:
    explicit SaveAllRunEnd(std::unique_ptr<KyFileFeature::SaveAllEncodingRecord>& record) : record(record) {}
    ~SaveAllRunEnd() { record.reset(); }
    SaveAllRunEnd(const SaveAllRunEnd&) = delete;
    SaveAllRunEnd& operator=(const SaveAllRunEnd&) = delete;

private:
    std::unique_ptr<KyFileFeature::SaveAllEncodingRecord>& record;
};

// A tab row lays out all its tabs whenever one caption changes: over many documents that costs
// more than writing them. While Save All walks the documents, the saved ones' tabs wait for one
// refresh at the end (the status bar limits its own painting of the progress messages).
class SaveAllBatch {
public:
    explicit SaveAllBatch(KyFileFeature& form) : form(form) { form.tabsToRefresh = &saved; }
    ~SaveAllBatch()
    {
        form.tabsToRefresh = nullptr;
        form.refreshTabsAfterSaving(saved);
    }
    SaveAllBatch(const SaveAllBatch&) = delete;
    SaveAllBatch& operator=(const SaveAllBatch&) = delete;

private:
    KyFileFeature& form;
    std::vector<fileinfoclass*> saved;
};

}  // namespace

void KyFileFeature::refreshTabsAfterSaving(const std::vector<fileinfoclass*>& documents)
{
    if (documents.empty() || !window.tabRecords()) return;
    // A hidden tab row only marks its layout stale and lays out once when it shows again; nothing
    // paints in between, since no event is handled here.
    std::vector<QTabBar*> hidden;
    for (size_t i = 0; i < window.tabRecords()->size(); ++i) {
        tabinfoclass* entry = window.tabRecords()->at(i);
        QTabBar* tabs = entry ? entry->tabControl : nullptr;
        if (tabs && tabs->isVisible() && !tabs->hasFocus()) {
            tabs->hide();
            hidden.push_back(tabs);
        }
    }
    for (fileinfoclass* document : documents) {
        bool open = false;
        for (size_t i = 0; i < window.documentRecords()->size() && !open; ++i)
            open = window.documentRecords()->at(i) == document;
        if (open)
            if (QTabBar* tabs = tabControlShowing(document)) updateTab(tabs, document);
    }
    for (QTabBar* tabs : hidden)
        tabs->show();
}

QTabBar* KyFileFeature::tabControlShowing(const fileinfoclass* document) const
{
    QTabBar* current = context.tabs.getCurrentTabControl();
    if (current && tabinfoclass::getFileInfoClassIndex(current, document) >= 0) return current;
    if (!window.tabRecords()) return nullptr;
    for (size_t i = 0; i < window.tabRecords()->size(); ++i) {
        tabinfoclass* entry = window.tabRecords()->at(i);
        if (entry && entry->tabControl && tabinfoclass::getFileInfoClassIndex(entry->tabControl, document) >= 0)
            return entry->tabControl;
    }
    return nullptr;
}

void KyFileFeature::saveALLFiles()
{
    if (!prg || !prg->runtime.startupComplete || isShuttingDown()) return;
    unsigned int run = 0;
    if (KyKeyState::current().isShiftDown() && !saveAllEncoding) {
        KyTDInfo info;
        info.setExpandedText(u"If you continue, you'll be asked the filename and encoding to use to save the first "
                             u"document. After that, ALL opened documents will automatically be saved using the same "
                             u"encoding (with no prompting).",
                             0);
        const int answer = KyTaskDialogMBW(
            &context.frame.mainWindow(),
            u"The Shift key was held down for a 'Save All' operation.\n\nThis will force all opened documents to be "
            u"resaved with a single specified character encoding (that you will be asked for next).\n\nIt is highly "
            u"recommended that you make backups of your documents before proceeding.",
            u"Quillmark: Continue?", MB_ICONWARNING | MB_OKCANCEL | MB_SETFOREGROUND,
            u"Are you sure you want to continue?", &info);
        if (answer != IDOK) {
            context.frame.setStatusBarText(u"Canceled 'Save All' with encoding.", KyStatusBar::Blue);
            return;
        }
        run = SaveAllOneEncoding;
    }

    KySuspendGuard suspended(context.parts.suspendCounters);
    bool completed = false;
    {
        std::optional<SaveAllRunEnd> runEnd;
        if (run) runEnd.emplace(saveAllEncoding);
        QTabBar* rememberedControl = context.tabs.getCurrentTabControl();
        fileinfoclass* remembered =
            rememberedControl ? tabinfoclass::getFileInfoClassPtr(rememberedControl, -1) : nullptr;
        if (!window.tabRecords()) {
            QXEError(-2, u"SaveALLFiles", u"tabinfoarray is nullptr");
        } else if (window.documentRecords()) {
            // Both panes list the same documents: each is saved once, from the first tab that shows it.
            std::vector<fileinfoclass*> documents;
            for (size_t i = 0; i < window.documentRecords()->size(); ++i)
                documents.push_back(window.documentRecords()->at(i));
            SaveAllBatch batch(*this);
            for (fileinfoclass* document : documents) {
                if (!document) continue;
                QTabBar* control = tabControlShowing(document);
                if (!control) continue;
                const int result = saveFileTab(control, document, nullptr, SaveAllFlags | run);
                if (result == 1 || result < 0) break;
            }
        }
        if (rememberedControl && remembered)
            context.tabs.selectTab(rememberedControl, remembered, KyFormTabs::SelectPageOnlyWhenSelected, nullptr);
        completed = run && saveAllEncoding;
    }
    if (completed)
        context.frame.displayMessage(
            u"Make sure that any document encoding that is specified in the document's text (such as in a "
            u"\"meta\" charset tag) matches the encoding that was just used to resave all open documents.",
            u"Quillmark: Complete", 0x2, u"The 'Save All' with encoding operation is complete.", nullptr);
}

int KyFileFeature::saveAllTabFiles(QTabBar* tabControl, unsigned int flags)
{
    if (isShuttingDown()) return -4;
    tabinfoclass* entry = window.tabEntryOf(tabControl);
    if (!entry) return QXEError(-1, u"saveAllTabFiles", u"tabinfo is nullptr");
    if (!entry->documents) return QXEError(-2, u"saveAllTabFiles", u"filearray is nullptr");
    for (int i = 0; i < tabControl->count(); ++i) {
        fileinfoclass* document = tabinfoclass::getFileInfoClassPtr(tabControl, i);
        if (!document) continue;
        const int result = saveFileTab(tabControl, document, nullptr, SaveAllFlags | (flags & SaveAllOneEncoding));
        if (result == 1) return 1;
        if (result < 0) return -3;
    }
    return 0;
}
