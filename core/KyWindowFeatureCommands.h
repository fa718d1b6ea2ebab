// What the queued commands (CommandArgumentStuff) ask of the main window's features: bringing it to
// the front, the option dialogs, the browser panel, the Links results and the file associations.
// The main window registers it (tests register fakes); without it those commands do nothing. Tips and the Batch Wizard window have roles of their own
// (KyWindowTips.h, KyBatchWizardOpener.h).
#pragma once

class KyWindowFeatureCommands {
public:
    // Flag of formStateStuff: restores, shows, raises and focuses the window.
    static constexpr unsigned int FormToFront = 0x1;
    // Flag of showValidatorOptions: opened from the command queue.
    static constexpr unsigned int ValidatorOptionsQueued = 0x1;
    // Pages of optionsEditorOptionsClickWork.
    static constexpr int EditorOptionsFirstPage = 0;
    static constexpr int EditorOptionsFileTypesPage = 1;
    // Flag of wbClickWork.
    static constexpr unsigned int BrowserClickFlag4 = 0x4;
    // Image index of updateLinksSheetImageIndex while links are checked; flags of updateLinksResults
    // once the check has finished.
    static constexpr int LinksSheetChecking = 2;
    // With LinksSheetChecking while the check goes on: links that have their outcome are not read again.
    static constexpr int LinksSheetSoFar = 0x4;
    static constexpr int LinksResultsFinished = 42;
    // Flag of restoreSourceViewer: the previous view-source editor comes back.
    static constexpr unsigned int SourceViewerRestore = 0x1;

    virtual ~KyWindowFeatureCommands() = default;

    virtual void formStateStuff(unsigned int flags) = 0;
    // The window that has the foreground now, and giving it back afterwards.
    virtual void* foregroundWindow() const = 0;
    virtual void setForegroundWindow(void* window) = 0;
    virtual void searchFindNextClick() = 0;
    // The engine's validator options dialog (ShowValidatorOptions(null, flags)).
    virtual void showValidatorOptions(unsigned int flags) = 0;
    virtual void optionsHTMLConfigurationEditorClick() = 0;
    // The Offline Mode command (the engine's offline flag turned over) and the flag now (a failed
    // read counts as set).
    virtual void optionsOfflineModeClick() = 0;
    virtual bool offlineMode() const = 0;
    // The About box over the owner window (a QWidget; null: the main window).
    virtual void helpAboutClick(void* owner) = 0;
    // The editor options dialog on the page.
    virtual void optionsEditorOptionsClickWork(int page) = 0;
    virtual void maximizeWebBrowserPanel() = 0;
    virtual void viewWebBrowserClick() = 0;
    virtual void wbClickWork(unsigned int flags) = 0;
    // The active document's Links sheet icon (fileinfoclass::updateResults_LinksSheetImageIndex),
    // its Links results (fileinfoclass::updateLinksResults) and the link-check buttons.
    virtual void updateLinksSheetImageIndex(int flags) = 0;
    virtual void updateLinksResults(int flags) = 0;
    virtual void updateLinkCheckButtons() = 0;
    // Removes the file associations; restores the previous view-source editor.
    virtual void deleteAssociationsFromRegistry() = 0;
    virtual void restoreSourceViewer(unsigned int flags) = 0;
};

// The registered feature commands when the caller runs on the registering thread, else null.
KyWindowFeatureCommands* KyGetWindowFeatureCommands();
