// The line tools' selection on real views offscreen: the tools read CR LF whatever the document
// uses and their result is written back in the document's line break, one undo step, selected;
// read-only documents are never changed; sorting the selected lines; turning a backwards selection.
#include <QTest>

#include <iterator>
#include <string>

#include "DocumentTestSupport.h"
#include "KyEditDocument.h"
#include "KyEditSelection.h"
#include "KyEditView.h"
#include "KyLineTools.h"

namespace {

// The document member comes before the view, so it is built first and destroyed last: the view
// goes while its document still exists. The text is set before showDocument, so a test starts on a
// view that already holds it.
struct View {
    KyEditDocument doc;
    KyEditView view;
    explicit View(const std::u16string& text)
    {
        doc.setText(text);
        view.resize(500, 300);
        view.showDocument(&doc);
    }
    std::u16string selected() const { return view.selectedText16(); }
};

TEST(KyEditSelection, ToolsReadCrLfAndWriteTheDocumentsOwnLineBreak)
{
    struct Case {
        const char16_t* text;
        const char16_t* lineBreak;
    };
    // The same two lines with the three kinds of break, and an empty document, which has no break
    // to read and must answer \n.
    const Case cases[] = {
        {u"b\na\n", u"\n"},
        {u"b\r\na\r\n", u"\r\n"},
        {u"b\ra\r", u"\r"},
        {u"", u"\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        View v(c.text);
        EXPECT_EQ(KyLineBreakOf(&v.view), c.lineBreak);
        v.view.selectAll(true);
        // With nothing to select, the empty case ends after its line break is checked.
        if (v.doc.length() == 0) continue;
        EXPECT_EQ(KySelectedLines(&v.view), u"b\r\na\r\n");
        ASSERT_TRUE(KyReplaceSelectedLines(&v.view, u"a\r\nb\r\n"));
        // The replacement is handed over with CR LF, so in the CR case it has to arrive as a\rb\r.
        const std::u16string br = c.lineBreak;
        EXPECT_EQ(v.doc.text(), u"a" + br + u"b" + br);
        EXPECT_EQ(v.selected(), v.doc.text()) << "the new text stays selected";
        v.view.undo();
        EXPECT_EQ(v.doc.text(), c.text) << "one undo step";
        // One undo has to bring back the text and empty the history as well, so taking out the old
        // lines and putting in the new ones count as a single step.
        EXPECT_FALSE(v.doc.canUndo());
    }
}

TEST(KyEditSelection, ReplacingKeepsNulsAndTheTextAroundTheSelection)
{
    View v(u"one two three");
    v.view.setSelectionOffsets(4, 7);
    // The explicit length keeps the NUL; a plain literal would end after x. Offsets 4 to 7 cover
    // "two", so the result has 4 + 3 + 6 = 13 code units.
    ASSERT_TRUE(KyReplaceSelectedText(&v.view, std::u16string(u"x\0y", 3)));
    EXPECT_EQ(v.doc.text(), std::u16string(u"one x\0y three", 13));
    EXPECT_EQ(v.selected(), std::u16string(u"x\0y", 3));
}

TEST(KyEditSelection, ReadOnlyDocumentsAreNeverChanged)
{
    View v(u"b\na\n");
    v.view.selectAll(true);
    // Set after the selection is made, so the refusals come from the read-only state and not from
    // an empty selection.
    v.doc.setReadOnly(true);
    EXPECT_FALSE(KyIsEditable(&v.view));
    EXPECT_FALSE(KyReplaceSelectedText(&v.view, u"x"));
    EXPECT_FALSE(KySortEditLines(&v.view, KySortCaseSensitive));
    EXPECT_EQ(v.doc.text(), u"b\na\n");
    EXPECT_FALSE(KyIsEditable(nullptr));
    EXPECT_FALSE(KySortEditLines(nullptr, 0));
}

TEST(KyEditSelection, SortingTheSelectedLines)
{
    struct Case {
        const char16_t* text;
        unsigned int flags;
        const char16_t* sorted;
    };
    // Case-sensitive order goes by character code, B (0x42) before a (0x61); flags 0 ignore case,
    // so A, b, c. A last line without a break gets none: b\r\na becomes a\r\nb.
    const Case cases[] = {
        {u"b\na\n", KySortCaseSensitive, u"a\nb\n"},
        {u"b\r\na", KySortCaseSensitive, u"a\r\nb"},
        {u"b\nB\na", KySortCaseSensitive, u"B\na\nb"},
        {u"b\nB\na", KySortCaseSensitive | KySortDescending, u"b\na\nB"},
        {u"c\nA\nb\n", 0, u"A\nb\nc\n"},
        {u"c\nA\nb\n", KySortDescending, u"c\nb\nA\n"},
    };
    for (const Case& c : cases) {
        View v(c.text);
        v.view.selectAll(true);
        ASSERT_TRUE(KySortEditLines(&v.view, c.flags));
        EXPECT_EQ(v.doc.text(), c.sorted);
        v.view.undo();
        EXPECT_EQ(v.doc.text(), c.text);
    }
    View none(u"b\na\n");
    EXPECT_FALSE(KySortEditLines(&none.view, 0)) << "no selection";
    EXPECT_EQ(none.doc.text(), u"b\na\n");
}

TEST(KyEditSelection, BackwardsSelectionsTurnForwards)
{
    View v(u"abcdef");
    // The anchor is at 5 and the caret at 1. Turning swaps the ends, while the selected text stays
    // offsets 1 up to 5.
    v.view.setSelectionOffsets(5, 1);
    EXPECT_TRUE(KyLMDNormalizeSelection(&v.view));
    EXPECT_EQ(v.view.SendScintilla(QsciScintillaBase::SCI_GETANCHOR), 1);
    EXPECT_EQ(v.view.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 5);
    EXPECT_EQ(v.selected(), u"bcde");
    EXPECT_FALSE(KyLMDNormalizeSelection(&v.view)) << "already forwards";
    v.view.setCursorOffsetRaw(3);
    EXPECT_FALSE(KyLMDNormalizeSelection(&v.view)) << "no selection";
    EXPECT_EQ(v.view.cursorOffset(), 3);
    EXPECT_FALSE(KyLMDNormalizeSelection(nullptr));
}

}  // namespace

QM_GUI_TEST_MAIN()
