// The Links tab against a local server on 127.0.0.1, with the engine's own link checker: the
// automatic check after a validation starts once per result and fills the Links list through the
// checker's progress messages, only when the interface option asks for it and not again for links
// already known; a web link opens in
// a new tab through the open pipeline's download, with the link's credentials and agent, and the
// Response sheet shows the exchange; a page opened by its address checks its links from there.
#include "MainWindowTestSupport.h"

#include "CommandArgumentStuff.h"
#include "EditorLinkStore.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFileFeature.h"
#include "KyLinksFeature.h"
#include "KyMainWindowCommands.h"
#include "KyResultsViews.h"
#include "QXEWrappers.h"
#include "KyOptionsSettings.h"
#include "KyValidateFeature.h"
#include "TQXEEditorMessageWindow.h"
#include "TResultsWindow.h"
#include "TUpdateCheckForm.h"
#include "fileinfoclass.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include "HttpTestServer.h"

namespace {

using httptest::Answer;
using mwtest::runUntil;

// The editor configuration's word of automatic link checks, and its bit that checks bad links again.
constexpr int32_t LinksAutoCheckWord = 1033;
constexpr uint32_t LinksAutoCheckBad = 32;

const QByteArray Page = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>linked</p></body></html>\n";

class LinksWeb : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        // A runtime folder of its own: the message window's socket is named after the user, so
        // tests running side by side would otherwise take each other's.
        std::filesystem::create_directories(sandbox.sandbox.root / "runtime");
        ::chmod(sandbox.sandbox.path("runtime").c_str(), 0700);
        sandbox.sandbox.env.set("XDG_RUNTIME_DIR", sandbox.sandbox.path("runtime"));
        MainWindowTest::SetUp();
        KyFileFeature::webFetcher = [](fileinfoextraclass* origin) { return origin->openFromWeb(); };
        // The checker's progress comes back as queued commands, run as qmv runs them.
        QMVGetEditorLinks().processCommands = CommandArgumentStuff::process;
        KyLinksFeature::automaticChecksAllowed = true;
        showForm();
        bindSpy();
        ASSERT_TRUE(runUntil([this] { return program->runtime.startupComplete; }, 5000));
        ASSERT_TRUE(program->runtime.isEngineLoaded());
        program->interfaceRecord->setDefaultJobSubtype(0);
        messages = std::make_unique<TQXEEditorMessageWindow>(nullptr);
        ASSERT_TRUE(messages->isListening());
    }
    void TearDown() override
    {
        // No check outlives the test: the engine library stays loaded for the next one.
        if (QXEIsBound()) QXESetFlag2(QXEGlobalWordControl, QXEControlStopLinks, 1);
        runUntil([] { return !QXEIsBound() || QXEGetInteger3EZ(QXEGlobalIntLinkThreads) < 1; }, 5000);
        KyLinksFeature::automaticChecksAllowed = false;
        KyFileFeature::webFetcher = nullptr;
        // A progress window may own the next one (it was the active window then): each goes once.
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TUpdateCheckForm*>(w)) windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows) delete w.data();
        MainWindowTest::TearDown();
        messages.reset();
    }
    // The page with links to the server (a file opened the first time), validated as F6 does.
    void validate(const httptest::Server& server)
    {
        const std::u16string text = u"<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body>\n<p><a href=\""
                                    + server.url("/ok.html") + u"\">ok</a>\n<a href=\"" + server.url("/gone.html")
                                    + u"\">gone</a>\n<a href=\"" + server.url("/page.html#part")
                                    + u"\">page</a></p>\n</body></html>\n";
        if (!document) {
            const std::string path = sandbox.sandbox.path("home") + "/links.html";
            { std::ofstream(path, std::ios::binary) << KyWide::toUtf8(text); }
            ASSERT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str()), 0);
            document = form->getActiveFileInfoClassPtr();
            ASSERT_NE(document, nullptr);
        }
        ASSERT_EQ(form->validate().ValidateIt(nullptr, nullptr, -1, KyValidateFeature::ValidateActive), 0);
        ASSERT_GE(document->results, 0) << "the page was validated";
    }
    // Link checks started since the mark (jobs of type 7).
    size_t checksStarted() const
    {
        size_t n = 0;
        const std::vector<std::string> calls = spy.calls();
        for (size_t i = mark; i < calls.size(); ++i)
            if (calls[i].rfind("QXESetInteger(", 0) == 0
                && calls[i].find(", " + std::to_string(QXEJobIntType) + ", " + std::to_string(QXEJobTypeLinkCheck) + ")")
                       != std::string::npos)
                ++n;
        return n;
    }
    QTreeWidget* list() const { return form->resultsWindow->views.linksList; }
    // The Links list's status of the row whose link ends so, or "" when there is none.
    std::string status(const std::string& ending) const
    {
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->text(1).endsWith(QString::fromStdString(ending)))
                return list()->topLevelItem(i)->text(3).toStdString();
        return {};
    }

    std::unique_ptr<TQXEEditorMessageWindow> messages;
    fileinfoclass* document = nullptr;
    size_t mark = 0;
};

Answer serve(const httptest::Request& q)
{
    if (q.path == "/gone.html") return Answer{404, "Not Found", {{"Content-Type", "text/html"}}, "gone"};
    return Answer{200, "OK", {{"Content-Type", "text/html; charset=utf-8"}}, Page};
}

TEST_F(LinksWeb, TheAutomaticCheckStartsOncePerResultAndFillsTheLinksList)
{
    httptest::Server server(serve);
    ASSERT_TRUE(program->interfaceRecord->flags2 & interfaceclass::Flags2AutomaticLinkCheck) << "on by default";
    mark = static_cast<size_t>(spy.callCount());
    validate(server);
    ASSERT_TRUE(runUntil([this] { return checksStarted() >= 1; }, 5000)) << "the idle pass started the check";
    ASSERT_TRUE(runUntil([this] { return status("/gone.html") == "404 Not Found" && status("/ok.html") == "200 OK"; },
                         15000))
        << "gone: " << status("/gone.html") << ", ok: " << status("/ok.html");
    idle(30);
    EXPECT_EQ(checksStarted(), 1u) << "once per result, not on every idle pass";
    EXPECT_NE(form->resultsWindow->views.activeSheet(), KyResultsViews::LinksSheet) << "the check stays in the background";

    // A new result whose links are all known has nothing to check.
    mark = static_cast<size_t>(spy.callCount());
    validate(server);
    idle(30);
    EXPECT_EQ(checksStarted(), 0u);
}

TEST_F(LinksWeb, WithTheOptionOffNoCheckStarts)
{
    httptest::Server server(serve);
    program->interfaceRecord->flags2 &= ~interfaceclass::Flags2AutomaticLinkCheck;
    mark = static_cast<size_t>(spy.callCount());
    validate(server);
    runUntil([] { return false; }, 300);
    idle(30);
    EXPECT_EQ(checksStarted(), 0u);
    for (const httptest::Request& q : server.requests()) ADD_FAILURE() << "requested " << q.path.toStdString();
}

TEST_F(LinksWeb, AWebLinkOpensInANewTabWithItsCredentialsAndAgentAndTheResponseSheetShowsTheExchange)
{
    httptest::Server server([](const httptest::Request& q) {
        if (q.header("Authorization").isEmpty())
            return Answer{401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"links\""}}, "who?"};
        return Answer{200, "OK", {{"Content-Type", "text/html; charset=utf-8"}}, Page};
    });
    program->interfaceRecord->flags2 &= ~interfaceclass::Flags2AutomaticLinkCheck;
    validate(server);
    KyResultsViews& views = form->resultsWindow->views;
    views.setActiveSheet(KyResultsViews::LinksSheet);
    ASSERT_EQ(document->updateLinksResults(fileinfoclass::LinksForce), 0);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        if (list()->topLevelItem(i)->text(1).endsWith(QStringLiteral("/page.html#part"))) row = list()->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    // The link carries what a web origin gave it.
    auto* link = static_cast<EditorLinkStore_Loc*>(KyResultsViews::rowData(row))->link;
    static const StrStore agent(u"LinkAgent/1");
    link->flags |= EditorLinkStore_Main::FlagCredentials;
    link->username = std::make_unique<StrStore>(u"ann");
    link->password = std::make_unique<StrStore>(u"pw");
    link->agent = &agent;
    list()->setCurrentItem(row);

    const size_t before = form->documentRecords()->size();
    form->features.links->ResultsPopupMenuOpenLinkClick();
    ASSERT_TRUE(runUntil(
        [&] {
            return form->documentRecords()->size() == before + 1 && form->getActiveFileInfoClassPtr() != document
                   && form->getActiveFileInfoClassPtr()->webOrigin;
        },
        10000))
        << (sandbox.boxes.boxes.empty() ? "" : KyWide::toUtf8(sandbox.boxes.boxes.front().mainInstruction));
    fileinfoclass* page = form->getActiveFileInfoClassPtr();
    EXPECT_EQ(page->editDoc->text(), QString::fromUtf8(Page).toStdU16String());
    const std::vector<httptest::Request> seen = server.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().path, "/page.html") << "the anchor is not requested";
    EXPECT_EQ(seen.back().header("Authorization"), "Basic YW5uOnB3");
    EXPECT_EQ(seen.back().header("User-Agent"), "LinkAgent/1");

    // The Response sheet shows the exchange of the new document, and goes with a document without one.
    const int response = views.tabIndex(KyResultsViews::ResponseSheet);
    views.setActiveSheet(KyResultsViews::ResponseSheet);
    page->updateResults(fileinfoclass::ResultsForce);
    EXPECT_TRUE(views.pageControl->isTabVisible(response));
    const std::u16string shown = views.progressEdit->text().toStdU16String();
    EXPECT_NE(shown.find(u"Response> "), std::u16string::npos) << KyWide::toUtf8(shown);
    EXPECT_EQ(shown.find(u"No progress to show."), std::u16string::npos);
    form->selectTab(nullptr, document, 0, nullptr);
    EXPECT_TRUE(runUntil([&] { return !views.pageControl->isTabVisible(response); }, 2000));
}

}  // namespace

QM_GUI_TEST_MAIN()

// A page opened by its address (as `qmv URL` opens it): its relative links, and those under a
// relative <base href>, are made absolute from that address and checked like a local page's.
TEST_F(LinksWeb, APageOpenedByItsAddressHasItsLinksCheckedFromThatAddress)
{
    const auto html = [](const QByteArray& head, const QByteArray& body) {
        return "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title>" + head + "</head><body>\n<p>" + body
               + "</p>\n</body></html>\n";
    };
    httptest::Server server([&html](const httptest::Request& q) {
        const std::vector<std::pair<QByteArray, QByteArray>> type{{"Content-Type", "text/html; charset=utf-8"}};
        if (q.path == "/site/p05.html")
            return Answer{200, "OK", type,
                          html("", "<a href=\"ok.html\">ok</a>\n<a href=\"gone.html\">gone</a>\n"
                                   "<a href=\"moved.html\">moved</a>\n<a href=\"../up.html\">up</a>")};
        if (q.path == "/site/based.html")
            return Answer{200, "OK", type, html("<base href=\"../other/\">", "<a href=\"inner.html\">inner</a>")};
        if (q.path == "/site/gone.html") return Answer{404, "Not Found", type, "gone"};
        if (q.path == "/site/moved.html") return Answer{302, "Found", {{"Location", "/site/target.html"}}, {}};
        return Answer{200, "OK", type, Page};
    });
    const auto open = [&](const std::string& path) {
        const std::u16string address = server.url(path);
        KyGetMainWindowCommands()->addNewFileTab(address.c_str(), KyMainWindowCommands::OpenFromCommandQueue);
        ASSERT_TRUE(runUntil(
            [&] {
                fileinfoclass* active = form->getActiveFileInfoClassPtr();
                return active && active->webOrigin && active->webOrigin->url.c_str() == address;
            },
            10000))
            << (sandbox.boxes.boxes.empty() ? "" : KyWide::toUtf8(sandbox.boxes.boxes.front().mainInstruction));
        document = form->getActiveFileInfoClassPtr();
        ASSERT_EQ(form->validate().ValidateIt(nullptr, nullptr, -1, KyValidateFeature::ValidateActive), 0);
        ASSERT_GE(document->results, 0);
    };
    const auto row = [this](const std::string& link) -> QTreeWidgetItem* {
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->text(1).toStdString() == link) return list()->topLevelItem(i);
        return nullptr;
    };

    ASSERT_NO_FATAL_FAILURE(open("/site/p05.html"));
    ASSERT_TRUE(runUntil([&] { return status("gone.html") == "404 Not Found" && status("ok.html") == "200 OK"
                                      && status("moved.html") == "200 OK" && status("up.html") == "200 OK"; },
                         15000))
        << "gone: " << status("gone.html") << ", ok: " << status("ok.html") << ", moved: " << status("moved.html");
    for (const char* link : {"ok.html", "../up.html", "moved.html"}) ASSERT_NE(row(link), nullptr) << link;
    EXPECT_EQ(row("ok.html")->text(2).toStdU16String(), server.url("/site/ok.html"));
    EXPECT_EQ(row("../up.html")->text(2).toStdU16String(), server.url("/up.html"));
    EXPECT_NE(row("moved.html")->text(7).toStdU16String().find(u"Redirected to " + server.url("/site/target.html")),
              std::u16string::npos)
        << row("moved.html")->text(7).toStdString();

    ASSERT_NO_FATAL_FAILURE(open("/site/based.html"));
    ASSERT_TRUE(runUntil([&] { return status("inner.html") == "200 OK"; }, 15000)) << status("inner.html");
    ASSERT_NE(row("inner.html"), nullptr);
    EXPECT_EQ(row("inner.html")->text(2).toStdU16String(), server.url("/other/inner.html"));

    std::map<std::string, int> asked;
    for (const httptest::Request& q : server.requests()) ++asked[q.method.toStdString() + " " + q.path.toStdString()];
    for (const auto& [request, times] : asked) EXPECT_EQ(times, 1) << request << " asked more than once";
    // The broken page's 404 to HEAD is asked again with GET before it counts.
    EXPECT_EQ(asked.count("HEAD /site/gone.html"), 1u);
    EXPECT_EQ(asked.count("GET /site/gone.html"), 1u);
}


// Each path a user takes to check links asks for a broken link once: F6 (the automatic check), F6
// again, the Links tab's check with bad links checked again, and Validate All over two documents
// with the same links; a page that links a broken page with and without a fragment included.
TEST_F(LinksWeb, EveryWayOfCheckingAsksForABrokenLinkOnce)
{
    httptest::Server server([](const httptest::Request& q) {
        if (q.path.startsWith("/gone")) return Answer{404, "Not Found", {{"Content-Type", "text/html"}}, "gone"};
        return Answer{200, "OK", {{"Content-Type", "text/html; charset=utf-8"}}, Page};
    });
    std::u16string body;
    for (int i = 0; i < 60; ++i) {
        const std::u16string link = server.url((i % 6 == 5 ? "/gone-" : "/ok-") + std::to_string(i) + ".html");
        body += u"<a href=\"" + link + u"\">x</a>\n";
        if (i % 6 == 5) body += u"<a href=\"" + link + u"#part\">part</a>\n";
    }
    const std::u16string text =
        u"<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body>\n<p>" + body + u"</p>\n</body></html>\n";
    const std::string path = sandbox.sandbox.path("home") + "/many.html";
    for (const std::string& file : {path + ".2.html", path}) {
        std::ofstream(file, std::ios::binary) << KyWide::toUtf8(text);
        ASSERT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(file).c_str()), 0);
    }
    document = form->getActiveFileInfoClassPtr();
    setFlag(KyOptionsSettings::editorConfiguration(), LinksAutoCheckWord, LinksAutoCheckBad, 1);
    const auto settled = [] { return QXEGetInteger3EZ(QXEGlobalIntLinkThreads) < 1; };
    const auto askedOnce = [&server](const char* when) {
        std::map<std::string, int> asked;
        for (const httptest::Request& q : server.requests()) ++asked[q.path.toStdString()];
        EXPECT_EQ(asked.size(), 60u) << when;
        for (const auto& [path, times] : asked) EXPECT_EQ(times, 1) << when << ": " << path;
    };

    ASSERT_EQ(form->validate().ValidateIt(nullptr, nullptr, -1, KyValidateFeature::ValidateActive), 0);
    ASSERT_TRUE(runUntil([&] { return status("/gone-59.html") == "404 Not Found" && status("/ok-0.html") == "200 OK"
                                      && settled(); },
                         15000));
    idle(30);
    askedOnce("F6");
    ASSERT_EQ(form->validate().ValidateIt(nullptr, nullptr, -1, KyValidateFeature::ValidateActive), 0);
    idle(30);
    ASSERT_TRUE(runUntil(settled, 15000));
    askedOnce("F6 again");
    form->features.links->LinksPlayBtnClick(nullptr);
    ASSERT_TRUE(runUntil(settled, 15000));
    askedOnce("the Links tab's check");
    form->validate().ToolsValidateAllClick(nullptr);
    idle(30);
    ASSERT_TRUE(runUntil(settled, 15000));
    askedOnce("Validate All");
    EXPECT_EQ(status("/gone-5.html#part"), "404 Not Found");
}
