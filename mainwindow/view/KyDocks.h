// KyDocks: the main window's frame kept in shape: which dockable window each dock takes and at what
// size it arrives, the limits of the results splitter, the split positions stored in the
// settings, the toolbar lock, when a moved toolbar counts as moved, the visibility of toolbars and
// docks copied into their option bits, the main tab row following the main sheets, the Links
// list's column widths and the Validate button's fixed items.
//
// The docks of the frame are QMainWindow's dock areas: the editors' top, bottom, left and right
// docks are its four areas. The size rules are plain functions, so that their arithmetic is tested
// on its own. User-interface thread only.
#pragma once

#include "KyFormContext.h"

#include <QObject>
#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>

class KyActionRegistry;
class QDockWidget;
class QHeaderView;
class QMainWindow;
class QMenu;
class QWidget;
class prgclass;

class KyDocks {
public:
    // Where a window may be docked.
    enum class Site { MenuBar, EditorTop, EditorBottom, EditorLeft, EditorRight, EditorToolbar, ResultsLeft,
                      ResultsRight, LinksToolbar };
    // What is docked.
    enum class Window { WebBrowser, MessageWindow, Shell, EditorToolbar, LinksToolbar, Other };

    // Shares of the docking area a window arrives with.
    static constexpr double BrowserShare = 0.5;
    static constexpr double MessageShare = 0.15;
    static constexpr double OtherShare = 0.25;
    static constexpr double MenuBarShare = 0.25;
    static constexpr double ResultsDockShare = 0.25;
    // A window docked above or below the editors gets at least this (96 DPI), when the area has twice it.
    static constexpr int SmallestDockedHeight = 100;
    // The results window's height at 96 DPI: at least this, and at most this share of its area.
    static constexpr int SmallestResultsHeight = 200;
    static constexpr double LargestResultsShare = 0.85;
    // A toolbar moved this soon after the first idle stage ended was put there by the start-up.
    static constexpr int64_t ToolbarSettleMs = 3000;
    // The Links list's columns at 96 DPI (column 3 has none: it is never touched).
    static constexpr int LinksColumnCount = 8;
    static constexpr int LinksColumnDefaults[LinksColumnCount] = {50, 150, 200, -1, 100, 60, 150, 600};

    static bool accepts(Site site, Window window);
    // The docked size (height for the menu bar, top and bottom, else width) of an accepted window
    // arriving in a site whose area is clientWidth x clientHeight pixels at dpi; -1 for none.
    static int defaultDockedSize(Site site, Window window, int clientWidth, int clientHeight, int dpi);
    // The results window's height (96 DPI) kept within its limits in an area of area96.
    static int limitResultsHeight(int height96, int area96);
    // The width a Links column gets: 0 when hidden, a user's width kept, else the default at dpi;
    // -1 for a column that is never touched.
    static int linksColumnWidth(int column, bool shown, int width, int dpi);
    // Appends the Validate button's fixed items to the menu, after a separator: validate current,
    // validate all, the two Batch Wizard items, the style-sheet item when a topStyle command is
    // given (its program was found), and the default-mode submenu. Throws Exception "items already added" the second time
    // (formFlags remembers).
    static void addValidateItems(QMenu* menu, KyActionRegistry& actions, uint32_t& formFlags, QMenu* modeSubmenu,
                                 const std::function<void()>& topStyle);
    // Grows a shown dock to at least size96 (scaled) across its area.
    static void growToAtLeast(QMainWindow& window, QDockWidget* dock, int size96);

    KyDocks(KyFormContext context, prgclass* program, const int64_t& startupTick);

    // Binds the docks', toolbars' and splitters' signals and sets which areas each dock takes.
    void connectFrame();
    // A dock arrived in an area: an accepted window gets its default size.
    void dockArrived(QDockWidget* dock, Qt::DockWidgetArea area);
    // The area the docks and the editors share (client of the editors and their docks).
    QRect dockingArea() const;
    void EditorResultsSplitterMoved();
    void LMDEditsSplitterChange();
    // A toolbar moved: saved at the next five-minute tick, unless the start-up is still arranging
    // the toolbars (within ToolbarSettleMs of the first idle stage's end).
    void SPXToolbarMove();
    // A toolbar or dock shown or hidden by the user: its bit follows, then the layout.
    void partVisibilityChanged(QWidget* part);
    // The tab row follows the active sheet (editor 0, preview 1, browser 2).
    void MainPageControlChange();
    // The main sheet and the tab row brought in line with where the browser window is.
    void syncMainTabs();
    // Toolbars and docks movable unless locked (Flags4 0x4, once start-up stage 5 passed); force: movable.
    void updateView_ToolbarLock(bool force);
    void updateLinksColumns();
    static void updateLinksColumns(QHeaderView* header, uint32_t flags3, uint32_t flags4, int dpi);
    static Window windowOf(const QDockWidget* dock);

private:
    KyFormContext context;
    prgclass* program;
    const int64_t& startupTick;
    // The context of every connection made here: they end with this object.
    QObject receiver;
};
