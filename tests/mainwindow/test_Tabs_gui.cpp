// The main window's document tabs as a user meets them: the documents of the last run come back in
// both panes, Ctrl+Tab and Ctrl+Shift+Tab (and Ctrl+PgDn, Ctrl+PgUp) cycle and wrap, typing marks tab, caption and status bar
// until undo returns to the save point, Ctrl+N adds an Untitled document, a middle click closes an
// unchanged document and keeps a changed one, and an emptied pane gets its placeholder again. Then
// the selection's answers: already selected (page switch only), refused while disabled or nested,
// no tabs, no document, shutting down, changed on disk; First/Last skip hidden tabs, and their
// buttons follow the selection.
#include "DocumentTabsTestSupport.h"
#include "KyFakeServices.h"

#include <QAction>
#include <QImage>
#include <QTabWidget>

#include <chrono>

using namespace coretest;

namespace {

// The current tab row (the selection's null argument).
QTabBar* const current = nullptr;

class Tabs : public mwtest::DocumentTabsTest {
protected:
    // Three documents open (a, b, c), start-up passed; a is selected.
    void openThree()
    {
        makeShownForm();
        storeLastOpenFiles({{writeDocument("a.html", "<p>a</p>"), -1},
                            {writeDocument("b.html", "<p>b</p>"), -1},
                            {writeDocument("c.html", "<p>c</p>"), -1}});
        idle(1);
        ASSERT_EQ(tabTexts(tabs(1)), (std::vector<std::string>{"a.html", "b.html", "c.html"}));
    }
    QAction* action(const char16_t* name) const { return form->actions.find(name); }
};

TEST_F(Tabs, CycleMarkNewAndCloseWithTheMouse)
{
    makeShownForm();
    const std::u16string a = writeDocument("a.html", "<p>a</p>");
    const std::u16string b = writeDocument("b.html", "<p>b</p>");
    storeLastOpenFiles({{a, -1}, {b, -1}});
    idle(1);
    for (int pane : {1, 2})
        EXPECT_EQ(tabTexts(tabs(pane)), (std::vector<std::string>{"a.html", "b.html"})) << "pane " << pane;
    fileinfoclass* docA = documentAt(1, 0);
    fileinfoclass* docB = documentAt(1, 1);
    ASSERT_TRUE(docA && docB);
    EXPECT_EQ(form->LMDEdit1->editDocument(), docA->editDoc) << "the first tab is selected after reopening";

    // Ctrl+Tab goes on and wraps; Ctrl+Shift+Tab goes back and wraps.
    const std::string pathB = KyWide::toUtf8(b);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int index;
    } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
                 {Qt::Key_Tab, Qt::ControlModifier, 0},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
                 // The tab keys of other editors: Ctrl+PgDn on, Ctrl+PgUp back, both wrapping.
                 {Qt::Key_PageDown, Qt::ControlModifier, 0},
                 {Qt::Key_PageDown, Qt::ControlModifier, 1},
                 {Qt::Key_PageUp, Qt::ControlModifier, 0},
                 {Qt::Key_PageUp, Qt::ControlModifier, 1}};
    for (const Step& step : steps) {
        QTest::keyClick(form->LMDEdit1, step.key, step.modifiers);
        EXPECT_EQ(tabs(1)->currentIndex(), step.index);
        EXPECT_EQ(form->LMDEdit1->editDocument(), documentAt(1, step.index)->editDoc) << "the view follows";
    }
    EXPECT_EQ(caption(), pathB + " - Quillmark Orvane 2022");
    // A left click on a tab selects its document; the pane's view follows.
    QTest::mouseClick(tabs(1), Qt::LeftButton, Qt::NoModifier, tabs(1)->tabRect(0).center());
    EXPECT_EQ(tabs(1)->currentIndex(), 0);
    EXPECT_EQ(form->LMDEdit1->editDocument(), docA->editDoc);
    EXPECT_EQ(caption(), KyWide::toUtf8(a) + " - Quillmark Orvane 2022");
    QTest::mouseClick(tabs(1), Qt::LeftButton, Qt::NoModifier, tabs(1)->tabRect(1).center());
    ASSERT_EQ(form->LMDEdit1->editDocument(), docB->editDoc);

    // Typing marks b changed everywhere; undo back to the save point clears the marks.
    form->LMDEdit1->setFocus();
    QTest::keyClicks(form->LMDEdit1, QStringLiteral("x"));
    EXPECT_EQ(tabTexts(tabs(1)), (std::vector<std::string>{"a.html", "b.html**"}));
    EXPECT_EQ(tabTexts(tabs(2)), (std::vector<std::string>{"a.html", "b.html**"}));
    EXPECT_EQ(caption(), pathB + "** - Quillmark Orvane 2022");
    EXPECT_EQ(changedPanel(), "CHANGED");
    QTest::keyClick(form->LMDEdit1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(u8(docB->editDoc->text()), "<p>b</p>");
    EXPECT_EQ(tabTexts(tabs(1)), (std::vector<std::string>{"a.html", "b.html"}));
    EXPECT_EQ(caption(), pathB + " - Quillmark Orvane 2022");
    EXPECT_EQ(changedPanel(), "UNCHANGED");

    // Ctrl+N: a new Untitled document, selected.
    QTest::keyClick(form->LMDEdit1, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(tabTexts(tabs(1)), (std::vector<std::string>{"a.html", "b.html", "[Untitled]"}));
    EXPECT_EQ(tabs(1)->currentIndex(), 2);
    EXPECT_EQ(caption(), "[Untitled] - Quillmark Orvane 2022");

    // A middle click closes an unchanged document; a changed one asks first and stays on Cancel.
    QTest::mouseClick(tabs(1), Qt::MiddleButton, Qt::NoModifier, tabs(1)->tabRect(0).center());
    EXPECT_EQ(tabTexts(tabs(1)), (std::vector<std::string>{"b.html", "[Untitled]"}));
    EXPECT_EQ(tabTexts(tabs(2)), (std::vector<std::string>{"b.html", "[Untitled]"}));
    docB->editDoc->insertText(0, u"y");
    sandbox.boxes.answer(IDCANCEL);
    QTest::mouseClick(tabs(2), Qt::MiddleButton, Qt::NoModifier, tabs(2)->tabRect(0).center());
    EXPECT_EQ(tabTexts(tabs(1)), (std::vector<std::string>{"b.html**", "[Untitled]"}));

    EXPECT_FALSE(isBlank(form->grab().toImage()));
    EXPECT_EQ(boxes(), std::vector<std::string>{"Quillmark: Save Changes?: Save changes to \"b.html\"?"});
}

TEST_F(Tabs, AnEmptiedPaneGetsItsPlaceholderAgain)
{
    makeShownForm();
    idle(1);
    ASSERT_EQ(tabTexts(tabs(1)), std::vector<std::string>{"[Untitled]"}) << "the first stage's placeholder";
    fileinfoclass* placeholder = documentAt(1, 0);
    EXPECT_NE(placeholder->state & fileinfoclass::FIS_UNTITLED_PLACEHOLDER, 0u);
    EXPECT_EQ(form->LMDEdit1->editDocument(), placeholder->editDoc);
    EXPECT_EQ(caption(), "[Untitled] - Quillmark Orvane 2022");

    ASSERT_EQ(form->file().addNewFileTab(writeDocument("a.html", "<p>a</p>").c_str()), 0);
    // Close what is open now (opening may have closed the untouched placeholder already); the
    // refill follows the last close.
    std::vector<fileinfoclass*> open;
    for (int i = 0; i < tabs(1)->count(); ++i) open.push_back(documentAt(1, i));
    for (fileinfoclass* each : open) ASSERT_EQ(form->file().closeFileTab(tabs(1), each, 0), 0);
    form->updateTabControls();
    for (int pane : {1, 2}) {
        ASSERT_EQ(tabTexts(tabs(pane)), std::vector<std::string>{"[Untitled]"}) << "pane " << pane;
        EXPECT_NE(documentAt(pane, 0)->state & fileinfoclass::FIS_UNTITLED_PLACEHOLDER, 0u);
    }
    EXPECT_EQ(form->LMDEdit1->editDocument(), documentAt(1, 0)->editDoc);
    EXPECT_EQ(caption(), "[Untitled] - Quillmark Orvane 2022");
    form->updateTabControls();
    EXPECT_EQ(tabs(1)->count(), 1) << "a pane with a document keeps it";
    EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(Tabs, SelectionAnswers)
{
    openThree();
    fileinfoclass* a = documentAt(1, 0);
    fileinfoclass* b = documentAt(1, 1);
    fileinfoclass* c = documentAt(1, 2);

    // Already selected with 0x2: only the editors page comes forward, and a split view stays.
    form->MainTabControl->setCurrentIndex(1);
    ASSERT_EQ(form->MainPageControl->currentIndex(), 1);
    EXPECT_EQ(form->selectTab(current, a, TQMVQEForm::SelectPageOnlyWhenSelected), 2);
    EXPECT_EQ(form->MainPageControl->currentIndex(), 0);
    EXPECT_EQ(form->MainTabControl->currentIndex(), 0);
    form->MainTabControl->setCurrentIndex(3);
    EXPECT_EQ(form->selectTab(current, a, TQMVQEForm::SelectPageOnlyWhenSelected), 2);
    EXPECT_EQ(form->MainTabControl->currentIndex(), 3);
    form->MainTabControl->setCurrentIndex(0);

    // Disabled: refused and nothing moves.
    form->tabSelectEnabled = 0;
    EXPECT_EQ(form->selectTab(current, b, 0), 6);
    EXPECT_EQ(form->selectTabWithIndex(current, 1, 0), 6);
    EXPECT_EQ(tabs(1)->currentIndex(), 0);
    form->tabSelectEnabled = 1;

    // Nested: a selection started while another runs is refused unless it says 0x8000.
    std::vector<int> nested;
    const QMetaObject::Connection inner = QObject::connect(tabs(1), &QTabBar::currentChanged, [&] {
        nested.push_back(form->selectTab(current, a, 0));
        nested.push_back(form->selectTab(current, b, TQMVQEForm::SelectWhileNested | TQMVQEForm::SelectNoActivate));
    });
    EXPECT_EQ(form->selectTab(current, b, 0), 0);
    QObject::disconnect(inner);
    EXPECT_EQ(nested, (std::vector<int>{5, 0}));
    EXPECT_EQ(tabs(1)->currentIndex(), 1);
    EXPECT_EQ(form->LMDEdit1->editDocument(), b->editDoc);

    // Report-only check: a file changed on disk answers 1 (without 0x1 the check asks, see the
    // file-change check's tests).
    EXPECT_EQ(form->selectTab(current, a, 0), 0);
    writeDocument("a.html", "<p>a changed</p>");
    // That selection looked at the file: it is looked at again only after half a second on the
    // documents' clock (no event, nor the window's file watch, runs meanwhile).
    KyFakeClock clock(KyClockService::current().milliseconds());
    clock.advance(fileinfoclass::FileCheckInterval + 1);
    EXPECT_EQ(form->selectTab(current, b, TQMVQEForm::SelectCheckFileTime), 0) << "b did not change";
    EXPECT_EQ(form->selectTab(current, a, TQMVQEForm::SelectCheckFileTime), 1);

    // No document, shutting down.
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    EXPECT_EQ(form->selectTab(current, nullptr, 0), -2);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("selectTabWork(): ficptr is nullptr"), std::string::npos);
    program->runtime.exiting = 1;
    EXPECT_EQ(form->selectTab(current, b, 0), 3);
    program->runtime.exiting = 0;

    // No tabs: every document closed, without the refill (0x40).
    for (fileinfoclass* each : {a, b, c}) form->file().closeFileTab(tabs(1), each, 0x40);
    ASSERT_EQ(tabs(1)->count(), 0);
    EXPECT_EQ(form->selectTabWithIndex(tabs(1), 0, 0), 4);
}

TEST_F(Tabs, FirstAndLastSkipHiddenTabsAndTheButtonsFollow)
{
    openThree();
    QAction* first = action(u"FirstTabBtn");
    QAction* last = action(u"LastTabBtn");
    fileinfoclass* a = documentAt(1, 0);
    fileinfoclass* b = documentAt(1, 1);
    fileinfoclass* c = documentAt(1, 2);

    struct Case {
        const char* what;
        int selected;
        bool firstOn;
        bool lastOn;
    } cases[] = {{"first", 0, false, true}, {"middle", 1, true, true}, {"last", 2, true, false}};
    for (const Case& each : cases) {
        form->selectTabWithIndex(current, each.selected, 0);
        EXPECT_EQ(first->isEnabled(), each.firstOn) << each.what;
        EXPECT_EQ(last->isEnabled(), each.lastOn) << each.what;
    }

    // Hide a and c: First and Last land on b.
    EXPECT_EQ(form->selectTab(current, a, TQMVQEForm::SelectHide), 0);
    EXPECT_FALSE(tabs(1)->isTabVisible(0));
    EXPECT_EQ(form->selectTab(current, b, 0), 0);
    EXPECT_EQ(form->selectTab(current, c, TQMVQEForm::SelectHide), 0);
    EXPECT_FALSE(tabs(1)->isTabVisible(2));
    EXPECT_EQ(form->getFirstVisibleTabIndex(current), 1);
    EXPECT_EQ(form->getLastVisibleTabIndex(current), 1);
    EXPECT_FALSE(first->isEnabled()) << "nothing visible before b";
    EXPECT_FALSE(last->isEnabled()) << "nothing visible after b";
    form->selectTabWithIndex(current, 2, 0);
    EXPECT_TRUE(tabs(1)->isTabVisible(2)) << "selecting a hidden tab shows it";
    form->selectTab(current, c, TQMVQEForm::SelectHide);
    first->trigger();
    EXPECT_EQ(tabs(1)->currentIndex(), 1);
    form->selectTabWithIndex(current, 0, 0);
    EXPECT_EQ(tabs(1)->currentIndex(), 0);
    action(u"ViewLastDocument")->trigger();
    EXPECT_EQ(tabs(1)->currentIndex(), 1) << "the hidden last tab is skipped";

    // One tab: both buttons off.
    form->file().closeFileTab(tabs(1), a, 0);
    form->file().closeFileTab(tabs(1), c, 0);
    ASSERT_EQ(tabs(1)->count(), 1);
    form->selectTabWithIndex(current, 0, 0);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(last->isEnabled());
}

}  // namespace

QM_GUI_TEST_MAIN()
