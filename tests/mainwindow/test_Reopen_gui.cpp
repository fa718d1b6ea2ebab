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
