// What the tests of the built editor in a real X session share (the virtual display of xvfb-run):
// finding a tool, running one to its end, and openbox as the window manager.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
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

// A window's frame on the root window as the X server has it, not as the toolkit believes it: the
// client's rectangle (xwininfo; xdotool counts a reparented window's offset in its frame twice) with
// the frame's extents around it. False when they cannot be read (not framed yet).
inline bool frameOf(const QString& window, QRect& frame,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    int x = -1, y = -1, width = 0, height = 0;
    for (const QString& line : run("xwininfo", {QStringLiteral("-id"), window}, 60000, environment).split(u'\n')) {
        const QString name = line.section(u':', 0, 0).trimmed();
        const int value = line.section(u':', 1).trimmed().toInt();
        if (name == QStringLiteral("Absolute upper-left X")) x = value;
        if (name == QStringLiteral("Absolute upper-left Y")) y = value;
        if (name == QStringLiteral("Width")) width = value;
        if (name == QStringLiteral("Height")) height = value;
    }
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QStringList extents =
        run("xprop", {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}, 60000, environment)
            .section(u'=', 1)
            .split(u',');
    if (width <= 0 || extents.size() != 4) return false;
    const int left = extents[0].trimmed().toInt(), right = extents[1].trimmed().toInt(),
              top = extents[2].trimmed().toInt(), bottom = extents[3].trimmed().toInt();
    frame = QRect(x - left, y - top, width + left + right, height + top + bottom);
    return true;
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
