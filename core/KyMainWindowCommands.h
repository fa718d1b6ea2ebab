// What the queued commands (CommandArgumentStuff) ask of the main window itself: opening files in
// tabs, in runs, the exit command, the file-time check and the update check. Registered with the other roles of the
// window (KyMainWindowRoles.h); null without a main window (the commands then do nothing).
#pragma once

class KyMainWindowCommands {
public:
    // Option of addNewFileTab: the name came from the command queue.
    static constexpr unsigned int OpenFromCommandQueue = 0x10;
    // Flags of checkForFileTimeChange: the check the command queue asks for.
    static constexpr int FileTimeCheckQueued = 100;
    // Flags of updateCheck: the due check at start-up; the quiet and the manual forms.
    static constexpr unsigned int UpdateCheckDue = 0x200000;
    static constexpr unsigned int UpdateCheckQuiet = 0;
    static constexpr unsigned int UpdateCheckManual = 3;

    virtual ~KyMainWindowCommands() = default;

    // Opens a file in a new tab (an open file's tab is selected instead). The tab code's result
    // (negative: failed, reported there).
    virtual int addNewFileTab(const char16_t* file, unsigned int optionValue) = 0;
    // Around many addNewFileTab calls in a row: the window refreshes itself once at the end. Nest.
    virtual void beginOpenRun() = 0;
    virtual void endOpenRun() = 0;
    virtual void fileExitClick() = 0;
    virtual void checkForFileTimeChange(int flags) = 0;
    // Starts a full update check with those check flags.
    virtual void updateCheck(unsigned int flags) = 0;
};

// The registered main window's commands role when the caller runs on the registering thread, else
// null.
KyMainWindowCommands* KyGetMainWindowCommands();

// Keeps a run of opens going for its life (no window: nothing).
class KyOpenRunGuard {
public:
    explicit KyOpenRunGuard(KyMainWindowCommands* window) : window(window)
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
    KyMainWindowCommands* window;
};
