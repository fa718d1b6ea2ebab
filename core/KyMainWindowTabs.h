// Tab selection as the documents layer asks it of the main window: selecting a document's tab, the
// two tab-handling switches, the active document, which main sheet shows, and the window's lists of
// open documents and tab entries (the window owns both). Registered with the other roles of the
// window (KyMainWindowRoles.h); null without a main window (the documents layer then selects
// nothing and finds no open documents).
#pragma once

class QObject;
class fileinfoclass;
class tabinfoclass;
template <typename T>
class PointerArrayManagerT;

// The flags and answers of tab selection, shared by the window's roles that select tabs.
struct KySelectTabFlags {
    // Flags of selectTab and selectTabWithIndex.
    static constexpr unsigned int SelectCheckFileTime = 0x1;       // report-only file-change check
    static constexpr unsigned int SelectPageOnlyWhenSelected = 0x2;
    static constexpr unsigned int SelectNoPreview = 0x4;
    static constexpr unsigned int SelectNoActivate = 0x40;         // no page switch, no focus change
    static constexpr unsigned int SelectOfferReloadAll = 0x40000;  // the file-change check offers Reload All
    static constexpr unsigned int SelectQuiet = 0x1000;            // no status-bar refresh
    static constexpr unsigned int SelectTabMoved = 0x2000;         // the tab row has moved already
    static constexpr unsigned int SelectHide = 0x4000;             // hide the tab instead
    static constexpr unsigned int SelectWhileNested = 0x8000;
    static constexpr unsigned int SelectCountAsChange = 0x10000;
    static constexpr unsigned int SelectFirstTabBefore = 0x20000;
    // Answers of selectTab and selectTabWithIndex besides 0 and the negative failures.
    static constexpr int SelectChangedOnDisk = 1;
    static constexpr int SelectAlreadySelected = 2;
    static constexpr int SelectShuttingDown = 3;
    static constexpr int SelectNoTabs = 4;
    static constexpr int SelectNested = 5;
    static constexpr int SelectDisabled = 6;
    // Indexes of the main tab control (mainTabIndex).
    static constexpr int MainTabEditor = 0;
    static constexpr int MainTabPreview = 1;
    static constexpr int MainTabBrowser = 2;
    static constexpr int MainTabVerticalSplit = 3;
    static constexpr int MainTabHorizontalSplit = 4;
};

class KyMainWindowTabs : public KySelectTabFlags {
public:
    virtual ~KyMainWindowTabs() = default;

    // Selects the record's tab and shows its document in that pane; SelectDisabled while tab
    // handling is off, SelectNested while another selection runs (unless SelectWhileNested).
    virtual int selectTab(QObject* tabControl, fileinfoclass* record, unsigned int flags) = 0;
    // Selects the tab at index (past the end: the last; negative: the current or first); null
    // control: the current one. SelectDisabled while tab handling is off, SelectNoTabs without
    // tabs, -5 without control.
    virtual int selectTabWithIndex(QObject* tabControl, int index, unsigned int flags) = 0;
    // The two tab-handling switches (tab change, tab selection); each answers the old state.
    virtual bool setTabChangeHandling(bool on) = 0;
    virtual bool setTabSelectionHandling(bool on) = 0;
    // The document of the active editor pane, or null.
    virtual fileinfoclass* getActiveFileInfoClassPtr() const = 0;
    // The main page control shows its editors sheet; the main tab control's index.
    virtual bool isEditorsSheetActive() const = 0;
    virtual int mainTabIndex() const = 0;
    // The open documents and the tab entries (one per editor pane); null where the window keeps none.
    virtual PointerArrayManagerT<fileinfoclass>* documentRecords() const { return nullptr; }
    virtual PointerArrayManagerT<tabinfoclass>* tabRecords() const { return nullptr; }
};

// The registered main window's tabs role when the caller runs on the registering thread, else null.
KyMainWindowTabs* KyGetMainWindowTabs();
