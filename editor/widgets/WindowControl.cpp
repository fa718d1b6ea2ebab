// The hourglass guard of long runs.
#include "WindowControl.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

WindowControl::WindowControl(int guardFlags, QWidget* form) : control(form), flags(guardFlags)
{
    if (flags & 1) {
        const QCursor* shown = QApplication::overrideCursor();
        // With no override active the arrow is assumed, so setCursor(ArrowCursor) on a fresh guard
        // returns without pushing anything.
        saved = current = shown ? static_cast<int>(shown->shape()) : static_cast<int>(Qt::ArrowCursor);
    }
    if ((flags & 2) && control) savedText = std::make_unique<StrStore>(reinterpret_cast<const char16_t*>(control->windowTitle().utf16()));
}

WindowControl::~WindowControl()
{
    // Popping only what this guard pushed leaves an enclosing guard's override in place.
    if ((flags & 1) && overridden) QApplication::restoreOverrideCursor();
    if ((flags & 2) && control && savedText) control->setWindowTitle(QString::fromUtf16(savedText->c_str()));
}

void WindowControl::setCursor(int cursor)
{
    if (!flags || cursor == current) return;
    current = cursor;
    // Only the first change pushes onto Qt's cursor stack; later ones replace the top entry, so a
    // single restore undoes them all.
    if (overridden)
        QApplication::changeOverrideCursor(QCursor(static_cast<Qt::CursorShape>(cursor)));
    else
        QApplication::setOverrideCursor(QCursor(static_cast<Qt::CursorShape>(cursor)));
    overridden = true;
}
