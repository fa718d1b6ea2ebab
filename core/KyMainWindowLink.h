// What the application core asks of the editor's main window. The main window implements this and
// registers itself once it exists; without one (qmvcmd, tests) the core shows its messages as task
// dialogs without an owner.
#pragma once

#include <functional>

class KyTDInfo;
class QWidget;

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
    // Takes an editor document that is no longer wanted onto the deferred-deletion list, which the
    // idle clean-up empties by calling dispose (after pointing any view that still shows document
    // elsewhere). False when the window keeps no such list: the caller disposes of it at once.
    virtual bool deferDeletion(void* document, std::function<void()> dispose)
    {
        (void)document;
        (void)dispose;
        return false;
    }
};

// Registers the main window (null when it goes). Call it on the user-interface thread: the link is
// used only from the thread that registered it, so that other threads never touch the window.
void KySetMainWindowLink(KyMainWindowLink* link);
// The main window when it is registered and the caller runs on its thread, else null.
KyMainWindowLink* KyGetMainWindowLink();
