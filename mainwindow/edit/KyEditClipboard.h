// Cut, Copy, Paste and Select All of the Edit menu, the toolbars and the context menus.
//
// Each acts on the control the generic edit popup was opened for when its item of that popup was
// clicked, else on the focused edit control (either editor pane, another view, a memo, a line edit
// or an editable combo box); with none it does nothing. Cut and Paste mark the pane's document as
// changed since its validation. During the first PasteTipShownLimit pastes of a run, a paste with no
// text on the clipboard offers the tip PasteTipText once (TipFlags bit interfaceclass::TipFlagsPasteNoText).
// User-interface thread only.
#pragma once

#include "KyFormContext.h"

class KyEditView;
class KyFormCommands;
class QAction;
class QMenu;
class QWidget;

class KyEditClipboard {
public:
    static const char16_t* const PasteTipText;

    explicit KyEditClipboard(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands);

    // The handlers; each does nothing while the program shuts down or before the window is ready.
    void EditCutClick(QAction* sender);
    void EditCopyClick(QAction* sender);
    void EditPasteClick(QAction* sender);
    void EditSelectAllClick(QAction* sender);

    // The control a clipboard command clicked by sender acts on, or null.
    QWidget* target(const QAction* sender) const;
    // The editor view the generic edit popup was opened for, or null.
    KyEditView* getGenericEditPopupEditTarget() const;

private:
    KyFormContext context;
    QMenu* genericPopup = nullptr;
    bool ready() const;
    // The window (or one of its floating docks) is the active window.
    bool windowIsActive() const;
};
