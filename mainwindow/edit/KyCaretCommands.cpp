// The commands on the text under the caret and the edit popups' item states.
#include "KyURL.h"
#include "KyMessageBox.h"
#include "KyWide.h"
#include "PathProcessorW.h"
#include "QXEBinding.h"
#include "StrStore.h"
#include "fileinfoclass.h"

#include "KyCaretCommands.h"
#include "KyCaretLink.h"
#include "KyCaretSettings.h"
#include "KyControlHelpers.h"
#include "KyEdit.h"
#include "KyEditPopupStates.h"
#include "KyEditView.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyFormMessages.h"
#include "KyResultsViews.h"
#include "KyServices.h"
#include "KyStatusBar.h"
#include "KyViewLayout.h"
#include "KyWindowHelpers.h"
#include "TResultsWindow.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

// The menu's property naming the control it was opened on.
// A control's property: the generic popup is attached.

QAction* separatorBefore(QMenu* menu, const QAction* item)
{
    // Finds only the separator directly in front of the item: previous trails one action behind
    // the loop. An item that is first in the menu, follows an ordinary action or is not in the
    // menu at all gives null.
    QAction* previous = nullptr;
    for (QAction* action : menu->actions()) {
        if (action == item) return previous && previous->isSeparator() ? previous : nullptr;
        previous = action;
    }
    return nullptr;
}

// Reads the caret's line and column from either kind of text control, the editor view or a plain
// text edit. For null or another kind of control it returns false and leaves line and column
// untouched, so callers must test the result first.
bool caretLine(QObject* control, std::u16string& line, int64_t& column)
{
    if (!control || (!dynamic_cast<KyEditView*>(control) && !qobject_cast<QPlainTextEdit*>(control))) return false;
    const KyEdit::Point caret = KyEdit::getCursorTPoint(control);
    line = KyEdit::getLine(control, caret.y);
    column = caret.x;
    return true;
}

}  // namespace

void KyCaretCommands::registerCommands(KyFormCommands& commands)
{
    // Kept for apply(), which looks up menu items by name through it; until this runs, apply()
    // does nothing.
    this->commands = &commands;
    // Kept so that the generic popup's commands can ask, at click time, which control the menu was
    // opened on.
    genericPopup = commands.menu(u"GenericEditPopup");
    auto active = [this] { return static_cast<QObject*>(context.parts.activeEdit); };
    auto ready = [this] { return !context.frame.shuttingDown(); };
    // The handlers copy active and ready, since both are locals of this function, and call them at
    // the click, so they see the editor and shutdown state of that moment. They also hold this, so
    // the object must live as long as the handlers can be called.
    commands.handle(u"EditorPopupCopyLinkClick", [=, this](QAction*) {
        if (ready()) copyLinkUnderCaret(active(), 0);
    });
    commands.handle(u"EditorPopupOpenLinkClick", [=, this](QAction*) {
        if (ready()) openLinkUnderCaret(active(), 0);
    });
    commands.handle(u"EditorPopupOpenColorLinkClick", [=, this](QAction*) {
        if (ready()) openColorUnderCaret(active());
    });
    commands.handle(u"GenericEditPopupCopyLinkClick", [=, this](QAction*) {
        // The generic popup always passes KeepReferences, whereas the editor's handlers pass 0 and
        // leave that choice to getLinkUnderCaret().
        if (ready()) copyLinkUnderCaret(popupControl(genericPopup), KyCaretLink::KeepReferences);
    });
    commands.handle(u"GenericEditPopupOpenLinkClick", [=, this](QAction*) {
        if (ready()) openLinkUnderCaret(popupControl(genericPopup), KyCaretLink::KeepReferences);
    });
    commands.handle(u"EditorPopupOpenFileClick", [this](QAction*) { EditorPopupOpenFileClick(); });
    commands.handle(u"EditClearHighlightsClick", [this](QAction*) { EditClearHighlightsClick(); });
    commands.handle(u"LineHighlightButtonClick", [this](QAction*) { LineHighlightButtonClick(); });
    commands.handlePopup(u"EditorPopupMenuPopup", [this](QMenu* menu) { EditorPopupMenuPopup(menu); });
    commands.handlePopup(u"GenericEditPopupPopup", [this](QMenu* menu) { GenericEditPopupPopup(menu); });
}

// ---- links ----

std::u16string KyCaretCommands::getLinkUnderCaret(QObject* control, unsigned int flags) const
{
    // An empty result stands for both an unsuitable control and no link at the caret; the copy and
    // open commands then do nothing.
    std::u16string line;
    int64_t column = 0;
    if (!caretLine(control, line, column)) return {};
    // A style sheet's "&" belongs to the address as typed.
    if (!(flags & KyCaretLink::KeepReferences) && !context.frame.shuttingDown()) {
        const fileinfoclass* document = context.tabs.getFileInfoClassForEdit(qobject_cast<QWidget*>(control));
        if (document && document->kind == fileinfoclass::KindCSS) flags |= KyCaretLink::KeepReferences;
    }
    return KyCaretLink::getLinkInLine(line, column, flags);
}

void KyCaretCommands::copyLinkUnderCaret(QObject* control, unsigned int flags)
{
    // With no link under the caret the clipboard and the status bar stay as they were.
    const std::u16string link = getLinkUnderCaret(control, flags);
    if (link.empty()) return;
    if (!KyClipboard::current().setText(link)) {
        context.frame.setStatusBarText(u"Could not copy the link to the clipboard.", KyStatusBar::Red);
        return;
    }
    context.frame.setStatusBarText((u"Copied: " + link).c_str(), KyStatusBar::Green);
}

void KyCaretCommands::openLinkUnderCaret(QObject* control, unsigned int flags)
{
    const std::u16string link = getLinkUnderCaret(control, flags);
    if (!link.empty()) openLink(link);
}

bool KyCaretCommands::isCursorUnderLink(QObject* control) const
{
    std::u16string line;
    int64_t column = 0;
    if (!caretLine(control, line, column)) return false;
    return KyCaretLink::isLinkAt(line, column);
}

bool KyCaretCommands::isCursorUnderColor(QObject* control, std::u16string& color) const
{
    // Cleared first, so that color is empty whenever the result is false.
    color.clear();
    std::u16string text;
    int64_t column = 0;
    if (!caretLine(control, text, column)) return false;
    const StrStore line(text.c_str());
    // The line is passed on its own, so the caret's row in it is 0, whatever its row in the
    // document.
    const QPoint at(static_cast<int>(column), 0);
    KyStuff::String found;
    if (KyStuff::isCursorUnderColor(at, line, &found)) {
        color.assign(found.c_str(), found.length);
        return true;
    }
    // The line holds no colour at the caret, so the token there is tried as a name whose colour
    // value the QXE binding may know. Both the binding and the function pointer are tested before
    // the call, and a null answer means the token has no colour.
    if (!KyStuff::isCursorUnderToken(at, line, &found) || !QXEIsBound() || !QXEGetString5W) return false;
    const char16_t* value = QXEGetString5W(QXEColourValue, found.c_str());
    if (!value) return false;
    color = value;
    return true;
}

void KyCaretCommands::openColorUnderCaret(QObject* control)
{
    std::u16string color;
    if (!isCursorUnderColor(control, color)) return;
    // The colour is put into the configured page address, which then passes through the same
    // classification as a link in the text.
    openLink(KyCaretLink::colorPageAddress(KyCaretSettings::colorPageTemplate(), color));
}

std::u16string KyCaretCommands::activeLocalPath() const
{
    // An empty path means there is no active document or it is not a local file; callers then
    // leave relative names unresolved.
    const fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    if (!document || !document->localFile) return {};
    return std::u16string(document->path.c_str(), document->path.length);
}

int KyCaretCommands::openLink(const std::u16string& link)
{
    KyFormFrame& frame = context.frame;
    // Web addresses go to the desktop without a question and unknown kinds are refused here; only
    // local targets reach the code below, where the launcher is given a question to ask.
    switch (KyCaretLink::classify(link)) {
    case KyCaretLink::Target::Web:
        if (KyLauncher::current().openWithDesktop(link)) return LinkOpened;
        frame.setStatusBarText((u"Could not open \"" + link + u"\".").c_str(), KyStatusBar::Red);
        return LinkFailed;
    case KyCaretLink::Target::Other:
        frame.setStatusBarText((u"Not opened: \"" + link + u"\" is neither a web address nor a file.").c_str(),
                               KyStatusBar::Red | KyStatusBar::Beep);
        return LinkRefused;
    case KyCaretLink::Target::Local:
        break;
    }
    StrStore path(link.c_str());
    // The length is tested before the first five characters are compared. A file: address is
    // turned into a path in place, and one that cannot be converted ends here as a failure.
    const bool fileUrl = link.size() >= 5 && KyWide::nicmp(link.c_str(), u"file:", 5) == 0;
    if (fileUrl && !KyURL::createPathFromUrl(path)) {
        frame.setStatusBarText((u"Could not open \"" + link + u"\".").c_str(), KyStatusBar::Red);
        return LinkFailed;
    }
    const std::u16string base = activeLocalPath();
    // Only a relative path is resolved, against the active document's own file path, hence
    // FlagBaseIsFile. When there is no base, or resolving fails or gives an empty text, the path
    // stays as the link gave it.
    if (!base.empty() && !PathProcessorW::isAbsolutePath(path.c_str())) {
        StrStore resolved;
        if (PathProcessorW::getAbsolutePathFromRelative(resolved, base.c_str(), path.c_str(),
                                                        PathProcessorW::ModeBackslash | PathProcessorW::FlagBaseIsFile)
                == PathProcessorW::Ok
            && resolved.length)
            path.setString(resolved.c_str());
    }
    const std::u16string target(path.c_str(), path.length);
    // The question refers to frame and target by reference, so it may only be called before
    // openLink() returns. Any answer other than Yes counts as declined.
    const auto ask = [&frame, &target] {
        const std::u16string question = u"\"" + target + u"\" is not a web address.\n\nOpen it with the desktop's program for it?";
        return frame.displayMessage(question.c_str(), OpenFileCaption,
                                    KyMessageFlags::Question | KyMessageFlags::Warning | KyMessageFlags::NoStatus,
                                    u"Open a local file?", nullptr)
               == IDYES;
    };
    switch (KyLauncher::current().open(target, ask)) {
    case KyLauncher::Result::Opened: return LinkOpened;
    // Declining shows no status message, as the user has just made that choice; refusal and
    // failure do report one.
    case KyLauncher::Result::Declined: return LinkDeclined;
    case KyLauncher::Result::Refused:
        frame.setStatusBarText((u"Not opened: \"" + target + u"\" is a program, and links never run programs.").c_str(),
                               KyStatusBar::Red | KyStatusBar::Beep);
        return LinkRefused;
    // Leaves the switch for the common failure message below.
    case KyLauncher::Result::Failed: break;
    }
    frame.setStatusBarText((u"Could not open \"" + target + u"\".").c_str(), KyStatusBar::Red);
    return LinkFailed;
}

// ---- Open File, highlights ----

void KyCaretCommands::EditorPopupOpenFileClick()
{
    KyEditView* view = context.parts.activeEdit;
    if (context.frame.shuttingDown() || !view || !context.features.file) return;
    std::u16string name = view->selectedText16();
    // Only the first line of the selection is used: "a.txt" followed by a line break and "b.txt"
    // gives "a.txt". Without a line break find_first_of() returns npos and the whole selection
    // stays; a selection starting with a break becomes empty and opens nothing.
    name = name.substr(0, name.find_first_of(u"\r\n"));
    if (name.empty()) return;
    StrStore file(name.c_str());
    const std::u16string base = activeLocalPath();
    // The name is resolved against the active document's file; if that fails or gives an empty
    // text, the name is passed on as selected.
    if (!base.empty()) {
        StrStore resolved;
        if (PathProcessorW::getAbsolutePathFromRelative(resolved, base.c_str(), file.c_str(),
                                                        PathProcessorW::ModeBackslash | PathProcessorW::FlagBaseIsFile)
                == PathProcessorW::Ok
            && resolved.length)
            file.setString(resolved.c_str());
    }
    context.features.file->addNewFileTab(file);
}

void KyCaretCommands::EditClearHighlightsClick()
{
    if (context.frame.shuttingDown() || !context.parts.activeEdit) return;
    context.parts.activeEdit->clearHighlights();
}

void KyCaretCommands::LineHighlightButtonClick()
{
    if (context.frame.shuttingDown()) return;
    // The setting is switched before the view update is requested, so that the update runs with
    // the new value.
    KyCaretSettings::toggleLineHighlighting();
    context.frame.updateView2(KyViewLayout::View2LineHighlighting);
}

// ---- popups ----

void KyCaretCommands::apply(QMenu* menu, const KyEditPopupItem& item) const
{
    // A name without an action is skipped, so a state list may mention items the menus do not
    // have.
    QAction* action = commands ? commands->find(item.name.c_str()) : nullptr;
    if (!action) return;
    if (item.separator) {
        // A separator entry carries the name of the item after it, because the separator is found
        // by its position before that item. Only its visibility can change.
        if (QAction* separator = separatorBefore(menu, action); separator && item.visible)
            separator->setVisible(*item.visible);
        return;
    }
    // An unset visible or enabled value leaves that property of the action as it was.
    if (item.visible) action->setVisible(*item.visible);
    // An item whose command no feature carries yet stays disabled.
    if (item.enabled) action->setEnabled(*item.enabled && !commands->isPending(action));
}

void KyCaretCommands::EditorPopupMenuPopup(QMenu* menu)
{
    KyEditView* view = context.parts.activeEdit;
    if (context.frame.shuttingDown() || !view || !menu) return;
    KyEditPopupState state;
    std::u16string color;
    state.link = isCursorUnderLink(view);
    // A link takes precedence: the colour lookup is not even tried when the caret is on one, so
    // link and color are never both set.
    state.color = !state.link && isCursorUnderColor(view, color);
    const fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    state.documentCanSave = document && document->canSave();
    state.readOnly = view->isReadOnly();
    state.selection = view->hasSelection();
    std::u16string clip;
    // For a read-only view the clipboard is not read, and the state says it has no text even if it
    // does.
    state.clipboardHasText = !state.readOnly && KyClipboard::current().getText(clip) && !clip.empty();
    state.hasNonBlankText = !KyEdit::isEmpty(view);
    for (const KyEditPopupItem& item : KyEditorPopupStates(state)) apply(menu, item);
}

void KyCaretCommands::GenericEditPopupPopup(QMenu* menu)
{
    QWidget* control = popupControl(menu);
    if (context.frame.shuttingDown() || !control) return;
    // The control becomes the window's active one before its state is read.
    KySetActiveControl(&context.frame.mainWindow(), control);
    KyEditPopupState state;
    state.memo = qobject_cast<QPlainTextEdit*>(control) != nullptr;
    // The control must be a plain text edit, the memo case, or an editor view; for others the
    // items keep the states they had.
    if (!state.memo && !dynamic_cast<KyEditView*>(control)) return;
    state.link = isCursorUnderLink(control);
    state.readOnly = KyEdit::isReadOnly(control);
    state.selection = KyEdit::isTextSelected(control);
    std::u16string clip;
    state.clipboardHasText = !state.readOnly && KyClipboard::current().getText(clip) && !clip.empty();
    state.hasNonBlankText = !KyEdit::isEmpty(control);
    for (const KyEditPopupItem& item : KyGenericEditPopupStates(state)) apply(menu, item);
}

void KyCaretCommands::attachGenericEditPopup(QWidget* control, QMenu* menu)
{
    // The link between control and menu is kept by KyFormCommands, which popupControl() asks for
    // it later.
    KyFormCommands::attachContextMenu(control, menu);
}

QWidget* KyCaretCommands::popupControl(const QMenu* menu)
{
    return KyFormCommands::popupComponent(menu);
}
