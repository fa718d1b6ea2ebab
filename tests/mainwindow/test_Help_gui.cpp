// The help commands: topics through the engine's help entry (the spy sees them), the maker's pages
// through the desktop's opener (only http and https), the program information's conditional lines
// and its copy, and the Getting Started timer's gates on a fake clock with the welcome dialog's
// check box; with the engine library itself, About and its update check.
#include "MainWindowTestSupport.h"

#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyHelpFeature.h"
#include "KyMessageBox.h"
#include "KyOptionsSettings.h"
#include "KyWindowFeatureCommands.h"
#include "QXEBinding.h"
#include "KyStatusBar.h"
#include "UpdateCheckControl.h"
#include "interfaceclass.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTreeView>

#include <string>
#include <vector>

using namespace coretest;

namespace {

class Help : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        showForm();
        bindSpy();
        program->runtime.startupComplete = 1;
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        spy.reset();
    }
    KyHelpFeature& help() { return *form->features.help; }
    // Whether a call since the mark holds the text.
    bool called(const std::string& text) const
    {
        const std::vector<std::string> all = spy.calls();
        for (size_t i = static_cast<size_t>(marked); i < all.size(); ++i)
            if (all[i].find(text) != std::string::npos) return true;
        return false;
    }
    void mark() { marked = spy.callCount(); }
    int64_t marked = 0;
    std::string programInfo()
    {
        StrStore info;
        help().getProgramInfo(info);
        return KyWide::toUtf8(info.c_str());
    }
    // The keyboard focus in editor pane 1 of the active window.
    void focusEditor()
    {
        // The panes' placeholder documents, as the first start-up stage gives them.
        form->updateTabControls();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->LMDEdit1->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(form->LMDEdit1->hasFocus());
    }

    // The web pages handed to the desktop, through the launcher's checks (the engine's help pages
    // go there too, as file URLs).
    std::vector<std::string> opened() const
    {
        std::vector<std::string> out;
        for (const std::u16string& page : launcher.opened)
            if (KyLauncher::isWebAddress(page)) out.push_back(KyWide::toUtf8(page));
        return out;
    }
    KyFakeLauncher launcher;
};

// The window with the engine library itself, whose About box asks for the update check.
class HelpRealEngine : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        showFormWithRealEngine();
        // An update check asked for goes nowhere: nothing listens there.
        program->updateControl->serverOverride = u"http://127.0.0.1:9";
        program->updateControl->checkFlags = 0;
    }
};

TEST_F(Help, TopicsGoToTheEngineAndPagesToTheDesktop)
{
    const struct {
        const char16_t* item;
        const char* topic;
    } topics[] = {{u"HelpContents", "\"getting_started.htm\""},
                  {u"ToolsHelp", "\"tools.htm\""},
                  {u"EditorPopupHelp", "\"selected_text_processing.htm\""}};
    for (const auto& topic : topics) {
        mark();
        form->actions.find(topic.item)->trigger();
        EXPECT_TRUE(called("QXEDisplayHelpW(") && called(std::to_string(QXEHelpTopic) + ", " + topic.topic))
            << KyWide::toUtf8(topic.item);
    }
    form->actions.find(u"HelpOnline")->trigger();
    form->actions.find(u"LinksSupport")->trigger();
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://www.brightfold.example/2022/docs/",
                                                "https://www.brightfold.example/support/"}));
    // Only web pages open.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "mailto:x@example.com", "https:nohost"})
        EXPECT_FALSE(KyHelpFeature::openWebPage(QString::fromLatin1(address))) << address;
    EXPECT_EQ(opened().size(), 2u);
}

TEST_F(Help, AskQuestionSaysSoAndOpensTheContactPage)
{
    help().AskQuestionClick();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_NE(opened()[0].find("/contactus.php?s=Ask+a+Question"), std::string::npos);
    EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(QStringLiteral("Opening web page to ask a question, please wait...")));
}

TEST_F(Help, ProgramInformationHasItsConditionalLines)
{
    std::string info = programInfo();
    EXPECT_EQ(info.rfind("PROGRAM NAME: Quillmark Orvane\nVERSIONSTRING: 2022\nVERSIONINTERNALSTRING: 22.0300\nPLATFORM: ", 0),
              0u);
    EXPECT_NE(info.find("\nDLLVERSIONSTRING: "), std::string::npos);
    EXPECT_NE(info.find("\nEUREKALOG: NO\nPORTABLE MODE: NOT AVAILABLE\n"), std::string::npos);
    EXPECT_NE(info.find("\n--- ADVANCED ---\nAPP DATA FOLDER: "), std::string::npos);
    EXPECT_NE(info.find("\nMESSAGEWINDOWNAME: QMV Editor Message Window\nWB SOURCE FILENAME: (NA)\n"), std::string::npos);
    // Without debug logging, outside Wine, with no update waiting.
    EXPECT_NE(info.find("DEBUG LOG FILENAME: (not enabled)\n"), std::string::npos);
    EXPECT_EQ(info.find("Wine Version: "), std::string::npos);
    EXPECT_NE(info.find("ISUPDATEREADYTOINSTALL: false\n"), std::string::npos);
    EXPECT_EQ(info.find("UPDATEFILENAME: "), std::string::npos);
    EXPECT_EQ(info.find("OSName: Unknown"), std::string::npos);
    // The active pane's schemes once it shows a document.
    form->activeEdit = form->LMDEdit1;
    info = programInfo();
    EXPECT_NE(info.find("ActiveEdit->ActiveSyntaxScheme: "), std::string::npos);
    // An update waiting to be installed.
    ASSERT_NE(program->updateControl, nullptr);
    program->updateControl->updateFile.setString(u"/tmp/update.deb");
    info = programInfo();
    EXPECT_NE(info.find("ISUPDATEREADYTOINSTALL: true\n"), std::string::npos);
    EXPECT_NE(info.find("UPDATEFILENAME: /tmp/update.deb\n"), std::string::npos);
    program->updateControl->updateFile.setString(u"");
}

TEST_F(Help, CopyingTheProgramInformationSaysSo)
{
    KyFakeClipboard clipboard;
    KyMessageBoxRecorder boxes;
    form->actions.find(u"CopyProgramInfoToClipboard")->trigger();
    EXPECT_EQ(KyWide::toUtf8(clipboard.content), programInfo());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: Information Copied");
    EXPECT_EQ(boxes.boxes[0].mainInstruction, u"Program information has been copied.");
}

TEST_F(Help, GettingStartedWaitsForTheCaretAndAQuietStatusBar)
{
    // Later than what the window read of the real clock while it was made.
    const int64_t start = KyClockService::current().milliseconds() + 100000;
    KyFakeClock clock(start);
    KyMessageBoxRecorder boxes;
    program->interfaceRecord->flags5 |= interfaceclass::Flags5GettingStarted;
    focusEditor();
    form->HTMLStatusBar->updateCaretLocation();
    form->setStatusBarText(u"Something happened.", KyStatusBar::Green);
    help().startGettingStartedTimer();
    QTimer* timer = help().gettingStartedTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), KyHelpFeature::GettingStartedFirstMs);
    const struct {
        int64_t at;        // ms after the status message
        bool caretMoves;   // the caret panel refreshes just before
        bool shown;
    } ticks[] = {{0, false, false}, {4999, false, false}, {5000, true, false}, {5000 + 1499, false, false},
                 {5000 + 1500, false, true}};
    for (const auto& tick : ticks) {
        clock.now = start + tick.at;
        if (tick.caretMoves) form->HTMLStatusBar->updateCaretLocation();
        help().GettingStartedTimer();
        // Never inside the timer's own callback: the welcome comes as a queued call.
        EXPECT_TRUE(boxes.boxes.empty()) << tick.at;
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.boxes.size(), tick.shown ? 1u : 0u) << tick.at << (boxes.boxes.empty() ? "" : KyWide::toUtf8(boxes.boxes[0].text));
        EXPECT_EQ(timer->isActive(), !tick.shown) << tick.at;
        if (!tick.shown) {
            EXPECT_EQ(timer->interval(), KyHelpFeature::GettingStartedEveryMs);
        }
    }
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: Welcome!");
    EXPECT_EQ(boxes.boxes[0].mainInstruction, u"What would you like to do?");
}

// The welcome dialog is for the start, before the user works: the first key typed (a modifier
// alone is none) gives it up for the run, so that it never takes the keys that follow, and the key
// goes into the document.
TEST_F(Help, GettingStartedGivesWayToTheFirstKeyTyped)
{
    const int64_t start = KyClockService::current().milliseconds() + 100000;
    KyFakeClock clock(start);
    KyMessageBoxRecorder boxes;
    program->interfaceRecord->flags5 |= interfaceclass::Flags5GettingStarted;
    focusEditor();
    help().watchForFirstInput();
    help().startGettingStartedTimer();
    QTimer* timer = help().gettingStartedTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    QTest::keyClick(form->LMDEdit1, Qt::Key_Shift);
    EXPECT_FALSE(help().userHasActed()) << "Shift alone";
    QTest::keyClick(form->LMDEdit1, Qt::Key_Q);
    EXPECT_TRUE(help().userHasActed());
    EXPECT_FALSE(timer->isActive());
    clock.now = start + 60000;
    help().GettingStartedTimer();
    help().startGettingStartedTimer();
    EXPECT_TRUE(boxes.boxes.empty()) << "no welcome once the user works";
    EXPECT_NE(form->LMDEdit1->text().indexOf(QLatin1Char('q')), -1) << "the key went into the document";
}

TEST_F(Help, GettingStartedGivesUpAfterItsTicksWithTheFocusElsewhere)
{
    KyFakeClock clock(100000);
    KyMessageBoxRecorder boxes;
    program->interfaceRecord->flags5 |= interfaceclass::Flags5GettingStarted;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // A field of the window that is not an editor pane.
    auto* elsewhere = new QLineEdit(form.get());
    elsewhere->show();
    elsewhere->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(elsewhere->hasFocus());
    help().startGettingStartedTimer();
    QTimer* timer = help().gettingStartedTimer();
    for (int tick = 1; tick <= KyHelpFeature::GettingStartedTicks; ++tick) {
        clock.advance(KyHelpFeature::GettingStartedEveryMs);
        help().GettingStartedTimer();
        EXPECT_EQ(timer->isActive(), tick < KyHelpFeature::GettingStartedTicks) << tick;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Help, GettingStartedIsNotDueWithoutTheSettingOrShift)
{
    program->interfaceRecord->flags5 &= ~interfaceclass::Flags5GettingStarted;
    KyFakeKeyState keys;
    help().startGettingStartedTimer();
    EXPECT_TRUE(!help().gettingStartedTimer() || !help().gettingStartedTimer()->isActive());
    keys.held = Qt::ShiftModifier;
    help().startGettingStartedTimer();
    ASSERT_NE(help().gettingStartedTimer(), nullptr);
    EXPECT_TRUE(help().gettingStartedTimer()->isActive());
}

TEST_F(Help, TheWelcomeCheckBoxDecidesTheSettingWhateverTheAnswer)
{
    KyMessageBoxRecorder boxes;
    program->interfaceRecord->flags5 |= interfaceclass::Flags5GettingStarted;
    boxes.script({101, false, std::nullopt});
    help().showGettingStartedDialog(nullptr);
    EXPECT_TRUE(boxes.boxes[0].verificationChecked);
    EXPECT_EQ(program->interfaceRecord->flags5 & interfaceclass::Flags5GettingStarted, 0u);
    EXPECT_TRUE(called(std::to_string(QXEHelpTopic) + ", \"getting_started.htm\""));
    // "Validate a URL" with the browser controls off: no question, the F6 notice (the Open from the
    // Web dialog waits for a ready window).
    program->interfaceRecord->flags5 &= ~interfaceclass::Flags5BrowserControls;
    program->runtime.startupComplete = 0;
    boxes.script({102, true, std::nullopt});
    boxes.answer(IDOK);
    help().showGettingStartedDialog(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2].caption, u"Quillmark: Press F6 to Validate");
    EXPECT_NE(program->interfaceRecord->flags5 & interfaceclass::Flags5GettingStarted, 0u);
}

}  // namespace

QM_GUI_TEST_MAIN()

// The Batch Wizard window runs three commands of the main window through its roles: Offline Mode
// turns the engine's offline flag over (and reads it back), the configuration editor and About show
// the engine's dialogs, About over the window whose item asked.
TEST_F(HelpRealEngine, TheBatchWizardsOfflineModeConfigurationEditorAndAboutAreTheMainWindows)
{
    KyWindowFeatureCommands* commands = KyGetWindowFeatureCommands();
    ASSERT_NE(commands, nullptr);
    const int64_t handle = KyOptionsSettings::editorConfiguration();
    ASSERT_GE(handle, 0);
    const bool before = commands->offlineMode();
    EXPECT_EQ(before, QXEGetFlag(handle, QXEConfigWordNetwork, QXEConfigOffline) != 0);
    commands->optionsOfflineModeClick();
    EXPECT_EQ(commands->offlineMode(), !before);
    EXPECT_EQ(QXEGetFlag(handle, QXEConfigWordNetwork, QXEConfigOffline) != 0, !before);
    commands->optionsOfflineModeClick();
    EXPECT_EQ(commands->offlineMode(), before);

    coretest::WhenShown editor("QxeConfigurationEditorDialog", [](QWidget* box) { box->close(); });
    commands->optionsHTMLConfigurationEditorClick();
    EXPECT_EQ(editor.seen, 1);

    // The wizard's box: over the wizard.
    QWidget wizard;
    QWidget* owner = nullptr;
    coretest::WhenShown about("QxeAboutDialog", [&](QWidget* box) {
        owner = box->parentWidget();
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
    });
    commands->helpAboutClick(&wizard);
    EXPECT_EQ(about.seen, 1);
    EXPECT_EQ(owner, &wizard);
}

// Help > About Quillmark shows the engine's box over the window; its Check for Updates button
// starts the update check as one asked for from About, Close starts nothing.
TEST_F(HelpRealEngine, AboutShowsTheEnginesBoxAndItsButtonStartsTheUpdateCheck)
{
    QAction* about = form->actions.find(u"HelpAboutQXE");
    ASSERT_NE(about, nullptr);
    coretest::WhenShown close("QxeAboutDialog", [](QWidget* box) {
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
    });
    about->trigger();
    EXPECT_EQ(close.seen, 1);
    EXPECT_EQ(program->updateControl->checkFlags, 0u) << "Close starts nothing";

    QWidget* parent = nullptr;
    std::string text;
    coretest::WhenShown update("QxeAboutDialog", [&](QWidget* box) {
        parent = box->parentWidget();
        text = box->findChild<QLabel*>(QStringLiteral("about"))->text().toStdString();
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("checkForUpdates")), Qt::LeftButton);
    });
    about->trigger();
    EXPECT_EQ(update.seen, 1);
    EXPECT_EQ(parent, form.get());
    EXPECT_NE(text.find("Quillmark "), std::string::npos) << text;
    EXPECT_NE(text.find("Validator engine 22.0300"), std::string::npos) << text;
    EXPECT_TRUE(program->updateControl->checkFlags & KyHelpFeature::UpdateCheckFromAbout);
}
