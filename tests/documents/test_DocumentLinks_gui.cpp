// The links of a validated document: the list the real engine's result gives (kinds, places,
// addresses, statuses, counters), building once per result, the text and CSV exports, the Links
// list's sort, and the web origin's credential scope with and without the domain option.
#include "DocumentTestSupport.h"

#include "../engine/EngineTestSupport.h"
#include "EditorLinkStore.h"
#include "KyDynLib.h"
#include "KyEditDocument.h"
#include "KyException.h"
#include "KyResultsViews.h"
#include "KyValidationRuns.h"
#include "KyWebFetchSettings.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"

#include <QTreeWidget>

#include <filesystem>
#include <map>

namespace {

using doctest::u16;
using doctest::u8;
using Link = EditorLinkStore_Main;

// Splits at CR LF and keeps empty pieces: n line breaks give n + 1 lines, so a text ending in a
// break yields a last empty line and an empty text yields one empty line. The line counts expected
// below rely on this.
std::vector<std::string> linesOf(const std::u16string& text)
{
    std::vector<std::string> lines;
    std::string all = u8(text);
    size_t start = 0;
    for (;;) {
        const size_t end = all.find("\r\n", start);
        lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 2;
    }
}

// Base for the tests that need real validation results. The sandbox brings up the program object,
// the engine is bound next, and SetUp gives the program a configuration handle. The tests then
// open a page, validate it and build link lists from the result handle, through either update2 or
// createLinkArray.
class DocumentLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test calls an engine that
        // was not loaded.
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        prg->runtime.configurationHandle = QXEGetNewHandle(QXEKindEditorConfiguration);
    }
    // A fixture page opened and validated as the editor does it.
    std::unique_ptr<fileinfoclass> validated(const std::string& name)
    {
        // Starts as a failure, so an opening that leaves it unset does not pass for a success.
        int rc = -1;
        auto record = doctest::openRecord(doctest::fixture("document_links/" + name), &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(runValidation(record.get(), 0, 0), 0);
        return record;
    }
    // The records of a list by their link as written.
    static std::map<std::string, const Link*> byText(const EditorLinkList* list)
    {
        // A null list gives an empty map. The pointers belong to the list and end with it, and
        // links written alike share one entry, the last one winning, so fixtures looked up this
        // way need distinct texts.
        std::map<std::string, const Link*> out;
        for (size_t i = 0; list && i < list->size(); ++i)
            out[u8(list->at(i)->link->getActualLink())] = list->at(i)->link;
        return out;
    }
    static std::string folderUrl()
    {
        // The fixture's path starts with a slash, so the result has three of them, and cutting off
        // the first 7 characters gives the local path back.
        return "file://" + std::filesystem::path(doctest::fixture("document_links/page.html")).parent_path().string();
    }

    doctest::DocumentSandbox sandbox;
    // Borrowed from the sandbox, which is declared first and therefore outlives both this pointer
    // and the engine binding.
    prgclass* prg = sandbox.program;
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_ENGINE_DIR)};
};

TEST_F(DocumentLinks, AValidatedPageListsEveryLinkWithItsKindPlaceAndAddress)
{
    auto record = validated("page.html");
    // LinksBuilt has the value 0, as the same call in the export tests shows, so the list and its
    // size have to be checked as well.
    ASSERT_EQ(record->update2(fileinfoclass::Update2Links), fileinfoclass::LinksBuilt);
    ASSERT_NE(record->links, nullptr);
    EXPECT_EQ(record->getNumLinks(), 12u);
    ASSERT_EQ(record->links->size(), 12u);

    // Counts by kind: the engine's kind bits become the record's.
    const struct {
        // Credentials and missing absolute addresses are listed with 0 to show that a plain local
        // page sets neither flag.
        uint32_t flag;
        int count;
    } kinds[] = {{Link::FlagCSS, 1},   {Link::FlagJavaScript, 1}, {Link::FlagImage, 2},       {Link::FlagAudio, 1},
                 {Link::FlagVideo, 1}, {Link::FlagDnsPrefetch, 1}, {Link::FlagCredentials, 0}, {Link::FlagNoAbsolute, 0}};
    for (const auto& kind : kinds) {
        int count = 0;
        for (size_t i = 0; i < record->links->size(); ++i) count += (record->links->at(i)->link->flags & kind.flag) ? 1 : 0;
        EXPECT_EQ(count, kind.count) << std::hex << kind.flag;
    }
    for (size_t i = 0; i < record->links->size(); ++i) {
        const EditorLinkStore_Loc* place = record->links->at(i);
        SCOPED_TRACE(u8(place->link->getActualLink()));
        // In this form each place owns its link record, so deleting the list frees both.
        EXPECT_TRUE(place->ownsLink);
        EXPECT_GE(place->line, 5u);
        EXPECT_GE(place->character, 1u);
        EXPECT_EQ(place->link->category, Link::CategoryNotChecked);
        EXPECT_EQ(u8(place->link->getStatusString()), "[not checked]");
        // -1 marks a link that has not been checked yet, which keeps it apart from any code a
        // check may leave.
        EXPECT_EQ(place->link->checkCode, -1);
        EXPECT_FALSE(place->link->preChecked);
    }

    const auto links = byText(record->links);
    const Link* mail = links.at("mailto:someone@example.com");
    // An address that is no page gets a placeholder and no decoded form, so callers have to expect
    // a null pointer here.
    EXPECT_EQ(u8(mail->getLink().c_str()), "(NA)");
    EXPECT_EQ(mail->getAbsDecoded(), nullptr);
    // "%20" decodes to a blank, and a file address has its local path.
    const Link* about = links.at("about%20us.html");
    // The address itself keeps its escape; only the separate decoded form and the local path show
    // the blank.
    EXPECT_EQ(u8(about->getLink().c_str()), folderUrl() + "/about%20us.html");
    EXPECT_EQ(u8(about->getAbsDecoded()->c_str()), folderUrl() + "/about us.html");
    StrStore path;
    ASSERT_TRUE(about->getLocalPath(path));
    EXPECT_EQ(u8(path.c_str()), folderUrl().substr(7) + "/about us.html");
    // Decoding that changes nothing makes no copy.
    const Link* away = links.at("https://example.com/a/b.html");
    // The pointers are compared, not the texts: the decoded form is the stored address itself.
    // Code that changes the address must respect this sharing, which the record test below also
    // covers.
    EXPECT_EQ(away->getAbsDecoded(), &away->getLink());
    EXPECT_FALSE(away->getLocalPath(path));
    // Types are pooled: equal texts are one pointer.
    EXPECT_EQ(u8(away->getLinkType()->c_str()), "a");
    // Both links come from the same kind of element, so their type is one pooled string.
    EXPECT_EQ(away->getLinkType(), links.at("-minus.html")->getLinkType());
    EXPECT_EQ(u8(links.at("style.css")->getLinkType()->c_str()), "stylesheet");
    // Made absolute as the URL standard serializes it: a host's path is at least "/".
    EXPECT_EQ(u8(links.at("//cdn.example.com")->getLink().c_str()), "file://cdn.example.com/");

    EXPECT_EQ(EditorLinkCounter::read(record->links, EditorLinkCounter::Built), 1);
    // Building sets only the Built mark; the other counters stay at 0 until links are checked.
    for (size_t n : {EditorLinkCounter::Good, EditorLinkCounter::Bad, EditorLinkCounter::NotChecked, EditorLinkCounter::Counted})
        EXPECT_EQ(EditorLinkCounter::read(record->links, n), 0) << n;
}

TEST_F(DocumentLinks, TheListIsBuiltOncePerResult)
{
    auto record = validated("page.html");
    ASSERT_EQ(record->update2(fileinfoclass::Update2Links), fileinfoclass::LinksBuilt);
    EditorLinkStoreSupport* pools = record->linkSupport;
    Link* first = record->links->at(0)->link;
    // Serves as a marker: a rebuilt list would hold fresh, unchecked records, so finding this
    // value again proves that the old ones were kept.
    first->category = Link::CategoryGood;   // as a check would leave it

    // 0 is also the answer for a fresh build, so the direct call below and the unchanged record
    // tell the two apart.
    EXPECT_EQ(record->update2(fileinfoclass::Update2Links | fileinfoclass::Update2KeepLinks), 0);
    EXPECT_EQ(fileinfoclass::createLinkArray(record->results, &record->links, nullptr, record->linkSupport, nullptr,
                                             nullptr, nullptr),
              fileinfoclass::LinksAlreadyBuilt);
    EXPECT_EQ(record->links->at(0)->link, first);
    EXPECT_EQ(first->category, Link::CategoryGood);
    EXPECT_EQ(record->getInteger(32), 0);   // counted by the link check, not here

    // A new result makes the next build start again, the pools kept.
    ASSERT_EQ(runValidation(record.get(), 0, 0), 0);
    // The new validation clears the Built mark on the existing list. Without that, update2 would
    // go on showing the links of the old result.
    EXPECT_EQ(EditorLinkCounter::read(record->links, EditorLinkCounter::Built), 0);
    EXPECT_EQ(record->update2(fileinfoclass::Update2Links | fileinfoclass::Update2KeepLinks), fileinfoclass::LinksBuilt);
    // The marker is gone, so the records were really made anew and no status of an earlier check
    // is carried over.
    EXPECT_EQ(record->links->at(0)->link->category, Link::CategoryNotChecked);
    EXPECT_EQ(record->linkSupport, pools);

    // No result: the list is emptied and counts as built; the count stays.
    uint64_t count = 99;
    EXPECT_EQ(fileinfoclass::createLinkArray(-1, &record->links, nullptr, record->linkSupport, nullptr, &count, nullptr),
              fileinfoclass::LinksNoResult);
    EXPECT_EQ(record->links->size(), 0u);
    EXPECT_EQ(EditorLinkCounter::read(record->links, EditorLinkCounter::Built), 1);
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(record->linkSupport, pools);

    EditorLinkMainList* masters = nullptr;
    try {
        // Passing both kinds of list is refused with an exception. masters is still null
        // afterwards and can be handed to the valid call below.
        fileinfoclass::createLinkArray(record->results, &record->links, &masters, record->linkSupport, nullptr, nullptr,
                                       nullptr);
        ADD_FAILURE() << "both lists were taken";
    } catch (const Exception& e) {
        EXPECT_EQ(u8(e.Message.c_str()), "2012112900: only one array allowed");
    }

    // The master-list form holds the records themselves.
    EXPECT_EQ(fileinfoclass::createLinkArray(record->results, nullptr, &masters, record->linkSupport, nullptr, &count,
                                             nullptr),
              fileinfoclass::LinksBuilt);
    EXPECT_EQ(masters->size(), 12u);
    EXPECT_EQ(count, 12u);
    // The caller frees this list. It goes while the record still lives, because its links were
    // made with the record's string pools.
    delete masters;
}

TEST_F(DocumentLinks, LinksWithoutAnAbsoluteAddressSayWhy)
{
    // An untitled document: no base address at all.
    auto record = std::make_unique<fileinfoclass>(nullptr);
    // The text is set directly, without a file, so the document has no path from which a base
    // address could come.
    record->editDoc->setText(u"<!DOCTYPE html><html lang=\"en\"><head><title>t</title></head>"
                             u"<body><p><a href=\"next.html\">n</a></p></body></html>");
    ASSERT_EQ(runValidation(record.get(), 0, 0), 0);
    // Without any base the link is merely not checkable, and the comment is an information. A base
    // that is itself relative was given but is of no use, so the link counts as bad.
    const struct {
        const char16_t* base;
        int8_t category;
        const char* comment;
    } cases[] = {
        {nullptr, Link::CategoryNotChecked,
         "Info: No base address is known for this document, so relative links cannot be made absolute."},
        {u"relative/folder/", Link::CategoryBad, "Error(s): The link cannot be made absolute."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        // Both start as null in every row, so createLinkArray makes a new list and new pools; a
        // list from the last row would already count as built.
        EditorLinkList* list = nullptr;
        EditorLinkStoreSupport* pools = nullptr;
        ASSERT_EQ(fileinfoclass::createLinkArray(record->results, &list, nullptr, pools, nullptr, nullptr, c.base), 0);
        ASSERT_EQ(list->size(), 1u);
        const Link* link = list->at(0)->link;
        // The address as written follows in parentheses, so the user can still find the link in
        // the document.
        EXPECT_EQ(u8(link->getLink().c_str()), "[error computing path] (next.html)");
        // The whole flag word is compared, so an unexpected extra flag fails too. FlagNoCheck
        // keeps the link out of a later check, since there is no address to fetch.
        EXPECT_EQ(link->flags, Link::FlagHandedOver | Link::FlagNoAbsolute | Link::FlagNoCheck);
        EXPECT_EQ(link->category, c.category);
        EXPECT_EQ(u8(link->getStatusString()), "Can't compute abs path");
        ASSERT_NE(link->checkComment, nullptr);
        EXPECT_EQ(u8(link->checkComment->c_str()), c.comment);
        // The list goes before the pools, because its records refer to texts kept there.
        delete list;
        delete pools;
    }
}

TEST(EditorLinkRecord, TheMasterOrderComparesCredentialsOnlyWhenARecordCarriesThem)
{
    EditorLinkStoreSupport pools;
    // Makes records that differ only in user name, flags and preChecked, so the order found below
    // can come from nothing else.
    auto make = [&pools](const char16_t* user, uint32_t flags, bool checked) {
        auto link = std::make_unique<Link>(&pools);
        link->absoluteLink.setString(u"https://site.example/a.html");
        link->actualLink = std::make_unique<StrStore>(u"a.html");
        link->setLinkType(u"a");
        link->setAbsDecoded(link->absoluteLink);
        Link::setText(link->username, user);
        link->flags = flags;
        link->preChecked = checked;
        return link;
    };
    const auto base = make(u"ann", 0, false);
    // Against "ann" without flags, "bob" is equal as long as neither record carries credentials,
    // comes after once the flag is set, and a record checked beforehand comes after one that was
    // not.
    const struct {
        std::unique_ptr<Link> other;
        int sign;
    } cases[] = {
        {make(u"bob", 0, false), 0},
        {make(u"bob", Link::FlagCredentials, false), -1},
        {make(u"ann", 0, true), -1},
    };
    for (const auto& c : cases) {
        const int order = Link::sortFunction(base.get(), c.other.get());
        // Reduces the result to -1, 0 or 1, because only its sign is fixed by the table.
        EXPECT_EQ((order > 0) - (order < 0), c.sign);
        // Swapping the arguments must turn the sign round; a sort with an order that breaks this
        // rule gives no dependable result.
        EXPECT_EQ(Link::sortFunction(c.other.get(), base.get()), -order);
    }
    // The decoded form is the address itself, so the address cannot change under it.
    EXPECT_EQ(base->getAbsDecoded(), &base->getLink());
    // setAbsDecoded found nothing to decode and shares the address. Replacing the address now
    // would silently change the decoded form, so the setter throws.
    EXPECT_THROW(base->setAbsoluteLink(u"https://site.example/b.html"), Exception);
}

// ---- exports ----

TEST_F(DocumentLinks, TheCsvExportQuotesEveryFieldAndDefusesFormulas)
{
    auto record = validated("page.html");
    ASSERT_EQ(record->update2(fileinfoclass::Update2Links), 0);
    const auto links = byText(record->links);
    // byText hands out const pointers, but the records belong to the list and may be changed, here
    // to stand for the outcome of a check.
    Link* quoted = const_cast<Link*>(links.at("say\"hi\".html"));
    Link::setText(quoted->checkComment, u"Checked \"twice\".");
    Link::setText(quoted->comment, u"He said \"no\"");
    Link::setText(quoted->contentTypeString, u"text/html; charset=\"utf-8\"");
    quoted->numBytes = 512;
    Link* poster = const_cast<Link*>(links.at("poster.jpg"));
    Link::setText(poster->checkComment, u"Refused");
    Link::setText(poster->comment, u"odd");

    fileinfoclass target(nullptr);
    record->exportLinks(&target, fileinfoclass::ExportLinksOn | fileinfoclass::ExportLinksCSV);
    const std::vector<std::string> lines = linesOf(target.editDoc->text());
    // The heading and 12 links. A line break at the end would make it 14.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "Order,Link,Absolute URL,Status,Type,Bytes,Content-Type,Comment");
    // Quotes inside a field are doubled, so say"hi".html becomes "say""hi"".html". Both comments
    // share one column: the first ends with a full stop here, so a blank is enough between them.
    EXPECT_EQ(lines[11], "11,\"say\"\"hi\"\".html\",\"" + folderUrl() + "/say\"\"hi\"\".html\",\"[not checked]\",\"a\",512,"
                         "\"text/html; charset=\"\"utf-8\"\"\",\"Checked \"\"twice\"\". He said \"\"no\"\"\"");
    // A field a spreadsheet would take for a formula starts with an apostrophe.
    EXPECT_EQ(lines[12].substr(0, 20), "12,\"'-minus.html\",\"f");
    // "Refused" has no closing full stop, so a semicolon joins it to the next comment. The 15
    // characters cut off are the comma, two quotes and 12 characters of text.
    EXPECT_EQ(lines[10].substr(lines[10].size() - 15), ",\"Refused; odd\"");
    // Numbers stand without quotes, and missing texts become empty quoted fields, so every row has
    // the same eight columns.
    EXPECT_EQ(lines[6], "6,\"mailto:someone@example.com\",\"(NA)\",\"[not checked]\",\"a\",0,\"\",\"\"");
    EXPECT_FALSE(target.editDoc->canUndo());

    // Only bad links: one marked bad keeps its Order number.
    Link* bad = record->links->at(6)->link;
    bad->category = Link::CategoryBad;
    fileinfoclass badOnly(nullptr);
    record->exportLinks(&badOnly, fileinfoclass::ExportLinksOn | fileinfoclass::ExportLinksCSV | fileinfoclass::ExportLinksBadOnly);
    const std::vector<std::string> badLines = linesOf(badOnly.editDoc->text());
    ASSERT_EQ(badLines.size(), 2u);
    EXPECT_EQ(badLines[1].substr(0, 3), "7,\"");
}

TEST_F(DocumentLinks, TheTextExportListsAddressesThenLinksAsWritten)
{
    auto record = validated("page.html");
    const std::string name = doctest::fixture("document_links/page.html");
    const struct {
        uint32_t flags;
        const char* title;
        size_t linkLines;
    } cases[] = {
        {fileinfoclass::ExportLinksOn, "All", 12},
        {fileinfoclass::ExportLinksOn | fileinfoclass::ExportLinksBadOnly, "Error", 0},
        {fileinfoclass::ExportLinksBadOnly, nullptr, 0},   // without its flag nothing is written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        fileinfoclass target(nullptr);
        record->exportLinks(&target, c.flags);
        const std::vector<std::string> lines = linesOf(target.editDoc->text());
        if (!c.title) {
            EXPECT_EQ(target.editDoc->length(), 0);
            continue;
        }
        // Ten lines are fixed and each link adds two, one address and one text as written: 34
        // lines for 12 links. The first block starts at index 6, the second at 9 + 12 = 21, and
        // the empty line at index 33 shows that the text ends with a line break.
        ASSERT_EQ(lines.size(), 10u + 2 * c.linkLines);
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], std::string(c.title) + " link export for \"" + name + "\":");
        EXPECT_EQ(lines[3], "");
        EXPECT_EQ(lines[4], "Absolute URLs:");
        EXPECT_EQ(lines[5], "-----");
        EXPECT_EQ(lines[6 + c.linkLines], "");
        EXPECT_EQ(lines[7 + c.linkLines], "Links as used in the document:");
        EXPECT_EQ(lines[8 + c.linkLines], "-----");
        EXPECT_EQ(lines[9 + 2 * c.linkLines], "");
        if (c.linkLines) {
            // The first line of each block belongs to the same link, so both blocks follow the
            // order of the list.
            EXPECT_EQ(lines[6], folderUrl() + "/style.css");
            EXPECT_EQ(lines[9 + c.linkLines], "style.css");
        }
    }
}

// ---- sorting the Links list ----

TEST_F(DocumentLinks, ColumnClicksSortTheLinksList)
{
    // Rows: order, link, absolute, status, type, bytes, content type, comment; the status image.
    const struct {
        const char* cells[8];
        // The image number stands for the status when sorting, from 0 for the worst to 3 for a
        // good link; the status text is not what the order goes by.
        int image;
    } rows[] = {
        {{"1", "a.html", "", "OK", "a", "100", "text/html", ""}, 3},
        {{"2", "b.png", "", "Not found", "img", "-", "", "gone"}, 0},
        {{"3", "c.css", "", "[not checked]", "link", "2048", "Text/CSS", "Big"}, 2},
        {{"4", "d.js", "", "OK", "script", "7", "", "ask"}, 3},
        {{"5", "e.html", "", "Moved", "a", "30", "TEXT/HTML", ""}, 1},
    };
    QTreeWidget view;
    view.setColumnCount(8);
    for (const auto& row : rows) {
        // Created with the view as parent, which appends the row and makes the view its owner.
        auto* item = new QTreeWidgetItem(&view);
        for (int c = 0; c < 8; ++c) item->setText(c, QString::fromUtf8(row.cells[c]));
        item->setData(0, KyResultsViews::RoleImage, row.image);
    }
    // Joins the first cells from top to bottom, so "25314" means that the row numbered 2 is now on
    // top.
    auto order = [&view]() {
        std::string out;
        for (int i = 0; i < view.topLevelItemCount(); ++i) out += view.topLevelItem(i)->text(0).toStdString();
        return out;
    };
    fileinfoclass record(nullptr);
    // A click with no list bound, or on no column at all, is answered with -1 and leaves the sort
    // state alone, so the first step below still sees the initial one.
    EXPECT_EQ(record.SortLinks(5, fileinfoclass::SortLinksColumnClick), -1);   // no list bound
    record.linksView = &view;
    EXPECT_EQ(record.SortLinks(-1, fileinfoclass::SortLinksColumnClick), -1);

    // The steps build on each other. A click on another column picks that column's starting
    // direction, and a second click turns it round: Bytes starts with the largest, Status and
    // Comment ascending. The lowest bit of the state is set for ascending. Descending by status
    // gives "14352": rows 1 and 4 are equal and stay in ascending order even then.
    const struct {
        int column;   // -1: sort by the current state
        const char* order;
        uint32_t state;
    } clicks[] = {
        {-1, "25314", 0x21},   // the initial state: status ascending, bad first; equal texts by order
        {5, "31542", 0x80},    // Bytes: largest first, "-" smallest
        {5, "24513", 0x81},
        {3, "25314", 0x21},
        {3, "14352", 0x20},
        {7, "43215", 0x41},    // Comment: case ignored, without text last either way
        {7, "23415", 0x40},
        {0, "12345", 0x03},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.column);
        // Column -1 is valid only without the click flag, where it means sorting again by the
        // stored state.
        EXPECT_EQ(record.SortLinks(click.column, click.column < 0 ? 0 : fileinfoclass::SortLinksColumnClick), 0);
        EXPECT_EQ(record.linkSort, click.state);
        EXPECT_EQ(order(), click.order);
    }
    // The view belongs to this test, so the record lets go of it before either is destroyed.
    record.linksView = nullptr;
}

// ---- credential scope ----

TEST_F(DocumentLinks, TheCredentialScopeIsTheFolderOrWithTheDomainOptionTheSite)
{
    // The folder scope is cut after the last slash of the path, so the query and fragment fall
    // away, while the port stays in both forms. An address without a path gets "/". Without the
    // credentials flag, or without an absolute address, the scope is empty.
    const struct {
        const char16_t* url;
        bool credentials;
        const char* folder;
        const char* site;
    } cases[] = {
        {u"https://site.example/a/page.html", true, "https://site.example/a/", "https://site.example/"},
        {u"https://site.example:8443/a/b/c.html?x=1#f", true, "https://site.example:8443/a/b/", "https://site.example:8443/"},
        {u"https://site.example", true, "https://site.example/", "https://site.example/"},
        {u"https://site.example/a/page.html", false, "", ""},
        {u"page.html", true, "", ""},
        {u"", true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.url));
        fileinfoextraclass origin;
        origin.url.setString(c.url);
        if (c.credentials) origin.flags |= fileinfoextraclass::FlagCredentials;
        EXPECT_EQ(u8(origin.getCredentialScope(false).c_str()), c.folder);
        EXPECT_EQ(u8(origin.getCredentialScope(true).c_str()), c.site);
    }
    // The slash at the end of the scope matters: a host name that merely begins with the same
    // letters must not match. An empty scope matches nothing, although every text starts with an
    // empty one.
    EXPECT_FALSE(fileinfoextraclass::isInCredentialScope(StrStore(u"https://site.example/"), u"https://site.example.evil/"));
    EXPECT_FALSE(fileinfoextraclass::isInCredentialScope(StrStore(u""), u"https://site.example/"));
}

TEST_F(DocumentLinks, LinksInTheScopeCarryTheOriginsCredentials)
{
    // Validated directly through the engine, without a record, so the test owns the result handle
    // and frees it at the end.
    const int64_t results = enginetest::validateFile(prg->runtime.configurationHandle, doctest::fixture("document_links/scope.html"));
    ASSERT_GE(results, 0);
    fileinfoextraclass origin;
    origin.url.setString(u"https://site.example/a/page.html");
    origin.flags |= fileinfoextraclass::FlagCredentials;
    origin.setUsername(u"ann");
    origin.setPassword(u"s3cret");
    origin.acceptLanguage.setString(u"de");
    // Seen from the folder "/a/", "/root.html" lies outside and carries credentials only with the
    // domain option; the other host gets them in neither case. The row in capitals shows that the
    // scheme and host match whatever their letter case.
    const struct {
        bool byDomain;
        std::map<std::string, bool> carries;
    } cases[] = {
        {false, {{"other.html", true}, {"/root.html", false}, {"https://other.example/a/x.html", false},
                 {"HTTPS://SITE.EXAMPLE/a/upper.html", true}}},
        {true, {{"other.html", true}, {"/root.html", true}, {"https://other.example/a/x.html", false},
                {"HTTPS://SITE.EXAMPLE/a/upper.html", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byDomain);
        // The option is a flag shared by the whole program, so each row sets or clears it
        // explicitly before building its list.
        KyWebFetchSettings::setBit(&interfaceclass::flags2, interfaceclass::Flags2CredentialsByDomain, c.byDomain);
        EditorLinkList* list = nullptr;
        EditorLinkStoreSupport* pools = nullptr;
        ASSERT_EQ(fileinfoclass::createLinkArray(results, &list, nullptr, pools, &origin, nullptr,
                                                 u"https://site.example/a/page.html"),
                  0);
        const auto links = byText(list);
        // Equal sizes show that no link was added or merged under the same text before the rows
        // are looked up one by one.
        ASSERT_EQ(links.size(), c.carries.size());
        for (const auto& [text, carries] : c.carries) {
            SCOPED_TRACE(text);
            const Link* link = links.at(text);
            EXPECT_EQ((link->flags & Link::FlagCredentials) != 0, carries);
            EXPECT_EQ(u8(link->username ? link->username->c_str() : u"(none)"), carries ? "ann" : "(none)");
            EXPECT_EQ(u8(link->password ? link->password->c_str() : u"(none)"), carries ? "s3cret" : "(none)");
            // The language goes to every link, inside the scope or not; only the user name and
            // password are held back.
            EXPECT_EQ(u8(link->acceptLanguage->c_str()), "de");
            EXPECT_EQ(link->agent, links.begin()->second->agent);
        }
        EXPECT_EQ(u8(links.at("/root.html")->getLink().c_str()), "https://site.example/root.html");
        // Freed in every row, the list first, because its records use texts from the pools.
        delete list;
        delete pools;
    }
    QXEFreeHandle(results, QXEFreeOne);
}

}  // namespace

QM_GUI_TEST_MAIN()
