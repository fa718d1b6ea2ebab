// What the application core asks of the editor's main window. The main window implements this and
// registers itself once it exists; without one (qmvcmd, tests) the core shows its messages as task
// dialogs without an owner.
#pragma once

#include <cstdint>
#include <functional>

class KyTDInfo;
class QObject;
class QWidget;
class fileinfoclass;
class msginfoclass;
class StrStore;
class StrStoreEx;
struct KyFont;

class KyMainWindowLink {
public:
    virtual ~KyMainWindowLink() = default;

    // True when the main window is the application's active window.
    virtual bool isActiveForm() const = 0;
    // The application's active window (the owner of a new dialog), or null.
    virtual QWidget* activeForm() const = 0;
    // The main window's message function: flag 1 error, 2 information, 8 warning, 4 a Yes/No
    // question; 0x100 no status-bar echo, 0x200 no dialog; 0x400 return the answer.
    virtual int displayMessage(const char16_t* text, const char16_t* caption, unsigned int flags,
                               const char16_t* mainInstruction, KyTDInfo* info) = 0;

    // The main window's status bar: flag 2 an error (bold, red), 4 green, 8 blue, 0x20 markup tags
    // removed first, 0x100 also the window caption.
    virtual void setStatusBarText(const char16_t* text, unsigned int flags)
    {
        (void)text;
        (void)flags;
    }
    // True once the main window's first idle stage has run (the user interface is up).
    virtual bool isStartupComplete() const { return false; }
    // The main window's busy counters (raised while an engine dialog is open or shut-down runs):
    // their sum, 0 when idle.
    virtual int busyCount() const { return 0; }
    // The DPI of the main window's screen.
    virtual int currentDPI() const { return 96; }
    // The point size of the main window's font.
    virtual int fontPointSize() const { return 9; }

    // ---- shut-down (ShutdownFunction.h); the defaults are those of a window without the part ----
    // Adds delta to both busy counters; sets both to value.
    virtual void addToBusyCounters(int delta) { (void)delta; }
    virtual void setBusyCounters(int value) { (void)value; }
    virtual void stopDynamicHelpTimer() {}
    virtual void stopBrowserRefreshTimer() {}
    virtual void hideMainWindow() {}
    virtual void deleteTipWindow() {}
    // Frees the update check's HTTP client and the quick update check with its client.
    virtual void freeUpdateCheckClients() {}
    virtual bool isUpdateDownloading() const { return false; }
    virtual void abortUpdateDownload() {}
    // The application window as the engine knows it (QXEOwner), 0 when none.
    virtual uintptr_t applicationWindow() const { return 0; }
    // The font of the editor view that last had the focus; false when there is none.
    virtual bool lastFocusedViewFont(KyFont& font) const
    {
        (void)font;
        return false;
    }
    // Closes the documents (flags as the document commands take them); 1 when the user cancelled.
    virtual int closeAllFiles(unsigned int flags)
    {
        (void)flags;
        return 0;
    }
    virtual void saveLastOpenFiles(unsigned int flags) { (void)flags; }
    // Records the window's placement in the run-time state.
    virtual void saveFormPosition() {}
    virtual void saveToolbarPositions(int flags) { (void)flags; }
    // Deletes the dynamic-help objects and their timer.
    virtual void deleteDynamicHelp() {}
    // The find dialog's option values as a number list into options (unchanged without a dialog).
    virtual void saveSearchDialogOptions(StrStoreEx& options) { (void)options; }
    virtual void saveSearchReplaceStrings(int flags) { (void)flags; }
    virtual void cleanUp() {}
    // Disables the window and its menu bar, detaches the editor views' line events and deletes the
    // editor options dialog.
    virtual void disableForShutdown() {}
    // Waits up to ms for input and lets the application process its events.
    virtual void waitForInput(int ms) { (void)ms; }
    virtual void UpdateLinkColumnFlags() {}
    // The column widths of shell list 1 or 2 into widths; false when the list does not exist.
    virtual bool shellListColumnWidths(int list, StrStoreEx& widths)
    {
        (void)list;
        (void)widths;
        return false;
    }
    // Deletes the flash lines and the browser, clears the documents' undo snapshots and saves the
    // scratch pads.
    virtual void releaseForShutdown() {}
    // The results panel's height in the window's pixels; false when the panel is hidden.
    virtual bool resultsPanelHeight(int& height) const
    {
        (void)height;
        return false;
    }
    virtual bool isMaximized() const { return false; }
    // The window's current placement string (saveFormStuff); false when it cannot be taken.
    virtual bool currentPlacement(StrStoreEx& placement)
    {
        (void)placement;
        return false;
    }
    // The drop window's position; false when there is no drop window.
    virtual bool dropWindowPosition(int& top, int& left) const
    {
        (void)top;
        (void)left;
        return false;
    }
    // The selected folders of the two shell trees; false when there are no shell trees.
    virtual bool selectedFolders(StrStore& first, StrStore& second) const
    {
        (void)first;
        (void)second;
        return false;
    }
    // The structure and scratch-pad splitter positions; false when there are no such splitters.
    virtual bool splitterPositions(int& structure, int& scratchPad) const
    {
        (void)structure;
        (void)scratchPad;
        return false;
    }

    // ---- documents ----
    // Takes an editor document that is no longer wanted onto the deferred-deletion list, which the
    // idle clean-up empties by calling dispose (after pointing any view that still shows document
    // elsewhere). False when the window keeps no such list: the caller disposes of it at once.
    virtual bool deferDeletion(void* document, std::function<void()> dispose)
    {
        (void)document;
        (void)dispose;
        return false;
    }

    // ---- documents, tabs and results (the documents layer calls these) ----
    // Each default does nothing and answers as a window without that part would.

    // selectTab(tab control, record, flags, out): selects the record's tab and shows its document
    // in that pane; 6 while tab handling is off, 5 while another selection runs (unless 0x8000).
    virtual int selectTab(QObject* tabControl, fileinfoclass* record, unsigned int flags)
    {
        (void)tabControl;
        (void)record;
        (void)flags;
        return 0;
    }
    // Selects the tab at index (past the end: the last; negative: the current or first); null
    // control: the current one. 6 while tab handling is off, 4 without tabs, -5 without control.
    virtual int selectTabWithIndex(QObject* tabControl, int index, unsigned int flags)
    {
        (void)tabControl;
        (void)index;
        (void)flags;
        return 0;
    }
    // The two tab-handling switches (tab change, tab selection); setters answer the old state.
    virtual bool setTabChangeHandling(bool on)
    {
        (void)on;
        return true;
    }
    virtual bool setTabSelectionHandling(bool on)
    {
        (void)on;
        return true;
    }
    // Searches in the active editor view: flag 1 a new search, 2 a regular expression, 4 case
    // ignored. lastPattern is the record's last pattern (a repeat continues with the next match).
    virtual void search(StrStore& lastPattern, const char16_t* pattern, unsigned int flags)
    {
        (void)lastPattern;
        (void)pattern;
        (void)flags;
    }
    // The next message of the active results sheet (flags 4, 8, 0x10, 0x20 choose the sheet first).
    virtual void ViewNextMessageAux(QObject* sender, unsigned int flags)
    {
        (void)sender;
        (void)flags;
    }
    // Shows the message (null with 0x10: the selected one of a view) in the editor.
    virtual void updateForSelectedMessage(const msginfoclass* message, unsigned int flags)
    {
        (void)message;
        (void)flags;
    }
    // Repaints the editor views that show the document (null: both) when line highlighting is on.
    virtual void invalidateEditors(void* editDocument) { (void)editDocument; }
    // The main page control shows its editors sheet; the main tab control's index (0 Editor,
    // 1 Preview, 2 Browser, 3 Vertical Split, 4 Horizontal Split); showing the editors sheet.
    virtual bool isEditorsSheetActive() const { return true; }
    virtual int mainTabIndex() const { return 0; }
    virtual void showEditorsSheet() {}
    // Shows the active document's result counts in the status bar.
    virtual void updateStatusBarText() {}
    // The document of the active editor pane, or null.
    virtual fileinfoclass* getActiveFileInfoClassPtr() const { return nullptr; }
    // The message whose words were searched last (the selection de-bounce reads it).
    virtual void setLastSearchedMessage(const msginfoclass* message) { (void)message; }

    // ---- what the queued commands ask of the main window (CommandArgumentStuff) ----
    // Each default does nothing (and answers 0 or null), so a main window without the command yet
    // simply passes it over.

    // FormStateStuff(main window, flags): flag 1 restores, shows, raises and focuses the window.
    virtual void formStateStuff(unsigned int flags) { (void)flags; }
    // The window that has the foreground now, and giving it back afterwards.
    virtual void* foregroundWindow() const { return nullptr; }
    virtual void setForegroundWindow(void* window) { (void)window; }
    // Opens a file in a new tab (an open file's tab is selected instead); optionValue 0x10 marks
    // names from the command queue. The tab code's result (negative: failed, reported there).
    virtual int addNewFileTab(const char16_t* file, unsigned int optionValue)
    {
        (void)file;
        (void)optionValue;
        return 0;
    }
    // Around many addNewFileTab calls in a row: the window refreshes itself once at the end. Nest.
    virtual void beginOpenRun() {}
    virtual void endOpenRun() {}
    virtual void searchFindNextClick() {}
    // The engine's validator options dialog (ShowValidatorOptions(null, flags)).
    virtual void showValidatorOptions(unsigned int flags) { (void)flags; }
    virtual void optionsHTMLConfigurationEditorClick() {}
    // The editor options dialog; page 1 opens it on the file-types page.
    virtual void optionsEditorOptionsClickWork(int page) { (void)page; }
    virtual void maximizeWebBrowserPanel() {}
    virtual void fileExitClick() {}
    virtual void viewWebBrowserClick() {}
    virtual void wbClickWork(unsigned int flags) { (void)flags; }
    virtual void updateCheck(unsigned int flags) { (void)flags; }
    virtual void checkForFileTimeChange(int flags) { (void)flags; }
    // The active document's Links sheet icon (fileinfoclass::updateResults_LinksSheetImageIndex),
    // its Links results (fileinfoclass::updateLinksResults) and the link-check buttons.
    virtual void updateLinksSheetImageIndex(int flags) { (void)flags; }
    virtual void updateLinksResults(int flags) { (void)flags; }
    virtual void updateLinkCheckButtons() {}
    // One-time tip (showTipOnForm with the interface value TipFlags and that bit) and the
    // tip-of-the-day window (ShowStartupTips).
    virtual void showTipOnForm(const char16_t* text, unsigned int bit)
    {
        (void)text;
        (void)bit;
    }
    virtual void showStartupTips(unsigned int flags) { (void)flags; }
    // DashXStuff: removes the file associations; restores the previous view-source editor.
    virtual void deleteAssociationsFromRegistry() {}
    virtual void restoreSourceViewer(unsigned int flags) { (void)flags; }
    // showBatchWizard(null, flags): shows the Batch Wizard window, making it when needed (flag 1:
    // a target list will be loaded); the window afterwards, or null.
    virtual class KyBatchWizardLink* showBatchWizard(unsigned int flags)
    {
        (void)flags;
        return nullptr;
    }
};

// Registers the main window (null when it goes). Call it on the user-interface thread: the link is
// used only from the thread that registered it, so that other threads never touch the window.
void KySetMainWindowLink(KyMainWindowLink* link);
// The main window when it is registered and the caller runs on its thread, else null.
KyMainWindowLink* KyGetMainWindowLink();

// Keeps a run of opens going for its life (no window: nothing).
class KyOpenRunGuard {
public:
    explicit KyOpenRunGuard(KyMainWindowLink* window) : window(window)
    {
        if (window) window->beginOpenRun();
    }
    ~KyOpenRunGuard()
    {
        if (window) window->endOpenRun();
    }
    KyOpenRunGuard(const KyOpenRunGuard&) = delete;
    KyOpenRunGuard& operator=(const KyOpenRunGuard&) = delete;

private:
    KyMainWindowLink* window;
};
