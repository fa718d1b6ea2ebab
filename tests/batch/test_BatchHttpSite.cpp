// Whole Batch Wizard runs over web pages on 127.0.0.1 through the engine stand-in: every page of a
// small site validated from its download and listed by its address in the report, and the cookie
// hooks deciding what the engine's cookie store sends and keeps.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BatchEngineSupport.h"
#include "BatchHttpSupport.h"
#include "batchwizclass2.h"

using namespace batchtest;

namespace {

class BatchHttpSite : public EngineBatchSandbox {
protected:
    void SetUp() override
    {
        EngineBatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);
        window.holdJob = true;
        window.configuration = configuration;
    }
    void TearDown() override
    {
        ASSERT_TRUE(waitForRun());
        window.held.reset();
        EngineBatchSandbox::TearDown();
    }
    // The window's own entry, where the end of a run moves the counts.
    BatchWizTargetClass* listTarget(const std::string& url)
    {
        for (size_t i = 0; i < window.targets.size(); ++i)
            if (BatchWizTargetClass* t = window.targets.at(i); t && u8(t->target) == url) return t;
        return nullptr;
    }
    // Every report file of the run, joined.
    std::string reportText()
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(temp("")))
            if (entry.path().filename().string().rfind("batchreport", 0) == 0) {
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                all += text.str();
            }
        return all;
    }

    FakeWindow window;
    TestSite site;
};

TEST_F(BatchHttpSite, EveryPageOfASmallSiteIsValidatedAndListedByItsAddress)
{
    for (int i = 0; i < 30; ++i) {
        const std::string path = "/site/page" + std::to_string(i) + ".html";
        std::string body = simplePage("Page " + std::to_string(i));
        if (i == 7) body = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>x</title></head>\n<body><p><b>bad</p></body></html>\n";
        site.page(path, SitePage::html(body));
        ASSERT_NE(addUrlTarget(window.targets, site.url(path)), nullptr);
    }
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("30 targets validated, "), 1);
    const std::string report = reportText();
    for (int i = 0; i < 30; ++i) {
        const std::string url = site.url8("/site/page" + std::to_string(i) + ".html");
        EXPECT_EQ(window.count("Validating: \"" + url + "\"..."), 1) << url;
        EXPECT_NE(report.find(url), std::string::npos) << url;
        BatchWizTargetClass* target = listTarget(url);
        ASSERT_NE(target, nullptr) << url;
        if (i == 7) {
            EXPECT_GT(target->errorCount + target->warningCount, 0) << url;
        } else {
            EXPECT_EQ(target->errorCount, 0) << url;
        }
    }
    EXPECT_EQ(window.count("*** A problem occurred"), 0);
}

TEST_F(BatchHttpSite, TheCookieHooksDecideWhatIsSentAndWhatIsKept)
{
    const struct {
        const char* functions;  // the user functions of the run
        bool sent;              // the later request carries the cookie
    } cases[] = {
        {"function onCookieSending() { }\n", true},
        {"function onCookieSending() { $ocs_accept = '0'; }\n", false},
        {"function onCookieReceived() { $ocr_accept = 0; }\n", false},
        {"function onCookieReceived() { $ocr_data = 'c4=changed'; }\n", true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.functions);
        ++round;
        const std::string prefix = "/r" + std::to_string(round);
        const std::string file = temp("cookies" + std::to_string(round) + ".qms");
        writeFile(file, c.functions);
        delete BatchWizClass::batch2;
        BatchWizClass::batch2 = new batchwizclass2();
        BatchWizClass::batch2->setFunctionsFilename(w(file).c_str());
        window.options = BatchWizClass::batch2;
        window.targets.clear();
        // The first page sets the cookie; the second (after it, one request at a time) is asked with it.
        BatchWizClass::of(program->batchOptions)->maxConcurrentHTTPRequests = 1;
        const std::string name = "c" + std::to_string(round) + "=";
        site.page(prefix + "/a.html", SitePage::html(simplePage("a")).cookie(name + "plain"));
        site.page(prefix + "/b.html", SitePage::html(simplePage("b")));
        ASSERT_NE(addUrlTarget(window.targets, site.url(prefix + "/a.html")), nullptr);
        startRun(window);
        ASSERT_TRUE(waitForRun());
        window.targets.clear();
        ASSERT_NE(addUrlTarget(window.targets, site.url(prefix + "/b.html")), nullptr);
        startRun(window);
        ASSERT_TRUE(waitForRun());
        const std::vector<httptest::Request> asked = site.requestsOf(prefix + "/b.html");
        ASSERT_EQ(asked.size(), 1u);
        const QByteArray cookie = asked[0].header("Cookie");
        EXPECT_EQ(cookie.contains(QByteArray::fromStdString(name)), c.sent) << cookie.toStdString();
        if (round == 4) {
            EXPECT_TRUE(cookie.contains("c4=changed")) << cookie.toStdString();
        }
    }
}

}  // namespace
