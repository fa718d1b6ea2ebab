// The engine's dialogs through the real engine library in a Qt process, driven as a user would:
// the validator options, the configuration editor, About, the question before HTML Tidy and the
// file choices of Save Configuration As and Import.
#include "../core/DialogWaiter.h"
#include "EngineTestSupport.h"

#include <QApplication>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <tidy/tidy.h>

using namespace enginetest;
using coretest::WhenShown;

namespace {

QAbstractButton* button(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    for (auto* box : dialog->findChildren<QDialogButtonBox*>())
        if (QAbstractButton* b = box->button(which)) return b;
    return nullptr;
}

void click(QAbstractButton* b)
{
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
}

class EngineDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        config = QXEGetNewHandle(QXEKindEditorConfiguration);
        QXESetStringW(config, QXEConfigTextName, u"QXEEditor");
        ASSERT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
        file = u8(QXEGetStringW(config, QXEConfigTextFile));
    }
    int64_t messages(const std::string& page)
    {
        return QXEGetIntegerEZ(validateFile(config, folder.dir.write("page.html", page)), QXEResultIntMessages);
    }
    ConfigFolder folder;
    BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
    int64_t config = -1;
    std::string file;
};

}  // namespace

// Options > Validator Engine Options: a message group switched off there drops its messages and
// is saved; Cancel changes nothing.
TEST_F(EngineDialogs, ValidatorOptionsSwitchGroupsAndLinkSettings)
{
    const std::string page = "<p>one\n";
    const int64_t before = messages(page);
    ASSERT_GT(before, 0);
    WhenShown ok("QxeValidatorOptionsDialog", [](QWidget* dialog) {
        auto* tidy = dialog->findChild<QCheckBox*>(QStringLiteral("group%1").arg(QXEConfigWordTidyMessages));
        ASSERT_NE(tidy, nullptr);
        EXPECT_TRUE(tidy->isChecked());
        EXPECT_EQ(dialog->findChild<QTabWidget*>(QStringLiteral("pages"))->currentIndex(), 1) << "the link page asked for";
        tidy->setChecked(false);
        dialog->findChild<QSpinBox*>(QStringLiteral("int%1").arg(QXEConfigIntSlowResponseMs))->setValue(3000);
        click(button(dialog, QDialogButtonBox::Ok));
    });
    EXPECT_EQ(QXEOpenValidatorOptions(0, config, QXEOptionsLinkCheckingPage), 1);
    EXPECT_EQ(ok.seen, 1);
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn), 0);
    EXPECT_EQ(QXEGetIntegerEZ(config, QXEConfigIntSlowResponseMs), 3000);
    EXPECT_EQ(messages(page), 0) << "HTML Tidy's messages are dropped";
    const std::string saved = readFile(file);
    EXPECT_NE(saved.find("flag.1029=0\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("int.4018=3000\n"), std::string::npos) << saved;

    WhenShown cancel("QxeValidatorOptionsDialog", [](QWidget* dialog) {
        dialog->findChild<QCheckBox*>(QStringLiteral("group%1").arg(QXEConfigWordTidyMessages))->setChecked(true);
        click(button(dialog, QDialogButtonBox::Cancel));
    });
    EXPECT_EQ(QXEOpenValidatorOptions(0, config, 0), 0);
    EXPECT_EQ(cancel.seen, 1);
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn), 0);
}

// Options > Edit Configuration: the file as text; a text the engine would not read is not saved,
// a good one is saved and loaded.
TEST_F(EngineDialogs, TheConfigurationEditorSavesOnlyWhatTheEngineReads)
{
    const std::string original = readFile(file);
    const std::string edited = "# Validator engine settings 1\nflag.1004=131072\nint.4020=7\n";
    std::string shownText, problem;
    WhenShown editor("QxeConfigurationEditorDialog", [&](QWidget* dialog) {
        auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("text"));
        ASSERT_NE(text, nullptr);
        shownText = text->toPlainText().toStdString();
        text->setPlainText(QStringLiteral("# Validator engine settings 1\nflag.1004=lots\n"));
        click(button(dialog, QDialogButtonBox::Save));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("problem"));
        problem = label->isVisible() ? label->text().toStdString() : std::string();
        EXPECT_TRUE(dialog->isVisible()) << "still open";
        text->setPlainText(QString::fromStdString(edited));
        click(button(dialog, QDialogButtonBox::Save));
    });
    EXPECT_EQ(QXEOpenConfigurationEditor(0, config, 0), 1);
    EXPECT_EQ(shownText, original);
    EXPECT_EQ(problem, "Not saved: Line 2: the value is not a whole number (\"flag.1004=lots\").");
    EXPECT_EQ(readFile(file), edited);
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordNetwork, QXEConfigOffline), 1) << "loaded again";
    EXPECT_EQ(QXEGetIntegerEZ(config, QXEConfigIntMaxErrors), 7);

    WhenShown cancel("QxeConfigurationEditorDialog", [](QWidget* dialog) {
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("text"))->setPlainText(QStringLiteral("gone"));
        click(button(dialog, QDialogButtonBox::Cancel));
    });
    EXPECT_EQ(QXEOpenConfigurationEditor(0, config, 0), 0);
    EXPECT_EQ(readFile(file), edited);
}

// Help > About: the versions and licences; the update check is asked for with its button.
TEST_F(EngineDialogs, AboutShowsTheVersionsAndAsksForTheUpdateCheck)
{
    std::string text;
    WhenShown update("QxeAboutDialog", [&](QWidget* dialog) {
        text = dialog->findChild<QLabel*>(QStringLiteral("about"))->text().toStdString();
        click(dialog->findChild<QPushButton*>(QStringLiteral("checkForUpdates")));
    });
    EXPECT_EQ(QXEDisplayMessage(0, QXEDialogAbout, 1), 1);
    EXPECT_NE(text.find("Quillmark "), std::string::npos) << text;
    EXPECT_NE(text.find("Validator engine 22.0300"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("(libtidy) ") + tidyLibraryVersion()), std::string::npos) << text;
    EXPECT_NE(text.find("licence"), std::string::npos) << text;
    WhenShown close("QxeAboutDialog", [](QWidget* dialog) {
        click(dialog->findChild<QPushButton*>(QStringLiteral("close")));
    });
    EXPECT_EQ(QXEDisplayMessage(0, QXEDialogAbout, 1), 0);
}

// The question before HTML Tidy runs on a document that does not look like HTML.
TEST_F(EngineDialogs, TheQuestionBeforeHtmlTidyIsAsked)
{
    for (auto [answer, expected] : {std::pair{QMessageBox::Yes, 1}, std::pair{QMessageBox::No, 0}}) {
        WhenShown ask("QxeAskDialog", [answer = answer](QWidget* dialog) {
            click(static_cast<QMessageBox*>(dialog)->button(answer));
        });
        EXPECT_EQ(QXEDisplayMessage(0, QXEDialogAskTidy, 0), expected);
        EXPECT_EQ(ask.seen, 1);
    }
}

// Save Configuration As keeps the configuration under the chosen name; Import makes a libtidy
// configuration file a profile, and refuses one libtidy does not read.
TEST_F(EngineDialogs, SaveAsAndImportTakeTheChosenFiles)
{
    auto choose = [](const std::string& path) {
        return [path](QWidget* dialog) {
            auto* files = static_cast<QFileDialog*>(dialog);
            files->selectFile(QString::fromStdString(path));
            // Typed into the name box as well, as a user does: the name box keeps its text while it
            // has the keys, and a selection in the list needs the folder's listing, which the
            // dialog reads on another thread.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(path));
            static_cast<QDialog*>(files)->accept();  // QFileDialog's own accept takes the typed name
        };
    };
    const std::string copy = folder.dir.file("Copy.qxecfg");
    WhenShown saveAs("QxeFileDialog", choose(copy));
    EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpSaveAs), 1);
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextFile)), copy);
    EXPECT_EQ(readFile(copy).rfind("# Validator engine settings 1\n", 0), 0u);

    const std::string mine = folder.dir.write("Mine.tidyrc", "// Mine\nindent: yes\n");
    WhenShown import("QxeFileDialog", choose(mine));
    EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpImport), 1);
    std::vector<std::u16string> names;
    for (int64_t i = 0; QXEGetString2W(config, QXEConfigTidyProfileName, i); ++i)
        names.push_back(u16(QXEGetString2W(config, QXEConfigTidyProfileName, i)));
    EXPECT_NE(std::find(names.begin(), names.end(), u"Mine"), names.end());
    EXPECT_EQ(readFile(folder.dir.file("profiles/Mine.cfg")), "// Mine\nindent: yes\n");

    const std::string bad = folder.dir.write("Bad.tidyrc", "no-such-option: 1\n");
    WhenShown refused("QxeFileDialog", choose(bad));
    EXPECT_LT(QXEHTMLConfiguration(0, config, QXEConfigOpImport), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.dir.file("profiles/Bad.cfg")));
}

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
