// The main window as the core and the documents layer show things through it: its status bar, its
// message function, the window that owns a new dialog, and its screen. Registered with the other
// roles of the window (KyMainWindowRoles.h); without a main window (qmvcmd, tests) the getter
// answers null and callers show their messages as task dialogs without an owner.
#pragma once

#include <cstdint>

class KyTDInfo;
class QWidget;

class KyMainWindowStatus {
public:
    // Flags of displayMessage.
    static constexpr unsigned int MessageError = 0x1;
    static constexpr unsigned int MessageInformation = 0x2;
    static constexpr unsigned int MessageQuestion = 0x4;  // Yes/No
    static constexpr unsigned int MessageWarning = 0x8;
    static constexpr unsigned int MessageNoStatus = 0x100;  // no status-bar echo
    static constexpr unsigned int MessageNoDialog = 0x200;
    static constexpr unsigned int MessageAnswer = 0x400;  // return the answer
    // Flags of setStatusBarText.
    static constexpr unsigned int StatusError = 0x2;  // bold, red
    static constexpr unsigned int StatusGreen = 0x4;
    static constexpr unsigned int StatusBlue = 0x8;
    static constexpr unsigned int StatusStripMarkup = 0x20;  // markup tags removed first
    static constexpr unsigned int StatusCaption = 0x100;     // also the window caption

    virtual ~KyMainWindowStatus() = default;

    // True when the main window is the application's active window.
    virtual bool isActiveForm() const = 0;
    // The application's active window (the owner of a new dialog), or null.
    virtual QWidget* activeForm() const = 0;
    // The application window as the engine knows it (QXEOwner), 0 when none.
    virtual uintptr_t applicationWindow() const = 0;
    // The DPI of the main window's screen and the point size of its font.
    virtual int currentDPI() const = 0;
    virtual int fontPointSize() const = 0;
    virtual int displayMessage(const char16_t* text, const char16_t* caption, unsigned int flags,
                               const char16_t* mainInstruction, KyTDInfo* info) = 0;
    virtual void setStatusBarText(const char16_t* text, unsigned int flags) = 0;
    // Shows the active document's result counts in the status bar.
    virtual void updateStatusBarText() = 0;
};

// The registered main window's status role when the caller runs on the registering thread, else null.
KyMainWindowStatus* KyGetMainWindowStatus();
