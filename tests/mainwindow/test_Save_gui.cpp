// Saving from the real main window offscreen, on fixtures copied into the sandbox: Ctrl+S writes the
// text and clears the marks, Save As and Save Copy/Backup ask for names and refuse the names they
// must, a failed write keeps the old file and the document modified, a file changed on disk is
// asked about, Save with Encoding and Save All (also in one encoding) write each file once, and the
// suspension counters are down after every way out.
#include "../core/DialogWaiter.h"
#include "../editor/CommandLinkFit.h"
#include "SaveTestSupport.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyRecoveryCopies.h"
#include "KyTaskDialogQt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <QApplication>
#include <QCommandLinkButton>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace savetest;
using coretest::u8;

namespace {

// The tests work in one order: answers for message boxes and for the save dialog are queued first,
// in the order the questions will come, and then the save runs. The save finishes inside the call,
// so an answer queued after it would come too late.
class Save : public SaveWindowTest {};

// The question before a save whose bytes contradict the page's own declaration of its encoding.
constexpr const char* DeclarationQuestion = "Save in the encoding the document declares?";

// ---- Ctrl+S ----

TEST_F(Save, CtrlSWritesTheTextAndClearsTheMarks)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    // The bytes are read before typing because every expected result is built from them: the caret
    // of a freshly opened file is at the start, so typing "X" must give "X" followed by exactly
    // this text.
    const std::string before = readFile(work / "a.html");
    type("X");
    ASSERT_TRUE(a->editDoc->isModified());
    // Tab and caption are refreshed by hand so that the "**" marks are really there before the
    // save. Without them, the later checks for names without marks would prove nothing.
    form->file().updateTab(form->pane1->tabs, a);
    form->updateCaption();
    EXPECT_EQ(tabText(a), QStringLiteral("a.html**"));
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("**")));

    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile(work / "a.html"), "X" + before);
    EXPECT_FALSE(a->editDoc->isModified());
    EXPECT_EQ(tabText(a), QStringLiteral("a.html"));
    EXPECT_EQ(form->windowTitle(), QString::fromStdString((work / "a.html").string() + " - Quillmark Orvane 2022"));
    StrStore codePage;
    a->getSourceCodePageString(codePage, 11);
    // With an empty name, the status check below would also pass for a message that leaves out the
    // code page, so the test stops here first.
    ASSERT_GT(codePage.getLength(), 1u) << "the document's code page has a name";
    EXPECT_TRUE(status().contains(QStringLiteral("<font color=\"#008000\">Saved \"a.html\"")
                                  + QString::fromUtf16(codePage.c_str())))
        << status().toStdString();
    // An ordinary save asks nothing, so even one recorded box means that some question came up
    // that should not have.
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_FALSE(coretest::isBlank(form->grab().toImage()));
}

// A save that renames a temporary file over the target creates a new file. It therefore has to
// resolve a link first, or the link itself would be replaced, and it has to carry the old
// permissions over. This test holds both.
TEST_F(Save, ALinkStaysALinkAndTheFileKeepsItsMode)
{
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode that
    // was lost and recreated would show.
    ASSERT_EQ(::chmod((work / "a.html").c_str(), 0640), 0);
    fs::create_symlink(work / "a.html", work / "link.html");
    fileinfoclass* link = open("link.html");
    ASSERT_NE(link, nullptr);
    type("L");
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(fs::is_symlink(work / "link.html"));
    // The fixture begins with "<", so "L<" shows that the typed letter reached the file behind the
    // link and that the old text follows it.
    EXPECT_EQ(readFile(work / "a.html").substr(0, 2), "L<");
    struct stat st {};
    ASSERT_EQ(::stat((work / "a.html").c_str(), &st), 0);
    // st_mode also holds the file type; the mask 07777 leaves the permission bits to compare with
    // 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Save, SaveAsWritesANewFileThatTheTabThenNames)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    const std::string before = readFile(work / "a.html");
    type("N");
    answerSave(u16(work / "b-new.html"));
    // Shift travels with the key event here, but keys.held does not report it, which gives the
    // plain Save As dialog. The same keys with keys.held set to Shift open the encoding dialog
    // instead, as a later test shows.
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);

    ASSERT_EQ(dialogs.requests.size(), 1u);
    const KyDialogs::FileRequest& asked = dialogs.requests[0];
    EXPECT_EQ(u8(asked.title), "Save As");
    EXPECT_EQ(u8(asked.fileName), "a.html");
    EXPECT_EQ(u8(asked.folder), work.string());
    bool qtFilter = false;
    // rfind with position 0 can match at the start alone, so this is a prefix test: the extensions
    // after *.html may change without breaking it.
    for (const std::u16string& f : asked.filters)
        qtFilter |= u8(f).rfind("HTML Files (*.htm *.html ", 0) == 0;
    EXPECT_TRUE(qtFilter) << "filters read \"description (*.a *.b)\"";

    EXPECT_EQ(readFile(work / "b-new.html"), "N" + before);
    // The typed "N" goes to the new file alone; the file that was opened keeps its bytes although
    // the document has moved away from it.
    EXPECT_EQ(readFile(work / "a.html"), before);
    EXPECT_EQ(u8(std::u16string(a->path.c_str())), (work / "b-new.html").string());
    EXPECT_EQ(tabText(a), QStringLiteral("b-new.html"));
    EXPECT_FALSE(a->editDoc->isModified());
    // The folder of the chosen name is remembered, and an Untitled document's Save As later starts
    // from it.
    EXPECT_EQ(u8(std::u16string(program->interfaceRecord->lastSaveFileFolder.c_str())), work.string());
    EXPECT_EQ(a->getFileType(), fileinfoclass::KindHTML);
}

// ---- nothing lost ----

struct FailureCase {
    // Becomes the last part of the test's name, so it has to consist of letters and digits.
    const char* name;
    bool fullDisk;  // else the folder refuses the temporary file
};

class SaveFailure : public SaveWindowTest, public ::testing::WithParamInterface<FailureCase> {};

// Whatever stops the write, four things must hold: the result is -6, an error box names the file,
// the old bytes are still on disk, and the document stays modified so that the text can be saved
// again.
TEST_P(SaveFailure, KeepsTheOldFileAndTheDocumentModified)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    const std::string before = readFile(work / "a.html");
    type("Z");
    // Permission bits do not hold root back, so the second case has to bring about its failure in
    // another way when the tests run as root.
    const bool root = ::geteuid() == 0;
    if (GetParam().fullDisk) {
        KyFile::setWriteFailureAfter(10, ENOSPC);
    } else if (root) {
        // Root writes into a folder of mode 0555: a folder that is gone refuses the file instead.
        fs::remove_all(work);
    } else {
        ASSERT_EQ(::chmod(work.c_str(), 0555), 0);
    }

    // The result tells the ways out apart: 0 is saved, 1 is given up by the user, and -6 is a save
    // that was tried and failed. The last argument 0 is the plain save; SaveAsk and SaveCopy take
    // its place for the dialogs.
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, 0), -6);
    // The injected failure is ended before the first check, because an ASSERT that leaves the test
    // early would otherwise carry it into the next one.
    KyFile::setWriteFailureAfter(-1, 0);
    // A folder of mode 0555 also refuses deletions, so it becomes writable again before any check
    // can end the test.
    if (!GetParam().fullDisk && !root) ::chmod(work.c_str(), 0755);

    const KyMessageBoxContent* shown = box("Can't save document.");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(u8(shown->caption), "Quillmark: Error");
    EXPECT_NE(u8(shown->text).find("Error saving \"a.html\"."), std::string::npos) << u8(shown->text);
    EXPECT_NE(u8(shown->text).find("\n\nMore info: "), std::string::npos) << u8(shown->text);
    // The reason is known in advance for the full disk alone, since ENOSPC was injected. In the
    // other case it depends on whether the folder refuses the file or is gone.
    if (GetParam().fullDisk) {
        EXPECT_NE(u8(shown->text).find("No space left on device"), std::string::npos);
    }
    EXPECT_TRUE(a->editDoc->isModified());
    EXPECT_TRUE(countersDown());
    // Of the four combinations, only root with the unwritable folder has removed the folder, so
    // there is no old file to compare. That case checks instead that the save did not create the
    // folder again.
    if (!(root && !GetParam().fullDisk)) {
        EXPECT_EQ(readFile(work / "a.html"), before);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(work))
            left.push_back(entry.path().filename().string());
        // A directory iterator gives its entries in no particular order, so they are sorted before
        // the comparison with the fixed list.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"a.html", "b.html", "c.html"})) << "no temporary file stays";
    } else {
        EXPECT_FALSE(fs::exists(work));
    }
}

// The lambda turns each case's name into the test's suffix, so a failure reads as FullDisk or
// UnwritableFolder instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Ways, SaveFailure,
                         ::testing::Values(FailureCase{"FullDisk", true}, FailureCase{"UnwritableFolder", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Text that cannot be encoded and a write that fails both return -6 and show the same instruction.
// They differ in the text and the footer, and a hint about a read-only file would mislead when the
// encoding is the reason.
TEST_F(Save, TextTheEncodingCannotHoldIsRefusedWithoutTheDiskAccessFooter)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    const std::string before = readFile(work / "a.html");
    // Windows-1252 has no code for U+4E2D, the character inserted next, so the refusal comes from
    // the conversion and not from the disk.
    a->setCodePageEx(1252, false, 0);
    a->editDoc->insertText(0, u"\u4E2D");
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, 0), -6);
    const KyMessageBoxContent* refused = box("Can't save document.");
    ASSERT_NE(refused, nullptr);
    EXPECT_NE(u8(refused->text).find("cannot represent"), std::string::npos) << u8(refused->text);
    EXPECT_EQ(u8(refused->footer), "");
    EXPECT_EQ(readFile(work / "a.html"), before);
    EXPECT_TRUE(a->editDoc->isModified());

    // A write that fails keeps its footer.
    sandbox.boxes.boxes.clear();
    // UTF-8 can hold the inserted character, so with this change the encoding no longer stops the
    // save and the injected disk error is what remains.
    a->setCodePageEx(KyCodePage::CP_UTF8, false, 0);
    KyFile::setWriteFailureAfter(1, ENOSPC);
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, 0), -6);
    KyFile::setWriteFailureAfter(-1, 0);
    const KyMessageBoxContent* failed = box("Can't save document.");
    ASSERT_NE(failed, nullptr);
    EXPECT_NE(u8(failed->footer).find("is the file read-only?"), std::string::npos);
}

// A document never read from a file is UTF-8 unless the user chose otherwise: a new one and a
// restored Untitled one save whatever they hold, without a byte-order mark.
TEST_F(Save, DocumentsNeverReadFromAFileSaveAsUtf8)
{
    // The text mixes characters so that a fallback to a Western code page cannot pass:
    // windows-1252 holds the n with tilde and the euro sign, but not the two Chinese characters.
    const QString typed = QString::fromUtf8("fresh \u00F1 \u20AC \u4E2D\u6587");
    // toStdString gives UTF-8 without a byte-order mark. The file is compared with these bytes
    // exactly, so a mark in front would fail the test.
    const std::string bytes = typed.toStdString();
    for (const bool restored : {false, true}) {
        const std::string name = restored ? "restored.html" : "new.html";
        SCOPED_TRACE(name);
        if (restored) {
            // As a stop signal leaves an Untitled document: no file, no code page.
            KyEditDocument copy;
            copy.setText(typed.toStdU16String());
            // The empty path and the code page -1 describe a document that has no file and no
            // encoding, which is what makes the restored copy Untitled.
            ASSERT_TRUE(KyRecoveryCopies::write(KyFileFeature::recoveryFolder(), &copy, u"", -1, false));
            sandbox.boxes.answer(100);   // "Restore"
            form->file().offerRecoveryCopies();
        } else {
            press(Qt::Key_N, Qt::ControlModifier);
            form->LMDEdit1->setFocus();
            QTest::keyClicks(form->LMDEdit1, QStringLiteral("fresh "));
            // The rest as an input method commits it.
            QInputMethodEvent commit;
            // "fresh " is six characters long and was typed as keys, so mid(6) is the rest,
            // beginning with the n with tilde.
            commit.setCommitString(typed.mid(6));
            QApplication::sendEvent(form->LMDEdit1, &commit);
        }
        fileinfoclass* untitled = form->getActiveFileInfoClassPtr();
        ASSERT_NE(untitled, nullptr);
        ASSERT_FALSE(untitled->localFile);
        // Both ways of making the document must have arrived at the same text before the save, or
        // a difference in the file could not be blamed on the save.
        ASSERT_EQ(untitled->editDoc->text(), typed.toStdU16String());
        answerSave(u16(work / name));
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(box("Can't save document."), nullptr);
        EXPECT_EQ(readFile(work / name), bytes);
        EXPECT_FALSE(untitled->editDoc->isModified());
        EXPECT_EQ(untitled->sourceCodePage, KyCodePage::CP_UTF8) << "the next save stays UTF-8";
    }
}

// Enter in a new document writes the line ends File Options chooses, and the file gets them.
TEST_F(Save, ANewDocumentTakesTheChosenLineEnds)
{
    // The default is checked before the loop, because the loop overwrites the setting.
    EXPECT_EQ(program->configRecord->saveLineEnds, prgconfigclass::SaveLineEndsUnix) << "the system's own";
    const struct {
        int32_t choice;
        const char* name;
        const char* bytes;
    } cases[] = {
        {prgconfigclass::SaveLineEndsUnix, "lf.html", "a\nb"},
        {prgconfigclass::SaveLineEndsWindows, "crlf.html", "a\r\nb"},
        {prgconfigclass::SaveLineEndsMac, "cr.html", "a\rb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The choice is set before Ctrl+N, so it is in force both when the document is made and
        // when Enter is pressed in it.
        program->configRecord->saveLineEnds = c.choice;
        press(Qt::Key_N, Qt::ControlModifier);
        fileinfoclass* untitled = form->getActiveFileInfoClassPtr();
        ASSERT_NE(untitled, nullptr);
        type("a");
        press(Qt::Key_Return, Qt::NoModifier);
        type("b");
        answerSave(u16(work / c.name));
        press(Qt::Key_S, Qt::ControlModifier);
        // The whole file is compared, so a wrong or doubled line end shows: for Windows, "a",
        // Enter and "b" must give the four bytes a, CR, LF, b.
        EXPECT_EQ(readFile(work / c.name), c.bytes);
    }
    // A document read from a file keeps its own line ends.
    writeBytes(work / "own.html", "x\r\ny");
    // The setting still holds the Mac choice from the last round. If the document took its line
    // ends from there, the Enter below would write a lone CR instead of CR LF.
    fileinfoclass* own = open("own.html");
    ASSERT_NE(own, nullptr);
    // Line and column count from 0, so this is the second line behind its "y"; Enter there adds
    // the CR LF at the very end.
    form->LMDEdit1->setCursorPosition(1, 1);
    press(Qt::Key_Return, Qt::NoModifier);
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile(work / "own.html"), "x\r\ny\r\n");
}

// A new document whose Save As fails inside a close: the close, and the window's close, stop and
// the document stays Untitled with its text, still modified.
TEST_F(Save, ANewDocumentWhoseSaveFailsStaysOpenWithItsText)
{
    press(Qt::Key_N, Qt::ControlModifier);
    fileinfoclass* untitled = form->getActiveFileInfoClassPtr();
    ASSERT_NE(untitled, nullptr);
    ASSERT_FALSE(untitled->localFile);
    type("keep me");
    // The folder in between does not exist, so the dialog's answer is accepted as a name and the
    // write under it then fails.
    const fs::path missing = work / "no such folder" / "new.html";

    sandbox.boxes.answer(100);  // "&Save"
    answerSave(u16(missing));
    // The close takes both queued answers in turn: "&Save" at its question, then the name in the
    // Save As dialog.
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_NE(box("Can't save document."), nullptr);
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), untitled) << "the close stopped";
    EXPECT_EQ(u8(untitled->editDoc->text()), "keep me");
    EXPECT_TRUE(untitled->editDoc->isModified());
    // The document must not take over the chosen name until the write has succeeded; otherwise it
    // would name a file that does not exist.
    EXPECT_FALSE(untitled->localFile) << "nothing was written under the chosen name";
    EXPECT_EQ(tabText(untitled), QStringLiteral("[Untitled]**"));
    EXPECT_FALSE(fs::exists(missing));

    // The window's close asks the same and stops the same way.
    const size_t shown = sandbox.boxes.boxes.size();
    sandbox.boxes.answer(100);
    answerSave(u16(missing));
    form->close();
    // A close that is refused leaves the window on screen, so its visibility shows whether the
    // failed save stopped it.
    EXPECT_TRUE(form->isVisible());
    EXPECT_GT(sandbox.boxes.boxes.size(), shown + 1) << "asked, then the error";
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), untitled);
    EXPECT_EQ(u8(untitled->editDoc->text()), "keep me");
    EXPECT_TRUE(untitled->editDoc->isModified());
    // CloseSaveUnasked skips the question, so a name is queued but no box answer. The failed save
    // ends the close with -3, where a finished close returns 0.
    answerSave(u16(missing));
    EXPECT_EQ(form->file().closeFileTab(nullptr, untitled, KyFileFeature::CloseSaveUnasked), -3);
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), untitled);
}

// The question protects bytes that the editor has not seen. It belongs to the save that asks for
// no name; choosing the name in a dialog, or writing a copy elsewhere, goes ahead without it.
TEST_F(Save, AFileChangedOnDiskIsAskedAboutOnCtrlSOnly)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    type("Q");
    const std::string other = "<p>written by another program</p>\n";
    // Another program's write is played by replacing the file behind the editor's back, after the
    // document has been read and edited.
    writeBytes(work / "a.html", other);

    sandbox.boxes.answer(101);  // Don't Save
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, 0), 1);
    const KyMessageBoxContent* asked = box("Overwrite changes on disk?");
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(u8(asked->caption), "Quillmark: Overwrite Changes?");
    EXPECT_NE(u8(asked->text).find("\"a.html\" has changed on disk."), std::string::npos);
    std::vector<std::string> buttons;
    for (const KyMessageBoxButton& b : asked->buttons)
        buttons.push_back(u8(b.caption));
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Save", "Do&n't Save"}));
    EXPECT_EQ(readFile(work / "a.html"), other);
    EXPECT_FALSE(status().contains(QStringLiteral("Save canceled."))) << "the disk question cancels silently";
    EXPECT_TRUE(a->editDoc->isModified());
    EXPECT_TRUE(countersDown());

    // Save As onto its own name and Save Copy/Backup do not ask.
    const size_t boxes = sandbox.boxes.boxes.size();
    answerSave(u16(work / "a.html"));
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, KyFileFeature::SaveAsk), 0);
    // Comparing the count with the one taken before the save shows that no further box appeared,
    // without clearing those recorded earlier.
    EXPECT_EQ(sandbox.boxes.boxes.size(), boxes);
    EXPECT_EQ(readFile(work / "a.html").substr(0, 2), "Q<");

    // The file is changed once more because the Save As just brought document and disk into
    // agreement; without it, the copy would have nothing to be asked about.
    writeBytes(work / "a.html", other);
    answerSave(u16(work / "copy.html"));
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, KyFileFeature::SaveCopy), 0);
    EXPECT_EQ(sandbox.boxes.boxes.size(), boxes);

    // "&Save" writes over the other program's bytes.
    a->lastFileCheck = 0;
    type("S");
    sandbox.boxes.answer(100);
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, 0), 0);
    // The caret still stood behind the first "Q", so "S" follows it and the file begins with
    // "QS<".
    EXPECT_EQ(readFile(work / "a.html").substr(0, 3), "QS<");
}

// A change the user chose not to reload ("&No" at the reload question, Enter there) is still only
// on disk: Ctrl+S asks again, and Enter there keeps the file on disk.
TEST_F(Save, AChangeKeptAtTheReloadQuestionIsAskedAboutAgainAtTheSaveAndEnterKeepsIt)
{
    // Each case uses a file of its own, and the last field says which text must be on disk at the
    // end: the user's for "&Save", the other program's for the rest.
    const struct {
        const char* name;
        std::optional<int> answer;  // at the overwrite question; unset: Enter
        bool overwritten;
    } cases[] = {{"enter", std::nullopt, false}, {"dont-save", 101, false}, {"save", 100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("kept-") + c.name + ".html";
        writeBytes(work / name, "<p>mine</p>\n");
        fileinfoclass* a = open(name);
        ASSERT_NE(a, nullptr);
        type("Q");
        const std::string outside = "<p>mine</p>\n<p>appended by another program</p>\n";
        writeBytes(work / name, outside);
        a->lastFileCheck = 0;
        // box() finds a question by its instruction, so the boxes of an earlier round are removed
        // first; one of them could otherwise pass for this round's question.
        sandbox.boxes.boxes.clear();
        form->file().checkForFileTimeChange(0, nullptr);  // Enter at "Reload document?": No
        ASSERT_NE(box("Reload document?"), nullptr);
        EXPECT_EQ(box("Reload document?")->defaultButton, 101);
        EXPECT_TRUE(a->editDoc->isModified());

        // Without a queued answer the box takes its default button, which is how Enter is played.
        // The case therefore passes only if that default keeps the file on disk.
        if (c.answer) sandbox.boxes.answer(*c.answer);
        const int result = form->file().saveFileTab(nullptr, a, nullptr, 0);
        const KyMessageBoxContent* asked = box("Overwrite changes on disk?");
        ASSERT_NE(asked, nullptr) << "the outside change is written over without a word";
        EXPECT_EQ(asked->defaultButton, 101) << "Enter would overwrite the file on disk";
        EXPECT_EQ(result, c.overwritten ? 0 : 1);
        EXPECT_EQ(readFile(work / name), c.overwritten ? std::string("Q<p>mine</p>\n") : outside);
        // The document is closed unsaved, since in two of the three cases it is still modified and
        // would stay open during the next round.
        form->file().closeFileTab(nullptr, a, KyFileFeature::CloseWithoutAsking);
    }
}

// ---- names ----

TEST_F(Save, AnUntitledDocumentAsksInTheLastSaveFolderAndAnEmptyNameAsksAgain)
{
    fileinfoclass* doc = open("a.html");
    ASSERT_NE(doc, nullptr);
    // An Untitled document: text without a file.
    doc->path.setString(u"");
    doc->localFile = false;
    // This folder is not the one the document was opened from, so the dialog can only have got it
    // from the remembered save folder.
    fs::create_directories(work / "last");
    program->interfaceRecord->lastSaveFileFolder.setString(u16(work / "last").c_str());
    // Two names are queued: the empty one must lead to a second dialog, and "new", without an
    // extension, must then end up as new.html.
    answerSave(u"");
    answerSave(u16(work / "last" / "new"));
    press(Qt::Key_S, Qt::ControlModifier);

    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(u8(dialogs.requests[0].title), "Save As");
    EXPECT_EQ(u8(dialogs.requests[0].fileName), "");
    EXPECT_EQ(u8(dialogs.requests[0].folder), (work / "last").string());
    EXPECT_TRUE(fs::exists(work / "last" / "new.html")) << "a name without extension gets the kind's";
    EXPECT_TRUE(doc->localFile);
    EXPECT_EQ(tabText(doc), QStringLiteral("new.html"));
}

TEST_F(Save, AnotherOpenDocumentsNameIsRefusedAndTheOwnNameIsNot)
{
    fileinfoclass* a = open("a.html");
    fileinfoclass* b = open("b.html");
    ASSERT_TRUE(a && b);
    const std::string aBytes = readFile(work / "a.html");
    const std::u16string aPath = u16(work / "a.html");

    // OK shows the dialog again; Cancel ends the save.
    answerSave(aPath);
    // The steps are: dialog with a.html, refusal, OK, dialog with a.html again, refusal, Cancel.
    // That makes two requests and the result 1.
    answerSave(aPath);
    sandbox.boxes.answer(IDOK);
    sandbox.boxes.answer(IDCANCEL);
    EXPECT_EQ(form->file().saveFileTab(nullptr, b, nullptr, KyFileFeature::SaveAsk), 1);
    EXPECT_EQ(dialogs.requests.size(), 2u);
    const KyMessageBoxContent* refused = box("Can't save document.");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(u8(refused->caption), "Quillmark: Cannot Save");
    EXPECT_EQ(u8(refused->text),
              "Cannot save as \"" + (work / "a.html").string() + "\" because that document is open in the editor.");
    EXPECT_EQ(u8(refused->footer),
              "Please choose another filename or first close the open document with the same filename.");
    EXPECT_EQ(readFile(work / "a.html"), aBytes);

    // The own name: no question at all.
    const size_t boxes = sandbox.boxes.boxes.size();
    answerSave(u16(work / "b.html"));
    EXPECT_EQ(form->file().saveFileTab(nullptr, b, nullptr, KyFileFeature::SaveAsk), 0);
    EXPECT_EQ(sandbox.boxes.boxes.size(), boxes);

    // A copy onto its own file is refused in the copy/backup wording.
    answerSave(u16(work / "b.html"));
    sandbox.boxes.answer(IDCANCEL);
    // A document may be saved under its own name, but a copy onto the same file is refused,
    // because the file is open in the editor. The single Cancel ends it without a second dialog.
    EXPECT_EQ(form->file().saveFileTab(nullptr, b, nullptr, KyFileFeature::SaveCopy), 1);
    EXPECT_EQ(u8(sandbox.boxes.boxes.back().text), "Cannot save copy/backup as \"" + (work / "b.html").string()
                                                       + "\" because that document is open in the editor.");
}

// Just Yes may overwrite. No leads back to the dialog, and any other way out of the box must leave
// the existing file alone.
TEST_F(Save, AnExistingFileIsOverwrittenOnlyOnYes)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    // x.html exists on disk but is not open in the editor, so the overwrite question comes and not
    // the refusal for open documents.
    writeBytes(work / "x.html", "keep");
    type("W");
    // No: the dialog again; Cancel: nothing written.
    answerSave(u16(work / "x.html"));
    answerSave(u16(work / "x.html"));
    sandbox.boxes.answer(IDNO);
    sandbox.boxes.answer(IDCANCEL);
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, KyFileFeature::SaveAsk), 1);
    const KyMessageBoxContent* asked = box("Overwrite document?");
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(u8(asked->caption), "Quillmark: Document Already Exists");
    EXPECT_EQ(u8(asked->text), "Document \"" + (work / "x.html").string() + "\" already exists.\n\nOverwrite it?");
    EXPECT_EQ(asked->icon, KyMessageBoxIcon::Warning);
    EXPECT_EQ(u8(asked->footer), "If overwritten, then the contents of the overwritten file will be lost.");
    EXPECT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(readFile(work / "x.html"), "keep");
    EXPECT_TRUE(status().contains(QStringLiteral("Save canceled.")));
    // The document keeps its old path after a canceled Save As, so a later Ctrl+S still goes to
    // a.html.
    EXPECT_EQ(u8(std::u16string(a->path.c_str())), (work / "a.html").string());

    // A box closed without Yes or No keeps the file too.
    answerSave(u16(work / "x.html"));
    // IDOK is neither of the two answers the question offers and stands for a box that was closed.
    // One name is queued, because this must end the save instead of asking again.
    sandbox.boxes.answer(IDOK);
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, KyFileFeature::SaveAsk), 1);
    EXPECT_EQ(readFile(work / "x.html"), "keep");

    answerSave(u16(work / "x.html"));
    sandbox.boxes.answer(IDYES);
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, KyFileFeature::SaveAsk), 0);
    EXPECT_EQ(readFile(work / "x.html").substr(0, 2), "W<");
}

TEST_F(Save, ACopyLeavesTheDocumentAsItWas)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    const std::string before = readFile(work / "a.html");
    type("C");
    // The tab gets its "**" before the copy, so the later check shows that saving a copy does not
    // take the mark away.
    form->file().updateTab(form->pane1->tabs, a);
    answerSave(u16(work / "backup"));
    // "backup" has no extension and becomes backup.html, the same completion that a first save
    // gets. The typed "C" is in the copy, while a.html stays as it was and the document remains
    // modified.
    form->file().FileSaveCopyClick();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(u8(dialogs.requests[0].title), "Save Copy/Backup As");
    EXPECT_EQ(readFile(work / "backup.html"), "C" + before);
    EXPECT_EQ(readFile(work / "a.html"), before);
    EXPECT_TRUE(a->editDoc->isModified());
    EXPECT_EQ(tabText(a), QStringLiteral("a.html**"));
    StrStore codePage;
    a->getSourceCodePageString(codePage, 15);
    EXPECT_TRUE(status().contains(QStringLiteral("<font color=\"#008000\">Saved copy to \"")
                                  + QString::fromStdString((work / "backup.html").string()) + QStringLiteral("\"")
                                  + QString::fromUtf16(codePage.c_str())))
        << status().toStdString();
}

// ---- encodings ----

// Answers the encoding dialog as a user would: a path typed into its edit, an encoding chosen, OK.
struct EncodingAnswer {
    std::u16string path;  // empty: the path shown stays
    // Handed to the dialog's own SelectCodePage, so the choice goes through the dialog's list as a
    // user's would.
    codepage_t codePage;
    std::vector<QString> titles;
    // Counts the dialogs, so a test can show that the encoding was asked for exactly once.
    int shown = 0;
    void install()
    {
        // The runner keeps a pointer to this object and writes its counters through it, so the
        // object must stay in place until the last encoding dialog of the test has been answered.
        TFileEncodingDlg::modalRunner = [this](TFileEncodingDlg& dialog) {
            ++shown;
            titles.push_back(dialog.windowTitle());
            if (!path.empty()) {
                // The edit already shows the document's path. Typed characters would be added to
                // it, so it is emptied first.
                dialog.edPath->clear();
                QTest::keyClicks(dialog.edPath, QString::fromStdU16String(path));
            }
            dialog.SelectCodePage(codePage);
            // The result takes the place of the dialog's modal loop: the caller goes on as if OK
            // had been clicked.
            return static_cast<int>(QDialog::Accepted);
        };
    }
};

TEST_F(Save, ShiftCtrlSAsksForTheNameAndTheEncoding)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    EncodingAnswer answer{u16(work / "e.html"), 1252, {}, 0};
    answer.install();
    // The save reads the held keys separately from the key event, so Shift has to be set here as
    // well to reach the encoding dialog.
    keys.held = Qt::ShiftModifier;
    // The page declares utf-8: the chosen encoding is kept on the question's answer.
    sandbox.boxes.answer(101);
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    keys.held = Qt::NoModifier;
    ASSERT_EQ(answer.shown, 1) << "the re-save under the new name does not ask again";
    EXPECT_NE(box(DeclarationQuestion), nullptr);
    EXPECT_EQ(answer.titles[0], QStringLiteral("Save File with Encoding"));
    const std::string bytes = readFile(work / "e.html");
    // The e with acute is the single byte E9 in windows-1252 but the pair C3 A9 in UTF-8, so
    // finding E9 between "caf" and the space proves the encoding.
    EXPECT_NE(bytes.find("caf\xe9 a"), std::string::npos) << "written in 1252";
    EXPECT_EQ(a->sourceCodePage, 1252);
    EXPECT_EQ(tabText(a), QStringLiteral("e.html"));
    // The name came from the encoding dialog's own edit, so the ordinary save dialog must not have
    // been asked as well.
    EXPECT_TRUE(dialogs.requests.empty());
}

// Ctrl+Shift+S through the real dialogs: Save with Encoding shows the document's own path, and its
// browse button opens the save dialog in the document's folder with the document's name.
TEST_F(Save, ShiftCtrlSStartsFromTheDocumentsOwnPathInTheRealDialogs)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    // Removing the scripted dialogs lets the real ones open. The pointer is kept and installed
    // again before the first ASSERT, so a failure does not leave the real dialogs active.
    KyDialogs* scripted = KyDialogs::install(nullptr);
    QString shownPath, browseFolder, browseFile;
    bool encodingShown = false, browseShown = false;
    // The key press below does not return until the dialog closes. The timer is therefore set
    // first and fires inside the dialog's own event loop, where it can read and close it.
    QTimer::singleShot(0, [&] {
        auto* encoding = dynamic_cast<TFileEncodingDlg*>(QApplication::activeModalWidget());
        if (!encoding) return;
        encodingShown = true;
        shownPath = encoding->edPath->text();
        // The click on the browse button blocks in the same way, so a second timer is set before
        // it. That one reads and rejects the file dialog, the click returns, and the encoding
        // dialog is rejected after it.
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files) return;
            browseShown = true;
            browseFolder = files->directory().absolutePath();
            browseFile = files->selectedFiles().value(0);
            files->reject();
        });
        QTest::mouseClick(encoding->btnBrowse, Qt::LeftButton);
        encoding->reject();
    });
    keys.held = Qt::ShiftModifier;
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    keys.held = Qt::NoModifier;
    KyDialogs::install(scripted);
    // These flags separate a dialog that did not appear from one that showed the wrong path;
    // without them, both would look like an empty string.
    ASSERT_TRUE(encodingShown);
    EXPECT_EQ(shownPath.toStdString(), (work / "a.html").string());
    ASSERT_TRUE(browseShown);
    EXPECT_EQ(browseFolder.toStdString(), work.string());
    EXPECT_EQ(browseFile.toStdString(), (work / "a.html").string());
}

// File > Open through the real file dialog: the name typed into it opens in a tab of its own.
TEST_F(Save, FileOpenThroughTheRealDialogOpensTheTypedFile)
{
    KyDialogs* scripted = KyDialogs::install(nullptr);
    bool shown = false;
    // The answer is arranged before the action is triggered, because the trigger returns only
    // after the dialog has closed.
    coretest::answerNextFileDialog(QString::fromStdString((work / "b.html").string()), shown);
    form->actions.find(u"FileOpen")->trigger();
    KyDialogs::install(scripted);
    ASSERT_TRUE(shown);
    fileinfoclass* opened = form->getActiveFileInfoClassPtr();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(u8(std::u16string(opened->path.c_str())), (work / "b.html").string());
    EXPECT_EQ(tabText(opened), QStringLiteral("b.html"));
    // The fixture is UTF-8, so the document's text converted to UTF-8 must equal the file's bytes.
    EXPECT_EQ(u8(opened->editDoc->text()), readFile(work / "b.html"));
}

// A wildcard typed into the real open dialog filters the files it shows instead of being looked for
// as a file; the name typed next opens.
TEST_F(Save, AWildcardTypedIntoTheRealOpenDialogFiltersItsFiles)
{
    KyDialogs* scripted = KyDialogs::install(nullptr);
    bool shown = false, stillOpen = false;
    QString filter;
    const QString b = QString::fromStdString((work / "b.html").string());
    QTimer::singleShot(0, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* box = files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        // If the name edit is not found, the dialog is still closed. Otherwise its loop would run
        // on, and the test would hang instead of failing at the flag.
        if (!box) {
            if (files) files->reject();
            return;
        }
        shown = true;
        // A "file not found" box would hold the test: it is closed and the test fails.
        QTimer::singleShot(0, [] {
            if (auto* lost = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) lost->reject();
        });
        box->setText(QStringLiteral("*.html"));
        // QFileDialog makes accept() protected, while it is public in QDialog. The call through
        // the base still reaches the file dialog's own version, which decides what to do with the
        // typed text.
        static_cast<QDialog*>(files)->accept();
        // State and filter are taken between the two accepts: the wildcard must have left the
        // dialog open, and the second accept, with a full path, closes it.
        stillOpen = files->isVisible();
        filter = files->selectedNameFilter();
        box->setText(b);
        static_cast<QDialog*>(files)->accept();
    });
    form->actions.find(u"FileOpen")->trigger();
    KyDialogs::install(scripted);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(filter.toStdString(), "*.html");
    fileinfoclass* opened = form->getActiveFileInfoClassPtr();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(u8(std::u16string(opened->path.c_str())), b.toStdString());
}

// The order of the questions is part of the rule: confirm, choose the encoding, confirm again with
// its name, answer each page's declaration, and see the closing message.
TEST_F(Save, SaveAllInOneEncodingAsksOnceAndWritesEachFileOnce)
{
    fileinfoclass* a = open("a.html");
    fileinfoclass* b = open("b.html");
    fileinfoclass* c = open("c.html");
    ASSERT_TRUE(a && b && c);
    RenameCounter renames(work);
    // The empty path leaves the dialog's path alone, as Save All needs an encoding from it and no
    // name.
    EncodingAnswer answer{{}, 1252, {}, 0};
    answer.install();
    keys.held = Qt::ShiftModifier;
    sandbox.boxes.answer(IDOK);  // Continue?
    sandbox.boxes.answer(IDOK);  // Final Confirmation
    // The pages declare utf-8: each keeps the chosen encoding on its own answer.
    for (int i = 0; i < 3; ++i)
        sandbox.boxes.answer(101);
    // Five answers are queued, two confirmations and three declarations. The completion message is
    // the sixth box and takes its default.
    form->file().FileSaveAllClick();
    keys.held = Qt::NoModifier;

    EXPECT_EQ(answer.shown, 1);
    std::vector<std::string> instructions;
    for (const KyMessageBoxContent& shown : sandbox.boxes.boxes)
        instructions.push_back(u8(shown.mainInstruction));
    EXPECT_EQ(instructions, (std::vector<std::string>{"Are you sure you want to continue?",
                                                      "(Final Confirmation) Are you sure you want to continue?",
                                                      DeclarationQuestion, DeclarationQuestion, DeclarationQuestion,
                                                      "The 'Save All' with encoding operation is complete."}));
    EXPECT_EQ(u8(sandbox.boxes.boxes[1].text),
              "ALL opened documents will now be resaved using \"windows-1252\" encoding.");
    for (const char* name : {"a.html", "b.html", "c.html"})
        EXPECT_NE(readFile(work / name).find("caf\xe9"), std::string::npos) << name << " is in 1252";
    const std::map<std::string, int> counts = renames.counts();
    // A save ends with a rename onto the target, so counting renames counts writes. A 2 would mean
    // that a file was first saved in its old encoding and then again in the new one.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"a.html", 1}, {"b.html", 1}, {"c.html", 1}}));
    // The chosen encoding is kept there during the run. Left set, it would reach into the next
    // Save All.
    EXPECT_EQ(form->file().saveAllEncoding, nullptr);
    EXPECT_TRUE(countersDown());

    // The run is over: a later Save All writes nothing unchanged.
    form->file().FileSaveAllClick();
    EXPECT_EQ(renames.counts(), counts);
}

// No encoding dialog answer is installed, because a Cancel at the first question must end
// everything before that dialog opens. The modified document makes sure that there was something
// to save.
TEST_F(Save, CancellingTheShiftQuestionSavesNothing)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    type("K");
    RenameCounter renames(work);
    keys.held = Qt::ShiftModifier;
    sandbox.boxes.answer(IDCANCEL);
    form->file().FileSaveAllClick();
    EXPECT_TRUE(renames.counts().empty());
    EXPECT_TRUE(status().contains(QStringLiteral("Canceled 'Save All' with encoding.")));
}

TEST_F(Save, CancellingTheFinalConfirmationEndsTheRunWithoutWriting)
{
    ASSERT_TRUE(open("a.html") && open("b.html"));
    RenameCounter renames(work);
    EncodingAnswer answer{{}, 1252, {}, 0};
    answer.install();
    keys.held = Qt::ShiftModifier;
    sandbox.boxes.answer(IDOK);      // Continue?
    // The encoding has been chosen by now, so canceling here also has to drop it; the null pointer
    // below checks that.
    sandbox.boxes.answer(IDCANCEL);  // Final Confirmation
    form->file().FileSaveAllClick();
    EXPECT_EQ(answer.shown, 1);
    EXPECT_TRUE(renames.counts().empty());
    EXPECT_EQ(sandbox.boxes.boxes.size(), 2u) << "no completion message";
    EXPECT_EQ(form->file().saveAllEncoding, nullptr);
    EXPECT_TRUE(countersDown());
}

// ---- Save All ----

TEST_F(Save, SaveAllSkipsUnchangedAndReadOnlyAndSavesUntitledByTheDialog)
{
    // Opened first, so the run reaches this document before the others. The second half relies on
    // that order when a cancel here has to keep b from being saved.
    fileinfoclass* untitled = open("c.html");
    fileinfoclass* a = open("a.html");
    fileinfoclass* b = open("b.html");
    ASSERT_TRUE(untitled && a && b);
    untitled->path.setString(u"");
    untitled->localFile = false;
    form->selectTab(form->pane1->tabs, b, 0);
    type("B");
    // The text is typed first and the document made read-only afterwards, so it is both modified
    // and read-only. Being skipped is then due to the read-only state, not to a lack of changes.
    b->editDoc->setReadOnly(true);
    form->selectTab(form->pane1->tabs, untitled, 0);
    type("U");
    RenameCounter renames(work);
    // One name is queued, because just the Untitled document has to ask. Of the others, a.html is
    // unchanged and b.html is read-only.
    answerSave(u16(work / "u.html"));
    form->file().FileSaveAllClick();
    EXPECT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(renames.counts(), (std::map<std::string, int>{{"u.html", 1}}));
    EXPECT_TRUE(b->editDoc->isModified());
    // Each pane has a tab bar of its own with a tab for the document, so its index is looked up in
    // each bar separately.
    for (KyEditorPane* pane : {form->pane1, form->pane2}) {
        EXPECT_EQ(pane->tabs->tabText(tabinfoclass::getFileInfoClassIndex(pane->tabs, untitled)),
                  QStringLiteral("u.html"))
            << "the tabs are refreshed once the run ends";
        // Qt counts a child of a hidden pane as hidden too, so the bar's visibility is compared
        // with its pane's instead of being expected to be true.
        EXPECT_EQ(pane->tabs->isVisible(), pane->isVisible());
    }
    EXPECT_TRUE(form->HTMLStatusBar->updatesEnabled());

    // Stops at the first cancel: the modified document after it stays unsaved.
    b->editDoc->setReadOnly(false);
    // Making the document Untitled again forces a second dialog, and the Cancel queued for it must
    // end the run. b.html is now writable and modified, so a run that went on would add it to the
    // counts.
    untitled->path.setString(u"");
    untitled->localFile = false;
    cancelSave();
    form->file().FileSaveAllClick();
    EXPECT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(renames.counts(), (std::map<std::string, int>{{"u.html", 1}}));
    EXPECT_TRUE(countersDown());
}

// ---- before an outside program ----

TEST_F(Save, TheQuestionBeforeAnOutsideProgramSavesOnlyOnSave)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);
    QAction* save = form->actions.find(u"FileSave");
    form->file().SaveBeforeQuery(save, a, nullptr);
    EXPECT_TRUE(sandbox.boxes.boxes.empty()) << "an unchanged file is not asked about";

    type("O");
    sandbox.boxes.answer(101);
    // The third argument is set into the sentence right after "must be saved", which is why it
    // begins with a space and has no full stop.
    form->file().SaveBeforeQuery(save, a, u" before TopStyle can open it");
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Save document now?");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text),
              "\"a.html\" must be saved before TopStyle can open it.\n\nDo you want to save this document now?");
    EXPECT_TRUE(a->editDoc->isModified());

    sandbox.boxes.answer(100);
    form->file().SaveBeforeQuery(save, a, nullptr);
    EXPECT_FALSE(a->editDoc->isModified());
    EXPECT_EQ(readFile(work / "a.html").substr(0, 2), "O<");

    // With the option on it saves without asking.
    type("P");
    // This bit of flags40 switches the question off. No answer is queued, and the box count shows
    // that none was needed.
    program->configRecord->flags40 |= 0x800;
    const size_t boxes = sandbox.boxes.boxes.size();
    form->file().SaveBeforeQuery(save, a, nullptr);
    EXPECT_EQ(sandbox.boxes.boxes.size(), boxes);
    EXPECT_FALSE(a->editDoc->isModified());
}

// ---- the encoding the document declares ----

// A windows-1251 page: "Привет" in its own bytes.
const std::string Cyrillic1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
// The same six letters, each two bytes long here and one byte long in windows-1251: the first is
// D0 9F here and CF there.
const std::string CyrillicUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

// The label and the body are put together unchecked, so a page can deliberately declare one
// encoding and hold the bytes of another.
std::string page(const std::string& label, const std::string& body)
{
    return "<meta charset=\"" + label + "\">\n<p>" + body + "</p>\n";
}

// Changes the declared label in the document, as a user edits the meta element.
void redeclare(fileinfoclass* document, const std::u16string& from, const std::u16string& to)
{
    // The position counts UTF-16 units, as do the editor's delete and insert. Removing the label
    // and inserting the new one at the same place leaves the rest of the text alone and the
    // document modified.
    const std::u16string text = document->editDoc->text();
    const size_t at = text.find(from);
    ASSERT_NE(at, std::u16string::npos);
    document->editDoc->deleteRange(static_cast<int64_t>(at), static_cast<int64_t>(from.size()));
    document->editDoc->insertText(static_cast<int64_t>(at), to);
}

// A windows-1251 page whose meta now says utf-8: the save asks first; each answer writes what it
// says (and only the declared encoding gives a file the editor opens again), Cancel writes nothing.
TEST_F(Save, ASaveWhoseBytesContradictTheDeclarationAsksFirstAndEachAnswerKeepsTheText)
{
    // In the "keep" case the file says utf-8 but holds windows-1251 bytes. They begin with CF F0,
    // and CF must be followed by a byte from 80 to BF in UTF-8, so the editor refuses to open it
    // again.
    const struct {
        const char* name;
        int answer;
        int result;
        std::string bytes;  // on disk afterwards
        bool reopens;
    } cases[] = {
        {"declared", 100, 0, page("utf-8", CyrillicUtf8), true},
        {"keep", 101, 0, page("utf-8", Cyrillic1251), false},
        {"cancel", IDCANCEL, 1, page("windows-1251", Cyrillic1251), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("cp1251-") + c.name + ".html";
        writeBytes(work / name, page("windows-1251", Cyrillic1251));
        fileinfoclass* a = open(name);
        ASSERT_NE(a, nullptr);
        // The page has to be read by its old declaration first; the contradiction arises from the
        // edit that follows.
        ASSERT_EQ(a->sourceCodePage, 1251);
        redeclare(a, u"windows-1251", u"utf-8");
        sandbox.boxes.boxes.clear();
        sandbox.boxes.answer(c.answer);
        EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, 0), c.result);
        const KyMessageBoxContent* asked = box(DeclarationQuestion);
        ASSERT_NE(asked, nullptr) << "no question before the save";
        EXPECT_EQ(u8(asked->caption), "Quillmark: Encoding Declaration");
        ASSERT_EQ(asked->buttons.size(), 3u);
        EXPECT_EQ(u8(asked->buttons[0].caption), "Save in the declared encoding (\"utf-8\")");
        EXPECT_NE(u8(asked->buttons[1].caption).find("Keep the current encoding"), std::string::npos);
        EXPECT_EQ(asked->buttons[2].id, IDCANCEL);
        EXPECT_EQ(readFile(work / name), c.bytes);
        // Both answers that write clear the modified state, even the one that leaves the
        // contradiction in the file. Cancel keeps it.
        EXPECT_EQ(a->editDoc->isModified(), c.result != 0);
        // Opened again as a user would: the document's own text, or the refusal.
        EXPECT_EQ(form->file().closeFileTab(nullptr, a, KyFileFeature::CloseWithoutAsking), 0);
        sandbox.boxes.boxes.clear();
        fileinfoclass* again = open(name);
        EXPECT_EQ(again != nullptr, c.reopens);
        if (again) {
            EXPECT_NE(again->editDoc->text().find(u"\u041F\u0440\u0438\u0432\u0435\u0442"), std::u16string::npos);
            form->file().closeFileTab(nullptr, again, KyFileFeature::CloseWithoutAsking);
        }
    }
}

// A UTF-8 page opened as windows-1252 shows its bytes one by one ("naÃ¯ve"); its meta says utf-8.
// The bytes are valid UTF-8: the question offers to read them as such, and Enter keeps every byte
// (a conversion would encode them twice: C3 AF becoming C3 83 C2 AF).
TEST_F(Save, AUtf8PageOpenedAsWindows1252IsReadAgainOnEnterAndKeepsItsBytes)
{
    const std::string body = "na\xC3\xAFve \xE2\x80\x94 caf\xC3\xA9";
    // All three answers give the same bytes on disk, since writing the misread text back as
    // windows-1252 restores each original byte. What differs is the document afterwards: read
    // again as UTF-8, or still shown as windows-1252.
    const struct {
        const char* name;
        std::optional<int> answer;  // unset: Enter
        std::string bytes;          // on disk afterwards
        codepage_t codePage;        // the document's afterwards
    } cases[] = {
        {"enter", std::nullopt, "Q" + page("utf-8", body), 65001},
        {"reopen", 100, "Q" + page("utf-8", body), 65001},
        {"keep", 102, "Q" + page("utf-8", body), 1252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("misread-") + c.name + ".html";
        writeBytes(work / name, page("utf-8", body));
        AddNewFileTabArgsClass request;
        const std::u16string path = u16(work / name);
        request.set_filename(StrStore(path.c_str()));
        request.codepage = 1252;
        // Marks 1252 as the user's choice, so the page's own utf-8 declaration does not replace it
        // and the misreading comes about.
        request.codepageChosen = true;
        ASSERT_EQ(form->file().addNewFileTab(request), 0);
        fileinfoclass* a = request.addedfic();
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->sourceCodePage, 1252);
        ASSERT_NE(a->editDoc->text().find(u"na\u00C3\u00AFve"), std::u16string::npos);
        // "Q" is the same byte in both encodings, so it can be expected in front of the old bytes
        // whichever answer is given. It also shows that reading the bytes again keeps the user's
        // edit.
        type("Q");
        sandbox.boxes.boxes.clear();
        if (c.answer) sandbox.boxes.answer(*c.answer);
        EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, 0), 0);
        const KyMessageBoxContent* asked = box(DeclarationQuestion);
        ASSERT_NE(asked, nullptr);
        ASSERT_EQ(asked->buttons.size(), 4u);
        EXPECT_EQ(u8(asked->buttons[0].caption),
                  "Reopen in the declared encoding (\"utf-8\")\nIts bytes are valid \"utf-8\" and stay as they are.");
        EXPECT_EQ(asked->defaultButton, asked->buttons[0].id);
        // The editor's dialog shows each choice whole.
        KyMessageBoxContent shown = *asked;
        KyTaskDialogQt dialog(shown);
        dialog.show();
        // The returned string describes links whose text does not fit, so an empty one means that
        // none was found.
        EXPECT_EQ(coretest::commandLinkFaults(&dialog), "");
        dialog.close();
        EXPECT_EQ(u8(asked->buttons[1].caption), "Save in the declared encoding (\"utf-8\")");
        EXPECT_EQ(readFile(work / name), c.bytes);
        EXPECT_EQ(a->sourceCodePage, c.codePage);
        if (c.codePage == 65001) {
            EXPECT_NE(a->editDoc->text().find(u"na\u00EFve \u2014 caf\u00E9"), std::u16string::npos);
        }
        form->file().closeFileTab(nullptr, a, KyFileFeature::CloseWithoutAsking);
    }

    // A UTF-8 page whose meta was changed to windows-1252 is no misreading: its text fits the
    // declaration, which stays the offer Enter takes.
    writeBytes(work / "redeclared.html", page("utf-8", body));
    fileinfoclass* r = open("redeclared.html");
    ASSERT_NE(r, nullptr);
    redeclare(r, u"utf-8", u"windows-1252");
    sandbox.boxes.boxes.clear();
    // No answer is queued, so the save takes the default: it converts to the newly declared
    // encoding.
    EXPECT_EQ(form->file().saveFileTab(nullptr, r, nullptr, 0), 0);
    const KyMessageBoxContent* asked = box(DeclarationQuestion);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(u8(asked->buttons[0].caption), "Save in the declared encoding (\"windows-1252\")");
    // Converted to windows-1252, each special character becomes one byte: the i with diaeresis EF,
    // the dash 97 and the e with acute E9.
    EXPECT_EQ(readFile(work / "redeclared.html"), page("windows-1252", "na\xEFve \x97 caf\xE9"));
}

// A declaration that cannot hold the text is never offered: only the current encoding or no save.
// Text that reads the same either way (ASCII) and a byte-order mark that decides ask nothing.
TEST_F(Save, ADeclaredEncodingThatCannotHoldTheTextIsNotOfferedAndHarmlessSavesAskNothing)
{
    writeBytes(work / "u.html", page("utf-8", CyrillicUtf8));
    fileinfoclass* u = open("u.html");
    ASSERT_NE(u, nullptr);
    // ISO-8859-1 has no Cyrillic letters, so following this declaration would lose the word.
    redeclare(u, u"utf-8", u"iso-8859-1");
    sandbox.boxes.boxes.clear();
    EXPECT_EQ(form->file().saveFileTab(nullptr, u, nullptr, 0), 0);  // the default: keep
    const KyMessageBoxContent* asked = box(DeclarationQuestion);
    ASSERT_NE(asked, nullptr);
    // Keeping the current encoding and Cancel are left, which makes keeping the default. The file
    // then holds UTF-8 bytes under the iso-8859-1 label.
    ASSERT_EQ(asked->buttons.size(), 2u);
    EXPECT_NE(u8(asked->buttons[0].caption).find("Keep the current encoding"), std::string::npos);
    EXPECT_NE(u8(asked->footer).find("cannot hold every character"), std::string::npos) << u8(asked->footer);
    EXPECT_EQ(readFile(work / "u.html"), page("iso-8859-1", CyrillicUtf8));

    // In the third case cp1251 is another label for windows-1251: the declaration's spelling
    // changes but not the encoding, so there is nothing to ask.
    const struct {
        const char* name;
        std::string bytes;
        std::u16string from, to;
    } quiet[] = {
        {"ascii.html", page("windows-1251", "plain"), u"windows-1251", u"utf-8"},
        {"marked.html", "\xEF\xBB\xBF" + page("utf-8", CyrillicUtf8), u"utf-8", u"windows-1251"},
        {"same.html", page("windows-1251", Cyrillic1251), u"windows-1251", u"cp1251"},
    };
    for (const auto& q : quiet) {
        SCOPED_TRACE(q.name);
        writeBytes(work / q.name, q.bytes);
        fileinfoclass* d = open(q.name);
        ASSERT_NE(d, nullptr);
        redeclare(d, q.from, q.to);
        sandbox.boxes.boxes.clear();
        EXPECT_EQ(form->file().saveFileTab(nullptr, d, nullptr, 0), 0);
        // The streamed text is evaluated when the check fails, and then there is at least one box,
        // so the index 0 is valid.
        EXPECT_TRUE(sandbox.boxes.boxes.empty()) << u8(sandbox.boxes.boxes[0].mainInstruction);
    }
}

// The question through the real task dialog: its command link saves in the declared encoding.
TEST_F(Save, TheRealTaskDialogsDeclaredEncodingLinkWritesUtf8)
{
    writeBytes(work / "real.html", page("windows-1251", Cyrillic1251));
    fileinfoclass* a = open("real.html");
    ASSERT_NE(a, nullptr);
    redeclare(a, u"windows-1251", u"utf-8");
    // Installing the real dialog returns the handler that was active. It is put back right after
    // the save, before the first ASSERT can leave the test.
    const KyMessageBoxHandler recorder = KyTaskDialogQt::install();
    bool clicked = false;
    QTimer timer;
    // The timer repeats until a modal dialog exists, so the test does not depend on how long the
    // dialog takes to appear. It has to be started before the save, which blocks while the dialog
    // is open.
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        timer.stop();
        for (auto* button : dialog->findChildren<QCommandLinkButton*>())
            if (button->property("kyButtonId").toInt() == 100) {
                clicked = true;
                button->click();
                return;
            }
        // Without the expected link the dialog is closed anyway, so the save returns and the test
        // fails at its flag instead of hanging.
        dialog->close();
    });
    timer.start();
    const int result = form->file().saveFileTab(nullptr, a, nullptr, 0);
    KyMessageBoxSetHandler(recorder);
    ASSERT_TRUE(clicked) << "no command link to save in the declared encoding";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(work / "real.html"), page("utf-8", CyrillicUtf8));
}

// ---- the suspension counters ----

TEST_F(Save, TheCountersAreDownAfterEveryWayOut)
{
    fileinfoclass* a = open("a.html");
    ASSERT_NE(a, nullptr);

    // This bar has the right class but holds no tab, so the save is refused with -7 before
    // anything is written.
    KyDocumentTabBar stranger;
    EXPECT_EQ(form->file().saveFileTab(&stranger, a, nullptr, 0), -7);
    EXPECT_TRUE(countersDown());

    QTabBar untagged;
    untagged.addTab(QStringLiteral("a.html"));
    untagged.setTabData(0, QVariant::fromValue(static_cast<void*>(a)));
    // This plain bar does have a tab that carries the document's pointer, yet the save refuses it
    // with -4. Each early refusal has to leave the counters as it found them.
    EXPECT_EQ(form->file().saveFileTab(&untagged, a, nullptr, 0), -4);
    EXPECT_TRUE(countersDown());

    type("D");
    writeBytes(work / "a.html", "changed elsewhere");
    // Starts at -1, a value the counter check does not expect, so a handler that was not called
    // cannot look like a reading of 0.
    int64_t during = -1;
    // The recorder is replaced because the counter has to be read while the question is open;
    // afterwards it is down again. The old handler is kept to be restored at the end.
    KyMessageBoxHandler previous = KyMessageBoxSetHandler([this, &during](KyMessageBoxContent&) {
        during = form->suspendCounters.wbRefreshSuspend();
        return 101;
    });
    EXPECT_EQ(form->file().saveFileTab(nullptr, a, nullptr, 0), 1);
    EXPECT_EQ(during, 1) << "raised while the question is open";
    EXPECT_TRUE(countersDown());

    a->lastFileCheck = 0;
    // An exception leaves the save without reaching its normal end, so the counters have to be
    // lowered while the stack unwinds.
    KyMessageBoxSetHandler([](KyMessageBoxContent&) -> int { throw Exception(u"the box failed"); });
    EXPECT_THROW(form->file().saveFileTab(nullptr, a, nullptr, 0), Exception);
    // The original handler goes back in before the last check, so no later test meets the throwing
    // one.
    KyMessageBoxSetHandler(previous);
    EXPECT_TRUE(countersDown());
}

}  // namespace

QM_GUI_TEST_MAIN()
