// The navigation commands: registration, Go to Line/Char and the bookmarks.
#include "KyBookmarks.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyWide.h"
#include "KyWindowHelpers.h"

#include "KyEditNavigation.h"
#include "KyFormCommands.h"
#include "KyFormMessages.h"
#include "KyStatusBar.h"
#include "TGoToLineForm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace {

std::u16string fieldText(const QString& text)
{
    return text.toStdU16String();
}

// The digit of a bookmark item (its data), -1 for another item.
int bookmarkOf(const QAction* item)
{
    // toInt gives 0 for missing or non-numeric data as well as for a real 0, so ok is what tells
    // an item without a digit from bookmark 0.
    bool ok = false;
    const int n = item->data().toInt(&ok);
    return ok && n >= 0 && n < BookmarkCount ? n : -1;
}

}  // namespace

void registerEditNavigation(KyFormCommands& commands, KyFormContext context)
{
    // The temporary shared_ptr ends with this statement; the handlers bound inside keep copies of
    // it, and through them the object lives on. An object not owned by a shared_ptr would make
    // shared_from_this throw.
    std::make_shared<KyEditNavigation>(context)->registerCommands(commands);
}

void KyEditNavigation::registerCommands(KyFormCommands& commands)
{
    // The bindings hold the object.
    const std::shared_ptr<KyEditNavigation> self = shared_from_this();
    // The panes' views show bookmarks as their digits, whichever document they show.
    for (KyEditView* view : {context.parts.LMDEdit1, context.parts.LMDEdit2}) KyDefineBookmarkMarkers(view);
    commands.handle(u"EditGoToLineClick", [self](QAction*) { self->EditGoToLineClick(); });
    // A click on the status bar's caret position goes to a line too.
    if (KyStatusBar* bar = context.parts.HTMLStatusBar) bar->goToLine = [self] { self->EditGoToLineClick(); };
    commands.handle(u"EditorPopupToggleBookmarkClick2", [self](QAction* item) {
        if (const int n = bookmarkOf(item); n >= 0) self->EditorPopupToggleBookmarkClick2(n);
    });
    commands.handle(u"EditorPopupGotoBookmarkClick2", [self](QAction* item) {
        if (const int n = bookmarkOf(item); n >= 0) self->EditorPopupGotoBookmarkClick2(n);
    });
    commands.handlePopup(u"EditToggleBookmarkPopup", [self](QMenu* menu) { self->EditToggleBookmarkPopup(menu); });
    commands.handlePopup(u"EditGotoBookmarkPopup", [self](QMenu* menu) { self->EditGotoBookmarkPopup(menu); });
    commands.handle(u"EditFoldFoldAllTopFoldsClick", [self](QAction*) { self->EditFoldFoldAllTopFoldsClick(); });
    commands.handle(u"EditFoldUnfoldAllTopFoldsClick", [self](QAction*) { self->EditFoldUnfoldAllTopFoldsClick(); });
    commands.handle(u"EditFoldFoldAllClick", [self](QAction*) { self->EditFoldFoldAllClick(); });
    commands.handle(u"EditFoldUnfoldAllClick", [self](QAction*) { self->EditFoldUnfoldAllClick(); });
    commands.handle(u"EditFoldFoldCurrentTopClick", [self](QAction*) { self->EditFoldFoldCurrentTopClick(); });
    // One handler serves several items and reads the choice from the item's object name, case
    // included: a name with both Tops and Unfold gives how = 3, one with neither gives 0, which
    // folds nested folds too. Renaming such an item can silently change what it does.
    commands.handle(u"EditFoldFoldTopsHereClick", [self](QAction* item) {
        const QString name = item ? item->objectName() : QString();
        unsigned int how = 0;
        if (name.contains(QLatin1String("Tops"))) how |= FoldHereTopsOnly;
        if (name.contains(QLatin1String("Unfold"))) how |= FoldHereUnfold;
        self->EditFoldFoldTopsHereClick(how);
    });
    commands.handle(u"SearchFindMatchingTagClick", [self](QAction*) { self->SearchFindMatchingTagClick(); });
}

// The common gate of the go to line, bookmark and fold commands, asked on each call rather than
// once at registration. A non-null result has a document, which is why the callers use
// editDocument() without testing it.
KyEditView* KyEditNavigation::activeView() const
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return nullptr;
    KyEditView* view = context.parts.activeEdit;
    return view && view->editDocument() ? view : nullptr;
}

// ---- go to line ----

bool KyEditNavigation::parseNumber(std::u16string_view text, int64_t& value)
{
    size_t at = 0;
    size_t end = text.size();
    while (at < end && KyWide::isSpace(text[at])) ++at;
    while (end > at && KyWide::isSpace(text[end - 1])) --end;
    bool negative = false;
    // One sign at most is taken, and what follows it must be a digit: "+5" is 5, while "- 5",
    // "--5" and a lone sign are refused. On failure value keeps its old content.
    if (at < end && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
    if (at == end) return false;
    uint64_t number = 0;
    for (; at < end; ++at) {
        const char16_t c = text[at];
        if (c < u'0' || c > u'9') return false;
        const unsigned digit = static_cast<unsigned>(c - u'0');
        // Tested before multiplying, so that number * 10 + digit can't pass the int64_t maximum
        // 9223372036854775807: after 922337203685477580 the digit 7 is accepted and 8 refused. The
        // same bound lets the negation below fit.
        if (number > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - digit) / 10) return false;
        number = number * 10 + digit;
    }
    value = negative ? -static_cast<int64_t>(number) : static_cast<int64_t>(number);
    return true;
}

// The fields count from 1, lines and offsets from 0. The line field sets the offset first and the
// character field then refines it, so either can be used alone; two empty fields give offset -1
// and no problem. An offset and a problem can come together: a bad character with a good line
// still leads to the line's start.
KyEditNavigation::GoToTarget KyEditNavigation::goToTarget(const KyEditDocument& document,
                                                          std::u16string_view lineField,
                                                          std::u16string_view charField, int64_t caretLine)
{
    GoToTarget target;
    const int64_t lines = document.lineCount();
    int64_t line = -1;
    bool lineValid = false;
    if (!lineField.empty()) {
        int64_t number = 0;
        lineValid = parseNumber(lineField, number) && number > 0 && number <= lines;
        if (lineValid) {
            line = number - 1;
            target.offset = document.lineStart(line);
        } else {
            target.problem = GoToTarget::Problem::InvalidLine;
        }
    }
    if (!charField.empty()) {
        int64_t character = 0;
        if (!parseNumber(charField, character) || character <= 0) {
            // A problem with the line is kept, so one message is shown even when both fields are
            // bad.
            if (target.problem == GoToTarget::Problem::None) target.problem = GoToTarget::Problem::InvalidCharacter;
        } else {
            // Without a usable line the character counts within the caret's line, also when the
            // line field was wrong: the offset is then set and InvalidLine still reported. The
            // clamp keeps the line in 0 .. lines - 1 and so needs lines > 0.
            if (!lineValid) line = std::min(std::max<int64_t>(caretLine, 0), lines - 1);
            // Position length + 1 is just behind the line's last character, and larger numbers
            // stop there: in a line of 5 characters that starts at offset 100, character 9 becomes
            // 6 and the offset 105.
            character = std::min(character, document.lineLength(line) + 1);
            target.offset = document.lineStart(line) + character - 1;
        }
    }
    return target;
}

void KyEditNavigation::EditGoToLineClick()
{
    KyEditView* view = activeView();
    if (!view) return;
    KyEditDocument* document = view->editDocument();
    TGoToLineForm form(&context.frame.mainWindow());
    const int64_t lines = document->lineCount();
    // goToTarget relies on at least one line, so the command ends here before the dialog runs.
    if (lines <= 0) {
        context.frame.displayMessage(u"This document is empty. Can't go to a line.", u"Quillmark: Document Empty",
                                     KyMessageFlags::Information, u"This document is empty.", nullptr);
        return;
    }
    form.GoToLineLabel->setText(QStringLiteral("Go to &line (1-%1):").arg(lines));
    KyStuff::KyCheckFormPlacement(&form);
    if (form.runModal() != QDialog::Accepted) return;
    const GoToTarget target = goToTarget(*document, fieldText(form.GoToLineEdit->text()),
                                         fieldText(form.GoToCharEdit->text()), KyEdit::getCursorLineNumber(view));
    // Move and message are independent: the caret goes to any offset found, then a problem is
    // reported. An error message therefore doesn't mean that the caret stayed.
    if (target.offset >= 0) {
        KyEdit::setCursorOffset(view, target.offset, KyEdit::OffsetFlash | KyEdit::OffsetCancelSelection);
        view->ensureCursorVisible();
        view->setFocus(Qt::OtherFocusReason);
    }
    if (target.problem == GoToTarget::Problem::InvalidLine) {
        const std::u16string text = u"Valid line numbers are 1 to " + KyWide::fromUtf8(std::to_string(lines)) + u".";
        context.frame.displayMessage(text.c_str(), u"Quillmark: Invalid Line Number", KyMessageFlags::Error,
                                     u"The line number entered is invalid.", nullptr);
    } else if (target.problem == GoToTarget::Problem::InvalidCharacter) {
        context.frame.displayMessage(u"You've entered an invalid character position.",
                                     u"Quillmark: Invalid Character Position", KyMessageFlags::Error,
                                     u"The character position is invalid.", nullptr);
    }
}

// ---- bookmarks ----

void KyEditNavigation::EditorPopupToggleBookmarkClick2(int n)
{
    KyEditView* view = activeView();
    if (!view) return;
    KyEditDocument* document = view->editDocument();
    // The old mark goes first, with a status text if there was one; the new mark is then set at
    // the caret in either case.
    if (KyDeleteBookmark(document, n)) context.frame.setStatusBarText(u"Deleted old bookmark.", 0);
    KySetBookmark(document, n, view->cursorOffset());
}

void KyEditNavigation::EditorPopupGotoBookmarkClick2(int n)
{
    if (KyEditView* view = activeView()) KyGoToBookmark(view, n);
}

void KyEditNavigation::EditToggleBookmarkPopup(QMenu* menu)
{
    if (!menu) return;
    KyEditView* view = activeView();
    for (QAction* item : menu->actions()) {
        const int n = bookmarkOf(item);
        if (n < 0) continue;
        item->setCheckable(true);
        item->setChecked(view && KyHasBookmark(view->editDocument(), n));
    }
}

void KyEditNavigation::EditGotoBookmarkPopup(QMenu* menu)
{
    if (!menu) return;
    KyEditView* view = activeView();
    for (QAction* item : menu->actions()) {
        const int n = bookmarkOf(item);
        if (n >= 0) item->setEnabled(view && KyHasBookmark(view->editDocument(), n));
    }
    // The items own the keys Ctrl+0 .. Ctrl+9: once the menu closes they work again, for a
    // bookmark set after the menu showed it missing (going to a missing one does nothing).
    if (menu->property("bookmarkKeysKept").toBool()) return;
    // This handler serves every opening of the menu, and a connection made each time would pile
    // up; the property, kept on the menu itself, lets it be made once. As the menu is also the
    // context object, the connection ends with it.
    menu->setProperty("bookmarkKeysKept", true);
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction* item : menu->actions())
            if (bookmarkOf(item) >= 0) item->setEnabled(true);
    });
}
