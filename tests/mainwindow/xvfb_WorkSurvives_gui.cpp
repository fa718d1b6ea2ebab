// The built editor on X displays of its own (Xvfb with openbox), each of the screen size a test
// needs, driven with keys sent by xdotool: text typed and then lost to kill -9 is offered at the
// next start and saved from there; a window closed on a larger screen comes back wholly on a
// smaller one, frame included; ended while the start-up tip shows (by a stop signal or its close),
// the editor keeps the settings, the tip's place among the tips with them.
//
// Every wait is for an event: a window appearing (xdotool search --sync), the window manager
// starting (xprop -spy), the recovery folder or the document's folder changing, the window being
// configured (xev), the program ending; the limits only stop a test that went wrong. Without Xvfb,
// openbox, xdotool, xprop, xev or xwininfo the tests skip, saying why.
#include "QmvProgramSupport.h"
#include "XSessionSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int LimitMs = 60000;

using xsession::tool;

// A virtual screen of a given size with openbox on it; the tools and the editor run on it.
class Display {
public:
    ~Display() { stop(); }
    bool start(const QString& size)
    {
        // The server names its display on descriptor 1 once it takes connections.
        xvfb.start(tool("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                  QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp")});
        if (!xvfb.waitForStarted()) return false;
        QByteArray number;
        while (!number.contains('\n') && xvfb.waitForReadyRead(LimitMs))
            number += xvfb.readAllStandardOutput();
        if (!number.contains('\n')) return false;
        name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return xsession::startWindowManager(wm, LimitMs, environment);
    }
    void stop()
    {
        for (QProcess* process : {&wm, &xvfb})
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(LimitMs)) process->kill();
                process->waitForFinished();
            }
    }
    // Runs a tool on this display to its end; its standard output, trimmed.
    QString run(const char* program, const QStringList& arguments) const
    {
        return xsession::run(program, arguments, LimitMs, environment);
    }
    // Waits for a window whose name matches the pattern to show: its id, empty when none showed.
    QString showingWindow(const QString& pattern) const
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
    void keys(const QStringList& names) const
    {
        run("xdotool", QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + names);
    }
    void type(const QString& text) const { run("xdotool", {QStringLiteral("type"), text}); }
    void activate(const QString& window) const
    {
        run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    }

    QProcessEnvironment environment;
    QString name;

private:
    QProcess xvfb, wm;
};

class WorkSurvivesX : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Xvfb", "openbox", "xdotool", "xprop", "xev", "xwininfo", "stdbuf"})
            if (tool(name).isEmpty()) GTEST_SKIP() << name << " is not installed (scripts/setup installs it)";
        path = box.sandbox.path("home") + "/notes.html";
        recovery = box.sandbox.path("data") + "/Brightfold/Quillmark/Recovery";
    }
    void TearDown() override { end(); }
    void end()
    {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished();
        }
    }
    // Starts the editor on the display with the file; the main window's id once it shows.
    QString start(const Display& display, const QStringList& options = {QStringLiteral("-quietstart")})
    {
        editor.setProcessEnvironment(display.environment);
        editor.setProcessChannelMode(QProcess::ForwardedChannels);
        editor.start(QString::fromUtf8(QMV_PROGRAM), options + QStringList{QString::fromStdString(path)});
        if (!editor.waitForStarted()) return {};
        return display.showingWindow(QStringLiteral("notes.html"));
    }
    bool quitByCommand()
    {
        QProcess quit;
        quit.setProcessChannelMode(QProcess::ForwardedChannels);
        quit.start(QString::fromUtf8(QMVCMD_PROGRAM), {QStringLiteral("-Q")});
        return quit.waitForFinished(LimitMs) && editor.waitForFinished(LimitMs);
    }
    // The texts of the whole recovery copies (their descriptions written), in no set order.
    std::vector<std::string> copies() const
    {
        std::vector<std::string> texts;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(recovery, error)) {
            std::filesystem::path info = entry.path();
            info.replace_extension(".info");
            if (entry.path().extension() == ".text" && !coretest::readFile(info.string()).empty())
                texts.push_back(coretest::readFile(entry.path().string()));
        }
        return texts;
    }
    // Waits until done() holds, looking again whenever one of the folders changes.
    static bool waitForFolders(const std::vector<std::string>& folders, const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > LimitMs) return false;
            QFileSystemWatcher watcher;
            for (const std::string& folder : folders)
                if (std::filesystem::exists(folder)) watcher.addPath(QString::fromStdString(folder));
            QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
            if (done()) return true;
            // A folder made meanwhile is watched from the next pass on.
            changed.wait(1000);
        }
        return true;
    }

    qmvtest::ProcessSandbox box;
    QProcess editor;
    std::string path, recovery;
};

// kill -9 gives no chance to write anything: what was typed is kept by the copy the editor wrote in
// the background, well within 30 seconds. The next start offers it; Enter restores it and Ctrl+S
// writes it, after which no copy is left.
TEST_F(WorkSurvivesX, TextTypedBeforeKillNineIsOfferedAtTheNextStart)
{
    Display display;
    ASSERT_TRUE(display.start(QStringLiteral("1600x1000"))) << "no X display";
    std::ofstream(path, std::ios::binary) << "<p>one</p>";
    const QString window = start(display);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    display.activate(window);
    display.type(QStringLiteral("TYPED"));
    QElapsedTimer typed;
    typed.start();
    ASSERT_TRUE(waitForFolders({recovery, std::filesystem::path(recovery).parent_path().string()},
                               [&] { return copies() == std::vector<std::string>{"TYPED<p>one</p>"}; }))
        << "no copy of the typed text";
    EXPECT_LT(typed.elapsed(), 30000) << "the copy came later than 30 s after the typing";
    ::kill(static_cast<pid_t>(editor.processId()), SIGKILL);
    ASSERT_TRUE(editor.waitForFinished(LimitMs));
    EXPECT_EQ(coretest::readFile(path), "<p>one</p>") << "the file is never written unasked";

    editor.start(QString::fromUtf8(QMV_PROGRAM), {QStringLiteral("-quietstart"), QString::fromStdString(path)});
    ASSERT_TRUE(editor.waitForStarted());
    const QString offer = display.showingWindow(QStringLiteral("^Quillmark: Recover Unsaved Changes\\?$"));
    ASSERT_FALSE(offer.isEmpty()) << "the copy was not offered";
    display.activate(offer);
    display.keys({QStringLiteral("Return")});
    const QString main = display.showingWindow(QStringLiteral("notes.html.*\\*\\*"));
    ASSERT_FALSE(main.isEmpty()) << "the restored document is not shown changed";
    display.activate(main);
    display.keys({QStringLiteral("ctrl+s")});
    ASSERT_TRUE(waitForFolders({box.sandbox.path("home")}, [&] { return coretest::readFile(path) == "TYPED<p>one</p>"; }))
        << coretest::readFile(path);
    ASSERT_TRUE(waitForFolders({recovery}, [&] { return copies().empty(); })) << "the copy outlived the save";
    EXPECT_TRUE(quitByCommand());
}

// The window's frame on the root window as the X server has it.
bool frameOf(const Display& display, const QString& window, QRect& frame)
{
    return xsession::frameOf(window, frame, display.environment);
}

// Waits until the window's frame is wholly on the screen, looking again at each change of the
// window; the frame last seen.
QRect frameOnScreen(const Display& display, const QString& window, const QRect& screen)
{
    QProcess configured;
    configured.setProcessEnvironment(display.environment);
    configured.start(tool("stdbuf"), {QStringLiteral("-oL"), tool("xev"), QStringLiteral("-id"), window,
                                      QStringLiteral("-event"), QStringLiteral("structure")});
    if (!configured.waitForStarted()) {
        ADD_FAILURE() << "xev did not start";
        return {};
    }
    QRect frame;
    QElapsedTimer waited;
    waited.start();
    while (!(frameOf(display, window, frame) && screen.contains(frame)) && waited.elapsed() < LimitMs) {
        configured.waitForReadyRead(2000);
        configured.readAll();
    }
    configured.kill();
    configured.waitForFinished();
    return frame;
}

// Closed on a 1280x1000 screen, the window comes back on 1280x900 and 1280x800 screens whole:
// frame, title bar and status bar on the screen; also when it was nearly as large as that screen.
TEST_F(WorkSurvivesX, AWindowFromALargerScreenComesBackWhollyOnASmallerOne)
{
    std::ofstream(path, std::ios::binary) << "<p>one</p>";
    const struct {
        const char* small;
        QSize closedAt;   // the client's size when closed; empty: as it starts
        QPoint movedTo;   // where it was moved then (-1: not moved)
    } cases[] = {{"1280x900", {}, {-1, -1}},
                 {"1280x800", {}, {-1, -1}},
                 {"1280x800", {1270, 990}, {-1, -1}},
                 {"1280x800", {1270, 990}, {0, 40}}};
    for (const auto& c : cases) {
        const char* small = c.small;
        SCOPED_TRACE(std::string(small) + " after " + std::to_string(c.closedAt.width()) + "x"
                     + std::to_string(c.closedAt.height()));
        {
            Display large;
            ASSERT_TRUE(large.start(QStringLiteral("1280x1000"))) << "no X display";
            const QString window = start(large);
            ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
            if (!c.closedAt.isEmpty())
                large.run("xdotool", {QStringLiteral("windowsize"), QStringLiteral("--sync"), window,
                                      QString::number(c.closedAt.width()), QString::number(c.closedAt.height())});
            if (c.movedTo.x() >= 0)
                large.run("xdotool", {QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                                      QString::number(c.movedTo.x()), QString::number(c.movedTo.y())});
            QRect frame;
            ASSERT_TRUE(frameOf(large, window, frame));
            ASSERT_GT(frame.bottom(), 800) << "the window would fit the smaller screen anyway";
            ASSERT_TRUE(quitByCommand()) << "the editor did not end on -Q";
        }
        Display display;
        ASSERT_TRUE(display.start(QString::fromLatin1(small))) << "no X display";
        const QRect screen(0, 0, 1280, QString::fromLatin1(small).section(u'x', 1).toInt());
        const QString window = start(display);
        ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
        // The window is configured as the window manager frames it: each change is looked at.
        const QRect frame = frameOnScreen(display, window, screen);
        EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height() << " on " << small;
        // Ended without its close: the larger screen's size stays stored for the next round.
        end();
    }
}

// Waits until the window is no longer shown (unmapped or destroyed), looking again at each change
// of it; false when it still shows at the limit.
bool waitUntilGone(const Display& display, const QString& window)
{
    QProcess changes;
    changes.setProcessEnvironment(display.environment);
    changes.start(tool("stdbuf"), {QStringLiteral("-oL"), tool("xev"), QStringLiteral("-id"), window,
                                   QStringLiteral("-event"), QStringLiteral("structure")});
    if (!changes.waitForStarted()) return false;
    const auto shown = [&] {
        return display.run("xwininfo", {QStringLiteral("-id"), window}).contains(QStringLiteral("IsViewable"));
    };
    QElapsedTimer waited;
    waited.start();
    bool gone = !shown();
    while (!gone && waited.elapsed() < LimitMs) {
        // xev ends by itself once the window is destroyed.
        changes.waitForReadyRead(2000);
        changes.readAll();
        gone = !shown();
    }
    changes.kill();
    changes.waitForFinished();
    return gone;
}

std::string describe(const QRect& frame)
{
    return std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " + std::to_string(frame.width()) + "x"
           + std::to_string(frame.height());
}

// Nearly as large as a 1280x1000 screen and closed by the window manager (Alt+F4), the window
// comes back on a 1280x800 screen with its frame wholly on it, the start-up tip (a framed window of
// its own) showing beside it; closed and started there again, it keeps that place: the place read
// back at the close is the one it was given.
TEST_F(WorkSurvivesX, AWindowNearlyAsLargeAsTheScreenClosedByAltF4ComesBackWhollyOnASmallerOne)
{
    std::ofstream(path, std::ios::binary) << "<p>one</p>";
    const auto closeByKey = [&](const Display& display, const QString& window) {
        display.activate(window);
        display.keys({QStringLiteral("alt+F4")});
        return editor.waitForFinished(LimitMs) && editor.exitCode() == 0;
    };
    {
        Display large;
        ASSERT_TRUE(large.start(QStringLiteral("1280x1000"))) << "no X display";
        const QString window = start(large, {});
        ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
        large.run("xdotool", {QStringLiteral("windowsize"), QStringLiteral("--sync"), window, QStringLiteral("1270"),
                              QStringLiteral("990")});
        QRect frame;
        ASSERT_TRUE(frameOf(large, window, frame));
        ASSERT_GT(frame.bottom(), 800) << "the window would fit the smaller screen anyway";
        ASSERT_TRUE(closeByKey(large, window)) << "the editor did not end on Alt+F4";
    }
    Display small;
    ASSERT_TRUE(small.start(QStringLiteral("1280x800"))) << "no X display";
    const QRect screen(0, 0, 1280, 800);
    QRect first;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("start " + std::to_string(round) + " on 1280x800");
        const QString window = start(small, {});
        ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
        // Not the first start and not a quiet one: the tip shows with the window.
        const QString tip = small.showingWindow(QStringLiteral("^Tip #"));
        ASSERT_FALSE(tip.isEmpty()) << "no start-up tip";
        const QRect frame = frameOnScreen(small, window, screen);
        EXPECT_TRUE(screen.contains(frame)) << "frame " << describe(frame);
        if (round == 1)
            first = frame;
        else
            EXPECT_EQ(frame, first) << "frame " << describe(frame) << ", first " << describe(first);
        // The tip takes the keyboard as it shows: it is closed first, so that Alt+F4 reaches the
        // main window and not a tip that took the keyboard after it.
        small.activate(tip);
        small.keys({QStringLiteral("Return")});
        ASSERT_TRUE(waitUntilGone(small, tip)) << "the tip did not close on Enter";
        ASSERT_TRUE(closeByKey(small, window)) << "the editor did not end on Alt+F4";
    }
}

// Ended while the start-up tip shows, by a stop signal (with a dialog the program waits on) or by
// its close (qmvcmd -Q, as Alt+F4 on the window), the editor keeps its settings, the tip's place
// among the tips with them: the next start shows the tip after it.
TEST_F(WorkSurvivesX, EndedWhileTheStartupTipShowsTheNextStartShowsTheNextTip)
{
    Display display;
    ASSERT_TRUE(display.start(QStringLiteral("1600x1000"))) << "no X display";
    std::ofstream(path, std::ios::binary) << "<p>one</p>";
    // The first start shows no tip; it ends by the command-line processor.
    ASSERT_FALSE(start(display).isEmpty()) << "the main window did not show";
    ASSERT_TRUE(quitByCommand());
    const QRegularExpression number(QStringLiteral("^Tip #(\\d+) of"));
    const auto tipShown = [&] {
        const QString tip = display.showingWindow(QStringLiteral("^Tip #"));
        return tip.isEmpty() ? -1
                             : number.match(display.run("xdotool", {QStringLiteral("getwindowname"), tip}))
                                   .captured(1)
                                   .toInt();
    };
    const struct {
        const char* how;
        std::function<bool()> end;
    } ways[] = {{"a stop signal",
                 [&] {
                     ::kill(static_cast<pid_t>(editor.processId()), SIGTERM);
                     return editor.waitForFinished(LimitMs) && editor.exitCode() == 128 + SIGTERM;
                 }},
                {"qmvcmd -Q", [&] { return quitByCommand() && editor.exitCode() == 0; }}};
    ASSERT_FALSE(start(display, {}).isEmpty()) << "the main window did not show";
    int shown = tipShown();
    ASSERT_GT(shown, 0) << "no start-up tip";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        ASSERT_TRUE(way.end()) << "the editor did not end as it should";
        ASSERT_FALSE(start(display, {}).isEmpty()) << "the main window did not show";
        const int next = tipShown();
        EXPECT_EQ(next, shown + 1) << "the tip counter did not advance";
        shown = next;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
