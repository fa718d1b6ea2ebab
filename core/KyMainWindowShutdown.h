// What shut-down (core/widgets/ShutdownFunction.h) asks of the main window: its busy counters,
// hiding it, closing and listing the documents, and the placement it leaves in the settings.
// Registered with the other roles of the window (KyMainWindowRoles.h); null without a main window.
#pragma once

class StrStoreEx;

class KyMainWindowShutdown {
public:
    // Flags of closeAllFiles.
    static constexpr unsigned int CloseAllFinalPass = 0x1;      // the last pass before the exit
    static constexpr unsigned int CloseAllWithoutAsking = 0x2;  // modified documents close unsaved
    static constexpr unsigned int CloseAllNoRefill = 0x8;       // empty panes stay empty
    static constexpr unsigned int CloseAllAskOnly = 0x10;       // ask and save; the documents stay open
    // closeAllFiles's answer when the user cancelled.
    static constexpr int CloseCancelled = 1;
    // Flag of saveToolbarPositions: the toolbars are being stored for the next start.
    static constexpr int ToolbarsForExit = 1;

    virtual ~KyMainWindowShutdown() = default;

    // Adds delta to both busy counters; sets both to value.
    virtual void addToBusyCounters(int delta) = 0;
    virtual void setBusyCounters(int value) = 0;
    virtual void hideMainWindow() = 0;
    // Closes the documents (flags above); CloseCancelled when the user cancelled.
    virtual int closeAllFiles(unsigned int flags) = 0;
    virtual void saveLastOpenFiles(unsigned int flags) = 0;
    virtual void saveToolbarPositions(int flags) = 0;
    virtual void cleanUp() = 0;
    // Waits up to ms for input and lets the application process its events.
    virtual void waitForInput(int ms) = 0;
    // The results panel's height in the window's pixels; false when the panel is hidden.
    virtual bool resultsPanelHeight(int& height) const = 0;
    virtual bool isMaximized() const = 0;
    // The window's current placement string (saveFormStuff); false when it cannot be taken.
    virtual bool currentPlacement(StrStoreEx& placement) = 0;
};

// The registered main window's shut-down role when the caller runs on the registering thread, else
// null.
KyMainWindowShutdown* KyGetMainWindowShutdown();
