// The shell panels: a filter entry's patterns ("desc (patterns)"), the controls made only for a
// panel that is shown, the stored folder and filter applied, and a double click opening every
// selected file (a folder is gone into instead); the column widths kept in the settings; the lists
// following changes on disk only with the dynamic refresh option, Refresh reading them always.
#include "DocumentTabsTestSupport.h"

#include "interfaceclass.h"

#include "KySettingsStore.h"
#include "KyShellPanels.h"
#include "KyViewLayout.h"
#include "KyWindowHelpers.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

#include <filesystem>
#include <fstream>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

// Each entry goes through filterPatterns, which returns whether it found patterns and fills the
// list it is given; both results are checked, so a refused entry must also leave the list empty.
TEST(ShellFilters, TheTextBetweenTheParenthesesGivesThePatterns)
{
    struct Case {
        const char16_t* entry;
        bool ok;
        QStringList patterns;
    };
    // The list runs from the first opening parenthesis to the last closing one, which keeps the
    // inner pair in "notes (old).txt". Semicolons and commas both separate, and blanks around a
    // pattern or after the closing parenthesis are dropped: "( *.a ; *.b ) " gives "*.a" and
    // "*.b". Without a closing parenthesis, or with nothing between the two, the entry is refused.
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
        // A fresh list for every entry, so that patterns of an earlier case cannot be taken for
        // this one's result.
        QStringList patterns;
        EXPECT_EQ(KyShellPanels::filterPatterns(c.entry, patterns), c.ok) << u8(std::u16string(c.entry));
        EXPECT_EQ(patterns, c.patterns) << u8(std::u16string(c.entry));
    }
}

// The folder on disk and the interface record are prepared before the window is made, and the
// tests then show the panels they need themselves. Row counts in the tests rest on the four
// entries made here: one folder and three files.
class ShellPanels : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        folder = sandbox.sandbox.root / "site";
        fs::create_directories(folder / "sub");
        for (const char* name : {"a.html", "b.html", "c.txt"}) std::ofstream(folder / name) << "<p>" << name << "</p>";
        // Shell 1 is expected to open in this stored folder; Shell 2 has none and falls back to
        // the home directory.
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
        // QFileSystemModel reads folders in the background, so the rows arrive while events are
        // processed and have to be waited for. The root index is asked for anew on each round, so
        // the count follows the list if it is given another root. False means the rows did not
        // come in time.
        return mwtest::runUntil(
            [&] { return shell.files->rowCount(shell.list->rootIndex()) == rows; }, 5000);
    }
    // The row is looked up by its full path, so the result does not depend on the sort order of
    // the list.
    QModelIndex row(int number, const char* name)
    {
        KyShellPanels::Panel& shell = shells().panel(number);
        return shell.files->index(QString::fromStdString((folder / name).string()));
    }
    fs::path folder;
};

TEST_F(ShellPanels, OnlyAShownPanelGetsItsControls)
{
    // A null tree is the sign that the panel's controls have not been made yet.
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
    // The width is polled, since the dock gets its final size only as layout events are handled.
    EXPECT_TRUE(mwtest::runUntil([&] { return shell.dock->width() >= smallest; }, 5000)) << shell.dock->width();
    const QString name = QStringLiteral("a.html");
    // Measured in the list's own font, so the check holds for whatever font and scale the test
    // runs with.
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
    // "*.*" reaches the model as "*", because as a wildcard "*.*" would hide names without a dot.
    EXPECT_EQ(shell.files->nameFilters(), QStringList{"*"});
    ASSERT_TRUE(listed(1, 4)) << "sub, a.html, b.html, c.txt";
    const int html = shell.filters->findText(QStringLiteral("HTML Files (*.htm;*.html;*.xht;*.?html;*.shtm;*.tpl)"));
    // findText gives -1 for a missing entry, and 0 is the entry already chosen; only a higher
    // index makes the next line a real change.
    ASSERT_GT(html, 0);
    shell.filters->setCurrentIndex(html);
    EXPECT_EQ(program->interfaceRecord->shellListFileFilter, html);
    // c.txt drops out, leaving sub, a.html and b.html.
    ASSERT_TRUE(listed(1, 3));
    // All files again, because c.txt needs a row to be selected below.
    shell.filters->setCurrentIndex(0);
    ASSERT_TRUE(listed(1, 4));

    QItemSelectionModel* selection = shell.list->selectionModel();
    selection->select(row(1, "a.html"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(row(1, "c.txt"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The signal is emitted directly, as mouse clicks would alter the selection. It names only
    // c.txt, yet a.html must open too.
    Q_EMIT shell.list->doubleClicked(row(1, "c.txt"));
    std::vector<std::string> paths;
    for (size_t i = 0; i < KyGetMainWindowTabs()->documentRecords()->size(); ++i)
        if (KyGetMainWindowTabs()->documentRecords()->at(i)->localFile) paths.push_back(u8(KyGetMainWindowTabs()->documentRecords()->at(i)->path));
    // Sorted because the order in which the files open is not part of the check.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{(folder / "a.html").string(), (folder / "c.txt").string()}));

    // A folder is gone into.
    selection->clearSelection();
    selection->select(row(1, "sub"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Q_EMIT shell.list->doubleClicked(row(1, "sub"));
    EXPECT_EQ(shells().selectedFolder(1).toStdString(), (folder / "sub").string());
}

TEST_F(ShellPanels, AWidenedColumnIsStoredAndComesBack)
{
    form->commands().find(u"ViewShell1")->trigger();
    KyShellPanels::Panel& shell = shells().panel(1);
    ASSERT_NE(shell.list, nullptr);
    ASSERT_TRUE(listed(1, 4));
    // An offset from the current width, so a column left at its default cannot pass.
    const int wide = shell.list->header()->sectionSize(0) + 77;
    shell.list->header()->resizeSection(0, wide);
    shell.list->header()->setSortIndicator(1, Qt::DescendingOrder);
    const std::string kept = KyWide::toUtf8(program->interfaceRecord->shellList1ColumnWidths.c_str());
    // rfind with position 0 tests for a prefix. The -2 is the size column, index 1, counted from
    // one and negative for descending.
    EXPECT_EQ(kept.rfind("1,7,-2,", 0), 0u) << kept << ": seven values, the size column descending first";
    // The commas on both sides keep the width from matching inside a longer number, as 177 would
    // in 1770.
    EXPECT_NE(kept.find("," + std::to_string(wide) + ","), std::string::npos) << kept;
    ASSERT_TRUE(program->writeToRegistry());
    KySettingsValue value;
    ASSERT_TRUE(KySettingsStore::forUser()->readValue(
        HKEY_CURRENT_USER, u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface", u"ShellList1ColumnWidths", value));
    EXPECT_EQ(KyWide::toUtf8(value.text), kept);

    // Refresh keeps them; a panel made anew reads them back.
    form->commands().find(u"ViewRefreshShellWindows")->trigger();
    EXPECT_EQ(shell.list->header()->sectionSize(0), wide);
    EXPECT_EQ(KyWide::toUtf8(program->interfaceRecord->shellList1ColumnWidths.c_str()), kept);
    // Set before Shell 2 is shown, since its controls are made at that moment and take their
    // widths from the record.
    program->interfaceRecord->shellList2ColumnWidths.setString(program->interfaceRecord->shellList1ColumnWidths.c_str());
    form->commands().find(u"ViewShell2")->trigger();
    ASSERT_NE(shells().panel(2).list, nullptr);
    EXPECT_EQ(shells().panel(2).list->header()->sectionSize(0), wide);
}

TEST_F(ShellPanels, ListsFollowTheDiskOnlyWithDynamicRefresh)
{
    // Cleared before the panel is shown, so its models start out without watching the disk.
    program->interfaceRecord->flags2 &= ~interfaceclass::Flags2ShellAutoRefresh;
    form->commands().find(u"ViewShell1")->trigger();
    KyShellPanels::Panel& shell = shells().panel(1);
    ASSERT_NE(shell.list, nullptr);
    ASSERT_TRUE(listed(1, 4));
    EXPECT_TRUE(shell.files->testOption(QFileSystemModel::DontWatchForChanges));
    EXPECT_TRUE(shell.folders->testOption(QFileSystemModel::DontWatchForChanges));
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Refresh reads the folder.
    std::ofstream(folder / "d.html") << "<p>d</p>";
    form->commands().find(u"ViewRefreshShellWindows")->trigger();
    EXPECT_TRUE(listed(1, 5)) << "Refresh reads the folder again";
    EXPECT_EQ(shells().selectedFolder(1).toStdString(), folder.string());
    // Refresh must read the folder once without leaving the watching switched on.
    EXPECT_TRUE(shell.files->testOption(QFileSystemModel::DontWatchForChanges));

    // The option turned on (as the Editor Options dialog's OK does): new files show by themselves.
    program->interfaceRecord->flags2 |= interfaceclass::Flags2ShellAutoRefresh;
    // Applies the changed flag to the panel already open, whose models are kept; e.html is written
    // only afterwards, with no Refresh, so its row can come only from watching.
    form->updateView(0);
    EXPECT_FALSE(shell.files->testOption(QFileSystemModel::DontWatchForChanges));
    std::ofstream(folder / "e.html") << "<p>e</p>";
    EXPECT_TRUE(listed(1, 6)) << "the list follows the folder";
}

}  // namespace

QM_GUI_TEST_MAIN()
