// The first stage reopens the documents that were open when the last run ended: each stored entry
// becomes one open request (its code page, the reopening flags), the crash guard "ReopeningLastDocs"
// is 1 while they open and 0 after, and the start says what it did. A guard left at 1 skips one
// start and is reset; an empty list sets and resets the guard silently; more than five documents
// show the hourglass; "Cancel Opening All" ends the loop; the option off touches nothing. The recent
// lists come from the settings when the window is made.
#include "DocumentTabsTestSupport.h"

#include "AddNewFileTabArgsClass.h"
#include "KyResultsViews.h"
#include "TResultsWindow.h"

#include "interfaceclass.h"
#include "prgconfigclass.h"

#include <QCursor>
#include <QDockWidget>
#include <QTreeWidget>
#include <QGuiApplication>
#include <QMenu>

using namespace coretest;

namespace {

// What reopening asked for, and what was true at the time.
struct Request {
    std::string name;
    int codePage;
    unsigned int flags;
    int guard;
    bool hourglass;
    int64_t suspended;
    std::string status;
};

class Reopen : public mwtest::DocumentTabsTest {
protected:
    // A window after another in the same program: its start-up stages run again.
    void nextWindow()
    {
        form.reset();
        program = &sandbox.make();
        mwtest::useSpyEngine(*program);
        makeShownForm();
    }
    // The message panel shows the text (in its colour's markup).
    bool statusShows(const std::string& text) const { return messagePanel().find(text) != std::string::npos; }
    void TearDown() override
    {
        KyFileFeature::reopenOpener = nullptr;
        DocumentTabsTest::TearDown();
    }
    // Records each request; answer(i) is what request i answers (-1: the window's own open).
    void recordRequests(std::function<int(size_t)> answer = nullptr)
    {
        KyFileFeature::reopenOpener = [this, answer](KyFileFeature& file, AddNewFileTabArgsClass& request) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            requests.push_back(Request{u8(*request.filename), request.codepage, request.flags, reopeningGuard(),
                                       cursor && cursor->shape() == Qt::WaitCursor,
                                       form->suspendCounters.wbRefreshSuspend(), messagePanel()});
            const int wanted = answer ? answer(requests.size() - 1) : -1;
            return wanted >= 0 ? wanted : file.addNewFileTab(request);
        };
    }
    std::vector<std::pair<std::u16string, int>> documents(int count)
    {
        std::vector<std::pair<std::u16string, int>> out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(writeDocument("d" + std::to_string(i) + ".html", "<p>" + std::to_string(i) + "</p>"), -1);
        return out;
    }
    std::vector<Request> requests;
};

TEST_F(Reopen, ThreeDocumentsOpenBehindTheGuard)
{
    std::vector<std::pair<std::u16string, int>> list = documents(3);
    list[1].second = 65001;
    storeLastOpenFiles(list);
    recordRequests();
    makeShownForm();
    form->file().reopenLastDocuments();
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].name, KyWide::toUtf8(list[i].first));
        EXPECT_EQ(requests[i].codePage, i == 1 ? 65001 : -1);
        EXPECT_EQ(requests[i].flags, 0x10748u);
        EXPECT_EQ(requests[i].guard, 1) << "the guard is up while documents open";
        EXPECT_FALSE(requests[i].hourglass) << "three documents";
        EXPECT_EQ(requests[i].suspended, 1) << "the browser refresh waits";
    }
    // Each open then reports itself in the status bar.
    EXPECT_NE(requests[0].status.find(">Reopening 3 last opened documents...<"), std::string::npos)
        << requests[0].status;
    EXPECT_EQ(reopeningGuard(), 0);
    EXPECT_EQ(form->suspendCounters.wbRefreshSuspend(), 0);
    EXPECT_EQ(form->suspendCounters.dynamicHelpSuspend(), 0);
    EXPECT_TRUE(statusShows(">Done reopening documents.<")) << messagePanel();
    EXPECT_EQ(tabTexts(tabs(1)), (std::vector<std::string>{"d0.html", "d1.html", "d2.html"}));
    EXPECT_EQ(tabTexts(tabs(2)), tabTexts(tabs(1)));
    for (int pane : {1, 2}) EXPECT_EQ(tabs(pane)->currentIndex(), 0) << "each pane shows its first tab";
    EXPECT_EQ(form->LMDEdit1->editDocument(), documentAt(1, 0)->editDoc);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(Reopen, AGuardLeftUpSkipsOneStart)
{
    storeLastOpenFiles(documents(2));
    storeReopeningGuard(1);
    recordRequests();
    makeShownForm();
    idle(1);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(reopeningGuard(), 0);
    EXPECT_TRUE(statusShows("Not reopening documents because of a possible problem last time."));
    EXPECT_TRUE(statusShows("#FF0000")) << "red: " << messagePanel();
    EXPECT_EQ(tabTexts(tabs(1)), std::vector<std::string>{"[Untitled]"}) << "the placeholder instead";
    // The next start reopens again.
    recordRequests();
    nextWindow();
    idle(1);
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(reopeningGuard(), 0);
}

TEST_F(Reopen, AnEmptyListSetsAndResetsTheGuardSilently)
{
    recordRequests();
    makeShownForm();
    ASSERT_EQ(reopeningGuard(), -1) << "no guard stored yet";
    form->setStatusBarText(u"Ready.", 0);
    form->file().reopenLastDocuments();
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(reopeningGuard(), 0) << "written, and back to 0";
    EXPECT_TRUE(statusShows("Ready.")) << "nothing said: " << messagePanel();
}

TEST_F(Reopen, MoreThanFiveDocumentsShowTheHourglass)
{
    makeShownForm();
    for (int count : {5, 6}) {
        requests.clear();
        storeLastOpenFiles(documents(count));
        recordRequests([](size_t) { return 0; });
        form->file().reopenLastDocuments();
        ASSERT_EQ(requests.size(), static_cast<size_t>(count));
        for (const Request& r : requests) EXPECT_EQ(r.hourglass, count == 6) << count << " documents";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor comes back";
    }
}

// Past fifty documents the Open Documents window shows, where the user finds them more easily.
TEST_F(Reopen, FiftyFiveDocumentsShowTheOpenDocumentsWindow)
{
    storeLastOpenFiles(documents(55));
    makeShownForm();
    form->OpenDockablePanelSPX->hide();
    program->interfaceRecord->flags3 &= ~0x8000000u;
    idle(1);
    EXPECT_EQ(tabs(1)->count(), 55);
    EXPECT_TRUE(form->OpenDockablePanelSPX->isVisible());
    EXPECT_NE(program->interfaceRecord->flags3 & 0x8000000u, 0u) << "the View menu's bit shows it as shown";
    EXPECT_EQ(form->resultsWindow->views.openedList->topLevelItemCount(), 55);
}

TEST_F(Reopen, CancelOpeningAllEndsTheLoopAndStillResets)
{
    storeLastOpenFiles(documents(4));
    // The second document's load failure answered "Cancel Opening &All".
    recordRequests([](size_t i) { return i == 1 ? 5 : -1; });
    makeShownForm();
    idle(1);
    EXPECT_EQ(requests.size(), 2u) << "nothing after the cancel";
    EXPECT_EQ(reopeningGuard(), 0);
    EXPECT_EQ(form->suspendCounters.wbRefreshSuspend(), 0);
    EXPECT_EQ(tabTexts(tabs(1)), std::vector<std::string>{"d0.html"});

    // A document that fails otherwise does not end it.
    requests.clear();
    recordRequests([](size_t i) { return i == 1 ? 2 : (i == 2 ? 1 : -1); });
    nextWindow();
    idle(1);
    EXPECT_EQ(requests.size(), 4u);
}

TEST_F(Reopen, TheOptionOffLeavesEverythingAlone)
{
    storeLastOpenFiles(documents(2));
    for (int stored : {-1, 1}) {
        if (stored >= 0) storeReopeningGuard(stored);
        recordRequests();
        nextWindow();
        program->configRecord->flags40 &= ~prgconfigclass::Flags40ReopenDocuments;
        idle(1);
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(reopeningGuard(), stored);
        EXPECT_EQ(messagePanel().find("Not reopening"), std::string::npos);
    }
}

// ---- the encoding a reopened file is read in ----

// "Привет" in windows-1251 and in UTF-8.
const std::string Greeting1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string GreetingUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

std::string utf16le(const std::u16string& text, bool mark)
{
    std::string out = mark ? std::string("\xFF\xFE") : std::string();
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// Files another program wrote or converted since the editor stored a code page for them.
const struct EncodingCase {
    const char* name;
    std::string bytes;
    int stored;          // the code page the last session remembers
    std::string text;    // as the document shows it (UTF-8)
    int readIn;          // the code page it is read (and saved) in
} reopenedEncodings[] = {
    {"mark-utf8.html", "\xEF\xBB\xBF<p>" + GreetingUtf8 + "</p>", 1251, "<p>" + GreetingUtf8 + "</p>", 65001},
    {"mark-utf16.html", utf16le(u"<p>Gr\u00FC\u00DFe</p>", true), 1252, "<p>Gr\xC3\xBC\xC3\x9F" "e</p>", 1200},
    {"meta-1252.html", "<meta charset=\"windows-1252\"><p>caf\xE9</p>", 65001,
     "<meta charset=\"windows-1252\"><p>caf\xC3\xA9</p>", 1252},
    {"meta-utf8.html", "<meta charset=\"utf-8\"><p>" + GreetingUtf8 + "</p>", 1251,
     "<meta charset=\"utf-8\"><p>" + GreetingUtf8 + "</p>", 65001},
    {"xml-1251.xhtml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><p>" + Greeting1251 + "</p>", 65001,
     "<?xml version=\"1.0\" encoding=\"windows-1251\"?><p>" + GreetingUtf8 + "</p>", 1251},
    // Saying nothing of itself: UTF-8 text is not turned into mojibake by a single-byte page...
    {"undeclared-utf8.html", "<p>" + GreetingUtf8 + "</p>", 1251, "<p>" + GreetingUtf8 + "</p>", 65001},
    // ...but the remembered page still reads a file whose bytes say nothing else.
    {"undeclared-1251.html", "<p>" + Greeting1251 + "</p>", 1251, "<p>" + GreetingUtf8 + "</p>", 1251},
    // A remembered page the bytes do not satisfy gives way to the file's own detection.
    {"undeclared-latin1.html", "<p>caf\xE9</p>", 65001, "<p>caf\xC3\xA9</p>", 0},
    // A declaration its bytes do not satisfy does not win over a remembered page they do.
    {"lying-meta.html", "<meta charset=\"utf-8\"><p>" + Greeting1251 + "</p>", 1251,
     "<meta charset=\"utf-8\"><p>" + GreetingUtf8 + "</p>", 1251},
};

TEST_F(Reopen, AFileIsReadInWhatItSaysOfItselfNotInTheRememberedCodePage)
{
    std::vector<std::pair<std::u16string, int>> list;
    for (const EncodingCase& c : reopenedEncodings) list.emplace_back(writeDocument(c.name, c.bytes), c.stored);
    storeLastOpenFiles(list);
    makeShownForm();
    idle(1);
    ASSERT_EQ(tabs(1)->count(), static_cast<int>(std::size(reopenedEncodings)));
    for (size_t i = 0; i < std::size(reopenedEncodings); ++i) {
        const EncodingCase& c = reopenedEncodings[i];
        SCOPED_TRACE(c.name);
        fileinfoclass* document = documentAt(1, static_cast<int>(i));
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(u8(document->editDoc->text()), c.text);
        EXPECT_EQ(document->sourceCodePage, c.readIn);
        EXPECT_FALSE(document->editDoc->isModified());
    }
}

// The recent list and Reload read the file as the start-up does; a code page the user chose in the
// open with encoding is kept at Reload.
TEST_F(Reopen, TheRecentListAndReloadReadWhatTheFileSaysOfItself)
{
    makeShownForm();
    idle(1);
    const std::u16string path = writeDocument("converted.html", "<meta charset=\"windows-1251\"><p>" + Greeting1251 + "</p>");
    form->file().updateAllReopenLists(path.c_str(), 1251, 0);
    // Converted by another program while the editor was closed.
    const std::string converted = "<meta charset=\"utf-8\"><p>" + GreetingUtf8 + "</p>";
    writeDocument("converted.html", converted);
    QAction* entry = nullptr;
    for (QAction* action : form->commands().menu(u"FileRecentFiles")->actions())
        if (action->text().toStdString() == u8(path)) entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    fileinfoclass* document = documentAt(1, 0);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(u8(document->editDoc->text()), converted);
    EXPECT_EQ(document->sourceCodePage, 65001);

    // Converted back while open: Reload reads the windows-1251 page as such.
    const std::string back = "<meta charset=\"windows-1251\"><p>" + Greeting1251 + "</p>";
    writeDocument("converted.html", back);
    form->file().reloadFile(document, 0);
    EXPECT_EQ(u8(document->editDoc->text()), "<meta charset=\"windows-1251\"><p>" + GreetingUtf8 + "</p>");
    EXPECT_EQ(document->sourceCodePage, 1251);
    EXPECT_NE(messagePanel().find("Cyrillic"), std::string::npos) << messagePanel();

    // A page opened in a chosen code page stays in it at Reload, whatever it declares.
    const std::u16string chosen = writeDocument("chosen.html", "<meta charset=\"utf-8\"><p>" + Greeting1251 + "</p>");
    AddNewFileTabArgsClass request;
    request.set_filename(chosen.c_str());
    request.codepage = 1251;
    request.codepageChosen = true;
    ASSERT_EQ(form->file().addNewFileTab(request), 0);
    fileinfoclass* picked = request.addedfic();
    ASSERT_NE(picked, nullptr);
    writeDocument("chosen.html", "<meta charset=\"windows-1252\"><p>" + Greeting1251 + "</p>");
    form->file().reloadFile(picked, 0);
    EXPECT_EQ(u8(picked->editDoc->text()), "<meta charset=\"windows-1252\"><p>" + GreetingUtf8 + "</p>");
    EXPECT_EQ(picked->sourceCodePage, 1251);
}

// Saved in the encoding its meta now declares, a page is listed for the next start and in the
// recent list in that encoding.
TEST_F(Reopen, ASaveRecordsTheEncodingItWrote)
{
    makeShownForm();
    idle(1);
    const std::u16string path = writeDocument("redeclared.html", "<meta charset=\"windows-1251\"><p>" + Greeting1251 + "</p>");
    ASSERT_EQ(form->file().addNewFileTab(path.c_str()), 0);
    fileinfoclass* document = documentAt(1, 0);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(program->interfaceRecord->recentFiles.getIntOption(0, 0), 1251);
    const std::u16string text = document->editDoc->text();
    const size_t at = text.find(u"windows-1251");
    ASSERT_NE(at, std::u16string::npos);
    document->editDoc->deleteRange(static_cast<int64_t>(at), 12);
    document->editDoc->insertText(static_cast<int64_t>(at), u"utf-8");
    sandbox.boxes.answer(100);  // "Save in the declared encoding"
    ASSERT_EQ(form->file().saveFileTab(nullptr, document, nullptr, 0), 0);
    EXPECT_EQ(program->interfaceRecord->recentFiles.getIntOption(0, 0), 65001);
    program->configRecord->flags40 |= prgconfigclass::Flags40ReopenDocuments;
    form->file().saveLastOpenFiles(0);
    StringArrayStore stored;
    KyRegistryExW registry;
    stored.readFromRegistry(&registry, HKEY_CURRENT_USER, KyFileFeature::LastOpenFilesKey, -2, 1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.getIntOption(0, 0), 65001);
}

TEST_F(Reopen, TheRecentListsComeFromTheSettings)
{
    // Written as the five-minute timer and the shut-down write them.
    StringArrayStore files;
    files.listLimit = 15;
    files.addStringEx2(u"/docs/one.html", 1, nullptr, 0x60);
    files.addStringEx2(u"/docs/two.html", 1, nullptr, 0x60);
    files.setIntOption(1, 0, 1252);
    StringArrayStore folders;
    folders.listLimit = 15;
    folders.addStringEx2(u"/docs", 1, nullptr, 0x60);
    KyRegistryExW registry;
    ASSERT_TRUE(files.writeToRegistry(&registry, HKEY_CURRENT_USER,
                                      u"Software\\Brightfold\\Quillmark v4\\Editor\\Reopen", -1, 1));
    ASSERT_TRUE(folders.writeToRegistry(&registry, HKEY_CURRENT_USER,
                                        u"Software\\Brightfold\\Quillmark v4\\Editor\\ReopenFolders", -1, 1));
    form = std::make_unique<TQMVQEForm>();
    EXPECT_EQ(texts(program->interfaceRecord->recentFiles),
              (std::vector<std::string>{"/docs/one.html", "/docs/two.html"}));
    EXPECT_EQ(program->interfaceRecord->recentFiles.getIntOption(1, 0), 1252);
    EXPECT_EQ(texts(program->interfaceRecord->recentFolders), std::vector<std::string>{"/docs"});
}

}  // namespace

QM_GUI_TEST_MAIN()
