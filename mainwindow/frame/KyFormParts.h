// KyFormParts: the parts of the main window that its features share: the toolbars, panels, tab
// rows and editor panes, the results window, the docks and the status bar (all owned by the window
// through Qt), the action registry, and the state the frame and the features both read.
#pragma once

#include "KyActionRegistry.h"
#include "KySuspendGuard.h"

#include <cstdint>
#include <memory>

class KyEditDocument;
class KyEditView;
class KyEditorPane;
class KyStatusBar;
class QDockWidget;
class QSplitter;
class QTabBar;
class QTabWidget;
class QToolBar;
class QWidget;
class TResultsWindow;

struct KyFormParts {
    // ---- bits of formFlags ----
    static constexpr uint32_t FormFlagValidateItemsBuilt = 0x8;   // the Validate button's fixed items exist
    static constexpr uint32_t FormFlagEngineOptionsBuilt = 0x10;  // the engine-options menu got its submenu
    static constexpr uint32_t FormFlagLiveSpellingPaused = 0x40;
    static constexpr uint32_t FormFlagStage5Passed = 0x200;
    static constexpr uint32_t FormFlagToolbarsLoaded = 0x400;
    static constexpr uint32_t FormFlagToolbarMoved = 0x800;

    explicit KyFormParts(QObject* owner);
    ~KyFormParts();
    KyFormParts(const KyFormParts&) = delete;
    KyFormParts& operator=(const KyFormParts&) = delete;

    QToolBar* MainToolbarSPX = nullptr;
    QToolBar* FileToolbarSPX = nullptr;
    QToolBar* EditorToolbarSPX = nullptr;
    QSplitter* EditorResultsSplitter = nullptr;
    QWidget* MainPanel = nullptr;
    QWidget* ResultsPanel = nullptr;
    QTabBar* MainTabControl = nullptr;
    QTabWidget* MainPageControl = nullptr;
    QSplitter* LMDEditsSplitter = nullptr;
    KyEditorPane* pane1 = nullptr;
    KyEditorPane* pane2 = nullptr;
    KyEditView* LMDEdit1 = nullptr;
    KyEditView* LMDEdit2 = nullptr;
    TResultsWindow* resultsWindow = nullptr;
    QDockWidget* MessagePanelSPX = nullptr;
    QDockWidget* OpenDockablePanelSPX = nullptr;
    QDockWidget* StructureDockablePanelSPX = nullptr;
    QDockWidget* Shell1DockablePanelSPX = nullptr;
    QDockWidget* Shell2DockablePanelSPX = nullptr;
    QDockWidget* WebBrowserPanelSPX = nullptr;
    KyStatusBar* HTMLStatusBar = nullptr;
    KyActionRegistry actions;

    KyEditView* activeEdit = nullptr;
    std::unique_ptr<KyEditDocument> MasterEditDocument;
    std::unique_ptr<KyEditDocument> structureEditDocument;
    uint32_t formFlags = 0;
    uint64_t idleCount = 0;
    int pasteTipCount = 0;
    KySuspendCounters suspendCounters;
    int busyCounter1 = 0;
    int busyCounter2 = 0;
};
