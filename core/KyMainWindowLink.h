// What the application core asks of the editor's main window. The main window implements this and
// registers itself once it exists; without one (qmvcmd, tests) the core shows its messages as task
// dialogs without an owner.
#pragma once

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
};

// Registers the main window (null when it goes). Call it on the user-interface thread: the link is
// used only from the thread that registered it, so that other threads never touch the window.
void KySetMainWindowLink(KyMainWindowLink* link);
// The main window when it is registered and the caller runs on its thread, else null.
KyMainWindowLink* KyGetMainWindowLink();
