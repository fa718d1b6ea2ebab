// The editor's line and selection tools.
#include "KyLineToolSettings.h"
#include "KyLineTools.h"
#include "StrStore.h"

#include "KyEditDocument.h"
#include "KyEditLineCommands.h"
#include "KyEditSelection.h"
#include "KyFormCommands.h"
#include "KyStatusBar.h"
#include "KyTagsFeature.h"
#include "KyWide.h"
#include "fileinfoclass.h"

#include <QAction>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace {

// How a Selection tool reads the selection.
constexpr unsigned int ToolLineBreaks = 0x1;      // with CR LF as its line break (KySelectedLines)
constexpr unsigned int ToolEmptySelection = 0x2;  // also when it is empty (the tool says so)

// One row per command, turned into a handler by registerCommands. The transform edits the text in
// place; its result tells whether to write that text back and what the status bar shows.
struct SelectionTool {
    const char16_t* handler;
    KyLineToolResult (*transform)(StrStore& selection);
    unsigned int how;
};

// ToolLineBreaks decides both how the text is read and how it is written back, so a tool that
// looks for CR LF needs it. The tools with 0 or ToolEmptySelection get the selected text as it
// stands.
const SelectionTool SelectionTools[] = {
    {u"EditorPopupCapitalizeClick", KyCapitalizeWords, 0},
    {u"EditorPopupLowercaseClick", KyToLowercase, 0},
    {u"EditorPopupUppercaseClick", KyToUppercase, 0},
    {u"EditorPopupInvertCaseClick", KyInvertCase, 0},
    {u"EditorPopupRemoveAllBlankLinesClick", KyRemoveAllBlankLines, ToolLineBreaks},
    {u"EditorPopupRemoveEveryOtherLineBreakClick", KyRemoveDoubleLineBreaks, ToolLineBreaks},
    {u"EditorPopupRemoveDuplicateLinesClick", KyRemoveDuplicateLines, ToolLineBreaks},
    {u"EditorPopupRemoveExtraBlankLinesClick", KyRemoveExtraBlankLines, ToolLineBreaks},
    {u"EditorPopupRemoveLineBreaksClick", KyJoinLines, ToolLineBreaks},
    {u"EditorPopupRemoveTagsClick", KyRemoveTags, 0},
    {u"EditorPopupWhitespaceCharsClick", KyRemoveWhitespaceChars, 0},
    {u"NormalizeUnicodeFormCClick", KyNormalizeFormC, 0},
    {u"EditorPopupURLEncodeClick", KyURLEncode, ToolEmptySelection},
    {u"EditorPopupURLDecodeClick", KyURLDecode, ToolEmptySelection},
};

// Each bit switches one property on: without KySortCaseSensitive case is ignored, and without
// KySortDescending the order is ascending, so 0 is the ascending sort without case.
const std::pair<const char16_t*, unsigned int> SortCommands[] = {
    {u"EditPopupSortLinesCaseAscendingClick", KySortCaseSensitive},
    {u"EditPopupSortLinesCaseDescendingClick", KySortCaseSensitive | KySortDescending},
    {u"EditPopupSortLinesNoCaseAscendingClick", 0},
    {u"EditPopupSortLinesNoCaseDescendingClick", KySortDescending},
};

const std::pair<const char16_t*, EditorCommand> LineCommands[] = {
    {u"EditDeleteLineClick", sedDeleteLine},           {u"EditDeleteToEndOfLineClick", sedDeleteToLineEnd},
    {u"EditDeleteWordToLeftClick", sedDeletePrevWord}, {u"EditDeleteWordToRightClick", sedDeleteWord},
    {u"EditHiddenShiftPlusEnterClick", sedNewLine},
};

// The length is passed explicitly, so the text needs no terminating null and is not cut at a null
// character inside it.
StrStore storeOf(const std::u16string& text)
{
    StrStore store;
    store.setStringAndStringLength_NoTerminatingNull(text.data(), text.size());
    return store;
}

// Built from the stored length rather than up to the first null, to match storeOf.
std::u16string textOf(const StrStore& store)
{
    return std::u16string(store.c_str(), store.length);
}

// "To the previous indent" speaks of one line: a selection over several lines is indented as a block.
bool spansLines(KyEditView* view)
{
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    view->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // Without a selection getSelection sets all four values to -1, so a bare caret counts as not
    // spanning lines.
    return lineFrom >= 0 && lineFrom != lineTo;
}

// Whether text at an offset of a page is in a style element, a script element or neither: the
// nearest start or end tag of one before it decides. Read backwards a window at a time, so that a
// large page is not copied whole.
KyCommentSyntax embeddedCommentSyntax(const KyEditDocument& document, int64_t at)
{
    constexpr int64_t Window = 65536;
    constexpr int64_t TagRoom = 4096;   // read past a window's end: a start tag's ">" may be there
    // Windows go from the offset back to the page's start. With at = 100000 the first covers 34464
    // to 100000; the second examines 0 to 34464 but reads on to 38560, so a tag cut by the border
    // at 34464 is still seen whole. The loop ends when start reaches 0, where the page holds no
    // deciding tag and is markup.
    for (int64_t end = at; end > 0;) {
        const int64_t start = std::max<int64_t>(0, end - Window);
        const std::u16string piece = document.textRange(start, std::min(at, end + TagRoom));
        const size_t before = static_cast<size_t>(at - start);   // piece's characters before `at`
        for (size_t i = static_cast<size_t>(end - start); i-- > 0;) {
            if (piece[i] != u'<') continue;
            std::u16string_view rest = std::u16string_view(piece).substr(i + 1);
            const bool closing = !rest.empty() && rest.front() == u'/';
            if (closing) rest.remove_prefix(1);
            // The character after the name must end it, so "<styles>" is no match while "<STYLE
            // type=..." is. Where the piece stops right after the name, ">" is assumed, and the
            // search for the real ">" below then decides.
            const auto named = [&rest](std::u16string_view name) {
                if (!KyWide::startsWithNoCase(rest, name)) return false;
                const char16_t next = rest.size() > name.size() ? rest[name.size()] : u'>';
                return next == u'>' || next == u'/' || next == u' ' || next == u'\t' || next == u'\r' || next == u'\n';
            };
            const bool style = named(u"style"), script = !style && named(u"script");
            if (!style && !script) continue;
            // The nearest tag before the offset closes an element, so the offset lies outside it
            // and anything earlier no longer matters.
            if (closing) return KyCommentSyntax::Markup;
            // Inside the start tag itself is still markup.
            const size_t tagEnd = piece.find(u'>', i);
            // Both positions count from the piece's start. A ">" at or after the offset, or none
            // in the piece, means the offset is still within the start tag.
            if (tagEnd == std::u16string::npos || tagEnd >= before) return KyCommentSyntax::Markup;
            return style ? KyCommentSyntax::Block : KyCommentSyntax::Line;
        }
        end = start;
    }
    return KyCommentSyntax::Markup;
}

}  // namespace

// The file kind settles pure style sheets and scripts without reading any text. Every other kind
// is searched for the element around the offset, so one page can give three answers.
KyCommentSyntax KyCommentSyntaxAt(const KyEditDocument& document, int32_t kind, int64_t at)
{
    if (kind == fileinfoclass::KindCSS) return KyCommentSyntax::Block;
    if (kind == fileinfoclass::KindJavaScript) return KyCommentSyntax::Line;
    return embeddedCommentSyntax(document, at);
}

bool KyEditLineCommands::ready() const
{
    return !context.frame.shuttingDown() && context.frame.isStartupComplete();
}

// Tells the user about the refusal itself, so a caller just returns. Callers ask it after their
// checks for a view, a document or a needed selection, so that the message and beep come only when
// there was something to change.
bool KyEditLineCommands::writable(KyEditView* view)
{
    if (KyIsEditable(view)) return true;
    context.frame.setStatusBarText(ReadOnlyRefusal, KyStatusBar::Red | KyStatusBar::Beep);
    return false;
}

// Rewrites the selected lines of the view, or of the active pane when view is null, and does
// nothing without a selection. KyRewriteLines changes the copy; KyReplaceSelectedLines then puts
// it into the document. A null text is passed on as an empty one.
void KyEditLineCommands::invokeEditorLinesCommand(KyEditView* view, const char16_t* text, unsigned int flags)
{
    if (!view) view = context.parts.activeEdit;
    if (!view || !view->editDocument() || !view->hasSelection() || !writable(view)) return;
    // The document is examined for XHTML only when the flags ask for lines to end with a tag;
    // otherwise the value is simply false.
    const bool isXHTML = (flags & KyLinesEndWithTag) && fileinfoclass::isXHTML(view->editDocument());
    StrStore selection = storeOf(KySelectedLines(view));
    const KyLineToolResult result =
        KyRewriteLines(selection, StrStore(text ? text : u""), flags, isXHTML, KyLineToolSettings::current().tabWidth);
    // The status describes a finished change, so it is not shown when the replacement did not
    // happen.
    if (!KyReplaceSelectedLines(view, textOf(selection))) return;
    context.frame.setStatusBarText(result.status.c_str(), KyStatusBar::Green);
}

// Picks one of three ways: with line-by-line indenting and a selection, a tab is put before each
// selected line; with indent-to-previous and no selection over several lines, the previous indent
// is used; otherwise the editor's own indent runs. The settings are read at each click, so a
// change takes effect at once.
void KyEditLineCommands::IndentBtnClick()
{
    if (!ready()) return;
    KyEditView* view = context.parts.activeEdit;
    if (!view || !view->editDocument() || !writable(view)) return;
    const KyLineToolSettings settings = KyLineToolSettings::current();
    if (settings.indentLineByLine && view->hasSelection()) {
        invokeEditorLinesCommand(view, u"\t", KyLinesPrefix);
        return;
    }
    view->executeCommand(settings.indentToPrevious && !spansLines(view) ? sedIndentToPrevIndent : sedIndent);
}

void KyEditLineCommands::UnindentBtnClick()
{
    // A focused edit view is required here, though the command then acts on the active pane.
    // IndentBtnClick has no such condition.
    if (!ready() || !context.frame.focusedEditView()) return;
    KyEditView* view = context.parts.activeEdit;
    if (!view || !view->editDocument() || !writable(view)) return;
    const KyLineToolSettings settings = KyLineToolSettings::current();
    if (settings.indentLineByLine && view->hasSelection()) {
        invokeEditorLinesCommand(view, nullptr, KyLinesUnindent);
        return;
    }
    view->executeCommand(settings.indentToPrevious && !spansLines(view) ? sedUnIndentToPrevIndent : sedUnIndent);
}

// Serves three menu items, told apart by the sender's object name. A null sender or another name
// trims line ends. The choice is recorded for repeating before the selection is looked at.
void KyEditLineCommands::EditorPopupWhitespaceAtLineEndsClick(QAction* sender)
{
    if (!ready()) return;
    recordRepeatLast(sender);
    const QString item = sender ? sender->objectName() : QString();
    unsigned int flags = KyLinesTrimLineEnds;
    if (item == QStringLiteral("EditorPopupWhitespaceAtLineStarts"))
        flags = KyLinesTrimLineStarts;
    else if (item == QStringLiteral("EditorPopupWhitespaceAtLineStartAndEnds"))
        flags = KyLinesTrimLineStartsAndEnds;
    invokeEditorLinesCommand(nullptr, nullptr, flags);
}

// Acts on the focused view only and does not fall back to the active pane.
void KyEditLineCommands::EditDuplicateLineClick()
{
    if (!ready()) return;
    KyEditView* view = context.frame.focusedEditView();
    if (!view || !view->editDocument() || !writable(view)) return;
    // The caret's line, the last one without a line end too; one undo step.
    view->SendScintilla(QsciScintillaBase::SCI_LINEDUPLICATE);
}

// Wraps the selection, or the caret's line, in a comment, or removes the comment when the text
// already is one. Script text goes to toggleLineComments; the rest is handled here as a single
// block.
void KyEditLineCommands::EditToggleCommentClick()
{
    if (!ready()) return;
    KyEditView* view = context.frame.focusedEditView();
    if (!view) view = context.parts.activeEdit;
    KyEditDocument* document = view ? view->editDocument() : nullptr;
    if (!document || !writable(view)) return;
    int64_t start = 0, end = 0;
    if (view->hasSelection()) {
        view->selectionOffsets(start, end);
    } else {
        const int64_t line = document->lineFromOffset(view->cursorOffset());
        start = document->lineStart(line);
        end = start + document->lineLength(line);
    }
    const fileinfoclass* record = context.tabs.getFileInfoClassForEdit(view);
    // The syntax is taken at the start of the range only, so a selection that runs from markup
    // into a script is commented as markup. Without a file record the kind is 0.
    const KyCommentSyntax syntax = KyCommentSyntaxAt(*document, record ? record->kind : 0, start);
    if (syntax == KyCommentSyntax::Line) {
        toggleLineComments(view, *document, start, end);
        return;
    }
    const std::u16string text = document->textRange(start, end);
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    // Blanks at both ends stay outside the comment. For the style sheet line "  color: red;" first
    // is 2 and the body has 11 characters, so the indent and the line end are left alone.
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    const std::u16string_view body(text.data() + first, last - first);
    const bool css = syntax == KyCommentSyntax::Block;
    const std::u16string_view open = css ? u"/*" : u"<!--", close = css ? u"*/" : u"-->";
    std::u16string replacement;
    if (body.size() >= open.size() + close.size() && body.starts_with(open) && body.ends_with(close)) {
        std::u16string_view inner = body.substr(open.size(), body.size() - open.size() - close.size());
        // One space on each side goes, the same that wrapping adds, so toggling twice gives the
        // text back. Further spaces belong to the text.
        if (!inner.empty() && inner.front() == u' ') inner.remove_prefix(1);
        if (!inner.empty() && inner.back() == u' ') inner.remove_suffix(1);
        replacement = inner;
    } else {
        replacement = std::u16string(open) + u" " + std::u16string(body) + u" " + std::u16string(close);
    }
    const int64_t from = start + static_cast<int64_t>(first);
    // The compound makes the deletion and the insertion one undo step.
    document->beginCompound();
    document->deleteRange(from, static_cast<int64_t>(body.size()));
    document->insertText(from, replacement);
    document->endCompound();
    view->setSelectionOffsets(from, from + static_cast<int64_t>(replacement.size()));
}

// Works on whole lines in two passes: the first finds whether every line with text starts with
// "//", the second changes them all the same way. One line without the mark is enough to comment
// all, so "// a" beside "b" becomes "// // a", and the next toggle takes off just the added level.
void KyEditLineCommands::toggleLineComments(KyEditView* view, KyEditDocument& document, int64_t start, int64_t end)
{
    const int64_t firstLine = document.lineFromOffset(start);
    int64_t lastLine = document.lineFromOffset(end);
    // A selection that ends at a line's start leaves that line out.
    if (lastLine > firstLine && document.lineStart(lastLine) == end) --lastLine;
    const auto indentOf = [](const std::u16string& line) {
        size_t at = 0;
        while (at < line.size() && (line[at] == u' ' || line[at] == u'\t')) ++at;
        return at;
    };
    bool allCommented = true, anyText = false;
    for (int64_t i = firstLine; i <= lastLine; ++i) {
        const std::u16string line = document.line(i);
        const size_t indent = indentOf(line);
        // Lines of only spaces and tabs neither count in the decision nor get a mark.
        if (indent == line.size()) continue;
        anyText = true;
        if (std::u16string_view(line).substr(indent).starts_with(u"//")) continue;
        allCommented = false;
        break;
    }
    // Leaves before the compound is opened, so a range of blank lines adds no undo step.
    if (!anyText) return;
    document.beginCompound();
    for (int64_t i = firstLine; i <= lastLine; ++i) {
        const std::u16string line = document.line(i);
        const size_t indent = indentOf(line);
        if (indent == line.size()) continue;
        // The line's start is asked for anew each time, because the edits to earlier lines have
        // moved it.
        const int64_t at = document.lineStart(i) + static_cast<int64_t>(indent);
        if (allCommented) {
            // Takes the space after the mark too when there is one: "  // a" has indent 2 and a
            // space at index 4, so 3 characters go and "  a" remains, while "//a" loses just 2.
            const bool spaced = line.size() > indent + 2 && line[indent + 2] == u' ';
            document.deleteRange(at, spaced ? 3 : 2);
        } else {
            document.insertText(at, u"// ");
        }
    }
    document.endCompound();
    // Line numbers are still valid after the edits, as no line was added or removed; offsets from
    // before them are not.
    const int64_t from = document.lineStart(firstLine);
    view->setSelectionOffsets(from, document.lineStart(lastLine) + document.lineLength(lastLine));
}

// Common path of the LineCommands table. It needs a focused edit view, so a key pressed elsewhere
// does not delete text in a pane.
void KyEditLineCommands::lineCommand(EditorCommand command)
{
    if (!ready()) return;
    KyEditView* view = context.frame.focusedEditView();
    if (!view || !view->editDocument() || !writable(view)) return;
    view->executeCommand(command);
}

// The tags feature keeps the last command for repeating; without that feature nothing is recorded.
void KyEditLineCommands::recordRepeatLast(QAction* sender)
{
    if (context.features.tags) context.features.tags->recordRepeatLast(sender);
}

void KyEditLineCommands::sortLines(QAction* sender, unsigned int flags)
{
    if (!ready()) return;
    // Recorded before anything else, so that F4 sorts again whatever this sort finds.
    recordRepeatLast(sender);
    KyEditView* view = context.parts.activeEdit;
    if (!view || !view->hasSelection() || !writable(view)) return;
    KySortEditLines(view, flags);
}

void KyEditLineCommands::registerCommands(KyFormCommands& commands)
{
    for (const SelectionTool& tool : SelectionTools) {
        // The row is captured by value, so the handler does not depend on the loop's reference.
        commands.handle(tool.handler, [this, tool](QAction* sender) {
            if (!ready()) return;
            KyEditView* view = context.parts.activeEdit;
            if (!view || !view->editDocument()) return;
            const bool empty = !view->hasSelection();
            // Recorded before the check for a read-only view, so a refused tool can still be
            // repeated. With an empty selection nothing is recorded.
            if (!empty) recordRepeatLast(sender);
            if (empty && !(tool.how & ToolEmptySelection)) return;
            if (!empty && !writable(view)) return;
            // Reading and writing back must use the same pair: KySelectedLines with
            // KyReplaceSelectedLines, selectedText16 with KyReplaceSelectedText. Mixing them would
            // put back text for another range or with other line breaks.
            StrStore selection = storeOf((tool.how & ToolLineBreaks) ? KySelectedLines(view) : view->selectedText16());
            const KyLineToolResult result = tool.transform(selection);
            // A tool that changed nothing can leave replace unset, and its status is still shown.
            // A replacement that fails ends the command without a status.
            if (result.replace) {
                const std::u16string text = textOf(selection);
                if (!((tool.how & ToolLineBreaks) ? KyReplaceSelectedLines(view, text)
                                                  : KyReplaceSelectedText(view, text)))
                    return;
            }
            if (!result.status.empty())
                context.frame.setStatusBarText(result.status.c_str(),
                                               result.failed ? KyStatusBar::Red : KyStatusBar::Green);
        });
    }
    // Named copies, not structured bindings: a lambda may not capture those before clang 16.
    for (const auto& sort : SortCommands) {
        const unsigned int flags = sort.second;
        commands.handle(sort.first, [this, flags](QAction* sender) { sortLines(sender, flags); });
    }
    for (const auto& line : LineCommands) {
        const EditorCommand command = line.second;
        commands.handle(line.first, [this, command](QAction*) { lineCommand(command); });
    }
    commands.handle(u"IndentBtnClick", [this](QAction*) { IndentBtnClick(); });
    commands.handle(u"UnindentBtnClick", [this](QAction*) { UnindentBtnClick(); });
    commands.handle(u"EditorPopupWhitespaceAtLineEndsClick",
                    [this](QAction* sender) { EditorPopupWhitespaceAtLineEndsClick(sender); });
    commands.handle(u"EditDuplicateLineClick", [this](QAction*) { EditDuplicateLineClick(); });
    commands.handle(u"EditToggleCommentClick", [this](QAction*) { EditToggleCommentClick(); });
}
