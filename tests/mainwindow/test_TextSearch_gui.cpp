// Finding and replacing in one edit document: case, whole words and regular expressions forwards
// and backwards, replacement groups, bounds, and a read-only document left as it was. The find
// target of the search commands without a window: Replace All in the text or the selection,
// replace next, and the views hearing one change for a Replace All of thousands (markers moved).
#include "../editor/GuiTestSupport.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFindTarget.h"
#include "KyTextSearch.h"
#include "KyWide.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <string>

namespace {

// Exercises text search at three levels: a search object on a bare document, the same search
// driven through a view's selection, and a find target that may hold a view, a document or
// nothing. The tests describe a search as a KySearchArgs built here from pattern, option bits and
// replacement, then compare the returned code or count, the offsets and the resulting text.
// Offsets count UTF-16 units, and a match runs from its start up to but not including its end. A
// result of 1 means found; replacing everything gives the number of replacements or a named
// failure code.
KySearchArgs argsOf(const std::u16string& text, unsigned int options, const std::u16string& replacement = u"")
{
    KySearchArgs a;
    a.text = text;
    a.replacement = replacement;
    a.options = options;
    return a;
}

TEST(TextSearch, FindsByCaseWholeWordsAndRegularExpressionBothWays)
{
    // Going backward, a match must end at or before the starting offset. In "a1 b22 c333", a start
    // at 11 gives 7..11, while a start at 7 cuts off "c333" and gives 3..6. The accented rows
    // would show offsets counted in UTF-8 bytes: in "café CAFÉ" the second word is 5..9, but its
    // bytes are 6..11.
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        unsigned int options;
        int64_t from;
        bool backward;
        int64_t start;   // -1: not found
        int64_t end;
    } cases[] = {
        {u"Cat cat", u"cat", 0, 0, false, 0, 3},
        {u"Cat cat", u"cat", soCaseSensitive, 0, false, 4, 7},
        {u"concat cat", u"cat", soWholeWords, 0, false, 7, 10},
        {u"concat", u"cat", soWholeWords, 0, false, -1, -1},
        {u"a1 b22 c333", u"[a-z]\\d{2,}", soRegexp, 0, false, 3, 6},
        {u"a1 b22 c333", u"[a-z]\\d{2,}", soRegexp, 11, true, 7, 11},
        {u"a1 b22 c333", u"[a-z]\\d{2,}", soRegexp, 7, true, 3, 6},
        {u"ab AB", u"AB", soRegexp | soCaseSensitive, 0, false, 3, 5},
        {u"cats cat", u"cat", soRegexp | soWholeWords, 0, false, 5, 8},
        {u"one two one", u"one", 0, 11, true, 8, 11},
        {u"one two one", u"one", 0, 8, true, 0, 3},
        {u"x\r\nline2\r\n", u"^line\\d$", soRegexp, 0, false, 3, 8},
        {u"caf\u00e9 CAF\u00c9", u"caf\u00e9", 0, 1, false, 5, 9},
        {u"xcaf\u00e9 caf\u00e9s CAF\u00c9", u"caf\u00e9", soWholeWords, 0, false, 12, 16},
        {u"a.c abc", u"a.c", 0, 1, false, -1, -1},
        {u"abc", u"(", soRegexp, 0, false, -1, -1},
    };
    for (const Case& c : cases) {
        KyEditDocument document;
        document.setText(c.text);
        KyTextSearch search(document, argsOf(c.pattern, c.options));
        KyTextSearch::Range m;
        const int r = search.find(c.from, c.backward, m);
        const std::string label = KyWide::toUtf8(std::u16string(c.text) + u" / " + c.pattern);
        // Any code but 1 passes here, so a plain miss and the malformed expression "(" share one
        // check. The range is not read, since nothing was found to fill it.
        if (c.start < 0) {
            EXPECT_NE(r, 1) << label;
            continue;
        }
        ASSERT_EQ(r, 1) << label;
        EXPECT_EQ(m.start, c.start) << label;
        EXPECT_EQ(m.end, c.end) << label;
    }
}

TEST(TextSearch, ReplaceAllCountsAndIsOneUndoStep)
{
    // A high of -1 means up to the end of the text. Other bounds refer to the text before any
    // replacement: with 4..11 in "cat cat cat", the first "kitten" pushes the last "cat" to
    // 11..14, yet it still counts as inside. The "abab" row shows that inserted text is not
    // searched again, and "$2" stays literal unless soRegexpSubstitute is set.
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* replacement;
        unsigned int options;
        int64_t low, high;
        int64_t count;
        const char16_t* expected;
    } cases[] = {
        {u"cat cat concat", u"cat", u"dog", 0, 0, -1, 3, u"dog dog condog"},
        {u"cat cat concat", u"cat", u"dog", soWholeWords, 0, -1, 2, u"dog dog concat"},
        {u"Cat cat", u"cat", u"x", soCaseSensitive, 0, -1, 1, u"Cat x"},
        {u"cat cat cat", u"cat", u"kitten", 0, 4, 11, 2, u"cat kitten kitten"},
        {u"ab ab", u"ab", u"abab", 0, 0, -1, 2, u"abab abab"},
        {u"john smith", u"(\\w+) (\\w+)", u"$2, \\1", soRegexp | soRegexpSubstitute, 0, -1, 1, u"smith, john"},
        {u"john smith", u"(\\w+) (\\w+)", u"$2", soRegexp, 0, -1, 1, u"$2"},
        {u"a\u00e9b\u00e9", u"\u00e9", u"e", 0, 0, -1, 2, u"aebe"},
        {u"x1y22", u"\\d+", u"#", soRegexp, 0, -1, 2, u"x#y#"},
        {u"none", u"zzz", u"y", 0, 0, -1, 0, u"none"},
        {u"Caf\u00e9 CAF\u00c9 caf\u00e9s", u"CAF\u00c9", u"tea$1", soWholeWords, 0, -1, 2, u"tea$1 tea$1 caf\u00e9s"},
    };
    for (const Case& c : cases) {
        KyEditDocument document;
        document.setText(c.text);
        KyTextSearch search(document, argsOf(c.pattern, c.options, c.replacement));
        const std::string label = KyWide::toUtf8(std::u16string(c.text) + u" / " + c.pattern);
        EXPECT_EQ(search.replaceAll(c.low, c.high), c.count) << label;
        EXPECT_EQ(KyWide::toUtf8(document.text()), KyWide::toUtf8(c.expected)) << label;
        // A row without matches made no replacement, so there is no step of its own to undo.
        if (c.count > 0) {
            document.send(QsciScintillaBase::SCI_UNDO);
            EXPECT_EQ(KyWide::toUtf8(document.text()), KyWide::toUtf8(c.text)) << label << ": one undo step";
        }
    }
}

TEST(TextSearch, ReadOnlyDocumentIsNotChanged)
{
    KyEditDocument document;
    document.setText(u"cat cat");
    document.setReadOnly(true);
    KyTextSearch search(document, argsOf(u"cat", 0, u"dog"));
    EXPECT_EQ(search.replaceAll(), KyTextSearch::ReadOnly);
    KyTextSearch::Range m;
    // Finding still works on a read-only document. A real match is needed here so that the refusal
    // of replace below comes from the read-only state, not from a useless range.
    ASSERT_EQ(search.find(0, false, m), 1);
    int64_t end = 0;
    EXPECT_FALSE(search.replace(m, end));
    EXPECT_EQ(document.text(), u"cat cat");
    EXPECT_FALSE(document.isModified());
}

// The first flag of findInView starts at the beginning of the text instead of at the selection,
// and the second allows wrapping. Each hit becomes the selection, which is the only place the next
// call learns where to go on, so the order of the calls matters.
TEST(TextSearch, ViewSearchGoesOnFromTheSelectionAndWraps)
{
    KyEditDocument document;
    document.setText(u"one two one two");
    KyEditView view;
    view.showDocument(&document);
    KySearchArgs args = argsOf(u"two", 0);
    bool wrapped = false;
    int64_t a = 0, b = 0;
    ASSERT_EQ(KyTextSearch::findInView(view, args, true, false, wrapped), 1);
    view.selectionOffsets(a, b);
    EXPECT_EQ(a, 4);
    ASSERT_EQ(KyTextSearch::findInView(view, args, false, false, wrapped), 1);
    view.selectionOffsets(a, b);
    EXPECT_EQ(a, 12);
    // The selection is on the last "two" at 12..15, so without wrapping nothing is left. The next
    // call differs only in allowing the wrap and lands on 4 again.
    EXPECT_EQ(KyTextSearch::findInView(view, args, false, false, wrapped), KyTextSearch::NotFound);
    ASSERT_EQ(KyTextSearch::findInView(view, args, false, true, wrapped), 1);
    EXPECT_TRUE(wrapped);
    view.selectionOffsets(a, b);
    EXPECT_EQ(a, 4);
    // An empty regular-expression match is passed over on the next search, never found again.
    args = argsOf(u"^", soRegexp);
    ASSERT_EQ(KyTextSearch::findInView(view, args, true, false, wrapped), 1);
    EXPECT_EQ(KyTextSearch::findInView(view, args, false, false, wrapped), KyTextSearch::NotFound);
    view.showDocument(nullptr);
}

TEST(FindTarget, ReplacesInTheTextOrTheSelectionAndNextWithoutAWindow)
{
    KyEditDocument document;
    document.setText(u"cat cat cat cat");
    KyEditView view;
    view.showDocument(&document);
    const KyFindTarget target(&view);
    ASSERT_EQ(target.document(), &document);
    std::u16string error;
    // The selection "cat cat" (4..11) only.
    view.setSelectionOffsets(4, 11);
    EXPECT_EQ(target.offeredText(), u"cat cat");
    // Of the matches at 0, 4, 8 and 12, only the two inside the selection are replaced.
    EXPECT_EQ(target.replaceAll(argsOf(u"cat", 0, u"dog"), true, error), 2);
    EXPECT_EQ(document.text(), u"cat dog dog cat");
    // Replace next: the selected match goes, the next one is selected.
    bool wrapped = false;
    ASSERT_EQ(target.find(argsOf(u"cat", 0), true, false, wrapped, error), 1);
    // "cow" is as long as "cat", so the remaining match is still at 12..15 when it gets selected.
    EXPECT_EQ(target.replaceNext(argsOf(u"cat", 0, u"cow"), false, error), 1);
    EXPECT_EQ(document.text(), u"cow dog dog cat");
    int64_t a = 0, b = 0;
    view.selectionOffsets(a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(int64_t(12), int64_t(15)));
    EXPECT_EQ(target.replaceAll(argsOf(u"(", soRegexp, u"x"), false, error), KyTextSearch::BadPattern);
    EXPECT_FALSE(error.empty());
    // A target over a document alone replaces but finds in no view.
    const KyFindTarget bare(&document);
    // Two replacements also show that the failed pattern above left both "dog" words alone.
    EXPECT_EQ(bare.replaceAll(argsOf(u"dog", 0, u"cat"), false, error), 2);
    EXPECT_EQ(bare.find(argsOf(u"cat", 0), true, false, wrapped, error), KyTextSearch::NotFound);
    document.setReadOnly(true);
    EXPECT_EQ(bare.replaceAll(argsOf(u"cat", 0, u"x"), false, error), KyTextSearch::ReadOnly);
    // A target built from nothing reports NotFound, without needing a document to look in.
    EXPECT_EQ(KyFindTarget().replaceAll(argsOf(u"cat", 0, u"x"), false, error), KyTextSearch::NotFound);
    view.showDocument(nullptr);
}

TEST(FindTarget, ReplaceAllTellsTheViewsOnceAndKeepsMarkersOnTheirLines)
{
    std::u16string text;
    for (int i = 0; i < 2000; ++i) text += u"a cat and a cat\r\n";
    KyEditDocument document;
    document.setText(text);
    document.setMarker(KyEditDocument::MarkerSetMessages, 5, 1500, 7);
    KyEditView one, two;
    one.showDocument(&document);
    two.showDocument(&document);
    // Only the second view wraps, so the later check covers a view other than the one the target
    // is built on.
    two.setWrapMode(QsciScintilla::WrapWord);
    int documentChanges = 0;
    document.onChanged = [&documentChanges](KyEditDocument&) { ++documentChanges; };
    QSignalSpy heardByOne(&one, &QsciScintilla::textChanged);
    QSignalSpy linesOfTwo(&two, &QsciScintillaBase::SCN_MODIFIED);
    std::u16string error;
    // Plain and regular-expression searches both run. The undos at the end of a round restore text
    // and marker, so the second round starts from the same 2000 lines.
    for (const unsigned int options : {0u, static_cast<unsigned int>(soRegexp)}) {
        SCOPED_TRACE(options);
        // The spies outlive a round and also hear its undos, so the counts must start from zero
        // here.
        heardByOne.clear();
        linesOfTwo.clear();
        documentChanges = 0;
        EXPECT_EQ(KyFindTarget(&one).replaceAll(argsOf(u"cat", options, u"lion\r\n"), false, error), 4000);
        EXPECT_EQ(documentChanges, 1);
        EXPECT_LE(heardByOne.count(), 2) << "one change of the whole text, not one per replacement";
        // Two leaves room for one deletion and one insertion of the whole text, far below the 4000
        // replacements.
        EXPECT_LE(linesOfTwo.count(), 2);
        // Each line holds two matches and each replacement adds a line break, so one line becomes
        // three: 2000 * 3 = 6000. Lines count from 0, so the 1500 lines before the marker grow to
        // 4500.
        EXPECT_EQ(document.lineCount(), 6000);
        EXPECT_EQ(two.wrapMode(), QsciScintilla::WrapWord) << "wrapping is back after the edits";
        // Message marks move with their lines as for any edit: line 1500 is now line 4500.
        EXPECT_EQ(document.markerLine(KyEditDocument::MarkerSetMessages, 5), 4500);
        // The views go on hearing single edits.
        heardByOne.clear();
        document.insertText(0, u"x");
        EXPECT_EQ(heardByOne.count(), 1);
        // The first undo takes back the inserted "x", the second the entire Replace All.
        document.send(QsciScintillaBase::SCI_UNDO);
        document.send(QsciScintillaBase::SCI_UNDO);
        EXPECT_EQ(document.text(), text) << "one undo step";
        EXPECT_EQ(document.markerLine(KyEditDocument::MarkerSetMessages, 5), 1500);
    }
    one.showDocument(nullptr);
    two.showDocument(nullptr);
}

}  // namespace

// The views are Qt widgets, which need an application object before they are built, so a plain
// GoogleTest main would not do.
QM_GUI_TEST_MAIN()
