// Docks, splitters, the toolbar lock and moves, the main tab row and the Validate button's fixed items.
#include "KyActionRegistry.h"
#include "KyException.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyClockService.h"
#include "KyResultsViews.h"
#include "KyWindowHelpers.h"
#include "KyWindowPlacement.h"
#include "TResultsWindow.h"

#include "KyDocks.h"

#include "KyBrowserFeature.h"
#include "KyViewLayout.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>

namespace {

// The flags4 bits that show the Links list's columns 0 .. 7; column 6 has flags3's
// Flags3ContentTypeColumn, column 3 none.
constexpr uint32_t LinksColumnBits[KyDocks::LinksColumnCount] = {interfaceclass::Flags4OrderColumn,
                                                                 interfaceclass::Flags4LinkColumn,
                                                                 interfaceclass::Flags4AbsoluteColumn,
                                                                 0,
                                                                 interfaceclass::Flags4TypeColumn,
                                                                 interfaceclass::Flags4BytesColumn,
                                                                 0,
                                                                 interfaceclass::Flags4CommentColumn};

// connectFrame tries these areas one by one to build the mask of areas a dock may enter.
constexpr Qt::DockWidgetArea Areas[] = {Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea, Qt::LeftDockWidgetArea,
                                        Qt::RightDockWidgetArea};

// Any value but top, bottom and left becomes the right dock, including NoDockWidgetArea, so
// dockArrived turns that one away before calling this.
KyDocks::Site siteOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::TopDockWidgetArea: return KyDocks::Site::EditorTop;
    case Qt::BottomDockWidgetArea: return KyDocks::Site::EditorBottom;
    case Qt::LeftDockWidgetArea: return KyDocks::Site::EditorLeft;
    default: return KyDocks::Site::EditorRight;
    }
}

bool isToolbar(KyDocks::Window window)
{
    return window == KyDocks::Window::EditorToolbar || window == KyDocks::Window::LinksToolbar;
}

// The main sheets by index, and the tab row's split views.
constexpr int EditorsSheet = 0;
// Sheets 0 to 2 have the same index in the page control and in the tab row, which lets the code
// pass one to the other. Tabs 3 and 4 exist in the tab row alone and both show sheet 0.
constexpr int PreviewSheet = 1;
constexpr int BrowserSheet = 2;
constexpr int VerticalSplitTab = 3;
constexpr int HorizontalSplitTab = 4;

}  // namespace

// ---- the rules ----

bool KyDocks::accepts(Site site, Window window)
{
    // The browser is refused by the menu bar, and a shell by the top and bottom. The toolbar and
    // results sites each take one kind of window. connectFrame turns these answers into the areas
    // Qt lets a dock enter.
    switch (site) {
    case Site::MenuBar: return window != Window::WebBrowser;
    case Site::EditorTop:
    case Site::EditorBottom: return window != Window::Shell;
    case Site::EditorLeft:
    case Site::EditorRight: return true;
    case Site::EditorToolbar: return window == Window::EditorToolbar;
    case Site::ResultsLeft:
    case Site::ResultsRight: return window == Window::MessageWindow;
    case Site::LinksToolbar: return window == Window::LinksToolbar;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return false;
}

int KyDocks::defaultDockedSize(Site site, Window window, int clientWidth, int clientHeight, int dpi)
{
    // Toolbars may be accepted by a site but still get -1, as they keep their own size.
    if (!accepts(site, window) || isToolbar(window)) return -1;
    switch (site) {
    case Site::MenuBar: return static_cast<int>(clientHeight * MenuBarShare);
    case Site::EditorTop:
    case Site::EditorBottom: {
        const double share = window == Window::WebBrowser      ? BrowserShare
                             : window == Window::MessageWindow ? MessageShare
                                                               : OtherShare;
        const int size = static_cast<int>(clientHeight * share);
        const int smallest = KyDPI::scaleFrom96(SmallestDockedHeight, dpi);
        // At 96 DPI a message window in an area 400 high would get 60 and is raised to 100. In an
        // area 160 high it keeps its 24, because 160 is less than twice the smallest height and a
        // raised dock would take over half of it.
        if (size < smallest && clientHeight >= KyDPI::scaleFrom96(2 * SmallestDockedHeight, dpi)) return smallest;
        return size;
    }
    case Site::EditorLeft:
    case Site::EditorRight:
        // Left and right docks take a share of the width, with no smallest size: the browser gets
        // 600 of 1200, another window 300.
        return static_cast<int>(clientWidth * (window == Window::WebBrowser ? BrowserShare : OtherShare));
    case Site::ResultsLeft:
    case Site::ResultsRight: return static_cast<int>(clientWidth * ResultsDockShare);
    default: return -1;
    }
}

int KyDocks::limitResultsHeight(int height96, int area96)
{
    // The lower limit is tested first. A height of 150 becomes 200; a height of 900 in an area of
    // 1000 is cut to 850.
    if (height96 < SmallestResultsHeight) return SmallestResultsHeight;
    return std::min(height96, static_cast<int>(LargestResultsShare * area96));
}

int KyDocks::linksColumnWidth(int column, bool shown, int width, int dpi)
{
    // Column 3 has the default -1 and leaves here, before its missing option bit could make it
    // look hidden.
    if (column < 0 || column >= LinksColumnCount || LinksColumnDefaults[column] < 0) return -1;
    if (!shown) return 0;
    // A width of 0 is what hiding left behind, so a column shown again falls through to its
    // default. Any other width is taken as the user's and kept.
    if (width != 0) return width;
    if (dpi == KyDPI::NormalDPI || dpi <= 0) return LinksColumnDefaults[column];
    // At 144 DPI column 0 gets 1.5 times 50, which is 75. A DPI of zero or less was already given
    // the unscaled default.
    return static_cast<int>(dpi / 96.0 * LinksColumnDefaults[column]);
}

void KyDocks::addValidateItems(QMenu* menu, KyActionRegistry& actions, uint32_t& formFlags, QMenu* modeSubmenu,
                               const std::function<void()>& topStyle)
{
    if (formFlags & KyFormParts::FormFlagValidateItemsBuilt) throw Exception(u"items already added");
    // Set before the menu is tested, so a call with a null menu also counts as the one allowed
    // call.
    formFlags |= KyFormParts::FormFlagValidateItemsBuilt;
    if (!menu) return;
    struct Item {
        const char16_t* name;
        const char* hint;
        const char* shortcut;
    };
    const Item items[] = {
        {u"validateCurrentItem", "Validate (check syntax) current document. (F6)", "F6"},
        {u"ToolsValidateAll", "Validate (check syntax) all open documents.", "Alt+F6"},
        {u"validateWithBatchItem", "Validate (check syntax) the current document using the Batch Wizard. (Shift+F2)",
         "Shift+F2"},
        {u"validateAllWithBatchItem", "Validate (check syntax) all open documents using the Batch Wizard.", "Alt+F2"},
    };
    // This separator also marks the end of the mode items: the Validate menu's rebuild deletes
    // everything in front of the first separator, so it must stay ahead of the fixed items.
    menu->addSeparator();
    for (const Item& row : items) {
        QAction* action = actions.find(row.name);
        if (!action) continue;
        action->setStatusTip(QString::fromLatin1(row.hint));
        // A key the action already has is kept; the table's key fills in just for an action
        // without one.
        if (action->shortcut().isEmpty()) action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        menu->addAction(action);
    }
    if (QAction* current = actions.find(u"validateCurrentItem"))
        if (QAction* button = actions.find(u"ValidateBigBtn")) current->setIcon(button->icon());
    // An empty function means that no style-sheet command was given, and then its separator is
    // left out too.
    if (topStyle) {
        menu->addSeparator();
        QAction* style = menu->addAction(QStringLiteral("Validate Style Sheet with TopStyle"));
        style->setObjectName(QStringLiteral("topStyleValidateItem"));
        style->setStatusTip(QStringLiteral("Validate the current style sheet with TopStyle (TopStyle must be installed)."));
        QObject::connect(style, &QAction::triggered, menu, topStyle);
    }
    if (modeSubmenu) {
        menu->addSeparator();
        modeSubmenu->menuAction()->setStatusTip(QStringLiteral("Set the default validation mode."));
        menu->addMenu(modeSubmenu);
    }
}

void KyDocks::growToAtLeast(QMainWindow& window, QDockWidget* dock, int size96)
{
    if (!dock) return;
    const int smallest = KyDPI::scale(&window, size96);
    // A floating dock is a window of its own and is resized directly. A docked one gets its size
    // from the main window's layout, so it has to go through resizeDocks.
    if (dock->isFloating()) {
        dock->resize(std::max(dock->width(), smallest), std::max(dock->height(), smallest));
        return;
    }
    // Width and height are tested apart, and a side that is already large enough is left as it is.
    if (dock->width() < smallest) window.resizeDocks({dock}, {smallest}, Qt::Horizontal);
    if (dock->height() < smallest) window.resizeDocks({dock}, {smallest}, Qt::Vertical);
}

// Docks are told apart by object name alone, so renaming one changes where it may dock and how
// large it arrives. A null dock or an unlisted name counts as Other.
KyDocks::Window KyDocks::windowOf(const QDockWidget* dock)
{
    const QString name = dock ? dock->objectName() : QString();
    if (name == QLatin1String("WebBrowserPanelSPX")) return Window::WebBrowser;
    if (name == QLatin1String("MessagePanelSPX")) return Window::MessageWindow;
    if (name == QLatin1String("Shell1DockablePanelSPX") || name == QLatin1String("Shell2DockablePanelSPX"))
        return Window::Shell;
    return Window::Other;
}

// ---- the frame ----

KyDocks::KyDocks(KyFormContext context, prgclass* program, const int64_t& startupTick)
    : context(context), program(program), startupTick(startupTick)
{
}

void KyDocks::connectFrame()
{
    QMainWindow& window = context.frame.mainWindow();
    KyFormParts& parts = context.parts;
    // Docks and toolbars are looked up once, among the window's direct children, so they must
    // exist before this call to be connected.
    for (QDockWidget* dock : window.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        // Starts empty and gains each accepted area: a shell ends with left and right, the browser
        // with all four.
        Qt::DockWidgetAreas allowed;
        for (Qt::DockWidgetArea area : Areas)
            if (accepts(siteOf(area), windowOf(dock))) allowed |= area;
        dock->setAllowedAreas(allowed);
        QObject::connect(dock, &QDockWidget::dockLocationChanged, &receiver,
                         [this, dock](Qt::DockWidgetArea area) { dockArrived(dock, area); });
        // A dock moved by hand is saved at the next five-minute tick (the start-up's own moves are
        // forgotten once the window is made).
        QObject::connect(dock, &QDockWidget::topLevelChanged, &receiver,
                         [this] { context.parts.formFlags |= KyFormParts::FormFlagToolbarMoved; });
        QObject::connect(dock, &QDockWidget::dockLocationChanged, &receiver,
                         [this] { context.parts.formFlags |= KyFormParts::FormFlagToolbarMoved; });
        QObject::connect(dock, &QDockWidget::visibilityChanged, &receiver, [this, dock] { partVisibilityChanged(dock); });
    }
    for (QToolBar* bar : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        QObject::connect(bar, &QToolBar::topLevelChanged, &receiver, [this] { SPXToolbarMove(); });
        QObject::connect(bar, &QToolBar::visibilityChanged, &receiver, [this, bar] { partVisibilityChanged(bar); });
    }
    if (parts.EditorResultsSplitter)
        QObject::connect(parts.EditorResultsSplitter, &QSplitter::splitterMoved, &receiver,
                         [this] { EditorResultsSplitterMoved(); });
    if (parts.LMDEditsSplitter)
        QObject::connect(parts.LMDEditsSplitter, &QSplitter::splitterMoved, &receiver, [this] { LMDEditsSplitterChange(); });
    if (parts.resultsWindow && parts.resultsWindow->views.structureSplitter)
        QObject::connect(parts.resultsWindow->views.structureSplitter, &QSplitter::splitterMoved, &receiver, [this] {
            QSplitter* splitter = context.parts.resultsWindow->views.structureSplitter;
            const QList<int> sizes = splitter->sizes();
            if (!context.frame.isStartupComplete() || !program || !program->interfaceRecord || sizes.size() < 2) return;
            // Stored as a whole percentage of the first pane, so it holds at any window size:
            // panes of 300 and 700 give 30.
            if (const int whole = sizes[0] + sizes[1]; whole > 0)
                program->interfaceRecord->structureSplitPosition = sizes[0] * 100 / whole;
        });
    if (parts.MainPageControl)
        QObject::connect(parts.MainPageControl, &QTabWidget::currentChanged, &receiver, [this] { MainPageControlChange(); });
}

QRect KyDocks::dockingArea() const
{
    QMainWindow& window = context.frame.mainWindow();
    QRect area = window.centralWidget() ? window.centralWidget()->geometry() : QRect();
    // Hidden docks take no room, and a floating dock's geometry is in screen coordinates, so
    // either would spoil the union.
    for (QDockWidget* dock : window.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (!dock->isHidden() && !dock->isFloating()) area |= dock->geometry();
    return area;
}

void KyDocks::dockArrived(QDockWidget* dock, Qt::DockWidgetArea area)
{
    // The layout's own moves (start-up, restored states, full screen) keep their sizes.
    if (!program || context.frame.shuttingDown() || !context.frame.isStartupComplete() || !dock
        || !program->runtime.viewUpdatesReady || area == Qt::NoDockWidgetArea)
        return;
    QMainWindow& window = context.frame.mainWindow();
    const Site site = siteOf(area);
    // The shares are taken of the editors and docks together. The central widget alone has already
    // given up the arriving dock's room and would make the result too small.
    const QRect client = dockingArea();
    const int size = defaultDockedSize(site, windowOf(dock), client.width(), client.height(), KyDPI::getDPI(&window));
    // Covers both -1, for a window without a docked size, and a share that comes to 0 in a tiny
    // area.
    if (size <= 0) return;
    // Top and bottom docks span the width, so their height is set; for the side docks it is the
    // width.
    const bool across = site == Site::EditorTop || site == Site::EditorBottom;
    window.resizeDocks({dock}, {size}, across ? Qt::Vertical : Qt::Horizontal);
}

void KyDocks::EditorResultsSplitterMoved()
{
    KyFormParts& parts = context.parts;
    if (!program || !program->interfaceRecord || context.frame.shuttingDown() || !parts.EditorResultsSplitter
        || !parts.ResultsPanel || parts.ResultsPanel->isHidden())
        return;
    QMainWindow& window = context.frame.mainWindow();
    const int dpi = KyDPI::getDPI(&window);
    const QWidget* whole = window.centralWidget() ? window.centralWidget() : parts.EditorResultsSplitter;
    // The limits are applied in 96 DPI units, and the height is stored in them, so the setting
    // keeps its meaning on a display with another scale.
    const int height = limitResultsHeight(KyDPI::scaleTo96(parts.ResultsPanel->height(), dpi),
                                          KyDPI::scaleTo96(whole->height(), dpi));
    program->interfaceRecord->horzSplit1Position = height;
    const int pixels = KyDPI::scaleFrom96(height, dpi);
    const QList<int> sizes = parts.EditorResultsSplitter->sizes();
    // The splitter is touched only when the limit changed the height or rounding moved it.
    if (sizes.size() != 2 || sizes[1] == pixels) return;
    const int total = sizes[0] + sizes[1];
    // The total is kept and the editors' pane takes the difference. At 96 DPI, a results pane
    // dragged to 100 of 600 is set back to 200, leaving 400 above it.
    parts.EditorResultsSplitter->setSizes({std::max(0, total - pixels), pixels});
}

void KyDocks::LMDEditsSplitterChange()
{
    QSplitter* splitter = context.parts.LMDEditsSplitter;
    if (!program || !program->interfaceRecord || !context.frame.isStartupComplete() || !splitter) return;
    const QList<int> sizes = splitter->sizes();
    // A second pane of size 0 is closed; storing then would replace the user's split with 100
    // percent.
    if (sizes.size() < 2 || sizes[1] == 0) return;
    if (const int whole = sizes[0] + sizes[1]; whole > 0)
        program->interfaceRecord->editorSplitPosition = sizes[0] * 100 / whole;
}

void KyDocks::SPXToolbarMove()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // startupTick is held by reference, so this reads its value at the time of the move, not the
    // one at construction.
    if (KyClockService::current().milliseconds() - startupTick > ToolbarSettleMs)
        context.parts.formFlags |= KyFormParts::FormFlagToolbarMoved;
}

void KyDocks::partVisibilityChanged(QWidget* part)
{
    if (!program || !program->interfaceRecord || !part || context.frame.shuttingDown()
        || !context.frame.isStartupComplete() || !program->runtime.viewUpdatesReady
        || !context.frame.mainWindow().isVisible())
        return;
    interfaceclass& ui = *program->interfaceRecord;
    // The member pointer lets one loop serve bits that live in different flag words of
    // interfaceclass.
    struct Bit {
        const char* name;
        uint32_t interfaceclass::*word;
        uint32_t bit;
    };
    static const Bit bits[] = {
        {"EditorToolbarSPX", &interfaceclass::flags2, interfaceclass::Flags2EditorToolbar},
        {"MessagePanelSPX", &interfaceclass::flags3, interfaceclass::Flags3MessageWindow},
        {"StructureDockablePanelSPX", &interfaceclass::flags3, interfaceclass::Flags3DocumentStructure},
        {"OpenDockablePanelSPX", &interfaceclass::flags3, interfaceclass::Flags3OpenDocumentsWindow},
        {"MainToolbarSPX", &interfaceclass::flags40, interfaceclass::Flags40MainToolbar},
        {"FileToolbarSPX", &interfaceclass::flags3, interfaceclass::Flags3FileToolbar},
        {"Shell1DockablePanelSPX", &interfaceclass::flags4, interfaceclass::Flags4Shell1},
        {"Shell2DockablePanelSPX", &interfaceclass::flags4, interfaceclass::Flags4Shell2},
    };
    const QString name = part->objectName();
    for (const Bit& row : bits) {
        if (name != QLatin1String(row.name)) continue;
        // isHidden is asked rather than the signal's argument, because Qt also reports a dock as
        // invisible when another tab covers it. Such a dock is not hidden and keeps its bit.
        const bool shown = !part->isHidden();
        // When the bit already agrees, nothing is written and updateView is not called, so a
        // change that the layout made from the bits does not set off another update.
        if (((ui.*row.word & row.bit) != 0) == shown) return;
        ui.*row.word = shown ? (ui.*row.word | row.bit) : (ui.*row.word & ~row.bit);
        // Runs after the bit is written, so the layout update works from the new state.
        context.frame.updateView(0);
        return;
    }
}

// ---- main sheets and the tab row ----

void KyDocks::MainPageControlChange()
{
    KyFormParts& parts = context.parts;
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !parts.MainPageControl
        || !parts.MainTabControl)
        return;
    const int sheet = parts.MainPageControl->currentIndex();
    // Also covers -1, which the page control gives when it has no page.
    if (sheet < EditorsSheet || sheet > BrowserSheet) return;
    // The split views show the editors' sheet: their tab stays.
    const int tab = parts.MainTabControl->currentIndex();
    if (sheet == EditorsSheet && (tab == VerticalSplitTab || tab == HorizontalSplitTab)) return;
    parts.MainTabControl->setCurrentIndex(sheet);
}

void KyDocks::syncMainTabs()
{
    KyFormParts& parts = context.parts;
    if (!program || !program->interfaceRecord || !parts.MainPageControl || !parts.MainTabControl
        || !parts.WebBrowserPanelSPX)
        return;
    QMainWindow& window = context.frame.mainWindow();
    QDockWidget* browser = parts.WebBrowserPanelSPX;
    // Read before anything below moves the tab row, since the browser-sheet case depends on which
    // tab was chosen.
    const int tab = parts.MainTabControl->currentIndex();
    // The tab row follows here: it must not move the browser window again.
    const QSignalBlocker quiet(parts.MainTabControl);
    // Order matters: the browser leaves its sheet before the editors' sheet is selected. The page
    // control's signals are not blocked, so MainPageControlChange may run in between.
    auto toEditors = [this, &parts] {
        // A browser window left on a sheet goes back among the docks, off.
        if (context.features.browser) context.features.browser->leaveSheet(false);
        parts.MainPageControl->setCurrentIndex(EditorsSheet);
        // Needed as well as the sheet change, because MainPageControlChange leaves a split tab
        // selected.
        parts.MainTabControl->setCurrentIndex(0);
    };
    // The browser window shown on the current sheet: the tab row names that sheet.
    const int sheet = parts.MainPageControl->currentIndex();
    if ((sheet == PreviewSheet || sheet == BrowserSheet)
        && browser->parentWidget() == parts.MainPageControl->currentWidget()
        && (program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser) && !browser->isHidden()) {
        parts.MainTabControl->setCurrentIndex(sheet);
        return;
    }
    // Elsewhere the browser sheet has nothing to show.
    if (sheet == BrowserSheet) {
        // With a split tab chosen the row and the sheet are left alone; otherwise both return to
        // the editors.
        if (tab != VerticalSplitTab && tab != HorizontalSplitTab) toEditors();
        return;
    }
    // A browser left on its sheet while the editors show asks for no split view either.
    if (context.features.browser && context.features.browser->isWBDockedInTab()) return;
    // A hidden browser window asks for no split view.
    if (!(program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser) || browser->isHidden()) return;
    // A floating browser shares no space with the editors, so neither split tab fits.
    if (browser->isFloating()) {
        toEditors();
        return;
    }
    // A browser docked on the right selects tab 3 and one at the bottom tab 4. In the left or top
    // area the tab row stays as it is.
    const Qt::DockWidgetArea area = window.dockWidgetArea(browser);
    if (area == Qt::RightDockWidgetArea) parts.MainTabControl->setCurrentIndex(VerticalSplitTab);
    else if (area == Qt::BottomDockWidgetArea) parts.MainTabControl->setCurrentIndex(HorizontalSplitTab);
}

// ---- toolbar lock and Links columns ----

void KyDocks::updateView_ToolbarLock(bool force)
{
    if (!program || !program->interfaceRecord) return;
    // The start-up arranges the toolbars until stage 5; the lock holds after it.
    const bool locked = !force && (program->interfaceRecord->flags4 & interfaceclass::Flags4ToolbarsLocked)
                        && (context.parts.formFlags & KyFormParts::FormFlagStage5Passed);
    // The lock reaches just the toolbars that are direct children of the window; docks are not
    // changed here.
    for (QToolBar* bar : context.frame.mainWindow().findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        bar->setMovable(!locked);
}

void KyDocks::updateLinksColumns()
{
    if (!program || !program->interfaceRecord) return;
    // Without the Links list (the Links tab comes later) there is nothing to size.
    auto* list = context.frame.mainWindow().findChild<QTreeView*>(QStringLiteral("LinksListView"));
    if (!list) return;
    updateLinksColumns(list->header(), program->interfaceRecord->flags3, program->interfaceRecord->flags4,
                       KyDPI::getDPI(list));
}

void KyDocks::updateLinksColumns(QHeaderView* header, uint32_t flags3, uint32_t flags4, int dpi)
{
    if (!header) return;
    // Stops at the shorter of the two counts, so a header with fewer columns is not indexed past
    // its end.
    for (int column = 0; column < LinksColumnCount && column < header->count(); ++column) {
        // Column 6 takes its bit from flags3 because its entry in LinksColumnBits is 0. Column 3
        // comes out as not shown, which does no harm since linksColumnWidth answers -1 for it
        // first.
        const bool shown = column == 6 ? (flags3 & interfaceclass::Flags3ContentTypeColumn) != 0
                                       : (flags4 & LinksColumnBits[column]) != 0;
        // The present width goes in and decides the result. At 96 DPI, column 4 at 0 becomes 100
        // when shown, while a width of 130 stays 130.
        const int width = linksColumnWidth(column, shown, header->sectionSize(column), dpi);
        // A width of 0 is written as well, as that is how a column is hidden; just -1 leaves the
        // section alone.
        if (width >= 0) header->resizeSection(column, width);
    }
}
