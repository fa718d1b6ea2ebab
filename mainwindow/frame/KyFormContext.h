// What a feature of the main window is given: the parts the features share (KyFormParts), the
// window's own services (KyFormFrame), its tab rows (KyFormTabs) and the other features.
#pragma once

#include "KyFormParts.h"
#include "KyMainWindowTabs.h"
#include "PointerArrayManagerT.h"

class KyEditView;
class KyTDInfo;
class QMainWindow;
class QTabBar;
class QWidget;
class fileinfoclass;
class tabinfoclass;

// The window's own services to its features.
class KyFormFrame {
public:
    virtual QMainWindow& mainWindow() = 0;
    // True while the program shuts down or the window is not ready: handlers do nothing then.
    virtual bool shuttingDown() const = 0;
    // The status bar and message function of the window (the core's flags).
    virtual void setStatusBarText(const char16_t* text, unsigned int flags) = 0;
    virtual int displayMessage(const char16_t* text, const char16_t* caption, unsigned int flags,
                               const char16_t* mainInstruction, KyTDInfo* info) = 0;
    virtual void updateCaption() = 0;
    // The frame's layout refresh (its flags).
    virtual void updateView(unsigned int flags) = 0;
    virtual int updateView2(unsigned int flags) = 0;
    virtual void updateStatusBarText() = 0;
    // The style refresh: asks for a restart when the chosen style differs from the one in force.
    virtual void updateStyles(unsigned int flags) = 0;
    // Loads the engine when none is loaded (see TQMVQEForm::loadDLL).
    virtual int loadDLL() = 0;
    // The edit view of the focused control, or null.
    virtual KyEditView* focusedEditView() const = 0;
    // The editor a command acts on, resolved once when the command starts and before any dialog
    // opens: the focused edit view of the window; while no widget of the program has the focus (a
    // dialog or tip has just closed, the window manager has not given it back yet) or a window of
    // its own (a tip) has it, the active pane's view; null while another control of the window has it.
    virtual KyEditView* commandEditor() const = 0;
    // ---- what the file commands need of the window ----
    // ---- what the validate and results commands need of the window ----
    // True once the window's first idle stage has run (the user interface is up).
    virtual bool isStartupComplete() const = 0;
    // The open documents (the run-time state's list, owned by the window).
    virtual PointerArrayManagerT<fileinfoclass>& openDocuments() = 0;
    // The toolbar and dock positions, stored with the interface settings; loaded once, again with
    // ToolbarPositionsReload.
    static constexpr unsigned int ToolbarPositionsReload = 0x2;
    virtual void saveToolbarPositions(int flags) = 0;
    virtual void loadToolbarPositions(unsigned int flags) = 0;

protected:
    ~KyFormFrame() = default;
};

// The window's tab rows and the current document.
class KyFormTabs : public KySelectTabFlags {
public:
    // The selection flags and answers are those of KySelectTabFlags.
    // Makes the document the selected tab of the tab control (null: the current one) and the
    // document its pane shows.
    virtual int selectTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags, unsigned int* io) = 0;
    virtual int selectTabWithIndex(QTabBar* tabControl, int index, unsigned int flags, unsigned int* io) = 0;
    // The tab row of the active pane, else pane 1's; its tab entry.
    virtual QTabBar* getCurrentTabControl() const = 0;
    virtual tabinfoclass* currentTabRecord() const = 0;
    // The document of the active editor pane, or null.
    virtual fileinfoclass* getActiveFileInfoClassPtr() const = 0;
    virtual int getFirstVisibleTabIndex(QTabBar* tabControl) const = 0;
    virtual int getLastVisibleTabIndex(QTabBar* tabControl) const = 0;
    // Gives every pane without a tab a placeholder Untitled document.
    virtual void updateTabControls() = 0;
    // The entry's view shows the document (nothing when either is null).
    virtual void setEditDocument(tabinfoclass* entry, fileinfoclass* document) = 0;
    // The first open document whose edit document the view shows; null for none.
    virtual fileinfoclass* getFileInfoClassForEdit(QWidget* view) const = 0;
    // The two tab-handling switches; setters answer the old state.
    virtual bool setTabChangeHandling(bool on) = 0;
    virtual bool setTabSelectionHandling(bool on) = 0;

protected:
    ~KyFormTabs() = default;
};

class KyFileFeature;
class KyEditFeature;
class KySearchFeature;
class KyViewFeature;
class KyResultsFeature;
class KyValidateFeature;
class KyToolsFeature;
class KySpellFeature;
class KyOptionsFeature;
class KyOutsideProgramsFeature;
class KyTagsFeature;
class KyPrintFeature;
class KyUpdateFeature;
class KyLinksFeature;
class KyHelpFeature;
class KyBrowserFeature;

// The window's features (owned by the window), in the order they register their commands.
struct KyFormFeatures {
    KyFileFeature* file = nullptr;
    KyEditFeature* edit = nullptr;
    KySearchFeature* search = nullptr;
    KyViewFeature* view = nullptr;
    KyResultsFeature* results = nullptr;
    KyValidateFeature* validate = nullptr;
    KyToolsFeature* tools = nullptr;
    KySpellFeature* spell = nullptr;
    KyOptionsFeature* options = nullptr;
    KyOutsideProgramsFeature* outside = nullptr;
    KyTagsFeature* tags = nullptr;
    KyPrintFeature* print = nullptr;
    KyUpdateFeature* update = nullptr;
    KyLinksFeature* links = nullptr;
    KyHelpFeature* help = nullptr;
    KyBrowserFeature* browser = nullptr;
};

struct KyFormContext {
    KyFormFrame& frame;
    KyFormTabs& tabs;
    KyFormParts& parts;
    KyFormFeatures& features;
};
