// Word wrap of an edit view on real controls offscreen: the chosen mode reaches the control only
// while the view is shown and wide enough, so that a hidden or collapsed view never lays out a long
// line a character or two a row, nor a text too large to lay out whole after it is shown; the view
// reports the chosen mode throughout, and a wrapping view keeps the layouts of its shown page only.
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

#include "../editor/GuiTestSupport.h"
#include "KyEditDocument.h"
#include "KyEditView.h"

namespace {

constexpr int LineLength = 20000;

struct Pane {
    KyEditDocument doc;
    QWidget frame;
    KyEditView* view = new KyEditView(&frame);
    Pane()
    {
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        std::u16string line;
        for (int n = 0; static_cast<int>(line.size()) < LineLength; ++n) line += u"<p class=\"c\">word " + std::u16string(1, u'a' + n % 26) + u"</p> ";
        line.resize(LineLength);
        doc.setText(line);
        view->showDocument(&doc);
    }
    long controlWrap() const { return view->SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE); }
    // The rows the control laid the line out on.
    long rows() const { return view->SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0UL); }
};

TEST(EditViewWrap, ControlWrapsOnlyWhileShownAndWideEnough)
{
    const struct {
        const char* name;
        QsciScintilla::WrapMode chosen;
        bool shown;
        int width;
        bool wraps;
    } cases[] = {
        {"shown and wide", QsciScintilla::WrapWord, true, 600, true},
        {"shown, wrapping at characters", QsciScintilla::WrapCharacter, true, 600, true},
        {"hidden", QsciScintilla::WrapWord, false, 600, false},
        {"shown but collapsed", QsciScintilla::WrapWord, true, 0, false},
        {"shown but narrower than a few words", QsciScintilla::WrapWord, true, KyEditView::NarrowestWrap / 2, false},
        {"no wrap chosen", QsciScintilla::WrapNone, true, 600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pane pane;
        pane.view->setWrapMode(c.chosen);
        pane.frame.resize(c.width, 300);
        if (c.shown) {
            pane.frame.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane.frame));
            pane.view->grab();   // (a grab shows a hidden widget while it draws it)
        }
        EXPECT_EQ(pane.view->wrapMode(), c.chosen);
        EXPECT_EQ(pane.controlWrap(), c.wraps ? static_cast<long>(c.chosen) : long{QsciScintillaBase::SC_WRAP_NONE});
        if (!c.shown) {
            // Nothing laid out: the control never wrapped.
        } else if (c.wraps) {
            // As many rows as the width needs: far fewer than the characters.
            EXPECT_GT(pane.rows(), 1);
            EXPECT_LT(pane.rows(), LineLength / 20);
        } else {
            EXPECT_EQ(pane.rows(), 1);
        }
        EXPECT_EQ(pane.view->SendScintilla(QsciScintillaBase::SCI_GETLAYOUTCACHE), QsciScintillaBase::SC_CACHE_PAGE);
    }
}

TEST(EditViewWrap, WrapFollowsTheViewBeingHiddenShownAndResized)
{
    Pane pane;
    pane.view->setWrapMode(QsciScintilla::WrapWord);
    pane.frame.resize(600, 300);
    pane.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane.frame));
    pane.view->grab();
    const long rows = pane.rows();
    EXPECT_GT(rows, 1);

    pane.view->hide();
    EXPECT_EQ(pane.controlWrap(), QsciScintillaBase::SC_WRAP_NONE);
    EXPECT_EQ(pane.view->wrapMode(), QsciScintilla::WrapWord);

    pane.view->show();
    pane.view->grab();
    EXPECT_EQ(pane.controlWrap(), QsciScintillaBase::SC_WRAP_WORD);
    EXPECT_EQ(pane.rows(), rows);

    pane.frame.resize(KyEditView::NarrowestWrap / 3, 300);
    pane.view->grab();
    EXPECT_EQ(pane.controlWrap(), QsciScintillaBase::SC_WRAP_NONE) << "collapsed by the user";
    EXPECT_EQ(pane.rows(), 1);
    pane.frame.resize(600, 300);
    pane.view->grab();
    EXPECT_EQ(pane.controlWrap(), QsciScintillaBase::SC_WRAP_WORD);
    EXPECT_EQ(pane.rows(), rows);

    // Chosen while hidden: applied once shown.
    pane.frame.hide();
    pane.view->setWrapMode(QsciScintilla::WrapNone);
    pane.view->setWrapMode(QsciScintilla::WrapWord);
    EXPECT_EQ(pane.controlWrap(), QsciScintillaBase::SC_WRAP_NONE);
    pane.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane.frame));
    pane.view->grab();
    EXPECT_EQ(pane.rows(), rows);
}

TEST(EditViewWrap, TextAboveTheLargestWrappedIsNotWrapped)
{
    Pane pane;
    pane.view->setWrapMode(QsciScintilla::WrapWord);
    pane.frame.resize(600, 300);
    pane.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane.frame));
    EXPECT_EQ(pane.controlWrap(), QsciScintillaBase::SC_WRAP_WORD);

    // Lines of 100 characters, one byte over the limit: a text read or reloaded into the document.
    std::string large;
    const std::string row = std::string(99, 'w') + "\n";
    while (large.size() + row.size() <= static_cast<size_t>(KyEditView::LargestWrapped)) large += row;
    large.append(static_cast<size_t>(KyEditView::LargestWrapped) + 1 - large.size(), 'w');
    pane.doc.setUtf8(large.data(), large.size());
    EXPECT_EQ(pane.controlWrap(), QsciScintillaBase::SC_WRAP_NONE);
    EXPECT_EQ(pane.view->wrapMode(), QsciScintilla::WrapWord);

    // Shown afresh in a view, the same.
    KyEditView other(&pane.frame);
    other.setWrapMode(QsciScintilla::WrapWord);
    other.resize(600, 300);
    other.show();
    other.showDocument(&pane.doc);
    EXPECT_EQ(other.SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE), QsciScintillaBase::SC_WRAP_NONE);

    large.pop_back();
    pane.doc.setUtf8(large.data(), large.size());
    EXPECT_EQ(pane.controlWrap(), QsciScintillaBase::SC_WRAP_WORD) << "at the limit";
    EXPECT_EQ(other.SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE), QsciScintillaBase::SC_WRAP_WORD);
}

}  // namespace

QM_GUI_TEST_MAIN()
