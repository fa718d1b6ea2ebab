// The editor's line and selection tools through the window's items on real documents offscreen:
// each tool's result and status text, with LF and CR LF documents, a last line without a line end
// and empty selections; one undo restores the text; Indent and Unindent with their options; the
// line commands on the focused view; and every tool refusing a read-only document.
#include "../core/CoreTestSupport.h"
#include "MainWindowTestSupport.h"

#include "../documents/KyFakeServices.h"
#include "KyEditDocument.h"
#include "KyEditFeature.h"
#include "KyEditLineCommands.h"
#include "KyEditView.h"
#include "KyLineToolSettings.h"
#include "KyLineTools.h"
#include "KyStatusBar.h"
#include "KyTagsFeature.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"

#include <QAction>
#include <QTest>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using coretest::u8;

// Expected texts are built with their markup because status() returns the panel's raw content. A
// comparison therefore checks the colour too: a result in the refusal's red would fail even with
// the right words.
std::string green(const std::string& text)
{
    return "<b><font color=\"#008000\">" + text + "</font></b>";
}
// Counterpart of green() for refusals; the read-only test expects it around
// KyEditLineCommands::ReadOnlyRefusal.
std::string red(const std::string& text)
{
    return "<b><font color=\"#FF0000\">" + text + "</font></b>";
}

// The status text a test writes before a command: a command that says nothing leaves it.
constexpr const char16_t* Untouched = u"-";
// Offsets start at 0, so -1 cannot be mistaken for a real start. It is used as `from`, and `to` is
// then ignored.
constexpr int All = -1;

// Drives the real window. A test calls open(), sets a selection or caret, calls run() with an
// item's name, then compares text() and status(). open() has to come first, since it sets the
// document that text() reads. `opened` and `beeps` count over a whole test and are not reset
// between documents.
class EditLineCommands : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        // The base class goes first: the program and form used below come from it.
        MainWindowTest::SetUp();
        showForm();
        // A fatal assertion inside a called function leaves only that function, so a failed
        // showForm() has to be noticed here before the form is used.
        if (HasFatalFailure()) return;
        program->runtime.startupComplete = 1;
        // Replaces the status bar's beep with a counter, so a test can require silence or an exact
        // number of beeps.
        form->HTMLStatusBar->beep = [this] { ++beeps; };
        form->activateWindow();
        // A widget holds the keyboard focus only while its window is active, and the line commands
        // and Unindent depend on that focus. Without the wait they could find no focused view and
        // do nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // A new document with the text (its line ends as given), shown in pane 1 and focused there.
    KyEditView* open(const std::u16string& text, const std::string& extension = "html")
    {
        // The running number gives each call its own file (doc1, doc2 and so on), so a test that
        // opens many texts never overwrites or reopens an earlier one. The extension matters to
        // the Ctrl+/ test, where it decides the comment style.
        const std::string path = sandbox.sandbox.path("home") + "/doc" + std::to_string(++opened) + "." + extension;
        // Binary mode keeps LF and CR LF exactly as the case gives them; text mode would turn LF
        // into CR LF on some platforms and spoil the expected results.
        std::ofstream(path, std::ios::binary) << u8(text);
        // EXPECT and not ASSERT, because ASSERT can be used only in functions returning void.
        // Callers check the returned view instead.
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        document = form->getActiveFileInfoClassPtr();
        KyEditView* view = form->activeEdit;
        EXPECT_NE(view, nullptr);
        if (view) view->setFocus(Qt::OtherFocusReason);
        return view;
    }
    // Selects from..to (All: everything; from == to: the caret only).
    static void select(KyEditView* view, int from, int to)
    {
        // Everything is selected without computing a length, so table rows can leave `to` at 0.
        if (from == All)
            view->selectAll(true);
        else
            view->setSelectionOffsets(from, to);
    }
    // Triggers the item after a fresh status text (held messages long expired).
    void run(const char16_t* item)
    {
        clock.advance(10 * KyStatusBar::HoldMs);
        form->HTMLStatusBar->setStatusBarText(Untouched, 0);
        QAction* action = form->actions.find(item);
        // A failing ASSERT leaves run() only. The calling test goes on, and its own checks then
        // report the unchanged text or status.
        ASSERT_NE(action, nullptr) << u8(item);
        ASSERT_TRUE(action->isEnabled()) << u8(item);
        action->trigger();
    }
    // Reads the document opened last, not the view, so it must not be called before open().
    std::u16string text() const { return document->editDoc->text(); }
    std::string status() const { return form->HTMLStatusBar->panelText(3).toStdString(); }

    KyFakeClock clock{0};
    fileinfoclass* document = nullptr;
    int opened = 0;
    int beeps = 0;
};

// One run of a tool. from and to are offsets into text, with line ends counted: in
// "keep\nx\ny\nkeep" the range 5 to 9 covers "x\ny\n", so the lines around it must survive.
struct ToolCase {
    const char16_t* item;
    const char16_t* text;
    int from, to;
    const char16_t* result;
    const char* status;  // "": nothing said; else the text, in green
};

// The counts cover real changes only: "AbC\r\nDEF" gives 5 because b is already lower case. A line
// end that closes the selection does not start another line: "a  \nb\t\n" has 2 lines, and joining
// "one\ntwo\nthree\n" changes 2 breaks and keeps the last. Removing duplicates respects case and
// spares blank lines, so of A, a, A, blank, blank, b only the second A goes. Case-sensitive
// sorting puts capitals first (B, a, b). Sorting a text without a final line end must not add one
// or glue two lines together.
const ToolCase ToolCases[] = {
    // case
    {u"EditorPopupLowercase", u"AbC\r\nDEF", All, 0, u"abc\r\ndef", "5 characters changed to lowercase."},
    {u"EditorPopupLowercase", u"abc", All, 0, u"abc", "No characters were changed to lowercase."},
    {u"EditorPopupLowercase", u"ABC", 1, 1, u"ABC", ""},
    {u"EditorPopupUppercase", u"one two", 4, 7, u"one TWO", "3 characters changed to uppercase."},
    {u"EditorPopupInvertCase", u"aB\n", All, 0, u"Ab\n", "2 characters inverted."},
    {u"EditorPopupCapitalize", u"hello wORLD", All, 0, u"Hello World",
     "Each word of the selected text was capitalized."},
    {u"EditorPopupCapitalize", u"Hello", All, 0, u"Hello", "No characters were changed."},
    // removals: LF and CR LF documents alike
    {u"EditorPopupRemoveAllBlankLines", u"a\n\n\nb\n", All, 0, u"a\nb\n", "2 blank lines removed."},
    {u"EditorPopupRemoveAllBlankLines", u"a\r\n\r\nb", All, 0, u"a\r\nb", "1 blank line removed."},
    {u"EditorPopupRemoveAllBlankLines", u"a\nb", All, 0, u"a\nb", "No blank lines removed."},
    {u"EditorPopupRemoveAllBlankLines", u"a\n\nb", 0, 0, u"a\n\nb", ""},
    {u"EditorPopupRemoveExtraBlankLines", u"a\n\n\n\nb", All, 0, u"a\n\nb", "2 blank lines removed."},
    {u"EditorPopupRemoveExtraBlankLines", u"a\r\n\r\n\r\n\r\nb\r\n", All, 0, u"a\r\n\r\nb\r\n",
     "2 blank lines removed."},
    {u"EditorPopupRemoveEveryOtherLineBreak", u"a\r\n\r\nb\r\n\r\nc", All, 0, u"a\r\nb\r\nc", "2 blank lines removed."},
    {u"EditorPopupRemoveEveryOtherLineBreak", u"a\n\nb", All, 0, u"a\nb", "1 blank line removed."},
    {u"EditorPopupRemoveDuplicateLines", u"A\na\nA\n\n\nb", All, 0, u"A\na\n\n\nb", "1 duplicate line removed."},
    {u"EditorPopupRemoveDuplicateLines", u"x\r\ny\r\n", All, 0, u"x\r\ny\r\n", "0 duplicate lines removed."},
    {u"EditorPopupRemoveLineBreaks", u"one\ntwo\nthree\n", All, 0, u"one two three\n",
     "2 line breaks removed (changed to spaces)."},
    {u"EditorPopupRemoveLineBreaks", u"x\r\ny", All, 0, u"x y", "1 line break removed (changed to spaces)."},
    {u"EditorPopupRemoveLineBreaks", u"keep\nx\ny\nkeep", 5, 9, u"keep\nx y\nkeep",
     "1 line break removed (changed to spaces)."},
    {u"EditorPopupRemoveTags", u"<p class=\"a>b\">x</p>", All, 0, u"x", "2 tags removed."},
    {u"EditorPopupRemoveTags", u"x", All, 0, u"x", "No tags removed."},
    {u"EditorPopupWhitespaceChars", u"a b\r\n\tc", All, 0, u"abc", "Whitespace characters removed."},
    // trims (the three items share one handler)
    {u"EditorPopupWhitespaceAtLineEnds", u"a  \nb\t\n", All, 0, u"a\nb\n", "2 out of 2 lines affected."},
    {u"EditorPopupWhitespaceAtLineEnds", u"a\r\nb", All, 0, u"a\r\nb", "0 out of 2 lines affected."},
    {u"EditorPopupWhitespaceAtLineStarts", u"  a\n b", All, 0, u"a\nb", "2 out of 2 lines affected."},
    {u"EditorPopupWhitespaceAtLineStartAndEnds", u" a \r\n b \r\n", All, 0, u"a\r\nb\r\n",
     "2 out of 2 lines affected."},
    // sorting
    {u"EditPopupSortLinesCaseAscending", u"b\na\nB\n", All, 0, u"B\na\nb\n", "3 lines sorted."},
    {u"EditPopupSortLinesCaseDescending", u"a\r\nb\r\nB", All, 0, u"b\r\na\r\nB", "3 lines sorted."},
    {u"EditPopupSortLinesNoCaseAscending", u"c\nA\nb", All, 0, u"A\nb\nc", "3 lines sorted."},
    {u"EditPopupSortLinesNoCaseDescending", u"b\r\nA\r\nc\r\n", All, 0, u"c\r\nb\r\nA\r\n", "3 lines sorted."},
    {u"EditPopupSortLinesNoCaseAscending", u"z\nb\na\nz", 2, 6, u"z\na\nb\nz", "2 lines sorted."},
    {u"EditPopupSortLinesCaseAscending", u"b\na", 0, 0, u"b\na", ""},
    // normalisation and URL coding
    {u"NormalizeUnicodeFormC", u"e\u0301t\u00e9", All, 0, u"\u00e9t\u00e9", "Normalization successful."},
    {u"NormalizeUnicodeFormC", u"\u00e9", All, 0, u"\u00e9", "Already normalized; no change."},
    {u"EditorPopupURLEncode", u"a b/\u00e9\r\n", All, 0, u"a%20b%2F%C3%A9%0D%0A", "URL encode complete."},
    {u"EditorPopupURLEncode", u"x", 0, 0, u"x", "Nothing to URL encode."},
    {u"EditorPopupURLDecode", u"a%20b+c%C3%A9", All, 0, u"a b c\u00e9", "URL decode complete."},
    {u"EditorPopupURLDecode", u"x", 1, 1, u"x", "Nothing to URL decode."},
};

// Runs each row of ToolCases in a document of its own, so the undo history checked at the end
// holds nothing from an earlier row.
TEST_F(EditLineCommands, EachToolRewritesTheSelectionAsOneUndoStep)
{
    for (size_t i = 0; i < std::size(ToolCases); ++i) {
        const ToolCase& c = ToolCases[i];
        SCOPED_TRACE(testing::Message() << i << " " << u8(c.item));
        KyEditView* view = open(c.text);
        ASSERT_NE(view, nullptr);
        select(view, c.from, c.to);
        run(c.item);
        EXPECT_EQ(u8(text()), u8(c.result));
        // An empty status in the row means the tool must stay silent, so the "-" written by run()
        // has to be still there, without colour.
        EXPECT_EQ(status(), *c.status ? green(c.status) : u8(Untouched));
        // Rows that leave the text alone skip this part: there is no change to undo.
        if (text() != c.text) {
            // The start of the selection is the old one, while its length is taken from the view
            // because a tool may shorten the text. For the range 5 to 9 above, "x y\n" is compared
            // with the result from offset 5.
            EXPECT_EQ(u8(view->selectedText16()),
                      u8(text().substr(c.from == All ? 0 : c.from, view->selectedText16().size())))
                << "the new text stays selected";
            view->undo();
            EXPECT_EQ(u8(text()), u8(c.text)) << "one undo restores the text";
            // An empty history after a single undo shows that the tool made one step, and that
            // loading the file left none.
            EXPECT_FALSE(document->editDoc->canUndo());
        }
    }
    // Having nothing to do is no reason to beep either: the silent rows and the "No ..." rows
    // count here too.
    EXPECT_EQ(beeps, 0);
}

// Calls the rewriter directly, because the tag is an argument here and not something an item's
// name can carry.
TEST_F(EditLineCommands, TheRewriterEnclosesAndEndsLinesWithTags)
{
    KyEditLineCommands& lines = form->edit().lines;
    KyEditView* view = open(u"one\r\ntwo");
    view->selectAll(true);
    // With a null view the command still reaches the document just opened, whose view is active
    // and focused. The tag's attributes belong in the start tag only; the end tag is the bare
    // name, </li>.
    lines.invokeEditorLinesCommand(nullptr, u"li class=\"x\"", KyLinesEnclose);
    EXPECT_EQ(u8(text()), "<li class=\"x\">one</li>\r\n<li class=\"x\">two</li>");
    EXPECT_EQ(status(), green("2 out of 2 lines enclosed."));

    // The XHTML doctype decides the form of the empty tag: <br /> here, <br> in the next document,
    // which has no doctype.
    view = open(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\na\n");
    view->setSelectionOffsets(view->editDocument()->lineStart(1), view->editDocument()->length());
    lines.invokeEditorLinesCommand(view, u"br", KyLinesEndWithTag);
    EXPECT_EQ(u8(view->editDocument()->line(1)), "a<br />");

    view = open(u"a\n");
    view->selectAll(true);
    lines.invokeEditorLinesCommand(view, u"br", KyLinesEndWithTag);
    // The empty rest after the final line end is no line, so no second <br> appears there.
    EXPECT_EQ(u8(text()), "a<br>\n");
}

TEST_F(EditLineCommands, IndentAndUnindentFollowTheirOptions)
{
    // Sets how many spaces Unindent may take from a line that does not start with a TAB.
    program->configRecord->tabWidth = 4;
    program->interfaceRecord->flags40 |= interfaceclass::Flags40UseTabCharacter;
    KyEditView* view = open(u"a\n b\n\nc");
    view->selectAll(true);
    run(u"IndentBtn");
    EXPECT_EQ(u8(text()), "\ta\n\t b\n\n\tc");
    // The blank line gets no TAB, hence 3 of the 4 lines.
    EXPECT_EQ(status(), green("3 out of 4 lines affected."));
    view->undo();
    EXPECT_EQ(u8(text()), "a\n b\n\nc");

    // Line one loses its TAB and keeps the two spaces behind it. Line two has six spaces and loses
    // four, the tab width. Line three has nothing to lose, which makes 2 of 3.
    view = open(u"\t  a\n      b\nc\n");
    view->selectAll(true);
    run(u"UnindentBtn");
    EXPECT_EQ(u8(text()), "  a\n  b\nc\n") << "one TAB, else at most the tab width in spaces";
    EXPECT_EQ(status(), green("2 out of 3 lines affected."));

    // Without the line option: the control's own commands, to the previous indent on one line.
    program->interfaceRecord->flags40 &= ~interfaceclass::Flags40UseTabCharacter;
    program->interfaceRecord->flags4 |= interfaceclass::Flags4SmartIndent;
    // The indents are 0, 4 and 12, so the previous levels for c are 4 and then 0. Taking off a
    // fixed tab width would stop at 8 first, which tells the two ways apart.
    view = open(u"a\n    b\n            c");
    view->setIndentationsUseTabs(false);  // spaces, so that the levels read plainly
    // Only a caret on the last line, no selection, so that the one-line behaviour applies.
    view->setCursorOffsetRaw(view->editDocument()->length());
    run(u"UnindentBtn");
    EXPECT_EQ(u8(text()), "a\n    b\n    c");
    run(u"UnindentBtn");
    EXPECT_EQ(u8(text()), "a\n    b\nc");
    // The control's own commands report no line count, unlike the line tool above.
    EXPECT_EQ(status(), u8(Untouched));

    // "To the previous indent" speaks of one line: a selection over lines is indented as a block.
    view = open(u"a\nb\n");
    view->selectAll(true);
    run(u"IndentBtn");
    // The width of the block indent is not fixed here. It is read from the first line, and the
    // second must start with exactly the same characters.
    const std::u16string first = view->editDocument()->line(0), second = view->editDocument()->line(1);
    EXPECT_TRUE(first.size() > 1 && first.back() == u'a') << u8(first);
    EXPECT_EQ(u8(second), u8(first.substr(0, first.size() - 1)) + "b");

    // Unindent needs the focus in an editor view.
    view = open(u"    a");
    // The item stays enabled, as run() asserts, so it is the command itself that must notice the
    // missing focus and leave the text alone.
    form->HTMLStatusBar->setFocus(Qt::OtherFocusReason);
    run(u"UnindentBtn");
    EXPECT_EQ(u8(text()), "    a");
}

TEST_F(EditLineCommands, LineCommandsActOnTheFocusedView)
{
    struct Case {
        const char16_t* item;
        const char16_t* text;
        int caret;
        const char16_t* result;
    };
    // The carets include last lines without a line end. Duplicating "last" has to add a break
    // before the copy, and deleting "b" from "a\nb" keeps the break before it. New breaks follow
    // the document: Shift+Enter at offset 4 of "a\r\nbc", between b and c, inserts CR LF. Deleting
    // a word to the left keeps the space before it, while deleting to the right takes the space
    // after it.
    const Case cases[] = {
        {u"EditDuplicateLine", u"a\nlast", 3, u"a\nlast\nlast"},
        {u"EditDuplicateLine", u"one\r\ntwo\r\n", 1, u"one\r\none\r\ntwo\r\n"},
        {u"EditDeleteLine", u"a\r\nb\r\nc", 3, u"a\r\nc"},
        {u"EditDeleteLine", u"a\nb", 3, u"a\n"},
        {u"EditDeleteToEndOfLine", u"abc def\nx", 3, u"abc\nx"},
        {u"EditDeleteWordToLeft", u"abc def", 7, u"abc "},
        {u"EditDeleteWordToRight", u"abc def", 0, u"def"},
        {u"EditHiddenShiftPlusEnter", u"ab", 1, u"a\nb"},
        {u"EditHiddenShiftPlusEnter", u"a\r\nbc", 4, u"a\r\nb\r\nc"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << i << " " << u8(c.item));
        KyEditView* view = open(c.text);
        ASSERT_NE(view, nullptr);
        view->setCursorOffsetRaw(c.caret);
        run(c.item);
        EXPECT_EQ(u8(text()), u8(c.result));
        view->undo();
        EXPECT_EQ(u8(text()), u8(c.text)) << "one undo restores the text";
    }
    // Without an editor view in the focus they do nothing.
    open(u"abc");
    // Moves the focus out of the editor just opened, which open() had focused.
    form->HTMLStatusBar->setFocus(Qt::OtherFocusReason);
    run(u"EditDeleteLine");
    EXPECT_EQ(u8(text()), "abc");
}

// Covers the Selection tools, the line commands and the two indent items in one loop, so a tool
// that skips the read-only check shows up by its name in the trace.
TEST_F(EditLineCommands, EveryToolRefusesAReadOnlyDocument)
{
    const char16_t* const items[] = {
        u"EditorPopupCapitalize",
        u"EditorPopupLowercase",
        u"EditorPopupUppercase",
        u"EditorPopupInvertCase",
        u"EditorPopupRemoveAllBlankLines",
        u"EditorPopupRemoveEveryOtherLineBreak",
        u"EditorPopupRemoveDuplicateLines",
        u"EditorPopupRemoveExtraBlankLines",
        u"EditorPopupRemoveLineBreaks",
        u"EditorPopupRemoveTags",
        u"EditorPopupWhitespaceAtLineEnds",
        u"EditorPopupWhitespaceAtLineStarts",
        u"EditorPopupWhitespaceAtLineStartAndEnds",
        u"EditorPopupWhitespaceChars",
        u"EditPopupSortLinesCaseAscending",
        u"EditPopupSortLinesCaseDescending",
        u"EditPopupSortLinesNoCaseAscending",
        u"EditPopupSortLinesNoCaseDescending",
        u"NormalizeUnicodeFormC",
        u"EditorPopupURLEncode",
        u"EditorPopupURLDecode",
        u"EditDuplicateLine",
        u"EditDeleteLine",
        u"EditDeleteToEndOfLine",
        u"EditDeleteWordToLeft",
        u"EditDeleteWordToRight",
        u"EditHiddenShiftPlusEnter",
        u"SpTBXItem2",
        u"SpTBXItem1",
    };
    // Holds tags, a %41 escape, blank lines, an uncomposed accent and blanks at line starts and
    // ends. With such material, unchanged text points to the refusal and not to a tool that found
    // nothing to do.
    const std::u16string original = u" b <i>B</i>%41 \n\n\n a\u0301 \n b \n";
    KyEditView* view = open(original);
    ASSERT_NE(view, nullptr);
    document->setReadOnly(true);
    int expectedBeeps = 0;
    for (const char16_t* item : items) {
        SCOPED_TRACE(u8(item));
        // Focus and selection are set again for each item, since the line commands need the focus
        // and many tools return early, without a word, on an empty selection.
        view->setFocus(Qt::OtherFocusReason);
        view->setSelectionOffsets(1, static_cast<int64_t>(original.size()) - 1);
        run(item);
        EXPECT_EQ(u8(text()), u8(original));
        EXPECT_EQ(status(), red(u8(KyEditLineCommands::ReadOnlyRefusal)));
        // Raising the expected number by one each time demands exactly one beep for each refusal,
        // neither none nor two.
        EXPECT_EQ(beeps, ++expectedBeeps) << "with a beep";
    }
    // The direct call, which passes no menu item, must leave a read-only document alone as well.
    form->edit().lines.invokeEditorLinesCommand(view, u"li", KyLinesEnclose);
    EXPECT_EQ(u8(text()), u8(original));
}

// F4 repeats the last Selection tool: the sorts and trims record themselves first of all (an empty
// selection too), the other tools when there is a selection to work on.
TEST_F(EditLineCommands, RepeatLastRunsTheLastSelectionToolAgain)
{
    const struct {
        const char16_t* item;
        const char16_t* again;    // the text F4 works on
        const char16_t* result;
    } cases[] = {
        {u"EditPopupSortLinesNoCaseAscending", u"z\nY\nx", u"x\nY\nz"},
        {u"EditPopupSortLinesCaseDescending", u"a\nc\nb", u"c\nb\na"},
        {u"EditorPopupWhitespaceAtLineEnds", u"a  \nb \n", u"a\nb\n"},
        {u"EditorPopupRemoveDuplicateLines", u"x\nx\ny", u"x\ny"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.item));
        // On this text the trim and the duplicate removal find nothing to change, yet they must
        // still be recorded, because there was a selection to work on.
        KyEditView* view = open(u"b\na\nc");
        ASSERT_NE(view, nullptr);
        select(view, All, 0);
        // Makes Uppercase the last tool first, so the check below passes only if the case's own
        // item replaces that record.
        run(u"EditorPopupUppercase");
        ASSERT_EQ(u8(text()), "B\nA\nC");
        select(view, All, 0);
        run(c.item);
        EXPECT_EQ(form->features.tags->repeatLast().item, form->actions.find(c.item));
        // A tool that had nothing to work on leaves the record as it was.
        view->setCursorOffsetRaw(0);
        // Lowercase on an empty selection must not become the last tool. If it did, F4 below would
        // write lower case and, for instance, "z\nY\nx" would not end as "x\nY\nz".
        run(u"EditorPopupLowercase");
        // Fresh text that the tool really changes, so the result can come only from F4 running it
        // again.
        document->editDoc->setText(c.again);
        select(view, All, 0);
        run(u"TagsRepeatLast");
        EXPECT_EQ(u8(text()), u8(c.result));
    }
    // Sorting records itself before it looks at the selection.
    KyEditView* view = open(u"b\na");
    ASSERT_NE(view, nullptr);
    view->setCursorOffsetRaw(0);
    // Unlike Lowercase above, a sort is recorded even though only a caret is set and nothing gets
    // sorted.
    run(u"EditPopupSortLinesCaseAscending");
    EXPECT_EQ(form->features.tags->repeatLast().item, form->actions.find(u"EditPopupSortLinesCaseAscending"));
}

// Ctrl+/ puts the selection, else the caret's line, into an HTML comment and takes it out again;
// the blanks around the text stay outside, and each toggle is one undo step.
TEST_F(EditLineCommands, CtrlSlashTogglesAnHtmlCommentOnTheSelectionOrTheLine)
{
    // Offset 12 lies in the second line's <p>, and offset 14 inside the opening <!-- itself, so a
    // caret within the marker still finds the comment. The range 4 to 14 covers "<!--two-->",
    // which shows that a comment without inner blanks is taken out too. The range 0 to 17 ends
    // before the last line break, and both lines share one comment.
    const struct {
        const char* name;
        const char16_t* text;
        int from, to;  // from == to: the caret only
        const char16_t* result;
    } cases[] = {
        {"the caret's line", u"<p>a</p>\n  <p>b</p>  \n<p>c</p>", 12, 12, u"<p>a</p>\n  <!-- <p>b</p> -->  \n<p>c</p>"},
        {"a commented line", u"<p>a</p>\n  <!-- <p>b</p> -->\n", 14, 14, u"<p>a</p>\n  <p>b</p>\n"},
        {"a selection", u"one two three", 4, 7, u"one <!-- two --> three"},
        {"a selected comment", u"one <!--two--> three", 4, 14, u"one two three"},
        {"lines selected", u"<p>a</p>\n<p>b</p>\n", 0, 17, u"<!-- <p>a</p>\n<p>b</p> -->\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KyEditView* view = open(c.text);
        ASSERT_NE(view, nullptr);
        select(view, c.from, c.to);
        // Presses the real key and not the item, so the shortcut's way to the command is tested as
        // well.
        QTest::keyClick(view, Qt::Key_Slash, Qt::ControlModifier);
        EXPECT_EQ(u8(text()), u8(c.result));
        // Exactly one undo is sent; a toggle that inserted its two markers as separate steps would
        // leave one of them behind.
        document->editDoc->send(QsciScintillaBase::SCI_UNDO);
        EXPECT_EQ(u8(text()), u8(c.text)) << "not one undo step";
    }
}

// Ctrl+/ writes the comment of the language at the caret: /* */ in a style sheet and in a page's
// style element, // on each line in a script and in a page's script element.
TEST_F(EditLineCommands, CtrlSlashWritesTheCommentOfTheLanguageThere)
{
    // Script comments go behind the indent, and "//f();" is uncommented as readily as "// let".
    // One uncommented line among those selected makes the toggle add markers to all of them, so
    // "// b" becomes "// // b" and keeps its own comment when toggled back. In pages the caret
    // decides: offset 10 is inside the style element, 25 inside the script, and 20 behind
    // </SCRIPT>, where HTML applies again and the tag's capitals make no difference.
    const struct {
        const char* name;
        const char* extension;
        const char16_t* text;
        int from, to;  // from == to: the caret only
        const char16_t* result;
    } cases[] = {
        {"a style sheet's line", "css", u"p { color: red; }\na {}", 0, 0, u"/* p { color: red; } */\na {}"},
        {"a style sheet's comment", "css", u"/* p {} */\n", 3, 3, u"p {}\n"},
        {"script lines", "js", u"let a = 1;\n  f();\n", 0, 17, u"// let a = 1;\n  // f();\n"},
        {"commented script lines", "js", u"// let a = 1;\n  //f();\n", 0, 22, u"let a = 1;\n  f();\n"},
        {"script lines partly commented", "js", u"let a = 1;\n// b\n", All, 0, u"// let a = 1;\n// // b\n"},
        {"a page's style element", "html", u"<style>\np { color: red }\n</style>\n<p>x</p>", 10, 10,
         u"<style>\n/* p { color: red } */\n</style>\n<p>x</p>"},
        {"a page's script element", "html", u"<script type=\"module\">\nlet a = 1;\n</script>\n<p>x</p>", 25, 25,
         u"<script type=\"module\">\n// let a = 1;\n</script>\n<p>x</p>"},
        {"after a script element", "html", u"<SCRIPT>x</SCRIPT>\n<p>x</p>", 20, 20,
         u"<SCRIPT>x</SCRIPT>\n<!-- <p>x</p> -->"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extension gives the document its language; only the html cases have to look for an
        // enclosing style or script element.
        KyEditView* view = open(c.text, c.extension);
        ASSERT_NE(view, nullptr);
        select(view, c.from, c.to);
        QTest::keyClick(view, Qt::Key_Slash, Qt::ControlModifier);
        EXPECT_EQ(u8(text()), u8(c.result));
        document->editDoc->send(QsciScintillaBase::SCI_UNDO);
        EXPECT_EQ(u8(text()), u8(c.text)) << "not one undo step";
    }
}

}  // namespace

QM_GUI_TEST_MAIN()
