// What the tests of the built editor in a real X session share (the virtual display of xvfb-run):
// finding a tool, running one to its end, and openbox as the window manager.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace xsession {

inline QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Runs a tool to its end (on the display of the environment); its standard output, trimmed (empty
// when it did not end in time).
inline QString run(const char* name, const QStringList& arguments, int limitMs = 60000,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);  // its complaints go to the test's log
    process.start(tool(name), arguments);
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The first of the tools that is not installed; null when all are.
inline const char* missingTool(std::initializer_list<const char*> names = {"openbox", "xdotool", "xprop", "stdbuf"})
{
    for (const char* name : names)
        if (tool(name).isEmpty()) return name;
    return nullptr;
}

// Starts openbox on the display of the environment (the program's own unless given); true once it has put its check window on the
// root window.
inline bool startWindowManager(QProcess& wm, int limitMs = 60000,
                               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess watch;
    watch.setProcessEnvironment(environment);
    // Every property of the root window (a property not named yet cannot be spied on by name),
    // line by line: xprop's output to a pipe is otherwise held back until it ends.
    watch.start(tool("stdbuf"), {QStringLiteral("-oL"), tool("xprop"), QStringLiteral("-root"), QStringLiteral("-spy")});
    if (!watch.waitForStarted()) return false;
    wm.setProcessEnvironment(environment);
    wm.start(tool("openbox"), {QStringLiteral("--sm-disable")});
    bool up = false;
    if (wm.waitForStarted())
        while (!up && watch.waitForReadyRead(limitMs))
            while (watch.canReadLine()) {
                // Every line is read: a line left unread after the one looked for keeps canReadLine
                // true for ever.
                const bool check = watch.readLine().startsWith("_NET_SUPPORTING_WM_CHECK(WINDOW)");
                up = up || check;
            }
    watch.kill();
    watch.waitForFinished();
    return up;
}

inline void stopWindowManager(QProcess& wm, int limitMs = 60000)
{
    if (wm.state() == QProcess::NotRunning) return;
    wm.terminate();
    if (!wm.waitForFinished(limitMs)) wm.kill();
}

}  // namespace xsession
