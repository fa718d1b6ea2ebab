// The integrated browser on the real web engine, in a window on a (virtual) X display: F8 previews
// a sample page beside its source and the page is drawn; in browse mode the live page (changed by
// its own script) is read back into the "WB Source" document; a previewed page takes its style
// sheets from a web server (a local one on 127.0.0.1) and follows its links there, while its
// scripts cannot read local files. CTest runs this program under xvfb-run; where the engine cannot
// run, each test skips with the reason.
// With QM_BROWSER_SHOT=<file.png> the first test writes a picture of the window there.
#include "DocumentTabsTestSupport.h"
#include "HttpTestServer.h"

#include "interfaceclass.h"

#include "KyBrowserFeature.h"
#include "KyBrowserPanel.h"
#include "KyFileFeature.h"
#include "KyWebEngineView.h"
#include "CommandArgumentStuff.h"
#include "fileinfoextraclass.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Feature = KyBrowserFeature;

// Pixels of the widget's picture that are neither white nor the background grey.
int inkedPixels(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 160) ++inked;
    return inked;
}

class BrowserRender : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        const QString reason = KyWebEngineView::unavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "the page is drawn on an X display (run under xvfb-run), not on \""
                         << QGuiApplication::platformName().toStdString() << "\"";
    }
    std::u16string sample(const std::string& name)
    {
        std::ifstream in(std::string(QM_TEST_DATA) + "/../../samples/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return writeDocument(name, text.str());
    }
    Feature& browser() { return *form->features.browser; }
    // The JSON of the script's value in the page, or "failed: " and the error.
    static std::string evaluate(KyWebView* view, const QString& script)
    {
        int code = -1;
        QString json;
        view->executeScript(script, [&](int c, const QString& j) {
            code = c;
            json = j;
        });
        if (!mwtest::runUntil([&] { return code != -1; }, 10000)) return "failed: no answer";
        return (code == 0 ? json : QStringLiteral("failed: ") + json).toStdString();
    }
};

TEST_F(BrowserRender, F8PreviewsTheSamplePageBesideItsSource)
{
    makeShownForm();
    form->resize(1280, 760);
    storeLastOpenFiles({{sample("valid.html"), -1}});
    idle(1);
    program->interfaceRecord->flags2 |= interfaceclass::Flags2PreviewMode;
    form->WebBrowserPanelSPX->setFloating(false);
    form->addDockWidget(Qt::RightDockWidgetArea, form->WebBrowserPanelSPX);
    QTest::keyClick(form.get(), Qt::Key_F8);
    KyWebView* view = browser().edgeBrowser();
    ASSERT_NE(view, nullptr) << browser().panel().WBUnavailableLabel->text().toStdString();
    form->resizeDocks({form->WebBrowserPanelSPX}, {620}, Qt::Horizontal);
    const QUrl copy = QUrl::fromLocalFile(QString::fromStdString((sandbox.sandbox.root / "docs" / "~qmv_wb_valid.html").string()));
    ASSERT_TRUE(mwtest::waitForEvent([&] { return view->location() == copy; })) << view->location().toString().toStdString();
    // Drawn: a blank page has no dark pixels; the sample's heading and text have many.
    EXPECT_TRUE(mwtest::runUntil([&] { return inkedPixels(view->widget()) > 200; }, 20000));

    // The page answers scripts through the JSON envelope.
    int code = -1;
    QString json;
    view->executeScript(QStringLiteral("document.querySelectorAll('p').length > 0"), [&](int c, const QString& j) {
        code = c;
        json = j;
    });
    ASSERT_TRUE(mwtest::waitForEvent([&] { return code != -1; }));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(json, QStringLiteral("true"));
    code = -1;
    view->executeScript(QStringLiteral("no_such_name.x"), [&](int c, const QString& j) {
        code = c;
        json = j;
    });
    ASSERT_TRUE(mwtest::waitForEvent([&] { return code != -1; }));
    EXPECT_NE(code, 0);
    EXPECT_TRUE(json.contains(QStringLiteral("no_such_name"))) << json.toStdString();

    if (const char* shot = std::getenv("QM_BROWSER_SHOT")) {
        mwtest::runUntil([] { return false; }, 500);
        EXPECT_TRUE(form->grab().save(QString::fromLocal8Bit(shot)));
    }
}

TEST_F(BrowserRender, ThePreviewTabDrawsThePageOnItsSheet)
{
    makeShownForm();
    form->resize(1280, 760);
    storeLastOpenFiles({{sample("valid.html"), -1}});
    idle(1);
    // Shown beside the editors first, then moved onto the sheet: the page is drawn there too.
    QTest::keyClick(form.get(), Qt::Key_F8);
    KyWebView* view = browser().edgeBrowser();
    ASSERT_NE(view, nullptr) << browser().panel().WBUnavailableLabel->text().toStdString();
    form->MainTabControl->setCurrentIndex(KyFormTabs::MainTabPreview);
    ASSERT_EQ(form->WebBrowserPanelSPX->parentWidget(), form->MainPageControl->widget(KyFormTabs::MainTabPreview));
    const QUrl copy = QUrl::fromLocalFile(QString::fromStdString((sandbox.sandbox.root / "docs" / "~qmv_wb_valid.html").string()));
    ASSERT_TRUE(mwtest::runUntil([&] { return view->location() == copy; }, 20000)) << view->location().toString().toStdString();
    EXPECT_TRUE(view->widget()->isVisible());
    EXPECT_GT(view->widget()->width(), 600);
    EXPECT_TRUE(mwtest::runUntil([&] { return inkedPixels(view->widget()) > 200; }, 20000));
}

TEST_F(BrowserRender, BrowseModeReadsTheLivePageIntoWBSource)
{
    makeShownForm();
    storeLastOpenFiles({{writeDocument("a.html", "<p>a</p>"), -1}});
    idle(1);
    program->interfaceRecord->flags2 &= ~(interfaceclass::Flags2PreviewMode | interfaceclass::Flags2AutoValidate);
    const std::u16string page = writeDocument(
        "live.html", "<!DOCTYPE html><html><head><title>Live &amp; well</title></head><body><p>100% static</p>"
                     "<script>var p=document.createElement('p');p.textContent='made by script \\u00e9';"
                     "document.body.appendChild(p);</script></body></html>");
    QTest::keyClick(form.get(), Qt::Key_F8);
    ASSERT_NE(browser().edgeBrowser(), nullptr);
    ASSERT_EQ(browser().WBNavigate(QString::fromStdU16String(page), Feature::NavNoShow), Feature::NavDone);
    fileinfoclass* source = nullptr;
    // The page's process starts, loads and answers the source script in its own time.
    ASSERT_TRUE(mwtest::waitForEvent([&] {
        source = form->file().getFileInfoClassPtr(3);
        return source && source->editDoc->text().find(u"made by script \u00e9") != std::u16string::npos;
    }));
    EXPECT_NE(source->editDoc->text().find(u"<p>100% static</p>"), std::u16string::npos) << "percent signs survive";
    EXPECT_EQ(source->editDoc->text().rfind(u"<!DOCTYPE html>\n<html>", 0), 0u) << "the doctype is read too";
    EXPECT_EQ(form->WebBrowserPanelSPX->windowTitle(), QStringLiteral("Live & well - Quillmark Orvane"));
}

TEST_F(BrowserRender, APreviewLoadsFromTheWebWhileItsScriptsReadNoLocalFiles)
{
    httptest::Server server([](const httptest::Request& request) {
        httptest::Answer answer;
        if (request.path == "/site.css") {
            answer.headers = {{"Content-Type", "text/css"}};
            answer.body = "body { color: rgb(0, 128, 0); }";
        } else if (request.path == "/landing.html") {
            answer.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            answer.body = "<!DOCTYPE html><html><head><title>Landing</title></head><body><p>landed</p></body></html>";
        } else {
            answer.status = 404;
            answer.reason = "Not Found";
        }
        return answer;
    });
    const std::string web = "http://127.0.0.1:" + std::to_string(server.port());
    // A file of the user's outside the page's folder, and one beside the page.
    const std::filesystem::path secret = sandbox.sandbox.root / "secret.txt";
    std::ofstream(secret) << "top secret";
    writeDocument("own.css", "p { font-size: 31px; }");
    const std::u16string page = writeDocument(
        "styled.html", "<!DOCTYPE html><html><head><title>Styled</title><link rel=\"stylesheet\" href=\"" + web
                           + "/site.css\"><link rel=\"stylesheet\" href=\"own.css\"></head><body><p>styled</p></body></html>");

    makeShownForm();
    form->resize(1280, 760);
    storeLastOpenFiles({{page, -1}});
    idle(1);
    program->interfaceRecord->flags2 |= interfaceclass::Flags2PreviewMode;
    program->interfaceRecord->flags2 &= ~interfaceclass::Flags2AutoRefresh;
    QTest::keyClick(form.get(), Qt::Key_F8);
    KyWebView* view = browser().edgeBrowser();
    ASSERT_NE(view, nullptr) << browser().panel().WBUnavailableLabel->text().toStdString();
    const QUrl copy = QUrl::fromLocalFile(QString::fromStdString((sandbox.sandbox.root / "docs" / "~qmv_wb_styled.html").string()));
    // The style sheet from the web and the page's own beside it both apply (the first preview may
    // be loaded again as the panel settles: the styles are read until they hold).
    std::string color, size;
    EXPECT_TRUE(mwtest::runUntil(
        [&] {
            color = evaluate(view, QStringLiteral("getComputedStyle(document.body).color"));
            size = evaluate(view, QStringLiteral("getComputedStyle(document.querySelector('p')).fontSize"));
            return view->location() == copy && color == "\"rgb(0, 128, 0)\"" && size == "\"31px\"";
        },
        20000))
        << view->location().toString().toStdString() << " color " << color << " size " << size;

    // A script's read of another local file is refused. A preview loaded again as the panel
    // settles (late on a loaded machine) forgets the page's variables: the read is asked again then.
    const QString secretUrl = QUrl::fromLocalFile(QString::fromStdString(secret.string())).toString();
    const QString readSecret = QStringLiteral("window.readBack = 'pending'; fetch('%1').then(r => r.text())"
                                              ".then(t => { window.readBack = 'read: ' + t; }, e => { window.readBack = 'refused'; }); 1")
                                   .arg(secretUrl);
    ASSERT_EQ(evaluate(view, readSecret), std::string("1"));
    std::string readBack;
    ASSERT_TRUE(mwtest::runUntil(
        [&] {
            readBack = evaluate(view, QStringLiteral("window.readBack"));
            if (readBack == "null") evaluate(view, readSecret);
            return readBack != "\"pending\"" && readBack != "null";
        },
        60000));
    EXPECT_EQ(readBack, std::string("\"refused\""));

    // A link to the web is followed.
    const QUrl landing(QString::fromStdString(web + "/landing.html"));
    evaluate(view, QStringLiteral("location.href = '%1'; 1").arg(landing.toString()));
    ASSERT_TRUE(mwtest::runUntil(
        [&] {
            return view->location() == landing
                   && evaluate(view, QStringLiteral("document.readyState")) == "\"complete\"";
        },
        20000))
        << view->location().toString().toStdString();
    EXPECT_EQ(evaluate(view, QStringLiteral("document.querySelector('p') && document.querySelector('p').textContent")),
              std::string("\"landed\""));
}

// A page opened from the web and previewed with F8 takes its relative style sheet from the address
// it came from, not from the temporary folder of its copy.
// With QM_WEB_PREVIEW_SHOT=<file.png> it writes a picture of the window there.
TEST_F(BrowserRender, APageOpenedFromTheWebPreviewsWithItsStyleSheet)
{
    httptest::Server server([](const httptest::Request& request) {
        httptest::Answer answer;
        if (request.path == "/site/look.css") {
            answer.headers = {{"Content-Type", "text/css"}};
            answer.body = "body { background: rgb(255, 160, 0); color: rgb(0, 0, 160); } p { font-size: 40px; }";
        } else {
            answer.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            answer.body = "<!DOCTYPE html>\n<html><head><title>From the web</title><link rel=\"stylesheet\" href=\"look.css\">"
                          "</head><body><p>A page from the web, in its own colours</p></body></html>\n";
        }
        return answer;
    });
    KyFileFeature::webFetcher = [](fileinfoextraclass* origin) { return origin->openFromWeb(); };
    makeShownForm();
    form->resize(1280, 760);
    idle(1);
    program->interfaceRecord->flags2 |= interfaceclass::Flags2PreviewMode;
    program->interfaceRecord->flags2 &= ~interfaceclass::Flags2AutoRefresh;
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/site/page.html";
    program->runtime.addCommand(KyWide::fromUtf8("\"" + address + "\"").c_str(), 0);
    CommandArgumentStuff::process();
    ASSERT_TRUE(mwtest::runUntil(
        [&] {
            fileinfoclass* active = form->getActiveFileInfoClassPtr();
            return active && active->webOrigin;
        },
        20000));
    form->WebBrowserPanelSPX->setFloating(false);
    form->addDockWidget(Qt::RightDockWidgetArea, form->WebBrowserPanelSPX);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F8);
    KyWebView* view = browser().edgeBrowser();
    ASSERT_NE(view, nullptr) << browser().panel().WBUnavailableLabel->text().toStdString();
    form->resizeDocks({form->WebBrowserPanelSPX}, {620}, Qt::Horizontal);
    std::string background;
    EXPECT_TRUE(mwtest::runUntil(
        [&] {
            background = evaluate(view, QStringLiteral("getComputedStyle(document.body).backgroundColor"));
            return background == "\"rgb(255, 160, 0)\"";
        },
        20000))
        << view->location().toString().toStdString() << " background " << background;
    KyFileFeature::webFetcher = nullptr;
    if (const char* shot = std::getenv("QM_WEB_PREVIEW_SHOT")) {
        mwtest::runUntil([] { return false; }, 1000);
        EXPECT_TRUE(form->grab().save(QString::fromLocal8Bit(shot)));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    KyWebEngineView::install(QString::fromUtf8(QM_WEBENGINE_MODULE));
    return coretest::runGuiTests(argc, argv);
}
