// Message navigation: the binding of the results views, jumps from them with their de-bounce, their
// events, and the next and previous message and sheet of the results window.
#include "FlashLineClass.h"
#include "GlobalConfigClass.h"
#include "KyClockService.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyResultsViews.h"
#include "KyServices.h"
#include "KyWindowHelpers.h"
#include "QXEBinding.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "msginfoclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

#include "KyEventHook.h"
#include "KyFormCommands.h"
#include "KyResultsFeature.h"
#include "KyValidateFeature.h"
#include "TResultsWindow.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <utility>
#include <vector>

namespace {

using Sheet = KyResultsViews::Sheet;

// Reads as 0 while there is no program object or no settings record, so an option tested through
// it counts as switched off.
uint32_t flags2()
{
    return prg && prg->interfaceRecord ? prg->interfaceRecord->flags2 : 0;
}

// The views are the message lists (model views) and the QTreeWidgets of the Line list and the
// trees: all are walked through their models.
const msginfoclass* navigatedMessageOf(const QModelIndex& row)
{
    return static_cast<const msginfoclass*>(KyResultsViews::rowData(row));
}

// Null counts as neither kind, so the filtered walk in ViewNextMessageAux steps over rows that
// have no message data.
bool isErrorOrWarning(const msginfoclass* message)
{
    return message && (message->type == msginfoclass::TypeError || message->type == msginfoclass::TypeWarning);
}

QModelIndex selectedItem(const QAbstractItemView* view)
{
    return KyResultsViews::selectedRow(view);
}

// The test for a null view comes first because a tree that does not exist yet is null too, and the
// two would compare equal.
bool isTree(const KyResultsViews& views, const QObject* view)
{
    return view && (view == views.groupedTree || view == views.styleTree || view == views.accessibilityTree);
}

// A tree's selected node below the top level (top-level nodes are categories) carries a message.
const msginfoclass* nodeMessage(const QAbstractItemView* tree)
{
    // With nothing selected the index is invalid, and so is its parent. No selection therefore
    // gives null, just as a category does.
    const QModelIndex node = selectedItem(tree);
    return node.parent().isValid() ? navigatedMessageOf(node) : nullptr;
}

// A sheet can lack a tab, which shows as a negative index, or have one that is hidden. Either way
// the walk must not switch to it.
bool sheetShown(const KyResultsViews& views, Sheet sheet)
{
    const int index = views.tabIndex(sheet);
    return index >= 0 && views.pageControl->isTabVisible(index);
}

// Every node under parent, parents before their children.
void treeNodes(const QAbstractItemModel* model, const QModelIndex& parent, std::vector<QModelIndex>& nodes)
{
    const int count = model->rowCount(parent);
    for (int row = 0; row < count; ++row) {
        const QModelIndex node = model->index(row, 0, parent);
        nodes.push_back(node);
        // Recursing straight after the push puts a node's children before its next sibling:
        // categories A and B with messages a1, a2 and b1 come out as A, a1, a2, B, b1.
        treeNodes(model, node, nodes);
    }
}

// Next and previous do not jump themselves. Making the row current also selects it, and the
// selectionChanged connection made in hookResultsViews then goes to the message. A row that is
// already selected sends no change and so starts no jump.
void selectRow(QAbstractItemView* view, const QModelIndex& row)
{
    view->setCurrentIndex(row);
    view->scrollTo(row);
}

// The rows a walk goes through (column 0): a tree's nodes in order, a list's rows.
std::vector<QModelIndex> walkRows(const QAbstractItemView* view, bool tree)
{
    std::vector<QModelIndex> rows;
    const QAbstractItemModel* model = view->model();
    // A view without a model yields no rows, which the callers report as having no messages.
    if (!model) return rows;
    if (tree) {
        // The invalid index stands for the root, so the list begins with the first category.
        treeNodes(model, QModelIndex(), rows);
        return rows;
    }
    const int count = model->rowCount();
    rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        rows.push_back(model->index(row, 0));
    return rows;
}

// The place of the selected row among the rows; their count when none is selected.
size_t rowIndex(const std::vector<QModelIndex>& rows, const QModelIndex& selected)
{
    // With five rows and the third selected the result is 2; with none selected the loop does not
    // run and the result is 5. Whole indexes are compared, so the selected one must be in column 0
    // like the rows from walkRows.
    size_t at = rows.size();
    for (size_t i = 0; selected.isValid() && i < rows.size(); ++i)
        if (rows[i] == selected) at = i;
    return at;
}

// The 1 becomes the callers' own result for an empty view. They return -1 when there is no view to
// walk, and 0 otherwise.
int showNoMessages(KyFormFrame& form)
{
    form.displayMessage(u"There are no messages available.", u"Quillmark: No Messages", 2, u"No messages available.",
                        nullptr);
    return 1;
}

}  // namespace

// ---- binding ----

void KyResultsFeature::connectMessageNavigation()
{
    // The list is created and installed before the views are bound, because their key hook does
    // nothing while flashLines is null. The feature keeps ownership; install is given a plain
    // pointer, which releaseMessageNavigation takes back before the list is freed.
    flashLines.reset(new FlashLineClass::List(true));
    FlashLineClass::install(flashLines.get());
    hookResultsViews();
    // The colours are pushed before each paint: the control asks nobody while it paints.
    for (KyEditView* view : {context.parts.LMDEdit1, context.parts.LMDEdit2}) {
        // The hook sits on the viewport because a scrolling Qt widget receives its paint events
        // there. It returns false so that the control still paints after its colours are set.
        new KyEventHook(view->viewport(), [this, view](QEvent* event) {
            if (event->type() == QEvent::Paint) EditGetLineAttributes(view);
            return false;
        });
    }
    update_LineHighlighting();
}

// May be called again whenever the results window has made more views. Views bound earlier are
// skipped, so no signal gets connected twice.
void KyResultsFeature::hookResultsViews()
{
    QMainWindow* window = &context.frame.mainWindow();
    KyResultsViews& views = context.parts.resultsWindow->views;
    // Each view once: the results window may make some of its views later.
    auto firstHook = [](QObject* view) {
        // A null view is left unmarked, so a later call binds it once it exists. The mark is a
        // property of the view itself, so it goes away with the view.
        if (!view || view->property("NavigationHooked").toBool()) return false;
        view->setProperty("NavigationHooked", true);
        return true;
    };
    // Releasing the navigation disconnects signals but leaves these hooks in place. The test of
    // flashLines is what makes them inert afterwards, as the list is reset there.
    auto keys = [this](QAbstractItemView* view) {
        new KyEventHook(view, [this, view](QEvent* event) {
            if (event->type() != QEvent::KeyPress || !flashLines) return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            return ResultsViewKeyPress(view, key->key(), key->modifiers());
        });
    };
    // A selection change, a click on a row and a double click, whether the view is a model list
    // or a QTreeWidget (whose item signals come from these).
    using Change = void (KyResultsFeature::*)(QObject*, const QModelIndex&);
    using Click = void (KyResultsFeature::*)(QObject*);
    // The helpers are captured by reference, which holds because bind is called only inside this
    // function. The connected lambdas live longer and so copy the view and the method pointers.
    // Each connection names the main window as its context object, which is how
    // releaseMessageNavigation finds it again.
    auto bind = [this, window, &firstHook, &keys](QAbstractItemView* view, Change change, Click click,
                                                  Click doubleClick) {
        if (!firstHook(view)) return;
        // The view needs its model before this point. Qt gives a view a new selection model when a
        // model is set, and this connection would stay with the old one. The handler gets the row
        // selected now, or an invalid index when the selection was cleared.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, window,
                         [this, view, change] { (this->*change)(view, selectedItem(view)); });
        QObject::connect(view, &QAbstractItemView::clicked, window, [this, view, click] { (this->*click)(view); });
        QObject::connect(view, &QAbstractItemView::doubleClicked, window,
                         [this, view, doubleClick] { (this->*doubleClick)(view); });
        keys(view);
        KyFormCommands::attachContextMenu(view, window->findChild<QMenu*>(QStringLiteral("ResultsPopupMenu")));
    };
    // The Line list is a QTreeWidget, but its rows carry messages at the top level, so it is bound
    // to the list handlers and not to those for trees.
    QAbstractItemView* const lists[] = {views.resultsList, views.errorsList, views.warningsList, views.lineList};
    for (QAbstractItemView* list : lists)
        bind(list, &KyResultsFeature::ResultsListViewSelectItem, &KyResultsFeature::ResultsListViewClick,
             &KyResultsFeature::ResultsListViewDblClick);
    QAbstractItemView* const trees[] = {views.groupedTree, views.accessibilityTree, views.styleTree};
    for (QAbstractItemView* tree : trees)
        bind(tree, &KyResultsFeature::ResultsTreeViewChange, &KyResultsFeature::ResultsTreeViewClick,
             &KyResultsFeature::ResultsTreeViewNewDblClick);
    for (KyEditView* view : {views.structureEdit, views.structureEdit2}) {
        if (!firstHook(view)) continue;
        new KyEventHook(view->viewport(), [this, view](QEvent* event) {
            if (event->type() == QEvent::Paint) StructureEditGetLineAttributes(view);
            // The control placed its caret when the button went down.
            if (event->type() == QEvent::MouseButtonRelease) StructureEdit2MouseUp(view);
            return false;
        });
    }
    update_LineHighlighting();
}

// Undoes connectMessageNavigation for the views' signals, the installed list and the remembered
// messages. The views themselves stay, and so do their event hooks.
void KyResultsFeature::releaseMessageNavigation()
{
    // The views may still change while the window goes; nothing of theirs reaches it any more.
    QMainWindow* window = &context.frame.mainWindow();
    // Without a results window there is nothing to disconnect, but the steps after this block must
    // still run.
    if (context.parts.resultsWindow) {
        const KyResultsViews& views = context.parts.resultsWindow->views;
        QAbstractItemView* const hooked[] = {views.resultsList, views.errorsList,  views.warningsList,
                                             views.lineList,    views.groupedTree, views.accessibilityTree,
                                             views.styleTree};
        for (QAbstractItemView* view : hooked) {
            if (!view) continue;
            // Two calls are needed because the clicks come from the view and the selection changes
            // from its selection model. Only connections that have the main window as receiver are
            // cut; Qt's own links between view and model remain.
            QObject::disconnect(view, nullptr, window, nullptr);
            if (view->selectionModel()) QObject::disconnect(view->selectionModel(), nullptr, window, nullptr);
        }
    }
    // Uninstalled first and freed second, so that the installed pointer does not outlive the list.
    // The message pointers are cleared as well, so a later message is not compared with a stale
    // address.
    FlashLineClass::install(nullptr);
    flashLines.reset();
    lastJumpMessage = nullptr;
    searchedMessage = nullptr;
}

// ---- jumps ----

void KyResultsFeature::goToMessage(fileinfoclass* document, const msginfoclass* message, unsigned int flags)
{
    // All jumps from the results views end here. A call without an open document is dropped and
    // leaves the remembered jump as it was.
    if (!document) return;
    // A signed clock: the searched message's earlier date stays in order near the clock's start.
    const int64_t now = KyClockService::current().milliseconds();
    // Clicking a row sends a selection change and then a click, both for the same message. The
    // first one jumps; the second arrives within JumpRepeatMs and is dropped.
    const bool recent = now - lastJumpTick < JumpRepeatMs;
    // The document's results value is compared too, so the same pointer counts as a new jump once
    // that value has changed.
    const bool same = message == lastJumpMessage && document->results == lastJumpResults;
    // Within the time limit only a repeat is dropped, so a different message, or null after a
    // message, goes through at once. After the limit a null message is dropped, while the same
    // message may be gone to again.
    if (recent ? same : message == nullptr) return;
    // Set anew before every jump, since goToMessage is passed no view and the active editor may
    // have changed since the last one.
    fileinfoclass::activeView = context.parts.activeEdit;
    document->goToMessage(message, flags);
    lastJumpMessage = message;
    lastJumpResults = document->results;
    // Dating the jump back by SearchedMessageLeadMs ends the repeat limit that much sooner for the
    // searched message. The null test is needed because searchedMessage is null when there is
    // none, and a null jump would otherwise match it.
    lastJumpTick = message && message == searchedMessage ? now - SearchedMessageLeadMs : now;
}

// Picks the message and hands it to goToMessage. Bit 0x10 allows a lookup when the message is
// null, and 0x2, 0x1, 0x4 and 0x20, tested in that order, then name the view to ask. Without 0x10
// a null message stays null, which is the case for a tree's category. Bit 0x8 becomes the jump
// flag 1.
void KyResultsFeature::updateForSelectedMessage(const msginfoclass* message, unsigned int flags)
{
    if (context.frame.shuttingDown() || !context.parts.resultsWindow) return;
    const KyResultsViews& views = context.parts.resultsWindow->views;
    const msginfoclass* chosen = message;
    if (!chosen && (flags & 0x10)) {
        if (flags & 0x2)
            chosen = getActiveMsgInfoPtr();
        else if (flags & 0x1)
            chosen = nodeMessage(views.groupedTree);
        else if (flags & 0x4)
            chosen = nodeMessage(views.styleTree);
        else if (flags & 0x20)
            chosen = nodeMessage(views.accessibilityTree);
    }
    if (flags & 0x40) {
        // The Line list's own selection takes precedence over the message passed in, which stays
        // when nothing is selected there.
        if (const QModelIndex item = selectedItem(views.lineList); item.isValid()) chosen = navigatedMessageOf(item);
    }
    goToMessage(context.tabs.getActiveFileInfoClassPtr(), chosen, (flags & 0x8) ? 1 : 0);
}

// Serves single clicks, double clicks and Enter. The focus step at the end runs even when the row
// has no message or the jump failed.
void KyResultsFeature::messageClick(QObject* sender, unsigned int flags)
{
    if (!sender || context.frame.shuttingDown() || !context.frame.isStartupComplete()
        || !context.parts.resultsWindow)
        return;
    auto* view = qobject_cast<QAbstractItemView*>(sender);
    const msginfoclass* message = !view                                              ? nullptr
                                  : isTree(context.parts.resultsWindow->views, view) ? nodeMessage(view)
                                                                                     : navigatedMessageOf(selectedItem(view));
    if (message && context.tabs.getCurrentTabControl()) {
        try {
            goToMessage(context.tabs.getActiveFileInfoClassPtr(), message, 0);
        } catch (...) {
            // A click never fails: the place simply is not shown.
        }
    }
    // The focus moves after the jump. A double click or Enter always asks for it; a single click
    // does so only when the user's option is set.
    if ((flags & ClickFocusEditor) || ((flags & ClickSingle) && (flags2() & interfaceclass::Flags2SingleClickFocus)))
        KySetFocus_Pure(context.parts.activeEdit);
}

// ---- the views' events ----

void KyResultsFeature::ResultsListViewSelectItem(QObject* sender, const QModelIndex& item)
{
    if (context.frame.shuttingDown() || !item.isValid() || !context.parts.resultsWindow) return;
    const KyResultsViews& views = context.parts.resultsWindow->views;
    // The results list gives 0x2, the Line list 0x40, and the errors and warnings lists 0. A call
    // without a sender adds 0x8, which reaches the document as jump flag 1.
    unsigned int flags = sender == views.resultsList ? 0x2 : sender == views.lineList ? 0x40 : 0;
    if (!sender) flags |= 0x8;
    updateForSelectedMessage(navigatedMessageOf(item), flags);
}

// Qt sends a click for the first press of a double click as well, so this runs before
// ResultsListViewDblClick. The repeat test in goToMessage absorbs the second jump.
void KyResultsFeature::ResultsListViewClick(QObject* sender)
{
    messageClick(sender, ClickSingle);
}
void KyResultsFeature::ResultsListViewDblClick(QObject* sender)
{
    messageClick(sender, ClickFocusEditor);
}
void KyResultsFeature::ResultsTreeViewClick(QObject* sender)
{
    messageClick(sender, ClickSingle);
}
void KyResultsFeature::ResultsTreeViewNewDblClick(QObject* sender)
{
    messageClick(sender, ClickFocusEditor);
}

void KyResultsFeature::ResultsTreeViewChange(QObject* sender, const QModelIndex& node)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !node.isValid()) return;
    // A category passes null without 0x10, so no message is looked up for it. A call without a
    // sender gives 0x9, which is 0x1 plus the 0x8 for jump flag 1.
    updateForSelectedMessage(node.parent().isValid() ? navigatedMessageOf(node) : nullptr, sender ? 0x1 : 0x9);
}

bool KyResultsFeature::ResultsViewKeyPress(QAbstractItemView* view, int key, Qt::KeyboardModifiers modifiers)
{
    if (!view || context.frame.shuttingDown()) return false;
    // Qt reports the main key as Return and the one on the keypad as Enter.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        messageClick(view, ClickFocusEditor);
        return true;
    }
    // Ctrl must be down and Alt must not, which also excludes AltGr where it is reported as
    // Ctrl+Alt. Shift is masked out, so Ctrl+Shift+C copies too.
    if (key != Qt::Key_C || (modifiers & (Qt::ControlModifier | Qt::AltModifier)) != Qt::ControlModifier) return false;
    // Only the message the view shows selected, whichever message was gone to last.
    fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    const msginfoclass* message =
        isTree(context.parts.resultsWindow->views, view) ? nodeMessage(view) : navigatedMessageOf(selectedItem(view));
    if (document && message && message->document == document) {
        // The message becomes the current one first because exportMessages is not told which
        // message is meant. It remains current afterwards.
        document->currentMessage = const_cast<msginfoclass*>(message);
        document->exportMessages(nullptr, 8);
    }
    // The key counts as handled even when nothing was exported; otherwise the view's own Ctrl+C
    // would copy the text of its current cell.
    return true;
}

// ---- next and previous message ----

void KyResultsFeature::ViewNextMessageClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // The flags hold no sheet bit, so the step stays on the active sheet if that has messages.
    // Without 0x2 it stops at messages of every type, and without 0x40 the editor gets the focus.
    ViewNextMessageAux(sender, 0x1);
}

void KyResultsFeature::ViewPreviousMessageClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !context.parts.resultsWindow)
        return;
    KyResultsViews& views = context.parts.resultsWindow->views;
    // Twice at most: another sheet switches to Main once.
    for (int round = 0; round < 2; ++round) {
        fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
        if (!document) return;
        // At -1 a validation is started instead of a step. The method then returns, so the step
        // itself is not made.
        if (document->getInteger(8) == -1) {
            context.features.validate->ValidateIt(sender, nullptr, -1, KyValidateFeature::ValidateActive);
            return;
        }
        switch (views.activeSheet()) {
        case KyResultsViews::MainSheet: ViewPreviousMessageAux(views.resultsList); return;
        case KyResultsViews::ErrorsSheet: ViewPreviousMessageAux(views.errorsList); return;
        case KyResultsViews::WarningsSheet: ViewPreviousMessageAux(views.warningsList); return;
        case KyResultsViews::GroupedSheet: ViewPreviousMessageAux(views.groupedTree); return;
        case KyResultsViews::StylesSheet: ViewPreviousMessageAux(views.styleTree); return;
        case KyResultsViews::AccessibilitySheet: ViewPreviousMessageAux(views.accessibilityTree); return;
        // Reached from the Line, Links, Structure and Scratch sheets. Main is made active before
        // the refresh, and the second round then steps through its list.
        default: views.setActiveSheet(KyResultsViews::MainSheet); document->updateResults(0x11);
        }
    }
}

void KyResultsFeature::ViewNextMessageAux(QObject* sender, unsigned int flags)
{
    // This overload settles which sheet to walk and passes its view to the other one, which makes
    // the step. A caller should give one sheet bit at most: with both 0x4 and 0x8 the rounds would
    // go back and forth between Main and Grouped.
    if (context.frame.shuttingDown() || !context.parts.resultsWindow) return;
    KyResultsViews& views = context.parts.resultsWindow->views;
    static const struct {
        unsigned int flag;
        Sheet sheet;
    } asked[] = {{0x4, KyResultsViews::MainSheet},
                 {0x8, KyResultsViews::GroupedSheet},
                 {0x10, KyResultsViews::StylesSheet},
                 {0x20, KyResultsViews::AccessibilitySheet}};
    // A sheet asked for, then Main for a sheet without messages: three rounds at most.
    for (int round = 0; round < 3; ++round) {
        fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
        if (!document) return;
        if (document->getInteger(8) == -1) {
            // Of the caller's flags only 0x40 is passed on, the bit that keeps the focus out of
            // the editor when a step is made.
            context.features.validate->ValidateIt(sender, nullptr, -1,
                                                  (flags & 0x40) | KyValidateFeature::ValidateActive);
            return;
        }
        bool switched = false;
        for (const auto& a : asked) {
            // A hidden sheet is passed over and the active one is used instead. With 0x8 while
            // Links is active, the first round switches to Grouped and the second walks its tree.
            if (!(flags & a.flag) || !sheetShown(views, a.sheet) || views.activeSheet() == a.sheet) continue;
            views.setActiveSheet(a.sheet);
            document->updateResults(0x11);
            switched = true;
            break;
        }
        if (switched) continue;
        switch (views.activeSheet()) {
        case KyResultsViews::MainSheet: ViewNextMessageAux(views.resultsList, flags); return;
        case KyResultsViews::ErrorsSheet: ViewNextMessageAux(views.errorsList, flags); return;
        case KyResultsViews::WarningsSheet: ViewNextMessageAux(views.warningsList, flags); return;
        case KyResultsViews::GroupedSheet: ViewNextMessageAux(views.groupedTree, flags); return;
        case KyResultsViews::StylesSheet: ViewNextMessageAux(views.styleTree, flags); return;
        case KyResultsViews::AccessibilitySheet: ViewNextMessageAux(views.accessibilityTree, flags); return;
        default: views.setActiveSheet(KyResultsViews::MainSheet); document->updateResults(0x11);
        }
    }
}

int KyResultsFeature::ViewNextMessageAux(QAbstractItemView* view, unsigned int flags)
{
    if (!view || !context.parts.resultsWindow) return -1;
    const bool tree = isTree(context.parts.resultsWindow->views, view);
    const std::vector<QModelIndex> rows = walkRows(view, tree);
    if (rows.empty()) return showNoMessages(context.frame);
    // With five rows, selected row 2 leads to 3, and row 4 wraps to 0. With no selection the place
    // is 5, which also gives 0, so the walk starts at the top.
    const size_t at = rowIndex(rows, selectedItem(view));
    const bool wraps = at + 1 >= rows.size();
    size_t target = wraps ? 0 : at + 1;
    if (tree) {
        // Past the last node the first (a category) is taken, from the top; otherwise the next message.
        if (!wraps) {
            // In A, a1, a2, B, b1 the step from a2 lands on category B and moves on to b1. If only
            // categories follow, the walk returns to the first node.
            while (target < rows.size() && !rows[target].parent().isValid())
                ++target;
            if (target == rows.size()) target = 0;
        }
        if (target == 0) view->scrollToTop();
    }
    if (flags & 0x2) {
        // The search runs from the target to the last row and does not wrap. If no error or
        // warning is found, the selection and the focus stay as they are.
        while (target < rows.size() && !isErrorOrWarning(navigatedMessageOf(rows[target])))
            ++target;
        if (target == rows.size()) return 0;
    }
    selectRow(view, rows[target]);
    // Selecting the row has already started the jump, so the editor gets the focus with its new
    // place shown.
    if (!(flags & 0x40)) KySetFocus_Pure(context.parts.activeEdit);
    return 0;
}

int KyResultsFeature::ViewPreviousMessageAux(QAbstractItemView* view)
{
    if (!view || !context.parts.resultsWindow) return -1;
    const bool tree = isTree(context.parts.resultsWindow->views, view);
    const std::vector<QModelIndex> rows = walkRows(view, tree);
    if (rows.empty()) return showNoMessages(context.frame);
    const size_t at = rowIndex(rows, selectedItem(view));
    const size_t last = rows.size() - 1;
    // With five rows, row 3 leads to 2, while row 0 and no selection both lead to 4.
    size_t target = at == rows.size() || at == 0 ? last : at - 1;
    // In A, a1, a2, B, b1 the step from b1 passes over B to a2. From a1 only A lies before, so the
    // last node is taken. The index is unsigned, so it is compared before it is decremented and
    // the loop ends after node 0.
    if (tree && at != rows.size()) {
        // The nearest message before, down to the first node; none: the last node.
        size_t i = target + 1;
        target = last;
        while (i-- > 0) {
            if (rows[i].parent().isValid()) {
                target = i;
                break;
            }
        }
    }
    selectRow(view, rows[target]);
    KySetFocus_Pure(context.parts.activeEdit);
    return 0;
}

// ---- results sheets ----

namespace {

// Goes to the nearest visible and enabled tab in the given direction, past either end. No pages,
// or just one, means no step.
void stepSheet(QTabWidget* pages, int direction)
{
    const int count = pages ? pages->count() : 0;
    for (int step = 1; step < count; ++step) {
        // Adding the count keeps the index from going negative: from tab 0 of 8 in direction -1,
        // the remainder is -1, and adding 8 gives 7. The steps stop short of the count, so the
        // current tab is not tried again.
        const int index = ((pages->currentIndex() + direction * step) % count + count) % count;
        if (pages->isTabVisible(index) && pages->isTabEnabled(index)) {
            pages->setCurrentIndex(index);
            return;
        }
    }
}

}  // namespace

void KyResultsFeature::ViewNextResultsPageClick()
{
    stepResultsPage(1);
}

void KyResultsFeature::ViewPreviousResultsPageClick()
{
    stepResultsPage(-1);
}

void KyResultsFeature::stepResultsPage(int direction)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !context.parts.resultsWindow)
        return;
    // While the window is hidden the command just shows it and keeps the current tab. The next
    // call makes the step.
    if (context.parts.ResultsPanel->isHidden()) {
        prg->interfaceRecord->flags40 |= interfaceclass::Flags40ResultsWindow;
        context.frame.updateView(0);
        return;
    }
    stepSheet(context.parts.resultsWindow->views.pageControl, direction);
}
