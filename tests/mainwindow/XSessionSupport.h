// A real X session for the tests of the built programs: the virtual display of xvfb-run with openbox
// as its window manager, keys sent and windows found by xdotool, the active window and the stacking
// order read with xprop. Every wait is for an event (a window showing, the active window changing);
// the limits only stop a test that went wrong.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace xsession {

constexpr int LimitMs = 60000;

inline QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Why the session cannot be had (no display, a tool missing); empty when it can.
inline QString missing()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return QStringLiteral("no X display: run under xvfb-run");
    for (const char* name : {"openbox", "xdotool", "xprop", "stdbuf"})
        if (tool(name).isEmpty()) return QString::fromLatin1(name) + QStringLiteral(" is not installed (scripts/setup installs it)");
    return {};
}

// Runs a tool to its end; its standard output, trimmed.
inline QString run(const char* name, const QStringList& arguments)
{
    QProcess process;
    process.start(tool(name), arguments);
    if (!process.waitForFinished(LimitMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline void keys(const QStringList& names)
{
    run("xdotool", QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + names);
}

// Waits for a window whose name matches the pattern to show: its id (decimal), empty when none did.
inline QString showingWindow(const QString& pattern)
{
    return run("xdotool", {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), pattern})
        .section(u'\n', 0, 0);
}

inline void activate(const QString& window)
{
    run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
}

// The window manager's top-level windows, bottom first, as decimal ids.
inline QStringList stackingOrder()
{
    const QString line = run("xprop", {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList ids;
    const qsizetype hash = line.indexOf(u'#');
    if (hash < 0) return ids;
    for (const QString& part : line.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
        ids << QString::number(part.trimmed().toULongLong(nullptr, 16));
    return ids;
}

// Watches the window manager's active window: each change is a line of xprop's.
class ActiveWindowSpy {
public:
    ActiveWindowSpy()
    {
        spy.start(tool("stdbuf"), {QStringLiteral("-oL"), tool("xprop"), QStringLiteral("-root"), QStringLiteral("-spy")});
        spy.waitForStarted();
    }
    ~ActiveWindowSpy()
    {
        spy.kill();
        spy.waitForFinished();
    }
    // Waits until the window (xdotool's decimal id) is the active one.
    bool waitFor(const QString& window, int limitMs = LimitMs)
    {
        const QString hex = QStringLiteral("0x") + QString::number(window.toULongLong(), 16);
        for (;;) {
            while (spy.canReadLine()) {
                const QString line = QString::fromUtf8(spy.readLine()).trimmed();
                if (!line.startsWith(QStringLiteral("_NET_ACTIVE_WINDOW(WINDOW)"))) continue;
                last = line;
                if (line.endsWith(hex)) return true;
            }
            if (!spy.waitForReadyRead(limitMs)) return false;
        }
    }
    QString last;

private:
    QProcess spy;
};

// openbox on the display, ready once it has put its check window on the root window.
class WindowManager {
public:
    bool start()
    {
        QProcess watch;
        // Every property of the root window (a property not named yet cannot be spied on by name),
        // line by line: xprop's output to a pipe is otherwise held back until it ends.
        watch.start(tool("stdbuf"), {QStringLiteral("-oL"), tool("xprop"), QStringLiteral("-root"), QStringLiteral("-spy")});
        if (!watch.waitForStarted()) return false;
        wm.start(tool("openbox"), {QStringLiteral("--sm-disable")});
        if (!wm.waitForStarted()) return false;
        bool up = false;
        while (!up && watch.waitForReadyRead(LimitMs))
            while (watch.canReadLine()) up = up || watch.readLine().startsWith("_NET_SUPPORTING_WM_CHECK(WINDOW)");
        watch.kill();
        watch.waitForFinished();
        return up;
    }
    ~WindowManager()
    {
        if (wm.state() == QProcess::NotRunning) return;
        wm.terminate();
        if (!wm.waitForFinished(LimitMs)) wm.kill();
        wm.waitForFinished();
    }

private:
    QProcess wm;
};

}  // namespace xsession
