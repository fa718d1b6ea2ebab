// The dynamic help in the window: the menu bar's item shows "word (F1)" and the status bar the
// engine's description, a caret that did not move is not scanned again, a long operation pauses it,
// the item opens the word's page, and turning it off empties it. The engine's answers are scripted
// in the spy.
#include "MainWindowTestSupport.h"

#include "KyDynamicHelpWatch.h"
#include "KyDynamicHelpScan.h"
#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyHelpFeature.h"
#include "KyHelpPages.h"
#include "KyStatusBar.h"
#include "KySuspendGuard.h"
#include "KyWide.h"
#include "interfaceclass.h"

#include <QAction>
#include <QTextDocumentFragment>

#include <fstream>
#include <string>
#include <vector>

using namespace coretest;

namespace {

class DynamicHelp : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        program->interfaceRecord->flags5 |= interfaceclass::Flags5DynamicHelp;
        showForm();
        bindSpy();
        // The first start-up stage makes the menu-bar item and starts the dynamic help.
        idle(1);
        // Every name before a colon is a CSS property; every name before '(' a function.
        spy.scriptInteger("QXEGetInteger4EZW", QXENameCssProperty, 1, -1);
        spy.scriptInteger("QXEGetInteger4EZW", QXENameFunction, 1, -1);
        spy.scriptText("QXEGetString5W", QXECssPropertyDescription, u"The colour behind the content.", -1);
        spy.scriptText("QXEGetString5W", QXECssFunctionDescription, u"A colour from red, green and blue.", -1);
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        spy.reset();
    }
    KyDynamicHelpWatch& dynamic() { return form->features.help->dynamicHelp(); }
    QAction* item() { return form->actions.find(u"DynamicHelpItem"); }
    // The message panel's text without its colour markup.
    std::string status()
    {
        return QTextDocumentFragment::fromHtml(form->HTMLStatusBar->panelText(3)).toPlainText().toStdString();
    }
    void openText(const std::string& text)
    {
        const std::string path = sandbox.sandbox.path("home") + "/style.css";
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        // The pane that shows it is the active one, as when it has the focus.
        if (!form->activeEdit) form->activeEdit = form->LMDEdit1;
    }
    // Past the hold of any coloured message, so that a plain description shows.
    void caretAt(int line, int column)
    {
        form->activeEdit->setCursorPosition(line, column);
        clock.advance(KyStatusBar::HoldMs + 1);
    }

    KyFakeClock clock;
    // The pages handed to the desktop, through the launcher's checks.
    std::vector<std::string> opened() const
    {
        std::vector<std::string> out;
        for (const std::u16string& page : launcher.opened) out.push_back(KyWide::toUtf8(page));
        return out;
    }
    KyFakeLauncher launcher;
};

TEST_F(DynamicHelp, TheItemShowsTheWordNearTheCaretAndItsDescription)
{
    ASSERT_NE(item(), nullptr);
    EXPECT_TRUE(item()->isVisible());
    ASSERT_NE(dynamic().timer(), nullptr);
    EXPECT_TRUE(dynamic().timer()->isActive());
    EXPECT_EQ(dynamic().timer()->interval(), 1000);
    EXPECT_EQ(item()->text().toStdString(), "Dynamic Help");
    openText("p {\n  background-color: rgb(1, 2, 3);\n}\n");
    caretAt(1, 5);
    dynamic().DynamicHelpTimerTimer();
    EXPECT_EQ(item()->text().toStdString(), "background-color (F1)");
    EXPECT_EQ(dynamic().dynamicHelpKind, KyDynamicHelpScan::KindCssProperty);
    EXPECT_EQ(status(), "background-color: The colour behind the content.");
    caretAt(1, 22);
    dynamic().DynamicHelpTimerTimer();
    EXPECT_EQ(item()->text().toStdString(), "rgb() (F1)");
    EXPECT_EQ(status(), "A colour from red, green and blue.");
    // A caret that did not move is not scanned again.
    dynamic().dynamicHelpWord = u"kept";
    dynamic().DynamicHelpTimerTimer();
    EXPECT_EQ(dynamic().dynamicHelpWord, u"kept");
    // A line with nothing recognisable leaves the word.
    caretAt(2, 0);
    dynamic().DynamicHelpTimerTimer();
    EXPECT_EQ(dynamic().dynamicHelpWord, u"kept");
}

TEST_F(DynamicHelp, OnALineLongerThanTheParseLimitItReadsOnlyTheCharactersNearTheCaret)
{
    // A minified style sheet: the word far into the line is found, from a bounded piece of it.
    std::string line;
    while (line.size() < 50000) line += "p{margin:0}";
    const int column = static_cast<int>(line.size()) + 5;
    openText(line + "a { color: red }" + line + "\n");
    const auto limit = static_cast<size_t>(program->interfaceRecord->maxLineLengthToParse);
    caretAt(0, column);
    dynamic().DynamicHelpTimerTimer();
    EXPECT_EQ(dynamic().dynamicHelpWord, u"color");
    EXPECT_LE(dynamic().dynamicHelpLine.size(), 2 * limit);
    EXPECT_GE(dynamic().dynamicHelpLine.size(), limit);
    // Near the line's start, the piece starts there.
    caretAt(0, 2);
    dynamic().DynamicHelpTimerTimer();
    EXPECT_EQ(dynamic().dynamicHelpLine.substr(0, 11), u"p{margin:0}");
    EXPECT_EQ(dynamic().dynamicHelpWord, u"margin");
}

TEST_F(DynamicHelp, ClickingOpensThePageOfTheWord)
{
    openText("a { color: red }\n");
    caretAt(0, 5);
    dynamic().DynamicHelpTimerTimer();
    ASSERT_EQ(dynamic().dynamicHelpWord, u"color");
    item()->trigger();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_NE(opened()[0].find("/help.php?m=1&h=color"), std::string::npos);
    EXPECT_EQ(status(), "Opening dynamic help web page, please wait...");
    // Where the desktop's browser cannot start, the integrated browser shows it, as it shows the
    // manual; only where neither can is it a problem.
    launcher.answer = false;
    std::vector<std::u16string> shown;
    KySetHelpPageShower([&shown](const std::u16string& address) { return shown.push_back(address), true; });
    item()->trigger();
    KySetHelpPageShower(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(KyWide::toUtf8(shown[0]).find("/help.php?m=1&h=color"), std::string::npos);
    EXPECT_EQ(status(), "Opening dynamic help web page, please wait...");
    KySetHelpPageShower([](const std::u16string&) { return false; });
    item()->trigger();
    KySetHelpPageShower(nullptr);
    EXPECT_EQ(status(), "A problem occurred opening the help page.");
}

TEST_F(DynamicHelp, ALongOperationPausesIt)
{
    openText("a { color: red }\n");
    caretAt(0, 5);
    dynamic().DynamicHelpTimerTimer();
    ASSERT_EQ(dynamic().dynamicHelpWord, u"color");
    {
        const KySuspendGuard busy(form->suspendCounters);
        dynamic().DynamicHelpTimerTimer();
        EXPECT_TRUE(dynamic().dynamicHelpWord.empty());
        EXPECT_EQ(item()->text().toStdString(), "(Help Paused)");
        item()->trigger();
        EXPECT_EQ(status(), "Dynamic help is currently paused.");
    }
    EXPECT_EQ(form->suspendCounters.dynamicHelpSuspend(), 0);
    dynamic().updateDynamicHelpStuff();
    EXPECT_EQ(item()->text().toStdString(), "Dynamic Help");
    item()->trigger();
    EXPECT_EQ(status(), "Move cursor near a recognized tag, ARIA attribute, function, or CSS property before using "
                        "dynamic help.");
    EXPECT_TRUE(opened().empty());
}

TEST_F(DynamicHelp, TurningItOffHidesAndEmptiesIt)
{
    openText("a { color: red }\n");
    caretAt(0, 5);
    dynamic().DynamicHelpTimerTimer();
    ASSERT_FALSE(dynamic().dynamicHelpWord.empty());
    form->actions.find(u"ViewMenusDynamicHelp")->trigger();
    EXPECT_FALSE(item()->isVisible());
    EXPECT_FALSE(dynamic().timer()->isActive());
    EXPECT_TRUE(dynamic().dynamicHelpWord.empty());
    EXPECT_EQ(dynamic().dynamicHelpKind, -1);
    item()->trigger();
    EXPECT_EQ(status(), "Dyanmic help is not on. Choose 'View > Menus > Dynamic Help' to turn it on.");
    form->actions.find(u"ViewMenusDynamicHelp")->trigger();
    EXPECT_TRUE(item()->isVisible());
    EXPECT_TRUE(dynamic().timer()->isActive());
}

// The real engine: its tables name the words and their descriptions reach the status bar.
class DynamicHelpRealEngine : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
        program->interfaceRecord->flags5 |= interfaceclass::Flags5DynamicHelp;
        showForm();
        idle(1);
    }
    std::string status()
    {
        return QTextDocumentFragment::fromHtml(form->HTMLStatusBar->panelText(3)).toPlainText().toStdString();
    }
    KyFakeClock clock;
};

TEST_F(DynamicHelpRealEngine, CssPropertiesFunctionsMediaFeaturesElementsAndAriaAreKnown)
{
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    const std::string path = sandbox.sandbox.path("home") + "/page.html";
    std::ofstream(path, std::ios::binary)
        << "<style>\n@media (orientation: landscape) { p { margin-top: calc(1em + 2px); } }\n</style>\n"
           "<blockquote aria-live=\"polite\">x</blockquote>\n<!DOCTYPE html>\n";
    ASSERT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
    if (!form->activeEdit) form->activeEdit = form->LMDEdit1;
    KyDynamicHelpWatch& dynamic = form->features.help->dynamicHelp();
    QAction* item = form->actions.find(u"DynamicHelpItem");
    ASSERT_NE(item, nullptr);
    const struct {
        int line, column;
        std::string item, status;
    } cases[] = {
        {1, 40, "margin-top (F1)", "margin-top: The top margin."},
        {1, 51, "calc() (F1)", "A value computed from an expression, mixing units."},
        {1, 10, "orientation (F1)", "orientation: Whether the viewport is in portrait or landscape orientation."},
        {3, 3, "blockquote (F1)", "blockquote: A longer quotation, usually from another source."},
        {3, 15, "aria-live (F1)", "aria-live: Whether and how politely updates of the region are announced."},
        {3, 3, "blockquote (F1)", "blockquote: A longer quotation, usually from another source."},
        // No description: the last word's does not stay.
        {4, 4, "!DOCTYPE (F1)", "!DOCTYPE"},
    };
    for (const auto& c : cases) {
        form->activeEdit->setCursorPosition(c.line, c.column);
        clock.advance(KyStatusBar::HoldMs + 1);
        dynamic.DynamicHelpTimerTimer();
        EXPECT_EQ(item->text().toStdString(), c.item) << c.line << ":" << c.column;
        EXPECT_EQ(status(), c.status) << c.line << ":" << c.column;
    }
}

}  // namespace

QM_GUI_TEST_MAIN()
