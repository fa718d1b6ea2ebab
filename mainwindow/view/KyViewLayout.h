// KyViewLayout: the main window's layout refresh. The View and Options commands flip a bit of the
// interface option words and then call updateView (the layout: toolbars, docks, results window,
// status bar, full screen, split view, the editor panes' view settings) or updateView2 (a group of
// finer settings chosen by its flags). Also the toolbar toggles' check marks, the Document
// Structure and Open Documents windows and the window placement.
//
// Full screen keeps the window's dock and toolbar state and its geometry as they were on entering
// and puts them back on leaving; the option bits decide again what shows. Window updates are held
// while updateView changes many parts, so that they repaint once. User-interface thread only.
#pragma once

#include "KyFormContext.h"

#include <QByteArray>
#include <Qt>

#include <cstdint>
#include <memory>

class KyDocks;
class KyEditView;
class QAction;
class prgclass;

class KyViewLayout {
public:
    // ---- updateView's flags ----
    static constexpr unsigned int ViewKeepPlacement = 0x1;      // do not store the window placement
    static constexpr unsigned int ViewThenAllSettings = 0x2;    // finish with updateView2(View2All)
    static constexpr unsigned int ViewEditorOnly = 0x4;         // editor panes and check marks only
    static constexpr unsigned int ViewBrowserStays = 0x8;       // the browser does not navigate
    static constexpr unsigned int ViewKeepDocumentKind = 0x10;  // the active document keeps its kind
    static constexpr unsigned int ViewBrowserControls = 0x20;   // refresh the browser's controls

    // ---- updateView2's flags, in the order they apply ----
    static constexpr unsigned int View2All = 0x1;               // minimize buttons, then every group below
    static constexpr unsigned int View2AllGroups = 0x13FF89CE;
    static constexpr unsigned int View2ValidateModes = 0x20;
    static constexpr unsigned int View2Templates = 0x2000;
    static constexpr unsigned int View2OpenCaption = 0x10;
    static constexpr unsigned int View2RightMargin = 0x2;
    static constexpr unsigned int View2DocumentKinds = 0x4;
    static constexpr unsigned int View2Fonts = 0x8;
    static constexpr unsigned int View2FontsWide = 0x4000;      // with View2Fonts: option 2 too
    static constexpr unsigned int View2LineHighlighting = 0x80;
    static constexpr unsigned int View2Browser = 0x100;
    static constexpr unsigned int View2Placement = 0x800;
    static constexpr unsigned int View2ResultsTabs = 0x10000;
    static constexpr unsigned int View2Shortcuts = 0x40000;
    static constexpr unsigned int View2Menus = 0x80000;
    static constexpr unsigned int View2TabLook = 0x100000;
    static constexpr unsigned int View2ResultsFont = 0x200000;
    static constexpr unsigned int View2ToolbarLock = 0x400000;
    static constexpr unsigned int View2LinksColumns = 0x800000;
    static constexpr unsigned int View2LiveSpelling = 0x1000000;
    static constexpr unsigned int View2Repaint = 0x4000000;
    static constexpr unsigned int View2AllowDrag = 0x8000000;   // with View2ToolbarLock: draggable anyway
    static constexpr unsigned int View2Clipboard = 0x10000000;

    // program: the program object whose settings the layout reads (null: nothing applies);
    // startupTick: when the first idle stage ended (the docks' toolbar-move rule).
    KyViewLayout(KyFormContext context, prgclass* program, const int64_t& startupTick);
    ~KyViewLayout();
    KyViewLayout(const KyViewLayout&) = delete;
    KyViewLayout& operator=(const KyViewLayout&) = delete;
    KyDocks& docks() { return *docksPart; }

    void updateView(unsigned int flags);
    // 0 when run, 2 while the program shuts down.
    int updateView2(unsigned int flags);
    // Check marks and enabling of the View and Options items and toolbar toggles that exist.
    void updateCheckedMenuItems();
    // Stores the placement of a ready, visible, normal window (not in full screen).
    void saveFormPosition();
    void updateView_SplitView();
    void updateView_Window_DocumentStructure();
    void updateView_Window_OpenDocuments();
    // "(n) Open Documents" while the window shows.
    void updateView_OpenCaption();
    // The option bits on one editor view: view settings, gutter bars and wrap mode.
    void applyEditorSettings(KyEditView* view);

    bool inFullScreen() const { return fullScreen; }
    // Restores a saved dock and toolbar state as the layout's own change: no dock takes its
    // arriving size and no bit follows the visibility it sets. False for a state that is none.
    bool restoreWindowState(const QByteArray& state);

private:
    void enterFullScreen();
    void leaveFullScreen();
    // The toolbars, the Message Window and the dockable windows as their bits say.
    void applyPanels();
    // Message lines coloured: the option, and with Flags5 0x10000 only while the results window shows.
    void updateLineHighlighting();
    // The action of a name (null when no menu carries it).
    QAction* item(const char16_t* name) const;
    void check(const char16_t* name, bool on) const;

    KyFormContext context;
    prgclass* program;
    std::unique_ptr<KyDocks> docksPart;
    bool fullScreen = false;
    Qt::WindowStates stateBeforeFullScreen;
    QByteArray docksBeforeFullScreen;
    QByteArray geometryBeforeFullScreen;
};
