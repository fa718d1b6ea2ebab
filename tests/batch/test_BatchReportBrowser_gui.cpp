// A Batch Wizard report whose target names, list file name and start date carry a script loads in
// a browser (Qt WebEngine, offscreen) as plain text: the page loads, its title is the report's own
// (the script that would change it never ran), and it is drawn.
#include "BatchReportSupport.h"

#include <unistd.h>

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace batchtest;

namespace {

class ReportBrowser : public ReportJob {};

// Runs events until condition holds or limitMs pass.
bool waitUntil(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST_F(ReportBrowser, ScriptsInNamesDoNotRunAndThePageIsDrawn)
{
    const std::string evil = ScriptText;
    setListAndDate(evil);
    setMultiplePages(false);
    setReportFile("r<script>&\"q.html");
    addTarget("/site/" + evil + ".html", 2, 1);
    addTarget("https://example.org/?q=<script>document.title='pwned'</script>", 1, 0);
    job->reports_Compile_All();
    const std::string path = file("r<script>&\"q.html");
    ASSERT_FALSE(page("r<script>&\"q.html").empty());

    QWebEngineView view;
    view.resize(900, 700);
    view.show();
    bool finished = false, ok = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool result) {
        finished = true;
        ok = result;
    });
    view.load(QUrl::fromLocalFile(QString::fromStdString(path)));
    ASSERT_TRUE(waitUntil([&] { return finished; }, 30000)) << "the page did not finish loading";
    EXPECT_TRUE(ok);
    // A grab right at loadFinished is blank: let frames come.
    QImage shot;
    const bool drawn = waitUntil(
        [&] {
            shot = view.grab().toImage();
            if (shot.isNull()) return false;
            const QRgb first = shot.pixel(0, 0);
            for (int y = 0; y < shot.height(); y += 3)
                for (int x = 0; x < shot.width(); x += 3)
                    if (shot.pixel(x, y) != first) return true;
            return false;
        },
        15000);
    EXPECT_TRUE(drawn) << "the grab stayed one colour";
    const std::string title = view.page()->title().toStdString();
    // A script that ran would have made the title "pwned".
    EXPECT_EQ(title, evil + "list.lst - Batch Wizard Report by Quillmark");
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    char folder[] = "/tmp/qm-reportbrowser-XXXXXX";
    if (!::mkdtemp(folder)) return 2;
    if (!std::getenv("XDG_RUNTIME_DIR")) ::setenv("XDG_RUNTIME_DIR", folder, 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(folder);
    return result;
}
