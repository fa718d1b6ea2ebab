// The tips window on real widgets, offscreen: the tip of the day opens after the stored index and
// cycles both ways; a contextual tip shows only while its bit is set and the user interface is up,
// and "Do not show this again" clears the bit for good; a new tip replaces the open one.
#include "GuiTestSupport.h"
#include "ProgramTestSupport.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "TKyTipForm.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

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

}  // namespace

int main(int argc, char** argv)
{
    return runGuiTests(argc, argv);
}
