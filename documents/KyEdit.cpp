// The editor control wrapper: dispatch by control kind, cursor and offsets, inserted keys, and
// the hand-off of a document to line stores and engine jobs.
#include "KyEdit.h"

#include <algorithm>

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include "FileStore.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "fileinfoclass.h"

namespace KyEdit {

// Carries editor operations to whichever control they are given: the dispatchers cast the QObject
// to a view, a wrapped document or a memo, act on the match, and many throw an error number when
// nothing matches. Placing the cursor by line or offset ends in setCursorOffset, which corrects
// the place with isCursorOffsetGood, moves the caret, scrolls and may call flashLineHandler, the
// one shared variable here, empty until installed. Text goes to an engine job through
// saveDocToJob, which takes either the selection by way of a line store or the whole UTF-8 text by
// way of saveTextToJob.
std::function<void(KyEditView*, KyEditDocument*, int64_t)> flashLineHandler;

namespace {

// Being noreturn lets the dispatchers that return a value end with this call and no return
// statement after it.
[[noreturn]] void raise(int number) { throw Exception(KyErr::text(number)); }

// A null control casts to null here and in the helpers below, so it falls through the dispatchers
// like a control of an unknown kind.
KyEditView* asView(QObject* control) { return dynamic_cast<KyEditView*>(control); }

// Null means either that the control is no document wrapper or that the wrapper holds no document;
// callers treat both as no match.
KyEditDocument* asDocument(QObject* control)
{
    auto* ref = dynamic_cast<KyEditDocumentRef*>(control);
    return ref ? ref->doc : nullptr;
}

QPlainTextEdit* asMemo(QObject* control) { return dynamic_cast<QPlainTextEdit*>(control); }

// A single-line edit, or the edit field of an editable combo box: the other controls the clipboard
// commands serve.
QLineEdit* asLineEdit(QObject* control)
{
    // A combo box that is not editable has no line edit and gives null, so the clipboard commands
    // pass over it.
    if (auto* combo = dynamic_cast<QComboBox*>(control)) return combo->lineEdit();
    return dynamic_cast<QLineEdit*>(control);
}

bool isBlank(const std::u16string& line)
{
    for (char16_t c : line)
        if (!KyWide::isSpace(c)) return false;
    // An empty string has no character to object to and counts as blank.
    return true;
}

}  // namespace

// ---- dispatchers ----

void addLine(KyEditDocument* document, const std::u16string& text, unsigned int)
{
    if (document) document->appendLine(text);
}

// The flag moves the caret only after the append, so that the line count already includes the new
// text.
void addLine(KyEditView* view, const std::u16string& text, unsigned int flags)
{
    if (!view || !view->editDocument()) return;
    KyEditDocument* document = view->editDocument();
    document->appendLine(text);
    if (flags & 1) {
        const int64_t last = document->lineCount() - 1;
        // The guard keeps the line index at 0 should the document report no lines.
        view->setCursorOffsetRaw(document->lineStart(last < 0 ? 0 : last));
        view->ensureCursorVisible();
    }
}

// Null text adds nothing to a view or document, but appends an empty paragraph to a memo.
void addLine(QObject* control, const char16_t* text)
{
    if (KyEditView* view = asView(control)) {
        if (text) addLine(view, std::u16string(text), 0);
    } else if (KyEditDocument* document = asDocument(control)) {
        if (text) addLine(document, std::u16string(text), 0);
    } else if (QPlainTextEdit* memo = asMemo(control)) {
        memo->appendPlainText(QString::fromStdU16String(text ? text : u""));
    } else {
        raise(KyErr::EditAddLine);
    }
}

// Pair this with endUpdate on the same control. A view passes the call to its document, so other
// views of that document are concerned too.
void beginUpdate(QObject* control)
{
    if (KyEditView* view = asView(control)) {
        if (view->editDocument()) view->editDocument()->beginUpdate();
    } else if (KyEditDocument* document = asDocument(control)) {
        document->beginUpdate();
    } else if (QPlainTextEdit* memo = asMemo(control)) {
        // Qt keeps a flag here and not a count: after two nested beginUpdate calls on a memo, the
        // first endUpdate already turns painting on again.
        memo->setUpdatesEnabled(false);
    } else {
        raise(KyErr::EditBeginUpdate);
    }
}

void endUpdate(QObject* control)
{
    if (KyEditView* view = asView(control)) {
        if (view->editDocument()) view->editDocument()->endUpdate();
    } else if (KyEditDocument* document = asDocument(control)) {
        document->endUpdate();
    } else if (QPlainTextEdit* memo = asMemo(control)) {
        memo->setUpdatesEnabled(true);
    } else {
        raise(KyErr::EditEndUpdate);
    }
}

// Serves views and memos; a wrapped document raises the error, unlike in beginUpdate or reset. The
// memo's QTextDocument is asked because QPlainTextEdit itself only signals this state.
bool canUndo(QObject* control)
{
    if (KyEditView* view = asView(control)) return view->isUndoAvailable();
    if (QPlainTextEdit* memo = asMemo(control)) return memo->document()->isUndoAvailable();
    raise(KyErr::EditCanUndo);
}

bool canRedo(QObject* control)
{
    if (KyEditView* view = asView(control)) return view->isRedoAvailable();
    if (QPlainTextEdit* memo = asMemo(control)) return memo->document()->isRedoAvailable();
    raise(KyErr::EditCanRedo);
}

void undo(QObject* control)
{
    if (KyEditView* view = asView(control)) return view->undo();
    if (QPlainTextEdit* memo = asMemo(control)) return memo->undo();
    raise(KyErr::EditUndo);
}

void redo(QObject* control)
{
    if (KyEditView* view = asView(control)) return view->redo();
    if (QPlainTextEdit* memo = asMemo(control)) return memo->redo();
    raise(KyErr::EditRedo);
}

// Unlike undo and redo, the clipboard commands and selectAll end without an error when no kind
// matches, so they can be sent to whatever control has the focus, null included.
void copyToClipboard(QObject* control)
{
    if (KyEditView* view = asView(control)) view->copy();
    else if (QPlainTextEdit* memo = asMemo(control)) memo->copy();
    else if (QLineEdit* edit = asLineEdit(control)) edit->copy();
}

void cutToClipboard(QObject* control)
{
    if (KyEditView* view = asView(control)) view->cut();
    else if (QPlainTextEdit* memo = asMemo(control)) memo->cut();
    else if (QLineEdit* edit = asLineEdit(control)) edit->cut();
}

void pasteFromClipboard(QObject* control)
{
    if (KyEditView* view = asView(control)) view->paste();
    else if (QPlainTextEdit* memo = asMemo(control)) memo->paste();
    else if (QLineEdit* edit = asLineEdit(control)) edit->paste();
}

void selectAll(QObject* control)
{
    if (KyEditView* view = asView(control)) view->selectAll(true);
    else if (QPlainTextEdit* memo = asMemo(control)) memo->selectAll();
    else if (QLineEdit* edit = asLineEdit(control)) edit->selectAll();
}

// A view without a document and a memo line that does not exist both give an empty string, which a
// caller cannot tell from an empty line.
std::u16string getLine(QObject* control, int64_t line)
{
    if (KyEditView* view = asView(control)) return view->editDocument() ? view->editDocument()->line(line) : u"";
    if (QPlainTextEdit* memo = asMemo(control)) {
        const QTextBlock block = memo->document()->findBlockByNumber(static_cast<int>(line));
        return block.isValid() ? block.text().toStdU16String() : u"";
    }
    raise(KyErr::EditGetLine);
}

// Served for views alone; a memo raises the error even when it has a selection.
std::u16string getSelection(QObject* control)
{
    if (KyEditView* view = asView(control)) return view->selectedText16();
    raise(KyErr::EditGetSelection);
}

// The result is null for a view that has no document, so callers must check it.
KyEditDocument* getSource(QObject* control)
{
    if (KyEditView* view = asView(control)) return view->editDocument();
    raise(KyErr::EditGetSource);
}

// Empty here means nothing but white space. A null control counts as empty instead of raising the
// error.
bool isEmpty(QObject* control)
{
    if (!control) return true;
    if (KyEditView* view = asView(control)) {
        KyEditDocument* document = view->editDocument();
        if (!document) return true;
        // Asked on every idle pass: a piece at a time, so that a text stops at its first
        // non-blank character instead of copying whole lines (a minified page is one line).
        constexpr int64_t Piece = 4096;
        const int64_t length = document->length();
        // A text of 10000 units is read as 0 to 4096, 4096 to 8192 and 8192 to 10000; std::min
        // keeps the last piece inside the text. A length of 0 skips the loop and gives true.
        for (int64_t at = 0; at < length; at += Piece)
            if (!isBlank(document->textRange(at, std::min(length, at + Piece)))) return false;
        return true;
    }
    if (QPlainTextEdit* memo = asMemo(control)) return isBlank(memo->toPlainText().toStdU16String());
    raise(KyErr::EditIsEmpty);
}

bool isReadOnly(QObject* control)
{
    if (KyEditView* view = asView(control)) return view->isReadOnly();
    if (KyEditDocument* document = asDocument(control)) return document->isReadOnly();
    if (QPlainTextEdit* memo = asMemo(control)) return memo->isReadOnly();
    raise(KyErr::EditIsReadOnly);
}

// A selection belongs to a view and not to its document, so a wrapped document raises the error.
bool isTextSelected(QObject* control)
{
    if (KyEditView* view = asView(control)) return view->hasSelection();
    if (QPlainTextEdit* memo = asMemo(control)) return memo->textCursor().hasSelection();
    raise(KyErr::EditIsTextSelected);
}

// Clearing through a view clears its document, and with it the text in any other view that shows
// it.
void reset(QObject* control)
{
    if (KyEditView* view = asView(control)) {
        if (view->editDocument()) view->editDocument()->clear();
    } else if (KyEditDocument* document = asDocument(control)) {
        document->clear();
    } else if (QPlainTextEdit* memo = asMemo(control)) {
        memo->clear();
    } else {
        raise(KyErr::EditReset);
    }
}

// A control of another kind, or a view without a document, is left alone without an error.
void set(QObject* control, FileStore& store, unsigned int flags)
{
    KyEditDocument* document = asView(control) ? asView(control)->editDocument() : asDocument(control);
    if (document) {
        // One text, one change: the lines are joined and replace the text within a compound edit.
        std::u16string all;
        // Line ends go between lines and not after the last one: the lines "a" and "b" become "a",
        // CR LF, "b".
        const char16_t* eol = u"\r\n";
        for (size_t i = 0; i < store.getLineCount(); ++i) {
            const StrStore* line = store.lines.at_Fast(i);
            if (!line) continue;
            if (!all.empty() || i) all += eol;
            all.append(line->c_str(), line->getLength());
        }
        // The clearing and the appending must both stay inside this pair, or they would count as
        // two separate changes.
        document->beginCompound();
        document->send(QsciScintillaBase::SCI_CLEARALL);
        const std::string bytes = KyWide::toUtf8(all);
        // The length is counted in UTF-8 bytes and not in code units: a single "é" is one unit but
        // two bytes. It must therefore come from the converted string.
        document->sendBytes(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.data());
        document->endCompound();
    } else if (QPlainTextEdit* memo = asMemo(control)) {
        QString all;
        for (size_t i = 0; i < store.getLineCount(); ++i) {
            const StrStore* line = store.lines.at_Fast(i);
            // The separator is added before the null check, so a null entry still takes up an
            // empty line in a memo.
            if (i) all += QLatin1Char('\n');
            if (line) all += QString::fromUtf16(line->c_str(), static_cast<qsizetype>(line->getLength()));
        }
        memo->setPlainText(all);
        if (flags & 2) memo->verticalScrollBar()->setValue(0);
    }
}

// ---- cursor ----

Point getCursorTPoint(QObject* control)
{
    Point point;
    if (KyEditView* view = asView(control)) {
        KyEditDocument* document = view->editDocument();
        if (!document) return point;
        const int64_t offset = view->cursorOffset();
        point.y = document->lineFromOffset(offset);
        // Offset and line start are both in UTF-16 units, so their difference is the column:
        // offset 12 on a line starting at 10 gives x = 2.
        point.x = offset - document->lineStart(point.y);
        return point;
    }
    if (QPlainTextEdit* memo = asMemo(control)) {
        // Unwrapped lines: the block is the line, the position within it the column.
        const QTextCursor cursor = memo->textCursor();
        point.y = cursor.blockNumber();
        point.x = cursor.positionInBlock();
        return point;
    }
    raise(KyErr::EditGetCursorPoint);
}

// No view or no document gives 0, which is also the number of the first line.
int64_t getCursorLineNumber(KyEditView* view)
{
    if (!view || !view->editDocument()) return 0;
    return view->editDocument()->lineFromOffset(view->cursorOffset());
}

// Differs from getCursorLineNumber only for a null view, which gives -1; a view without a document
// still gives 0.
int64_t getPLine(KyEditView* view) { return view ? getCursorLineNumber(view) : -1; }

int64_t getLineSegmentStart(KyEditDocument* document, int64_t line)
{
    if (!document || line < 0 || line >= document->lineCount()) return -1;
    return document->lineStart(line);
}

bool isCursorOffsetGood(KyEditDocument* document, int64_t offset, int64_t& out)
{
    out = offset;
    if (!document) return false;
    const int64_t line = document->lineFromOffset(offset);
    const int64_t start = document->lineStart(line);
    const int64_t n = document->lineLength(line);
    if (offset >= start && offset <= start + n) return true;
    // Past the line's text: the start of the next line (the line end may be two characters).
    const int64_t next = document->lineStart(line + 1);
    // The last line has no next line; its own text end is used then.
    out = next >= 0 ? next : start + n;
    return false;
}

// An offset equal to the length is accepted, as it is the place after the last character. The
// checks come before any change, so a false result leaves the caret where it was.
bool setCursorOffset(KyEditView* view, int64_t offset, unsigned int flags)
{
    if (!view || offset < 0) return false;
    KyEditDocument* document = view->editDocument();
    if (!document || offset > document->length()) return false;
    int64_t good = offset;
    // The return value is not needed: good holds a usable offset whether or not the first one had
    // to be corrected.
    isCursorOffsetGood(document, offset, good);
    // Inside a surrogate pair or a line end the control's own positions decide.
    view->setCursorOffsetRaw(good);
    view->ensureCursorVisible();
    // Both calls use the control's own position unit, so the value goes straight back without
    // conversion to a UTF-16 offset.
    if (flags & 2) view->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    // The handler gets the corrected offset, after the caret has moved and been scrolled into
    // view.
    if ((flags & 1) && flashLineHandler) flashLineHandler(view, document, good);
    return true;
}

void setCursor(QObject* control, int64_t line, int64_t column, unsigned int flags)
{
    if (KyEditView* view = asView(control)) {
        KyEditDocument* document = view->editDocument();
        if (!document) return;
        // Must come before the range check below, which would otherwise reject the negative line
        // that stands for the cursor's line.
        if (line < 0) line = getCursorLineNumber(view);
        if (line < 0 || line >= document->lineCount()) return;
        int64_t target = document->lineStart(line);
        // Column 50 on a line of 8 characters goes to its end at 8; a negative column leaves the
        // target at the line start.
        if (column >= 0) target += std::min(column, document->lineLength(line));
        // Only the flash bit is passed on. Bit 2 means CursorNoScroll here but
        // OffsetCancelSelection in setCursorOffset, so the flags must not be handed over whole.
        setCursorOffset(view, target, flags & 1);
        if (!(flags & 2)) view->ensureCursorVisible();
        if (!(flags & 4)) view->setFocus();
        return;
    }
    if (QPlainTextEdit* memo = asMemo(control)) {
        const QTextBlock block = memo->document()->findBlockByNumber(static_cast<int>(line));
        if (!block.isValid()) return;
        QTextCursor cursor(block);
        // Qt counts the block separator in the length: "abc" has length 4, so the highest column
        // allowed is 3, the end of the text.
        cursor.setPosition(block.position() + static_cast<int>(std::clamp<int64_t>(column, 0, block.length() - 1)));
        memo->setTextCursor(cursor);
        if (line == 0 && column == 0 && !(flags & 2)) memo->verticalScrollBar()->setValue(0);
        if (!(flags & 4)) memo->setFocus();
        return;
    }
    raise(KyErr::EditSetCursor);
}

// The control counts displayed lines for this message, so the number equals the document line only
// while nothing above is wrapped or folded.
bool setTopLineScroll(KyEditView* view, int64_t line)
{
    if (!view || line < 0) return false;
    view->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line));
    return true;
}

// In a view this moves the caret to the start of the last line, while a memo only scrolls and
// keeps its cursor. Other controls are ignored.
void scrollToBottom(QObject* control)
{
    if (KyEditView* view = asView(control)) {
        KyEditDocument* document = view->editDocument();
        if (!document) return;
        const int64_t last = document->lineCount() - 1;
        view->setCursorOffsetRaw(document->lineStart(last < 0 ? 0 : last));
        view->ensureCursorVisible();
    } else if (QPlainTextEdit* memo = asMemo(control)) {
        memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    }
}

// Scrolls without moving the caret in either kind of control.
void scrollToTop(QObject* control)
{
    if (QPlainTextEdit* memo = asMemo(control)) memo->verticalScrollBar()->setValue(0);
    else if (KyEditView* view = asView(control)) setTopLineScroll(view, 0);
}

// ---- inserted keys ----

void insertText_Basic(KyEditView* view, const char16_t* text, unsigned int flags)
{
    // Works through the text in stretches: ordinary characters are inserted as a block, and each
    // backspace, tab or carriage return runs an editor command between two blocks. For "a", tab,
    // "b", CR LF that is insert "a", sedTab, insert "b", sedNewLine, with the line feed skipped.
    if (!view || !view->editDocument() || !text) return;
    KyEditDocument* document = view->editDocument();
    std::u16string all(text);
    if (flags & 0x80) {
        const int64_t offset = view->cursorOffset();
        const int64_t line = document->lineFromOffset(offset);
        const int64_t column = offset - document->lineStart(line);
        // At column 0 there is no character before the cursor on this line, so no space is needed.
        if (column >= 1) {
            const std::u16string lineText = document->line(line);
            // A column beyond the text reads as a character that is not white space.
            const bool white = column - 1 < static_cast<int64_t>(lineText.size()) && KyWide::isSpace(lineText[column - 1]);
            // The space is put into the text itself, so the loop below inserts it together with
            // the first stretch.
            if (!white) all.insert(all.begin(), u' ');
        }
    }
    auto insertStretch = [&](size_t from, size_t to) {
        if (to <= from) return;
        const std::u16string piece = all.substr(from, to - from);
        // Read afresh for each stretch, because the commands run in between move the cursor by
        // amounts not known here.
        const int64_t at = view->cursorOffset();
        document->insertText(at, piece);
        // Places the caret after the piece, so that the next command or stretch continues from
        // there. The size is in UTF-16 units, as offsets are.
        view->setCursorOffsetRaw(at + static_cast<int64_t>(piece.size()));
    };
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const char16_t c = all[i];
        // 8 is backspace, 9 tab and 13 carriage return. A line feed with no carriage return before
        // it is not among them and stays in the stretch as text.
        if (c != 8 && c != 9 && c != 13) continue;
        insertStretch(start, i);
        view->executeCommand(c == 8 ? sedBackspaceOrUnindent : c == 9 ? sedTab : sedNewLine);
        // Has to run before start is set, so that the skipped line feed does not open the next
        // stretch.
        if (c == 13 && i + 1 < all.size() && all[i + 1] == 10) ++i;
        start = i + 1;
    }
    // Inserts what follows the last command, or the whole text if there was none; insertStretch
    // ignores an empty range.
    insertStretch(start, all.size());
}

std::u16string getDefaultFontName_Memo()
{
    const QStringList families = QFontDatabase::families();
    // The order of the list is the order of preference, and the name returned is spelled as in
    // this list even if the system's spelling differs in case.
    for (const char* name : {"Consolas", "Noto Sans Mono", "Ubuntu Mono", "Noto Mono", "DejaVu Sans Mono"})
        if (families.contains(QLatin1String(name), Qt::CaseInsensitive)) return KyWide::fromAscii(name);
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toStdU16String();
}

void initialize(QPlainTextEdit* memo)
{
    if (!memo) return;
    QFont font(QString::fromStdU16String(getDefaultFontName_Memo()), 11);
    memo->setFont(font);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

int getLineStyle(KyEditDocument* document, int64_t line)
{
    return document ? document->lineMarkerData(KyEditDocument::MarkerSetLineStyles, line) : 0;
}

// ---- line stores and engine jobs ----

void setFileStoreFromEdit(setFileStoreFromEditArgsClass& args)
{
    args.leadingLines = 0;
    // The store is emptied before the document is checked, so a call without a document leaves an
    // empty store and not old lines.
    if (args.target) args.target->reset(0);
    if (!args.document || !args.target) return;
    KyEditDocument& document = *args.document;
    FileStore& store = *args.target;
    // Without a view the selection flag has no effect and the document's lines are copied instead.
    if ((args.flags & setFileStoreFromEditArgsClass::SelectionOnly) && args.view) {
        int64_t start = 0, end = 0;
        args.view->selectionOffsets(start, end);
        const int64_t line = document.lineFromOffset(start);
        const int64_t lineStart = document.lineStart(line);
        args.leadingLines = line;
        // Blank lines and spaces put the selection at its own line and column.
        store.reset_EmptyTo(line, lineStart >= 0 && start > lineStart ? start - lineStart : 0);
        auto* selected = new StrStore(args.view->selectedText16().c_str());
        store.addLine_DeletesPointer(selected, 0);
        delete selected;
        return;
    }
    int64_t n = document.lineCount();
    // A document of 40 lines gives 25 and one of 10 gives all 10.
    if ((args.flags & setFileStoreFromEditArgsClass::First25Lines) && n > 25) n = 25;
    for (int64_t i = 0; i < n; ++i) {
        const std::u16string line = document.line(i);
        store.addLine_Raw(StrStore(line.size(), line));
    }
}

void saveDocToJob(KyEditDocument* document, KyEditView* view, int64_t job, fileinfoclass* record,
                  unsigned int flags)
{
    // Does nothing while the engine library is not bound, so no engine call below runs without it.
    if (!document || !QXEIsBound()) return;
    QXESetInteger(job, QXEJobIntSourceOption, 0);
    // Without a record the job's line-end setting is not touched.
    if (record) QXESetInteger(job, QXEJobIntLineEnds, record->getEOLType());
    // Both bits are tested together: flags 1 takes the selection, while 0, 2 and 3 take the whole
    // text. With flags 1 but nothing selected, the whole text goes as well.
    if (view && (flags & 3) == 1 && view->hasSelection()) {
        FileStore store;
        setFileStoreFromEditArgsClass args;
        args.document = document;
        args.view = view;
        args.target = &store;
        args.flags = setFileStoreFromEditArgsClass::SelectionOnly;
        setFileStoreFromEdit(args);
        for (size_t i = 0; i < store.getLineCount(); ++i) {
            const StrStore* line = store.lines.at_Fast(i);
            // A null entry is sent as an empty text, so that the lines after it keep their
            // numbers.
            QXESetStringW(job, QXEJobTextAppendLines, line ? line->c_str() : u"");
        }
        if (args.leadingLines) QXESetInteger(job, QXEJobIntLeadingLines, args.leadingLines);
        return;
    }
    size_t size = 0;
    const char* bytes = document->utf8(size);
    // Pointer and size are passed on together and used at once; the document is not changed in
    // between.
    saveTextToJob(std::string_view(bytes, size), job);
}

// The bytes "a", CR LF, LF, "b", LF give the three lines "a", empty and "b". An empty text appends
// no line at all.
void saveTextToJob(std::string_view text, int64_t job)
{
    if (!QXEIsBound()) return;
    // The lines as the document counts them (CR, LF and CR LF end one; a final line end starts no
    // other line), cut from its text in one pass instead of asking the control for each line.
    const char* bytes = text.data();
    const size_t size = text.size();
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        // Scanning single bytes is enough: in UTF-8 the bytes of a longer character are all 0x80
        // or above and cannot match CR or LF.
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const std::u16string line = KyWide::fromUtf8(std::string_view(bytes + start, end - start));
        QXESetStringW(job, QXEJobTextAppendLines, line.c_str());
        // CR LF is skipped as one line end, a lone CR or LF as one byte. The bounds are tested
        // before the bytes are read; when the text ends without a line end, start becomes size + 1
        // and the loop stops.
        start = end < size && bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n' ? end + 2 : end + 1;
    }
}

}  // namespace KyEdit
