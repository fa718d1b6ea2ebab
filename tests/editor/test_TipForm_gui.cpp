// The tips window on real widgets, offscreen: the tip of the day opens after the stored index and
// cycles both ways; a contextual tip shows only while its bit is set and the user interface is up,
// and "Do not show this again" clears the bit for good; a new tip replaces the open one; the
// start-up tips follow the tip word, the quiet start and the force flag, and an open tip of the day
// is shown again. A tip raised while a modal dialog is up belongs to it: it can be clicked and
// Escape closes the tip, not the dialog, whose field has the keys again; the start-up tips wait
// for a modal dialog to close; a closed tip gives the keys back to the control that had them.
// (With a window manager: tests/mainwindow/xvfb_DialogFocus_gui.cpp.)
#include "GuiTestSupport.h"
#include "ProgramTestSupport.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyTipsOfTheDay.h"
#include "TKyTipForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace coretest;

namespace {

class TipForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = &sandbox.make();
        program->runtime.startupComplete = 1;
    }
    void TearDown() override
    {
        delete KyTipForm;
    }
    interfaceclass& ui() { return *program->interfaceRecord; }
    static std::string title() { return KyTipForm->windowTitle().toStdString(); }

    ProgramSandbox sandbox;
    prgclass* program = nullptr;
    const std::vector<std::u16string> tips{u"one", u"two", u"three", u"four", u"five"};
};

TEST_F(TipForm, TipOfTheDayOpensAfterTheStoredIndexAndCycles)
{
    struct Case {
        int32_t stored;
        const char* opens;
    };
    for (const Case& c : {Case{2, "Tip #4 of 5"}, Case{4, "Tip #1 of 5"}, Case{9, "Tip #1 of 5"}, Case{-1, "Tip #1 of 5"}}) {
        delete KyTipForm;   // closing saves its own index
        ui().tipCurrentIndex = c.stored;
        ASSERT_EQ(showTipOfTheDay(tips, TipModeless), 1);
        EXPECT_EQ(title(), c.opens) << "stored index " << c.stored;
    }
    KyTipForm->currentIndex = 4;
    KyTipForm->NextBtn->click();
    EXPECT_EQ(title(), "Tip #1 of 5");
    KyTipForm->PreviousBtn->click();
    EXPECT_EQ(title(), "Tip #5 of 5");
    EXPECT_EQ(KyTipForm->TipTextBox->toPlainText().toStdString(), "five");

    // OK stores the index and the start-up choice.
    KyTipForm->NotAgainCheckBox->setChecked(false);
    KyTipForm->OKBtn->click();
    EXPECT_EQ(ui().tipCurrentIndex, 4);
    EXPECT_EQ(ui().tipFlags & 0x2u, 0u);
}

TEST_F(TipForm, ContextualTipShowsWhileItsBitIsSetAndCanBeSwitchedOff)
{
    uint32_t word = 0x10;
    EXPECT_EQ(showTipOnForm(nullptr, u"a tip", &word, 0x20, TipModeless), 0) << "bit not set";
    EXPECT_EQ(KyTipForm, nullptr);
    program->runtime.startupComplete = 0;
    EXPECT_EQ(showTipOnForm(nullptr, u"a tip", &word, 0x10, TipModeless), 0) << "before the user interface is up";
    program->runtime.startupComplete = 1;

    ASSERT_EQ(showTipOnForm(nullptr, u"a tip", &word, 0x10, TipModeless), 1);
    EXPECT_FALSE(KyTipForm->NextBtn->isVisibleTo(KyTipForm));
    KyTipForm->OKBtn->click();
    EXPECT_EQ(word, 0x10u) << "an unchecked box keeps the tip on";

    ASSERT_EQ(showTipOnForm(nullptr, u"a tip", &word, 0x10, TipModeless), 1);
    TKyTipForm* first = KyTipForm;
    KyTipForm->NotAgainCheckBox->setChecked(true);
    KyTipForm->OKBtn->click();
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(showTipOnForm(nullptr, u"a tip", &word, 0x10, TipModeless), 0) << "switched off stays off";
    EXPECT_EQ(KyTipForm, first);

    // Through the window's role: the bit of the interface settings' tip word.
    ui().tipFlags = 0x80;
    KyTipWindowRole::instance().showTipOnForm(u"second", 0x80);
    ASSERT_NE(KyTipForm, nullptr);
    EXPECT_EQ(KyTipForm->TipTextBox->toPlainText().toStdString(), "second") << "a new tip replaces the open one";
    KyTipForm->NotAgainCheckBox->setChecked(true);
    KyTipForm->close();
    EXPECT_EQ(ui().tipFlags, 0u);
}

TEST_F(TipForm, StartupTipsFollowTheTipWordTheQuietStartAndTheForceFlag)
{
    KyTipWindowRole& role = KyTipWindowRole::instance();
    ASSERT_FALSE(KyTipsOfTheDay().empty());
    role.setStartupTips(tips);
    const struct {
        bool tipsOn;
        bool quiet;
        unsigned int flags;
        bool shown;
    } cases[] = {
        {true, false, 0, true},
        {false, false, 0, false},
        {true, true, 0, false},
        {false, true, StartupTipsForce, true},
        {true, false, StartupTipsForce, true},
    };
    for (const auto& c : cases) {
        delete KyTipForm;
        ui().tipFlags = c.tipsOn ? 0x2u : 0u;
        ui().tipCurrentIndex = -1;
        program->runtime.flags = c.quiet ? (program->runtime.flags | volatileclass::FlagQuietStart)
                                         : (program->runtime.flags & ~volatileclass::FlagQuietStart);
        role.showStartupTips(c.flags);
        ASSERT_EQ(KyTipForm != nullptr, c.shown) << "tips " << c.tipsOn << ", quiet " << c.quiet << ", flags " << c.flags;
        if (!c.shown) continue;
        EXPECT_TRUE(KyTipForm->isVisible());
        EXPECT_EQ(title(), "Tip #1 of 5");
        EXPECT_EQ(KyTipForm->NotAgainCheckBox->isChecked(), c.tipsOn);
        EXPECT_FALSE(KyTipForm->testAttribute(Qt::WA_ShowWithoutActivating)) << "it takes the keyboard";
    }

    // An open tip of the day comes back as it is, even with the tips off; a contextual tip gives way.
    KyTipForm->NextBtn->click();
    KyTipForm->hide();
    TKyTipForm* open = KyTipForm;
    ui().tipFlags = 0;
    role.showStartupTips(0);
    EXPECT_EQ(KyTipForm, open);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(title(), "Tip #2 of 5");
    ui().tipFlags = 0x2u | 0x10u;
    ASSERT_EQ(showTipOnForm(nullptr, u"a tip", &ui().tipFlags, 0x10, TipModeless), 1);
    role.showStartupTips(0);
    ASSERT_NE(KyTipForm, nullptr);
    EXPECT_EQ(KyTipForm->tips, tips);
    role.setStartupTips(KyTipsOfTheDay());
}

// Help > Startup Tips over the start-up tip closed before: the choices of its second closing count.
TEST_F(TipForm, TipsTurnedOffInAReopenedWindowStayOff)
{
    KyTipWindowRole& role = KyTipWindowRole::instance();
    role.setStartupTips(tips);
    ui().tipFlags = interfaceclass::TipFlagsStartupTips;
    ui().tipCurrentIndex = -1;
    role.showStartupTips(0);
    ASSERT_NE(KyTipForm, nullptr);
    KyTipForm->OKBtn->click();
    EXPECT_FALSE(KyTipForm->isVisible());
    EXPECT_EQ(ui().tipCurrentIndex, 0);

    role.showStartupTips(StartupTipsForce);
    ASSERT_TRUE(KyTipForm->isVisible());
    KyTipForm->NotAgainCheckBox->setChecked(false);
    KyTipForm->NextBtn->click();
    KyTipForm->NextBtn->click();
    EXPECT_EQ(title(), "Tip #3 of 5");
    KyTipForm->OKBtn->click();
    EXPECT_EQ(ui().tipFlags & interfaceclass::TipFlagsStartupTips, 0u);
    EXPECT_EQ(ui().tipCurrentIndex, 2);
    role.setStartupTips(KyTipsOfTheDay());
}

// A modal dialog with a text field, run as a command runs one; act runs once it is up.
void runModal(const std::function<void(QDialog&, QLineEdit&)>& act)
{
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    dialog.resize(300, 100);
    QTimer::singleShot(0, &dialog, [&dialog, field, act] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        field->setFocus();
        act(dialog, *field);
        dialog.reject();
    });
    dialog.exec();
}

TEST_F(TipForm, ATipFromAModalDialogIsItsOwnAndEscapeClosesOnlyTheTip)
{
    runModal([](QDialog& dialog, QLineEdit& field) {
        KyTipWindowRole::instance().showTipOnForm(u"A tip from a dialog.", 0);
        ASSERT_NE(KyTipForm, nullptr);
        EXPECT_EQ(KyTipForm->parentWidget(), &dialog) << "owned by the dialog, so its modality lets it be used";
        EXPECT_TRUE(KyTipForm->isVisible());
        EXPECT_FALSE(KyTipForm->isModal());
        // The keys go to the tip (it asked to be the active window): its Escape closes it alone.
        QTest::keyClick(KyTipForm, Qt::Key_Escape);
        EXPECT_TRUE(KyTipForm == nullptr || !KyTipForm->isVisible());
        EXPECT_TRUE(dialog.isVisible()) << "Escape was the tip's";
        (void)field;
    });
}

TEST_F(TipForm, AClosedTipGivesTheKeysBackToTheControlThatHadThem)
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    second->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    second->setFocus();
    KyTipWindowRole::instance().showTipOnForm(u"A tip.", 0);
    ASSERT_NE(KyTipForm, nullptr);
    EXPECT_EQ(KyTipForm->parentWidget(), nullptr);
    EXPECT_FALSE(KyTipForm->testAttribute(Qt::WA_QuitOnClose)) << "the program ends with its main window";
    ASSERT_TRUE(QTest::qWaitForWindowActive(KyTipForm));
    KyTipForm->OKBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([second] { return QApplication::focusWidget() == second; }));
    EXPECT_NE(QApplication::focusWidget(), first);
}

// Every tip takes the keyboard, also when the work that showed it activates its own window and
// control afterwards (an open, a pane taking the focus): Enter then closes the tip instead of
// going into the page, and the keys go back to the control.
TEST_F(TipForm, EveryTipKeepsTheKeyboardWhileItShowsAndEnterClosesIt)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ui().tipFlags = 0x2u | 0x10u;
    const std::function<void()> shows[] = {
        [] { KyTipWindowRole::instance().showTipOnForm(u"A contextual tip.", 0); },
        [this] { showTipOnForm(nullptr, u"A modeless tip.", &ui().tipFlags, 0x10, TipModeless); },
        [] { KyTipWindowRole::instance().showStartupTips(StartupTipsForce); },
    };
    for (size_t i = 0; i < std::size(shows); ++i) {
        SCOPED_TRACE(i);
        field->setFocus();
        shows[i]();
        ASSERT_NE(KyTipForm, nullptr);
        // The rest of the work that showed it.
        window.activateWindow();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(KyTipForm)) << "the tip did not take the keyboard";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(KyTipForm->isVisible()) << "Enter was the tip's";
        EXPECT_EQ(field->text(), QString());
        EXPECT_TRUE(QTest::qWaitFor([field] { return QApplication::focusWidget() == field; })) << "the keys came back";
        delete KyTipForm;
    }
}

TEST_F(TipForm, StartupTipsWaitForAModalDialogToClose)
{
    bool shownUnder = true;
    runModal([&shownUnder](QDialog&, QLineEdit&) {
        KyTipWindowRole::instance().showStartupTips(StartupTipsForce);
        shownUnder = KyTipForm && KyTipForm->isVisible();
    });
    EXPECT_FALSE(shownUnder) << "the tip would cover the dialog's buttons";
    ASSERT_TRUE(QTest::qWaitFor([] { return KyTipForm && KyTipForm->isVisible(); }));
    EXPECT_FALSE(KyTipForm->tips.empty()) << "the tip of the day";
}

}  // namespace

QM_GUI_TEST_MAIN()
