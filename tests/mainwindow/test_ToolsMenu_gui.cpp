// The Tools menu in the real window against the spy engine (which runs the stand-in engine): each
// document tool's item runs its engine tool on the current document as one major change that one
// undo takes back; the conversion of a picked file; the profile menus built from the engine's
// names, rebuilt only when they change or after Reload Profiles, with the current profile checked
// in both menus; and the enabling of the tools for empty and read-only documents.
#include "MainWindowTestSupport.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyResultsViews.h"
#include "KyStatusBar.h"
#include "KyTidyProfiles.h"
#include "KyToolsFeature.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "toolsclass.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <iterator>

using namespace coretest;
using coretest::WhenShown;

namespace {

class ToolsMenu : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (realEngine) program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
        showForm();
        if (HasFatalFailure()) return;
        if (!realEngine) bindSpy();
        program->runtime.startupComplete = 1;
    }
    fileinfoclass* open(const std::string& name, const std::string& text)
    {
        const std::string path = sandbox.sandbox.path("home") + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0) << name;
        return form->getActiveFileInfoClassPtr();
    }
    std::u16string text() { return form->getActiveFileInfoClassPtr()->editDoc->text(); }
    QAction* item(const char16_t* name) { return form->actions.find(name); }
    QMenu* menu(const char* name) { return form->findChild<QMenu*>(QString::fromLatin1(name)); }
    void opened(QMenu* shown) { Q_EMIT shown->aboutToShow(); }
    std::string status() { return form->HTMLStatusBar->panelText(3).toStdString(); }
    // Where the calls a check looks at begin.
    void mark() { firstCall = spy.callCount(); }
    // The spy's calls with that text in them since the mark.
    std::vector<std::string> callsWith(const std::string& part)
    {
        std::vector<std::string> found;
        for (int64_t i = firstCall; i < spy.callCount(); ++i) {
            const std::string call = spy.call(i);
            if (call.find(part) != std::string::npos) found.push_back(call);
        }
        return found;
    }
    // The engine's next answers to the profile names and hints (then no more profiles).
    void scriptProfiles(const std::vector<std::pair<const char16_t*, const char16_t*>>& profiles)
    {
        for (const auto& [name, hint] : profiles) {
            spy.scriptText("QXEGetString2W", QXEConfigTidyProfileName, name, 1);
            spy.scriptText("QXEGetString2W", QXEConfigTidyProfileHint, hint, 1);
        }
        spy.scriptText("QXEGetString2W", QXEConfigTidyProfileName, nullptr, 1);
    }
    // The profile items of a menu: caption, hint and check.
    static std::vector<std::string> profileItems(QMenu* shown)
    {
        std::vector<std::string> out;
        for (QAction* action : shown->actions())
            if (action->statusTip().startsWith(QStringLiteral("Profile hint: ")))
                out.push_back(action->text().toStdString() + "|" + action->statusTip().toStdString() + "|"
                              + (action->isChecked() ? "checked" : "-"));
        return out;
    }
    static std::vector<std::string> captions(QMenu* shown)
    {
        std::vector<std::string> out;
        for (QAction* action : shown->actions())
            out.push_back(action->isSeparator() ? "-" : action->objectName().toStdString() + ":" + action->text().toStdString());
        return out;
    }

    int64_t firstCall = 0;
    bool realEngine = false;
};

// The same window with the engine library itself.
class ToolsMenuRealEngine : public ToolsMenu {
protected:
    ToolsMenuRealEngine() { realEngine = true; }
};

struct ToolCase {
    const char16_t* item;
    int tool;
    const char* source;
    const char16_t* result;   // the document afterwards
    const char* status;
};

const ToolCase ToolCases[] = {
    {u"ToolsLowercase", QXEJobTypeLowercase, "<P CLASS=\"a\">Hi</P>\n", u"<p class=\"a\">Hi</p>\n",
     "Lowercase processing completed successfully."},
    {u"ToolsUppercase", QXEJobTypeUppercase, "<p class=\"a\">Hi</p>\n", u"<P CLASS=\"a\">Hi</P>\n",
     "Uppercase processing completed successfully."},
    {u"ToolsStrip", QXEJobTypeStrip, "<p>Hi <b>there</b></p>\n", u"Hi there\n", "Strip processing completed successfully."},
    {u"ToolsQuote", QXEJobTypeQuote, "<p class=a id=b>Hi</p>\n", u"<p class=\"a\" id=\"b\">Hi</p>\n",
     "2 attribute values quoted or changed."},
    {u"ToolsTemplate", QXEJobTypeTemplate, "<p>Hi</p>\n", u"<p>Hi</p>\n", "Template did not change anything."},
};

TEST_F(ToolsMenu, EachToolItemRunsItsEngineToolAsOneMajorChange)
{
    for (const ToolCase& c : ToolCases) {
        SCOPED_TRACE(KyWide::toUtf8(c.item));
        fileinfoclass* before = open("tool" + std::to_string(c.tool) + ".html", c.source);
        const std::u16string original = text();
        mark();
        ASSERT_TRUE(item(c.item)->isEnabled());
        item(c.item)->trigger();
        EXPECT_EQ(callsWith(", 5001, " + std::to_string(c.tool) + ")").size(), 1u);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(status(), std::string("<b><font color=\"#008000\">") + c.status + "</font></b>");
        if (original == c.result) {
            EXPECT_EQ(form->getActiveFileInfoClassPtr(), before);   // nothing changed: the record stays
            continue;
        }
        EXPECT_NE(form->getActiveFileInfoClassPtr(), before);
        item(u"EditUndoLastMajorChange")->trigger();
        EXPECT_EQ(form->getActiveFileInfoClassPtr(), before);
        EXPECT_EQ(text(), original);
    }
}

TEST_F(ToolsMenu, PrettyPrintItemsChooseTheDialogByTheirSender)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"ToolsTidy", QXEJobTypeTidyAsk},
        {u"ToolsTidyNoDialog", QXEJobTypeTidy},
        {u"TidyWithDialogBtn", QXEJobTypeTidyAsk},
        {u"TidyNoDialogBtn", QXEJobTypeTidy},
    };
    open("tidy.html", "<!DOCTYPE html><title>t</title><p>x\n");
    for (const auto& [name, tool] : cases) {
        SCOPED_TRACE(KyWide::toUtf8(name));
        mark();
        item(name)->trigger();
        const std::vector<std::string> types = callsWith(", 5001, ");
        ASSERT_EQ(types.size(), 1u);
        EXPECT_NE(types[0].find(", 5001, " + std::to_string(tool) + ")"), std::string::npos) << types[0];
    }
}

TEST_F(ToolsMenu, ConvertRunsOnThePickedFileAndRemembersIt)
{
    open("page.html", "<p>x</p>\n");
    const std::string folder = sandbox.sandbox.path("home");
    const std::string picked = folder + "/legacy.txt";
    std::ofstream(picked, std::ios::binary) << "one\r\ntwo\r\n";
    program->toolSettings->lastToolFile.setString(KyWide::fromUtf8(folder + "/before.txt").c_str());
    KyFakeDialogs dialogs;
    KyFakeDialogs::Answer answer;
    answer.files = {KyWide::fromUtf8(picked)};
    answer.filterIndex = 3;
    dialogs.script.push_back(answer);
    // The engine's format dialog proposes UTF-8 and line feeds; Convert takes them.
    std::string asked;
    const auto answered = mwtest::answerDialog(QStringLiteral("ConvertFormatDialog"), [&](QDialog& dialog) {
        asked = dialog.findChild<QLabel*>(QStringLiteral("FileLabel"))->text().toStdString();
        dialog.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    });
    item(u"ToolsConvert")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(asked, "Convert \"" + picked + "\" to:");

    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, u"Select File to Convert");
    EXPECT_EQ(dialogs.requests[0].folder, KyWide::fromUtf8(folder));
    EXPECT_EQ(dialogs.requests[0].fileName, u"before.txt");
    EXPECT_FALSE(dialogs.requests[0].multiple);
    std::ifstream in(picked, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\ntwo\n");
    EXPECT_EQ(KyWide::toUtf8(program->toolSettings->lastToolFile.c_str()), picked);

    // The next conversion proposes the file and the type chosen last; a cancel runs nothing.
    mark();
    item(u"ToolsConvert")->trigger();
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[1].fileName, u"legacy.txt");
    EXPECT_EQ(dialogs.requests[1].filterIndex, 3);
    EXPECT_TRUE(callsWith("QXERunJob").empty());
}

TEST_F(ToolsMenu, ProfileMenusAreBuiltFromTheEngineAndOnlyRebuiltOnChange)
{
    open("page.html", "<p>x</p>\n");
    KyTidyProfiles& profiles = form->tools().profiles;
    scriptProfiles({{u"Default", u"Keeps the layout"}, {u"Strict", u""}});
    opened(menu("ToolsTidyProfilesSubmenu"));
    const std::vector<std::string> expected = {"Default|Profile hint: Keeps the layout|-",
                                               "Strict|Profile hint: (not available)|-"};
    EXPECT_EQ(profileItems(menu("ToolsTidyProfilesSubmenu")), expected);
    EXPECT_EQ(profileItems(menu("TidyBtn")), expected);
    EXPECT_EQ(captions(menu("ToolsTidyProfilesSubmenu")),
              (std::vector<std::string>{":Default", ":Strict", "-", "TidyReloadProfiles:Reload Profiles"}));
    // In the button's menu the profiles stand before the separator of its Help item.
    EXPECT_EQ(captions(menu("TidyBtn")),
              (std::vector<std::string>{"TidyWithDialogBtn:Pretty Print/Fix Dialog...\tCtrl+F11",
                                        "TidyNoDialogBtn:Pretty Print/Fix\tCtrl+F12", ":Default", ":Strict", "-",
                                        "TidyReloadProfiles:Reload Profiles", "-", "TidyHelpBtn:Help"}));
    EXPECT_EQ(profiles.builds(), 1);

    // The same names again: the menus stay; choosing Strict makes it the engine's current profile,
    // checked in both menus at the next opening.
    scriptProfiles({{u"Default", u"Keeps the layout"}, {u"Strict", u""}});
    opened(menu("TidyBtn"));
    EXPECT_EQ(profiles.builds(), 1);
    mark();
    menu("TidyBtn")->actions()[3]->trigger();
    EXPECT_EQ(callsWith("QXESetStringW").size(), 1u);
    EXPECT_NE(callsWith("QXESetStringW")[0].find(", 7092, \"Strict\")"), std::string::npos);
    scriptProfiles({{u"Default", u"Keeps the layout"}, {u"Strict", u""}});
    opened(menu("ToolsTidyProfilesSubmenu"));
    const std::vector<std::string> strict = {"Default|Profile hint: Keeps the layout|-",
                                             "Strict|Profile hint: (not available)|checked"};
    EXPECT_EQ(profileItems(menu("ToolsTidyProfilesSubmenu")), strict);
    EXPECT_EQ(profileItems(menu("TidyBtn")), strict);
    EXPECT_EQ(profiles.builds(), 1);

    // A changed list rebuilds; Reload Profiles asks the engine to reload and rebuilds even when the
    // names stay the same.
    scriptProfiles({{u"Default", u"Keeps the layout"}});
    opened(menu("ToolsTidyProfilesSubmenu"));
    EXPECT_EQ(profiles.builds(), 2);
    EXPECT_EQ(profileItems(menu("TidyBtn")).size(), 1u);
    mark();
    menu("ToolsTidyProfilesSubmenu")->actions().back()->trigger();
    EXPECT_EQ(callsWith("QXEHTMLConfiguration").size(), 1u);
    EXPECT_NE(callsWith("QXEHTMLConfiguration")[0].find(", 2097152)"), std::string::npos);
    scriptProfiles({{u"Default", u"Keeps the layout"}});
    opened(menu("ToolsTidyProfilesSubmenu"));
    EXPECT_EQ(profiles.builds(), 3);
    // The button's menu holds one set of added items, whatever the number of rebuilds.
    EXPECT_EQ(captions(menu("TidyBtn")).size(), 7u);
}

TEST_F(ToolsMenu, ToolsAreEnabledOnlyForADocumentWithTextThatCanChange)
{
    struct Case {
        const char* text;
        bool readOnly;
        bool tools;
    };
    const Case cases[] = {
        {"<p>x</p>\n", false, true},
        {"  \n\t\n", false, false},
        {"<p>x</p>\n", true, false},
    };
    const char16_t* tools[] = {u"ToolsTidy",  u"ToolsTidyNoDialog", u"ToolsLowercase", u"ToolsUppercase",
                               u"ToolsStrip", u"ToolsTemplate",     u"ToolsQuote"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.readOnly ? " read-only" : ""));
        fileinfoclass* document = open("enable" + std::to_string(++n) + ".html", c.text);
        document->editDoc->setReadOnly(c.readOnly);
        for (const char16_t* name : tools)
            item(name)->setEnabled(!c.tools);
        opened(menu("Tools1"));
        for (const char16_t* name : tools)
            EXPECT_EQ(item(name)->isEnabled(), c.tools) << KyWide::toUtf8(name);
        // The idle pass agrees, so the tools' keys follow too.
        for (const char16_t* name : tools)
            item(name)->setEnabled(!c.tools);
        idle(3);
        for (const char16_t* name : tools)
            EXPECT_EQ(item(name)->isEnabled(), c.tools) << KyWide::toUtf8(name);
    }
    // Without an outside editor configured its item is hidden once the menu has opened.
    EXPECT_FALSE(item(u"EditWithUltraEdit")->isVisible());
}

}  // namespace
// The engine's own profiles fill both menus; the one chosen is the engine's current profile, and
// HTML Tidy runs with its options.
TEST_F(ToolsMenuRealEngine, TheEnginesProfilesFillTheMenusAndTidyRunsWithTheChosenOne)
{
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    opened(menu("ToolsTidyProfilesSubmenu"));
    const std::vector<std::string> items = profileItems(menu("ToolsTidyProfilesSubmenu"));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].substr(0, items[0].find('|')), "Default");
    EXPECT_EQ(items[3].substr(0, items[3].find('|')), "XHTML");
    EXPECT_EQ(items[3].find("(not available)"), std::string::npos) << "the profile's own hint: " << items[3];
    EXPECT_EQ(profileItems(menu("TidyBtn")), items) << "the button's drop-down lists the same";

    QAction* xhtml = nullptr;
    for (QAction* action : menu("ToolsTidyProfilesSubmenu")->actions())
        if (action->text() == QStringLiteral("XHTML")) xhtml = action;
    ASSERT_NE(xhtml, nullptr);
    xhtml->trigger();
    const int64_t configuration = program->runtime.getEditorConfiguration();
    EXPECT_EQ(KyWide::toUtf8(QXEGetStringW(configuration, QXEConfigTextTidyProfile)), "XHTML");
    opened(menu("ToolsTidyProfilesSubmenu"));
    EXPECT_NE(profileItems(menu("ToolsTidyProfilesSubmenu"))[3].find("|checked"), std::string::npos);

    open("tidy.html", "<!DOCTYPE html>\n<title>t</title>\n<p>one<br>two\n");
    item(u"ToolsTidyNoDialog")->trigger();
    EXPECT_NE(text().find(u"<br />"), std::u16string::npos) << KyWide::toUtf8(text());
    EXPECT_NE(text().find(u"xmlns=\"http://www.w3.org/1999/xhtml\""), std::u16string::npos);
}

// After HTML Tidy rewrites a document the messages of the old text go (their lines name other text),
// from the lists and the Message Window; undoing it asks once and brings the old version back with
// its messages and their counts.
TEST_F(ToolsMenuRealEngine, TidyDropsTheOldMessagesAndItsUndoAsksOnce)
{
    open("tidy.html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>T</title>\n</head>\n<body>\n<p>one\n"
                      "<p>two<b>three</p>\n<img src=\"x.png\">\n<p>four<i>five</p>\n</body>\n</html>\n");
    const std::u16string before = text();
    KyResultsViews& views = form->resultsWindow->views;
    QTest::keyClick(form->LMDEdit1, Qt::Key_F6);
    const int rows = views.resultsList->model()->rowCount();
    ASSERT_GE(rows, 3);
    ASSERT_NE(status().find(" error"), std::string::npos) << status();
    const std::string counted = status();  // the accessibility tab's error counts too
    ASSERT_FALSE(views.messageEdit->text().isEmpty()) << "the first message shows";

    item(u"ToolsTidyNoDialog")->trigger();
    ASSERT_NE(text(), before);
    EXPECT_EQ(views.resultsList->model()->rowCount(), 0) << "no message of the old text stays";
    EXPECT_TRUE(views.messageEdit->text().isEmpty()) << views.messageEdit->text().toStdString();
    EXPECT_NE(status().find("HTML Tidy processing completed successfully."), std::string::npos) << status();

    sandbox.boxes.answer(IDYES);
    QTest::keyClick(form->LMDEdit1, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u) << "one question";
    EXPECT_EQ(KyWide::toUtf8(sandbox.boxes.boxes[0].mainInstruction), "Undo the last major change or tool?");
    EXPECT_EQ(text(), before);
    EXPECT_EQ(views.resultsList->model()->rowCount(), rows);
    EXPECT_EQ(status(), counted);

    // A version edited after it came in asks before those edits go.
    item(u"ToolsTidyNoDialog")->trigger();
    QTest::keyClicks(form->LMDEdit1, QStringLiteral("x"));
    sandbox.boxes.answer(IDNO);
    form->actions.find(u"EditUndoLastMajorChange")->trigger();
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(KyWide::toUtf8(sandbox.boxes.boxes[1].mainInstruction), "Undo and lose changes?");
    EXPECT_NE(text(), before);
}

// Before HTML Tidy runs on a document that is not HTML the engine asks; No leaves it as it was.
TEST_F(ToolsMenuRealEngine, TidyOnADocumentThatIsNotHtmlAsksFirst)
{
    open("notes.txt", "<p>one\n");
    const std::u16string before = text();
    std::string question;
    WhenShown no("QxeAskDialog", [&question](QWidget* box) {
        question = static_cast<QMessageBox*>(box)->text().toStdString();
        QTest::mouseClick(static_cast<QMessageBox*>(box)->button(QMessageBox::No), Qt::LeftButton);
    });
    item(u"ToolsTidy")->trigger();
    EXPECT_EQ(no.seen, 1);
    EXPECT_NE(question.find("Run HTML Tidy on it anyway?"), std::string::npos) << question;
    EXPECT_EQ(text(), before);
    EXPECT_NE(status().find("Processing not done."), std::string::npos) << status();

    WhenShown yes("QxeAskDialog", [](QWidget* box) {
        QTest::mouseClick(static_cast<QMessageBox*>(box)->button(QMessageBox::Yes), Qt::LeftButton);
    });
    item(u"ToolsTidy")->trigger();
    EXPECT_EQ(yes.seen, 1);
    EXPECT_NE(text().find(u"<p>one</p>"), std::u16string::npos) << KyWide::toUtf8(text());
}

// The document tools and Save with the engine itself: the file keeps its line ends (mixed ones
// too) and its final line break, only what the tool is for changes, and after HTML Tidy the
// declaration names the code page Save writes.
TEST_F(ToolsMenuRealEngine, ToolsAndSaveKeepLineEndsAndTheDeclaration)
{
    std::string lowerLf, upperLf;
    for (int i = 0; i < 12; ++i) {
        lowerLf += "<p>line " + std::to_string(i) + "</p>\n";
        upperLf += "<P>line " + std::to_string(i) + "</P>\n";
    }
    const struct {
        const char16_t* item;
        std::string before, after;
    } cases[] = {
        {u"ToolsLowercase", upperLf, lowerLf},
        {u"ToolsQuote", "<p class=a>x</p>\r\n<p id=b>y</p>\r\n", "<p class=\"a\">x</p>\r\n<p id=\"b\">y</p>\r\n"},
        {u"ToolsUppercase", "<p>a</p>\r\n<b>b</b>\n<i>c</i>", "<P>a</P>\r\n<B>b</B>\n<I>c</I>"},
        // A tag library's names, template syntax and PHP (with a "?>" in a string) stay as written.
        {u"ToolsUppercase", "<c:forEach var=\"i\"><p {{ Attrs }}><?php echo \"?><b>\"; ?></p></c:forEach>\n",
         "<c:forEach var=\"i\"><P {{ Attrs }}><?php echo \"?><b>\"; ?></P></c:forEach>\n"},
        // So do a framework's names, template text and the svg element's attributes.
        {u"ToolsLowercase", "<template><MyComponent @customEvent=\"h\"/><P v-if=\"a\">{{ \"<B>\" }}</P><SVG viewBox=\"0 0 1 1\"/></template>\n",
         "<template><MyComponent @customEvent=\"h\"/><p v-if=\"a\">{{ \"<B>\" }}</p><svg viewBox=\"0 0 1 1\"/></template>\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(KyWide::toUtf8(c.item));
        const std::string name = "ends" + std::to_string(n++) + ".html";
        fileinfoclass* before = open(name, c.before);
        ASSERT_NE(before, nullptr);
        item(c.item)->trigger();
        fileinfoclass* after = form->getActiveFileInfoClassPtr();
        ASSERT_NE(after, before) << "the tool made a new version";
        ASSERT_EQ(form->file().saveFileTab(nullptr, after, nullptr, 0), 0);
        std::ifstream saved(sandbox.sandbox.path("home") + "/" + name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), c.after);
    }

    const std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>T</title></head>\n"
                             "<body><p>caf\xe9</p></body></html>\n";
    fileinfoclass* tidied = open("tidy1252.html", page);
    ASSERT_NE(tidied, nullptr);
    item(u"ToolsTidyNoDialog")->trigger();
    ASSERT_EQ(form->file().saveFileTab(nullptr, form->getActiveFileInfoClassPtr(), nullptr, 0), 0);
    std::ifstream saved(sandbox.sandbox.path("home") + "/tidy1252.html", std::ios::binary);
    const std::string after(std::istreambuf_iterator<char>(saved), {});
    EXPECT_NE(after.find("<p>caf\xe9</p>"), std::string::npos) << after;
    EXPECT_NE(after.find("charset=\"windows-1252\""), std::string::npos) << after;
    EXPECT_EQ(after.find("utf-8"), std::string::npos) << after;
    EXPECT_EQ(after.find('\r'), std::string::npos) << "line feeds, as the file had";
}

// Tools > Convert with the engine's own format dialog: a page declared EUC-JP is read as EUC-JP; a
// file another program changes while the dialog is open keeps that change, and the status says why.
TEST_F(ToolsMenuRealEngine, ConvertReadsTheDeclaredEncodingAndKeepsAFileChangedMeanwhile)
{
    open("page.html", "<p>x</p>\n");
    const std::string folder = sandbox.sandbox.path("home");
    const std::string euc = "<meta charset=\"EUC-JP\"><p>\xc6\xfc\xcb\xdc\xb8\xec</p>\n";
    const std::string utf8 = "<meta charset=\"utf-8\"><p>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e</p>\n";
    const std::string theirs = "<p>their change</p>\n";
    auto fileText = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const struct {
        const char* what;
        bool changedMeanwhile;
        std::string after, status;
    } cases[] = {
        {"converted", false, utf8, "Convert processing completed successfully."},
        {"changed while the dialog was open", true, theirs,
         "was changed by another program while the tool ran: the tool's output, made from the text read before, "
         "was not written, and the file keeps that change."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string picked = folder + "/legacy" + std::to_string(n++) + ".html";
        std::ofstream(picked, std::ios::binary) << euc;
        KyFakeDialogs dialogs;
        KyFakeDialogs::Answer answer;
        answer.files = {KyWide::fromUtf8(picked)};
        dialogs.script.push_back(answer);
        const auto answered = mwtest::answerDialog(QStringLiteral("ConvertFormatDialog"), [&](QDialog& dialog) {
            if (c.changedMeanwhile) std::ofstream(picked, std::ios::binary | std::ios::trunc) << theirs;
            dialog.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
        });
        item(u"ToolsConvert")->trigger();
        EXPECT_TRUE(*answered);
        EXPECT_EQ(fileText(picked), c.after);
        EXPECT_NE(status().find(c.status), std::string::npos) << status();
    }
}

QM_GUI_TEST_MAIN()
