// File > New from Template: the submenu lists the user's templates, then the program's, sorted
// without regard to case, a name ending in "-" placing a separator, a "More" submenu only when that
// folder has templates; a chosen template opens as an unchanged Untitled document of its kind, not
// validated and not in the recent lists; the older document types show the HTML5 tip; Refresh
// reads the folders again. The program ships its own templates.
#include "DocumentTabsTestSupport.h"

#include "KyWindowTips.h"
#include "interfaceclass.h"

#include <QAction>
#include <QMenu>

#include <filesystem>
#include <fstream>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

class TipForm : public TQMVQEForm, public KyWindowTips {
public:
    TipForm() { KySetMainWindowRoles(KyMainWindowRoles::of(this)); }
    void showTipOnForm(const char16_t*, unsigned int bit) override { tips.push_back(bit); }
    void showStartupTips(unsigned int) override {}
    std::vector<unsigned int> tips;
};

class Templates : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        tipForm = new TipForm();
        form.reset(tipForm);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        idle(1);
        user = sandbox.sandbox.root / "user-templates";
        all = sandbox.sandbox.root / "program-templates";
        fs::create_directories(user);
        fs::create_directories(all);
        program->runtime.userTemplateFolder.setString(KyWide::fromUtf8(user.string()).c_str());
        program->runtime.programTemplateFolder.setString(KyWide::fromUtf8(all.string()).c_str());
    }
    static void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    QMenu* menu() { return form->commands().menu(u"FileNewFromTemplate"); }
    std::vector<std::string> items(QMenu* shown)
    {
        std::vector<std::string> out;
        for (QAction* item : shown->actions()) out.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        return out;
    }
    std::vector<std::string> opened()
    {
        Q_EMIT menu()->aboutToShow();
        return items(menu());
    }
    QAction* item(QMenu* shown, const std::string& text)
    {
        for (QAction* action : shown->actions())
            if (action->text().toStdString() == text) return action;
        return nullptr;
    }
    TipForm* tipForm = nullptr;
    fs::path user, all;
};

TEST_F(Templates, TheSubmenuListsTheFoldersInOrderWithSeparators)
{
    for (const char* name : {"Zed.txt", "mine.txt", "Aa-.txt", "notes.md"}) write(user / name, "x");
    for (const char* name : {"robots.txt", "PHP.txt", "XHTML 1.0 Strict.txt", "JavaScript.txt", "Footer-.txt"})
        write(all / name, "x");
    fs::create_directories(all / "More");
    // The user's "Aa-" and the program's "Footer-" are separators where their names sort.
    EXPECT_EQ(opened(), (std::vector<std::string>{"Blank Document", "-", "-", "mine", "Zed", "-", "-", "JavaScript",
                                                  "PHP", "robots", "XHTML 1.0 Strict", "-", "Refresh", "Quick Help"}));
    EXPECT_EQ(item(menu(), "robots")->statusTip().toStdString(), "New robots.txt file using \"robots.txt\" as a template.");
    EXPECT_EQ(item(menu(), "PHP")->statusTip().toStdString(), "New document using \"PHP.txt\" as a template.");

    // Built once: a new template shows after Refresh, and a "More" folder with templates adds its submenu.
    write(all / "More" / "Extra.txt", "x");
    fs::remove(user / "Zed.txt");
    EXPECT_NE(item(menu(), "Zed"), nullptr) << "not read again at each opening";
    item(menu(), "Refresh")->trigger();
    opened();
    EXPECT_EQ(item(menu(), "Zed"), nullptr);
    QAction* more = item(menu(), "More");
    ASSERT_TRUE(more && more->menu());
    EXPECT_EQ(items(more->menu()), (std::vector<std::string>{"Extra", "-"}));
}

TEST_F(Templates, AChosenTemplateOpensAsAnUnchangedUntitledDocumentOfItsKind)
{
    write(all / "robots.txt", "User-agent: *\n");
    write(all / "PHP.txt", "<?php ?>\n");
    write(all / "JavaScript.txt", "let x;\n");
    write(user / "HTML 4.01 Page.txt", "<p>old</p>\n");
    write(user / "Page.txt", "<p>page</p>\n");
    opened();
    struct Case {
        const char* name;
        int kind;
        const char* text;
    };
    const Case cases[] = {
        {"robots", 39, "User-agent: *\n"},
        {"PHP", fileinfoclass::KindPHP, "<?php ?>\n"},
        {"JavaScript", fileinfoclass::KindJavaScript, "let x;\n"},
        {"Page", fileinfoclass::KindHTML, "<p>page</p>\n"},
    };
    const size_t recent = program->interfaceRecord->recentFiles.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item(menu(), c.name)->trigger();
        fileinfoclass* document = form->getActiveFileInfoClassPtr();
        ASSERT_TRUE(document);
        EXPECT_FALSE(document->localFile);
        EXPECT_EQ(u8(document->editDoc->text()), c.text);
        EXPECT_FALSE(document->editDoc->isModified()) << "no save question on close";
        EXPECT_EQ(document->results, -1) << "not validated";
        if (c.kind != fileinfoclass::KindHTML) {
            EXPECT_EQ(document->getFileType(), c.kind);
        }
    }
    EXPECT_EQ(program->interfaceRecord->recentFiles.size(), recent);
    EXPECT_TRUE(tipForm->tips.empty());
    item(menu(), "HTML 4.01 Page")->trigger();
    EXPECT_EQ(tipForm->tips, std::vector<unsigned int>{0x1000u});
}

// One robots entry: "robots.txt.txt" beside "robots.txt" is the same template, and the user's own
// takes the place of the program's.
TEST_F(Templates, RobotsIsListedOnce)
{
    write(all / "robots.txt", "x");
    write(all / "robots.txt.txt", "x");
    write(all / "PHP.txt", "x");
    EXPECT_EQ(opened(), (std::vector<std::string>{"Blank Document", "-", "PHP", "robots", "-", "Refresh", "Quick Help"}));
    write(user / "robots.txt.txt", "mine");
    item(menu(), "Refresh")->trigger();
    EXPECT_EQ(opened(), (std::vector<std::string>{"Blank Document", "-", "robots.txt", "-", "PHP", "-", "Refresh",
                                                  "Quick Help"}));
}

// A template named with "&" shows its name, not an access key, and opens its own text.
TEST_F(Templates, ATemplateNameWithAnAmpersandShowsAsItself)
{
    write(user / "R&D.txt", "<p>r and d</p>\n");
    write(user / "Q&&A.txt", "<p>q and a</p>\n");
    EXPECT_EQ(opened(),
              (std::vector<std::string>{"Blank Document", "-", "Q&&&&A", "R&&D", "-", "Refresh", "Quick Help"}));
    item(menu(), "R&&D")->trigger();
    ASSERT_NE(form->getActiveFileInfoClassPtr(), nullptr);
    EXPECT_EQ(u8(form->getActiveFileInfoClassPtr()->editDoc->text()), "<p>r and d</p>\n");
}

TEST_F(Templates, TheProgramShipsItsOwnTemplates)
{
    const std::u16string shipped = KyWide::fromUtf8(std::string(QM_TEST_DATA) + "/../../documents/NewTemplates");
    EXPECT_EQ(KyFileFeature::loadTemplateNames(shipped),
              (std::vector<std::u16string>{u"CSS", u"HTML5 Page", u"JavaScript", u"Other-", u"PHP", u"robots"}));
    EXPECT_TRUE(KyFileFeature::loadTemplateNames(u"/no/such/folder").empty());
}

}  // namespace

QM_GUI_TEST_MAIN()
