// WindowControl: a scope guard that shows the hourglass while a long run works and restores the
// screen cursor and a window's caption afterwards.
//
// Flags: 1 the screen cursor is saved and restored (setCursor changes it through the guard),
// 2 the window's caption is saved and restored, 4 nothing of its own; 0 makes a guard that does
// nothing. The cursor is Qt's override cursor: one guard pushes at most one override and pops it
// in its destructor, so nested guards restore in order. User-interface thread only.
#pragma once

#include <Qt>

#include <memory>

#include "StrStore.h"

class QWidget;

class WindowControl {
public:
    static constexpr int Hourglass = Qt::WaitCursor;

    WindowControl(int flags, QWidget* form);
    ~WindowControl();
    WindowControl(const WindowControl&) = delete;
    WindowControl& operator=(const WindowControl&) = delete;

    // Shows the cursor when the guard's flags are not 0 and it differs from the current one.
    void setCursor(int cursor);

private:
    QWidget* control;
    int flags;
    std::unique_ptr<StrStore> savedText;   // flag 2
    int saved = Qt::ArrowCursor;
    int current = Qt::ArrowCursor;
    bool overridden = false;
};
