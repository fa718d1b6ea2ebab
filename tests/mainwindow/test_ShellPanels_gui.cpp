// The shell panels: a filter entry's patterns ("desc (patterns)"), the controls made only for a
// panel that is shown, the stored folder and filter applied, and a double click opening every
// selected file (a folder is gone into instead).
#include "DocumentTabsTestSupport.h"

#include "interfaceclass.h"

#include "KyShellPanels.h"
#include "KyViewLayout.h"
#include "KyWindowHelpers.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFileSystemModel>
#include <QTreeView>

#include <filesystem>
#include <fstream>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

TEST(ShellFilters, TheTextBetweenTheParenthesesGivesThePatterns)
{
    struct Case {
        const char16_t* entry;
        bool ok;
        QStringList patterns;
    };
    const Case cases[] = {
        {u"HTML Files (*.htm;*.html;*.xht)", true, {"*.htm", "*.html", "*.xht"}},
        {u"All Files (*.*)", true, {"*.*"}},
        {u"XML Files (*.xml,*.xsd)", true, {"*.xml", "*.xsd"}},
        {u"Spaced ( *.a ; *.b ) ", true, {"*.a", "*.b"}},
        {u"Text (notes (old).txt)", true, {"notes (old).txt"}},
        {u"No patterns", false, {}},
        {u"Unclosed (*.x", false, {}},
        {u"Empty ()", false, {}},
    };
    for (const Case& c : cases) {
        QStringList patterns;
        EXPECT_EQ(KyShellPanels::filterPatterns(c.entry, patterns), c.ok) << u8(std::u16string(c.entry));
        EXPECT_EQ(patterns, c.patterns) << u8(std::u16string(c.entry));
    }
}

class ShellPanels : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        folder = sandbox.sandbox.root / "site";
        fs::create_directories(folder / "sub");
        for (const char* name : {"a.html", "b.html", "c.txt"}) std::ofstream(folder / name) << "<p>" << name << "</p>";
        program->interfaceRecord->selectedFolder.setString(KyWide::fromUtf8(folder.string()).c_str());
        program->interfaceRecord->shellListFileFilter = 0;
        makeShownForm();
        idle(1);
    }
    KyShellPanels& shells() { return form->file().shellPanels(); }
    // Waits until the panel's list shows that many rows.
    bool listed(int number, int rows)
    {
        KyShellPanels::Panel& shell = shells().panel(number);
        return mwtest::runUntil(
            [&] { return shell.files->rowCount(shell.list->rootIndex()) == rows; }, 5000);
    }
    QModelIndex row(int number, const char* name)
    {
        KyShellPanels::Panel& shell = shells().panel(number);
        return shell.files->index(QString::fromStdString((folder / name).string()));
    }
    fs::path folder;
};

TEST_F(ShellPanels, OnlyAShownPanelGetsItsControls)
{
    EXPECT_EQ(shells().panel(1).tree, nullptr);
    EXPECT_EQ(shells().panel(2).tree, nullptr);
    form->commands().find(u"ViewShell2")->trigger();
    EXPECT_TRUE(form->Shell2DockablePanelSPX->isVisible());
    EXPECT_NE(program->interfaceRecord->flags4 & interfaceclass::Flags4Shell2, 0u);
    EXPECT_NE(shells().panel(2).tree, nullptr);
    EXPECT_EQ(shells().panel(1).tree, nullptr);
    EXPECT_EQ(shells().selectedFolder(2).toStdString(), fs::path(QDir::homePath().toStdString()).string())
        << "Shell 2 has no stored folder";
}

// A panel opens wide enough for its folders and a file's whole name beside them.
TEST_F(ShellPanels, AShownPanelIsWideEnoughForAName)
{
    form->commands().find(u"ViewShell1")->trigger();
    KyShellPanels::Panel& shell = shells().panel(1);
    ASSERT_NE(shell.list, nullptr);
    ASSERT_TRUE(listed(1, 4));
    const int smallest = KyDPI::scale(form.get(), KyShellPanels::SmallestShownWidth);
    EXPECT_TRUE(mwtest::runUntil([&] { return shell.dock->width() >= smallest; }, 5000)) << shell.dock->width();
    const QString name = QStringLiteral("a.html");
    const int needed = shell.list->fontMetrics().horizontalAdvance(name);
    EXPECT_TRUE(mwtest::runUntil([&] { return shell.list->viewport()->width() > needed + 40; }, 5000))
        << shell.list->viewport()->width();
}

TEST_F(ShellPanels, ADoubleClickOpensEverySelectedFile)
{
    form->commands().find(u"ViewShell1")->trigger();
    KyShellPanels::Panel& shell = shells().panel(1);
    ASSERT_NE(shell.list, nullptr);
    EXPECT_EQ(shells().selectedFolder(1).toStdString(), folder.string());
    // The stored filter (the first entry, all files), then HTML files only (folders always show).
    ASSERT_EQ(shell.filters->currentText().toStdString(), "All Files (*.*)");
    EXPECT_EQ(shell.files->nameFilters(), QStringList{"*"});
    ASSERT_TRUE(listed(1, 4)) << "sub, a.html, b.html, c.txt";
    const int html = shell.filters->findText(QStringLiteral("HTML Files (*.htm;*.html;*.xht;*.?html;*.shtm;*.tpl)"));
    ASSERT_GT(html, 0);
    shell.filters->setCurrentIndex(html);
    EXPECT_EQ(program->interfaceRecord->shellListFileFilter, html);
    ASSERT_TRUE(listed(1, 3));
    shell.filters->setCurrentIndex(0);
    ASSERT_TRUE(listed(1, 4));

    QItemSelectionModel* selection = shell.list->selectionModel();
    selection->select(row(1, "a.html"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(row(1, "c.txt"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Q_EMIT shell.list->doubleClicked(row(1, "c.txt"));
    std::vector<std::string> paths;
    for (size_t i = 0; i < KyGetMainWindowTabs()->documentRecords()->size(); ++i)
        if (KyGetMainWindowTabs()->documentRecords()->at(i)->localFile) paths.push_back(u8(KyGetMainWindowTabs()->documentRecords()->at(i)->path));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{(folder / "a.html").string(), (folder / "c.txt").string()}));

    // A folder is gone into.
    selection->clearSelection();
    selection->select(row(1, "sub"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Q_EMIT shell.list->doubleClicked(row(1, "sub"));
    EXPECT_EQ(shells().selectedFolder(1).toStdString(), (folder / "sub").string());
}

}  // namespace

int main(int argc, char** argv)
{
    return runGuiTests(argc, argv);
}
