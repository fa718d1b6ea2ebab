// Cut, Copy, Paste and Select All: the target choice, the paste tip and the change mark.
#include "KyEditClipboard.h"

#include "KyCommandEnabling.h"
#include "KyEditTargets.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"

#include "GlobalConfigClass.h"
#include "KyEdit.h"
#include "KyEditView.h"
#include "KyServices.h"
#include "KyWindowTips.h"
#include "interfaceclass.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>

#include <string>

namespace {

// The match goes by object name, so these four strings must stay equal to the names the popup's
// items carry. A null sender, like an action with another name, counts as a click from elsewhere.
bool isGenericPopupItem(const QAction* sender)
{
    if (!sender) return false;
    const QString name = sender->objectName();
    for (const char* item : {"GenericMemoPopupCut", "GenericMemoPopupCopy", "GenericMemoPopupPaste", "GenericMemoPopupSelectAll"})
        if (name == QLatin1String(item)) return true;
    return false;
}

const std::u16string& pasteTip()
{
    static const std::u16string tip =
        std::u16string(
            u"You've tried to paste from the clipboard but the clipboard contains no text.\n\nIf you're having clipboard "
            u"problems then it may be due to the security software you are using. For example, Webroot SecureAnywhere "
            u"has been known to break copy & paste in some applications.\n\nFor more about clipboard problems, see ")
        + GlobalConfigClass::MakerWebSite + u"/help.php?topic=clipboard.";
    return tip;
}

}  // namespace

// Points into the static string inside pasteTip(), which lives until the program ends. A pointer
// into a temporary string would dangle as soon as this line was done.
const char16_t* const KyEditClipboard::PasteTipText = pasteTip().c_str();

void KyEditClipboard::registerCommands(KyFormCommands& commands)
{
    // Kept so that target() can later ask which control the popup was opened for. The handlers
    // below capture this object, so it must outlive every call made through them.
    genericPopup = commands.menu(u"GenericEditPopup");
    commands.handle(u"EditCutClick", [this](QAction* sender) { EditCutClick(sender); });
    commands.handle(u"EditCopyClick", [this](QAction* sender) { EditCopyClick(sender); });
    commands.handle(u"EditPasteClick", [this](QAction* sender) { EditPasteClick(sender); });
    commands.handle(u"EditSelectAllClick", [this](QAction* sender) { EditSelectAllClick(sender); });
}

bool KyEditClipboard::ready() const
{
    return !context.frame.shuttingDown() && context.frame.isStartupComplete();
}

// Once the popup names a component, the answer is that component's edit control, even when it is
// null. The focus decides only for clicks from elsewhere or when the popup names no component.
QWidget* KyEditClipboard::target(const QAction* sender) const
{
    if (isGenericPopupItem(sender))
        if (QWidget* component = KyFormCommands::popupComponent(genericPopup)) return KyEditControlOf(component);
    return KyFocusedEditControl();
}

// The cast also gives null when the popup was opened over something other than an editor view,
// such as a memo.
KyEditView* KyEditClipboard::getGenericEditPopupEditTarget() const
{
    return dynamic_cast<KyEditView*>(KyFormCommands::popupComponent(genericPopup));
}

bool KyEditClipboard::windowIsActive() const
{
    // A floating dock is a window of its own, and part of the main window.
    for (QWidget* w = QApplication::activeWindow(); w; w = w->parentWidget())
        if (w == &context.frame.mainWindow()) return true;
    return false;
}

void KyEditClipboard::EditCutClick(QAction* sender)
{
    if (!ready()) return;
    QWidget* control = target(sender);
    if (!control) return;
    KyEdit::cutToClipboard(control);
    // A refused cut changes nothing, so the document stays as validated.
    if (!KyIsEditReadOnly(control) && context.features.file) context.features.file->setDocChanged(control);
}

void KyEditClipboard::EditCopyClick(QAction* sender)
{
    if (!ready()) return;
    if (QWidget* control = target(sender)) KyEdit::copyToClipboard(control);
}

void KyEditClipboard::EditPasteClick(QAction* sender)
{
    // Paste alone also needs the window to be active; the other three commands ask only for
    // ready().
    if (!ready() || !windowIsActive()) return;
    QWidget* control = target(sender);
    if (!control) return;
    // Counts pastes, not tips: each one below the limit adds one, with or without text on the
    // clipboard. After that the clipboard is no longer read here for the tip.
    int& checks = context.parts.pasteTipCount;
    if (checks < PasteTipShownLimit) {
        std::u16string text;
        if (!KyClipboard::current().getText(text) || text.empty())
            if (KyWindowTips* tips = KyGetWindowTips())
                tips->showTipOnForm(PasteTipText, interfaceclass::TipFlagsPasteNoText);
        ++checks;
    }
    // Reached after the tip as well, since the tip does not end the command.
    KyEdit::pasteFromClipboard(control);
    if (!KyIsEditReadOnly(control) && context.features.file) context.features.file->setDocChanged(control);
}

void KyEditClipboard::EditSelectAllClick(QAction* sender)
{
    if (!ready()) return;
    if (QWidget* control = target(sender)) KyEdit::selectAll(control);
}
