// The built editor's Batch Wizard in a real X session, driven by keys as a user presses them: after
// its file dialog (cancelled, and with a file picked) and its folder dialog the wizard is the
// active window and lies above the main window, and the next keys reach it.
//
// The session is the test's own: a virtual display (Xvfb) with openbox as its window manager, so
// that neither a desktop nor another test's display is touched. Every wait is for an event the
// window manager announces (a window showing, the active window or the stacking order changing);
// the limit only ends a test that went wrong, so a late window manager on a loaded machine makes
// the test slower, never wrong.
#include "../core/CoreTestSupport.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The hang guard of every wait: far beyond what a loaded machine needs.
constexpr int LimitMs = 120000;

QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The tools a session needs that are missing, with where they come from; empty when all are there.
QString missingTools()
{
    QStringList missing;
    for (const char* name : {"Xvfb", "openbox", "xdotool", "xprop", "stdbuf"})
        if (tool(name).isEmpty()) missing << QString::fromLatin1(name);
    if (missing.isEmpty()) return {};
    return missing.join(QStringLiteral(", ")) + QStringLiteral(" missing: scripts/setup installs them");
}

// Runs a tool on the session's display to its end; its standard output, trimmed.
QString run(const char* name, const QStringList& arguments)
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

void keys(const QStringList& names)
{
    run("xdotool", QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + names);
}

// Waits for a window whose name matches the pattern to show: its id (decimal), empty when none did
// within the hang guard. When keys are given they open it: they are sent first, and sent again
// when no window has shown a while later (on a loaded machine a key pressed at once after a dialog
// closed can reach the toolkit before it has moved its focus back to the window the window manager
// activated; a second key reaches nothing else, as the window it opens is modal). Whether the
// window shows is still the event waited for.
QString showingWindow(const QString& pattern, const QStringList& opening = {})
{
    constexpr int ResendMs = 15000;
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer sent;
    if (!opening.isEmpty()) keys(opening);
    sent.start();
    while (waited.elapsed() < LimitMs) {
        QProcess search;
        search.start(tool("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--name"), pattern});
        const bool ended = search.waitForFinished(opening.isEmpty() ? LimitMs : ResendMs);
        if (!ended) {
            search.kill();
            search.waitForFinished();
        }
        const QString found = QString::fromUtf8(search.readAllStandardOutput()).trimmed().section(u'\n', 0, 0);
        if (!found.isEmpty()) return found;
        // xdotool gives up when a window goes while it looks: it looks again.
        if (!opening.isEmpty() && sent.elapsed() >= ResendMs) {
            std::fprintf(stderr, "no window \"%s\" yet: keys %s sent again\n", qPrintable(pattern),
                         qPrintable(opening.join(u' ')));
            keys(opening);
            sent.restart();
        }
    }
    return {};
}

// Asks the window manager to activate the window, as a click on it does.
void activate(const QString& window)
{
    run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
}

QString hexId(const QString& window)
{
    return QStringLiteral("0x") + QString::number(window.toULongLong(), 16);
}

// The ids (hex, as xprop writes them) of a root window property line "NAME(TYPE): ... # a, b".
QStringList idsOf(const QString& line)
{
    QStringList ids;
    const qsizetype hash = line.indexOf(u'#');
    if (hash < 0) return ids;
    for (const QString& part : line.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
        ids << QStringLiteral("0x") + QString::number(part.trimmed().toULongLong(nullptr, 16), 16);
    return ids;
}

// Watches the root window's properties: the window manager's active window and stacking order,
// each change as a line of xprop's (the first lines give the values at the start).
class RootSpy {
public:
    RootSpy()
    {
        // Line by line: xprop's output to a pipe is otherwise held back until it ends.
        spy.start(tool("stdbuf"), {QStringLiteral("-oL"), tool("xprop"), QStringLiteral("-root"), QStringLiteral("-spy"),
                                   QStringLiteral("_NET_ACTIVE_WINDOW"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        spy.waitForStarted();
    }
    ~RootSpy()
    {
        spy.kill();
        spy.waitForFinished();
    }
    // Waits until the window is the active one and lies above the other window.
    bool waitForFront(const QString& window, const QString& below)
    {
        const QString front = hexId(window), back = hexId(below);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < LimitMs) {
            while (spy.canReadLine()) {
                const QString line = QString::fromUtf8(spy.readLine()).trimmed();
                take(line);
            }
            if (active == front && stacking.contains(back) && stacking.indexOf(front) > stacking.indexOf(back))
                return true;
            if (!spy.waitForReadyRead(LimitMs)) return false;
        }
        return false;
    }
    // Waits until the window is the active one.
    bool waitForActive(const QString& window)
    {
        const QString wanted = hexId(window);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < LimitMs) {
            while (spy.canReadLine()) {
                const QString line = QString::fromUtf8(spy.readLine()).trimmed();
                take(line);
            }
            if (active == wanted) return true;
            if (!spy.waitForReadyRead(LimitMs)) return false;
        }
        return false;
    }
    // The active window, the stacking order and every active window seen, in order.
    QString state() const
    {
        return QStringLiteral("active ") + active + QStringLiteral(", stacking ") + stacking.join(u' ')
               + QStringLiteral(", active in turn ") + history.join(u' ');
    }

private:
    void take(const QString& line)
    {
        if (line.startsWith(QStringLiteral("_NET_ACTIVE_WINDOW("))) {
            active = idsOf(line).value(0);
            history << active;
        }
        if (line.startsWith(QStringLiteral("_NET_CLIENT_LIST_STACKING("))) stacking = idsOf(line);
    }

    QProcess spy;
    QString active;
    QStringList stacking;
    QStringList history;
};

// A virtual display of its own (Xvfb picks a free number) with openbox on it; DISPLAY names it for
// the test and the programs it starts.
class Session {
public:
    bool start(coretest::Sandbox& sandbox, QString& why)
    {
        // Xvfb writes the display's number to the descriptor given once it takes connections.
        display.start(tool("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                     QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                                     QStringLiteral("tcp")});
        if (!display.waitForStarted()) return (why = QStringLiteral("Xvfb did not start"), false);
        QByteArray number;
        while (!number.contains('\n') && display.waitForReadyRead(LimitMs)) number += display.readAllStandardOutput();
        if (!number.contains('\n')) return (why = QStringLiteral("Xvfb gave no display"), false);
        sandbox.env.set("DISPLAY", ":" + number.trimmed().toStdString());
        sandbox.env.set("QT_QPA_PLATFORM", "xcb");
        // openbox is up once it has put its check window on the root window.
        QProcess watch;
        // Every property of the root window: one not named yet cannot be spied on by name.
        watch.start(tool("stdbuf"), {QStringLiteral("-oL"), tool("xprop"), QStringLiteral("-root"), QStringLiteral("-spy")});
        if (!watch.waitForStarted()) return (why = QStringLiteral("xprop did not start"), false);
        wm.start(tool("openbox"), {QStringLiteral("--sm-disable")});
        if (!wm.waitForStarted()) return (why = QStringLiteral("openbox did not start"), false);
        bool up = false;
        QElapsedTimer waited;
        waited.start();
        while (!up && waited.elapsed() < LimitMs && watch.waitForReadyRead(LimitMs))
            while (watch.canReadLine()) {
                // Every line is read: a line left unread after the one looked for keeps canReadLine
                // true for ever.
                const bool check = watch.readLine().startsWith("_NET_SUPPORTING_WM_CHECK(WINDOW)");
                up = up || check;
            }
        watch.kill();
        watch.waitForFinished();
        if (!up) why = QStringLiteral("openbox did not take the display");
        return up;
    }
    ~Session()
    {
        for (QProcess* process : {&wm, &display}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(LimitMs)) process->kill();
            process->waitForFinished();
        }
    }

private:
    QProcess display;
    QProcess wm;
};

class BatchWizardFrontX : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString missing = missingTools();
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        QString why;
        ASSERT_TRUE(session.start(box.sandbox, why)) << why.toStdString();
    }
    void TearDown() override
    {
        if (editor.state() == QProcess::NotRunning) return;
        editor.kill();
        editor.waitForFinished();
    }

    // The editor's own folders (home, settings, data, runtime, temporary), apart from the user's.
    struct Sandbox {
        Sandbox()
        {
            for (const char* sub : {"data", "runtime"}) std::filesystem::create_directories(sandbox.root / sub);
            ::chmod(sandbox.path("runtime").c_str(), 0700);
            sandbox.env.set("XDG_DATA_HOME", sandbox.path("data"));
            sandbox.env.set("XDG_RUNTIME_DIR", sandbox.path("runtime"));
        }
        coretest::Sandbox sandbox;
    } box;
    Session session;
    QProcess editor;
};

TEST_F(BatchWizardFrontX, TheWizardStaysInFrontAfterItsFileAndFolderDialogs)
{
    const std::string home = box.sandbox.path("home");
    const std::string page = home + "/page.html";
    std::ofstream(page) << "<p>page</p>\n";
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(QString::fromUtf8(QMV_PROGRAM), {QStringLiteral("-quietstart"), QString::fromStdString(page)});
    ASSERT_TRUE(editor.waitForStarted());
    const QString main = showingWindow(QStringLiteral("page.html"));
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";
    {
        RootSpy root;
        activate(main);
        ASSERT_TRUE(root.waitForActive(main)) << root.state().toStdString();
    }

    QString wizard;
    {
        RootSpy root;
        wizard = showingWindow(QStringLiteral("Batch Wizard - "), {QStringLiteral("F2")});
        ASSERT_FALSE(wizard.isEmpty()) << "the Batch Wizard did not show";
        ASSERT_TRUE(root.waitForFront(wizard, main)) << "the wizard did not come to the front: " << root.state().toStdString();
    }
    // Each dialog is opened by the wizard's keys and closed by the keys given (a dialog that did not
    // take the typed file would stay open).
    const struct {
        const char* name;
        const char* open;
        const char* title;
        QString typed;
        const char* close;
    } steps[] = {
        {"file dialog cancelled", "ctrl+f", "^Select File Targets to Add$", {}, "Escape"},
        {"file picked", "ctrl+f", "^Select File Targets to Add$", QString::fromStdString(page), "Return"},
        {"folder dialog cancelled", "ctrl+d", "^Select Folder Target to Add$", {}, "Escape"},
        {"file dialog again", "ctrl+f", "^Select File Targets to Add$", {}, "Escape"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        std::fprintf(stderr, "step: %s\n", step.name);
        RootSpy root;
        const QString dialog = showingWindow(QString::fromLatin1(step.title), {QString::fromLatin1(step.open)});
        ASSERT_FALSE(dialog.isEmpty()) << "the dialog did not show; main " << hexId(main).toStdString() << ", wizard "
                                       << hexId(wizard).toStdString() << "; " << root.state().toStdString() << "; windows "
                                       << run("xdotool", {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                          QStringLiteral("--name"), QStringLiteral(".")})
                                              .toStdString();
        // The keys that follow go to the dialog as the user's click on it sends them there: a window
        // manager that has focused it already changes nothing.
        activate(dialog);
        ASSERT_TRUE(root.waitForActive(dialog)) << "the dialog did not become active: " << root.state().toStdString();
        if (!step.typed.isEmpty()) run("xdotool", {QStringLiteral("type"), step.typed});
        keys({QString::fromLatin1(step.close)});
        // What is tested: once the dialog has gone, the wizard is active and above the main window.
        EXPECT_TRUE(root.waitForFront(wizard, main)) << "the wizard is not in front again: " << root.state().toStdString();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Whatever ends the test, what it printed is there to read.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
