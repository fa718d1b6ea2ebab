// A minified page (its markup on one line) opened as the user does, in the real window offscreen:
// the pane that shows it wraps the line in as many rows as its width needs, the hidden second pane
// showing the same document lays nothing out a character or two a row (work that grows with the
// square of the line's length), the second pane wraps once the split view shows it, typing on the
// line edits it, and F6 through the engine reports an error in the middle of the line.
#include "MainWindowTestSupport.h"

#include "KyEditDocument.h"
#include "KyResultsViews.h"
#include "QXEWrappers.h"
#include "TResultsWindow.h"
#include "msginfoclass.h"
#include "KyEditView.h"
#include "KyViewLayout.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"

#include <QTest>
#include <Qsci/qscilexerhtml.h>

#include <fstream>
#include <string>

namespace {

// A page of about `bytes` on one line, with an unknown element half-way.
std::string minifiedPage(size_t bytes)
{
    std::string out = "<!DOCTYPE html><html lang=\"en\"><head><title>Minified</title></head><body>";
    for (int n = 0; out.size() < bytes; ++n) {
        if (out.size() >= bytes / 2 && out.size() < bytes / 2 + 200) out += "<zz>unknown</zz>";
        out += "<div class=\"row\" id=\"r" + std::to_string(n) + "\"><p>Row <b>" + std::to_string(n)
               + "</b> of a page, with <a href=\"page.html#r" + std::to_string(n) + "\">a link</a> &amp; text.</p></div>";
    }
    return out + "</body></html>";
}

class LongLineOpen : public mwtest::MainWindowTest {
protected:
    static constexpr size_t PageBytes = 200 * 1024;
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The engine library itself, for F6.
        program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
        showForm();
        if (HasFatalFailure()) return;
        program->runtime.startupComplete = 1;
        const std::string path = sandbox.sandbox.path("home") + "/minified.html";
        std::ofstream(path, std::ios::binary) << minifiedPage(PageBytes);
        ASSERT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        document = form->getActiveFileInfoClassPtr();
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(document->editDoc->lineCount(), 1);
        lineLength = document->editDoc->lineLength(0);
    }
    static long controlWrap(KyEditView* view) { return view->SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE); }
    static long rows(KyEditView* view) { return view->SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0UL); }
    // A wrapped line takes about as many rows as its width needs: a row holds dozens of characters.
    void expectWrappedByWidth(KyEditView* view, const char* which)
    {
        view->grab();
        EXPECT_EQ(controlWrap(view), QsciScintillaBase::SC_WRAP_WORD) << which;
        EXPECT_GT(rows(view), 1) << which;
        EXPECT_LT(rows(view), lineLength / 20) << which;
    }
    fileinfoclass* document = nullptr;
    int64_t lineLength = 0;
};

TEST_F(LongLineOpen, ShownPaneWrapsByItsWidthAndTheHiddenPaneNotAtAll)
{
    KyEditView* shown = form->LMDEdit1;
    KyEditView* hidden = form->LMDEdit2;
    ASSERT_EQ(shown->editDocument(), document->editDoc);
    ASSERT_FALSE(hidden->isVisible());
    QApplication::processEvents();
    expectWrappedByWidth(shown, "the shown pane");
    EXPECT_EQ(hidden->wrapMode(), QsciScintilla::WrapWord) << "the option stays chosen";
    EXPECT_EQ(controlWrap(hidden), QsciScintillaBase::SC_WRAP_NONE);

    program->interfaceRecord->flags40 |= interfaceclass::Flags40SplitView;
    form->layout().updateView_SplitView();
    QApplication::processEvents();
    ASSERT_TRUE(hidden->isVisible());
    hidden->showDocument(document->editDoc);
    expectWrappedByWidth(hidden, "the second pane, split");

    program->interfaceRecord->flags40 &= ~interfaceclass::Flags40SplitView;
    form->layout().updateView_SplitView();
    EXPECT_EQ(controlWrap(hidden), QsciScintillaBase::SC_WRAP_NONE) << "hidden again";
}

TEST_F(LongLineOpen, TypingOnTheLineEditsIt)
{
    KyEditView* view = form->LMDEdit1;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    view->setFocus(Qt::OtherFocusReason);
    // In the middle of the line, past any parse limit.
    const int64_t at = lineLength / 2;
    view->setCursorOffsetRaw(at);
    QTest::keyClicks(view, "xyz");
    view->grab();
    EXPECT_EQ(document->editDoc->lineCount(), 1);
    EXPECT_EQ(document->editDoc->lineLength(0), lineLength + 3);
    EXPECT_EQ(document->editDoc->textRange(at, at + 3), u"xyz");
    EXPECT_TRUE(document->editDoc->isModified());
    expectWrappedByWidth(view, "after typing");
}

// The parse limit on the highlighter: the line, longer than maxLineLengthToParse, is not parsed
// again at each key (a comment opened in it leaves the tags after it styled as tags), while with a
// limit above the line's length the same key turns the rest of the line into a comment.
TEST_F(LongLineOpen, TheHighlighterParsesALineLongerThanTheLimitOnlyOnce)
{
    KyEditView* view = form->LMDEdit1;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    view->setFocus(Qt::OtherFocusReason);
    ASSERT_NE(view->lexer(), nullptr);
    ASSERT_LT(document->editDoc->maxLineLengthToParse, lineLength);
    view->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    const long length = view->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    ASSERT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), length);
    const auto styleAt = [view](long at) { return view->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(at)); };
    // A tag in the middle of the line (the page is ASCII: offsets are positions).
    const std::u16string text = document->editDoc->textRange(0, lineLength);
    const auto tagAt = [&text](size_t from) { return static_cast<long>(text.find(u"<div", from)); };
    struct Case {
        const char* what;
        bool limitAboveTheLine;
        size_t from;
        bool restIsComment;
    };
    for (const Case& c : {Case{"the limit of the settings", false, text.size() / 2, false},
                          Case{"a limit above the line's length", true, text.size() / 4, true}}) {
        if (c.limitAboveTheLine) document->editDoc->maxLineLengthToParse = static_cast<int>(lineLength) * 2;
        const long at = tagAt(c.from);
        ASSERT_GT(at, 0) << c.what;
        const long tagStyle = styleAt(at + 1);
        ASSERT_EQ(tagStyle, QsciLexerHTML::Tag) << c.what;
        view->setCursorOffsetRaw(at);
        QTest::keyClicks(view, "<!--");
        view->grab();
        EXPECT_EQ(document->editDoc->textRange(at, at + 4), u"<!--") << c.what;
        EXPECT_EQ(styleAt(at + 4 + 1) == QsciLexerHTML::HTMLComment, c.restIsComment) << c.what;
        EXPECT_EQ(styleAt(at + 4 + 1000) == QsciLexerHTML::HTMLComment, c.restIsComment) << c.what;
        // Typed text takes the style beside it.
        if (!c.restIsComment) {
            EXPECT_EQ(styleAt(at + 2), styleAt(at - 1)) << c.what;
        }
    }
}

TEST_F(LongLineOpen, F6ReportsTheErrorInTheMiddleOfTheLine)
{
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    program->interfaceRecord->setDefaultJobSubtype(0);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->LMDEdit1->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form->LMDEdit1, Qt::Key_F6);
    ASSERT_GE(document->results, 0) << "F6 validated the page";
    EXPECT_GE(QXEGetIntegerEZ(document->results, QXEResultIntErrors), 1) << "<zz>";
    KyResultsViews& views = form->resultsWindow->views;
    ASSERT_GT(views.resultsList->model()->rowCount(), 0);
    const auto* first = static_cast<const msginfoclass*>(KyResultsViews::rowData(views.resultsList->model()->index(0, 0)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->line, 1);
    EXPECT_EQ(first->type, QXETypeError);
    form->LMDEdit1->grab();
    expectWrappedByWidth(form->LMDEdit1, "after F6");
}

}  // namespace

QM_GUI_TEST_MAIN()
