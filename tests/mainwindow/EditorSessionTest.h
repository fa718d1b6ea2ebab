// A test of the built editor in a real X session (the virtual display of xvfb-run, openbox as its
// window manager): the editor started on a file of a private home folder, keys and text sent with
// xdotool as a user types them, and the file read back after Ctrl+S. The program needs QMV_PROGRAM.
#pragma once

#include "QmvProgramSupport.h"
#include "XSessionSupport.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace xsession {

class EditorSessionTest : public ::testing::Test {
protected:
    static constexpr int LimitMs = 60000;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display: run under xvfb-run";
        if (const char* missing = missingTool())
            GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";
        box.sandbox.env.set("QT_QPA_PLATFORM", "xcb");
        ASSERT_TRUE(startWindowManager(wm, LimitMs)) << "openbox did not start";
    }
    void TearDown() override
    {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished();
        }
        stopWindowManager(wm, LimitMs);
    }
    // Starts the editor on the file; the main window's id once it shows.
    QString start(const std::string& name, const std::string& text)
    {
        path = box.sandbox.path("home") + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        editor.setProcessChannelMode(QProcess::ForwardedChannels);
        editor.start(QString::fromUtf8(QMV_PROGRAM), {QStringLiteral("-quietstart"), QString::fromStdString(path)});
        if (!editor.waitForStarted()) return {};
        const QString window = showingWindow(QString::fromStdString(name));
        if (!window.isEmpty()) run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        return window;
    }
    // Keys one after another, keyDelayMs apart when set (xdotool's own delay otherwise).
    void keys(const QStringList& names)
    {
        QStringList arguments{QStringLiteral("key"), QStringLiteral("--clearmodifiers")};
        if (keyDelayMs >= 0) arguments << QStringLiteral("--delay") << QString::number(keyDelayMs);
        run("xdotool", arguments + names);
    }
    void type(const QString& text) { run("xdotool", {QStringLiteral("type"), text}); }
    // Waits for a window whose name matches the pattern to show: its id, empty when none showed.
    // xdotool ends at an X error when a window goes away while it reads the window's name (the
    // program's short-lived windows while it starts): it is asked again then.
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
    // Ctrl+S, then the file's text once done(text) holds or the folder stops changing.
    template <class Done>
    std::string saveUntil(Done done)
    {
        QFileSystemWatcher watcher({QString::fromStdString(box.sandbox.path("home"))});
        QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
        keys({QStringLiteral("ctrl+s")});
        std::string now = coretest::readFile(path);
        while (!done(now) && changed.wait(LimitMs)) now = coretest::readFile(path);
        return now;
    }

    qmvtest::ProcessSandbox box;
    QProcess wm;
    QProcess editor;
    std::string path;
    int keyDelayMs = -1;
};

}  // namespace xsession
