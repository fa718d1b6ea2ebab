// The results window's side of the main window: when its views are refreshed, showing and hiding
// it and its optional tabs (View > Windows), the tab change, the active message and the Message
// Window with its lock; and message navigation: jumps from the results views with their de-bounce,
// the next and previous message and results sheet, the line colours and flashes of the editor and
// structure views, and clicks in the Document Structure. Every handler does nothing while the
// window shuts down; those that need the ready flag nothing before the first idle stage.
// User-interface thread.
//
// Files: KyResultsFeature.cpp the commands and the results window; KyMessageNavigation.cpp the
// views' events, jumps, the next and previous message and sheet; KyLineHighlighting.cpp the line
// colours, flash lines and structure views; KyResultsPopup.cpp the results popup menu, the
// engine's per-message options and the message exports.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"
#include "PointerArrayManagerT.h"

#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>

class FlashLineClass;
class KyEditView;
class QAbstractItemView;
class QAction;
class QMenu;
class QModelIndex;
class QObject;
class fileinfoclass;
class interfaceclass;
class msginfoclass;

class KyResultsFeature : public KyFormFeature {
public:
    // updateResults' flags as a validation's refresh passes them.
    static constexpr unsigned int ResultsAfterValidation = 0x4;
    // Jumps go through one de-bounce: within JumpRepeatMs of the last jump only another message
    // jumps. A message found by a text search has its jump dated SearchedMessageLeadMs early, so
    // that selecting it again soon searches on.
    static constexpr int64_t JumpRepeatMs = 750;
    static constexpr int64_t SearchedMessageLeadMs = 500;

    explicit KyResultsFeature(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;

    // ---- the results window (KyResultsFeature.cpp) ----
    // Refreshes the results views of a document (null: the active one).
    void updateResults(fileinfoclass* document, unsigned int flags, unsigned int jumpFlags);
    // show 1 shows, 0 hides, -1 keeps; flag 1 applies the state even when it does not change.
    void updateResultsView(int show, unsigned int flags);
    void updateResultsWindowVisibleTabs();
    // The message selected in the active results sheet, or null.
    msginfoclass* getActiveMsgInfoPtr() const;
    // Asks the user when the Message Window is locked; ticking the box clears the lock.
    bool canCloseMessageWindow();
    void ResultsPageControlChange();
    void ResultsPageControlClose(int index);
    void ResultsTabPopupHideResultsWindowClick();
    void ViewWindowsResultsClick();
    void ViewWindowsResultsWindowTabsPopup();
    void ViewResultsPagesWarningsClick();
    // The other optional tabs by their item's name: toggles the bit, then refreshes the visible tabs.
    void ViewResultsPagesClick(const char16_t* itemName);
    void ViewResultsTabsAllClick();
    void ViewFocusResultsWindowClick();
    void ViewMessageClick();
    void ResultsPopupOptionsAlwaysShowMsgWindowClick();
    QMenu* resultsWindowTabsMenu = nullptr;
    int linksTabActivations = 0;
    bool scratchPadsReady = false;

    // ---- the results window's own options (KyResultsOptions.cpp) ----
    void registerOptionCommands(KyFormCommands& commands);
    // Flips bit of the interface word, checks item from the new state and refreshes the view
    // (View2 flags; 0 for none).
    void toggleResultsOption(uint32_t interfaceclass::*word, uint32_t bit, const char16_t* item, unsigned int view2);
    void HideResultsWindowClick();
    void ResultsTabsPopupPopup(QMenu* menu);

    // ---- message navigation (KyMessageNavigation.cpp) ----
    // Goes to a message. Null with 0x10: the message of a view: 0x2 the active sheet's, else 0x1
    // the Grouped tree's, 0x4 the CSS tree's, 0x20 the Access tree's; 0x40: the Line list's selected
    // item wins. 0x8: quietly (the Message Window only, the caret stays).
    void updateForSelectedMessage(const msginfoclass* message, unsigned int flags);
    // The de-bounced jump of a document (null: nothing) to a message; flags as the record's.
    void goToMessage(fileinfoclass* document, const msginfoclass* message, unsigned int flags);
    // A click in a message list or tree: 0x1 single click, 0x2 double click or Enter.
    // Flags of messageClick: a single click (the editor takes the focus when the option says so), or
    // a double click or Enter (the editor takes the focus).
    static constexpr unsigned int ClickSingle = 0x1;
    static constexpr unsigned int ClickFocusEditor = 0x2;
    void messageClick(QObject* sender, unsigned int flags);
    // Selects the next message of the active results sheet (the selection jumps): 0x2 errors and
    // warnings only; 0x4, 0x8, 0x10, 0x20 first make the Main, Grouped, CSS or Access sheet active
    // when shown; 0x40 leaves the keyboard focus. Never validated: validates instead.
    void ViewNextMessageAux(QObject* sender, unsigned int flags);
    // The same in one message list or tree; 0 moved or nothing to do, 1 no messages, -1 no view.
    int ViewNextMessageAux(QAbstractItemView* view, unsigned int flags);
    int ViewPreviousMessageAux(QAbstractItemView* view);
    void ViewNextMessageClick(QObject* sender);
    void ViewPreviousMessageClick(QObject* sender);
    // The next or previous results sheet; with the results window hidden, shows it.
    void ViewNextResultsPageClick();
    void ViewPreviousResultsPageClick();
    // The results views' events (connectMessageNavigation binds them); a row is its index in the
    // view's model (invalid: none).
    void ResultsListViewSelectItem(QObject* sender, const QModelIndex& item);
    void ResultsListViewClick(QObject* sender);
    void ResultsListViewDblClick(QObject* sender);
    void ResultsTreeViewChange(QObject* sender, const QModelIndex& node);
    void ResultsTreeViewClick(QObject* sender);
    void ResultsTreeViewNewDblClick(QObject* sender);
    // Enter acts as a double click; Ctrl+C copies the selected message alone. True: key taken.
    bool ResultsViewKeyPress(QAbstractItemView* view, int key, Qt::KeyboardModifiers modifiers);
    void setLastSearchedMessage(const msginfoclass* message) { searchedMessage = message; }
    // Binds the results views, the panes and the structure views (construction); lets go of the
    // flash lines (destruction, before the documents go).
    void connectMessageNavigation();
    // Binds the results views not bound yet (again when the results window makes its deferred ones).
    void hookResultsViews();
    void releaseMessageNavigation();
    const msginfoclass* lastJumpMessage = nullptr;  // not owned
    const msginfoclass* searchedMessage = nullptr;  // not owned: written by the record's text search
    int64_t lastJumpTick = 0;                       // documents' clock, ms
    // The result lastJumpMessage came from: a new result's message may reuse a freed one's address.
    int64_t lastJumpResults = -1;

    // ---- line colours (KyLineHighlighting.cpp) ----
    // Pushes a view's line colours (message lines while lineHighlightActive, its own flash), and
    // starts the time of a flash it shows; run before each paint of the view.
    void EditGetLineAttributes(KyEditView* view);
    // The structure views: their flash only.
    void StructureEditGetLineAttributes(KyEditView* view);
    // A click in a structure view: the active pane's caret to the source of the clicked line.
    void StructureEdit2MouseUp(KyEditView* view);
    // Message lines are coloured while the editor option is on and, with Flags5 0x10000, the
    // results window is shown; a change re-colours both panes.
    void update_LineHighlighting();
    bool lineHighlightActive = false;
    struct FlashLinesDeleter {
        void operator()(PointerArrayManagerT<FlashLineClass>* list) const;
    };
    // The flash lines while the window lives (installed in FlashLineClass).
    std::unique_ptr<PointerArrayManagerT<FlashLineClass>, FlashLinesDeleter> flashLines;

    // ---- the results popup menu and message options (KyResultsPopup.cpp) ----
    // formFlags: the message-change tip was shown in this run.
    static constexpr uint32_t FormFlagMessageChangeTip = 0x2000;
    // The results popup opens: the link-check items, Validate, the link items, Message Options.
    void ResultsPopupMenuPopup(QMenu* menu);
    // "&Message Options" opens: the flag items of the active message, the disable and type items.
    void ResultsPopupMessageOptionsClick();
    // "&Other Options" and "&Links" open: their check marks from the settings.
    void ResultsPopupOptionsClick();
    void ResultsPopupChangeToErrorClick(QAction* sender);
    void ResultsPopupDisableMessageUsingIDClick(QAction* sender);
    void ResultsPopupDisableMessageUsingExactMatchClick(QAction* sender);
    // A flag item: enable (true) or disable the tag-name program flag the item carries.
    void ResultsPopupMenuFlagClick(QAction* sender, bool enable);
    void ResultsPopupHelpFlagClick(QAction* sender);
    void ResultsPopupFlagOptionsClick();
    void ResultsListClearClick();
    void ResultsListRefreshClick();
    // The active document's messages to the clipboard (fileinfoclass::Export* flags).
    void copyMessagesToClipboard(uint32_t exportFlags);
    // Flags of exportToTextFunction: ExportFileLinks the links (the Links tab's exports), else the
    // messages; ExportFileXml or ExportFileCsv the form, else text.
    static constexpr unsigned int ExportFileLinks = 0x1;
    static constexpr unsigned int ExportFileXml = 0x4;
    static constexpr unsigned int ExportFileCsv = 0x20;
    static constexpr unsigned int ExportFileMessages = 0x40;
    // Opens a new document named "messageexport.txt" (.xml, .csv) with the active document's
    // messages and asks where to save it. 0 done; -1 no active document, or the new tab failed.
    int exportToTextFunction(QObject* sender, unsigned int flags);
    void showTip_MessageChange();
    // What the popup shows for the selected link on the Links tab (its items first, true when it
    // added any); the links' commands install it. Empty: no link items.
    std::function<bool(QMenu* menu)> insertLinkItems;

private:
    void registerPopupCommands(KyFormCommands& commands);
    // The results window's signals and event filters.
    void connectResultsWindow();
    // The next (1) or previous (-1) results sheet, or the results window shown.
    void stepResultsPage(int direction);
    // The first activation of the Scratch sheet: both pads become writable and, when the options
    // keep scratch pads, show their files (then, and only when every file that exists was read,
    // volatileclass::FlagScratchPadsLoaded allows saving them); the splitter takes its position.
    void setUpScratchPad();

    KyFormContext context;
};
