// Link checking of the editor's documents against the spy engine: handing links to the checker,
// reading its answers, the media-type checks, the counters, the Links list and the link summary.
#include "DocumentTestSupport.h"

#include "../engine/EngineTestSupport.h"
#include "EditorLinkStore.h"
#include "KyDynLib.h"
#include "KyResultsViews.h"
#include "KyWindowTips.h"
#include "QXEWrappers.h"
#include "interfaceclass.h"
#include "qxespy.h"

#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

using doctest::u8;

// Collects form tips as UTF-8 text with their bit, so that a test can count and read them. Startup
// tips are dropped, so an entry in shown can only come from showTipOnForm.
class RecordingTips : public KyWindowTips {
public:
    void showTipOnForm(const char16_t* text, unsigned int bit) override { shown.push_back({u8(text), bit}); }
    void showStartupTips(unsigned int) override {}
    std::vector<std::pair<std::string, unsigned int>> shown;
};

// A main window whose roles are those of its RecordingMainWindow base, with only the tips role
// replaced. The roles keep a pointer to the tips member, so this object has to live as long as the
// code under test may use them.
class TipsWindow : public coretest::RecordingMainWindow {
public:
    TipsWindow()
    {
        KyMainWindowRoles roles = KyMainWindowRoles::of(static_cast<coretest::RecordingMainWindow*>(this));
        roles.tips = &tips;
        KySetMainWindowRoles(roles);
    }
    RecordingTips tips;
};

// One link as a test describes it. Tests fill it by position, so the order of the fields is part
// of its use: a new field belongs at the end, with a default. Only the address has to be given.
struct LinkSpec {
    const char16_t* address;
    int8_t category = EditorLinkStore_Main::CategoryNotChecked;
    uint32_t flags = 0;
    // A pre-checked link keeps the category given here: the hand-over skips it, and reading the
    // checker's answers leaves it alone. Tests use this to fix categories without scripting any
    // answers.
    bool preChecked = false;
    const char16_t* type = u"a";
};

// Fixture that runs one fileinfoclass record against the spy engine. Tests build a list with
// links(), script the engine's answers, call mark(), run the code and then compare the recorded
// call texts. The order of the members matters, both for their initialisation and for their
// destruction in reverse.
class LinkCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs. That
        // is why TearDown tests record for null.
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        spy.reset();
        configuration = QXEGetNewHandle(QXEKindEditorConfiguration);
        // The hand-over writes to the configuration it finds here, and the first test expects
        // exactly this handle in the recorded QXESetInteger call.
        prg->runtime.configurationHandle = configuration;
        // The flag is static and outlives a record. Left set by an earlier test, it would suppress
        // the tip that the list test waits for.
        fileinfoclass::linksTipShown = false;
        record = std::make_unique<fileinfoclass>(nullptr);
    }
    void TearDown() override
    {
        if (record) record->results = -1;
        // The views are locals of a test or members of the derived fixture. The global pointer has
        // to be dropped before the fixture is destroyed, or it would point to dead objects.
        KySetResultsViews(nullptr);
    }
    // Returns the calls recorded since the last mark(), or all of them when mark() was not called.
    // The stored position must not exceed the spy's call count, so clearing the spy's calls after
    // a mark() needs a new mark().
    std::vector<std::string> calls() const
    {
        std::vector<std::string> all = spy.calls();
        return std::vector<std::string>(all.begin() + marked, all.end());
    }
    void mark() { marked = spy.callCount(); }
    // Filters calls() by function name. A search with rfind from position 0 can match only at the
    // start of the text, and the added bracket keeps similar names apart: "QXESetFlag" does not
    // pick up "QXESetFlag6(39000, ...)".
    std::vector<std::string> callsOf(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls())
            if (c.rfind(name + "(", 0) == 0) out.push_back(c);
        return out;
    }
    // The record's list, built (counter 0 = 1) and holding the links.
    EditorLinkList* links(const std::vector<LinkSpec>& specs)
    {
        // Tests call links() several times, often in a loop. A new array each time makes the
        // counts and rows come from the current specs alone.
        fileinfoclass::createNewLinkArray(record->links, record->linkSupport);
        for (const LinkSpec& spec : specs) {
            auto* link = new EditorLinkStore_Main(record->linkSupport);
            link->absoluteLink.setString(spec.address);
            link->actualLink = std::make_unique<StrStore>(spec.address);
            link->category = spec.category;
            link->flags = spec.flags;
            link->preChecked = spec.preChecked;
            link->setLinkType(spec.type);
            // The starting text shows whether a status was ever written: pre-checked links still
            // carry it when the Links list displays them.
            link->setStatusString(u"[not checked]");
            record->links->add(new EditorLinkStore_Loc(link, true));
        }
        (*record->links->options)[EditorLinkCounter::Built] = 1;
        record->numLinks = specs.size();
        return record->links;
    }
    // The index is not checked, and the pointer belongs to the current list. Fetch it again after
    // another call of links().
    EditorLinkStore_Main* link(size_t i) const { return record->links->at(i)->link; }
    // A missing string and an empty one both give "", here and in comment(). Where the difference
    // matters, a test looks at the pointer itself.
    static std::string status(const EditorLinkStore_Main* l) { return l->statusString ? u8(l->statusString->c_str()) : ""; }
    static std::string comment(const EditorLinkStore_Main* l) { return l->checkComment ? u8(l->checkComment->c_str()) : ""; }

    int64_t marked = 0;
    // Has to stand before prg, whose initialiser reads sandbox.program.
    doctest::DocumentSandbox sandbox;
    prgclass* prg = sandbox.program;
    TipsWindow window;
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
    int64_t configuration = -1;
    // Declared last and so destroyed first, while the engine, the window and the sandbox still
    // exist.
    std::unique_ptr<fileinfoclass> record;
};

// ---- hand-over ----

TEST_F(LinkCheck, HandOverSkipsPreCheckedLinksAndGivesEachLinkOnceUntilTheCacheIsReset)
{
    links({{u"http://127.0.0.1/a.html"},
           {u"http://127.0.0.1/checked.html", EditorLinkStore_Main::CategoryBad, 0, true},
           {u"http://127.0.0.1/b.css", 1, EditorLinkStore_Main::FlagCSS}});
    // A script names the function, the selector number in its call, the answer, and how many calls
    // it serves. Scripts for the same selector are used up in order, so the first link handed over
    // gets index 4 and the second gets 5.
    spy.scriptInteger("QXESetString3W", 17009, 4, 1);
    spy.scriptInteger("QXESetString3W", 17009, 5, 1);
    // The indexes are the script's, unknown to the engine: its flag answers are scripted too.
    spy.scriptInteger("QXESetFlag6", QXELinkFlags, 0, 2);
    mark();
    fileinfoclass::loadLinkArrayIntoValidator(record->links);
    const std::string conf = std::to_string(configuration);
    EXPECT_EQ(callsOf("QXESetInteger"), std::vector<std::string>{"QXESetInteger(" + conf + ", 4016, 0) -> 0"});
    EXPECT_EQ(callsOf("QXESetString3W"),
              (std::vector<std::string>{"QXESetString3W(17009, \"http://127.0.0.1/a.html\") -> 4",
                                        "QXESetString3W(17009, \"http://127.0.0.1/b.css\") -> 5"}));
    // Each handed link gets its agent, language and empty user name, then its pending flag cleared.
    const std::vector<std::string> flags = callsOf("QXESetFlag6");
    EXPECT_EQ(flags, (std::vector<std::string>{"QXESetFlag6(39000, 4, 2048, 0) -> 0", "QXESetFlag6(39000, 5, 2048, 0) -> 0"}));
    // Three strings for each of the two links handed over.
    EXPECT_EQ(callsOf("QXESetString7W").size(), 6u);
    EXPECT_FALSE(link(1)->flags & EditorLinkStore_Main::FlagHandedOver);

    // With the earlier calls cut off by the mark, an empty result proves that the second pass sent
    // nothing.
    mark();
    fileinfoclass::loadLinkArrayIntoValidator(record->links);
    EXPECT_TRUE(callsOf("QXESetString3W").empty());

    // A reset cache takes the outcomes with it: the links are handed over and read again (the
    // result's own outcome stays).
    link(0)->category = EditorLinkStore_Main::CategoryGood;
    PointerArrayManagerT<fileinfoclass> documents(false);
    documents.add(record.get());
    fileinfoclass::reset_ForLinkCacheReset(&documents);
    EXPECT_EQ(link(0)->category, EditorLinkStore_Main::CategoryNotChecked);
    EXPECT_EQ(link(1)->category, EditorLinkStore_Main::CategoryBad);
    mark();
    fileinfoclass::loadLinkArrayIntoValidator(record->links);
    // Two again, not three: the reset does not make the pre-checked link a candidate.
    EXPECT_EQ(callsOf("QXESetString3W").size(), 2u);
}

TEST_F(LinkCheck, DnsPrefetchLinksAreCheckedByHostWithTheDnsFlagOnly)
{
    links({{u"https://cdn.example.org/lib/x.js", 1, EditorLinkStore_Main::FlagDnsPrefetch, false, u"dns-prefetch"}});
    // A host goes out under selector 17018, whole addresses under 17009. Only the host part of the
    // link's address is sent.
    spy.scriptInteger("QXESetString3W", 17018, 9, 1);
    spy.scriptInteger("QXESetFlag6", QXELinkFlags, 0, 2);
    mark();
    fileinfoclass::loadLinkArrayIntoValidator(record->links);
    EXPECT_EQ(callsOf("QXESetString3W"), std::vector<std::string>{"QXESetString3W(17018, \"cdn.example.org\") -> 9"});
    // The comparison covers the order too: bit 33554432 is set first, and only then is the pending
    // bit 2048 cleared. The agent, language and user name strings are not sent for such a link.
    EXPECT_EQ(callsOf("QXESetFlag6"), (std::vector<std::string>{"QXESetFlag6(39000, 9, 33554432, 1) -> 0",
                                                                  "QXESetFlag6(39000, 9, 2048, 0) -> 0"}));
    EXPECT_TRUE(callsOf("QXESetString7W").empty());
    ASSERT_TRUE(link(0)->host);
    EXPECT_EQ(u8(link(0)->host->c_str()), "cdn.example.org");

    // Its results are read by the host.
    spy.scriptInteger("QXEGetInteger5W", QXELinkStatusType, 2, 1);
    spy.scriptText("QXEGetString5W", 24000, u"OK", 1);
    mark();
    fileinfoclass::updateLinkArrayFromDLL_Aux(link(0));
    EXPECT_EQ(callsOf("QXEGetInteger5W")[0], "QXEGetInteger5W(25003, \"cdn.example.org\", ptr) -> 2");
    EXPECT_EQ(link(0)->category, EditorLinkStore_Main::CategoryGood);
    EXPECT_EQ(status(link(0)), "OK");
}

TEST_F(LinkCheck, ANegativeIndexSendsNothingMoreForThatLink)
{
    links({{u"http://127.0.0.1/a.html"}});
    // A negative answer is an error code, not an index. The later string and flag calls take the
    // index as an argument, so none of them may follow.
    spy.scriptInteger("QXESetString3W", 17009, -3, 1);
    mark();
    fileinfoclass::loadLinkArrayIntoValidator(record->links);
    EXPECT_TRUE(callsOf("QXESetString7W").empty());
    EXPECT_TRUE(callsOf("QXESetFlag6").empty());
}

// ---- the check job ----

TEST_F(LinkCheck, TheCheckJobIsFreedAfterItsRunAndOnEveryFailure)
{
    mark();
    fileinfoclass::go_LinkCheck(fileinfoclass::GoLinkCheckFlag8);
    std::vector<std::string> made = callsOf("QXEGetNewHandle");
    ASSERT_EQ(made.size(), 1u);
    // The recorded text ends in "-> " and the result, so whatever follows the last space is the
    // new job's handle.
    const std::string job = made[0].substr(made[0].rfind(' ') + 1);
    EXPECT_EQ(callsOf("QXESetFlag")[0], "QXESetFlag(" + job + ", 2000, 524288, 1) -> 0");
    ASSERT_EQ(callsOf("QXERunJob").size(), 1u);
    // Comparing the whole vector also proves that the job is freed exactly once and that no other
    // handle is freed.
    EXPECT_EQ(callsOf("QXEFreeHandle"), std::vector<std::string>{"QXEFreeHandle(" + job + ", 0) -> 0"});

    // The job type refused: the job goes all the same, and nothing runs.
    spy.scriptInteger("QXESetInteger", QXEJobIntType, -5, 1);
    mark();
    // The engine's error code comes back to the caller unchanged.
    EXPECT_EQ(fileinfoclass::go_LinkCheck(0), -5);
    made = callsOf("QXEGetNewHandle");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(callsOf("QXERunJob").empty());
    EXPECT_EQ(callsOf("QXEFreeHandle"), std::vector<std::string>{"QXEFreeHandle(" + made[0].substr(made[0].rfind(' ') + 1) + ", 0) -> 0"});

    // A running check: its thread count, and no job.
    spy.scriptInteger("QXEGetInteger3EZ", QXEGlobalIntLinkThreads, 3, 1);
    mark();
    EXPECT_EQ(fileinfoclass::go_LinkCheck(0), 3);
    EXPECT_TRUE(callsOf("QXEGetNewHandle").empty());
}

// ---- results ----

TEST_F(LinkCheck, MediaTypesAreCheckedAgainstTheDeclaredTypeAndTheLinksKind)
{
    // Without an expected type, the link's flags decide. Parameters do not spoil a match, as
    // "text/css; charset=utf-8" passes for CSS, yet the message quotes the received type in full.
    // Upper and lower case are equal, and application/ogg is accepted for both audio/ogg and
    // video/ogg. Category 2 is good and 3 is bad.
    const struct {
        uint32_t flags;
        const char16_t* expected;
        const char16_t* received;
        int8_t category;
        const char* comment;
    } cases[] = {
        {EditorLinkStore_Main::FlagCSS, nullptr, u"text/css; charset=utf-8", 2, ""},
        {0, u"audio/ogg", u"application/ogg", 2, ""},
        {0, u"video/ogg", u"Application/Ogg", 2, ""},
        {EditorLinkStore_Main::FlagCSS, nullptr, u"text/plain",
         3, "Expected a CSS media type like \"text/css\" but got \"text/plain\" instead (link was specified as CSS)"},
        {0, u"image/png", u"text/html; charset=utf-8", 3,
         "Expected media type \"image/png\" but got \"text/html; charset=utf-8\" instead"},
        {EditorLinkStore_Main::FlagJSON, nullptr, u"application/json", 2, ""},
        {EditorLinkStore_Main::FlagImage, nullptr, u"text/html", 3, "Expected an image media type but got \"text/html\" instead"},
    };
    for (const auto& c : cases) {
        // Each case starts from a good link, so a 3 can only come from the media type check.
        links({{u"http://127.0.0.1/x", EditorLinkStore_Main::CategoryGood, c.flags}});
        EditorLinkStore_Main* l = link(0);
        if (c.expected) l->expectedMediaType = record->linkSupport->expectedMediaTypes.getOrAdd(c.expected);
        fileinfoclass::updateLinkArrayFromDLL_CheckMediaType(l, c.received);
        SCOPED_TRACE(u8(c.received));
        EXPECT_EQ(l->category, c.category);
        EXPECT_EQ(comment(l), c.comment);
        if (c.category == 3) {
            EXPECT_EQ(status(l), "Check Media Type");
        }
    }
}

TEST_F(LinkCheck, AReceivedTypeIsCheckedWhenTheCheckerAnswersAndTheLinkIsNotBad)
{
    links({{u"http://127.0.0.1/style.css", 1, EditorLinkStore_Main::FlagCSS}});
    spy.scriptInteger("QXEGetInteger5W", QXELinkByteCount, 1234, 1);
    // The checker itself calls the link good. Only the received text/plain, set against the CSS
    // flag, turns it bad, and "Check Media Type" then replaces the status text "200 OK". The byte
    // count, the code and the received type are kept.
    spy.scriptInteger("QXEGetInteger5W", QXELinkStatusType, 2, 1);
    spy.scriptText("QXEGetString5W", 24000, u"200 OK", 1);
    spy.scriptText("QXEGetString5W", 24004, u"text/plain", 1);
    spy.scriptInteger("QXEGetInteger5EZW", QXELinkCheckCode, 200, 1);
    fileinfoclass::updateLinkArrayFromDLL(record->links);
    EXPECT_EQ(link(0)->numBytes, 1234u);
    EXPECT_EQ(link(0)->checkCode, 200);
    EXPECT_EQ(link(0)->category, EditorLinkStore_Main::CategoryBad);
    EXPECT_EQ(status(link(0)), "Check Media Type");
    ASSERT_TRUE(link(0)->contentTypeString);
    EXPECT_EQ(u8(link(0)->contentTypeString->c_str()), "text/plain");
}

TEST_F(LinkCheck, ALinkTheCheckerHasNoAnswerForStaysNotChecked)
{
    // Starts as good although this address was never handed over and nothing is scripted. Reading
    // has to take the outcome back, and -1 then stands for having no check code.
    links({{u"http://127.0.0.1/never.html", EditorLinkStore_Main::CategoryGood}});
    fileinfoclass::updateLinkArrayFromDLL(record->links);
    EXPECT_EQ(link(0)->category, EditorLinkStore_Main::CategoryNotChecked);
    EXPECT_EQ(status(link(0)), "[not checked]");
    EXPECT_EQ(link(0)->checkCode, -1);
}

// The progress of a running check reads only the links still without an outcome; its end reads all.
TEST_F(LinkCheck, ProgressReadsOnlyLinksWithoutAnOutcome)
{
    links({{u"http://127.0.0.1/a.html", EditorLinkStore_Main::CategoryGood},
           {u"http://127.0.0.1/b.html", EditorLinkStore_Main::CategoryNotChecked}});
    // The answer serves a single call. If the settled first link were read as well, it would use
    // up the bad answer and the second link would miss it.
    spy.scriptInteger("QXEGetInteger5W", QXELinkStatusType, QXELinkBad, 1);
    spy.scriptText("QXEGetString5W", QXELinkStatusText, u"404 Not Found", 1);
    fileinfoclass::updateLinkArray(record->links, fileinfoclass::LinkArrayForce | fileinfoclass::LinkArrayReadAndCount
                                                      | fileinfoclass::LinkArrayUnsettled);
    EXPECT_EQ(link(0)->category, EditorLinkStore_Main::CategoryGood);
    EXPECT_EQ(link(1)->category, EditorLinkStore_Main::CategoryBad);
    EXPECT_EQ(status(link(1)), "404 Not Found");
    // The scripts are used up by now, so the checker has no answer for either link. Link 0 falling
    // from good to not checked shows that it was read this time.
    fileinfoclass::updateLinkArray(record->links, fileinfoclass::LinkArrayForce | fileinfoclass::LinkArrayReadAndCount);
    EXPECT_EQ(link(0)->category, EditorLinkStore_Main::CategoryNotChecked) << "the end reads every link";
}

// A link not checked (yet) loses what an earlier check left on it; one the checker would not check
// keeps its reason.
TEST_F(LinkCheck, ANotCheckedAnswerClearsAnEarlierCheckAndKeepsTheCheckersReason)
{
    links({{u"http://127.0.0.1/a.html", EditorLinkStore_Main::CategoryGood},
           {u"http://127.0.0.1/b.html", EditorLinkStore_Main::CategoryGood}});
    // Leaves traces of an earlier check on both links, so that the expectations below show what is
    // cleared and what is replaced.
    for (size_t i = 0; i < 2; ++i) {
        EditorLinkStore_Main::setText(link(i)->checkComment, u"Redirected to /c.html");
        EditorLinkStore_Main::setText(link(i)->contentTypeString, u"text/html");
        link(i)->checkCode = 200;
    }
    spy.scriptInteger("QXEGetInteger5W", QXELinkStatusType, QXELinkNotChecked, 2);
    // The links are read in list order: link 0 gets the empty text and falls back to "[not
    // checked]", link 1 gets "Not checked". The comment is scripted once and has to reach link 1,
    // the one with a status text.
    spy.scriptText("QXEGetString5W", QXELinkStatusText, u"", 1);
    spy.scriptText("QXEGetString5W", QXELinkStatusText, u"Not checked", 1);
    spy.scriptText("QXEGetString5W", QXELinkComment, u"The engine works offline.", 1);
    fileinfoclass::updateLinkArrayFromDLL(record->links);
    EXPECT_EQ(link(0)->category, EditorLinkStore_Main::CategoryNotChecked);
    EXPECT_EQ(status(link(0)), "[not checked]");
    EXPECT_EQ(comment(link(0)), "");
    EXPECT_FALSE(link(0)->contentTypeString);
    EXPECT_EQ(link(0)->checkCode, -1);
    EXPECT_EQ(link(1)->category, EditorLinkStore_Main::CategoryNotChecked);
    EXPECT_EQ(status(link(1)), "Not checked");
    EXPECT_EQ(comment(link(1)), "The engine works offline.");
    EXPECT_FALSE(link(1)->contentTypeString);
    EXPECT_EQ(link(1)->checkCode, -1);
}

TEST_F(LinkCheck, CountsAndSummaryOfThirteenLinks)
{
    // All 13 links share one address, so only the order of the scripted answers tells them apart.
    std::vector<LinkSpec> specs(13, LinkSpec{u"http://127.0.0.1/p"});
    links(specs);
    // The checker answers in list order: 1 bad, 2 warnings, 10 good.
    for (int category : {3, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2})
        spy.scriptInteger("QXEGetInteger5W", QXELinkStatusType, category, 1);
    fileinfoclass::updateLinkArray(record->links, fileinfoclass::LinkArrayReadAndCount);
    const IntStoreW& c = *record->links->options;
    ASSERT_EQ(c.size(), 6u);
    // Counter 0 is the built mark. The 10 good links are in counter 1 and the 2 warnings in
    // counter 5.
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2], c[3], c[4], c[5]}), (std::vector<int>{1, 10, 1, 0, 1, 2}));

    window.statusTexts.clear();
    record->updateStatusBar_Links();
    ASSERT_EQ(window.statusTexts.size(), 1u);
    // The total is the sum of the parts, 1 + 2 + 10 + 0 = 13. The plural is left out for exactly
    // one, while zero takes it.
    EXPECT_EQ(window.statusTexts[0].first, "1 bad link, 2 warning links, 10 good links, 0 links not checked, 13 total links.");

    // Counted once: a second count without force reads nothing.
    mark();
    fileinfoclass::updateLinkArray(record->links, fileinfoclass::LinkArrayReadAndCount);
    EXPECT_TRUE(callsOf("QXEGetInteger5W").empty());

    // A running check says so first.
    spy.scriptInteger("QXEGetInteger3EZ", QXEGlobalIntLinkThreads, 2, 1);
    window.statusTexts.clear();
    record->updateStatusBar_Links();
    EXPECT_EQ(window.statusTexts[0].first.rfind("[Still checking links...] 1 bad link,", 0), 0u);
}

TEST_F(LinkCheck, TheSheetImageFollowsTheWorstCategory)
{
    QTabWidget pages;
    KyResultsViews views;
    views.pageControl = &pages;
    for (int s = 0; s < KyResultsViews::SheetCount; ++s) {
        views.sheets[s] = new QWidget();
        // The tab widget becomes the parent of each sheet and deletes it, so the sheets need no
        // cleanup here.
        pages.addTab(views.sheets[s], QString());
    }
    KySetResultsViews(&views);
    // The worst category present decides, and the numbers are not in order of severity: any 3
    // gives image 0, else any 4 gives 1, else any 1 gives 2. Good links alone give 3 and an empty
    // list gives 4. For {2, 4, 1} there is no 3, so the 4 decides and the image is 1.
    const struct {
        std::vector<int8_t> categories;
        int image;
    } cases[] = {{{2, 1, 4, 3}, 0}, {{2, 4, 1}, 1}, {{2, 1}, 2}, {{2, 2}, 3}, {{}, 4}};
    record->results = 777;
    for (const auto& c : cases) {
        std::vector<LinkSpec> specs;
        // Pre-checked, so that updateLinkArray counts these categories instead of replacing them
        // with the checker's answers.
        for (int8_t category : c.categories) specs.push_back({u"http://127.0.0.1/", category, 0, true});
        links(specs);
        fileinfoclass::updateLinkArray(record->links, fileinfoclass::LinkArrayReadAndCount);
        record->updateResults_LinksSheetImageIndex(0);
        EXPECT_EQ(views.sheetImage(KyResultsViews::LinksSheet), c.image);
    }
    record->results = -1;
    record->updateResults_LinksSheetImageIndex(0);
    EXPECT_EQ(views.sheetImage(KyResultsViews::LinksSheet), 4);
}

// ---- the Links list ----

class LinksList : public LinkCheck {
protected:
    void SetUp() override
    {
        // Has to come first, because it creates the record that is changed below.
        LinkCheck::SetUp();
        // Columns 0 to 7. The last one holds the comments, and its width is what the tests look
        // at.
        list.setColumnCount(8);
        views.linksList = &list;
        views.linkLabel = &linkLabel;
        views.absoluteLabel = &absoluteLabel;
        KySetResultsViews(&views);
        record->results = 777;
    }
    // n checked links: every third bad, the others good (the result carried their status).
    void make(size_t n)
    {
        // The bad links sit at indexes 0, 3, 6 and so on. For 501 links the last one is 498, which
        // makes 167 bad links.
        std::vector<LinkSpec> specs;
        for (size_t i = 0; i < n; ++i)
            specs.push_back({u"http://127.0.0.1/l", i % 3 == 0 ? EditorLinkStore_Main::CategoryBad
                                                                : EditorLinkStore_Main::CategoryGood,
                             0, true});
        links(specs);
    }
    QTreeWidget list;
    QLabel linkLabel;
    QLabel absoluteLabel;
    KyResultsViews views;
};

TEST_F(LinksList, OnlyBadLinksAreListedAbove500WhenTheOptionIsOn)
{
    // This option bit limits a long list to its bad links.
    prg->interfaceRecord->flags4 |= 0x40000;
    prg->interfaceRecord->tipFlags |= 0x10000;
    // Exactly 500 is still within the limit, so good links are listed too and no tip appears.
    make(500);
    EXPECT_EQ(record->updateLinksResults(fileinfoclass::LinksForce), 0);
    EXPECT_EQ(list.topLevelItemCount(), 500);
    EXPECT_TRUE(window.tips.shown.empty());

    make(501);
    EXPECT_EQ(record->updateLinksResults(fileinfoclass::LinksForce), 0);
    EXPECT_EQ(list.topLevelItemCount(), 167);
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        EXPECT_EQ(list.topLevelItem(i)->data(0, KyResultsViews::RoleImage).toInt(), fileinfoclass::LinkImageBad);
    // The first column keeps the link's position in the whole list. The second bad link has index
    // 3 and so shows 4, although it stands in row 2.
    EXPECT_EQ(list.topLevelItem(1)->text(0), QStringLiteral("4"));
    ASSERT_EQ(window.tips.shown.size(), 1u);
    EXPECT_EQ(window.tips.shown[0].first.rfind("Because there are more than 500 links, only the known bad", 0), 0u);

    // Shown once per run.
    EXPECT_EQ(record->updateLinksResults(fileinfoclass::LinksForce), 0);
    EXPECT_EQ(window.tips.shown.size(), 1u);
}

TEST_F(LinksList, AtMost2500LinksAreListed)
{
    // With the option on, only the 1000 bad links out of 3000 would be listed, and the limit of
    // 2500 would not be reached.
    prg->interfaceRecord->flags4 &= ~0x40000u;
    make(3000);
    window.statusTexts.clear();
    EXPECT_EQ(record->updateLinksResults(fileinfoclass::LinksForce), 0);
    EXPECT_EQ(list.topLevelItemCount(), 2500);
    const auto& texts = window.statusTexts;
    // Other status texts may be written during the fill, so the message is searched for among all
    // of them. This one names the limit, the next one the full number of links.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& t) {
        return t.first == "Only showing first 2500 showable links.";
    }));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& t) {
        return t.first == "Populating 3000 links... this could take awhile...";
    }));
}

TEST_F(LinksList, RowsShowTheLinkAndTheCommentColumnOnlyWithComments)
{
    links({{u"http://127.0.0.1/a b.html", EditorLinkStore_Main::CategoryWarning, 0, true},
           {u"http://127.0.0.1/c.html", EditorLinkStore_Main::CategoryGood, 0, true}});
    // The return value tells what happened: 0 for a filled list, 1 when the record has no result,
    // 2 when the list already shows this document and no refill is forced.
    EXPECT_EQ(record->updateLinksResults(fileinfoclass::LinksForce), 0);
    ASSERT_EQ(list.topLevelItemCount(), 2);
    const QTreeWidgetItem* row = list.topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("1"));
    EXPECT_EQ(row->text(1), QStringLiteral("http://127.0.0.1/a b.html"));
    EXPECT_EQ(row->text(3), QStringLiteral("[not checked]"));
    EXPECT_EQ(row->text(5), QStringLiteral("-"));
    EXPECT_EQ(row->data(0, KyResultsViews::RoleImage).toInt(), fileinfoclass::LinkImageWarning);
    // No link has a comment yet, so the column is collapsed to width 0. A comment on a single link
    // is enough to open it for the whole list.
    EXPECT_EQ(list.columnWidth(7), 0);
    EXPECT_EQ(linkLabel.text(), QStringLiteral("NA"));
    // Showing the same document again changes nothing.
    EXPECT_EQ(record->updateLinksResults(0), 2);

    link(1)->checkComment = std::make_unique<StrStore>(u"Moved.");
    EXPECT_EQ(record->updateLinksResults(fileinfoclass::LinksForce), 0);
    EXPECT_GT(list.columnWidth(7), 0);
    EXPECT_EQ(list.topLevelItem(1)->text(7), QStringLiteral("Moved."));

    record->results = -1;
    // Without a result the old rows must go as well, or the list would still show links of a
    // document that has none to show.
    EXPECT_EQ(record->updateLinksResults(fileinfoclass::LinksForce), 1);
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

}  // namespace

// The tests create QTabWidget, QTreeWidget and QLabel objects, and Qt requires a QApplication
// before any widget is built.
QM_GUI_TEST_MAIN()
