// The built editor in a real X session (the virtual display of xvfb-run, openbox as its window
// manager), driven by keys sent with xdotool as a user types them: a page with faults of its style
// element and style attribute and of its accessibility is validated (F6 in the default mode, Alt+4
// in Accessibility mode); Alt+Right brings the CSS tab or the Accessibility tab forward; Shift+F9,
// Tab, Down and Enter choose the tab's first message and jump to it, and Next Message (Alt+Down)
// goes on to the next, each jump putting the caret at its fault. After each jump a marker is
// typed where the caret is; Ctrl+S writes the page, and the markers' places are the messages'
// places, in the tab's order.
//
// Every wait is for an event: a window appearing (xdotool search --sync), the file's folder
// changing; the limits only stop a test that went wrong. Keys sent after F6 wait in the display's
// queue until the validation (which runs in the window's own thread) has ended. Without a display,
// openbox or xdotool the test skips, saying why. QMV_SHOTS names a folder for pictures of the tabs.
#include "MessageTabsPage.h"
#include "QmvProgramSupport.h"
#include "XSessionSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int LimitMs = 60000;

const char* const Page = mwtest::MessageTabsPage;

using xsession::run;
using xsession::tool;

class MessageTabsX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display: run under xvfb-run";
        if (const char* missing = xsession::missingTool())
            GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";
        box.sandbox.env.set("QT_QPA_PLATFORM", "xcb");
        ASSERT_TRUE(xsession::startWindowManager(wm, LimitMs)) << "openbox did not start";
    }
    void TearDown() override
    {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished();
        }
        xsession::stopWindowManager(wm, LimitMs);
    }
    // Starts the editor on the page; the main window's id once it shows.
    QString start(const std::string& name)
    {
        path = box.sandbox.path("home") + "/" + name;
        std::ofstream(path, std::ios::binary) << Page;
        editor.setProcessChannelMode(QProcess::ForwardedChannels);
        editor.start(QString::fromUtf8(QMV_PROGRAM), {QStringLiteral("-quietstart"), QString::fromStdString(path)});
        if (!editor.waitForStarted()) return {};
        const QString window = showingWindow(QString::fromStdString(name));
        if (!window.isEmpty()) run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        return window;
    }
    // Keys one after another, each once the one before has had its effect on a loaded machine.
    void keys(const QStringList& names)
    {
        run("xdotool", QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                                   QStringLiteral("150")}
                           + names);
    }
    void type(const QString& text) { run("xdotool", {QStringLiteral("type"), text}); }
    QString showingWindow(const QString& pattern)
    {
        QElapsedTimer waited;
        waited.start();
        QString found;
        while (found.isEmpty() && waited.elapsed() < LimitMs)
            found = run("xdotool", {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), pattern})
                        .section(u'\n', 0, 0);
        return found;
    }
    void shoot(const char* name)
    {
        if (const QByteArray shots = qgetenv("QMV_SHOTS"); !shots.isEmpty())
            run("import", {QStringLiteral("-window"), QStringLiteral("root"),
                           QString::fromUtf8(shots) + u'/' + QString::fromLatin1(name)});
    }
    // Ctrl+S, then the file's text once the saving has changed it.
    std::string save()
    {
        QFileSystemWatcher watcher({QString::fromStdString(box.sandbox.path("home"))});
        QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
        keys({QStringLiteral("ctrl+s")});
        std::string now = coretest::readFile(path);
        while (now == Page && changed.wait(LimitMs)) now = coretest::readFile(path);
        return now;
    }
    // The lines (from 1) of the text on which each marker stands; 0 for a marker not there.
    static std::vector<int> linesOf(const std::string& text, const std::vector<std::string>& markers)
    {
        std::vector<int> lines;
        for (const std::string& marker : markers) {
            std::istringstream in(text);
            std::string line;
            int number = 0, found = 0;
            while (!found && std::getline(in, line)) {
                ++number;
                if (line.find(marker) != std::string::npos) found = number;
            }
            lines.push_back(found);
        }
        return lines;
    }

    qmvtest::ProcessSandbox box;
    QProcess wm;
    QProcess editor;
    std::string path;
};

TEST_F(MessageTabsX, EachTabListsThePagesMessagesAndNextMessageJumpsToThem)
{
    const struct {
        const char* tab;
        const char* validate;   // F6 validates in the default mode (errors only); Alt+4 in Accessibility
        int stepsFromMain;      // Alt+Right: Main, Errors, Warnings, Line, Grouped, Accessibility, CSS
        std::vector<int> lines; // the messages' lines, in the tab's order (its categories by name)
        std::vector<const char*> at;   // what each message's caret stands before
    } tabs[] = {
        {"css", "F6", 6, {7, 12}, {"colr", "blu\""}},
        // "Names and Roles" (the button), then "Text Alternatives" (the image)
        {"accessibility", "alt+4", 5, {14, 13}, {"<button", "<img"}},
    };
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.tab);
        const QString window = start(std::string("page-") + tab.tab + ".html");
        ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
        QStringList steps{QString::fromLatin1(tab.validate)};
        for (int i = 0; i < tab.stepsFromMain; ++i) steps << QStringLiteral("alt+Right");
        // Results (w/Keyboard Focus) puts the keys on the tabs; Tab goes into the tab's list, on its
        // first node (a category); Down is its first message, and Enter jumps to it.
        steps << QStringLiteral("shift+F9") << QStringLiteral("Tab") << QStringLiteral("Down") << QStringLiteral("Return");
        keys(steps);
        std::vector<std::string> markers;
        for (size_t i = 0; i < tab.lines.size(); ++i) {
            if (i) keys({QStringLiteral("alt+Down")});
            markers.push_back("@" + std::to_string(i + 1) + "@");
            type(QString::fromStdString(markers.back()));
        }
        shoot((std::string(tab.tab) + ".png").c_str());
        const std::string saved = save();
        ASSERT_NE(saved, Page) << "the page was not saved";
        EXPECT_EQ(linesOf(saved, markers), tab.lines) << saved;
        for (size_t i = 0; i < markers.size(); ++i)
            EXPECT_NE(saved.find(markers[i] + tab.at[i]), std::string::npos) << markers[i] << saved;

        editor.terminate();
        ASSERT_TRUE(editor.waitForFinished(LimitMs));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
