// Find in Files over a folder on disk, on a real tree and the real dialog offscreen: a text with
// and without case, a regular expression and a bad one, the file-name filter, a binary file and
// folders that cannot be read noted and left out, Stop while the worker holds a file, the match
// limit; and in the window: Ctrl+Shift+F opens the dialog on the document's folder and Enter on a
// match opens its file with the caret at the match.
#include "DocumentTabsTestSupport.h"

#include "KyEdit.h"
#include "KyFindInFilesDialog.h"
#include "KySearchFeature.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

class FindInFiles : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        tree = sandbox.sandbox.root / "tree";
        write("one.html", "<p>alpha</p>\n<p>Beta gamma</p>\r\nbeta\n");
        write("b/two.css", "body {}\n.beta { color: red }\n");
        write("c/three.txt", "beta\n");
        write("twice.md", "x\r\rbeta and BETA\r\n");   // a lone CR ends a line too
        write("bin.html", std::string("beta\0\x01\x02 beta", 12));
    }
    void TearDown() override
    {
        if (fs::exists(tree / "locked")) ::chmod((tree / "locked").c_str(), 0755);
        DocumentTabsTest::TearDown();
    }
    void write(const std::string& name, const std::string& text)
    {
        fs::create_directories((tree / name).parent_path());
        std::ofstream(tree / name, std::ios::binary) << text;
    }
    // The dialog's fields set as a user sets them, Find clicked, and the end waited for.
    KyFolderSearch::Summary find(KyFindInFilesDialog& dialog, const QString& text, const QString& filter,
                                 bool regex = false, bool matchCase = false)
    {
        bool done = false;
        KyFolderSearch::Summary summary;
        dialog.onFinished = [&](const KyFolderSearch::Summary& s) {
            summary = s;
            done = true;
        };
        dialog.findChild<QLineEdit*>("FolderEdit")->setText(QString::fromStdString(tree.string()));
        dialog.findChild<QLineEdit*>("FilterEdit")->setText(filter);
        dialog.findChild<QLineEdit*>("FindText")->setText(text);
        dialog.findChild<QCheckBox*>("RegularExpression")->setChecked(regex);
        dialog.findChild<QCheckBox*>("CaseSensitive")->setChecked(matchCase);
        dialog.findChild<QPushButton*>("FindButton")->click();
        EXPECT_TRUE(mwtest::runUntil([&] { return done; }, 20000)) << "the search never ended";
        return summary;
    }
    static std::set<std::string> matches(KyFindInFilesDialog& dialog)
    {
        std::set<std::string> out;
        auto* list = dialog.findChild<QTreeWidget*>("ResultList");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.insert(list->topLevelItem(i)->text(0).toStdString() + ":" + list->topLevelItem(i)->text(1).toStdString());
        return out;
    }
    static std::string notes(KyFindInFilesDialog& dialog)
    {
        std::string out;
        auto* list = dialog.findChild<QListWidget*>("NoteList");
        for (int i = 0; i < list->count(); ++i) out += list->item(i)->text().toStdString() + "\n";
        return out;
    }
    static std::string status(KyFindInFilesDialog& dialog)
    {
        return dialog.findChild<QLabel*>("StatusLabel")->text().toStdString();
    }

    fs::path tree;
};

TEST_F(FindInFiles, TextCaseRegularExpressionAndFilterOverATree)
{
    KyFindInFilesDialog dialog(nullptr);
    dialog.show();
    const struct {
        const char* text;
        const char* filter;
        bool regex, matchCase;
        std::set<std::string> found;
    } cases[] = {
        {"beta", "*.html;*.css", false, false, {"one.html:2", "one.html:3", "b/two.css:2"}},
        {"Beta", "*.html;*.css", false, true, {"one.html:2"}},
        {"^be.a$", "*.html *.css", true, false, {"one.html:3"}},
        {".beta {", "*.css", false, false, {"b/two.css:2"}},          // regular-expression marks taken as text
        {"beta", "*.TXT", false, false, {"c/three.txt:1"}},           // the filter ignores case
        {"beta", "", false, false, {"one.html:2", "one.html:3", "b/two.css:2", "c/three.txt:1", "twice.md:3"}},
        {"a$", "*.md", true, false, {"twice.md:3"}},                  // $ at the line's end, before CR LF
        {"BETA", "*.md", false, true, {"twice.md:3"}},
        {"delta", "", false, false, {}},
    };
    for (const auto& c : cases) {
        const KyFolderSearch::Summary summary = find(dialog, c.text, c.filter, c.regex, c.matchCase);
        EXPECT_EQ(summary.outcome, KyFolderSearch::Outcome::Finished) << c.text;
        EXPECT_EQ(matches(dialog), c.found) << c.text << " in " << c.filter;
        EXPECT_EQ(summary.matches, c.found.size()) << c.text;
        EXPECT_NE(status(dialog).find(std::to_string(c.found.size()) + " match"), std::string::npos) << status(dialog);
    }
    // The binary page is named with the reason and never searched.
    find(dialog, "beta", "*.html");
    EXPECT_EQ(matches(dialog), (std::set<std::string>{"one.html:2", "one.html:3"}));
    EXPECT_NE(notes(dialog).find("bin.html: binary file, not searched"), std::string::npos) << notes(dialog);
    EXPECT_TRUE(dialog.findChild<QListWidget*>("NoteList")->isVisible());
}

// Each label's access key leads to its field; none shows its "&".
TEST_F(FindInFiles, EachLabelsAccessKeyLeadsToItsField)
{
    KyFindInFilesDialog dialog(nullptr);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const struct {
        Qt::Key key;
        const char* field;
    } keys[] = {{Qt::Key_T, "FindText"}, {Qt::Key_F, "FolderEdit"}, {Qt::Key_N, "FilterEdit"}};
    for (const auto& k : keys) {
        QTest::keyClick(&dialog, k.key, Qt::AltModifier);
        EXPECT_TRUE(mwtest::runUntil([&] { return dialog.focusWidget() == dialog.findChild<QLineEdit*>(k.field); }, 5000))
            << k.field;
    }
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().contains(QLatin1Char('&'))) {
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
    }
}

TEST_F(FindInFiles, ABadPatternOrAMissingFolderIsSaidAndSearchesNothing)
{
    KyFindInFilesDialog dialog(nullptr);
    const KyFolderSearch::Summary bad = find(dialog, "be(", "", true);
    EXPECT_EQ(bad.outcome, KyFolderSearch::Outcome::BadPattern);
    EXPECT_NE(status(dialog).find("The regular expression is not valid"), std::string::npos) << status(dialog);
    EXPECT_TRUE(matches(dialog).empty());

    tree = tree / "gone";
    const KyFolderSearch::Summary missing = find(dialog, "beta", "");
    EXPECT_EQ(missing.outcome, KyFolderSearch::Outcome::NoFolder);
    EXPECT_NE(status(dialog).find("There is no folder"), std::string::npos) << status(dialog);
}

// A folder that cannot be read and a link that leads nowhere are noted; the rest is searched.
TEST_F(FindInFiles, FoldersThatCannotBeReadAreNotedAndPassed)
{
    write("locked/x.html", "beta\n");
    ASSERT_EQ(::chmod((tree / "locked").c_str(), 0), 0);
    fs::create_directory_symlink(tree / "loop", tree / "loop");   // a link to itself
    fs::create_directory_symlink(tree, tree / "b" / "up");         // back up the tree: walked once
    KyFindInFilesDialog dialog(nullptr);
    const KyFolderSearch::Summary summary = find(dialog, "beta", "*.html;*.css");
    EXPECT_EQ(summary.outcome, KyFolderSearch::Outcome::Finished);
    EXPECT_NE(notes(dialog).find("loop: cannot be read"), std::string::npos) << notes(dialog);
    std::set<std::string> expected{"one.html:2", "one.html:3", "b/two.css:2"};
    if (::geteuid() == 0)
        expected.insert("locked/x.html:1");   // root reads every folder
    else
        EXPECT_NE(notes(dialog).find("locked: folder cannot be read"), std::string::npos) << notes(dialog);
    EXPECT_EQ(matches(dialog), expected);
}

// Stop while the worker holds its first file: the search ends there, the window never waited.
TEST_F(FindInFiles, StopEndsTheSearchBetweenFiles)
{
    for (int i = 0; i < 40; ++i) write("many/f" + std::to_string(100 + i) + ".html", "beta\n");
    std::mutex lock;
    std::condition_variable changed;
    bool held = false, released = false;
    KyFindInFilesDialog dialog(nullptr);
    dialog.beforeFile = [&](const std::u16string&) {
        std::unique_lock<std::mutex> guard(lock);
        if (held) return;
        held = true;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
    };
    // However the test ends, the worker is let go before the dialog waits for it.
    struct Release {
        std::function<void()> go;
        ~Release() { go(); }
    } release{[&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            released = true;
        }
        changed.notify_all();
    }};
    bool done = false;
    KyFolderSearch::Summary summary;
    dialog.onFinished = [&](const KyFolderSearch::Summary& s) {
        summary = s;
        done = true;
    };
    dialog.findChild<QLineEdit*>("FolderEdit")->setText(QString::fromStdString(tree.string()));
    dialog.findChild<QLineEdit*>("FilterEdit")->setText("*.html");
    dialog.findChild<QLineEdit*>("FindText")->setText("beta");
    dialog.findChild<QPushButton*>("FindButton")->click();
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return held; }));
    }
    // The window is live while the worker is held: its buttons answer.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("FindButton")->isEnabled());
    dialog.findChild<QPushButton*>("StopButton")->click();
    release.go();
    ASSERT_TRUE(mwtest::runUntil([&] { return done; }, 20000));
    EXPECT_EQ(summary.outcome, KyFolderSearch::Outcome::Stopped);
    EXPECT_LE(summary.filesSearched, 1u);
    EXPECT_NE(status(dialog).find("Stopped."), std::string::npos) << status(dialog);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("FindButton")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("StopButton")->isEnabled());
}

// On a large tree the list stops at the limit and says so; a huge file is not read; the notes
// stop at their own limit.
TEST_F(FindInFiles, TheMatchesStopAtTheLimitAndHugeFilesAreLeftOut)
{
    std::string lines;
    for (int i = 0; i < 50; ++i) lines += "beta " + std::to_string(i) + "\n";
    write("many.html", lines);
    write("huge.html", std::string(2048, 'x') + "beta\n");
    KyFolderSearch::Limits limits;
    limits.maxMatches = 10;
    limits.batch = 3;
    limits.maxFileBytes = 1024;
    limits.maxNotes = 2;
    KyFindInFilesDialog dialog(nullptr, limits);
    const KyFolderSearch::Summary summary = find(dialog, "beta", "many.html;huge.html");
    EXPECT_EQ(summary.outcome, KyFolderSearch::Outcome::LimitReached);
    EXPECT_EQ(dialog.findChild<QTreeWidget*>("ResultList")->topLevelItemCount(), 10);
    EXPECT_NE(status(dialog).find("Stopped at 10 matches"), std::string::npos) << status(dialog);
    EXPECT_NE(notes(dialog).find("huge.html: larger than the size limit"), std::string::npos) << notes(dialog);

    // The notes are bounded too: past their limit they are only counted.
    for (int i = 0; i < 5; ++i) write("blobs/b" + std::to_string(i) + ".bin", std::string("\0beta", 5));
    const KyFolderSearch::Summary binaries = find(dialog, "beta", "*.bin");
    EXPECT_EQ(binaries.outcome, KyFolderSearch::Outcome::Finished);
    EXPECT_EQ(dialog.findChild<QListWidget*>("NoteList")->count(), 2);
    EXPECT_EQ(binaries.notesNotListed, 3u);
    EXPECT_NE(status(dialog).find("3 more left out and not listed"), std::string::npos) << status(dialog);
}

// Ctrl+Shift+F in the window opens the dialog on the current document's folder; Enter on a match
// opens its file at the match.
TEST_F(FindInFiles, TheWindowsKeyOpensTheDialogAndEnterOpensTheMatchAtItsLine)
{
    makeShownForm();
    const std::u16string page = writeDocument("page.html", "<p>first</p>\n");
    writeDocument("other.html", "<p>one</p>\n<p>two</p>\n  <p>needle here</p>\n");
    storeLastOpenFiles({{page, -1}});
    idle(1);
    ASSERT_EQ(tabs(1)->count(), 1);

    QAction* action = form->actions.find(u"SearchFindInFiles");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    form->LMDEdit1->setFocus();
    QTest::keyClick(form->LMDEdit1, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    KyFindInFilesDialog* dialog = form->search().findInFilesDialog();
    ASSERT_TRUE(mwtest::runUntil([&] { return dialog->isVisible(); }, 5000));
    const fs::path docs = sandbox.sandbox.root / "docs";
    EXPECT_EQ(dialog->findChild<QLineEdit*>("FolderEdit")->text().toStdString(), docs.string());

    bool done = false;
    dialog->onFinished = [&](const KyFolderSearch::Summary&) { done = true; };
    dialog->findChild<QLineEdit*>("FindText")->setText("needle");
    dialog->findChild<QPushButton*>("FindButton")->click();
    ASSERT_TRUE(mwtest::runUntil([&] { return done; }, 20000));
    auto* list = dialog->findChild<QTreeWidget*>("ResultList");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(tabs(1)->count(), 2);
    fileinfoclass* opened = form->getActiveFileInfoClassPtr();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(KyWide::toUtf8(opened->path.c_str()), (docs / "other.html").string());
    int64_t start = 0, end = 0;
    form->LMDEdit1->selectionOffsets(start, end);
    const std::string text = "<p>one</p>\n<p>two</p>\n  <p>needle here</p>\n";
    EXPECT_EQ(start, static_cast<int64_t>(text.find("needle")));
    EXPECT_EQ(KyEdit::getCursorLineNumber(form->LMDEdit1), 2);
    // Enter opened the match; it did not start the search again.
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

}  // namespace

QM_GUI_TEST_MAIN()
