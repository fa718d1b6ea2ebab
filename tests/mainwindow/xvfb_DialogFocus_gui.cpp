// The built editor in a real X session (the virtual display of xvfb-run, openbox as its window
// manager), driven with keys sent by xdotool as a user types them: Insert Color (Alt+I) through
// the real colour dialog puts the colour where the caret was, and after it and after each kind of
// dialog (colour, find, replace, go to line, page setup, printer setup, print) the next keys go on
// into the pane; closing the main window ends the program although a tip is still open, and
// SIGTERM and SIGHUP end it as closing does, keeping typed text in a copy that the next start
// offers; a pipe given to the editor is refused and the window
// still answers.
// What the keys did is checked in the file on disk after Ctrl+S.
//
// Every wait is for an event: a window appearing (xdotool search --sync), the window manager's
// active window changing (xprop -spy), the file's folder changing, the program ending; the
// limits only stop a test that went wrong. Without a display, openbox, xdotool or xprop the tests
// skip, saying why.
#include "EditorSessionTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The byte-order mark the scratch pads' files start with.
const std::string Utf8Mark = "\xEF\xBB\xBF";

constexpr int LimitMs = 60000;

using xsession::run;
using xsession::tool;

// Watches the window manager's active window: each change is a line of xprop's. A change that
// comes while xprop is still starting can be missed, so each wait also asks for the active window
// as it stands, at its start and whenever no change came for a while.
class ActiveWindowSpy {
public:
    ActiveWindowSpy()
    {
        spy.start(tool("stdbuf"), {QStringLiteral("-oL"), tool("xprop"), QStringLiteral("-root"), QStringLiteral("-spy")});
        spy.waitForStarted();
        // Ready once its first listing of the root window begins.
        spy.waitForReadyRead(LimitMs);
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
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (readLines(hex) || run("xdotool", {QStringLiteral("getactivewindow")}) == window) return true;
            const qint64 left = limitMs - waited.elapsed();
            if (left <= 0) return false;
            spy.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 2000)));
        }
    }
    QString last;

private:
    // Reads the lines come so far: whether one of them made the window (hex id) active.
    bool readLines(const QString& hex)
    {
        bool seen = false;
        while (spy.canReadLine()) {
            const QString line = QString::fromUtf8(spy.readLine()).trimmed();
            if (!line.startsWith(QStringLiteral("_NET_ACTIVE_WINDOW(WINDOW)"))) continue;
            last = line;
            seen = seen || line.endsWith(hex);
        }
        return seen;
    }
    QProcess spy;
};

class DialogFocusX : public xsession::EditorSessionTest {
protected:
    bool waitForWindow(const QString& pattern) { return !showingWindow(pattern).isEmpty(); }
    // A start on the file ended by qmvcmd -Q, then a second one, whose start-up tip shows: the main
    // window's id and the tip's (empty when one did not show).
    std::pair<QString, QString> startAgainWithTip(const std::string& name, const std::string& text)
    {
        if (start(name, text).isEmpty()) return {};
        QProcess quit;
        quit.setProcessChannelMode(QProcess::ForwardedChannels);
        quit.start(QString::fromUtf8(QMVCMD_PROGRAM), {QStringLiteral("-Q")});
        if (!quit.waitForFinished(LimitMs) || !editor.waitForFinished(LimitMs)) return {};
        editor.start(QString::fromUtf8(QMV_PROGRAM), {QString::fromStdString(path)});
        if (!editor.waitForStarted()) return {};
        const QString window = showingWindow(QString::fromStdString(name));
        return {window, window.isEmpty() ? QString() : showingWindow(QStringLiteral("^Tip #"))};
    }
    // Waits until the program has handled what its start queued behind the tip (the tip takes the
    // keys once more then): on a loaded machine the window manager may show the tip active long
    // before, and a window activated meanwhile loses the keys to the tip again. The tip's Next Tip
    // and Previous Tip by their keys, each seen in its title, are handled only after that.
    bool tipSettled(const QString& tip)
    {
        const QRegularExpression title(QStringLiteral("^Tip #(\\d+) of (\\d+)$"));
        const QRegularExpressionMatch shown = title.match(run("xdotool", {QStringLiteral("getwindowname"), tip}));
        if (!shown.hasMatch()) return false;
        const int number = shown.captured(1).toInt(), count = shown.captured(2).toInt();
        const auto titled = [count](int n) { return QStringLiteral("^Tip #%1 of %2$").arg(n).arg(count); };
        keys({QStringLiteral("alt+n")});
        if (showingWindow(titled(number % count + 1)) != tip) return false;
        keys({QStringLiteral("alt+p")});
        return showingWindow(titled(number)) == tip;
    }
    // Ctrl+S, then the file's text once the saving has put it in place.
    std::string save(const std::string& expected)
    {
        return saveUntil([&expected](const std::string& now) { return now == expected; });
    }
};

TEST_F(DialogFocusX, InsertColorAndTheKeysAfterEachKindOfDialogGoIntoThePane)
{
    const QString window = start("colours.css", "");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    type(QStringLiteral("A"));
    // Each dialog is opened by its keys (pressed one after another) and closed by the key given;
    // the letter typed next must land in the pane.
    const struct {
        const char* open;
        const char* title;
        const char* close;
        const char* letter;
    } steps[] = {
        {"alt+i", "Select Color", "Return", "B"},   // the colour offered first, black, is inserted
        {"ctrl+f", "Find Text", "Escape", "C"},
        {"ctrl+h", "Replace Text", "Escape", "D"},
        {"ctrl+g", "Go To Line", "Escape", "E"},
        {"alt+i", "Select Color", "Escape", "F"},
        {"alt+f i p", "Page Setup", "Escape", "G"},   // File > Print Options > Page Setup
        {"alt+f i r", "Printer Setup", "Escape", "H"},
        {"ctrl+p", "Print", "Escape", "I"},
    };
    std::string expected = "A";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.title);
        ActiveWindowSpy active;
        // Menu keys one by one, each once the menu before it has had time to open and take the keys.
        const QStringList open = QString::fromLatin1(step.open).split(u' ');
        if (open.size() == 1)
            keys(open);
        else
            run("xdotool", QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                       QStringLiteral("--delay"), QStringLiteral("300")}
                               + open);
        // The whole title: "Print" would also find a Printer Setup still going away.
        const QString dialog = showingWindow(QStringLiteral("^%1$").arg(QString::fromLatin1(step.title)));
        ASSERT_FALSE(dialog.isEmpty()) << "the dialog did not show";
        // The closing key goes only once the dialog has the keys: a slow dialog (Print reads the
        // printers first) would otherwise get the next letter instead of the pane. On a loaded
        // machine the window manager may not focus a new window by itself; the user's click does.
        bool focused = active.waitFor(dialog, 5000);
        if (!focused) {
            run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog});
            focused = active.waitFor(dialog);
        }
        ASSERT_TRUE(focused) << "the dialog did not become active: " << active.last.toStdString();
        keys({QString::fromLatin1(step.close)});
        ASSERT_TRUE(active.waitFor(window)) << "the main window is not active again: " << active.last.toStdString();
        type(QString::fromLatin1(step.letter));
        if (std::string(step.close) == "Return") expected += "#000000";
        expected += step.letter;
    }
    EXPECT_EQ(save(expected), expected);
}

// Find in Files by its keys: the dialog takes the keys, Enter in the text searches the page's
// folder, and Enter on the match opens its file with the caret at the match in the main window,
// which has the keys again.
TEST_F(DialogFocusX, FindInFilesTakesTheKeysAndEnterOpensTheMatchAtItsLine)
{
    const std::string found = box.sandbox.path("home") + "/found.html";
    std::ofstream(found, std::ios::binary) << "<p>a</p>\n<p>b</p>\n  <p>needle</p>\n";
    const QString window = start("start.html", "<p>start</p>\n");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ActiveWindowSpy active;
    keys({QStringLiteral("ctrl+shift+f")});
    const QString dialog = showingWindow(QStringLiteral("^Find in Files$"));
    ASSERT_FALSE(dialog.isEmpty()) << "Find in Files did not show";
    ASSERT_TRUE(active.waitFor(dialog)) << "Find in Files did not take the keys: " << active.last.toStdString();
    type(QStringLiteral("needle"));
    keys({QStringLiteral("Return")});
    ASSERT_FALSE(showingWindow(QStringLiteral("^Find in Files - 1 match")).isEmpty()) << "the search did not end";
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(active.waitFor(window)) << "the main window did not take the keys: " << active.last.toStdString();
    ASSERT_FALSE(showingWindow(QStringLiteral("found.html")).isEmpty()) << "the match's file did not open";
    type(QStringLiteral("Z"));
    path = found;
    const std::string expected = "<p>a</p>\n<p>b</p>\n  <p>Zneedle</p>\n";
    EXPECT_EQ(save(expected), expected);
}

TEST_F(DialogFocusX, ClosingTheMainWindowEndsTheProgramWithATipOpen)
{
    const QString window = start("tip.txt", "one");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    // Find in All Open Documents shows its tip, then its dialog; the dialog is cancelled.
    keys({QStringLiteral("alt+s")});
    keys({QStringLiteral("d")});
    ASSERT_TRUE(waitForWindow(QStringLiteral("Find in All Open Documents")));
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Tip$")));
    run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    keys({QStringLiteral("alt+F4")});
    ASSERT_TRUE(editor.waitForFinished(LimitMs)) << "the program outlived its window";
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0);
}

// The start-up tip shows from the second start on and takes the keys; a dialog opened from the
// main window while it shows comes to the front with the keys, and after it the tip's OK still
// closes the tip.
TEST_F(DialogFocusX, ADialogOpenedWhileTheStartupTipShowsComesToTheFront)
{
    ActiveWindowSpy active;
    const auto [window, tip] = startAgainWithTip("tips.txt", "one");
    ASSERT_FALSE(window.isEmpty() || tip.isEmpty()) << "the window or its start-up tip did not show";
    ASSERT_TRUE(active.waitFor(tip)) << "the start-up tip did not take the keys: " << active.last.toStdString();
    ASSERT_TRUE(tipSettled(tip)) << "the tip did not answer its keys";
    run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    ASSERT_TRUE(active.waitFor(window)) << "the main window did not become active: " << active.last.toStdString();
    keys({QStringLiteral("ctrl+h")});
    const QString replace = showingWindow(QStringLiteral("^Replace Text$"));
    ASSERT_FALSE(replace.isEmpty()) << "Replace did not show";
    ASSERT_TRUE(active.waitFor(replace)) << "Replace did not become active: " << active.last.toStdString();
    // The top of the window manager's stacking order is the last window it lists.
    const QString stacking = run("xprop", {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    EXPECT_TRUE(stacking.endsWith(QStringLiteral("0x") + QString::number(replace.toULongLong(), 16)))
        << "Replace is not on top: " << stacking.toStdString();
    keys({QStringLiteral("Escape")});
    // The tip's OK (its default button) ends it; the keys go on into the pane.
    run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), tip});
    ASSERT_TRUE(active.waitFor(tip)) << "the tip did not become active: " << active.last.toStdString();
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(active.waitFor(window)) << "the main window is not active after the tip: " << active.last.toStdString();
    type(QStringLiteral("X"));
    EXPECT_EQ(save("Xone"), "Xone");
}

// The tip that the browser's first showing (F8) offers takes the keys: Enter ends it instead of
// typing a line into the document, and the keys go on into the pane.
TEST_F(DialogFocusX, TheBrowsersFirstTipTakesTheKeys)
{
    const QString window = start("browsed.html", "<p>one</p>");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ActiveWindowSpy active;
    keys({QStringLiteral("F8")});
    const QString tip = showingWindow(QStringLiteral("^Tip$"));
    ASSERT_FALSE(tip.isEmpty()) << "the browser's tip did not show";
    EXPECT_TRUE(active.waitFor(tip, 10000)) << "the tip did not take the keys: " << active.last.toStdString();
    keys({QStringLiteral("Return")});
    // The browser's control makes the main window anew on X: it is found again by its name.
    const QString main = showingWindow(QStringLiteral("browsed.html"));
    ASSERT_TRUE(active.waitFor(main)) << "the main window is not active after the tip: " << active.last.toStdString();
    type(QStringLiteral("X"));
    EXPECT_EQ(save("X<p>one</p>"), "X<p>one</p>");
}

TEST_F(DialogFocusX, SigtermAndSighupEndTheProgramAsClosingItDoes)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const QString window = start("page.html", "<p>page</p>");
        ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
        ::kill(static_cast<pid_t>(editor.processId()), signal);
        ASSERT_TRUE(editor.waitForFinished(LimitMs));
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << "not ended by the signal itself";
        EXPECT_EQ(editor.exitCode(), 128 + signal) << "the status a shell gives a program a signal ended";
        for (const auto& entry : std::filesystem::directory_iterator(box.sandbox.path("home")))
            EXPECT_NE(entry.path().filename().string().rfind("~qmv_", 0), 0u) << entry.path();
    }
}

// Text typed and then lost to SIGTERM (a shut-down) or SIGHUP (a closed terminal) is in a
// recovery copy; the next start offers it, Enter restores it into the document, and Ctrl+S writes
// it. Until then the file stays as it was. The question is pictured when QMV_SHOTS names a folder.
TEST_F(DialogFocusX, TextTypedBeforeAStopSignalIsOfferedAtTheNextStart)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string name = "notes" + std::to_string(signal) + ".html";
        const QString window = start(name, "<p>one</p>");
        ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
        type(QStringLiteral("TYPED"));
        // The typed text has reached the document once its tab says it is changed.
        ASSERT_FALSE(showingWindow(QString::fromStdString(name) + QStringLiteral(".*\\*\\*")).isEmpty());
        ::kill(static_cast<pid_t>(editor.processId()), signal);
        ASSERT_TRUE(editor.waitForFinished(LimitMs));
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(editor.exitCode(), 128 + signal);
        EXPECT_EQ(coretest::readFile(path), "<p>one</p>") << "the file is never written unasked";
        std::string kept;
        const std::filesystem::path recovery = box.sandbox.path("data") + "/Brightfold/Quillmark/Recovery";
        for (const auto& entry : std::filesystem::directory_iterator(recovery))
            if (entry.path().extension() == ".text") kept += coretest::readFile(entry.path().string());
        EXPECT_EQ(kept, "TYPED<p>one</p>");

        editor.start(QString::fromUtf8(QMV_PROGRAM), {QStringLiteral("-quietstart"), QString::fromStdString(path)});
        ASSERT_TRUE(editor.waitForStarted());
        const QString offer = showingWindow(QStringLiteral("^Quillmark: Recover Unsaved Changes\\?$"));
        ASSERT_FALSE(offer.isEmpty()) << "the copy was not offered";
        if (const QByteArray shots = qgetenv("QMV_SHOTS"); !shots.isEmpty())
            run("import", {QStringLiteral("-window"), QStringLiteral("root"),
                           QString::fromUtf8(shots) + QStringLiteral("/recover-%1.png").arg(signal)});
        run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), offer});
        keys({QStringLiteral("Return")});
        const QString main = showingWindow(QString::fromStdString(name) + QStringLiteral(".*\\*\\*"));
        ASSERT_FALSE(main.isEmpty()) << "the restored document is not shown changed";
        run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
        EXPECT_EQ(save("TYPED<p>one</p>"), "TYPED<p>one</p>");
        editor.terminate();
        ASSERT_TRUE(editor.waitForFinished(LimitMs));
    }
}

// A stop signal while a question is open (here the start's offer of a recovery copy) ends the
// editor without an answer, with 128 + the signal, and the copy is still there for the next start.
TEST_F(DialogFocusX, AStopSignalEndsTheEditorWhileAQuestionIsOpen)
{
    const QString window = start("question.html", "<p>one</p>");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    type(QStringLiteral("TYPED"));
    ASSERT_FALSE(showingWindow(QStringLiteral("question.html.*\\*\\*")).isEmpty());
    ::kill(static_cast<pid_t>(editor.processId()), SIGTERM);
    ASSERT_TRUE(editor.waitForFinished(LimitMs));
    const std::filesystem::path recovery = box.sandbox.path("data") + "/Brightfold/Quillmark/Recovery";
    const auto kept = [&] {
        std::vector<std::string> texts;
        for (const auto& entry : std::filesystem::directory_iterator(recovery))
            if (entry.path().extension() == ".text") texts.push_back(coretest::readFile(entry.path().string()));
        return texts;
    };
    ASSERT_EQ(kept(), std::vector<std::string>{"TYPED<p>one</p>"});
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        editor.start(QString::fromUtf8(QMV_PROGRAM), {QStringLiteral("-quietstart"), QString::fromStdString(path)});
        ASSERT_TRUE(editor.waitForStarted());
        ASSERT_FALSE(showingWindow(QStringLiteral("^Quillmark: Recover Unsaved Changes\\?$")).isEmpty());
        ::kill(static_cast<pid_t>(editor.processId()), signal);
        ASSERT_TRUE(editor.waitForFinished(LimitMs)) << "the open question held the editor";
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(editor.exitCode(), 128 + signal);
        EXPECT_EQ(kept(), std::vector<std::string>{"TYPED<p>one</p>"}) << "one copy, as it was";
        EXPECT_EQ(coretest::readFile(path), "<p>one</p>");
    }
}

// The scratch pads as a user meets them: View > Windows > Results Window Tabs > Scratch shows the
// sheet, each pad takes the text typed after a click into it, closing the window saves both, and
// the next start shows them again (their files are UTF-8 with a byte-order mark).
TEST_F(DialogFocusX, TextTypedIntoTheScratchPadsIsThereAfterTheNextStart)
{
    QString window = start("scratch.html", "<p>x</p>");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    // Alt, then the menus' letters, one by one: "Vie&w", "&Windows", "Results Window &Tabs", "S&cratch".
    run("xdotool",
        {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"), QStringLiteral("300"),
         QStringLiteral("alt"), QStringLiteral("w"), QStringLiteral("w"), QStringLiteral("t"), QStringLiteral("c")});
    // From the Main sheet, the previous sheet is the last one shown: Scratch.
    keys({QStringLiteral("alt+Left")});
    // The pads share the bottom of the results window, left and right.
    const QString geometry = run("xdotool", {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : geometry.split(u'\n')) {
        const QString value = line.section(u'=', 1);
        if (line.startsWith(QStringLiteral("X="))) x = value.toInt();
        if (line.startsWith(QStringLiteral("Y="))) y = value.toInt();
        if (line.startsWith(QStringLiteral("WIDTH="))) width = value.toInt();
        if (line.startsWith(QStringLiteral("HEIGHT="))) height = value.toInt();
    }
    ASSERT_GT(width, 0);
    const auto typeInto = [&](double across, const QString& text) {
        run("xdotool", {QStringLiteral("mousemove"), QString::number(x + static_cast<int>(width * across)),
                        QString::number(y + height * 3 / 4), QStringLiteral("click"), QStringLiteral("1")});
        type(text);
    };
    typeInto(0.25, QStringLiteral("first pad"));
    typeInto(0.75, QStringLiteral("second pad"));
    if (const QByteArray shots = qgetenv("QMV_SHOTS"); !shots.isEmpty())
        run("import", {QStringLiteral("-window"), QStringLiteral("root"),
                       QString::fromUtf8(shots) + QStringLiteral("/scratch-typed.png")});
    keys({QStringLiteral("alt+F4")});
    ASSERT_TRUE(editor.waitForFinished(LimitMs)) << "the program outlived its window";
    const std::string folder = box.sandbox.path("data") + "/Brightfold/Quillmark/";
    EXPECT_EQ(coretest::readFile(folder + "scratchpad1.txt"), Utf8Mark + "first pad");
    EXPECT_EQ(coretest::readFile(folder + "scratchpad2.txt"), Utf8Mark + "second pad");

    window = start("scratch.html", "<p>x</p>");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show again";
    keys({QStringLiteral("alt+Left")});
    // Typed once more and ended by the command-line processor's -Q: saved as well.
    typeInto(0.25, QStringLiteral(" again"));
    if (const QByteArray shots = qgetenv("QMV_SHOTS"); !shots.isEmpty())
        run("import", {QStringLiteral("-window"), QStringLiteral("root"),
                       QString::fromUtf8(shots) + QStringLiteral("/scratch-again.png")});
    QProcess quit;
    quit.setProcessChannelMode(QProcess::ForwardedChannels);
    quit.start(QString::fromUtf8(QMVCMD_PROGRAM), {QStringLiteral("-Q")});
    ASSERT_TRUE(quit.waitForFinished(LimitMs));
    ASSERT_TRUE(editor.waitForFinished(LimitMs)) << "the editor did not end on -Q";
    // The click put the caret at the end of the loaded text, or before it on a short line.
    const std::string first = coretest::readFile(folder + "scratchpad1.txt");
    EXPECT_TRUE(first == Utf8Mark + "first pad again" || first == Utf8Mark + " againfirst pad") << first;
    EXPECT_EQ(coretest::readFile(folder + "scratchpad2.txt"), Utf8Mark + "second pad");
}

// A windows-1251 page whose declaration the user changes to utf-8: Ctrl+S asks first in the real
// task dialog; Enter (save in the declared encoding) writes UTF-8, and the page opens again.
TEST_F(DialogFocusX, ASaveAgainstTheDeclarationAsksAndEnterWritesTheDeclaredEncoding)
{
    const std::string cyrillic1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const QString window = start("cp1251.html", "<meta charset=\"windows-1251\">\n<p>" + cyrillic1251 + "</p>\n");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    // The caret is at the start: past '<meta charset="', the label replaced as typed.
    std::vector<QString> steps(15, QStringLiteral("Right"));
    for (int i = 0; i < 12; ++i)
        steps.push_back(QStringLiteral("Delete"));
    keys(QStringList(steps.begin(), steps.end()));
    type(QStringLiteral("utf-8"));
    keys({QStringLiteral("ctrl+s")});
    const QString question = showingWindow(QStringLiteral("^Quillmark: Encoding Declaration$"));
    ASSERT_FALSE(question.isEmpty()) << "the save did not ask";
    if (const QByteArray shots = qgetenv("QMV_SHOTS"); !shots.isEmpty())
        run("import", {QStringLiteral("-window"), QStringLiteral("root"),
                       QString::fromUtf8(shots) + QStringLiteral("/declaration.png")});
    run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), question});
    QFileSystemWatcher watcher({QString::fromStdString(box.sandbox.path("home"))});
    QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
    keys({QStringLiteral("Return")});
    const std::string expected = "<meta charset=\"utf-8\">\n<p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</p>\n";
    std::string now = coretest::readFile(path);
    while (now != expected && changed.wait(LimitMs))
        now = coretest::readFile(path);
    EXPECT_EQ(now, expected);

    QProcess quit;
    quit.setProcessChannelMode(QProcess::ForwardedChannels);
    quit.start(QString::fromUtf8(QMVCMD_PROGRAM), {QStringLiteral("-Q")});
    ASSERT_TRUE(quit.waitForFinished(LimitMs));
    ASSERT_TRUE(editor.waitForFinished(LimitMs));
    // Opened again: the window shows the page, no refusal.
    editor.start(QString::fromUtf8(QMV_PROGRAM), {QStringLiteral("-quietstart"), QString::fromStdString(path)});
    ASSERT_TRUE(editor.waitForStarted());
    EXPECT_FALSE(showingWindow(QStringLiteral("cp1251.html - ")).isEmpty());
    EXPECT_TRUE(run("xdotool", {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                QStringLiteral("^Quillmark: Error")})
                    .isEmpty());
}

// A pipe without a writer would hold the window for ever: the editor refuses it at once, and then
// answers the command-line processor's request to end.
TEST_F(DialogFocusX, APipeIsRefusedAndTheWindowStillAnswers)
{
    const std::string pipe = box.sandbox.path("home") + "/pipe.html";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(QString::fromUtf8(QMV_PROGRAM), {QStringLiteral("-quietstart"), QString::fromStdString(pipe)});
    ASSERT_TRUE(editor.waitForStarted());
    const QString refusal = showingWindow(QStringLiteral("^Quillmark: Cannot Open File$"));
    ASSERT_FALSE(refusal.isEmpty()) << "the refusal did not show";
    run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), refusal});
    keys({QStringLiteral("Return")});
    QProcess quit;
    quit.setProcessChannelMode(QProcess::ForwardedChannels);
    quit.start(QString::fromUtf8(QMVCMD_PROGRAM), {QStringLiteral("-Q")});
    ASSERT_TRUE(quit.waitForFinished(LimitMs));
    EXPECT_EQ(quit.exitCode(), 0);
    ASSERT_TRUE(editor.waitForFinished(LimitMs)) << "the editor did not end on -Q";
    EXPECT_EQ(editor.exitCode(), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
