// The Batch Wizard target record: its initial state, numbered accessors, names and flags, the
// targets made from texts, links and web origins, the target order and the shared text pools.
#include "BatchTestSupport.h"

#include <filesystem>
#include <memory>
#include <thread>

#include "BatchWizardJobClass.h"
#include "fileinfoextraclass.h"

using namespace batchtest;

namespace {

// Checks target records on their own, in lists and under threads. Single records come mostly from
// make(), which asks for no list row, and aux() reads their texts back by bit number; list tests
// go through addTarget with a local list and then look at the order, the saved mark and the
// message boxes recorded by the sandbox. The fixture adds nothing of its own, so the scratch
// folder, the boxes and the program options come from BatchSandbox.
class Targets : public BatchSandbox {};

// Passes no list and no parent, so the record stands alone and the returned pointer owns it. A
// kind that needs a parent, such as KindLink, yields null here.
std::unique_ptr<BatchWizTargetClass> make(const char16_t* text, unsigned int kind)
{
    return std::unique_ptr<BatchWizTargetClass>(
        BatchWizTargetClass::getNewTarget(nullptr, text, nullptr, kind | BatchWizTargetClass::KindNoRow));
}

std::string aux(const BatchWizTargetClass& t, unsigned int bit)
{
    // getStringAux gets this store to work with, so the text is turned into a std::string while
    // the store is still alive.
    StrStore out;
    return u8(t.getStringAux(out, bit));
}

TEST_F(Targets, ANewTargetIsProcessedAndSkipsSpecialSubfolders)
{
    BatchWizTargetClass a(nullptr), b(nullptr);
    EXPECT_EQ(a.flags, 1069547536u);
    // -1 stands for no result yet and differs from 0 errors; the result summary depends on that
    // difference.
    EXPECT_EQ(a.errorCount, -1);
    EXPECT_EQ(a.flDepthLimit, -1);
    EXPECT_EQ(u8(a.targetId).substr(0, 1), "p");
    EXPECT_NE(u8(a.targetId), u8(b.targetId));
    EXPECT_EQ(aux(a, 0x2), "Yes");
}

TEST_F(Targets, ResultSummary)
{
    BatchWizTargetClass t(nullptr);
    EXPECT_EQ(aux(t, 0x8), "");
    t.errorCount = 150;
    t.warningCount = 3;
    t.badLinkCount = 0;
    t.misspellingCount = -1;
    // Each count takes two digits and is held between 0 and 99: 150 errors become 99, 3 warnings
    // become 03 and the unset -1 becomes 00.
    EXPECT_EQ(aux(t, 0x8), "99e,03w,00b,00m");
    // The error count alone decides whether there is a summary: the warning count is still 3 here,
    // yet the text is empty again.
    t.errorCount = -1;
    EXPECT_EQ(aux(t, 0x8), "");
}

TEST_F(Targets, IntegerSettersKeepTheirRanges)
{
    BatchWizTargetList list(true);
    BatchWizTargetClass t(nullptr);
    // The list starts out as saved, so a later false can only come from the setter that was given
    // this list.
    list.setSaved(true);
    // -5 is raised to -1, the lowest depth limit, which the record already holds.
    t.setInteger(&list, -5, BatchWizTargetClass::IntegerDepthLimit);
    EXPECT_EQ(t.flDepthLimit, -1);
    EXPECT_TRUE(list.isSaved());  // -1 already: no change
    t.setInteger(&list, 3, BatchWizTargetClass::IntegerDepthLimit);
    EXPECT_EQ(t.getInteger(0x100), 3);
    EXPECT_FALSE(list.isSaved());
    list.setSaved(true);
    // 0x80000011 is above the largest signed 32-bit number, so the value travels as a long long
    // and must reach the unsigned flags with its top bit intact.
    t.setInteger(&list, 0x80000011LL, BatchWizTargetClass::IntegerFlags);
    EXPECT_EQ(t.flags, 0x80000011u);
    EXPECT_FALSE(list.isSaved());
}

TEST_F(Targets, FlagLetters)
{
    auto url = make(u"https://example.com/form", BatchWizTargetClass::KindURL);
    url->fiecptr->setSendStream(u"a=1");
    // The setter accepts a null list; there is then no saved mark to clear.
    url->setInteger(nullptr, 1, BatchWizTargetClass::IntegerCredentials);
    url->flags |= BatchWizTargetClass::FlagFollowLinks | BatchWizTargetClass::FlagNeverValidate;
    StrStore out;
    // The letters keep a fixed order that matches the long names: U for URL, O for POST, P for
    // Password, L for Follow Links, N for Never Validate.
    EXPECT_EQ(u8(url->getFlagsString(out, false)), "UOPLN");
    EXPECT_EQ(u8(url->getFlagsString(out, true)), "URL, POST, Password, Follow Links, Never Validate");
    auto folder = make(u"/srv/site", BatchWizTargetClass::KindFolder | BatchWizTargetClass::KindSubfolders);
    EXPECT_EQ(u8(folder->getFlagsString(out, false)), "DI");
    // Subfolders join the folder with a plus sign, while the other long names are separated by
    // commas.
    EXPECT_EQ(u8(folder->getFlagsString(out, true)), "Folder + Subfolders");
}

TEST_F(Targets, DefaultLimitToTexts)
{
    const std::filesystem::path site = sandbox.sandbox.root / "site";
    // The probe row passes this path without saying that it is a folder, so the folder has to be
    // on disk first. Its limit is the whole path plus a slash, whereas a file row loses its last
    // part.
    std::filesystem::create_directories(site);
    const struct {
        std::u16string text;
        unsigned int kind;
        std::string limit;
    } rows[] = {
        {u"https://example.com/docs/guide/page.html?x=1#top", BatchWizTargetClass::KindURL,
         "*://example.com/docs/guide/"},
        {u"http://example.com/a", BatchWizTargetClass::KindURL, "*://example.com/"},
        {u"/srv/site/a.html", BatchWizTargetClass::KindFile, "/srv/site/"},
        {w(site.string()), BatchWizTargetClass::KindProbe, site.string() + "/"},
        {u"C:\\site\\a.html", BatchWizTargetClass::KindFile, "C:\\site\\"},
    };
    for (const auto& row : rows) {
        // The limit is the text up to the last separator: a web address also drops its query and
        // anchor and gets * for its scheme, and a Windows path keeps its backslashes. For example,
        // C:\site\a.html gives C:\site\.
        auto t = make(row.text.c_str(), row.kind | BatchWizTargetClass::KindDefaultLimitTo);
        EXPECT_EQ(aux(*t, 0x800), row.limit) << u8(row.text);
    }
}

TEST_F(Targets, AFollowedLinkLosesQueryAndAnchorAsTheListSays)
{
    auto page = make(u"https://example.com/index.html", BatchWizTargetClass::KindURL);
    page->flags |= BatchWizTargetClass::FlagFollowLinks;
    page->flDepthLimit = 2;
    page->fiecptr->setAgent(u"Agent/1");
    // The new record keeps a plain pointer to page as its parent, so page has to outlive the links
    // made here.
    auto link = [&](const char16_t* text) {
        return std::unique_ptr<BatchWizTargetClass>(BatchWizTargetClass::getNewTarget(
            nullptr, text, page.get(), BatchWizTargetClass::KindLink | BatchWizTargetClass::KindNoRow));
    };
    // No list options: the query goes (and the anchor with it).
    auto a = link(u"https://example.com/p.html?q=1#sec");
    EXPECT_EQ(u8(a->target), "https://example.com/p.html");
    EXPECT_EQ(a->flags & BatchWizTargetClass::KindBits, BatchWizTargetClass::FlagURL);
    // The link takes over the depth limit of its page as it is; 2 stays 2 and is not counted down
    // when the record is made.
    EXPECT_EQ(a->flDepthLimit, 2);
    EXPECT_TRUE(a->flags & BatchWizTargetClass::FlagFollowLinks);
    EXPECT_EQ(u8(*a->fiecptr->agent), "Agent/1");
    EXPECT_EQ(u8(a->fiecptr->referrer), "https://example.com/index.html");
    EXPECT_EQ(a->parent, page.get());
    BatchWizClass::batch2 = new batchwizclass2;
    // With the option off the query survives and only the anchor goes, so ?q=1#sec is cut to ?q=1.
    BatchWizClass::batch2->optionflags = 0;  // "Ignore query strings" off
    EXPECT_EQ(u8(link(u"https://example.com/p.html?q=1#sec")->target), "https://example.com/p.html?q=1");
    EXPECT_EQ(u8(link(u"https://example.com/p.html#sec")->target), "https://example.com/p.html");
    BatchWizClass::batch2->optionflags = batchwizclass2::IgnoreQueryStrings;
    EXPECT_EQ(u8(link(u"https://example.com/p.html#sec")->target), "https://example.com/p.html");
    // A file path is treated like a web address: with the option on, the text from the question
    // mark on is dropped.
    EXPECT_EQ(u8(link(u"/srv/a.html?x")->target), "/srv/a.html");
    EXPECT_EQ(link(u"/srv/a.html")->flags & BatchWizTargetClass::KindBits, BatchWizTargetClass::FlagFile);
    // An address that is neither web nor file still gives a record, but one without a kind bit.
    EXPECT_EQ(link(u"mailto:x@example.com")->flags & BatchWizTargetClass::KindBits, 0u);
    // A link takes its settings from its parent, so without one there is no record at all.
    EXPECT_EQ(BatchWizTargetClass::getNewTarget(nullptr, u"x", nullptr, BatchWizTargetClass::KindLink), nullptr);
}

TEST_F(Targets, TheOrderIsOtherUrlFolderFileAndCaseMakesTwoTargets)
{
    const std::filesystem::path dir = sandbox.sandbox.root / "dir";
    std::filesystem::create_directories(dir);
    BatchWizTargetList list(true);
    auto add = [&](const std::u16string& text, unsigned int kind) {
        return BatchWizardJobClass::addTarget(nullptr, &list, text.c_str(), kind | BatchWizardJobClass::AddNoWindow);
    };
    ASSERT_NE(add(u"/a/x.html", 0x8), nullptr);
    ASSERT_NE(add(u"/a/X.html", 0x8), nullptr);
    ASSERT_NE(add(w(dir.string()), 0x2), nullptr);
    ASSERT_NE(add(u"https://example.com/", 0x20), nullptr);
    ASSERT_NE(add(u"/a/B.html", 0x8), nullptr);
    // Since the list does not take this record, the caller has to own it, hence the unique_ptr.
    std::unique_ptr<BatchWizTargetClass> other(add(u"plain text", 0x0));
    ASSERT_NE(other, nullptr);                   // no kind: returned, not inserted
    EXPECT_EQ(add(u"/a/x.html", 0x8), nullptr);  // exactly equal: a duplicate
    EXPECT_EQ(add(u"https://example.com/", 0x20), nullptr);
    // The flag switches the duplicate check off, which is why the same text stands twice at the
    // end of the expected order.
    EXPECT_NE(add(u"/a/x.html", 0x8 | BatchWizardJobClass::AddNoDuplicateCheck), nullptr);
    std::vector<std::string> order;
    for (size_t i = 0; i < list.inarray; ++i)
        order.push_back(u8(list.items[i]->target));
    EXPECT_EQ(order, (std::vector<std::string>{"https://example.com/", dir.string(), "/a/B.html", "/a/X.html",
                                               "/a/x.html", "/a/x.html"}));
    EXPECT_FALSE(list.isSaved());
    // Other targets sort first.
    EXPECT_LT(BatchWizTargetClass::sortFunctionAux(other.get(), list.items[0], 0), 0);
    // The two duplicates above were turned down silently, because add() does not pass
    // AddShowExists.
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
}

TEST_F(Targets, AddingAnExistingTargetWithTheBoxLeavesTheListUnchanged)
{
    // The view is handed to none of the calls below and still records them, so it has to exist
    // before the first target is added.
    RecordingListView view;
    BatchWizTargetList list(true);
    ASSERT_NE(BatchWizardJobClass::addTarget(nullptr, &list, u"/a/x.html",
                                             BatchWizardJobClass::AddRefreshMode1 | BatchWizTargetClass::KindFile
                                                 | BatchWizardJobClass::AddShowExists),
              nullptr);
    EXPECT_EQ(view.autoSized, 1);
    EXPECT_EQ(BatchWizardJobClass::addTarget(nullptr, &list, u"/a/x.html",
                                             BatchWizardJobClass::AddRefreshMode1 | BatchWizTargetClass::KindFile
                                                 | BatchWizardJobClass::AddShowExists),
              nullptr);
    EXPECT_EQ(list.inarray, 1u);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), "Can't add the target \"/a/x.html\" because it already exists.");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Target Already Exists");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Target already exists.");
    ASSERT_FALSE(view.calls.empty());
    EXPECT_EQ(view.calls.front(), (std::pair<std::string, unsigned int>{"/a/x.html", 1u}));
}

TEST_F(Targets, AddedFoldersAndTargetsTakeTheOptionsFlags)
{
    const std::filesystem::path dir = sandbox.sandbox.root / "site";
    std::filesystem::create_directories(dir);
    // The option is set before the target is added, because addTarget reads it while it makes the
    // record.
    BatchWizClass::of(program->batchOptions)->flags40 |= 0x400;  // follow links on added targets
    BatchWizTargetList list(true);
    BatchWizTargetClass* folder = BatchWizardJobClass::addTarget(
        nullptr, &list, w(dir.string()).c_str(),
        BatchWizTargetClass::KindFolder | BatchWizardJobClass::AddNoWindow
            | BatchWizardJobClass::AddApplySubfolderOption | BatchWizardJobClass::AddShowExists);
    ASSERT_NE(folder, nullptr);
    // The request named only the folder kind; this flag comes from AddApplySubfolderOption
    // together with the program's options.
    EXPECT_TRUE(folder->flags & BatchWizTargetClass::FlagSubfolders);
    EXPECT_TRUE(folder->flags & BatchWizTargetClass::FlagFollowLinks);
    EXPECT_EQ(aux(*folder, 0x800), dir.string() + "/");
}

TEST_F(Targets, DebugTextShowsNoCredentials)
{
    auto url = make(u"https://example.com/", BatchWizTargetClass::KindURL);
    url->setString(u"alice", BatchWizTargetClass::StringUserName);
    url->setString(u"s3cret", BatchWizTargetClass::StringPassword);
    EXPECT_EQ(aux(*url, 0x100), "alice");
    // The text is compared whole, so neither the user name nor the password can be part of it. The
    // flags are 4 above the 1069547536 of a fresh record, the difference made by the URL kind.
    EXPECT_EQ(aux(*url, 0x2000), "target: \"https://example.com/\", flags: 1069547540, flags2: 0");
    EXPECT_THROW(aux(*url, 0x1000), Exception);
    EXPECT_THROW(url->setString(nullptr, BatchWizTargetClass::StringThrow), Exception);
}

TEST_F(Targets, CountsMoveIntoTheParent)
{
    BatchWizTargetClass child(nullptr), parent(nullptr);
    child.errorCount = 2;
    child.badLinkCount = 3;
    EXPECT_TRUE(child.moveTo(parent));
    // The parent started at -1, which counts as nothing: the sum is 2, not 1.
    EXPECT_EQ(parent.errorCount, 2);
    EXPECT_EQ(child.errorCount, -1);
    EXPECT_EQ(parent.badLinkCount, 3);
    // The emptied child goes back to different values: -1 for errors, meaning no result, but 0 for
    // bad links.
    EXPECT_EQ(child.badLinkCount, 0);
    child.errorCount = 4;
    child.moveTo(parent);
    EXPECT_EQ(parent.errorCount, 6);
    // The second move emptied the child, so nothing is left to move and the result is false.
    EXPECT_FALSE(child.moveTo(parent));
}

TEST_F(Targets, EightThreadsInterningOneTextKeepOneCopy)
{
    // The vector has its full size before the threads start, and each thread writes its own 200
    // slots, thread 3 for instance 600 to 799. That is why no lock is needed.
    std::vector<const StrStore*> seen(8 * 200);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The target dies at the end of each round; only the address of the pooled text is
                // kept for the comparison.
                BatchWizTargetClass target(nullptr);
                target.setFLLimitTo(u"*://example.com/shared/");
                seen[static_cast<size_t>(t * 200 + i)] = target.flLimitTo;
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (const StrStore* p : seen)
        EXPECT_EQ(p, seen[0]);
    // 1600 requests for one text leave a single entry in the pool.
    EXPECT_EQ(BatchWizTargetClass::mfllimitto.getCount(u"*://example.com/shared/"), 1);
}

TEST_F(Targets, ACopyForARunKeepsSettingsAndWebOrigin)
{
    auto url = make(u"https://Example.com/a/../b.html", BatchWizTargetClass::KindURL);
    url->setString(u"bob", BatchWizTargetClass::StringUserName);
    url->flDepthLimit = 1;
    url->errorCount = 5;
    // The copy is bound to no list. Normalizing puts the host in small letters and folds a/../
    // away, so only the address differs from the source.
    std::unique_ptr<BatchWizTargetClass> copy(BatchWizTargetClass::newTargetFrom(
        url.get(), BatchWizTargetClass::CopyTarget | BatchWizTargetClass::CopyNoListBinding
                       | BatchWizTargetClass::CopyNormalizeURL));
    EXPECT_EQ(u8(copy->target), "https://example.com/b.html");
    EXPECT_EQ(copy->flDepthLimit, 1);
    EXPECT_EQ(copy->errorCount, 5);
    EXPECT_EQ(copy->parent, url.get());
    ASSERT_NE(copy->fiecptr, nullptr);
    // The copy has a web origin record of its own with the same user name, so a run can change it
    // without touching the listed target.
    EXPECT_NE(copy->fiecptr, url->fiecptr);
    EXPECT_EQ(KyWide::toUtf8(copy->fiecptr->getUsername()), "bob");
    EXPECT_TRUE(copy->fiecptr->flags & fileinfoextraclass::FlagQuiet);
}

}  // namespace
