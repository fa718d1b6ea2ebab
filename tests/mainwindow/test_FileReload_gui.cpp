// Reloading and the file-change watch: a file changed by another program is kept, reloaded or
// asked about by DocChangeAction (Cancel asks again next time, No does not); a modified document is
// never reloaded without asking and "Don't Reload" keeps its text; above 30 documents only the
// current one is checked; File > Reload asks only for a modified document and validates again only
// a document that had results; Reload All counts and says when it was cancelled; the watch hears a
// file replaced by a rename while the window is in front; a reload keeps the caret's line and column.
#include "DocumentTabsTestSupport.h"

#include "KyFakeServices.h"
#include "KyMessageBox.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"

#include "KyFileWatch.h"
#include "KyValidateFeature.h"

#include <filesystem>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

constexpr int Yes = 100, No = 101;
constexpr int ReloadButton = 100, DontReload = 101;
// The tab click's check: offers Reload All and No Prompts.
constexpr unsigned int TabClickCheck = 0x24;
const std::string RunJob = "QXERunJob(";

class FileReload : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        makeShownForm();
        bindSpy();
    }
    // a and b open, a current.
    void openTwo()
    {
        pathA = writeDocument("a.html", "<p>a</p>");
        pathB = writeDocument("b.html", "<p>b</p>");
        storeLastOpenFiles({{pathA, -1}, {pathB, -1}});
        idle(1);
        a = documentAt(1, 0);
        b = documentAt(1, 1);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(form->getActiveFileInfoClassPtr(), a);
    }
    int check(unsigned int flags, unsigned int* io = nullptr)
    {
        clock.advance(fileinfoclass::FileCheckInterval + 1);
        return form->file().checkForFileTimeChange(flags, io);
    }
    static std::string text(const fileinfoclass* document) { return u8(document->editDoc->text()); }
    // The document's text as the user edited it (modified).
    void edit(fileinfoclass* document, const char16_t* text)
    {
        document->editDoc->setText(text);
        form->file().setFileChanged(document);
    }
    std::vector<std::u16string> buttons(size_t box) const
    {
        std::vector<std::u16string> out;
        for (const auto& button : sandbox.boxes.boxes.at(box).buttons) out.push_back(button.caption);
        return out;
    }
    int runs() const
    {
        int n = 0;
        for (const std::string& call : spy.calls()) n += call.find(RunJob) != std::string::npos;
        return n;
    }
    KyFakeClock clock;
    std::u16string pathA, pathB;
    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
};

TEST_F(FileReload, AChangedFileIsKeptReloadedOrAskedAbout)
{
    struct Case {
        const char* what;
        int action;
        int answer;   // 0: no question
        int result;
        bool reloaded;
        int laterCheck;   // report-only check afterwards: 1 the change is still reported
    };
    const Case cases[] = {
        {"keep", 0, 0, 0, false, 0},
        {"reload", 2, 0, 2, true, 0},
        {"ask, Yes", 1, Yes, 2, true, 0},
        {"ask, No", 1, No, 0, false, 0},
        {"ask, Cancel", 1, IDCANCEL, 0, false, 1},
    };
    openTwo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeDocument("a.html", "<p>a</p>");
        form->file().reloadFile(a, 0);
        sandbox.boxes.boxes.clear();
        program->configRecord->docChangeAction = c.action;
        writeDocument("a.html", std::string("<p>") + c.what + "</p>");
        if (c.answer) sandbox.boxes.answer(c.answer);
        unsigned int io = 0;
        EXPECT_EQ(check(TabClickCheck, &io), c.result);
        EXPECT_EQ(text(a), c.reloaded ? std::string("<p>") + c.what + "</p>" : "<p>a</p>");
        EXPECT_EQ(sandbox.boxes.boxes.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(boxes()[0], "Quillmark: Reload Document?: Document \"a.html\" has changed on disk. Reload?");
            EXPECT_EQ(buttons(0), (std::vector<std::u16string>{u"&Yes", u"&No", u"Reload &All", u"Reload All (No &Prompts)"}));
        }
        EXPECT_EQ((io & KyFileFeature::CheckIoCancelled) != 0, c.answer == IDCANCEL);
        EXPECT_EQ(check(0x1), c.laterCheck);
    }
}

// The watch or an activation may start a check while the question is open (the box runs the event
// loop): that check asks nothing, and the one answer settles the change.
TEST_F(FileReload, AChangeIsAskedAboutOnceWhileItsQuestionIsOpen)
{
    openTwo();
    program->configRecord->docChangeAction = 1;
    writeDocument("a.html", "<p>changed</p>");
    int shown = 0;
    int nested = -1;
    const KyMessageBoxHandler previous = KyMessageBoxSetHandler([&](KyMessageBoxContent&) {
        if (++shown == 1) nested = check(TabClickCheck);
        return No;
    });
    EXPECT_EQ(check(TabClickCheck), 0);
    KyMessageBoxSetHandler(previous);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(text(a), "<p>a</p>");
    EXPECT_EQ(check(0x1), 0) << "No takes the file's new time";
}

// The question runs the event loop, in which a queued command may close the document it asks
// about: the answer then touches nothing, and the other document stays as it was.
TEST_F(FileReload, ADocumentClosedWhileItsQuestionIsOpenIsLeftAlone)
{
    openTwo();
    program->configRecord->docChangeAction = 1;
    writeDocument("a.html", "<p>changed</p>");
    fileinfoclass* gone = a;
    int shown = 0;
    const KyMessageBoxHandler previous = KyMessageBoxSetHandler([&](KyMessageBoxContent&) {
        ++shown;
        form->file().closeFileTab(tabs(1), gone, KyFileFeature::CloseWithoutAsking);
        return Yes;
    });
    EXPECT_EQ(check(TabClickCheck), KyFileFeature::CheckNothing);
    KyMessageBoxSetHandler(previous);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(documentAt(1, 0), b);
    EXPECT_EQ(text(b), "<p>b</p>");
}

TEST_F(FileReload, AModifiedDocumentIsNeverReloadedWithoutAsking)
{
    openTwo();
    for (int action : {1, 2}) {
        SCOPED_TRACE(action);
        program->configRecord->docChangeAction = action;
        edit(a, u"<p>edited</p>");
        ASSERT_TRUE(a->editDoc->isModified());
        writeDocument("a.html", "<p>changed " + std::to_string(action) + "</p>");
        sandbox.boxes.boxes.clear();
        if (action == 1) sandbox.boxes.answer(Yes);   // reload it, yes ...
        sandbox.boxes.answer(DontReload);            // ... but not at the cost of the edits
        check(TabClickCheck);
        const size_t last = sandbox.boxes.boxes.size() - 1;
        EXPECT_EQ(boxes()[last], "Quillmark: Reload Document?: Lose changes and reload \"a.html\"?");
        EXPECT_EQ(buttons(last), (std::vector<std::u16string>{u"&Reload", u"Do&n't Reload"}));
        EXPECT_EQ(text(a), "<p>edited</p>");
        EXPECT_EQ(check(0x1), 0) << "the declined change is not asked about again";
    }
    // "&No" to the first question keeps the editor's text as well.
    program->configRecord->docChangeAction = 1;
    writeDocument("a.html", "<p>changed again</p>");
    sandbox.boxes.boxes.clear();
    sandbox.boxes.answer(No);
    EXPECT_EQ(check(TabClickCheck), 0);
    EXPECT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(text(a), "<p>edited</p>");
}

TEST_F(FileReload, AboveThirtyDocumentsOnlyTheCurrentOneIsChecked)
{
    program->configRecord->docChangeAction = 1;
    program->interfaceRecord->flags5 |= 0x8000u;
    for (size_t count : {30u, 31u}) {
        SCOPED_TRACE(count);
        form.reset();
        program = &sandbox.make();
        mwtest::useSpyEngine(*program);
        program->configRecord->docChangeAction = 1;
        program->interfaceRecord->flags5 |= 0x8000u;
        makeShownForm();
        std::vector<std::pair<std::u16string, int>> list;
        for (size_t i = 0; i < count; ++i)
            list.emplace_back(writeDocument("d" + std::to_string(i) + ".html", "<p>" + std::to_string(i) + "</p>"), -1);
        storeLastOpenFiles(list);
        idle(1);
        ASSERT_EQ(KyGetMainWindowTabs()->documentRecords()->size(), count);
        writeDocument("d5.html", "<p>changed</p>");
        sandbox.boxes.boxes.clear();
        sandbox.boxes.answer(IDCANCEL);
        check(0x64);
        EXPECT_EQ(sandbox.boxes.boxes.size(), count <= 30 ? 1u : 0u);
    }
}

TEST_F(FileReload, ReloadAsksOnlyForAModifiedDocument)
{
    openTwo();
    writeDocument("a.html", "<p>new</p>");
    EXPECT_EQ(form->file().reloadFile(a, KyFileFeature::ReloadOfferCancel), KyFileFeature::ReloadDone);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(text(a), "<p>new</p>");
    EXPECT_NE(messagePanel().find("Reloaded \"a.html\""), std::string::npos) << messagePanel();

    edit(a, u"<p>edited</p>");
    sandbox.boxes.answer(IDCANCEL);
    form->file().FileReloadClick();
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(buttons(0), (std::vector<std::u16string>{u"&Reload", u"Do&n't Reload", u"Cancel"}));
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].footer), "The changes will be lost if the document is reloaded.");
    EXPECT_EQ(text(a), "<p>edited</p>");
    sandbox.boxes.answer(ReloadButton);
    EXPECT_EQ(form->file().reloadFile(a, KyFileFeature::ReloadOfferCancel), KyFileFeature::ReloadDone);
    EXPECT_EQ(text(a), "<p>new</p>");
    EXPECT_FALSE(a->editDoc->isModified());

    // A file that has gone: the error, the text stays.
    fs::remove(KyWide::toUtf8(pathB));
    sandbox.boxes.boxes.clear();
    EXPECT_EQ(form->file().reloadFile(b, 0), KyFileFeature::ReloadDone);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes()[0], "Quillmark: Error: Error reloading \"b.html\". The document may have been renamed, "
                          "deleted, or moved.");
    EXPECT_EQ(text(b), "<p>b</p>");
    EXPECT_EQ(form->file().reloadFile(nullptr, 0), KyFileFeature::ReloadNoDocument);
}

TEST_F(FileReload, TheCaretKeepsItsLineAndColumn)
{
    struct Case {
        const char* before;
        int line, column;   // the caret before the reload
        const char* after;  // the file's new text
        int wantLine, wantColumn;
    };
    const Case cases[] = {
        {"ab\nline two\nline three\n", 2, 5, "a much longer first line\nline two\nline three\n", 2, 5},
        {"a much longer first line\nline two\nline three\n", 1, 3, "ab\nline two\nline three\n", 1, 3},
        {"one\nline two is long\n", 1, 12, "one\nshort\n", 1, 5},  // past the new end: the end
        {"one\ntwo\nthree\nfour\n", 3, 2, "one\ntwo\n", 2, 0},     // past the last line: the last
        {"\xC3\xA9t\xC3\xA9\nx\xF0\x9F\x98\x80yz\n", 1, 3, "\xC3\xA9\nx\xF0\x9F\x98\x80yz!\n", 1, 3},
    };
    openTwo();
    KyEditView* view = form->LMDEdit1;
    ASSERT_EQ(view->editDocument(), a->editDoc);
    for (const Case& c : cases) {
        writeDocument("a.html", c.before);
        ASSERT_EQ(form->file().reloadFile(a, 0), KyFileFeature::ReloadDone);
        view->setCursorPosition(c.line, c.column);
        writeDocument("a.html", c.after);
        ASSERT_EQ(form->file().reloadFile(a, 0), KyFileFeature::ReloadDone);
        ASSERT_EQ(text(a), c.after);
        int line = -1, column = -1;
        view->getCursorPosition(&line, &column);
        EXPECT_EQ(line, c.wantLine) << c.after;
        EXPECT_EQ(column, c.wantColumn) << c.after;
    }
}

TEST_F(FileReload, OnlyADocumentThatHadResultsIsValidatedAgain)
{
    openTwo();
    program->interfaceRecord->flags2 |= 0x20000000u;
    const int before = runs();
    form->file().reloadFile(a, 0);
    EXPECT_EQ(runs(), before) << "no results, no validation";
    form->validate().ValidateIt(nullptr, a, -1, KyValidateFeature::ValidateGiven);
    ASSERT_GE(a->results, 0);
    const int validated = runs();
    form->file().reloadFile(a, 0);
    EXPECT_EQ(runs(), validated + 1);
    form->validate().ValidateIt(nullptr, a, -1, KyValidateFeature::ValidateGiven);
    program->interfaceRecord->flags2 &= ~0x20000000u;
    const int off = runs();
    form->file().reloadFile(a, 0);
    EXPECT_EQ(runs(), off) << "the option is off";
}

TEST_F(FileReload, ReloadAllCountsAndSaysWhenItWasCancelled)
{
    openTwo();
    form->file().FileReloadAllClick();
    EXPECT_NE(messagePanel().find("2 documents reloaded."), std::string::npos) << messagePanel();
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), a) << "the current document comes back";

    edit(b, u"<p>edited</p>");
    sandbox.boxes.answer(IDCANCEL);
    form->file().FileReloadAllClick();
    EXPECT_NE(messagePanel().find("1 document reloaded. Operation canceled by user."), std::string::npos)
        << messagePanel();
    EXPECT_EQ(text(b), "<p>edited</p>");

    form->file().closeAllFiles(KyFileFeature::CloseAllWithoutAsking | KyFileFeature::CloseAllNoRefill);
    form->file().FileReloadAllClick();
    EXPECT_NE(messagePanel().find("0 documents reloaded."), std::string::npos) << messagePanel();
}

// The watch with the real clock: a file replaced by a rename is heard, and watched again.
class FileWatch : public mwtest::DocumentTabsTest {};

TEST_F(FileWatch, AFileReplacedByARenameIsHeardWhileTheWindowIsInFront)
{
    makeShownForm();
    program->configRecord->docChangeAction = 2;
    const std::u16string path = writeDocument("a.html", "<p>a</p>");
    storeLastOpenFiles({{path, -1}});
    idle(1);
    fileinfoclass* a = documentAt(1, 0);
    ASSERT_TRUE(a);
    form->file().syncFileWatch();
    KyFileWatch& watch = *form->file().fileWatch();
    const QString name = QString::fromStdU16String(path);
    ASSERT_TRUE(watch.isWatched(name));

    const fs::path file = KyWide::toUtf8(path);
    std::ofstream(file.string() + ".tmp", std::ios::binary) << "<p>renamed over</p>";
    fs::rename(file.string() + ".tmp", file);
    EXPECT_TRUE(mwtest::runUntil([&] { return u8(a->editDoc->text()) == "<p>renamed over</p>"; }, 5000));
    EXPECT_GE(watch.checksStarted, 1);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_TRUE(watch.isWatched(name)) << "the new file is watched";

    // Written in place, heard again.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "<p>in place</p>";
    EXPECT_TRUE(mwtest::runUntil([&] { return u8(a->editDoc->text()) == "<p>in place</p>"; }, 5000));
}

// A change heard between a document's close and the next idle pass (a box of Close All runs the
// loop that brings it) touches only documents still open: the closed one's file is let go.
TEST_F(FileWatch, AChangeHeardRightAfterItsDocumentClosedLetsItsFileGo)
{
    makeShownForm();
    const std::u16string pathA = writeDocument("a.html", "<p>a</p>");
    const std::u16string pathB = writeDocument("b.html", "<p>b</p>");
    storeLastOpenFiles({{pathA, -1}, {pathB, -1}});
    idle(1);
    fileinfoclass* a = documentAt(1, 0);
    ASSERT_TRUE(a && documentAt(1, 1));
    form->file().syncFileWatch();
    KyFileWatch& watch = *form->file().fileWatch();
    const QString nameA = QString::fromStdU16String(pathA);
    const QString nameB = QString::fromStdU16String(pathB);
    ASSERT_TRUE(watch.isWatched(nameA));

    ASSERT_EQ(form->file().closeFileTab(tabs(1), a, KyFileFeature::CloseWithoutAsking), 0);
    watch.changed(nameA, false);
    EXPECT_FALSE(watch.isWatched(nameA));
    EXPECT_TRUE(watch.isWatched(nameB));
}

}  // namespace

QM_GUI_TEST_MAIN()
