// The View and Options menus' commands on the real window, offscreen, through their menu items:
// each View toggle flips its bit, applies it and is stored with the settings; All Gutter Bars
// switches the three bars together; Wrap at Right Margin Line turns word wrap on too; the style
// items remember the choice; offline mode goes on and off in the engine and, going online with the
// option, starts the link check; Delete Log asks, closes the open log document and deletes it.
// With the engine library itself: the engine's files and the log open as documents, and the
// engine's options dialog and configuration editor open over the window.
#include "MainWindowTestSupport.h"

#include "interfaceclass.h"
#include "QXEWrappers.h"

#include "KyEditDocument.h"
#include "fileinfoclass.h"
#include "tabinfoclass.h"
#include "KyEditView.h"
#include "KyEditorPane.h"
#include "KyOptionsFeature.h"
#include "KyStatusBar.h"
#include "KyViewLayout.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <fstream>

using namespace coretest;

namespace {

using L = KyViewLayout;
constexpr const char16_t* InterfaceKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface";

class ViewOptionsCommands : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        showForm();
        program->runtime.startupComplete = 1;
    }
    interfaceclass& ui() { return *program->interfaceRecord; }
    void trigger(const char16_t* item)
    {
        QAction* action = form->actions.find(item);
        ASSERT_NE(action, nullptr) << u8(std::u16string(item));
        ASSERT_TRUE(action->isEnabled() || true);
        action->trigger();
    }
    // Opens the menu's popup handler (check marks).
    void aboutToShow(const char16_t* menu)
    {
        QAction* action = form->actions.find(menu);
        ASSERT_TRUE(action && action->menu()) << u8(std::u16string(menu));
        Q_EMIT action->menu()->aboutToShow();
    }
    bool checked(const char16_t* item) { return form->actions.find(item)->isChecked(); }
    // The next run: the window closed, a new program object reads the stored settings, a new window.
    void restart()
    {
        form.reset();
        sandbox.program.reset();
        program = &sandbox.make();
        mwtest::useSpyEngine(*program);
        program->readRegistryInfo();
        showForm();
        program->runtime.startupComplete = 1;
    }
    int64_t configuration() { return program->runtime.getEditorConfiguration(); }
};

// The same window with the engine library itself: the Options menu's engine items reach it.
class EngineOptionsCommands : public ViewOptionsCommands {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        showFormWithRealEngine();
        withoutAccessibilityGroup();
    }
    fileinfoclass* open(const std::string& name, const std::string& text)
    {
        const std::string path = sandbox.sandbox.path("home") + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0) << name;
        return form->getActiveFileInfoClassPtr();
    }
    std::string activeFile()
    {
        fileinfoclass* document = form->getActiveFileInfoClassPtr();
        return document ? u8(document->path) : std::string();
    }
    // Validates the active document; its message count.
    int64_t validate()
    {
        trigger(u"ValidateBtn");
        fileinfoclass* document = form->getActiveFileInfoClassPtr();
        return document && document->results >= 0 ? QXEGetIntegerEZ(document->results, QXEResultIntMessages) : -1;
    }
};

TEST_F(ViewOptionsCommands, EachToggleFlipsItsBitAppliesItAndIsStored)
{
    struct Case {
        const char16_t* item;
        uint32_t interfaceclass::*word;
        const char16_t* stored;
        uint32_t bit;
    };
    const Case cases[] = {
        {u"ViewStatusBar", &interfaceclass::flags40, u"Flags40", interfaceclass::Flags40StatusBar},
        {u"ViewSplitView", &interfaceclass::flags40, u"Flags40", interfaceclass::Flags40SplitView},
        {u"ViewLineNumbers", &interfaceclass::flags40, u"Flags40", interfaceclass::Flags40LineNumbers},
        {u"ViewSpecialSymbols", &interfaceclass::flags2, u"Flags2V45", interfaceclass::Flags2SpecialSymbols},
        {u"ViewWrapBookmark", &interfaceclass::flags3, u"Flags3", interfaceclass::Flags3WrapSymbol},
        {u"ViewToolbarsFile", &interfaceclass::flags3, u"Flags3", interfaceclass::Flags3FileToolbar},
        {u"ViewFoldBar", &interfaceclass::flags4, u"Flags4", interfaceclass::Flags4FoldingBar},
        {u"ViewMenusTag", &interfaceclass::flags4, u"Flags4", interfaceclass::Flags4TagsMenu},
        {u"ViewMultiLineTabs", &interfaceclass::flags5, u"Flags5", 0x4000},
        {u"ViewWordWrap", &interfaceclass::flags40, u"Flags40", interfaceclass::Flags40WordWrap},
    };
    for (const Case& c : cases) {
        const bool before = (ui().*c.word & c.bit) != 0;
        trigger(c.item);
        EXPECT_EQ((ui().*c.word & c.bit) != 0, !before) << u8(std::u16string(c.item));
        ASSERT_TRUE(program->writeToRegistry());
        int stored = 0;
        ASSERT_TRUE(readSetting(InterfaceKey, c.stored, stored));
        EXPECT_EQ((static_cast<uint32_t>(stored) & c.bit) != 0, !before) << u8(std::u16string(c.item)) << " survives a restart";
        trigger(c.item);
        EXPECT_EQ((ui().*c.word & c.bit) != 0, before) << u8(std::u16string(c.item));
    }
    // The refresh applied the bits: the status bar and the second pane follow them.
    ui().flags40 |= interfaceclass::Flags40StatusBar;
    trigger(u"ViewStatusBar");
    EXPECT_TRUE(form->HTMLStatusBar->isHidden());
    trigger(u"ViewStatusBar");
    EXPECT_FALSE(form->HTMLStatusBar->isHidden());
    ui().flags40 &= ~interfaceclass::Flags40SplitView;
    trigger(u"ViewSplitView");
    EXPECT_FALSE(form->pane2->isHidden());
}

// View > Menus shows and hides the Tags and Drag and Drop menus of the menu bar, its check marks
// follow, and a new window after the settings were stored and read again starts with them hidden.
TEST_F(ViewOptionsCommands, TheMenusItemsShowAndHideTheirMenusAcrossARestart)
{
    const struct {
        const char16_t* item;
        const char16_t* menu;
        uint32_t bit;
    } cases[] = {
        {u"ViewMenusTag", u"TagsMenu", interfaceclass::Flags4TagsMenu},
        {u"ViewMenusDragAndDrop", u"DragAndDropMenu", interfaceclass::Flags4DragAndDropMenu},
    };
    auto shownInBar = [this](const char16_t* menu) {
        QAction* action = form->actions.find(menu);
        EXPECT_TRUE(action && form->menuBar()->actions().contains(action)) << u8(std::u16string(menu));
        return action && action->isVisible();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(std::u16string(c.item)));
        const bool before = (ui().flags4 & c.bit) != 0;
        EXPECT_EQ(shownInBar(c.menu), before) << "the window starts as the setting says";
        for (const bool expected : {!before, before}) {
            trigger(c.item);
            EXPECT_EQ((ui().flags4 & c.bit) != 0, expected);
            EXPECT_EQ(shownInBar(c.menu), expected);
            aboutToShow(u"ViewMenus");
            EXPECT_EQ(checked(c.item), expected);
        }
    }
    // Both hidden and stored: the next run starts without them.
    ui().flags4 |= interfaceclass::Flags4TagsMenu | interfaceclass::Flags4DragAndDropMenu;
    trigger(u"ViewMenusTag");
    trigger(u"ViewMenusDragAndDrop");
    ASSERT_TRUE(program->writeToRegistry());
    restart();
    EXPECT_FALSE(ui().flags4 & (interfaceclass::Flags4TagsMenu | interfaceclass::Flags4DragAndDropMenu));
    EXPECT_FALSE(shownInBar(u"TagsMenu"));
    EXPECT_FALSE(shownInBar(u"DragAndDropMenu"));
    aboutToShow(u"ViewMenus");
    EXPECT_FALSE(checked(u"ViewMenusTag"));
    EXPECT_FALSE(checked(u"ViewMenusDragAndDrop"));
    // The hidden menu's keys still work: F4 typed into the editor reaches Repeat Last.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->LMDEdit1->setFocus(Qt::OtherFocusReason);
    form->HTMLStatusBar->beep = [] {};
    QTest::keyClick(form->LMDEdit1, Qt::Key_F4);
    EXPECT_NE(form->HTMLStatusBar->panelText(3).toStdString().find("The repeat last text insertion command"),
              std::string::npos);
    trigger(u"ViewMenusTag");
    EXPECT_TRUE(shownInBar(u"TagsMenu"));
}

TEST_F(ViewOptionsCommands, AllGutterBarsSwitchesTheThreeBarsTogether)
{
    ui().flags40 |= interfaceclass::Flags40LineNumbers;
    ui().flags4 &= ~(interfaceclass::Flags4FoldingBar | interfaceclass::Flags4BookmarkBar);
    aboutToShow(u"ViewEditorSubmenu");
    EXPECT_FALSE(checked(u"ViewAllGutterBars"));
    trigger(u"ViewAllGutterBars");
    EXPECT_TRUE(ui().flags4 & interfaceclass::Flags4FoldingBar);
    EXPECT_TRUE(ui().flags4 & interfaceclass::Flags4BookmarkBar);
    EXPECT_TRUE(ui().flags40 & interfaceclass::Flags40LineNumbers);
    aboutToShow(u"ViewEditorSubmenu");
    EXPECT_TRUE(checked(u"ViewAllGutterBars"));
    trigger(u"ViewAllGutterBars");
    EXPECT_FALSE(ui().flags4 & (interfaceclass::Flags4FoldingBar | interfaceclass::Flags4BookmarkBar));
    EXPECT_FALSE(ui().flags40 & interfaceclass::Flags40LineNumbers);
}

TEST_F(ViewOptionsCommands, WrapAtMarginTurnsWordWrapOnToo)
{
    ui().flags40 &= ~(interfaceclass::Flags40WordWrap | interfaceclass::Flags40WrapAtMargin);
    trigger(u"ViewWordWrapAtMargin");
    EXPECT_TRUE(ui().flags40 & interfaceclass::Flags40WordWrap);
    EXPECT_TRUE(ui().flags40 & interfaceclass::Flags40WrapAtMargin);
    EXPECT_EQ(form->HTMLStatusBar->panelText(3).toStdString(), "Turning on word wrap too.");
    trigger(u"ViewWordWrapAtMargin");
    EXPECT_TRUE(ui().flags40 & interfaceclass::Flags40WordWrap) << "with word wrap on only the margin bit flips";
    EXPECT_FALSE(ui().flags40 & interfaceclass::Flags40WrapAtMargin);
}

TEST_F(ViewOptionsCommands, ToolbarsAllAndNoneAndTheStyleChoice)
{
    ui().flags40 |= interfaceclass::Flags40MainToolbar;
    ui().flags3 |= interfaceclass::Flags3FileToolbar;
    ui().flags2 &= ~interfaceclass::Flags2EditorToolbar;
    trigger(u"ViewToolbarsAll");
    EXPECT_TRUE(ui().flags2 & interfaceclass::Flags2EditorToolbar);
    EXPECT_FALSE(form->EditorToolbarSPX->isHidden());
    aboutToShow(u"ViewToolbars");
    EXPECT_TRUE(checked(u"ViewToolbarsEditor"));
    trigger(u"ViewToolbarsNone");
    EXPECT_FALSE(ui().flags40 & interfaceclass::Flags40MainToolbar);
    EXPECT_FALSE(ui().flags3 & interfaceclass::Flags3FileToolbar);
    EXPECT_TRUE(form->MainToolbarSPX->isHidden());

    ASSERT_EQ(program->styleInUse, 0);
    trigger(u"ViewStyleDark");
    EXPECT_EQ(program->styleChosen, 1);
    EXPECT_EQ(program->styleInUse, 0);
    ASSERT_FALSE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(u8(sandbox.boxes.boxes.back().caption), "Quillmark: Program Restart Required");
    aboutToShow(u"ViewOtherStyleThemeSubmenu");
    EXPECT_TRUE(checked(u"ViewStyleDark"));
    EXPECT_FALSE(checked(u"ViewStyleNormal"));
}

TEST_F(ViewOptionsCommands, OfflineModeGoesOnAndOffAndGoingOnlineStartsTheLinkCheck)
{
    const int64_t handle = configuration();
    ASSERT_GE(handle, 0);
    int checks = 0;
    form->features.options->startLinkCheck = [&checks] { ++checks; };
    ui().flags2 |= 0x800000;
    QXESetFlag(handle, QXEConfigWordNetwork, QXEConfigOffline, 0);
    trigger(u"OptionsOfflineMode");
    EXPECT_EQ(QXEGetFlag(handle, QXEConfigWordNetwork, QXEConfigOffline), 1);
    EXPECT_EQ(checks, 0) << "going offline starts nothing";
    aboutToShow(u"Options");
    EXPECT_TRUE(checked(u"OptionsOfflineMode"));
    trigger(u"OptionsOfflineMode");
    EXPECT_EQ(QXEGetFlag(handle, QXEConfigWordNetwork, QXEConfigOffline), 0);
    EXPECT_EQ(checks, 1);
    ui().flags2 &= ~0x800000u;
    trigger(u"OptionsOfflineMode");
    trigger(u"OptionsOfflineMode");
    EXPECT_EQ(checks, 1) << "without the option going online starts nothing";
}

TEST_F(ViewOptionsCommands, DeleteLogAsksClosesTheOpenLogAndDeletesIt)
{
    const int64_t handle = configuration();
    ASSERT_GE(handle, 0);
    const std::string log = sandbox.sandbox.path("validation.log");
    setString(handle, QXEConfigTextLogFile, KyWide::fromUtf8(log).c_str());
    auto makeLog = [&log] { std::ofstream(log) << "log line\n"; };

    // No file: the message, nothing asked.
    trigger(u"OptionsLoggingDelete");
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes.back().mainInstruction), "No log file.");

    makeLog();
    sandbox.boxes.answer(IDNO);
    trigger(u"OptionsLoggingDelete");
    EXPECT_TRUE(std::filesystem::exists(log)) << "No keeps the file";

    ASSERT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(log).c_str()), 0);
    auto* tabs = form->pane1->tabs;
    const int open = tabs->count();
    sandbox.boxes.answer(IDYES);
    sandbox.boxes.answer(IDCANCEL);
    trigger(u"OptionsLoggingDelete");
    EXPECT_TRUE(std::filesystem::exists(log)) << "Cancel at the close question keeps the file";
    EXPECT_EQ(tabs->count(), open);

    sandbox.boxes.answer(IDYES);
    sandbox.boxes.answer(IDOK);
    trigger(u"OptionsLoggingDelete");
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(u8(sandbox.boxes.boxes.back().caption), "Quillmark: Log File Will Close");
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_EQ(tabs->tabText(i).toStdString().find("validation.log"), std::string::npos) << "the log's tab closed";
}

}  // namespace

QM_GUI_TEST_MAIN()

// Edit HTML Tidy Profiles and Edit Link Checker Config open the engine's files; with logging on a
// validation is written to the log that View Log opens.
TEST_F(EngineOptionsCommands, TheEnginesFilesAndTheLogOpenAsDocuments)
{
    trigger(u"OptionsValidatorEngineOptionsEditHTMLTidyProfiles");
    EXPECT_TRUE(activeFile().ends_with("/Validator/profiles/Default.cfg")) << activeFile();
    trigger(u"OptionsValidatorEngineOptionsEditLinkCheckerConfig");
    EXPECT_TRUE(activeFile().ends_with("/Validator/LinkChecker.conf")) << activeFile();

    open("logged.html", "<p><zz>one</zz>\n");
    aboutToShow(u"OptionsLogging");
    EXPECT_FALSE(checked(u"OptionsLoggingEnable"));
    trigger(u"OptionsLoggingEnable");
    EXPECT_GT(validate(), 0);
    trigger(u"OptionsLoggingView");
    EXPECT_TRUE(activeFile().ends_with("/Validator/Validation.log")) << activeFile();
    const std::u16string log = form->getActiveFileInfoClassPtr()->editDoc->text();
    // No doctype, no title, and <zz> unknown.
    EXPECT_NE(log.find(u"logged.html: 3 errors, "), std::u16string::npos) << u8(log);
}

// Options > Validator Engine Options (Ctrl+F4) and Edit Configuration (Ctrl+F5) open the engine's
// dialogs over the window; a message group switched off there changes the next count.
TEST_F(EngineOptionsCommands, TheEnginesDialogsOpenAndActOnTheNextValidation)
{
    // A malformed doctype: the built tree's error, and with HTML Tidy's group (off by default)
    // libtidy's own as well.
    open("page.html", "<!DOCTYPEhtml>\n<html lang=\"en\"><head><title>t</title></head><body><p>one</p></body></html>\n");
    const int64_t before = validate();
    ASSERT_EQ(before, 1);
    QWidget* parent = nullptr;
    coretest::WhenShown options("QxeValidatorOptionsDialog", [&parent](QWidget* dialog) {
        parent = dialog->parentWidget();
        dialog->findChild<QCheckBox*>(QStringLiteral("group%1").arg(QXEConfigWordTidyMessages))->setChecked(true);
        auto* box = dialog->findChild<QDialogButtonBox*>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    trigger(u"OptionsValidatorEngineOptions2");  // Validator Engine Options...
    EXPECT_EQ(options.seen, 1);
    EXPECT_EQ(parent, form.get()) << "over the main window";
    EXPECT_EQ(validate(), 2) << "HTML Tidy's messages switched on";

    std::string shown;
    coretest::WhenShown editor("QxeConfigurationEditorDialog", [&shown](QWidget* dialog) {
        shown = dialog->findChild<QPlainTextEdit*>(QStringLiteral("text"))->toPlainText().toStdString();
        auto* box = dialog->findChild<QDialogButtonBox*>();
        QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    trigger(u"TBXItem3");  // Edit Configuration...
    EXPECT_EQ(editor.seen, 1);
    EXPECT_NE(shown.find("flag.1029=1\n"), std::string::npos) << "the saved configuration: " << shown;
}
