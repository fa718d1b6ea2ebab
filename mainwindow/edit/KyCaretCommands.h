// KyCaretCommands: what the main window does with the text under the caret and its edit popups:
// copying and opening the link there, the colour page of a colour there, opening a selected file
// name, which popup items show and are enabled when a popup opens, clearing the highlights of the
// active pane and toggling the message-line colours. Part of the Edit feature (KyEditFeature
// registers it); it reaches the window only through its context.
//
// A link opens with the desktop's program only when it is a web address (http:, https:, mailto:).
// A local file opens after a question naming it, and never when it is a program; other schemes
// never open. The clipboard, the launcher and the question go through the desktop services
// (KyServices.h) and the window's message routine, so tests record them. User-interface thread only.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include "KyFormContext.h"

#include <string>

class KyFormCommands;
struct KyEditPopupItem;
class QMenu;
class QObject;
class QWidget;

class KyCaretCommands {
public:
    // Results of openLink.
    static constexpr int LinkOpened = 0;
    static constexpr int LinkDeclined = 1;   // the user said no
    static constexpr int LinkRefused = 2;    // a program or a scheme that never opens
    static constexpr int LinkFailed = -1;    // the desktop could not open it
    // The question before a local file opens.
    static constexpr const char16_t* OpenFileCaption = u"Quillmark: Open Link";

    explicit KyCaretCommands(KyFormContext context) : context(context) {}
    KyCaretCommands(const KyCaretCommands&) = delete;
    KyCaretCommands& operator=(const KyCaretCommands&) = delete;
    void registerCommands(KyFormCommands& commands);

    // The link around the caret of an edit view or memo (KyCaretLink::getLinkInLine); a view
    // showing a CSS document keeps its character references. flags: KyCaretLink::KeepReferences.
    std::u16string getLinkUnderCaret(QObject* control, unsigned int flags) const;
    // "Copied: " and the link in the status bar.
    void copyLinkUnderCaret(QObject* control, unsigned int flags);
    void openLinkUnderCaret(QObject* control, unsigned int flags);
    // An "http:", "https:" or quoted "//" address at the caret.
    bool isCursorUnderLink(QObject* control) const;
    // A hexadecimal colour at the caret ("#rrggbb"), else a word the engine knows as a colour name
    // (the engine's value); false for neither.
    bool isCursorUnderColor(QObject* control, std::u16string& color) const;
    void openColorUnderCaret(QObject* control);
    // Opens a picked link by the rules above; a relative path is taken from the active document's
    // folder. One of the Link* results.
    int openLink(const std::u16string& link);

    void EditorPopupOpenFileClick();
    void EditorPopupMenuPopup(QMenu* menu);
    void GenericEditPopupPopup(QMenu* menu);
    void EditClearHighlightsClick();
    void LineHighlightButtonClick();

    // Makes the menu the control's context menu; while it shows, popupControl names the control.
    static void attachGenericEditPopup(QWidget* control, QMenu* menu);
    static QWidget* popupControl(const QMenu* menu);

private:
    KyFormContext context;
    KyFormCommands* commands = nullptr;
    QMenu* genericPopup = nullptr;
    // The active document's path when it is a local file, else empty.
    std::u16string activeLocalPath() const;
    void apply(QMenu* menu, const KyEditPopupItem& item) const;
};
