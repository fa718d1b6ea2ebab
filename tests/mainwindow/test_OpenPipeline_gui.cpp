// The open pipeline as a user meets it: the start-up file list opens into both panes and the
// untouched placeholder makes way (a typed-into one stays); the result codes of the checks before
// a document exists (shut-down, the program's temporary files, target lists with their queued
// command, refused and unknown types); the load-failure dialog with Try Again, Cancel, Cancel
// Opening All and Remove from List; already open documents (paths compare exactly); downloads of
// web names; the browser-source document; the recent list; the many-documents check.
#include "MainWindowTestSupport.h"
#include "CommandArgumentStuff.h"
#include "KyCommandWord.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyEditorPane.h"
#include "KyFile.h"
#include "KyFileTarget.h"
#include "KyTempFiles.h"
#include "fileinfoclass.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"
#include "tabinfoclass.h"

#include "AddNewFileTabArgsClass.h"

#include <QDockWidget>
#include <QTabBar>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

using Args = AddNewFileTabArgsClass;
using Status = std::pair<std::string, unsigned int>;

std::u16string u16(const std::string& s) { return KyWide::fromUtf8(s); }

// The window with its status texts and tips recorded (they still reach the status bar).
class RecordingForm : public TQMVQEForm, public KyWindowTips {
public:
    // Setting the roles here means each window that makeWindow() builds registers itself before a
    // test uses it, so code that finds the main window through the roles gets the current one and
    // not a destroyed predecessor.
    RecordingForm() { KySetMainWindowRoles(KyMainWindowRoles::of(this)); }
    void setStatusBarText(const char16_t* text, unsigned int flags) override
    {
        // A null text is recorded as an empty string, because building a u16string from a null
        // pointer is undefined. The base class still gets the pointer unchanged.
        statusTexts.emplace_back(u8(std::u16string(text ? text : u"")), flags);
        TQMVQEForm::setStatusBarText(text, flags);
    }
    void showTipOnForm(const char16_t* text, unsigned int bit) override
    {
        // The tip is stored with its bit and goes no further, unlike a status text. The
        // many-documents test counts these entries to show that a tip comes once and is not
        // repeated.
        tips.emplace_back(u8(std::u16string(text ? text : u"")), bit);
    }
    // Start-up tips are dropped without being recorded, so tips holds just what arrives through
    // showTipOnForm() and its size can be compared exactly.
    void showStartupTips(unsigned int) override {}
    std::vector<Status> statusTexts;
    std::vector<Status> tips;
};

// Each test gets a window, a sandbox folder for its files and a message-box recorder that must be
// given its answers before the call that shows the box. The window is reachable by two names: form
// owns it and window points to the same object for access to the recorded texts. Tests that run a
// table of cases call makeWindow() for each case, while the files in folder stay usable across
// those calls.
class OpenPipeline : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the window and the folder path both depend on the
        // sandbox it prepares. Creating the folder here and not in makeWindow() lets files made
        // ahead of a case table serve every case.
        MainWindowTest::SetUp();
        makeWindow();
        folder = sandbox.sandbox.root / "docs";
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The fetcher is shared by the whole process, and the tests install lambdas that capture
        // their local variables by reference. Left in place, it would write to dead stack
        // variables when a later test starts a download.
        KyFileFeature::webFetcher = nullptr;
        MainWindowTest::TearDown();
    }
    // A fresh window (and, after the first, a fresh program: a window takes its settings with it).
    void makeWindow()
    {
        // The old window goes first, while the program it was using still exists, and only then is
        // the program replaced. Pointers or references into the former program, such as one to its
        // recent list, are stale afterwards and must be taken again. On the call from SetUp() form
        // is empty, so the program made by the base class is kept.
        if (form) {
            form.reset();
            program = &sandbox.make();
            mwtest::useSpyEngine(*program);
        }
        // Ownership passes to form on the next statement; window remains a plain pointer and must
        // not be deleted. It is reassigned here because after form.reset() it would point to the
        // destroyed window.
        window = new RecordingForm();
        form.reset(window);
    }
    static std::string fixture(const char* name)
    {
        return std::string(QM_TEST_DATA) + "/fixtures/open-pipeline/" + name;
    }
    // A copy of a fixture in the sandbox under another name.
    std::string copy(const char* name, const std::string& as)
    {
        const fs::path target = folder / as;
        // Overwriting lets a test copy to the same name more than once.
        // OnlyAnUntouchedPlaceholderMakesWay makes a.html in both of its passes, and without this
        // option the second copy would throw.
        fs::copy_file(fixture(name), target, fs::copy_options::overwrite_existing);
        return target.string();
    }
    std::string write(const std::string& as, const std::string& bytes)
    {
        const fs::path target = folder / as;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the bytes are on disk before the path is returned. Binary mode keeps them exactly as
        // given, which the malformed text of the encoding test needs.
        std::ofstream(target, std::ios::binary) << bytes;
        return target.string();
    }
    // Only the path is put together; nothing is created or checked. Some tests therefore also use
    // it to name a file that does exist, such as old.html after the hard link was made.
    std::string missing(const std::string& as) const { return (folder / as).string(); }
    int open(const std::string& path, unsigned int flags = 0)
    {
        // The request lives only for this call, so just the result code comes back. A test that
        // wants newfic, addedfic() or a code page has to build its own request and keep it.
        Args request;
        request.set_filename(u16(path).c_str());
        request.flags = flags;
        return form->file().addNewFileTab(request);
    }
    // The placeholder an empty pane gets (as the refill of empty panes asks for it).
    void addPlaceholder()
    {
        Args request;
        request.tabcontrol = form->pane1->tabs;
        request.flags = Args::FlagPlaceholder | Args::FlagNoPreview;
        // A fatal assertion in a helper leaves only the helper. If this one fails, the calling
        // test is marked as failed but carries on, so callers that depend on the placeholder read
        // documents().at(0) afterwards.
        ASSERT_EQ(form->file().addNewFileTab(request), 0);
    }
    static std::vector<std::string> tabTexts(const QTabBar* tabs)
    {
        std::vector<std::string> out;
        for (int i = 0; i < tabs->count(); ++i) out.push_back(tabs->tabText(i).toStdString());
        return out;
    }
    // The list is looked up on every call and not kept in a member, since makeWindow() may have
    // replaced the window whose tabs own it.
    PointerArrayManagerT<fileinfoclass>& documents() { return *KyGetMainWindowTabs()->documentRecords(); }
    // With nothing recorded this gives an empty text and 0, so a comparison fails in the normal
    // way where back() on an empty vector would be undefined.
    Status lastStatus() const { return window->statusTexts.empty() ? Status{} : window->statusTexts.back(); }
    std::vector<std::string> queued() { return texts(program->runtime.queuedCommands()); }
    KyMessageBoxRecorder& boxes() { return sandbox.boxes; }

    RecordingForm* window = nullptr;
    fs::path folder;
};

// ---- the start-up file list and the placeholder ----

TEST_F(OpenPipeline, TheStartUpFileListOpensIntoBothPanesAndThePlaceholderMakesWay)
{
    addPlaceholder();
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_NE(documents().at(0)->state & fileinfoclass::FIS_UNTITLED_PLACEHOLDER, 0u);
    EXPECT_EQ(form->pane1->tabs->count(), 1) << "the stand-in tab made way for the placeholder";

    // The two paths become two words of a single line, the way a file list arrives from a command
    // line. Quoting keeps a path with spaces in one piece; an unquoted space would split it into
    // two names.
    std::u16string line = KyCommandWord::quoteAlways(u16(fixture("a.html")));
    KyCommandWord::append(line, u16(fixture("b.html")));
    // This only queues the line. The files open when process() works through the queue, which the
    // test calls itself.
    program->runtime.addCommand(line.c_str(), 0);
    CommandArgumentStuff::process();

    const std::vector<std::string> both = {"a.html", "b.html"};
    EXPECT_EQ(tabTexts(form->pane1->tabs), both);
    EXPECT_EQ(tabTexts(form->pane2->tabs), both);
    // Each pane has its own tab for a file but both tabs share one document record, so two files
    // in two panes give four tabs and two records. A third record would mean that the placeholder
    // had stayed.
    ASSERT_EQ(documents().size(), 2u);
    for (size_t i = 0; i < documents().size(); ++i)
        EXPECT_EQ(documents().at(i)->state & fileinfoclass::FIS_UNTITLED_PLACEHOLDER, 0u);
    EXPECT_EQ(form->LMDEdit1->editDocument(), documents().at(1)->editDoc) << "the last one opened is shown";
    EXPECT_EQ(u8(documents().at(0)->path), fixture("a.html"));
    EXPECT_EQ(lastStatus().second, 0x4u);
    // Calling rfind with position 0 can match only at the very start, so a result of 0 means
    // "starts with". The test uses it because the status text goes on after the file name.
    EXPECT_EQ(lastStatus().first.rfind("Opened \"b.html\"", 0), 0u) << lastStatus().first;
    EXPECT_TRUE(boxes().boxes.empty());
    EXPECT_FALSE(isBlank(form->grab().toImage()));
}

TEST_F(OpenPipeline, OnlyAnUntouchedPlaceholderMakesWay)
{
    struct Case {
        bool typed;
        std::vector<std::string> tabs;
    };
    // Untouched, the placeholder is replaced and a.html is the only tab. Typed into, it stays in
    // front, so two tabs are expected; its own caption is blanked before the comparison, which is
    // why the first entry is empty.
    const Case cases[] = {{false, {"a.html"}}, {true, {"", "a.html"}}};
    for (const Case& c : cases) {
        // Both passes need the state of a fresh start. With the first window still there, a.html
        // would already be open in the second pass.
        makeWindow();
        addPlaceholder();
        fileinfoclass* placeholder = documents().at(0);
        if (c.typed) {
            form->LMDEdit1->setFocus();
            // Real key events go through the editor, so the document becomes modified as it would
            // under a user's hands. The assertion after it makes sure of that, since otherwise the
            // typed case would silently test the untouched one.
            QTest::keyClicks(form->LMDEdit1, QStringLiteral("typed"));
            ASSERT_TRUE(placeholder->editDoc->isModified());
        }
        ASSERT_EQ(open(copy("a.html", "a.html")), 0);
        std::vector<std::string> shown = tabTexts(form->pane1->tabs);
        if (c.typed) {
            ASSERT_EQ(shown.size(), 2u);
            shown[0].clear();   // the former placeholder's caption is the tab code's
            // Comparing addresses shows that the record itself survived and was not replaced by a
            // new one with the same text. Only its placeholder bit is gone.
            EXPECT_EQ(documents().at(0), placeholder);
            EXPECT_EQ(placeholder->state & fileinfoclass::FIS_UNTITLED_PLACEHOLDER, 0u) << "an ordinary document now";
            EXPECT_EQ(placeholder->editDoc->text(), u"typed");
        }
        EXPECT_EQ(shown, c.tabs) << "typed " << c.typed;
        EXPECT_EQ(documents().size(), c.tabs.size());
    }
}

// ---- the checks before a document exists ----

TEST_F(OpenPipeline, EveryRequestEndsWhileShuttingDown)
{
    const std::string path = copy("a.html", "a.html");
    // Both forms of addNewFileTab() are tried under this flag, the one taking a request and the
    // one taking a bare name. For the request the code must also be stored in result, where a
    // caller can read it later.
    program->runtime.exiting = 1;
    Args request;
    request.set_filename(u16(path).c_str());
    EXPECT_EQ(form->file().addNewFileTab(request), -10);
    EXPECT_EQ(request.result, -10);
    EXPECT_EQ(form->file().addNewFileTab(u16(path).c_str()), -10);
    // The flag is put back before the window is taken down, so that tear-down runs as it does for
    // the other tests.
    program->runtime.exiting = 0;
    EXPECT_EQ(documents().size(), 0u);
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(OpenPipeline, AProgramTemporaryFileOpensOnlyWhenTheUserAgrees)
{
    const std::string path = copy("a.html", "~qmv_wb_a.html");
    // The answer has to be scripted before open(), because the question appears and is answered
    // inside that call. Declining gives the code 4, which differs from the 1 of a refused file
    // type.
    boxes().answer(IDNO);
    EXPECT_EQ(open(path), 4);
    ASSERT_EQ(boxes().boxes.size(), 1u);
    const auto& box = boxes().boxes[0];
    EXPECT_EQ(u8(box.caption), "Quillmark: Open this Document?");
    EXPECT_EQ(u8(box.mainInstruction), "Open this file anyway?");
    EXPECT_EQ(u8(box.text), "This appears to be a Quillmark temporary file.\n\nThe file is \"" + path + "\".");
    EXPECT_EQ(documents().size(), 0u);

    boxes().answer(IDYES);
    EXPECT_EQ(open(path), 0);
    EXPECT_EQ(documents().size(), 1u);
    // A name that only contains the mark without a folder before it is no temporary file.
    EXPECT_EQ(open(copy("a.html", "x~qmv_a.html")), 0);
    // Still two boxes: one for the refusal and one for the agreement. The third file has a letter
    // before the mark, so its name does not begin with it and no question is asked.
    EXPECT_EQ(boxes().boxes.size(), 2u);
}

TEST_F(OpenPipeline, TheFileTypeCheckAnswersAndAsks)
{
    struct Case {
        const char* what;
        std::string path;
        // The answers are used up in the order the boxes appear. The second value of an answer is
        // the tick of the box's check mark, which one case sets to see the options page being
        // queued even though the file is declined.
        std::vector<KyMessageBoxRecorder::Answer> answers;
        int result;
        std::vector<std::string> instructions;   // of the boxes shown, in order
        std::vector<std::string> commands;       // queued
        size_t documents;
    };
    const std::string list = copy("targets.lst", "x.lst");
    const std::string notes = copy("notes.weird", "notes.weird");
    const std::string askListThenType = "Open in editor?";
    // The target list shows both ways through. Yes queues one command with the quoted path and
    // returns 3 with no document made. No moves on to the general question about opening in the
    // editor, and a second No there ends with 1, so that case expects two instructions and an
    // empty queue.
    const Case cases[] = {
        {"target list, Yes", list, {{IDYES, {}, {}}}, 3, {"Open this file in the Batch Wizard?"},
         {"-b0x \"" + list + "\""}, 0},
        {"target list, No, then No", list, {{IDNO, {}, {}}, {IDNO, {}, {}}}, 1,
         {"Open this file in the Batch Wizard?", askListThenType}, {}, 0},
        {"missing EXE", missing("x.EXE"), {}, 1, {"Cannot open files of type \"EXE\" in the editor."}, {}, 0},
        {"unknown extension holding a doctype", copy("page.weird", "page.weird"), {}, 0, {}, {}, 1},
        {"NUL bytes", copy("binary.weird", "binary.weird"), {}, 1, {"Cannot open binary files in the editor."}, {}, 0},
        {"unknown text, No", notes, {{IDNO, {}, {}}}, 1, {"Open in editor?"}, {}, 0},
        {"unknown text, No with the box ticked", notes, {{IDNO, true, {}}}, 1, {"Open in editor?"},
         {"-EditorOptionsOpenFileTypesPage"}, 0},
        {"unknown text, Yes", notes, {{IDYES, {}, {}}}, 0, {"Open in editor?"}, {}, 1},
    };
    for (const Case& c : cases) {
        // A fresh window per case is needed because the same file is used several times and would
        // otherwise count as already open. The box recorder is not part of the window, so its
        // boxes are cleared by hand.
        makeWindow();
        boxes().boxes.clear();
        program->runtime.clearCommands();
        for (const auto& answer : c.answers) boxes().script(answer);
        EXPECT_EQ(open(c.path), c.result) << c.what;
        std::vector<std::string> instructions;
        for (const auto& box : boxes().boxes) instructions.push_back(u8(box.mainInstruction));
        EXPECT_EQ(instructions, c.instructions) << c.what;
        EXPECT_EQ(queued(), c.commands) << c.what;
        EXPECT_EQ(documents().size(), c.documents) << c.what;
    }
    // The questions' texts: in full, and shorter after a declined target list.
    makeWindow();
    boxes().boxes.clear();
    boxes().answer(IDNO);
    open(notes);
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_EQ(u8(boxes().boxes[0].text), "The file \"notes.weird\" does not have a recognizable file type.\n\n"
                                         "Would you like to open this file in the editor anyway?");
    EXPECT_EQ(u8(boxes().boxes[0].verificationText), "Open 'File Types' options page");
    EXPECT_FALSE(boxes().boxes[0].footer.empty());
    boxes().boxes.clear();
    boxes().answer(IDNO);
    boxes().answer(IDNO);
    open(list);
    // Box 0 is the Batch Wizard question and box 1 the general one that follows its refusal. The
    // second does not name the file again and has no footer, unlike the same question asked on its
    // own above.
    ASSERT_EQ(boxes().boxes.size(), 2u);
    EXPECT_EQ(u8(boxes().boxes[1].text), "Would you like to open this file in the editor anyway?");
    EXPECT_TRUE(boxes().boxes[1].footer.empty());
    EXPECT_EQ(u8(boxes().boxes[0].caption), "Quillmark: Open in Batch Wizard?");
}

// A pipe would hold the window waiting for a writer and a device be read without end: refused
// before anything opens them, in the command-line processor's words.
TEST_F(OpenPipeline, WhatIsNoRegularFileIsRefusedBeforeItIsOpened)
{
    const std::string pipe = missing("pipe.html");
    // No process ever opens the writing end, so a plain blocking open of this pipe for reading
    // would never return. That the test comes to an end is therefore part of what it shows.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {pipe, "it is not a regular file but a named pipe"},
        {"/dev/zero", "it is not a regular file but a character device"},
        {folder.string(), "it is a folder"},
    };
    for (const auto& c : cases) {
        boxes().boxes.clear();
        EXPECT_EQ(open(c.path), 1) << c.path;
        ASSERT_EQ(boxes().boxes.size(), 1u) << c.path;
        const auto& box = boxes().boxes[0];
        EXPECT_EQ(u8(box.caption), "Quillmark: Cannot Open File");
        EXPECT_EQ(u8(box.mainInstruction), "Can't open file.");
        EXPECT_EQ(u8(box.text), "Cannot open \"" + c.path + "\": " + c.reason + ".");
        EXPECT_EQ(documents().size(), 0u);
    }
}

TEST_F(OpenPipeline, AFileWithoutReadPermissionSaysSo)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = copy("a.html", "secret.html");
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(open(path), 1);
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_EQ(u8(boxes().boxes[0].text), "Cannot open \"" + path + "\": Permission denied.");
    fs::permissions(path, fs::perms::owner_all);
}

// A save killed before its rename left its temporary file: the next open offers a whole newer copy
// (put in place, removed or kept for later) and removes stale ones without asking.
TEST_F(OpenPipeline, ACopyLeftByASaveThatDiedIsOfferedOrRemoved)
{
    const std::string path = write("page.html", "<p>old</p>");
    // Leaves a finished temporary copy beside page.html as if the program had died between writing
    // and renaming. The file name has a generated ending, so it is found by its prefix. The
    // assertions leave only this lambda, not the test that calls it.
    auto leaveCopy = [&](const std::string& bytes) {
        KyFile::SaveFile out;
        ASSERT_TRUE(out.open(u16(path).c_str(), false));
        ASSERT_TRUE(KyFile::write(out.file(), bytes.data(), bytes.size()));
        ASSERT_TRUE(out.close());
        // The dead save's object never renames it: its name is forgotten here.
        std::string kept;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind(".page.html.qmsave-", 0) == 0) kept = entry.path().string();
        ASSERT_FALSE(kept.empty());
        // The copy is moved aside so that abandon() finds nothing under the name it knows and
        // cannot delete it. Afterwards the copy gets its name back. Without this detour the
        // clean-up of the save object would take away the very file the test needs.
        fs::rename(kept, kept + "x");
        out.abandon();
        fs::rename(kept + "x", kept);
        // Both files were written within moments of each other, so their times could be equal.
        // Setting the document ten seconds before the copy makes the copy clearly the newer one,
        // which is the condition for offering it.
        fs::last_write_time(path, fs::last_write_time(kept) - std::chrono::seconds(10));
    };
    // Temporary copies start with a dot and page.html does not, so counting the names with a
    // leading dot counts the copies alone.
    auto leftovers = [&] {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(folder)) n += entry.path().filename().string()[0] == '.';
        return n;
    };
    const struct {
        int answer;
        const char* text;
        size_t leftOver;
    } cases[] = {
        {100, "<p>new</p>", 0},   // Use the Newer Copy
        {101, "<p>old</p>", 0},   // Remove the Copy
        {IDCANCEL, "<p>old</p>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        makeWindow();
        // The case before may have put the new text into the document or left its copy in the
        // folder. Both are reset before leaveCopy() runs, so each case starts with the old text
        // and exactly one copy.
        std::ofstream(path, std::ios::binary) << "<p>old</p>";
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string()[0] == '.') fs::remove(entry.path());
        leaveCopy("<p>new</p>");
        boxes().boxes.clear();
        boxes().answer(c.answer);
        // The document opens whatever the answer is; the question decides only which text it holds
        // and what becomes of the copy.
        ASSERT_EQ(open(path), 0);
        ASSERT_EQ(boxes().boxes.size(), 1u);
        const auto& box = boxes().boxes[0];
        EXPECT_EQ(u8(box.caption), "Quillmark: Unfinished Save");
        EXPECT_EQ(u8(box.mainInstruction), "Use the newer copy of this document?");
        ASSERT_EQ(box.buttons.size(), 3u);
        EXPECT_EQ(u8(box.buttons[0].caption), "&Use the Newer Copy");
        EXPECT_EQ(u8(box.buttons[1].caption), "&Remove the Copy");
        ASSERT_NE(form->getActiveFileInfoClassPtr(), nullptr);
        EXPECT_EQ(u8(form->getActiveFileInfoClassPtr()->editDoc->text()), c.text);
        std::ifstream in(path, std::ios::binary);
        // Disk and editor are checked separately. Choosing the newer copy must replace the file
        // itself, and not just load the other text into the editor.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
        EXPECT_EQ(leftovers(), c.leftOver);
    }

    // A part of a save that died, and a whole copy older than the file: removed without a word.
    makeWindow();
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] == '.') fs::remove(entry.path());
    std::string part;
    // This makes an empty file next to the document and closes it at once, without going through a
    // save that finishes. Such a remnant holds nothing worth offering, so the open must remove it
    // with no box.
    const int fd = KyFileTarget::createTemporaryBeside(path, part);
    ASSERT_GE(fd, 0);
    ::close(fd);
    boxes().boxes.clear();
    ASSERT_EQ(open(path), 0);
    EXPECT_TRUE(boxes().boxes.empty());
    EXPECT_EQ(leftovers(), 0u);
}

// A quote in a Linux file name must not end the name and start switches of its own.
TEST_F(OpenPipeline, ATargetListNameReachesTheBatchWizardAsOneWord)
{
    // Put between plain quotes, this name would close its own quotation after evil. The line would
    // then read as four words: the switch, a path ending in evil, -FileExit and x.lst. The parse
    // below must give exactly two.
    const std::string path = copy("targets.lst", "evil\" -FileExit \"x.lst");
    boxes().answer(IDYES);
    ASSERT_EQ(open(path), 3);
    const std::vector<std::u16string> commands = program->runtime.queuedCommands();
    ASSERT_EQ(commands.size(), 1u);
    // next() takes each word off the front of the string it is given, so it works on a copy of the
    // queued command.
    std::u16string rest = commands[0];
    std::u16string word;
    ASSERT_TRUE(KyCommandWord::next(rest, word));
    EXPECT_EQ(u8(word), "-b0x");
    ASSERT_TRUE(KyCommandWord::next(rest, word));
    EXPECT_EQ(u8(word), path);
    EXPECT_FALSE(KyCommandWord::next(rest, word)) << "left over: " << u8(word);
}

// A tab row that belongs to no pane is reported and nothing is made.
TEST_F(OpenPipeline, ATabRowWithoutItsEntryIsReported)
{
    // This tab row was made by the test alone and has no entry that ties it to a pane. The result
    // -7 comes with a message box, and the request must not claim to have added a record.
    QTabBar foreign;
    Args request;
    request.set_filename(u16(copy("a.html", "a.html")).c_str());
    request.tabcontrol = &foreign;
    EXPECT_EQ(form->file().addNewFileTab(request), -7);
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_EQ(u8(boxes().boxes[0].text),
              "Quillmark error in function or function call for AddNewFileTab(): tabinfo is nullptr");
    EXPECT_EQ(request.addedfic(), nullptr);
    EXPECT_EQ(documents().size(), 0u);
}

// ---- the load-failure dialog ----

TEST_F(OpenPipeline, TryAgainLoadsTheCreatedFileIntoTheSameRecord)
{
    const std::string path = missing("later.html");
    Args request;
    request.set_filename(u16(path).c_str());
    fileinfoclass* atFailure = nullptr;
    KyMessageBoxContent shown;
    int count = 0;
    // This handler replaces the recorder because it has to act while the dialog is open: it
    // creates the missing file and then answers 100, the id of Try Again. The first load thus
    // fails, the second succeeds, and a count of 1 shows that no further dialog came.
    KyMessageBoxHandler recorder = KyMessageBoxSetHandler([&](KyMessageBoxContent& box) {
        ++count;
        shown = box;
        // The record already exists while the dialog is up. Its address is kept to prove below
        // that the retry fills this same record and does not make a second one.
        atFailure = request.newfic;
        std::ofstream(path) << "<!DOCTYPE html><title>Now</title>\n";
        return 100;
    });
    const int result = form->file().addNewFileTab(request);
    // The recorder must come back before the test ends, since the lambda refers to local variables
    // that are about to go away.
    KyMessageBoxSetHandler(recorder);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(u8(shown.caption), "Quillmark: Error Opening File");
    EXPECT_EQ(u8(shown.mainInstruction), "Can't open this document.");
    EXPECT_EQ(u8(shown.text), "Error opening \"" + path + "\".");
    EXPECT_EQ(shown.footerIcon, KyMessageBoxIcon::Information);
    const std::vector<KyMessageBoxButton> buttons = {{100, u"&Try Again"}, {IDCANCEL, u"Cancel"}};
    EXPECT_EQ(shown.buttons, buttons);
    ASSERT_NE(atFailure, nullptr);
    EXPECT_EQ(request.addedfic(), atFailure);
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(documents().at(0), atFailure);
    EXPECT_EQ(lastStatus().second, 0x4u);
}

TEST_F(OpenPipeline, AFailedLoadEndsAsTheUserAnswers)
{
    struct Case {
        const char* what;
        unsigned int flags;
        bool inRecentList;
        bool quietStart;
        std::vector<std::u16string> buttons;   // custom ones, in order
        int answer;
        int result;
        Status status;
        bool stillRecent;
        size_t boxes;
    };
    const std::string path = missing("gone.html");
    const std::string error = "Error opening \"" + path + "\".";
    // Custom buttons are numbered from 100 by position, so the same id can mean different things.
    // For one of many files 101 is Cancel Opening All and gives 5, telling the caller to stop; for
    // a recent file 101 is Remove from List and gives -6 like an ordinary cancel, with the entry
    // gone.
    const Case cases[] = {
        {"Cancel", 0, false, false, {u"&Try Again"}, IDCANCEL, -6, {error, 0x2}, false, 1},
        {"Cancel Opening All", Args::FlagOneOfMany, false, false,
         {u"&Try Again", u"Cancel Opening &All", u"&Cancel Opening This"}, 101, 5,
         {"Canceled opening all documents.", 0x4},
         false, 1},
        {"Cancel Opening This", Args::FlagOneOfMany, false, false,
         {u"&Try Again", u"Cancel Opening &All", u"&Cancel Opening This"}, 102, -6, {error, 0x2}, false, 1},
        {"Remove from List", Args::FlagFromRecentList, true, false, {u"&Try Again", u"&Remove from List"}, 101, -6,
         {error, 0x2}, false, 1},
        {"recent, Cancel", Args::FlagFromRecentList, true, false, {u"&Try Again", u"&Remove from List"}, IDCANCEL, -6,
         {error, 0x2}, true, 1},
        {"not in the recent list", Args::FlagFromRecentList, false, false, {u"&Try Again"}, IDCANCEL, -6, {error, 0x2},
         false, 1},
        {"a Batch Wizard run's documents", Args::FlagOneOfMany, false, true, {}, 0, -6, {error, 0x2}, false, 0},
    };
    for (const Case& c : cases) {
        makeWindow();
        boxes().boxes.clear();
        // Taken inside the loop because makeWindow() has just replaced the program that owns this
        // list.
        StringArrayStore& recent = program->interfaceRecord->recentFiles;
        recent.clear();
        if (c.inRecentList) recent.addStringEx2(u16(path).c_str(), 1, nullptr, 0x7);
        if (c.quietStart) program->runtime.flags |= volatileclass::FlagQuietStart;
        // An answer is scripted only where a box is expected. In the quiet case it would stay
        // unused and be handed to a box it was not meant for.
        if (c.boxes) boxes().answer(c.answer);
        Args request;
        request.set_filename(u16(path).c_str());
        request.flags = c.flags;
        EXPECT_EQ(form->file().addNewFileTab(request), c.result) << c.what;
        program->runtime.flags &= ~volatileclass::FlagQuietStart;
        EXPECT_EQ(request.addedfic(), nullptr) << c.what;
        EXPECT_EQ(request.newfic, nullptr) << c.what;
        EXPECT_EQ(documents().size(), 0u) << c.what;
        EXPECT_EQ(lastStatus(), c.status) << c.what;
        EXPECT_EQ(recent.isStringInArray(u16(path).c_str(), 0x1) != 0, c.stillRecent) << c.what;
        ASSERT_EQ(boxes().boxes.size(), c.boxes) << c.what;
        // A quiet run shows no box, so there is nothing at index 0 to look at.
        if (!c.boxes) continue;
        const auto& box = boxes().boxes[0];
        std::vector<std::u16string> custom;
        bool ownCancel = false;
        for (const auto& b : box.buttons) {
            if (b.id >= 100) custom.push_back(b.caption);
            ownCancel = ownCancel || b.id == IDCANCEL;
        }
        EXPECT_EQ(custom, c.buttons) << c.what;
        // A file that is one of many has no standard Cancel, because its own button 102, Cancel
        // Opening This, does that job. Requests without that flag keep the standard one.
        EXPECT_EQ(ownCancel, !(c.flags & Args::FlagOneOfMany)) << c.what;
        // The wording follows the list's real content and not the flag. The case "not in the
        // recent list" passes FlagFromRecentList too, but the path is absent there, so it gets the
        // ordinary text and no Remove button.
        EXPECT_EQ(u8(box.mainInstruction), c.inRecentList ? "Can't open document from the recent files list."
                                                          : "Can't open this document.")
            << c.what;
    }
}

// A text that is not what its code page says cannot be opened safely: no Try Again then.
TEST_F(OpenPipeline, AnEncodingProblemIsReportedWithoutRetry)
{
    // In UTF-8 the byte C3 must be followed by a byte from 80 to BF, but 28 is an ordinary opening
    // bracket. FF and FE cannot occur in UTF-8 at all. Code page 65001 is UTF-8, so this text
    // contradicts the page chosen below.
    const std::string path = write("broken.html", "<p>caf\xC3\x28 \xFF\xFE</p>\n");
    Args request;
    request.set_filename(u16(path).c_str());
    // Chosen by the user: a remembered code page would give way to the file's own detection.
    request.codepage = 65001;
    request.codepageChosen = true;
    EXPECT_EQ(form->file().addNewFileTab(request), -6);
    ASSERT_EQ(boxes().boxes.size(), 1u);
    const auto& box = boxes().boxes[0];
    EXPECT_EQ(u8(box.footer), "Because an encoding problem was found, this document cannot be safely opened.");
    EXPECT_EQ(box.icon, KyMessageBoxIcon::Error);
    const std::vector<KyMessageBoxButton> ok = {{IDOK, u"OK"}};
    EXPECT_EQ(box.buttons, ok);
    EXPECT_EQ(u8(box.text).rfind("Error opening \"" + path + "\".\n\nMore info: ", 0), 0u) << u8(box.text);
    EXPECT_EQ(documents().size(), 0u);
    EXPECT_EQ(request.addedfic(), nullptr);
}

// ---- already open ----

TEST_F(OpenPipeline, AnOpenDocumentIsSelectedNotOpenedTwice)
{
    const std::string path = copy("a.html", "a.html");
    ASSERT_EQ(open(copy("b.html", "b.html")), 0);
    ASSERT_EQ(open(path), 0);
    fileinfoclass* first = documents().at(1);
    // Opening b.html first puts it at index 0 and a.html at index 1. Selecting b.html here means
    // that the repeated open really has to switch tabs; otherwise a.html would be current already
    // and the check would prove nothing.
    form->pane1->tabs->setCurrentIndex(0);
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(documents().size(), 2u);
    EXPECT_EQ(form->pane1->tabs->count(), 2);
    EXPECT_EQ(tabinfoclass::getFileInfoClassPtr(form->pane1->tabs, -1), first);
    EXPECT_EQ(lastStatus().second, 0x4u);
    StrStore codePage;
    first->getSourceCodePageString(codePage, 11);
    EXPECT_EQ(lastStatus().first, "Already opened: \"a.html\"" + u8(codePage));
    // If the code page text were empty, the comparison just before would still hold. This one
    // rules that out.
    EXPECT_NE(lastStatus().first, "Already opened: \"a.html\"") << "the code page is named";
    // The same lookup serves other callers.
    QTabBar* tabs = nullptr;
    EXPECT_EQ(form->file().getFileInfoClassForFileName(StrStore(u16(path).c_str()), &tabs), first);
    EXPECT_EQ(tabs, form->pane1->tabs);
    // Only the case of the name differs, and that is enough for no match. The tab pointer still
    // holds the row from the successful lookup, so the null afterwards shows that a failed lookup
    // clears it.
    EXPECT_EQ(form->file().getFileInfoClassForFileName(StrStore(u16(missing("A.HTML")).c_str()), &tabs), nullptr);
    EXPECT_EQ(tabs, nullptr);
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(OpenPipeline, NamesThatDifferInCaseAreTwoDocuments)
{
    ASSERT_EQ(open(copy("a.html", "A.html")), 0);
    // This relies on a file system that tells upper from lower case. On one that does not, the
    // copy would land on A.html and both names would be the same file.
    ASSERT_EQ(open(copy("b.html", "a.html")), 0);
    EXPECT_EQ(documents().size(), 2u);
    EXPECT_EQ(tabTexts(form->pane1->tabs), (std::vector<std::string>{"A.html", "a.html"}));
    // Both stay in the recent list, the last one first.
    const StringArrayStore& recent = program->interfaceRecord->recentFiles;
    ASSERT_GE(recent.getCount(), 2u);
    EXPECT_EQ(u8(*recent.getStrStorePtr(0)), missing("a.html"));
    EXPECT_EQ(u8(*recent.getStrStorePtr(1)), missing("A.html"));
    EXPECT_EQ(u8(*program->interfaceRecord->recentFolders.getStrStorePtr(0)), folder.string());
}

// A save by rename gives a file a new inode and frees the old one, which the next new file may get;
// here a second name keeps it. The open document is the file its name now names, not the old inode.
TEST_F(OpenPipeline, AFileReplacedByARenameIsNotTakenForTheFileOfItsOldInode)
{
    const std::string a = copy("a.html", "a.html");
    ASSERT_EQ(open(a), 0);
    ASSERT_EQ(open(copy("b.html", "b.html")), 0);  // looks at what a.html is
    // The link gives the original inode a second name. After the rename, a.html names a new inode
    // and old.html still names the old one. Comparing old.html with an identity remembered from
    // when a.html was opened would match wrongly and select that tab; three records and three tabs
    // show that it did not.
    fs::create_hard_link(a, folder / "old.html");
    std::ofstream(folder / "a.html.new") << "<p>replaced</p>\n";
    fs::rename(folder / "a.html.new", a);
    ASSERT_EQ(open(missing("old.html")), 0);
    EXPECT_EQ(documents().size(), 3u);
    EXPECT_EQ(tabTexts(form->pane1->tabs), (std::vector<std::string>{"a.html", "b.html", "old.html"}));
}

TEST_F(OpenPipeline, OpeningRecordsTheFileInTheRecentListsUnlessAskedNot)
{
    StringArrayStore& recent = program->interfaceRecord->recentFiles;
    recent.clear();
    // The list was emptied just before, so a count of 0 proves that this open added nothing. The
    // second file then has to be the sole entry, which shows the difference comes from the flag.
    ASSERT_EQ(open(copy("a.html", "quiet.html"), Args::FlagNoRecent), 0);
    EXPECT_EQ(recent.getCount(), 0u);
    Args request;
    const std::string path = copy("a.html", "loud.html");
    request.set_filename(u16(path).c_str());
    request.codepage = 65001;
    ASSERT_EQ(form->file().addNewFileTab(request), 0);
    ASSERT_EQ(recent.getCount(), 1u);
    EXPECT_EQ(u8(*recent.getStrStorePtr(0)), path);
    EXPECT_EQ(recent.getIntOption(0, 0), 65001) << "with the code page it was opened with";
}

// ---- text only, web names and downloads ----

TEST_F(OpenPipeline, AFilesTextCanOpenAsANewDocument)
{
    const std::string path = copy("a.html", "source.html");
    Args request;
    request.set_filename(u16(path).c_str());
    // With only the content taken over, the new document has no path, no file time and no tie to
    // the file on disk. Accordingly the status text does not name source.html and the recent list
    // does not gain it.
    request.flags = Args::FlagContentOnly | Args::FlagMarkSaved;
    ASSERT_EQ(form->file().addNewFileTab(request), 0);
    fileinfoclass* added = request.addedfic();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->path.getLength(), 0u);
    EXPECT_FALSE(added->localFile);
    EXPECT_FALSE(added->hasFileTime);
    EXPECT_NE(added->editDoc->text().find(u"First."), std::u16string::npos);
    EXPECT_EQ(lastStatus().first.rfind("Opened", 0), 0u);
    EXPECT_EQ(lastStatus().first.find("source.html"), std::string::npos);
    EXPECT_EQ(program->interfaceRecord->recentFiles.isStringInArray(u16(path).c_str(), 0x1), 0);
    // A new document with a text and no name.
    Args untitled;
    // The request owns this text through the unique pointer, so it needs no file name and nothing
    // is read from disk.
    untitled.text = std::make_unique<StrStore>(u"<p>given</p>");
    ASSERT_EQ(form->file().addNewFileTab(untitled), 0);
    EXPECT_EQ(untitled.addedfic()->editDoc->text(), u"<p>given</p>");
    EXPECT_EQ(documents().size(), 2u);
}

TEST_F(OpenPipeline, AWebNameIsFetchedOnlyWithItsFlag)
{
    const std::u16string temp = KyTempFiles::userTempFolder();
    // Download files in the temporary folder are recognised by the start of their names. The count
    // shows both that a failed start leaves none and that a finished download has its file
    // removed.
    auto downloads = [&temp] {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(KyWide::toUtf8(temp)))
            if (entry.path().filename().string().rfind("QMVAddNewHTTP", 0) == 0) ++n;
        return n;
    };
    // Without a web fetch nothing can start: -9, and no record or file is left behind.
    EXPECT_EQ(open("https://example.invalid/page.html", Args::FlagFetchWeb), -9);
    // The scheme is recognised whatever its case. Taken for a file name, this text would have led
    // to the load-failure dialog and -6 instead of -9.
    EXPECT_EQ(open("HTTP://example.invalid/page.html", Args::FlagFetchWeb), -9);
    EXPECT_EQ(downloads(), 0u);
    EXPECT_TRUE(boxes().boxes.empty());
    // A download job's record goes with a download that cannot start; the request keeps no pointer.
    Args job;
    job.flags = Args::FlagDownloadJob;
    job.set_fiecptr(new fileinfoextraclass());
    job.fiecptr->url.setString(u"https://example.invalid/job");
    EXPECT_EQ(form->file().addNewFileTab(job), -9);
    EXPECT_EQ(job.fiecptr, nullptr);
    EXPECT_EQ(job.downloadfiec, nullptr);
    // Without the flag the text is a file name like any other.
    boxes().answer(IDCANCEL);
    EXPECT_EQ(open("http://example.invalid/page.html"), -6);
    EXPECT_EQ(boxes().boxes.size(), 1u);

    // A fetch that lands later opens the text as a saved Untitled HTML document with its origin,
    // and the download's file goes.
    fileinfoextraclass* started = nullptr;
    KyFileFeature::webFetcher = [&](fileinfoextraclass* origin) {
        started = origin;
        return 0;
    };
    ASSERT_EQ(open("https://example.invalid/style.css", Args::FlagFetchWeb), 0);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(u8(started->url), "https://example.invalid/style.css");
    EXPECT_EQ(started->state, fileinfoextraclass::StateModeTabRequest);
    // The request that opened the address has already gone out of scope, so what is needed to open
    // the tab later must travel with the record. Once the document exists, this pointer is null
    // again.
    ASSERT_NE(started->tabArgs, nullptr);
    const std::string body = u8(started->bodyFile);
    EXPECT_EQ(fs::path(body).parent_path().string(), KyWide::toUtf8(temp));
    EXPECT_EQ(downloads(), 1u);
    EXPECT_EQ(documents().size(), 0u) << "nothing opens before the download is done";
    std::ofstream(body) << "<p>fetched</p>\n";
    form->file().openUsingFIEComplete(started);
    ASSERT_EQ(documents().size(), 1u);
    fileinfoclass* fetched = documents().at(0);
    EXPECT_EQ(fetched->webOrigin, started) << "the document took the origin";
    EXPECT_EQ(started->tabArgs, nullptr);
    // The body is HTML markup, yet the document counts as CSS because the address ends in
    // style.css. The kind does not come from looking at the text here.
    EXPECT_EQ(fetched->getFileType(), fileinfoclass::KindCSS) << "the address names the kind";
    EXPECT_FALSE(fetched->localFile);
    EXPECT_EQ(fetched->editDoc->text(), u"<p>fetched</p>\n");
    EXPECT_FALSE(fs::exists(body));

    // A download job downloads with the record it brings.
    auto* given = new fileinfoextraclass();
    given->url.setString(u"https://example.invalid/given");
    Args withRecord;
    withRecord.flags = Args::FlagDownloadJob;
    withRecord.set_fiecptr(given);
    ASSERT_EQ(form->file().addNewFileTab(withRecord), 0);
    // The fetcher gets the very record the request brought and not a copy, and the finished
    // document then takes it as its origin. The test therefore does not delete it.
    EXPECT_EQ(started, given);
    std::ofstream(u8(given->bodyFile)) << "given\n";
    form->file().openUsingFIEComplete(given);
    ASSERT_EQ(documents().size(), 2u);
    EXPECT_EQ(documents().at(1)->webOrigin, given);

    // Two downloads at once write to two files.
    std::vector<fileinfoextraclass*> records;
    // This fetcher collects every record, so both downloads are still unfinished when their file
    // names are compared. With one shared name the second body would overwrite the first.
    KyFileFeature::webFetcher = [&](fileinfoextraclass* origin) {
        records.push_back(origin);
        return 0;
    };
    ASSERT_EQ(open("http://example.invalid/1", Args::FlagFetchWeb), 0);
    ASSERT_EQ(open("http://example.invalid/2", Args::FlagFetchWeb), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(u8(records[0]->bodyFile), u8(records[1]->bodyFile));
    for (fileinfoextraclass* record : records) {
        std::ofstream(u8(record->bodyFile)) << "text\n";
        form->file().openUsingFIEComplete(record);
    }
    // One document from the style sheet address, one from the download job and two from this pair
    // make four, and no download file remains.
    EXPECT_EQ(documents().size(), 4u);
    EXPECT_EQ(downloads(), 0u);
}

TEST_F(OpenPipeline, OpenFromTheWebOpensTheDownloadOrSaysItIsEmpty)
{
    fileinfoextraclass* started = nullptr;
    KyFileFeature::webFetcher = [&](fileinfoextraclass* origin) {
        started = origin;
        return 0;
    };
    fileinfoextraclass kept;
    kept.url.setString(u"https://example.invalid/doc");
    // The record passed in is a local variable, while a finished document keeps the record it came
    // from. The copy made under flag 2 is what can be handed over; kept stays with the test and is
    // used again for the second download.
    form->file().openUsingFIEC(&kept, u"QMVOpenFromWeb.txt", 0x2);
    ASSERT_NE(started, nullptr);
    EXPECT_NE(started, &kept) << "flag 2 downloads with a copy";
    EXPECT_EQ(started->state, fileinfoextraclass::StateModeOpen);
    const std::string body = u8(started->bodyFile);
    // The name given to openUsingFIEC() serves as a pattern: its stem comes first, followed by a
    // dash and an ending of its own, so the exact name has to be read from the record.
    EXPECT_EQ(fs::path(body).filename().string().rfind("QMVOpenFromWeb-", 0), 0u);
    std::ofstream(body) << "<p>page</p>\n";
    form->file().openUsingFIEComplete(started);
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(documents().at(0)->webOrigin, started);
    EXPECT_FALSE(documents().at(0)->editDoc->isReadOnly());
    EXPECT_FALSE(fs::exists(body));

    // An empty download opens nothing and says so.
    started = nullptr;
    form->file().openUsingFIEC(&kept, u"QMVOpenFromWeb.txt", 0x2);
    ASSERT_NE(started, nullptr);
    // No document takes over the record of an empty download, so the test must free it. It has to
    // outlive the call as well, because its file name is read once more at the end. Nothing was
    // written to the body file before completion, which is what makes the download empty.
    std::unique_ptr<fileinfoextraclass> empty(started);
    form->file().openUsingFIEComplete(empty.get());
    EXPECT_EQ(documents().size(), 1u);
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_EQ(u8(boxes().boxes[0].caption), "Quillmark: Document Empty");
    EXPECT_EQ(u8(boxes().boxes[0].mainInstruction), "Document is empty.");
    EXPECT_EQ(lastStatus(), (Status{"Document is empty.", 24}));
    EXPECT_FALSE(fs::exists(u8(empty->bodyFile)));
}

// ---- the browser-source document ----

TEST_F(OpenPipeline, TheBrowserSourceDocumentIsMadeOnceWhenAskedFor)
{
    EXPECT_EQ(form->file().getFileInfoClassPtr(0), nullptr);
    EXPECT_EQ(form->file().getFileInfoClassPtr(2), nullptr);
    EXPECT_EQ(documents().size(), 0u);
    // Of the three arguments tried, only 1 makes the document when it is missing. The value 2
    // returned null before and gives the existing record afterwards, so it looks without creating,
    // and a second call with 1 finds the same record.
    fileinfoclass* source = form->file().getFileInfoClassPtr(1);
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->state & fileinfoclass::FIS_BROWSER_SOURCE, 0u);
    EXPECT_EQ(form->file().getFileInfoClassPtr(1), source);
    EXPECT_EQ(form->file().getFileInfoClassPtr(2), source);
    EXPECT_EQ(documents().size(), 1u);
}

// ---- many documents ----

TEST_F(OpenPipeline, TheFiftyFirstDocumentShowsTheOpenDocumentsWindowOncePerRun)
{
    program->runtime.startupComplete = 1;
    interfaceclass& settings = *program->interfaceRecord;
    // The bit must be clear at the start, or finding it set after the fifty-first document would
    // show nothing.
    ASSERT_EQ(settings.flags3 & 0x8000000u, 0u);
    form->OpenDockablePanelSPX->hide();
    const std::string text = "<!DOCTYPE html><title>n</title>\n";
    // As reopening opens them: one of many, no recent entry, not selected, no preview or validation.
    const unsigned int reopen = 0x10748;
    for (int i = 1; i <= 50; ++i) ASSERT_EQ(open(write("d" + std::to_string(i) + ".html", text), reopen), 0);
    // Fifty documents are exactly at the limit and must cause neither panel nor tip. The check is
    // called explicitly after the opens, so the test decides the moment at which the count is
    // looked at.
    form->file().checkNumDocumentsOpen();
    EXPECT_EQ(settings.flags3 & 0x8000000u, 0u);
    EXPECT_TRUE(form->OpenDockablePanelSPX->isHidden());
    EXPECT_TRUE(window->tips.empty());

    ASSERT_EQ(open(write("d51.html", text), reopen), 0);
    form->file().checkNumDocumentsOpen();
    EXPECT_NE(settings.flags3 & 0x8000000u, 0u);
    EXPECT_FALSE(form->OpenDockablePanelSPX->isHidden());
    ASSERT_EQ(window->tips.size(), 1u) << "multi-line tabs are on";
    EXPECT_EQ(window->tips[0].second, 0x20000000u);
    EXPECT_EQ(window->tips[0].first.rfind("There are 51 documents open. If you encounter", 0), 0u);
    EXPECT_NE(window->tips[0].first.find("more than 100 documents open."), std::string::npos);

    // The user hides it again: it stays hidden for the rest of the run, and the tip is not repeated.
    settings.flags3 &= ~0x8000000u;
    // Hiding by the user is imitated in both places, the settings bit above and the panel itself.
    // With both back at their starting state and 52 documents open, only a memory of having shown
    // it before can keep the panel hidden.
    form->OpenDockablePanelSPX->hide();
    ASSERT_EQ(open(write("d52.html", text), reopen), 0);
    form->file().checkNumDocumentsOpen();
    EXPECT_TRUE(form->OpenDockablePanelSPX->isHidden());
    EXPECT_EQ(window->tips.size(), 1u);
}

}  // namespace

QM_GUI_TEST_MAIN()
