// The engine's dialogs through the real engine library in a Qt process, driven as a user would:
// the validator options, the configuration editor, About, the question before HTML Tidy and the
// file choices of Save Configuration As and Import.
#include "../../core/DialogWaiter.h"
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
#include <QTableWidget>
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

// Answers a file dialog with a path, as a user types it.
std::function<void(QWidget*)> choose(const std::string& path)
{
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
    // libtidy's messages only: the engine's own findings (a missing title) stay with its group off.
    const std::string page = "<html lang=\"en\"><title>t</title>\n<p>one\n";  // nothing of accessibility
    // The HTML Tidy group is off by default: the user had turned it on.
    QXESetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1);
    const int64_t before = messages(page);
    ASSERT_GT(before, 0);
    WhenShown ok("QxeValidatorOptionsDialog", [](QWidget* dialog) {
        auto* tidy = dialog->findChild<QCheckBox*>(QStringLiteral("group%1").arg(QXEConfigWordTidyMessages));
        ASSERT_NE(tidy, nullptr);
        EXPECT_TRUE(tidy->isChecked());
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("pages"));
        EXPECT_EQ(tabs->currentIndex(), 1) << "the link page asked for";
        // The page Options > Logging's tip sends the user to.
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        EXPECT_EQ(titles, (QStringList{"Messages", "Link Checking", "Path Mapping", "Logging", "Date and Time"}));
        QWidget* logging = tabs->widget(3);
        EXPECT_NE(logging->findChild<QCheckBox*>(QStringLiteral("group%1").arg(QXEConfigWordLogging)), nullptr);
        // What this engine has no checks for is shown off and disabled, with the reason.
        for (int32_t word : {QXEConfigWordExtended, QXEConfigWordNsgmls}) {
            auto* group = dialog->findChild<QCheckBox*>(QStringLiteral("group%1").arg(word));
            ASSERT_NE(group, nullptr) << word;
            EXPECT_FALSE(group->isEnabled()) << word;
            EXPECT_FALSE(group->isChecked()) << word;
            EXPECT_TRUE(group->text().contains(QStringLiteral("(not available: this engine "))) << group->text().toStdString();
        }
        for (int32_t word : {QXEConfigWordAccessibility, QXEConfigWordCSS}) {
            auto* group = dialog->findChild<QCheckBox*>(QStringLiteral("group%1").arg(word));
            EXPECT_TRUE(group->isEnabled()) << word;
            EXPECT_TRUE(group->isChecked()) << word << ": on by default";
        }
        // The groups with checks of their own say what they check; PHP and JSLint were switched on
        // below, JavaScript Lint is on by default.
        for (int32_t word : {QXEConfigWordPHP, QXEConfigWordSEO, QXEConfigWordMobile, QXEConfigWordSecurity,
                             QXEConfigWordJavaScriptLint, QXEConfigWordJSLint, QXEConfigWordJSHint}) {
            auto* group = dialog->findChild<QCheckBox*>(QStringLiteral("group%1").arg(word));
            ASSERT_NE(group, nullptr) << word;
            EXPECT_TRUE(group->isEnabled()) << word;
            EXPECT_EQ(group->isChecked(), word == QXEConfigWordPHP || word == QXEConfigWordJSLint ||
                                              word == QXEConfigWordJavaScriptLint) << word;
            EXPECT_TRUE(group->text().contains(QLatin1Char('('))) << group->text().toStdString();
        }
        tidy->setChecked(false);
        dialog->findChild<QSpinBox*>(QStringLiteral("int%1").arg(QXEConfigIntSlowResponseMs))->setValue(3000);
        click(button(dialog, QDialogButtonBox::Ok));
    });
    QXESetFlag(config, QXEConfigWordPHP, QXEConfigGroupOn, 1);
    QXESetFlag(config, QXEConfigWordJSLint, QXEConfigGroupOn, 1);
    QXESetFlag(config, QXEConfigWordNsgmls, QXEConfigGroupOn, 1);
    EXPECT_EQ(QXEOpenValidatorOptions(0, config, QXEOptionsLinkCheckingPage), 1);
    EXPECT_EQ(ok.seen, 1);
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn), 0);
    EXPECT_EQ(QXEGetIntegerEZ(config, QXEConfigIntSlowResponseMs), 3000);
    EXPECT_EQ(messages(page), 1) << "HTML Tidy's messages are dropped; the engine's own missing doctype stays";
    const std::string saved = readFile(file);
    EXPECT_NE(saved.find("flag.1029=0\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("int.4018=3000\n"), std::string::npos) << saved;
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordPHP, QXEConfigGroupOn), 1) << "the PHP group stays on";
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordJSLint, QXEConfigGroupOn), 1) << "the JSLint group stays on";
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordNsgmls, QXEConfigGroupOn), 1) << "a disabled group's setting is kept";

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

// Browser > Options > Path Mapping > Path Mapping Options...: the options open on the mappings,
// which are added and removed there; a row that is not a mapping is refused; the mappings saved
// map the preview's address and the root-relative links of the folder's pages.
TEST_F(EngineDialogs, ThePathMappingPageAddsAndRemovesMappings)
{
    const std::string site = folder.dir.path() + "/site";
    ASSERT_EQ(QXESetStringW(config, QXEConfigTextPathMappings, u"/srv/old|http://old.example/\n"), 0);
    std::string problem;
    int rowsShown = -1;
    WhenShown ok("QxeValidatorOptionsDialog", [&](QWidget* dialog) {
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("pages"));
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("pathMapping")) << "the page asked for";
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("mappings"));
        ASSERT_NE(table, nullptr);
        rowsShown = table->rowCount();
        EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("/srv/old"));
        EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("http://old.example/"));
        table->setCurrentCell(0, 0);
        click(dialog->findChild<QPushButton*>(QStringLiteral("removeMapping")));
        click(dialog->findChild<QPushButton*>(QStringLiteral("addMapping")));
        ASSERT_EQ(table->rowCount(), 1);
        table->item(0, 0)->setText(QString::fromStdString(site));
        table->item(0, 1)->setText(QStringLiteral("ftp://127.0.0.1/"));
        click(button(dialog, QDialogButtonBox::Ok));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("mappingProblem"));
        problem = label->isVisible() ? label->text().toStdString() : std::string();
        EXPECT_TRUE(dialog->isVisible()) << "still open";
        table->item(0, 1)->setText(QStringLiteral("http://127.0.0.1:8080/"));
        click(button(dialog, QDialogButtonBox::Ok));
    });
    EXPECT_EQ(QXEOpenValidatorOptions(0, config, QXEOptionsPathMappingPage), 1);
    EXPECT_EQ(ok.seen, 1);
    EXPECT_EQ(rowsShown, 1);
    EXPECT_EQ(problem, "Not saved: Mapping 1: the address must be a web address (http:// or https://).");
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextPathMappings)), site + "|http://127.0.0.1:8080/\n");
    EXPECT_NE(readFile(file).find("text.7120=" + site + "|http://127.0.0.1:8080/\\n\n"), std::string::npos)
        << readFile(file);
    EXPECT_EQ(u8(QXEGetString5W(QXEPathToUrl, u16(site + "/docs/p02.html").c_str())), "http://127.0.0.1:8080/docs/p02.html");
    std::filesystem::create_directories(site + "/docs");
    const int64_t results = validateFile(config, folder.dir.write("site/docs/page.html", "<p><a href=\"/p01.html\">p</a>\n"));
    EXPECT_EQ(u8(QXEGetString8W(results, QXEAbsoluteLink, u"/p01.html")), "file://" + site + "/p01.html");
}

// The date and time page: both pictures edited, an empty one refused with its reason, the chosen
// ones in the configuration and its file (a backslash escaped on its way there, kept as written).
TEST_F(EngineDialogs, TheDateAndTimePageEditsBothPictures)
{
    std::string problem, shown;
    WhenShown ok("QxeValidatorOptionsDialog", [&](QWidget* dialog) {
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("pages"));
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("dateTime")) << "the page asked for";
        auto* time = dialog->findChild<QLineEdit*>(QStringLiteral("text7013"));
        auto* date = dialog->findChild<QLineEdit*>(QStringLiteral("text7014"));
        ASSERT_TRUE(time && date);
        shown = time->text().toStdString() + " " + date->text().toStdString();
        date->setText(QString());
        click(button(dialog, QDialogButtonBox::Ok));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("pictureProblem"));
        problem = label->isVisible() ? label->text().toStdString() : std::string();
        EXPECT_TRUE(dialog->isVisible()) << "still open";
        date->setText(QStringLiteral("d mmmm\\yyyy"));
        time->setText(QStringLiteral("h:nn am/pm"));
        click(button(dialog, QDialogButtonBox::Ok));
    });
    EXPECT_EQ(QXEOpenValidatorOptions(0, config, QXEOptionsDateTimePage), 1);
    EXPECT_EQ(ok.seen, 1);
    EXPECT_EQ(shown, "hh:nn:ss yyyy-mm-dd");
    EXPECT_EQ(problem, "Not saved: a date or time format cannot be empty.");
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextTimeFormat)), "h:nn am/pm");
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextDateFormat)), "d mmmm\\yyyy");
    EXPECT_NE(readFile(file).find("text.7014=d mmmm\\\\yyyy\n"), std::string::npos) << readFile(file);
}

// The link page takes the connections to the user's own hosts, one a line; a line that is not a
// host and a number is said and nothing is saved until it is mended.
TEST_F(EngineDialogs, TheLinkPageTakesConnectionsToTheUsersHosts)
{
    std::string problem;
    WhenShown ok("QxeValidatorOptionsDialog", [&](QWidget* dialog) {
        auto* hosts = dialog->findChild<QPlainTextEdit*>(QStringLiteral("text%1").arg(QXEConfigTextLinkHostConnections));
        ASSERT_NE(hosts, nullptr);
        EXPECT_TRUE(hosts->toPlainText().isEmpty()) << "none by default";
        hosts->setPlainText(QStringLiteral("intranet.example 10\n127.0.0.1:8080 many"));
        click(button(dialog, QDialogButtonBox::Ok));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("hostConnectionsProblem"));
        problem = label->isVisible() ? label->text().toStdString() : std::string();
        EXPECT_TRUE(dialog->isVisible()) << "still open";
        hosts->setPlainText(QStringLiteral("intranet.example 10\n\n127.0.0.1:8080  4"));
        click(button(dialog, QDialogButtonBox::Ok));
    });
    EXPECT_EQ(QXEOpenValidatorOptions(0, config, QXEOptionsLinkCheckingPage), 1);
    EXPECT_EQ(ok.seen, 1);
    EXPECT_EQ(problem, "Not saved: \"127.0.0.1:8080 many\" is not a host and a number of connections from 1 to 64.");
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextLinkHostConnections)), "intranet.example 10\n\n127.0.0.1:8080  4");
    EXPECT_NE(readFile(file).find("text.7121=intranet.example 10\\n\\n127.0.0.1:8080  4\n"), std::string::npos)
        << readFile(file);
}

// Options > Configuration Editor > Load...: the file chosen is loaded and named from then on; one
// that is not a configuration is said and changes nothing; Cancel loads nothing.
TEST_F(EngineDialogs, LoadAsksForTheConfigurationFile)
{
    const std::string other = folder.dir.write("Other.qxecfg", "# Validator engine settings 1\nflag.1004=131072\nint.4020=9\n");
    WhenShown load("QxeFileDialog", choose(other));
    EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoadChosen), 1);
    EXPECT_EQ(load.seen, 1);
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextFile)), other);
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordNetwork, QXEConfigOffline), 1);
    EXPECT_EQ(QXEGetIntegerEZ(config, QXEConfigIntMaxErrors), 9);

    const std::string bad = folder.dir.write("Bad.qxecfg", "not a configuration\n");
    std::string said;
    WhenShown refused("QxeFileDialog", choose(bad));
    WhenShown told("QxeTellDialog", [&](QWidget* dialog) {
        said = static_cast<QMessageBox*>(dialog)->text().toStdString();
        click(static_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok));
    });
    EXPECT_LT(QXEHTMLConfiguration(0, config, QXEConfigOpLoadChosen), 0);
    EXPECT_EQ(told.seen, 1);
    EXPECT_NE(said.find("is not a validator configuration file"), std::string::npos) << said;
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextFile)), other) << "unchanged";
    EXPECT_EQ(QXEGetIntegerEZ(config, QXEConfigIntMaxErrors), 9);

    WhenShown cancel("QxeFileDialog", [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoadChosen), 0);
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextFile)), other);
}

// Help > About: the versions and licences; the update check is asked for with its button.
TEST_F(EngineDialogs, AboutShowsTheVersionsAndAsksForTheUpdateCheck)
{
    // The program's version and edition, as the editor hands them over at its start.
    QXESetString3W(QXEGlobalTextEditorVersion, u"22.0300");
    QXESetString3W(QXEGlobalTextEditionName, u"Orvane");
    std::string text;
    WhenShown update("QxeAboutDialog", [&](QWidget* dialog) {
        text = dialog->findChild<QLabel*>(QStringLiteral("about"))->text().toStdString();
        click(dialog->findChild<QPushButton*>(QStringLiteral("checkForUpdates")));
    });
    EXPECT_EQ(QXEDisplayMessage(0, QXEDialogAbout, 1), 1);
    EXPECT_EQ(text.rfind("Quillmark Orvane 22.0300\n", 0), 0u) << text;
    EXPECT_EQ(text.find("2.2.0"), std::string::npos) << "no version the program does not announce: " << text;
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
