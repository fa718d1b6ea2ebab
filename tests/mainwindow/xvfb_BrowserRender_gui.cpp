// The integrated browser on the real web engine, in a window on a (virtual) X display: F8 previews
// a sample page beside its source and the page is drawn; in browse mode the live page (changed by
// its own script) is read back into the "WB Source" document. CTest runs this program under
// xvfb-run; where the engine cannot run, each test skips with the reason.
// With QM_BROWSER_SHOT=<file.png> the first test writes a picture of the window there.
#include "DocumentTabsTestSupport.h"

#include "interfaceclass.h"

#include "KyBrowserFeature.h"
#include "KyBrowserPanel.h"
#include "KyFileFeature.h"
#include "KyWebEngineView.h"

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
};

TEST_F(BrowserRender, F8PreviewsTheSamplePageBesideItsSource)
{
    makeShownForm();
    form->resize(1280, 760);
    storeLastOpenFiles({{sample("valid.html"), -1}});
    idle(1);
    program->interfaceRecord->flags2 |= Feature::Flags2PreviewMode;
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

TEST_F(BrowserRender, BrowseModeReadsTheLivePageIntoWBSource)
{
    makeShownForm();
    storeLastOpenFiles({{writeDocument("a.html", "<p>a</p>"), -1}});
    idle(1);
    program->interfaceRecord->flags2 &= ~(Feature::Flags2PreviewMode | Feature::Flags2AutoValidate);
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
    EXPECT_EQ(form->WebBrowserPanelSPX->windowTitle(), QStringLiteral("Live && well - Quillmark Orvane"));
}

}  // namespace

int main(int argc, char** argv)
{
    KyWebEngineView::install();
    return coretest::runGuiTests(argc, argv);
}
