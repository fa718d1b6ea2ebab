// The recent files and folders: an opened file goes to the front once (one file under two names
// once, names differing in case twice), at most 15; the File menu and the Open button list them with
// a Clear item; a click reopens, with Shift through the encoding dialog; the folder menus list the
// folders alphabetically at each opening and open or save there; clearing asks first.
#include "DocumentTabsTestSupport.h"

#include "KyFakeServices.h"
#include "TFileEncodingDlg.h"
#include "interfaceclass.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWindow>

#include <filesystem>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

// Opens files through the shown window and checks the two stores of the interface record,
// recentFiles and recentFolders, together with the menus built from them. Opening a tab feeds both
// stores, and updateAllReopenLists feeds them without a tab. The menus are read and clicked by
// caption. A folder menu is filled when it is about to show, so it must be read with the popup
// event before one of its items is looked up.
class RecentLists : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        makeShownForm();
        idle(1);
        // Cleared only after the window is up and an idle pass has run, so that nothing entered
        // during the start is counted by a test.
        recent().clear();
        folders().clear();
    }
    void TearDown() override
    {
        // The runner is static and outlives the fixture, and the one set below refers to a test's
        // local variable; left in place, it would be called with a dangling reference.
        TFileEncodingDlg::modalRunner = nullptr;
        DocumentTabsTest::TearDown();
    }
    // A reference to the live list, so clearing it or setting an option acts on what the window
    // uses.
    StringArrayStore& recent() { return program->interfaceRecord->recentFiles; }
    StringArrayStore& folders() { return program->interfaceRecord->recentFolders; }
    static std::vector<std::string> entries(const StringArrayStore& list)
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < list.size(); ++i) out.push_back(u8(*list.getStrStorePtr(static_cast<long long>(i))));
        return out;
    }
    // The menu's items as they read (separators "-"), after its popup event.
    std::vector<std::string> items(const char16_t* name, bool open = false)
    {
        QMenu* menu = form->commands().menu(name);
        // Sends the signal an opening menu sends, without putting a popup on the screen.
        if (open) Q_EMIT menu->aboutToShow();
        std::vector<std::string> out;
        for (QAction* item : menu->actions()) out.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        return out;
    }
    QAction* item(const char16_t* menu, const std::string& text)
    {
        // Matches the raw caption, so a path is found only if it has no "&", which captions carry
        // doubled. The result is null when nothing matches.
        for (QAction* action : form->commands().menu(menu)->actions())
            if (action->text().toStdString() == text) return action;
        return nullptr;
    }
    std::string open(const std::string& name)
    {
        // The path is returned in UTF-8, the form in which entries() and items() give theirs.
        const std::u16string path = writeDocument(name, "<p>" + name + "</p>");
        form->file().addNewFileTab(path.c_str());
        return u8(path);
    }
    KyFakeDialogs dialogs;
    // Stands in for the keyboard, so a test can hold Shift without a key event.
    KyFakeKeyState keys;
};

TEST_F(RecentLists, EachFileOnceMostRecentFirstAtMostFifteen)
{
    const std::string a = open("a.html");
    const std::string b = open("b.html");
    // The list is b, a at this point; reporting a again moves it to the front without a second
    // entry, and its code page 1252 is kept as option 0.
    form->file().updateAllReopenLists(KyWide::fromUtf8(a).c_str(), 1252, 0);
    EXPECT_EQ(entries(recent()), (std::vector<std::string>{a, b}));
    EXPECT_EQ(recent().getIntOption(0, 0), 1252);
    // Another name of a's file replaces it; a name differing in case is another file.
    const fs::path link = fs::path(a).parent_path() / "link.html";
    // The link gives a's file a second path. The entry stays single and takes the newest name.
    fs::create_symlink(a, link);
    form->file().updateAllReopenLists(KyWide::fromUtf8(link.string()).c_str(), -1, 0);
    EXPECT_EQ(entries(recent()), (std::vector<std::string>{link.string(), b}));
    // Needs a file system that tells upper and lower case apart; otherwise B.html and b.html would
    // be one file.
    const std::string upper = open("B.html");
    EXPECT_EQ(entries(recent()), (std::vector<std::string>{upper, link.string(), b}));

    // The sixteenth file pushes the oldest out; its folder stays.
    fs::create_directories(sandbox.sandbox.root / "docs" / "sub");
    // Three entries and thirteen more make sixteen, so b.html drops out in this loop and link.html
    // is last. The file opened after it pushes link.html out and leaves B.html at the end.
    for (int i = 0; i < 13; ++i) open("sub/f" + std::to_string(i) + ".html");
    ASSERT_EQ(recent().size(), 15u);
    EXPECT_EQ(entries(recent()).back(), link.string());
    open("sub/last.html");
    ASSERT_EQ(recent().size(), 15u);
    EXPECT_EQ(entries(recent()).back(), upper) << "b.html went";
    // All these files lie in two folders, docs and docs/sub; docs comes last because sub was used
    // more recently.
    EXPECT_EQ(entries(folders()).size(), 2u);
    EXPECT_EQ(entries(folders()).back(), fs::path(a).parent_path().string());
}

TEST_F(RecentLists, TheMenusListTheFilesAndAClickReopens)
{
    EXPECT_EQ(items(u"FileRecentFiles"), std::vector<std::string>{}) << "no entries, no Clear item";
    const std::string a = open("a.html");
    const std::string b = open("b.html");
    const std::vector<std::string> expected{b, a, "-", "Clear Recent Files List"};
    EXPECT_EQ(items(u"FileRecentFiles"), expected);
    std::vector<std::string> button = items(u"FileOpenBtn");
    // Guards the end() - 4 below: the last four items are the two files, the separator and the
    // Clear item.
    ASSERT_GE(button.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(button.end() - 4, button.end()), expected) << "after the button's own items";
    EXPECT_EQ(item(u"FileRecentFiles", a)->statusTip().toStdString(), "Open \"" + a + "\".");

    form->file().closeAllFiles(KyFileFeature::CloseAllWithoutAsking);
    // Entry 1 is a.html, since b.html was opened later. The code page is set before the click so
    // that the reopening has to use it.
    recent().setIntOption(1, 0, 1252);
    item(u"FileRecentFiles", a)->trigger();
    ASSERT_NE(form->getActiveFileInfoClassPtr(), nullptr);
    EXPECT_EQ(u8(form->getActiveFileInfoClassPtr()->path), a);
    EXPECT_EQ(form->getActiveFileInfoClassPtr()->sourceCodePage, 1252) << "the stored code page";

    // With Shift: the encoding dialog with that file and its code page.
    form->file().closeAllFiles(KyFileFeature::CloseAllWithoutAsking);
    keys.held = Qt::ShiftModifier;
    std::vector<std::u16string> proposed;
    // Takes the place of the modal dialog: it notes the proposed files and answers as Cancel
    // would, so nothing waits for a user.
    TFileEncodingDlg::modalRunner = [&](TFileEncodingDlg& dialog) {
        proposed = dialog.openFiles;
        return static_cast<int>(QDialog::Rejected);
    };
    item(u"FileRecentFiles", b)->trigger();
    EXPECT_EQ(proposed, std::vector<std::u16string>{KyWide::fromUtf8(b)});
    EXPECT_EQ(form->getActiveFileInfoClassPtr()->localFile, false) << "cancelled: nothing opened";
}

// What a menu item or a tab shows of its caption: "&&" is one "&", a single "&" marks the access key.
std::string shownCaption(const QString& caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the "&" and takes the next character as it is: "R&&D" gives "R&D", "&File" gives
        // "File", and a single "&" at the very end stays.
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out.toStdString();
}

// Names with "&" show as themselves wherever they become captions: the tab, the recent files and
// folders menus, and the window title (where "[*]" would be Qt's modified mark).
TEST_F(RecentLists, NamesWithAmpersandsShowAsThemselves)
{
    // An "&" inside, doubled, in front and at the end, a name without one, and one with Qt's "[*]"
    // mark.
    const char* names[] = {"R&D.html", "a&&b.html", "&first.html", "last&.html", "plain.html", "x[*]&y.html"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = open(name);
        QTabBar* row = tabs(1);
        const QString tab = row->tabText(row->currentIndex());
        EXPECT_EQ(shownCaption(tab), name);
        // No letter may be left marked as an access key, which would react to Alt as well as being
        // underlined.
        EXPECT_TRUE(QKeySequence::mnemonic(tab).isEmpty()) << tab.toStdString();
        QAction* recentItem = nullptr;
        for (QAction* action : form->commands().menu(u"FileRecentFiles")->actions())
            if (action->statusTip() == QStringLiteral("Open \"%1\".").arg(QString::fromStdString(path)))
                recentItem = action;
        ASSERT_NE(recentItem, nullptr);
        EXPECT_EQ(shownCaption(recentItem->text()), path);
        EXPECT_TRUE(QKeySequence::mnemonic(recentItem->text()).isEmpty());
        ASSERT_NE(form->windowHandle(), nullptr);
        // Read from the native window handle, because windowTitle() would return the text with
        // Qt's "[*]" handling not yet applied.
        EXPECT_EQ(form->windowHandle()->title().toStdString().rfind(path, 0), 0u)
            << form->windowHandle()->title().toStdString();
    }
    // The folder menu: the folder of the files, named with an "&" too.
    const fs::path folder = sandbox.sandbox.root / "Q&A";
    fs::create_directories(folder);
    folders().clear();
    // Enters the folder without opening a tab; f.html itself is never written.
    form->file().updateAllReopenLists(KyWide::fromUtf8((folder / "f.html").string()).c_str(), -1, 0);
    QMenu* menu = form->commands().menu(u"FileOpenFromRecentFolder");
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(shownCaption(menu->actions().front()->text()), folder.string());
}

TEST_F(RecentLists, ClearingAsksFirst)
{
    open("a.html");
    // The answer has to be waiting before the click, since the question is asked while the item is
    // triggered.
    sandbox.boxes.answer(IDNO);
    item(u"FileRecentFiles", "Clear Recent Files List")->trigger();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Quillmark: Clear List?: Are you sure you want to clear the recent "
                                                "files list?"});
    EXPECT_EQ(recent().size(), 1u);
    EXPECT_NE(messagePanel().find("Clear canceled."), std::string::npos);
    sandbox.boxes.answer(IDYES);
    item(u"FileRecentFiles", "Clear Recent Files List")->trigger();
    EXPECT_EQ(recent().size(), 0u);
    EXPECT_EQ(items(u"FileRecentFiles"), std::vector<std::string>{});
    EXPECT_NE(messagePanel().find("Recent files list cleared."), std::string::npos);

    // Clearing the files has left the folder list alone; it has a question and a Clear item of its
    // own.
    ASSERT_EQ(folders().size(), 1u);
    sandbox.boxes.answer(IDYES);
    items(u"FileOpenFromRecentFolder", true);
    item(u"FileOpenFromRecentFolder", "Clear Recent Folders List")->trigger();
    EXPECT_EQ(folders().size(), 0u);
    EXPECT_EQ(items(u"FileOpenFromRecentFolder", true), std::vector<std::string>{});
}

TEST_F(RecentLists, TheFolderMenusAreSortedAndOpenOrSaveThere)
{
    const fs::path root = sandbox.sandbox.root / "docs";
    for (const char* sub : {"beta", "Alpha", "gamma"}) fs::create_directories(root / sub);
    // Opened in an order that differs from the sorted one: most recent first would be beta, Alpha,
    // gamma.
    for (const char* name : {"gamma/x.html", "Alpha/x.html", "beta/x.html"}) open(name);
    const std::vector<std::string> sorted{(root / "Alpha").string(), (root / "beta").string(),
                                          (root / "gamma").string(), "-", "Clear Recent Folders List"};
    EXPECT_EQ(items(u"FileOpenFromRecentFolder", true), sorted);
    EXPECT_EQ(items(u"FileSaveAsToRecentFolder", true), sorted);
    EXPECT_EQ(item(u"FileSaveAsToRecentFolder", (root / "beta").string())->statusTip().toStdString(),
              "Save to folder \"" + (root / "beta").string() + "\".");

    item(u"FileOpenFromRecentFolder", (root / "beta").string())->trigger();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    // The folder clicked in the menu is the one the file dialog is asked to start in.
    EXPECT_EQ(u8(dialogs.requests[0].folder), (root / "beta").string());

    item(u"FileSaveAsToRecentFolder", (root / "Alpha").string())->trigger();
    // The open request is already recorded, so the save request is the last one.
    ASSERT_EQ(dialogs.asked.back(), "save");
    EXPECT_EQ(u8(dialogs.requests.back().folder), (root / "Alpha").string());
}

TEST_F(RecentLists, OpenFileLocationIsEnabledForALocalFileOnly)
{
    QAction* location = form->commands().find(u"FileOpenFileLocation");
    // Called for its popup event, on which the item's enabled state is brought up to date; the
    // returned captions are not needed.
    items(u"MainFileSubmenu", true);
    EXPECT_FALSE(location->isEnabled()) << "the Untitled placeholder";
    open("a.html");
    items(u"MainFileSubmenu", true);
    EXPECT_TRUE(location->isEnabled());
}

}  // namespace

QM_GUI_TEST_MAIN()
