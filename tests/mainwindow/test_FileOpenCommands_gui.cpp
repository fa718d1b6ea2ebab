// File > Open and dropped files: every chosen file opens and the last is selected; a missing name
// is offered to be created (with the default extension added); Shift or "Open with Encoding..."
// goes through the encoding dialog, whose code page the files open with; dropped folders are
// skipped and more than 50 dropped files are asked about first. One file under two names (a link,
// "." segments) is one open document, and the name-in-use check of Save As sees it too.
#include "DocumentTabsTestSupport.h"

#include "KyFakeServices.h"
#include "TFileEncodingDlg.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <filesystem>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

// Runs the open commands of a real main window against scripted answers and reads the outcome back
// from the document records. A test writes its files, queues answers for the file dialog, the
// message boxes or the encoding dialog, and then calls the command or sends drop events. Answers
// have to be in place before the command, because it runs to its end within the call. Afterwards
// openPaths() gives the open files in record order and current() the selected one, while the fakes
// hold what was asked.
class FileOpenCommands : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        makeShownForm();
        idle(1);
        // writeDocument() puts its files in this same folder, which is why the remembered open
        // folder can be compared with it. A test that needs a missing name or a subfolder builds
        // the path from here.
        folder = sandbox.sandbox.root / "docs";
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The runner is static and outlives the test, while the lambdas set here capture the
        // test's locals by reference. Left in place, it would call into a dead stack frame from a
        // later test.
        TFileEncodingDlg::modalRunner = nullptr;
        DocumentTabsTest::TearDown();
    }
    PointerArrayManagerT<fileinfoclass>& documents() { return *KyGetMainWindowTabs()->documentRecords(); }
    // Paths come in record order, and records without localFile are left out, so a document that
    // is not a local file does not disturb the comparisons.
    std::vector<std::string> openPaths()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < documents().size(); ++i)
            if (documents().at(i)->localFile) out.push_back(u8(documents().at(i)->path));
        return out;
    }
    std::string current() const
    {
        // With no active document the result is an empty string, so a comparison fails instead of
        // dereferencing null.
        fileinfoclass* document = form->getActiveFileInfoClassPtr();
        return document ? u8(document->path) : std::string();
    }
    // Drops the names on the window as the desktop would.
    void drop(const std::vector<std::string>& names, QWidget* on = nullptr)
    {
        QWidget* target = on ? on : form.get();
        // The events only point at the mime data and do not own it, so it has to live until both
        // have been handled and is deleted here at the end.
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const std::string& name : names) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(name)));
        data->setUrls(urls);
        // A drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A failed ASSERT returns from this helper only; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        delete data;
    }
    KyFakeDialogs dialogs;
    KyFakeKeyState keys;
    fs::path folder;
};

TEST_F(FileOpenCommands, SeveralChosenFilesAllOpenAndTheLastIsSelected)
{
    const std::string a = u8(writeDocument("a.html", "<p>a</p>"));
    const std::string b = u8(writeDocument("b.html", "<p>b</p>"));
    const std::string c = u8(writeDocument("c.html", "<p>c</p>"));
    KyFakeDialogs::Answer chosen;
    chosen.files = {KyWide::fromUtf8(a), KyWide::fromUtf8(b), KyWide::fromUtf8(c)};
    chosen.filterIndex = 3;
    dialogs.script = {chosen};
    form->file().FileOpenClick(nullptr);
    EXPECT_EQ(openPaths(), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(current(), c);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_TRUE(dialogs.requests[0].multiple);
    const int web = program->interfaceRecord->filterIndexWeb;
    EXPECT_EQ(dialogs.requests[0].filterIndex, web) << "the first use shows the web files";
    // The filter index counts from 1, so the entry is at web - 1. Stopping here on 0 keeps the
    // subtraction from wrapping to a huge index.
    ASSERT_GE(web, 1);
    // rfind with position 0 tests for a prefix, since more patterns may follow the first three.
    EXPECT_EQ(u8(dialogs.requests[0].filters.at(static_cast<size_t>(web - 1))).rfind("Web Files (*.css *.htm *.html", 0), 0u);
    EXPECT_EQ(u8(dialogs.requests[0].title), "Select File or Files to Open");
    EXPECT_EQ(u8(program->interfaceRecord->lastOpenFileFolder), folder.string());

    // The next use starts in that folder with that file type; a cancel opens nothing.
    form->file().FileOpenClick(nullptr);
    ASSERT_EQ(dialogs.requests.size(), 2u);
    // The script held a single answer, so this second request finds none and ends as the cancel.
    EXPECT_EQ(u8(dialogs.requests[1].folder), folder.string());
    EXPECT_EQ(dialogs.requests[1].filterIndex, 3);
    EXPECT_EQ(openPaths().size(), 3u);
}

// Chosen together, the files that cannot open are named in one message; the others open.
TEST_F(FileOpenCommands, FilesThatCannotOpenAreNamedInOneMessage)
{
    const std::string page = u8(writeDocument("a.html", "<p>a</p>"));
    std::vector<std::string> refused;
    // All three get the same GIF bytes, yet the message expected for three.png says "png": the
    // type named is taken from the extension, not from the content.
    for (const char* name : {"one.gif", "two.gif", "three.png"})
        refused.push_back(u8(writeDocument(name, "GIF89a\x01\x00")));
    // The explicit length of 5 keeps the zero byte and the "cd" after it; built from the bare
    // literal, the string would end at "ab". The extension is not one refused by type, so the
    // content decides.
    refused.push_back(u8(writeDocument("blob.weird", std::string("ab\0cd", 5))));
    KyFakeDialogs::Answer chosen;
    for (const std::string& name : refused) chosen.files.push_back(KyWide::fromUtf8(name));
    // The good page goes in at index 2, between two.gif and three.png, so the test also shows that
    // a refusal before it does not stop the loop.
    chosen.files.insert(chosen.files.begin() + 2, KyWide::fromUtf8(page));
    dialogs.script = {chosen};
    form->file().FileOpenClick(nullptr);
    EXPECT_EQ(openPaths(), std::vector<std::string>{page});
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u) << boxes()[1];
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Cannot Open Files");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Cannot open 4 files.");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text),
              "\"" + refused[0] + "\": files of type \"gif\" are not opened in the editor.\n\"" + refused[1]
                  + "\": files of type \"gif\" are not opened in the editor.\n\"" + refused[2]
                  + "\": files of type \"png\" are not opened in the editor.\n\"" + refused[3]
                  + "\": binary files are not opened in the editor.");
}

TEST_F(FileOpenCommands, AMissingNameIsOfferedToBeCreatedWithTheDefaultExtension)
{
    // The extension is stored without its dot: "new" becomes "new.htm", while "other.html" has one
    // already and stays as it is.
    program->configRecord->defaultFileExtension.setString(u"htm");
    const std::string yes = (folder / "new").string();
    const std::string no = (folder / "other.html").string();
    KyFakeDialogs::Answer chosen;
    chosen.files = {KyWide::fromUtf8(no), KyWide::fromUtf8(yes)};
    dialogs.script = {chosen};
    // Answers are used in the order of the chosen files: No goes to other.html, Yes to new. The
    // declined first file must not keep the second from being offered.
    sandbox.boxes.answer(IDNO);
    sandbox.boxes.answer(IDYES);
    form->file().FileOpenClick(nullptr);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes()[0], "Quillmark: Can't Open File: Cannot open the file \"" + no
                              + "\".\n\nThe file may not exist. Do you want to create this file?");
    EXPECT_EQ(u8(sandbox.boxes.boxes[1].mainInstruction), "Can't open file. Create it?");
    // The closing quotation mark in the pattern pins the end of the name, so "new.html" would not
    // match.
    EXPECT_NE(boxes()[1].find(yes + ".htm\""), std::string::npos) << "the extended name is asked about";
    EXPECT_FALSE(fs::exists(no));
    EXPECT_TRUE(fs::exists(yes + ".htm"));
    EXPECT_EQ(openPaths(), std::vector<std::string>{yes + ".htm"});
    EXPECT_EQ(current(), yes + ".htm");
}

TEST_F(FileOpenCommands, ShiftOrTheEncodingItemOpenThroughTheEncodingDialog)
{
    // The single byte E9 is é in code page 1252 but not valid UTF-8 in this place, so the file
    // needs the chosen code page to read correctly.
    const std::string a = u8(writeDocument("a.html", "<p>caf\xE9</p>"));
    for (bool viaItem : {false, true}) {
        SCOPED_TRACE(viaItem ? "the item" : "Shift");
        // Without this the second pass would still find the file open from the first, and the path
        // check would pass even if nothing had been opened.
        form->file().closeAllFiles(KyFileFeature::CloseAllWithoutAsking);
        // Set again in each pass, so that the check below proves this very open cleared it.
        KyFileFeature::displayshiftencodingtip = true;
        // Each pass uses one trigger alone: Shift with a null sender, or the menu item with no key
        // held.
        keys.held = viaItem ? Qt::NoModifier : Qt::ShiftModifier;
        std::string caption;
        TFileEncodingDlg::modalRunner = [&](TFileEncodingDlg& dialog) {
            caption = dialog.windowTitle().toStdString();
            dialog.edPath->setText(QString::fromStdString("\"" + a + "\""));
            dialog.SelectCodePage(1252);
            return static_cast<int>(QDialog::Accepted);
        };
        form->file().FileOpenClick(viaItem ? form->commands().find(u"FileOpenWithEncoding") : nullptr);
        EXPECT_EQ(caption, "Open File with Encoding");
        EXPECT_FALSE(KyFileFeature::displayshiftencodingtip);
        ASSERT_EQ(openPaths(), std::vector<std::string>{a}) << "quotation marks taken off";
        EXPECT_EQ(form->getActiveFileInfoClassPtr()->sourceCodePage, 1252);
    }
    EXPECT_TRUE(dialogs.asked.empty()) << "the encoding dialog browses on its own";
}

TEST_F(FileOpenCommands, SeveralFilesBrowsedInTheEncodingDialogAllOpen)
{
    const std::string a = u8(writeDocument("a.html", "<p>a</p>"));
    const std::string b = u8(writeDocument("b.html", "<p>b</p>"));
    keys.held = Qt::ShiftModifier;
    TFileEncodingDlg::modalRunner = [&](TFileEncodingDlg& dialog) {
        // Stands for a browse that returned two names. KyUpdate() then refreshes the dialog, and
        // accepting it must take the names from this list rather than from the text on display.
        dialog.openFiles = {KyWide::fromUtf8(a), KyWide::fromUtf8(b)};
        dialog.KyUpdate();
        return static_cast<int>(QDialog::Accepted);
    };
    form->file().FileOpenClick(nullptr);
    EXPECT_EQ(openPaths(), (std::vector<std::string>{a, b})) << "not a file named after the dialog's note";
}

TEST_F(FileOpenCommands, DroppedFilesOpenAndFoldersAreSkipped)
{
    const std::string a = u8(writeDocument("a.html", "<p>a</p>"));
    const std::string b = u8(writeDocument("b.html", "<p>b</p>"));
    fs::create_directories(folder / "sub");
    drop({a, (folder / "sub").string(), b});
    EXPECT_EQ(openPaths(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(current(), b);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());

    // Dropped on an editor view, a file opens too (its name is not typed into the text).
    const std::string c = u8(writeDocument("c.html", "<p>c</p>"));
    // The viewport is the child widget that receives drops over the text, so this takes another
    // route than a drop on the window.
    drop({c}, form->LMDEdit1->viewport());
    EXPECT_EQ(current(), c);
    // b was the current document when c was dropped, so a name typed into the view would show up
    // in its text.
    EXPECT_EQ(u8(documentAt(1, 1)->editDoc->text()), "<p>b</p>");
}

TEST_F(FileOpenCommands, MoreThanFiftyDroppedFilesAreAskedAboutFirst)
{
    std::vector<std::string> names;
    // 51 is the smallest count that brings the question.
    for (int i = 0; i < 51; ++i) names.push_back(u8(writeDocument("d" + std::to_string(i) + ".txt", "x")));
    sandbox.boxes.answer(IDCANCEL);
    drop(names);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes()[0], "Quillmark: Open Files?: Just making sure because that's a lot of files.");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Open 51 files?");
    EXPECT_TRUE(openPaths().empty());

    names.pop_back();
    drop(names);
    // The list of boxes is not cleared between the drops, so the 1 is still the question from the
    // first.
    EXPECT_EQ(sandbox.boxes.boxes.size(), 1u) << "fifty are not asked about";
    EXPECT_EQ(openPaths().size(), 50u);
    EXPECT_EQ(current(), names.back());
}

TEST_F(FileOpenCommands, OneFileUnderTwoNamesIsOneDocument)
{
    const std::string a = u8(writeDocument("a.html", "<p>a</p>"));
    const fs::path link = folder / "link.html";
    // The link has its own name in the same folder, so only resolving it on disk can show that it
    // is the same file.
    fs::create_symlink(a, link);
    form->file().addNewFileTab(KyWide::fromUtf8(a).c_str());
    // Joining paths does not normalize them, so the second name really keeps its "." segment.
    for (const std::string& other : {link.string(), (folder / "." / "a.html").string()}) {
        SCOPED_TRACE(other);
        form->file().addNewFileTab(KyWide::fromUtf8(other).c_str());
        // The record keeps the name the file was first opened under; opening it by another name
        // neither adds a document nor renames this one.
        EXPECT_EQ(openPaths(), std::vector<std::string>{a});
        EXPECT_TRUE(KyFileFeature::sameFile(KyWide::fromUtf8(a).c_str(), KyWide::fromUtf8(other).c_str()));
    }
    // Names that differ only in case count as different files, and no A.html exists here to be
    // resolved.
    EXPECT_FALSE(KyFileFeature::sameFile(KyWide::fromUtf8(a).c_str(), KyWide::fromUtf8((folder / "A.html").string()).c_str()));
    // A name not yet there still compares by its segments.
    EXPECT_TRUE(KyFileFeature::sameFile(u"/no/such/./x.html", u"/no/such/x.html"));
}

}  // namespace

QM_GUI_TEST_MAIN()
