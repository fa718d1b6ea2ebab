// The editor control wrapper on real views offscreen: offsets in UTF-16 code units, the cursor,
// inserted editing keys through the command hooks, views sharing a document, highlighting, the
// dispatchers' error numbers and the hand-off of lines to an engine job (against the spy engine).
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <malloc.h>

#include <memory>
#include <vector>

#include "../engine/EngineTestSupport.h"
#include "DocumentTestSupport.h"
#include "FileStore.h"
#include "KyEdit.h"
#include "KyEditView.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "qxespy.h"

using namespace doctest;

namespace {

// Bundles one document with one view of it. The document is declared first and so outlives the
// view, and its text is in place before the view shows it.
struct Views {
    KyEditDocument doc;
    KyEditView view;
    explicit Views(const std::u16string& text)
    {
        doc.setText(text);
        view.resize(500, 300);
        view.showDocument(&doc);
    }
    // Looks the cursor's offset up in a copy of the whole text, so it also checks that the view's
    // offsets and the string's indexes agree. At the end of the text no code unit follows and the
    // answer is 0.
    char16_t charAtCursor() const
    {
        const std::u16string all = doc.text();
        const int64_t at = view.cursorOffset();
        return at < static_cast<int64_t>(all.size()) ? all[at] : 0;
    }
};

TEST(KyEditOffsets, CountUtf16CodeUnits)
{
    Views v(u"a\U0001F600b\tc\r\nsecond line");
    EXPECT_EQ(v.doc.lineCount(), 2);
    EXPECT_EQ(v.doc.lineLength(0), 6);
    EXPECT_EQ(v.doc.lineStart(1), 8);
    EXPECT_EQ(v.doc.length(), 19);
    // Offset 3 is past a and both halves of the emoji, so the cursor stands before b. Counting
    // whole characters would put it before the tab.
    ASSERT_TRUE(KyEdit::setCursorOffset(&v.view, 3, 0));
    EXPECT_EQ(v.charAtCursor(), u'b');
    EXPECT_EQ(v.view.cursorOffset(), 3);
    const KyEdit::Point point = KyEdit::getCursorTPoint(&v.view);
    EXPECT_EQ(point.y, 0);
    EXPECT_EQ(point.x, 3);
    EXPECT_EQ(v.doc.textRange(1, 4), u"\U0001F600b");
    // 20 is one past the length of 19. An offset outside the text is refused, not moved to the
    // nearest good one.
    EXPECT_FALSE(KyEdit::setCursorOffset(&v.view, 20, 0));
    EXPECT_FALSE(KyEdit::setCursorOffset(&v.view, -1, 0));
    // An offset inside the line end is corrected to the start of the next line.
    int64_t good = 0;
    EXPECT_FALSE(KyEdit::isCursorOffsetGood(&v.doc, 7, good));
    EXPECT_EQ(good, 8);
    EXPECT_TRUE(KyEdit::isCursorOffsetGood(&v.doc, 6, good));
    EXPECT_EQ(KyEdit::getLineSegmentStart(&v.doc, 1), 8);
    // The lines are 0 and 1; a number on either side of that range answers -1.
    EXPECT_EQ(KyEdit::getLineSegmentStart(&v.doc, 2), -1);
    EXPECT_EQ(KyEdit::getLineSegmentStart(&v.doc, -1), -1);
}

TEST(KyEditOffsets, SetCursorStopsAtTheLineEnd)
{
    Views v(u"short\r\nlonger line\r\n");
    KyEdit::setCursor(&v.view, 0, 40, KyEdit::CursorNoFocus);
    EXPECT_EQ(v.view.cursorOffset(), 5);
    KyEdit::setCursor(&v.view, 1, 3, KyEdit::CursorNoFocus);
    EXPECT_EQ(v.view.cursorOffset(), 10);
    // With line -1 and column 0 the cursor goes from offset 10 to 7, the start of the line it is
    // on.
    KyEdit::setCursor(&v.view, -1, 0, KyEdit::CursorNoFocus);
    EXPECT_EQ(v.view.cursorOffset(), 7);
    KyEdit::setCursor(&v.view, 2, 0, KyEdit::CursorNoFocus);  // at the line count: nothing
    EXPECT_EQ(v.view.cursorOffset(), 7);
}

TEST(KyEditKeys, InsertTextBasicCarriesOutEditingKeysAsCommands)
{
    Views v(u"<ul");
    v.view.setIndentationsUseTabs(true);
    std::vector<EditorCommand> seen;
    v.view.beforeCommand = [&](KyEditView&, EditorCommand& command, char16_t&, bool&) { seen.push_back(command); };
    KyEdit::setCursorOffset(&v.view, 3, 0);
    // The character before the cursor is l, not a blank, so the flag puts a space in first and
    // "<ul" becomes "<ul ul". CR LF reaches the hook as one sedNewLine, not two, and the plain
    // letters do not reach it at all.
    KyEdit::insertText_Basic(&v.view, u"ul\r\n\tli", KyEdit::InsertSpaceFirst);
    EXPECT_EQ(seen, (std::vector<EditorCommand>{sedNewLine, sedTab}));
    EXPECT_EQ(v.doc.line(0), u"<ul ul");
    EXPECT_EQ(v.doc.line(1), u"\tli");
    EXPECT_EQ(v.doc.lineCount(), 2);

    // After a space no extra space; a hook that forbids the tab stops it.
    Views w(u"x ");
    w.view.beforeCommand = [](KyEditView&, EditorCommand& command, char16_t&, bool& allow) {
        if (command == sedTab) allow = false;
    };
    KyEdit::setCursorOffset(&w.view, 2, 0);
    // The forbidden tab is dropped by itself: b still goes in after a. The text already ends in a
    // space, so the flag adds none and the result is "x ab".
    KyEdit::insertText_Basic(&w.view, u"a\tb", KyEdit::InsertSpaceFirst);
    EXPECT_EQ(w.doc.text(), u"x ab");
}

TEST(KyEditKeys, TypedKeysGoThroughTheHooks)
{
    Views v(u"");
    v.view.show();
    std::vector<std::pair<EditorCommand, char16_t>> after;
    // The hook after a command gets the character typed as its argument, and 0 for a command
    // without one, such as the new line.
    v.view.afterCommand = [&](KyEditView&, EditorCommand command, char16_t arg) { after.emplace_back(command, arg); };
    QTest::keyClicks(&v.view, "ab");
    QTest::keyClick(&v.view, Qt::Key_Return);
    EXPECT_EQ(after, (std::vector<std::pair<EditorCommand, char16_t>>{{sedChar, u'a'}, {sedChar, u'b'}, {sedNewLine, 0}}));
    // Command and argument come by reference, so a hook can change what is carried out as well as
    // stop it: z is refused, q goes in as Q, and typing "zq" leaves Q alone on the line.
    v.view.beforeCommand = [](KyEditView&, EditorCommand& command, char16_t& arg, bool& allow) {
        if (command == sedChar && arg == u'z') allow = false;
        if (command == sedChar && arg == u'q') arg = u'Q';
    };
    QTest::keyClicks(&v.view, "zq");
    EXPECT_EQ(v.doc.line(1), u"Q");
    // The indentation of the line above comes with a new line; sedIndentToPrevIndent reaches it.
    v.doc.setText(u"    one\n");
    // Offset 7 is the end of "    one", so the new line begins after it and takes over its four
    // blanks.
    v.view.setCursorOffsetRaw(7);
    v.view.executeCommand(sedNewLine);
    EXPECT_EQ(v.doc.line(1), u"    ");
    v.doc.setText(u"    one\ntwo");
    // Offset 8 is the start of "two": four blanks, three letters and the line feed come before it.
    v.view.setCursorOffsetRaw(8);
    // Tabs are turned off because the expected line has four blanks; with tabs the same
    // indentation could be made of a tab character.
    v.view.setIndentationsUseTabs(false);
    v.view.executeCommand(sedIndentToPrevIndent);
    EXPECT_EQ(v.doc.line(1), u"    two");
}

TEST(KyEditSharing, TwoViewsOfOneDocumentSeeEachOther)
{
    KyEditDocument doc;
    doc.setText(u"first\nsecond\n");
    KyEditView one, two;
    one.showDocument(&doc);
    two.showDocument(&doc);
    one.show();
    one.setFocus();
    KyEdit::setCursorOffset(&one, 0, 0);
    QTest::keyClicks(&one, "typed ");
    EXPECT_EQ(two.text().toStdU16String(), u"typed first\nsecond\n");
    EXPECT_TRUE(doc.isModified());
    // The marker is set on the document and read through the second view. Scintilla keeps markers
    // with the document, so views that share one see the same markers.
    ASSERT_TRUE(doc.setMarker(KyEditDocument::MarkerSetLineStyles, u"line1", 1, 3));
    EXPECT_EQ(two.SendScintilla(QsciScintillaBase::SCI_MARKERGET, 1) != 0, true);
    two.setCursorOffsetRaw(0);
    two.executeCommand(sedNewLine);
    EXPECT_EQ(doc.markerLine(KyEditDocument::MarkerSetLineStyles, u"line1"), 2);
    EXPECT_EQ(KyEdit::getLineStyle(&doc, 2), 3);
    doc.setMarker(KyEditDocument::MarkerSetLineStyles, u"line1", 0, 2);
    EXPECT_EQ(doc.markerCount(KyEditDocument::MarkerSetLineStyles), 1u);
    EXPECT_EQ(KyEdit::getLineStyle(&doc, 0), 2);
    EXPECT_EQ(KyEdit::getLineStyle(&doc, 2), 0);
}

TEST(KyEditSharing, ViewsSignalTextChangesButNotMarks)
{
    KyEditDocument doc;
    doc.setText(u"first\nsecond\n");
    KyEditView view;
    view.showDocument(&doc);
    // Created after the view has its document, so setting and showing the text are not counted and
    // the zero below stands for the marks alone.
    QSignalSpy modified(&view, &QsciScintillaBase::SCN_MODIFIED);
    QSignalSpy text(&view, &QsciScintilla::textChanged);
    // A validation sets a mark per message: no view hears of them.
    ASSERT_TRUE(doc.setMarker(KyEditDocument::MarkerSetMessages, u"mark0", 1, 2));
    ASSERT_TRUE(doc.setMarker(KyEditDocument::MarkerSetMessages, u"mark1", 0, 1));
    EXPECT_EQ(modified.count(), 0);
    // The mark really is on the line, so the silence above does not come from a mark that failed
    // to be set.
    EXPECT_NE(view.SendScintilla(QsciScintillaBase::SCI_MARKERGET, 1), 0);
    doc.insertText(0, u"x");
    EXPECT_GT(modified.count(), 0);
    EXPECT_GT(text.count(), 0);
}

// Documents made one after another, each changed before the next is made (a run of opens), share
// one hidden control: each keeps its text and its modified and read-only state when the next one
// takes the control, and gets them back when worked on again.
TEST(KyEditSharing, DocumentsMadeInARowKeepTheirStateWhenTheNextTakesTheControl)
{
    constexpr int Count = 12;
    std::vector<std::unique_ptr<KyEditDocument>> docs;
    for (int i = 0; i < Count; ++i) {
        docs.push_back(std::make_unique<KyEditDocument>());
        docs[i]->setText(u"page " + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"\n");
        // The remainders by 3 and by 4 mix the two states: document 0 is modified and read-only, 3
        // only modified, 4 only read-only and 1 neither. The insert comes before the read-only
        // state, so it meets a writable document.
        if (i % 3 == 0) docs[i]->insertText(0, u"*");
        if (i % 4 == 0) docs[i]->setReadOnly(true);
    }
    // Read from the last made to the first, so the check starts with the document that took the
    // control last and goes back to those that gave it up longest ago.
    for (int i = Count - 1; i >= 0; --i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(docs[i]->isModified(), i % 3 == 0);
        EXPECT_EQ(docs[i]->isReadOnly(), i % 4 == 0);
        EXPECT_EQ(docs[i]->line(0), std::u16string(i % 3 == 0 ? u"*" : u"") + u"page "
                                        + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    }
    // Worked on again: an edit lands in its own text only.
    docs[1]->insertText(0, u"+");
    docs[2]->insertText(0, u"-");
    EXPECT_EQ(docs[1]->line(0), u"+page b");
    EXPECT_EQ(docs[2]->line(0), u"-page c");
    EXPECT_TRUE(docs[1]->isModified());
}

// Documents no view has shown share a few hidden controls: more documents than controls, worked on
// in turn, keep their own texts, marks and states, and tell their owners of changes.
TEST(KyEditSharing, DocumentsNeverShownKeepTheirOwnTextMarksAndState)
{
    constexpr int Count = 9;
    std::vector<std::unique_ptr<KyEditDocument>> docs;
    // Sized before the callbacks are made, since they write to these vectors by reference and
    // index.
    std::vector<int> changes(Count), modifiedCalls(Count);
    for (int i = 0; i < Count; ++i) {
        docs.push_back(std::make_unique<KyEditDocument>());
        // The index is captured by value and the vectors by reference. The index has to be a copy
        // because the loop variable changes, and is gone by the time most of the calls come.
        docs[i]->onChanged = [&changes, i](KyEditDocument&) { ++changes[i]; };
        // The new state is compared before the loop touches the other documents. That loop can
        // move the shared controls to other texts in the middle of a notification, and the
        // document that sent it must still end in the right state.
        docs[i]->onModifiedChanged = [&modifiedCalls, &docs, i](KyEditDocument& d, bool now) {
            ++modifiedCalls[i];
            // A listener that works on other documents meanwhile.
            EXPECT_EQ(d.isModified(), now);
            for (auto& other : docs) (void)other->lineCount();
        };
        docs[i]->setText(u"doc " + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"\nline two\n");
    }
    for (int i = 0; i < Count; ++i) {
        ASSERT_TRUE(docs[i]->setMarker(KyEditDocument::MarkerSetMessages, u"m", 1, i + 1));
        docs[(i + 4) % Count]->insertText(0, u"x");
    }
    // Only after the marks and inserts are done, so the odd documents are read-only with an insert
    // in their history.
    for (int i = 1; i < Count; i += 2) docs[i]->setReadOnly(true);
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(docs[i]->line(0), u"xdoc " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        EXPECT_EQ(docs[i]->markerLine(KyEditDocument::MarkerSetMessages, u"m"), 1);
        EXPECT_EQ(docs[i]->lineMarkerData(KyEditDocument::MarkerSetMessages, 1), i + 1);
        EXPECT_TRUE(docs[i]->isModified());
        EXPECT_EQ(docs[i]->isReadOnly(), i % 2 == 1);
        EXPECT_EQ(docs[i]->canUndo(), i % 2 == 0) << "no undo while read-only";
        // Setting the mark and the read-only state are not text changes, so they do not add to
        // this count.
        EXPECT_EQ(changes[i], 2) << "the text set, then the insert";
        // Setting the text leaves a new document unmodified, so it makes no call here; the insert
        // is the one change of state.
        EXPECT_EQ(modifiedCalls[i], 1) << "modified by the insert";
    }
    // Undo through a document's own messages goes back to its save point and says so.
    docs[3]->setReadOnly(false);
    docs[3]->send(QsciScintillaBase::SCI_UNDO);
    EXPECT_FALSE(docs[3]->isModified());
    EXPECT_EQ(modifiedCalls[3], 2);
    EXPECT_EQ(docs[3]->line(0), u"doc 3");
}

// A document the shared controls have all left answers its modified and read-only state as it was
// left, and again after it changed on a control.
TEST(KyEditSharing, DocumentsOffEveryControlAnswerTheirStateAsLeft)
{
    constexpr int Count = 8;
    std::vector<std::unique_ptr<KyEditDocument>> docs;
    for (int i = 0; i < Count; ++i) {
        docs.push_back(std::make_unique<KyEditDocument>());
        docs[i]->setText(u"text\n");
        if (i % 2 == 0) docs[i]->insertText(0, u"x");
        if (i % 3 == 0) docs[i]->setReadOnly(true);
    }
    // Here length() is called for its side effect: a document needs a control to answer, so the
    // seven others take the shared controls in turn. The document left out is off them all as long
    // as there are fewer than seven controls.
    const auto pushOff = [&](int keep) {
        for (int i = 0; i < Count; ++i)
            if (i != keep) (void)docs[i]->length();
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int i = Count - 1; i >= 0; --i) {
            // Done again before each document is asked, because asking the one before it may have
            // brought that one back onto a control.
            pushOff(i);
            EXPECT_EQ(docs[i]->isModified(), i % 2 == 0) << i;
            EXPECT_EQ(docs[i]->isReadOnly(), i % 3 == 0) << i;
        }
        // Saved, made writable and typed into again: the next round answers the same from the new state.
        for (int i = 0; i < Count; ++i) {
            // The order matters: the state is saved, the document made writable, then the even
            // ones get their insert and every third is locked again. Document 0 goes through all
            // of it and ends modified and read-only, as in the first round.
            docs[i]->setModified(false);
            docs[i]->setReadOnly(false);
            if (i % 2 == 0) docs[i]->insertText(0, u"y");
            if (i % 3 == 0) docs[i]->setReadOnly(true);
        }
    }
}

// A document first shown in a view hears the view's edits from then on, also once the view has
// moved on to another document; documents go in any order, shown or not.
TEST(KyEditSharing, AShownDocumentHearsItsViewsAndTheOthersStayApart)
{
    std::vector<std::unique_ptr<KyEditDocument>> docs;
    for (int i = 0; i < 6; ++i) {
        docs.push_back(std::make_unique<KyEditDocument>());
        docs[i]->setText(u"text " + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    }
    int changes = 0;
    bool modified = false;
    // Set before the view shows the document, so the owner's callbacks must survive the move to
    // the view.
    docs[2]->onChanged = [&](KyEditDocument&) { ++changes; };
    docs[2]->onModifiedChanged = [&](KyEditDocument&, bool now) { modified = now; };
    KyEditView view;
    view.showDocument(docs[2].get());
    view.show();
    view.setFocus();
    KyEdit::setCursorOffset(&view, 0, 0);
    // Typed in the view, the two characters must reach the document's callbacks as two changes.
    QTest::keyClicks(&view, "ab");
    EXPECT_EQ(docs[2]->text(), u"abtext c");
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(modified);
    for (int i = 0; i < 6; ++i) (void)docs[i]->length();   // the others take the shared controls
    // The view now belongs to document 4, so the z must not land in document 2 or raise its count.
    view.showDocument(docs[4].get());
    QTest::keyClicks(&view, "z");
    EXPECT_EQ(docs[4]->text(), u"ztext e");
    EXPECT_EQ(docs[2]->text(), u"abtext c");
    // The undos go to the document itself, no longer in any view. They take out both characters,
    // so changes goes from 2 to 4 and the modified state is reported as false.
    docs[2]->send(QsciScintillaBase::SCI_UNDO);
    docs[2]->send(QsciScintillaBase::SCI_UNDO);
    EXPECT_EQ(docs[2]->text(), u"text c");
    EXPECT_FALSE(modified);
    EXPECT_EQ(changes, 4);
    // The view is still showing this document when it is destroyed. The view must let go of it and
    // answer null, not keep a dangling pointer.
    docs[4].reset();
    EXPECT_EQ(view.editDocument(), nullptr);
    // A mixed order that is neither that of creation nor its reverse, with the document the view
    // showed earlier in the middle.
    for (int i : {0, 5, 2, 1, 3}) docs[static_cast<size_t>(i)].reset();
}

// Texts go with their documents whichever control last held them: neither moving the shared
// controls about nor showing and hiding a document in a view keeps one alive.
TEST(KyEditSharing, TextsAreFreedWithTheirDocuments)
{
    const std::u16string big(200000, u'w');
    // uordblks is glibc's count of heap bytes in use. It is made signed so that a heap that shrank
    // gives a negative difference at the end instead of wrapping to a huge number.
    auto heap = [] { return static_cast<long long>(mallinfo2().uordblks); };
    KyEditView view;
    KyEditDocument anchor;   // the controls stay between the rounds
    long long afterFirst = 0;
    for (int round = 0; round < 4; ++round) {
        // The baseline is taken after round 0, whose documents went at the end of its scope. What
        // is allocated once and kept, such as the controls, is then already counted and cannot
        // look like a leak.
        if (round == 1) afterFirst = heap();
        std::vector<std::unique_ptr<KyEditDocument>> docs;
        for (int i = 0; i < 12; ++i) {
            docs.push_back(std::make_unique<KyEditDocument>());
            docs.back()->setText(big);
        }
        // Going over the twelve documents three times makes the shared controls change texts again
        // and again, so a reference kept at one of those changes would hold a text back.
        for (int pass = 0; pass < 3; ++pass)
            for (auto& doc : docs) (void)doc->lineCount();
        // Documents 0, 3, 6 and 9 also pass through the view. Showing null makes the view give the
        // text up while the document lives on.
        for (int i = 0; i < 12; i += 3) {
            view.showDocument(docs[static_cast<size_t>(i)].get());
            view.showDocument(nullptr);
        }
        for (auto& doc : docs) (void)doc->length();
    }
    (void)anchor.lineCount();
    // Each round leaves what the first left (a few texts on idle controls until next used): 36
    // texts of 200,000 bytes went since.
    EXPECT_LT(heap() - afterFirst, 200000LL);
}

TEST(KyEditSchemes, ATagIsColouredUnlikePlainText)
{
    DocumentSandbox box;
    box.buildParsers();
    KyEditDocument master;
    ASSERT_EQ(parserclass::loadLMDSchemes(box.parsers.get(), &master), 0);
    // The global points at a local, so it is set back to null before the function ends. The inner
    // block makes the record and the view go before that, while the schemes are still there.
    KyMasterEditDocument = &master;
    {
        fileinfoclass record(nullptr);
        record.editDoc->setText(u"<p>plain words here</p>");
        KyEditView view;
        view.resize(400, 80);
        view.showDocument(record.editDoc);
        parserclass::set(parserclass::getParserClassPointer(box.parsers.get(), 2, 1, nullptr), record.editDoc, 0);
        view.show();
        // Styles from position 0 to the end (-1) at once, so the result does not depend on how
        // much a paint would have styled.
        view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        const QImage image = view.grab().toImage();
        bool navy = false, black = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Ranges and not exact values, because smoothed glyph edges blend with the
                // background. One pixel that is clearly blue, and one that is nearly black, are
                // enough.
                if (c.blue() > 100 && c.red() < 40 && c.green() < 40) navy = true;
                if (c.blue() < 40 && c.red() < 40 && c.green() < 40) black = true;
            }
        EXPECT_TRUE(navy) << "the tag's colour";
        EXPECT_TRUE(black) << "the plain text's colour";
        // Position 1 is the p of the tag and position 5 lies in "plain", so the two must carry
        // different styles.
        EXPECT_NE(view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 1), view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 5));
    }
    KyMasterEditDocument = nullptr;
}

// A large document opens without its whole text being styled: the lines painted are.
TEST(KyEditSchemes, ALexerStylesOnlyWhatIsPainted)
{
    DocumentSandbox box;
    box.buildParsers();
    KyEditDocument master;
    ASSERT_EQ(parserclass::loadLMDSchemes(box.parsers.get(), &master), 0);
    KyMasterEditDocument = &master;
    {
        std::u16string text;
        // A line has 34 characters with its break, so the text is 680,000 long and the limit of a
        // tenth below is 2,000 lines, far more than a view 120 pixels high can show.
        for (int i = 0; i < 20000; ++i) text += u"<p class=\"x\">plain words here</p>\n";
        fileinfoclass record(nullptr);
        record.editDoc->setText(text);
        KyEditView view;
        view.resize(400, 120);
        view.showDocument(record.editDoc);
        parserclass::set(parserclass::getParserClassPointer(box.parsers.get(), 2, 1, nullptr), record.editDoc, 0);
        view.show();
        (void)view.grab();
        const long length = view.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        EXPECT_LT(view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), length / 10);
        // Position 1 is the tag's name and position 5 lies in the attribute name "class". Equal
        // styles would mean that nothing was styled at all, which the limit above would let pass.
        EXPECT_NE(view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 1), view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 5))
            << "the first line is styled";
        // Moving to the end styles up to there.
        view.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(length - 5));
        (void)view.grab();
        // The allowance of 40 is a little more than one line of 34, so styling may stop at the
        // start of the last line.
        EXPECT_GE(view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), length - 40);
    }
    KyMasterEditDocument = nullptr;
}

TEST(KyEditDispatch, ControlsItDoesNotServeRaiseTheirNumbers)
{
    QObject other;
    // A bare QObject is no editor, memo or document, so each call must throw. The message is
    // compared with the text of the number expected, so a call that raises another call's number
    // fails too.
    const struct {
        std::function<void()> call;
        int number;
    } cases[] = {
        {[&] { KyEdit::addLine(&other, u"x"); }, KyErr::EditAddLine},
        {[&] { KyEdit::beginUpdate(&other); }, KyErr::EditBeginUpdate},
        {[&] { KyEdit::getSelection(&other); }, KyErr::EditGetSelection},
        {[&] { KyEdit::getCursorTPoint(&other); }, KyErr::EditGetCursorPoint},
        {[&] { KyEdit::setCursor(&other, 0, 0, 0); }, KyErr::EditSetCursor},
        {[&] { KyEdit::reset(&other); }, KyErr::EditReset},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached when the call returned without throwing; otherwise such a case would pass
            // unnoticed.
            ADD_FAILURE() << "no exception for " << c.number;
        } catch (const Exception& e) {
            EXPECT_EQ(e.ToString(), KyErr::text(c.number));
        }
    }
    // A memo and a document are served.
    QPlainTextEdit memo;
    KyEdit::addLine(&memo, u"one");
    KyEdit::addLine(&memo, u"two");
    EXPECT_EQ(KyEdit::getLine(&memo, 1), u"two");
    EXPECT_FALSE(KyEdit::isEmpty(&memo));
    KyEditDocument doc;
    // Hands a document to the same calls as the memo, without a view.
    KyEditDocumentRef ref(&doc);
    KyEdit::addLine(&ref, u"a");
    KyEdit::addLine(&ref, u"b");
    // The break goes in front of a line added to existing text and not after it: the first line
    // gets none and the text has no trailing break.
    EXPECT_EQ(doc.text(), u"a\r\nb");
    EXPECT_FALSE(KyEdit::isReadOnly(&ref));
    KyEditView view;
    view.showDocument(&doc);
    // Blanks, tabs and a line break count as empty although the document has a length.
    doc.setText(u" \t\n\t ");
    EXPECT_TRUE(KyEdit::isEmpty(&view));
    EXPECT_FALSE(KyEdit::getDefaultFontName_Memo().empty());
}

TEST(KyEditStores, EmptyMeansOnlyBlanksWhateverTheLength)
{
    const std::u16string blanks(10000, u' ');
    // An em space counts as blank and a no-break space does not. The x after 20,000 blanks rules
    // out a check that looks at the start of a line and gives up.
    const struct {
        const char* name;
        std::u16string text;
        bool empty;
    } cases[] = {
        {"no text", u"", true},
        {"line ends and tabs", u"\r\n\t\r\n", true},
        {"a long blank line with a wide space", blanks + u"\u2003" + blanks, true},
        {"a character after a long blank line", blanks + blanks + u"x", false},
        {"a character at the start of a long line", u"x" + blanks, false},
        {"a no-break space", blanks + u"\u00A0", false},
    };
    KyEditDocument doc;
    KyEditView view;
    view.showDocument(&doc);
    for (const auto& c : cases) {
        doc.setText(c.text);
        EXPECT_EQ(KyEdit::isEmpty(&view), c.empty) << c.name;
    }
}

TEST(KyEditStores, TypeSniffingCopiesAtMost25Lines)
{
    KyEditDocument doc;
    std::u16string text;
    // Each line ends in a break, the last one too, and the store is expected to count 100: the
    // final break does not add an empty line.
    for (int i = 0; i < 100; ++i) text += u"line\n";
    doc.setText(text);
    FileStore store;
    KyEdit::setFileStoreFromEditArgsClass args;
    args.document = &doc;
    args.target = &store;
    args.flags = KyEdit::setFileStoreFromEditArgsClass::First25Lines;
    KyEdit::setFileStoreFromEdit(args);
    EXPECT_EQ(store.getLineCount(), 25u);
    // The same store is filled again without the limit. It must hold 100 lines and not 125, so a
    // call replaces what the store held.
    args.flags = 0;
    KyEdit::setFileStoreFromEdit(args);
    EXPECT_EQ(store.getLineCount(), 100u);
}

TEST(KyEditSetup, ExactScrollBarsOnlyUpToTheConfiguredSize)
{
    KyEditDocument small, large;
    // A text of exactly the limit still gets the exact scroll bar and one character more does not.
    small.setText(std::u16string(DefaultPreciseScrollbarsMaxSize, u'x'));
    large.setText(std::u16string(DefaultPreciseScrollbarsMaxSize + 1, u'x'));
    KyEditView view;
    KySetEditDocument(&view, &small);
    EXPECT_EQ(view.editDocument(), &small);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTHTRACKING), 1);
    // The view is used again, so the setting has to be made anew for the document coming in and
    // not left over from the last.
    KySetEditDocument(&view, &large);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTHTRACKING), 0);
}

// Styles set again over retired ones end as if set afresh: a line keeping its style keeps its
// marker, every other retired marker goes, and the text colours follow, whether or not the text
// changed in between (then no marker is taken again).
TEST(KyEditMarkers, RetiredLineStylesEndAsIfSetAfresh)
{
    constexpr int styles = KyEditDocument::MarkerSetLineStyles;
    // Per line: the style markers on it and the style indicators over its first character.
    auto painted = [](const KyEditDocument& doc) {
        std::vector<std::pair<long, long>> out;
        long mask = 0;
        for (int style = 1; style <= 3; ++style) mask |= 1L << KyEditDocument::lineStyleMarker(style);
        for (int64_t line = 0; line < doc.lineCount(); ++line) {
            const long start = doc.send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            long indicators = 0;
            for (int style = 1; style <= 3; ++style)
                if (doc.send(QsciScintillaBase::SCI_INDICATORVALUEAT,
                             static_cast<unsigned long>(KyEditDocument::lineStyleIndicator(style)), start))
                    indicators |= 1L << style;
            out.emplace_back(doc.send(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line)) & mask,
                             indicators);
        }
        return out;
    };
    // Turns one style per line into the pairs that painted gives. Style 2 becomes the bit of its
    // marker number and the indicator bit 1 << 2 = 4; style 0 becomes two zeros.
    auto expected = [](const std::vector<int>& lineStyles) {
        std::vector<std::pair<long, long>> out;
        for (int style : lineStyles)
            out.emplace_back(style ? 1L << KyEditDocument::lineStyleMarker(style) : 0, style ? 1L << style : 0);
        return out;
    };
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "text edited between" : "text unchanged");
        KyEditDocument doc;
        doc.setText(u"a\nb\nc\nd\ne");
        for (const auto& [line, style] : {std::pair{0, 1}, {1, 2}, {2, 3}}) KySetLineStyle(&doc, line, style);
        doc.retireLineStyles();
        EXPECT_EQ(doc.markerCount(styles), 0u);
        if (edited) doc.insertText(0, u"x\n");
        doc.beginLineStyles();
        for (const auto& [line, style] : {std::pair{1, 2}, {2, 1}, {3, 3}}) KySetLineStyle(&doc, line, style);
        doc.endLineStyles();
        // The edit adds one line at the top, so the list is one entry longer; the styles are the
        // same since they were set by line number after it.
        EXPECT_EQ(painted(doc), expected(edited ? std::vector<int>{0, 2, 1, 3, 0, 0} : std::vector<int>{0, 2, 1, 3, 0}));
        EXPECT_EQ(doc.markerCount(styles), 3u);
        EXPECT_EQ(KyEdit::getLineStyle(&doc, 2), 1);
        // Retired and set again by nobody: the markers and their colours go.
        doc.retireLineStyles();
        // No new styles are set between, so this call has to remove both the markers and the
        // colours by itself.
        doc.dropRetiredLineStyles();
        EXPECT_EQ(painted(doc), expected(std::vector<int>(edited ? 6 : 5, 0)));
    }
}

// The same text again changes nothing but brings the views to the start and forgets the undo
// history, as setting it does; a modified or different text is set.
TEST(KyEditSetup, ReplacingWithTheSameTextOnlyBringsTheViewsToTheStart)
{
    std::u16string text;
    for (int i = 0; i < 200; ++i) text += u"line " + KyWide::decimal(i) + u"\n";
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaceText" : "setText");
        KyEditDocument doc;
        doc.setText(text);
        KyEditView view;
        view.resize(300, 200);
        KySetEditDocument(&view, &doc);
        view.setFirstVisibleLine(120);
        view.setCursorOffsetRaw(1000);
        // Insert and delete leave the same text with an undo history behind it. Marking it
        // unmodified then makes it the case where the same text need not be set again, which
        // replaceText reports as false.
        doc.insertText(0, u"x");
        doc.deleteRange(0, 1);
        doc.setModified(false);
        ASSERT_TRUE(doc.canUndo());
        if (replace)
            EXPECT_FALSE(doc.replaceText(text));
        else
            doc.setText(text);
        EXPECT_EQ(view.firstVisibleLine(), 0);
        EXPECT_EQ(view.cursorOffset(), 0);
        EXPECT_FALSE(doc.canUndo());
        EXPECT_FALSE(doc.isModified());
        EXPECT_EQ(doc.text(), text);
    }
    KyEditDocument doc;
    doc.setText(text);
    // The same pair of edits, but the modified state stays on. The text is equal to the new one,
    // yet replaceText has to set it, answer true and clear that state.
    doc.insertText(0, u"x");
    doc.deleteRange(0, 1);
    EXPECT_TRUE(doc.replaceText(text)) << "modified";
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(doc.replaceText(u"other"));
    EXPECT_EQ(doc.text(), u"other");
}

TEST(KyEditSetup, ALineStyleSetTwiceLeavesOneMarker)
{
    KyEditDocument doc;
    doc.setText(u"a\nb\nc\n");
    KySetLineStyle(&doc, 1, 2);
    // The marker is named after its line, "line1" here, so the second call finds the first one's
    // marker and changes its style from 2 to 3 instead of adding one.
    KySetLineStyle(&doc, 1, 3);
    EXPECT_EQ(doc.markerCount(KyEditDocument::MarkerSetLineStyles), 1u);
    EXPECT_EQ(KyEdit::getLineStyle(&doc, 1), 3);
    EXPECT_EQ(doc.markerLine(KyEditDocument::MarkerSetLineStyles, u"line1"), 1);
}

// A view defines its flash only when the colours change (a definition makes the control measure
// its text again), but every change of colour, and hiding and showing again, still takes.
TEST(KyEditSetup, TheFlashFollowsEachChangeOfItsColours)
{
    Views v(u"a\nb\n");
    const auto marker = static_cast<unsigned long>(KyEditDocument::FlashMarker);
    const auto indicator = static_cast<unsigned long>(KyEditDocument::FlashIndicator);
    // These three ask the control itself, so a definition that was skipped by mistake is seen as
    // an old symbol, style or colour.
    auto symbol = [&] { return v.view.SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, marker); };
    auto style = [&] { return v.view.SendScintilla(QsciScintillaBase::SCI_INDICGETSTYLE, indicator); };
    auto fore = [&] { return v.view.SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, indicator); };
    EXPECT_EQ(symbol(), QsciScintillaBase::SC_MARK_EMPTY) << "hidden at first";
    // The same colours twice, a change, hidden twice, then the colours from before hiding. That
    // last step fails if the view remembers its last visible colours but not that it has been
    // hidden since. A negative background hides the flash.
    const struct {
        int32_t background, text;
    } steps[] = {{0x000080, 0xFFFFFF}, {0x000080, 0xFFFFFF}, {0x008000, 0x000000}, {-1, 0}, {-1, 0}, {0x008000, 0x000000}};
    for (const auto& step : steps) {
        v.view.setFlashColor(step.background, step.text);
        if (step.background < 0) {
            EXPECT_EQ(symbol(), QsciScintillaBase::SC_MARK_EMPTY);
            EXPECT_EQ(style(), QsciScintillaBase::INDIC_HIDDEN);
        } else {
            EXPECT_EQ(symbol(), QsciScintillaBase::SC_MARK_BACKGROUND) << step.background;
            EXPECT_EQ(style(), QsciScintillaBase::INDIC_TEXTFORE) << step.background;
            EXPECT_EQ(fore(), step.text) << step.background;  // 0x00BBGGRR, as the control keeps it
        }
    }
}

TEST(KyEditSetup, SavingReportsTheMarkWritten)
{
    enginetest::TempDir dir;
    KyEditDocument doc;
    doc.setText(u"\u00e9");
    using namespace std::string_literals;
    // The flags name the mark written: 4 for FF FE, 2 for FE FF and 1 for EF BB BF. Code page 1252
    // has no mark, so asking for one gives 0 and the plain byte. The s suffix keeps the zero bytes
    // in the strings.
    const struct {
        codepage_t codePage;
        bool mark;
        uint32_t flags;
        std::string bytes;
    } cases[] = {
        {1200, true, 4, "\xFF\xFE\xE9\x00"s}, {1201, true, 2, "\xFE\xFF\x00\xE9"s}, {65001, true, 1, "\xEF\xBB\xBF\xC3\xA9"s},
        {1252, true, 0, "\xE9"s},             {1200, false, 0, "\xE9\x00"s},          {65001, false, 0, "\xC3\xA9"s},
    };
    for (const auto& c : cases) {
        // A value no case expects, so a save that leaves the flags alone is noticed.
        uint32_t flags = 99;
        const std::string path = dir.file("out.txt");
        KySaveToFile(&doc, u16(path).c_str(), c.codePage, c.mark, &flags);
        EXPECT_EQ(flags, c.flags) << c.codePage;
        EXPECT_EQ(readBytes(path), c.bytes) << c.codePage;
    }
    EXPECT_THROW(KySaveToFile(nullptr, u"/tmp/x", 65001, false, nullptr), Exception);

    // Characters the code page cannot hold refuse the save instead of turning into "?".
    const std::string kept = dir.write("kept.txt", "old");
    doc.setText(u"caf\u00e9 \u65e5\u672c \u0100");
    // The Japanese characters and the A with macron fit in neither Western page. The file must
    // still read "old" afterwards, so the text has to be found unfit before the file on disk is
    // touched.
    for (codepage_t cp : {1252, 28591, 0}) {
        EXPECT_THROW(KySaveToFile(&doc, u16(kept).c_str(), cp, false, nullptr), Exception) << cp;
        EXPECT_EQ(readBytes(kept), "old");
    }
    // The euro sign does exist in 1252, as byte 0x80, and e acute is 0xE9, so this save goes
    // through and replaces the old content.
    doc.setText(u"caf\u00e9 \u20ac");
    KySaveToFile(&doc, u16(kept).c_str(), 1252, false, nullptr);
    EXPECT_EQ(readBytes(kept), "caf\xE9 \x80");
}

// Compares the calls the spy engine recorded, written out as text, with the calls expected.
// calls() leaves out the first ones, up to the count in marked, and a test sets that count anew
// before a second hand-off to see that one alone.
class KyEditJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        // The spy's functions are looked up in the same loaded module as the engine's, so the
        // record read here is the one the calls under test write to.
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        spy.reset();
        job = QXEGetNewHandle(QXEKindJob);
        // Taken after the handle is made, so that call does not appear in what the tests compare.
        marked = spy.callCount();
    }
    std::vector<std::string> calls() const
    {
        std::vector<std::string> all = spy.calls();
        // The count in marked must not exceed the calls recorded. After another reset of the spy
        // it has to be taken again, or the range would begin past the end.
        return std::vector<std::string>(all.begin() + marked, all.end());
    }
    static std::string set(int32_t id, int64_t value, int64_t job)
    {
        // The result 0 is part of the text compared, so a setting the engine refused does not
        // match even when its values are right.
        return spyCall("QXESetInteger", job, id, value) + " -> 0";
    }
    static std::string line(const char* text, int64_t job)
    {
        return spyCall("QXESetStringW", job, QXEJobTextAppendLines, std::string("\"") + text + "\"") + " -> 0";
    }

    enginetest::ConfigFolder configFolder;
    // Members are destroyed in reverse order: the spy goes before the engine whose functions it is
    // bound to, and the configuration folder is there before the engine is loaded and goes after
    // it.
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
    int64_t job = -1;
    int64_t marked = 0;
};

TEST_F(KyEditJobs, TheWholeDocumentGoesLineByLine)
{
    fileinfoclass record(nullptr);
    record.editDoc->setText(u"first\r\n\r\nthird");
    // With a record the job also gets a line end setting before the lines. The blank middle line
    // goes as an empty string, so the line numbers in the job match those of the document.
    KyEdit::saveDocToJob(record.editDoc, nullptr, job, &record, 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{set(QXEJobIntSourceOption, 0, job), set(QXEJobIntLineEnds, 3, job),
                                                 line("first", job), line("", job), line("third", job)}));
}

TEST_F(KyEditJobs, TheJobGetsTheLinesTheDocumentCounts)
{
    const char16_t* texts[] = {u"",         u"\n",          u"one",
                               u"one\r\n",  u"one\r\n\r\n", u"a\rb\nc\r\nd",
                               u"a\n\rb",   u"a\r\r\nb\r",  u"caf\u00e9\n\u00fc",
                               u"\r\n\r\nx"};
    for (const char16_t* text : texts) {
        KyEditDocument doc;
        doc.setText(text);
        // One job serves all the texts, so the calls for the texts before must be left out.
        marked = spy.callCount();
        KyEdit::saveDocToJob(&doc, nullptr, job, nullptr, 0);
        // Without a record no line end setting is sent. The lines expected come from the
        // document's own count, so what is required for a mixed text such as a\n\rb is that job
        // and document split it alike.
        std::vector<std::string> expected{set(QXEJobIntSourceOption, 0, job)};
        for (int64_t i = 0; i < doc.lineCount(); ++i)
            expected.push_back(line(u8(doc.line(i)).c_str(), job));
        EXPECT_EQ(calls(), expected) << u8(text);
    }
}

TEST_F(KyEditJobs, ASelectionGoesToItsOwnLineAndColumn)
{
    KyEditDocument doc;
    doc.setText(u"zero\r\none\r\n    two and\r\nthree more\r\nfour");
    KyEditView view;
    view.showDocument(&doc);
    view.setSelectionOffsets(doc.lineStart(2) + 4, doc.lineStart(3) + 5);
    KyEdit::saveDocToJob(&doc, &view, job, nullptr, KyEdit::JobSelection);
    EXPECT_EQ(calls(), (std::vector<std::string>{set(QXEJobIntSourceOption, 0, job), line("", job), line("", job),
                                                 line("    two and", job), line("three", job),
                                                 set(QXEJobIntLeadingLines, 2, job)}));
    // Flags 3 send the whole document.
    marked = spy.callCount();
    KyEdit::saveDocToJob(&doc, &view, job, nullptr, KyEdit::JobSelection | KyEdit::JobWholeText);
    // Six calls are the source option and the five lines of the document; no leading lines are
    // announced.
    EXPECT_EQ(calls().size(), 6u);
    // A selection from the very start: no leading lines and no 5014.
    marked = spy.callCount();
    view.setSelectionOffsets(0, 3);
    KyEdit::saveDocToJob(&doc, &view, job, nullptr, KyEdit::JobSelection);
    EXPECT_EQ(calls(), (std::vector<std::string>{set(QXEJobIntSourceOption, 0, job), line("zer", job)}));
}

TEST_F(KyEditJobs, JobSettingsCarryTheCodePageAndMarks)
{
    fileinfoclass record(nullptr);
    // Both code pages are set to 1200, the record's and the document's. The value 4 for the mark
    // is what a save in 1200 with a mark reports.
    record.sourceCodePage = 1200;
    record.editDoc->codePage = 1200;
    record.bomFlags = 4;
    record.setQXEJobStuff(job);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           set(QXEJobIntCodePage, 1200, job),
                           spyCall("QXESetFlag", job, QXEJobWordOptions, QXEJobOptUnicodeSource, 1) + " -> 0",
                           set(QXEJobIntByteOrderMark, 4, job)}));
}

}  // namespace

QM_GUI_TEST_MAIN()

TEST(KyEditMarkers, MessageMarksOfOneLineMoveAndGoApart)
{
    KyEditDocument doc;
    doc.setText(u"first\nsecond\nthird\n");
    ASSERT_TRUE(doc.setMarker(KyEditDocument::MarkerSetMessages, u"mark0", 1, 2));
    ASSERT_TRUE(doc.setMarker(KyEditDocument::MarkerSetMessages, u"mark1", 1, 4));
    ASSERT_TRUE(doc.setMarker(KyEditDocument::MarkerSetMessages, u"mark2", 2, 1));
    EXPECT_EQ(doc.lineMarkerData(KyEditDocument::MarkerSetMessages, 1), 4) << "the last mark set on a line";
    doc.insertText(0, u"new\n");
    // Set after the edit: it must not take a handle that stood on line 2 before it.
    ASSERT_TRUE(doc.setMarker(KyEditDocument::MarkerSetMessages, u"mark3", 2, 3));
    EXPECT_EQ(doc.markerLine(KyEditDocument::MarkerSetMessages, u"mark0"), 2);
    EXPECT_EQ(doc.markerLine(KyEditDocument::MarkerSetMessages, u"mark1"), 2);
    EXPECT_EQ(doc.markerLine(KyEditDocument::MarkerSetMessages, u"mark2"), 3);
    doc.deleteMarker(KyEditDocument::MarkerSetMessages, u"mark0");
    EXPECT_EQ(doc.markerLine(KyEditDocument::MarkerSetMessages, u"mark1"), 2) << "the line's other marks stay";
    doc.deleteMarker(KyEditDocument::MarkerSetMessages, u"mark1");
    doc.deleteMarker(KyEditDocument::MarkerSetMessages, u"mark3");
    EXPECT_EQ(doc.lineMarkerData(KyEditDocument::MarkerSetMessages, 2), 0);
    EXPECT_EQ(doc.markerLine(KyEditDocument::MarkerSetMessages, u"mark2"), 3);
    // A mark moved to another line leaves the one it shared with where it was.
    ASSERT_TRUE(doc.setMarker(KyEditDocument::MarkerSetMessages, u"mark4", 3, 5));
    ASSERT_TRUE(doc.setMarker(KyEditDocument::MarkerSetMessages, u"mark2", 0, 6));
    EXPECT_EQ(doc.markerLine(KyEditDocument::MarkerSetMessages, u"mark4"), 3);
    EXPECT_EQ(doc.markerLine(KyEditDocument::MarkerSetMessages, u"mark2"), 0);
    EXPECT_EQ(doc.lineMarkerData(KyEditDocument::MarkerSetMessages, 0), 6);
}

TEST(KyEditMarkers, NumbersAndNamesReachTheSameMarker)
{
    KyEditDocument doc;
    doc.setText(u"a\nb\nc\nd\ne\n");
    const int messages = KyEditDocument::MarkerSetMessages;
    const int styles = KyEditDocument::MarkerSetLineStyles;
    // A number stands for the set's own prefix and that number: 5 among the messages is "mark5", 4
    // among the line styles is "line4".
    ASSERT_TRUE(doc.setMarker(messages, 5, 1, 7));
    ASSERT_TRUE(doc.setMarker(messages, u"mark05", 2, 8));  // a leading zero: a name of its own
    ASSERT_TRUE(doc.setMarker(messages, 70000, 3, 9));      // beyond the numbers a result uses
    ASSERT_TRUE(doc.setMarker(styles, 4, 4, 2));
    ASSERT_FALSE(doc.setMarker(messages, -1, 1, 1));
    ASSERT_FALSE(doc.setMarker(messages, 6, 9, 1)) << "no line 9";
    // Line -1 and data 0 mean that no such marker exists. The last two cases use the other set's
    // prefix, which must find nothing, and a number of -1 skips the look-up by number.
    const struct {
        int set;
        const char16_t* name;
        int number;
        int64_t line;
        int data;
    } cases[] = {{messages, u"mark5", 5, 1, 7}, {messages, u"mark05", -1, 2, 8}, {messages, u"mark70000", 70000, 3, 9},
                 {styles, u"line4", 4, 4, 2},   {messages, u"line4", 4, -1, 0},  {styles, u"mark5", 5, -1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(doc.markerLine(c.set, c.name), c.line) << u8(c.name);
        EXPECT_EQ(doc.markerData(c.set, c.name), c.data) << u8(c.name);
        if (c.number >= 0) {
            EXPECT_EQ(doc.markerLine(c.set, c.number), c.line) << c.number;
        }
    }
    // The two refused calls above have left no entry behind.
    EXPECT_EQ(doc.markerCount(messages), 3u);
    EXPECT_EQ(doc.lineMarkerData(messages, 3), 9);
    // Moved by its name, deleted by its number.
    ASSERT_TRUE(doc.setMarker(messages, u"mark5", 0, 3));
    EXPECT_EQ(doc.markerLine(messages, 5), 0);
    EXPECT_EQ(doc.markerData(messages, 5), 3);
    doc.deleteMarker(messages, 5);
    EXPECT_FALSE(doc.hasMarker(messages, u"mark5"));
    // The reverse of the deletion above: set by its number, deleted by its name.
    doc.deleteMarker(styles, u"line4");
    EXPECT_EQ(doc.lineMarkerData(styles, 4), 0);
    EXPECT_EQ(doc.markerCount(messages), 2u);
    doc.clearMarkers(messages);
    EXPECT_EQ(doc.markerCount(messages), 0u);
    EXPECT_EQ(doc.markerLine(messages, 70000), -1);
}

// The next result's marks take the retired handles of their lines; the handles nobody took go, and
// after an edit none is taken (its line may have moved).
TEST(KyEditMarkers, RetiredMessageMarksLeaveNoMarkBehind)
{
    constexpr int messages = KyEditDocument::MarkerSetMessages;
    const long mask = 1L << KyEditDocument::MessageMarker;
    // Walks the lines that carry the message marker by asking again from the line after each hit,
    // until the control answers -1. It sees handles still in the control that the document has
    // stopped counting.
    auto markedLines = [&](const KyEditDocument& doc) {
        std::vector<long> lines;
        for (long line = doc.send(QsciScintillaBase::SCI_MARKERNEXT, 0, mask); line >= 0;
             line = doc.send(QsciScintillaBase::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), mask))
            lines.push_back(line);
        return lines;
    };
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "text edited between" : "text unchanged");
        KyEditDocument doc;
        doc.setText(u"a\nb\nc\nd\ne");
        ASSERT_TRUE(doc.setMarker(messages, 0, 1, 1));
        ASSERT_TRUE(doc.setMarker(messages, 1, 1, 2));
        ASSERT_TRUE(doc.setMarker(messages, 2, 3, 3));
        doc.retireMessageMarks();
        EXPECT_EQ(doc.markerCount(messages), 0u);
        EXPECT_EQ(doc.markerLine(messages, 0), -1);
        if (edited) doc.insertText(0, u"new\n");
        ASSERT_TRUE(doc.setMarker(messages, 0, 3, 4));
        ASSERT_TRUE(doc.setMarker(messages, 1, 4, 5));
        doc.dropRetiredMarks();
        EXPECT_EQ(markedLines(doc), (std::vector<long>{3, 4}));
        EXPECT_EQ(doc.markerLine(messages, 0), 3);
        EXPECT_EQ(doc.markerData(messages, 0), 4);
        EXPECT_EQ(doc.lineMarkerData(messages, 4), 5);
        // Marks still move with their lines.
        doc.insertText(0, u"top\n");
        EXPECT_EQ(doc.markerLine(messages, 0), 4);
        EXPECT_EQ(doc.markerLine(messages, 1), 5);
        // Retired handles go with a clear as well.
        doc.retireMessageMarks();
        // After retiring, the document counts no message marks, so the clear has to reach the
        // handles left in the control and not just the marks it still counts.
        doc.clearMarkers(messages);
        EXPECT_TRUE(markedLines(doc).empty());
    }
}
