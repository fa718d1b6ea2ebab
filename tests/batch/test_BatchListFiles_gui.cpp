// The Batch Wizard window's list files and list-option pages offscreen: a list opened, edited on its
// pages and in its rows, and saved keeps what this version does not know and its attribute order,
// with the changed mark in the caption; the pages follow the open list without marking it changed;
// New and the recent lists; the last list reopened once.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "../editor/GuiTestSupport.h"
#include "BatchWindowSupport.h"
#include "KyBatchWizardLink.h"
#include "KyRegistryExW.h"
#include "TKyListEditorForm.h"
#include "batchwizclass2.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace batchtest;

namespace {

using Target = BatchWizTargetClass;

// A list with an unknown attribute on the root, the options and the first target, and an unknown
// element after the targets. The option value 65537 is 0x10001, two bits, and each target's 17 is
// 0x11; the tests change one bit of each and look for the new numbers in the saved file.
const char* const ListWithUnknowns =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<qxebatchwizardtargetlist version=\"8\" origin=\"elsewhere\">\n"
    "<options htmlreportfilename=\"/r/report.html\" optionflags=\"65537\" future=\"x\"/>\n"
    "<target flags=\"17\" target=\"/site/a.html\" custom=\"1\"/>\n"
    "<target flags=\"17\" target=\"/site/b.html\"/>\n"
    "<unknown><child note=\"keep\"/></unknown>\n"
    "</qxebatchwizardtargetlist>\n";

class ListFiles : public BatchWindowTest {
protected:
    // Writes a list into the temporary folder and returns its full path, the form in which
    // captions and recent lists are compared.
    std::string writeList(const std::string& name, const std::string& text)
    {
        const std::string path = temp(name);
        writeFile(path, text);
        return path;
    }
};

// The main window's periodic save stores the recent lists while the program runs, not only at exit.
TEST_F(ListFiles, ThePeriodicSaveStoresTheRecentLists)
{
    const std::string path = writeList("site.lst", ListWithUnknowns);
    ASSERT_EQ(form->openFileAux(nullptr, w(path).c_str(), TBatchWizardForm::OpenGiven), 0);
    // Reads the stored lists anew at each call, into a store of its own, so it sees what was
    // written and not what the program has in memory. Gives an empty text when nothing is stored.
    const auto stored = [] {
        KyRegistryExW registry;
        StringArrayStore lists;
        lists.readFromRegistry(&registry, HKEY_CURRENT_USER, TBatchWizardForm::RecentListsKey,
                               TBatchWizardForm::RecentListsShown, 1);
        return lists.getCount() > 0 && lists.getStrStorePtr(0) ? u8(*lists.getStrStorePtr(0)) : std::string();
    };
    // Opening the list has put it among the recent ones in memory only.
    EXPECT_EQ(stored(), "");
    ASSERT_NE(KyGetBatchWizardLink(), nullptr);
    // Called directly, in place of waiting for the main window's timer.
    KyGetBatchWizardLink()->saveRecentLists();
    EXPECT_EQ(stored(), path);
}

// Follows one list from opening through three edits to saving. The edits go through the window's
// own actions, keys and clicks, so that the changed mark is set the way it is for a user.
TEST_F(ListFiles, AnEditedListIsSavedWithWhatThisVersionDoesNotKnowAndItsAttributeOrder)
{
    const std::string path = writeList("site.lst", ListWithUnknowns);
    ASSERT_EQ(form->openFileAux(nullptr, w(path).c_str(), TBatchWizardForm::OpenGiven), 0);
    EXPECT_TRUE(list().isSaved()) << "filling the pages changes nothing";
    EXPECT_EQ(title(), path + " - Batch Wizard - Quillmark Orvane");
    EXPECT_EQ(form->HTMLReportFilenameEdit->text().toStdString(), "/r/report.html");
    // The two bits of 65537 show as two checked boxes; the third box has a bit that is not set
    // yet.
    EXPECT_TRUE(form->DisableLinkMediaTypeChecking->isChecked());
    EXPECT_TRUE(form->IgnoreQueryStringsWhenFollowingLinks->isChecked());
    EXPECT_FALSE(form->DontCrawlNoFollow->isChecked());
    // The store may give a null pointer, for which an empty text stands in, so a missing entry
    // fails the comparison and does not crash.
    EXPECT_EQ(u8(BatchWizClass::of(program->batchOptions)->recentlists.getStrStorePtr(0)
                     ? *BatchWizClass::of(program->batchOptions)->recentlists.getStrStorePtr(0)
                     : StrStore()),
              path);

    // A row edited: the caption marks the list.
    selectRows({0});
    // Clears the 0x10 bit of the first target, which turns its flags from 17 into the 1 looked for
    // in the saved file.
    form->action("SetProcesstoNo1")->trigger();
    EXPECT_EQ(title(), "* " + path + " - Batch Wizard - Quillmark Orvane");
    // A page edited by typing, a box clicked.
    form->BatchWizardPageControl->setCurrentWidget(form->ExclusionsSheet);
    // Key events reach the field as typing does. Its page is brought to the front first.
    QTest::keyClicks(form->ExcludeStringsEdit, "x*");
    form->BatchWizardPageControl->setCurrentWidget(form->AdvancedSheet);
    // Clicks near the left edge at half height, where the box is drawn; the middle of a wide check
    // box may lie beyond its text, where a click does nothing.
    QTest::mouseClick(form->DontCrawlNoFollow, Qt::LeftButton, {}, QPoint(5, form->DontCrawlNoFollow->height() / 2));
    // The click adds 0x20000 to 0x10001, giving 0x30001, which is the 196609 expected in the file.
    // The list's options already have it before the save.
    EXPECT_EQ(BatchWizClass::batch2->optionflags, 0x30001);

    // The list has a file name, so it is saved there without a question.
    form->action("FileSave")->trigger();
    EXPECT_TRUE(list().isSaved());
    EXPECT_EQ(title(), path + " - Batch Wizard - Quillmark Orvane");
    EXPECT_EQ(status(), "Target list saved.");
    const std::string written = readFile(path);
    for (const char* kept : {"origin=\"elsewhere\"", "future=\"x\"", "<unknown>", "<child note=\"keep\" />",
                             "excludestrings=\"x*\"", "optionflags=\"196609\""})
        EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
    // The attributes keep their places; the unknown one stays last.
    EXPECT_NE(written.find("flags=\"1\" target=\"/site/a.html\" custom=\"1\""), std::string::npos) << written;
    // The unknown element also keeps its place after the targets. The root's name does not match,
    // as "<target" needs the bracket right before the word.
    EXPECT_LT(written.find("<target"), written.find("<unknown>"));
}

// A list named by a relative name (a "-b" command's) is the one in the caller's folder, and Recent
// Lists keeps it once, in full, however it was named.
TEST_F(ListFiles, ARelativeListNameIsTakenInTheCurrentFolderAndKeptOnceInFull)
{
    const std::string path = writeList("relative.lst", ListWithUnknowns);
    // The current folder belongs to the whole process. It is put back before the result is
    // asserted, because a failed assertion leaves the test at once and later tests would run in
    // the wrong folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(path).parent_path());
    const int opened = form->openFileAux(nullptr, u"relative.lst", TBatchWizardForm::OpenGiven);
    std::filesystem::current_path(before);
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(title(), path + " - Batch Wizard - Quillmark Orvane");
    // Opens the same file by its full name; if the first opening had kept the short name, the
    // recent lists would now hold two entries.
    ASSERT_EQ(form->openFileAux(nullptr, w(path).c_str(), TBatchWizardForm::OpenGiven), 0);
    const StringArrayStore& recent = BatchWizClass::of(program->batchOptions)->recentlists;
    std::vector<std::string> entries;
    for (size_t i = 0; i < recent.getCount(); ++i)
        if (const StrStore* entry = recent.getStrStorePtr(i)) entries.push_back(u8(*entry));
    EXPECT_EQ(std::count(entries.begin(), entries.end(), path), 1) << testing::PrintToString(entries);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "relative.lst"), 0);
}

// Goes through the ways a page's text can change: set by the program, by the list editor and by
// the "All" button. The changed mark is tested after each, and it is set back before the button so
// that the button's own effect shows.
TEST_F(ListFiles, PagesMarkTheListChangedOnlyForTheUsersChanges)
{
    const std::string path = writeList("pages.lst", ListWithUnknowns);
    ASSERT_EQ(form->openFileAux(nullptr, w(path).c_str(), TBatchWizardForm::OpenGiven), 0);
    // Text the program sets is no change.
    form->ExcludeStringsEdit->setText(QStringLiteral("set by the program"));
    EXPECT_TRUE(list().isSaved());

    // The list editor splits "a; b;;c" into lines and joins them back.
    form->ExcludeStringsEdit->setText(QStringLiteral("a; b;;c"));
    QString shown;
    // Stands in for showing the editor: it notes the text and accepts at once. It holds a
    // reference to a local variable, so it is removed again right after the click.
    TKyListEditorForm::modalRunner = [&](TKyListEditorForm& editor) {
        shown = editor.Memo1->toPlainText();
        return static_cast<int>(QDialog::Accepted);
    };
    form->findChild<QPushButton*>(QStringLiteral("ExcludeStringsButton"))->click();
    TKyListEditorForm::modalRunner = nullptr;
    // The text is split at the semicolons and the empty piece is dropped, but the space before "b"
    // is still there; it goes when the lines are joined again.
    EXPECT_EQ(shown, QStringLiteral("a\n b\nc"));
    EXPECT_EQ(form->ExcludeStringsEdit->text(), QStringLiteral("a;b;c"));
    EXPECT_FALSE(list().isSaved());

    // "All" sets "*" on Yes.
    list().setSaved(true);
    // With "No" the field and the saved state stay as they were, so the mark seen after "Yes"
    // comes from that answer.
    sandbox.boxes.answer(IDNO);
    form->CIAllButtonClick();
    EXPECT_TRUE(list().isSaved());
    sandbox.boxes.answer(IDYES);
    form->CIAllButtonClick();
    EXPECT_EQ(form->CITargetStringsEdit->text(), QStringLiteral("*"));
    EXPECT_FALSE(list().isSaved());

    // Saving copies the pages into the list's options.
    dialogs->answer = temp("pages2.lst");
    // Asks for a name even though the list has one; the scripted dialog answers with the new file,
    // which then becomes the open list.
    EXPECT_EQ(form->saveList(TBatchWizardForm::SaveAlwaysAsk), 0);
    EXPECT_EQ(u8(BatchWizClass::batch2->excludestrings), "a;b;c");
    EXPECT_EQ(u8(BatchWizClass::batch2->cistrings), "*");
    EXPECT_EQ(u8(BatchWizClass::of(program->batchOptions)->openListFile), temp("pages2.lst"));
}

// Takes New through its three cases: a changed list with Cancel, the same list without saving, and
// an unchanged list.
TEST_F(ListFiles, NewAsksOnlyForAChangedListAndCancelKeepsIt)
{
    // The added row makes the list a changed one, which is what brings up the question.
    add("/n/a.html", 0x8);
    BatchWizClass::of(program->batchOptions)->openListFile.setString(u"/n/list.lst");
    sandbox.boxes.answer(IDCANCEL);
    form->FileNewClick();
    EXPECT_EQ(list().size(), 1u);
    EXPECT_EQ(u8(BatchWizClass::of(program->batchOptions)->openListFile), "/n/list.lst");
    sandbox.boxes.answer(101);  // "Don't Save"
    form->FileNewClick();
    EXPECT_EQ(list().size(), 0u);
    EXPECT_EQ(form->targetModel->rowCount(), 0);
    EXPECT_TRUE(list().isSaved());
    EXPECT_EQ(u8(BatchWizClass::of(program->batchOptions)->openListFile), "");
    // New leaves the window with an options object and not with a null pointer.
    ASSERT_NE(BatchWizClass::batch2, nullptr);
    EXPECT_EQ(title(), "Batch Wizard - Quillmark Orvane");
    // The number of boxes shown so far; New on the unchanged list must not raise it.
    const size_t boxes = sandbox.boxes.boxes.size();
    form->FileNewClick();
    EXPECT_EQ(sandbox.boxes.boxes.size(), boxes) << "an unchanged list asks nothing";
}

TEST_F(ListFiles, TheRecentListsShowFifteenAndClearingAsksFirst)
{
    // Each name goes to the front, so counting down from 19 leaves "l0.lst" first. All 20 are
    // kept, five more than the menu shows.
    for (int i = 19; i >= 0; --i)
        BatchWizClass::of(program->batchOptions)
            ->recentlists.addStringEx2(w("/lists/l" + std::to_string(i) + ".lst").c_str(), 1, nullptr,
                                       StringArrayStore::AddMostRecentFirst | StringArrayStore::AddNoLimit);
    form->updateReopenMenu();
    QMenu* menu = form->action("FileRecentLists")->menu();
    ASSERT_NE(menu, nullptr);
    int entries = 0;
    // Counts only the items that are list names, as the menu may hold others.
    for (QAction* item : menu->actions()) entries += item->text().startsWith(QStringLiteral("/lists/"));
    EXPECT_EQ(entries, 15);
    EXPECT_EQ(menu->actions().front()->statusTip().toStdString(), "Open \"/lists/l0.lst\".");
    EXPECT_TRUE(form->action("FileRecentLists")->isEnabled());
    // A name with "&" shows as written, not with an access key.
    BatchWizClass::of(program->batchOptions)
        ->recentlists.addStringEx2(w("/lists/R&D.lst").c_str(), 1, nullptr,
                                   StringArrayStore::AddMostRecentFirst | StringArrayStore::AddNoLimit);
    form->updateReopenMenu();
    // Qt takes a single "&" in a menu text as the mark of an access key, and a doubled one as the
    // character itself.
    EXPECT_EQ(menu->actions().front()->text().toStdString(), "/lists/R&&D.lst");
    // Takes the extra name out again, so that the count below is 20.
    BatchWizClass::of(program->batchOptions)->recentlists.removePointerAtIndex(0);

    sandbox.boxes.answer(IDNO);
    form->FileRecentListsClear();
    EXPECT_EQ(status(), "Canceled.");
    // The answer "No" leaves the full store, not just the 15 names on the menu.
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->recentlists.getCount(), 20u);
    sandbox.boxes.answer(IDYES);
    form->FileRecentListsClear();
    EXPECT_EQ(status(), "Recent target lists cleared.");
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->recentlists.getCount(), 0u);
    EXPECT_FALSE(form->action("FileRecentLists")->isEnabled());
}

TEST_F(ListFiles, TheLastListIsReopenedOnceAndAListThatCannotBeReadKeepsNoName)
{
    const std::string path = writeList("last.lst", ListWithUnknowns);
    // The name is put straight into the options, as if an earlier session had left it there.
    BatchWizClass::of(program->batchOptions)->lastOpenListFile.setString(w(path).c_str());
    EXPECT_EQ(form->openFileAux(nullptr, nullptr, TBatchWizardForm::OpenReopenLast), 0);
    EXPECT_EQ(list().size(), 2u);
    // The second call is refused with a code of its own and does not read the file again.
    EXPECT_EQ(form->openFileAux(nullptr, nullptr, TBatchWizardForm::OpenReopenLast), TBatchWizardForm::OpenAlreadyReopened);

    // A given list that cannot be read: the list stays, without a name Save could write over.
    const std::string broken = writeList("broken.lst", "<qxebatchwizardtargetlist");
    // The root element is never closed, so the file cannot be parsed.
    EXPECT_EQ(form->openFileAux(nullptr, w(broken).c_str(), TBatchWizardForm::OpenGiven), TBatchWizardForm::OpenFailed);
    EXPECT_EQ(list().size(), 2u);
    EXPECT_EQ(u8(BatchWizClass::of(program->batchOptions)->openListFile), "");
    // The failed opening has not written to the file.
    EXPECT_EQ(readFile(broken), "<qxebatchwizardtargetlist");
}

TEST_F(ListFiles, TheDefaultReportFolderIsMadeWhenTheWindowIs)
{
    // Without a data folder there is no default place to make, so there is nothing to test.
    if (!program->appDataAvailable) GTEST_SKIP() << "no data folder";
    const std::string folder = u8(program->appDataFolder);
    // The folder has to be gone first, or its presence at the end would prove nothing.
    std::filesystem::remove_all(folder);
    BatchWizClass::of(program->batchOptions)
        ->setString((program->appDataFolder.c_str() + std::u16string(u"/batchreport.html")).c_str(),
                    BatchWizClass::SetReportFile);
    // The scripted dialogs are released before the form is replaced and made anew once the new one
    // exists. The form is built after the report name is set, and no list is opened or run, so
    // only its construction can have made the folder.
    dialogs.reset();
    delete form;
    form = new TBatchWizardForm(nullptr);
    dialogs = std::make_unique<ScriptedDialogs>();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace

QM_GUI_TEST_MAIN()
