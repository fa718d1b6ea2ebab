/*
 * Runs the engine's link checks for the active document and keeps the Links list's commands,
 * columns and toolbar in step with the stored settings. registerCommands binds the menu and button
 * handlers and keeps the command table; hookViews then connects the list and sets its first state,
 * so it should run second, once the results window exists. A check goes from LinksPlayBtnClick or
 * idleRefresh into LinksPlayBtnClickAux, which hands a job to the engine and returns without
 * waiting. The interface record's flag words are the shared state: toggles change a bit there,
 * then push it to the view.
 */
#include "KyLinksFeature.h"
#include "KyStatusBar.h"

#include <QAction>
#include <QHeaderView>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>

#include "AddNewFileTabArgsClass.h"
#include "EditorLinkStore.h"
#include "KyDialogLaunchers.h"
#include "KyEdit.h"
#include "KyEditView.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyMainWindowStatus.h"
#include "KyOptionsSettings.h"
#include "KyResultsFeature.h"
#include "KyResultsViews.h"
#include "KyStatusBar.h"
#include "KyViewLayout.h"
#include "QXEBinding.h"
#include "QXEHandleGuard.h"
#include "QXEWrappers.h"
#include "TQXEEditorMessageWindow.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"

namespace {

// Document count 4: the links of the result.
constexpr int DocumentLinkCount = 4;
// Both are asked of the document through getInteger, like the link count, and decide whether an
// automatic check has anything to do.
constexpr int DocumentBadLinks = 64;
constexpr int DocumentNotCheckedLinks = 128;
// Configuration flag word 1033 bit 32: the automatic check also checks bad links.
constexpr int32_t ConfigurationWordAutoCheck = 1033;
constexpr int32_t ConfigurationAutoCheckBad = 32;
// updateView2: the results window's optional tabs; its Links columns.

interfaceclass* ui() { return KyOptionsSettings::interfaceRecord(); }

// Ties a column of the list to its settings bit and its menu item. The word is a pointer to member
// because the bits are spread over two fields, flags3 and flags4, so one loop can serve both.
struct ColumnBit {
    int column;
    uint32_t interfaceclass::*word;
    uint32_t bit;
    const char16_t* item;
    const char16_t* handler;
};
// Column 3 has no entry, so no command here toggles it and the loops over this table leave it
// alone. The column numbers are those of the tree widget, not positions in this table.
const ColumnBit columnBits[] = {
    {0, &interfaceclass::flags4, interfaceclass::Flags4OrderColumn, u"LinksColumnsOrder", u"LinksColumnsOrderClick"},
    {1, &interfaceclass::flags4, interfaceclass::Flags4LinkColumn, u"LinksColumnsLink", u"LinksColumnsLinkClick"},
    {2, &interfaceclass::flags4, interfaceclass::Flags4AbsoluteColumn, u"LinksColumnsAbsoluteURL",
     u"LinksColumnsAbsoluteURLClick"},
    {4, &interfaceclass::flags4, interfaceclass::Flags4TypeColumn, u"LinksColumnsType", u"LinksColumnsTypeClick"},
    {5, &interfaceclass::flags4, interfaceclass::Flags4BytesColumn, u"LinksColumnsBytes", u"LinksColumnsBytesClick"},
    {6, &interfaceclass::flags3, interfaceclass::Flags3ContentTypeColumn, u"LinksColumnsContentType",
     u"LinksColumnsContentTypeClick"},
    {7, &interfaceclass::flags4, interfaceclass::Flags4CommentColumn, u"LinksColumnsComment",
     u"LinksColumnsCommentClick"},
};

}  // namespace

void KyLinksFeature::registerCommands(KyFormCommands& c)
{
    // Kept because the menu hooks and updateLinkCheckButtons look items up later; the table must
    // therefore outlive this feature's use of it.
    commands = &c;
    c.handle(u"LinksPlayBtnClick", [this](QAction* sender) { LinksPlayBtnClick(sender); });
    c.handle(u"LinksStopBtnClick", [this](QAction*) { LinksStopBtnClick(); });
    c.handle(u"LinksNetworkOptionsBtnClick", [this](QAction*) { LinksNetworkOptionsBtnClick(); });
    c.handle(u"LinksHelpBtnClick", [this](QAction*) { LinksHelpBtnClick(); });
    c.handle(u"ResultsPopupResetLinkCacheClick", [this](QAction*) { ResultsPopupResetLinkCacheClick(); });
    c.handle(u"ResultsPopupShowOnlyBadLinksClick", [this](QAction*) { ResultsPopupShowOnlyBadLinksClick(); });
    // The three exports share one function and differ only in flags: all links is 0x1, bad links
    // only 0x11, CSV 0x21.
    c.handle(u"ResultsPopupExportLinksAllClick", [this](QAction*) { exportToTextFunction(ExportLinks); });
    c.handle(u"ResultsPopupExportLinksBadClick",
             [this](QAction*) { exportToTextFunction(ExportLinks | ExportBadOnly); });
    c.handle(u"ResultsPopupExportLinksCSVAllClick", [this](QAction*) { exportToTextFunction(ExportLinks | ExportCsv); });
    for (const ColumnBit& column : columnBits) {
        // The handler runs long after the loop, so it captures a pointer into columnBits, which
        // has static storage and stays valid.
        const ColumnBit* bit = &column;
        c.handle(column.handler, [this, bit](QAction*) {
            // Flips just this column's bit; applyColumns then shows or hides the column from the
            // new value. With no interface record the click changes no setting.
            if (interfaceclass* settings = ui()) settings->*(bit->word) ^= bit->bit;
            applyColumns();
        });
    }
    c.handle(u"LinksColumnsAllClick", [this](QAction*) {
        if (interfaceclass* settings = ui()) {
            settings->flags4 |= interfaceclass::Flags4AllColumns;
            settings->flags3 |= interfaceclass::Flags3ContentTypeColumn;
        }
        applyColumns();
    });
    // Differs from the All command only in Content Type, which is switched off here; since that
    // bit lives in flags3, it needs its own line.
    c.handle(u"LinksColumnsDefaultClick", [this](QAction*) {
        if (interfaceclass* settings = ui()) {
            settings->flags4 |= interfaceclass::Flags4AllColumns;
            settings->flags3 &= ~interfaceclass::Flags3ContentTypeColumn;
        }
        applyColumns();
    });
    // The results popup asks for the selected link's items as it opens on the Links sheet.
    if (context.features.results)
        context.features.results->insertLinkItems = [this](QMenu* menu) { return insertLinkItems(menu); };
    // Check marks are worked out each time the menu opens, because columns can also change by
    // dragging the header. The menu is the connection's context object, so the connection ends
    // with it.
    if (QMenu* columns = c.menu(u"LinksColumns"))
        QObject::connect(columns, &QMenu::aboutToShow, columns, [this] { LinksColumnsClick(); });
    if (QMenu* links = c.menu(u"ResultsPopupLinks"))
        QObject::connect(links, &QMenu::aboutToShow, links, [this] {
            if (QAction* item = commands->find(u"ResultsPopupShowOnlyBadLinks"))
                item->setChecked(ui() && (ui()->flags4 & interfaceclass::Flags4OnlyBadLinks));
            updateLinkCheckButtons();
        });
}

// Meant to be called once: every call adds another set of connections to the list, and a second
// set would run each handler twice.
void KyLinksFeature::hookViews()
{
    TResultsWindow* results = context.parts.resultsWindow;
    if (!results) return;
    KyResultsViews& views = results->views;
    QWidget* sheet = views.sheets[KyResultsViews::LinksSheet];
    auto* toolbar = context.frame.mainWindow().findChild<QToolBar*>(QStringLiteral("ResultsLinksToolbar"));
    // The toolbar starts out as one of the main window's and is moved only if it is not yet a
    // child of the sheet. It must leave the main window's layout before it gets a new parent.
    if (sheet && sheet->layout() && toolbar && toolbar->parentWidget() != sheet) {
        context.frame.mainWindow().removeToolBar(toolbar);
        toolbar->setParent(sheet);
        // The sheet's own layout holds its page: the toolbar goes over the list.
        if (QLayout* page = views.linksList ? views.linksList->parentWidget()->layout() : nullptr)
            if (auto* box = qobject_cast<QBoxLayout*>(page)) box->insertWidget(0, toolbar);
        // Needed because both removeToolBar and setParent leave the toolbar hidden.
        toolbar->show();
    }
    if (QTreeWidget* links = views.linksList) {
        QObject::connect(links, &QTreeWidget::itemSelectionChanged, links, [this] { LinksListViewSelectItem(); });
        QObject::connect(links, &QTreeWidget::itemDoubleClicked, links, [this] { LinksListViewDblClick(); });
        KyFormCommands::attachContextMenu(links, context.frame.mainWindow().findChild<QMenu*>(QStringLiteral("ResultsPopupMenu")));
        // A header emits sectionClicked only while its sections are clickable. The sorting itself
        // is done by the document record, not by the tree widget.
        links->header()->setSectionsClickable(true);
        QObject::connect(links->header(), &QHeaderView::sectionClicked, links, [this](int column) {
            if (fileinfoclass* document = activeDocument()) document->SortLinks(column, fileinfoclass::SortLinksColumnClick);
        });
    }
    if (KyStatusBar* bar = context.parts.HTMLStatusBar)
        bar->linksSummary = [](fileinfoclass* document) { document->updateStatusBar_Links(); };
    applyColumns();
    updateLinkCheckButtons();
}

// Null until the results window and its list exist, so callers test the result.
QTreeWidget* KyLinksFeature::list() const
{
    return context.parts.resultsWindow ? context.parts.resultsWindow->views.linksList : nullptr;
}

fileinfoclass* KyLinksFeature::activeDocument() const { return context.tabs.getActiveFileInfoClassPtr(); }

void KyLinksFeature::setStatus(const char16_t* text, unsigned int flags) { context.frame.setStatusBarText(text, flags); }

// Makes the Links sheet active, first switching its tab on if the settings hide it. The flag has
// to be set before updateView2, which rebuilds the tabs from the settings, and the sheet is
// activated last.
void KyLinksFeature::showLinksTab()
{
    KyResultsViews* views = context.parts.resultsWindow ? &context.parts.resultsWindow->views : nullptr;
    if (!views || views->activeSheet() == KyResultsViews::LinksSheet) return;
    interfaceclass* settings = ui();
    if (settings && !(settings->flags3 & interfaceclass::Flags3LinksTab)) {
        settings->flags3 |= interfaceclass::Flags3LinksTab;
        context.frame.updateView2(KyViewLayout::View2ResultsTabs);  // refreshes the shown tabs too
    }
    views->setActiveSheet(KyResultsViews::LinksSheet);
}

// ---- checks ----

void KyLinksFeature::updateLinkCheckButtons()
{
    // Start needs no running check thread and at least one link in the active document; Stop needs
    // a running thread, so the two are never enabled together. With 0 threads and 12 links Start
    // is on and Stop off; with 3 threads it is the reverse. Without the engine the items keep
    // their state.
    if (!commands || !QXEIsBound()) return;
    const int32_t running = QXEGetInteger3EZ(QXEGlobalIntLinkThreads);
    fileinfoclass* document = activeDocument();
    const bool canStart = running < 1 && document && document->getInteger(DocumentLinkCount) >= 1;
    for (const char16_t* name : {u"LinksPlayBtn", u"ResultsPopupCheckLinks"})
        if (QAction* item = commands->find(name)) item->setEnabled(canStart);
    for (const char16_t* name : {u"LinksStopBtn", u"ResultsPopupStopCheckingLinks"})
        if (QAction* item = commands->find(name)) item->setEnabled(running > 0);
}

void KyLinksFeature::LinksPlayBtnClick(QObject* sender)
{
    if (context.frame.shuttingDown()) return;
    // A pending cache reset is carried out on the open documents before the new check, and the
    // flag is cleared afterwards so it happens once per request. The automatic check calls
    // LinksPlayBtnClickAux directly and does not pass through here.
    if (QXEIsBound() && QXEGetFlag2(QXEGlobalWordControl, QXEControlLinkCacheReset)) {
        fileinfoclass::reset_ForLinkCacheReset(&context.frame.openDocuments());
        QXESetFlag2(QXEGlobalWordControl, QXEControlLinkCacheReset, 0);
    }
    LinksPlayBtnClickAux(sender, PlayFromCommand);
}

// PlayDone does not tell a caller that a check started: it is also returned when there is no
// document, no engine, a check already running or a job that failed.
int KyLinksFeature::LinksPlayBtnClickAux(QObject* sender, unsigned int flags)
{
    (void)sender;
    if (context.frame.shuttingDown()) return PlayShuttingDown;
    fileinfoclass* document = activeDocument();
    if (!document) return PlayDone;
    // For automatic checks linkCheckStopped means "leave this document alone": it is set below on
    // the first automatic attempt and also by the Stop command. PlayAgain overrides it.
    if ((flags & PlayAutomatic) && !(flags & PlayAgain) && document->linkCheckStopped) return PlayCheckedAlready;
    // PlayShowTabFirst wins over PlayStayOnTab. A command's 0x1 brings the tab forward, while the
    // idle pass's 0x6 leaves the user's tab as it is.
    if ((flags & PlayShowTabFirst) || !(flags & PlayStayOnTab)) showLinksTab();
    // Set before the steps that can fail or find nothing to do; otherwise every idle pass would
    // try the same document again.
    if (flags & PlayAutomatic) document->linkCheckStopped = true;
    document->update2(fileinfoclass::Update2LinkChecker);
    if (!QXEIsBound()) return PlayDone;
    if (flags & PlayAutomatic) {
        // With 0 unchecked and 3 bad links the check goes on if the configuration asks for bad
        // links to be rechecked, and returns PlayNothingToCheck if not. A negative getFlag result
        // counts as off.
        const bool checkBad = getFlag(KyOptionsSettings::editorConfiguration(), ConfigurationWordAutoCheck,
                                      ConfigurationAutoCheckBad) > 0;
        if (document->getInteger(DocumentNotCheckedLinks) < 1 && (!checkBad || document->getInteger(DocumentBadLinks) < 1))
            return PlayNothingToCheck;
    }
    // One check at a time: while threads are running a new request only refreshes the buttons.
    if (QXEGetInteger3EZ(QXEGlobalIntLinkThreads) >= 1) {
        updateLinkCheckButtons();
        return PlayDone;
    }
    const int64_t handle = getNewHandle(NewHandleJob);
    // Created only after the handle proved valid; from here on every early return releases the
    // job.
    if (handle < 0) return PlayDone;
    // The checker takes what it needs from the job when it starts: the handle is freed here.
    const QXEHandleGuard job(handle);
    if (setInteger(job.get(), QXEJobIntType, QXEJobTypeLinkCheck) < 0) return PlayDone;
    // The checker reports its progress to the editor's message window (none: no progress).
    const std::u16string window = QXEEditorMessageWindow && QXEEditorMessageWindow->isListening()
                                      ? QXEEditorMessageWindow->address()
                                      : std::u16string();
    // Both strings go in under the same index, so their order matters: the window's address first,
    // then the message to send to it.
    if (setString(job.get(), QXEJobTextAppendLines, window.c_str()) < 0) return PlayDone;
    if (setString(job.get(), QXEJobTextAppendLines, ProgressMessage) < 0) return PlayDone;
    const int64_t started = runJob(static_cast<QXEOwner>(context.frame.mainWindow().winId()),
                                   KyOptionsSettings::editorConfiguration(), job.get(), 0);
    if (started < 0) return PlayDone;
    setStatus(u"Checking links...", KyStatusBar::Plain);
    // Reads the engine's thread count again now that the job has been started.
    updateLinkCheckButtons();
    return PlayDone;
}

// Uses the automatic path without showing the tab, so an idle check never pulls the user away from
// another results sheet.
void KyLinksFeature::idleRefresh()
{
    if (context.frame.shuttingDown()) return;
    const interfaceclass* settings = ui();
    if (automaticChecksAllowed && settings && (settings->flags2 & interfaceclass::Flags2AutomaticLinkCheck))
        LinksPlayBtnClickAux(nullptr, PlayStayOnTab | PlayAutomatic);
}

void KyLinksFeature::LinksStopBtnClick()
{
    if (context.frame.shuttingDown()) return;
    showLinksTab();
    // Only raises a flag for the engine; nothing here waits for the threads, hence the wording of
    // the status text.
    if (QXEIsBound()) QXESetFlag2(QXEGlobalWordControl, QXEControlStopLinks, 1);
    setStatus(u"Stopping link check... please wait...", KyMainWindowStatus::StatusGreen);
    // Marks the document whose links the list shows, taken from the view's tag, which need not be
    // the active one. The mark keeps the automatic check from starting on it again.
    if (QTreeWidget* links = list())
        if (auto* shown = static_cast<fileinfoclass*>(KyResultsViews::viewTag(links))) shown->linkCheckStopped = true;
}

void KyLinksFeature::ResultsPopupResetLinkCacheClick()
{
    if (context.frame.shuttingDown() || !QXEIsBound()) return;
    // Touches only the engine's number; the open documents are reset later, when LinksPlayBtnClick
    // finds the engine's reset flag set.
    QXESetInteger3(QXEGlobalIntLinksToCheck, 0);
}

void KyLinksFeature::LinksNetworkOptionsBtnClick()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    KyDialogLaunchers::ShowValidatorOptions(&context.frame.mainWindow(), QXEOptionsLinkCheckingPage);
}

void KyLinksFeature::LinksHelpBtnClick()
{
    if (context.frame.shuttingDown() || !QXEIsBound()) return;
    QXEDisplayHelpW(static_cast<QXEOwner>(context.frame.mainWindow().winId()), QXEHelpTopic, HelpTopic, 0);
}

void KyLinksFeature::ResultsPopupShowOnlyBadLinksClick()
{
    if (context.frame.shuttingDown()) return;
    if (interfaceclass* settings = ui()) settings->flags4 ^= interfaceclass::Flags4OnlyBadLinks;
    // The mark is set from the stored bit, not left to the action's own toggling, so menu and
    // setting cannot drift apart.
    if (QAction* item = commands ? commands->find(u"ResultsPopupShowOnlyBadLinks") : nullptr)
        item->setChecked(ui() && (ui()->flags4 & interfaceclass::Flags4OnlyBadLinks));
    showLinksTab();
    // During startup the setting and tab are already changed, but refilling the results is left
    // out.
    if (!context.frame.isStartupComplete()) return;
    if (context.features.results)
        context.features.results->updateResults(nullptr,
                                                fileinfoclass::ResultsMoveToMarks | fileinfoclass::ResultsForce
                                                    | KyResultsFeature::ResultsAfterValidation
                                                    | fileinfoclass::ResultsRecountLinks,
                                                0);
    if (context.parts.activeEdit) context.parts.activeEdit->setFocus();
}

// ---- columns ----

void KyLinksFeature::UpdateLinkColumnFlags()
{
    // Goes the opposite way from applyColumns: the header's present state is written into the
    // settings. A column dragged to width 0 counts as hidden, so shrinking Bytes (column 5) to
    // nothing clears its bit.
    interfaceclass* settings = ui();
    QTreeWidget* links = list();
    if (!settings || !links) return;
    for (const ColumnBit& column : columnBits) {
        if (links->columnWidth(column.column) > 0 && !links->isColumnHidden(column.column))
            settings->*(column.word) |= column.bit;
        else
            settings->*(column.word) &= ~column.bit;
    }
}

void KyLinksFeature::LinksColumnsClick()
{
    // Must come before the marks are set, or a column the user has dragged shut would still appear
    // checked.
    UpdateLinkColumnFlags();
    const interfaceclass* settings = ui();
    for (const ColumnBit& column : columnBits)
        if (QAction* item = commands ? commands->find(column.item) : nullptr)
            item->setChecked(settings && (settings->*(column.word) & column.bit));
}

void KyLinksFeature::applyColumns()
{
    // Runs before the loop, so the loop has the last word on which columns are visible.
    context.frame.updateView2(KyViewLayout::View2LinksColumns);
    const interfaceclass* settings = ui();
    QTreeWidget* links = list();
    if (!settings || !links) return;
    for (const ColumnBit& column : columnBits) {
        const bool shown = (settings->*(column.word) & column.bit) != 0;
        links->setColumnHidden(column.column, !shown);
        // A column that is switched on but has no width would stay invisible, and
        // UpdateLinkColumnFlags would clear its bit when the menu next opens. The test follows
        // setColumnHidden because a hidden column reports width 0 whatever its real width. Column
        // 7, the comment, is exempt.
        if (shown && links->columnWidth(column.column) == 0 && column.column != 7)
            links->setColumnWidth(column.column, 100);
    }
}

// ---- exports ----

void KyLinksFeature::exportToTextFunction(unsigned int flags)
{
    if (context.frame.shuttingDown() || !(flags & ExportLinks) || !context.features.file) return;
    // Taken before the new tab is added, since activeDocument returns the new document afterwards.
    fileinfoclass* source = activeDocument();
    if (!source) return;
    AddNewFileTabArgsClass request;
    request.codepage = -1;
    if (context.features.file->addNewFileTab(request) < 0) return;
    fileinfoclass* target = activeDocument();
    if (!target || target == source) return;
    // An Untitled placeholder gives its tab to the new document and goes with it.
    PointerArrayManagerT<fileinfoclass>& open = context.frame.openDocuments();
    // The source may have been destroyed along with its tab, so its pointer is only compared with
    // the open documents and not dereferenced until it is found among them.
    bool sourceOpen = false;
    for (size_t i = 0; i < open.size() && !sourceOpen; ++i) sourceOpen = open.at(i) == source;
    if (!sourceOpen) return;
    // Translates this class's flags into the document record's own; the two sets are separate and
    // must not be passed through unchanged.
    unsigned int exportFlags = fileinfoclass::ExportLinksOn;
    if (flags & ExportBadOnly) exportFlags |= fileinfoclass::ExportLinksBadOnly;
    if (flags & ExportCsv) exportFlags |= fileinfoclass::ExportLinksCSV;
    source->exportLinks(target, exportFlags);
    if (context.parts.activeEdit) context.parts.activeEdit->setCursorPosition(0, 0);
}
