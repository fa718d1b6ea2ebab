// The built editor in a real X session (the virtual display of xvfb-run, openbox as its window
// manager), driven by keys sent with xdotool as a user types them: a page with faults of its style
// element and style attribute and of its accessibility is validated (F6 in the default mode, Alt+4
// in Accessibility mode); Alt+Right brings the CSS tab or the Accessibility tab forward; Shift+F9,
// Tab, Down and Enter choose the tab's first message and jump to it, and Next Message (Alt+Down)
// goes on to the next, each jump putting the caret at its fault. A script's syntax fault is listed
// and a double-click on it goes to it; a message group turned on in the Options menu adds its
// messages to F6, and turned off takes them away. After each jump a marker is
// typed where the caret is; Ctrl+S writes the page, and the markers' places are the messages'
// places, in the tab's order.
//
// Every wait is for an event: a window appearing (xdotool search --sync), the file's folder
// changing; the limits only stop a test that went wrong. Keys sent after F6 wait in the display's
// queue until the validation (which runs in the window's own thread) has ended. Without a display,
// openbox or xdotool the test skips, saying why. QMV_SHOTS names a folder for pictures of the tabs.
#include "MessageTabsPage.h"
#include "EditorSessionTest.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QTest>

#include <algorithm>

#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const Page = mwtest::MessageTabsPage;

using xsession::run;

class MessageTabsX : public xsession::EditorSessionTest {
protected:
    // Each key once the one before has had its effect on a loaded machine.
    MessageTabsX() { keyDelayMs = 150; }
    // Starts the editor on the page; the main window's id once it shows.
    QString start(const std::string& name) { return EditorSessionTest::start(name, Page); }
    void shoot(const char* name)
    {
        if (const QByteArray shots = qgetenv("QMV_SHOTS"); !shots.isEmpty())
            run("import", {QStringLiteral("-window"), QStringLiteral("root"),
                           QString::fromUtf8(shots) + u'/' + QString::fromLatin1(name)});
    }
    // Where to click on the first message of the results tab shown (in the window's own
    // coordinates): the row of the lowest bright red square in the window's lower half, the type
    // icon of an error's row, once one shows below the tabs' own red squares (the Errors tab's
    // icon shows as soon as the page is validated); (-1, -1) when none showed in time.
    QPoint messageRow(const QString& window)
    {
        const QString picture = QString::fromStdString(box.sandbox.path("home")) + QStringLiteral("/../window.png");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < LimitMs) {
            run("import", {QStringLiteral("-window"), window, picture});
            const QImage image(picture);
            int highest = -1, lowest = -1, left = -1;
            for (int y = image.height() / 2; y < image.height(); ++y)
                for (int x = 0; x < image.width() / 4; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() >= 200 && c.green() <= 60 && c.blue() <= 60) {
                        if (highest < 0) highest = y;
                        lowest = y;
                        left = left < 0 ? x : std::min(left, x);
                    }
                }
            // Right of the icon, over the row's type and line.
            if (lowest - highest > 15) return {left + 60, lowest - 3};
            QTest::qWait(250);
        }
        return {-1, -1};
    }
    // Ctrl+S, then the file's text once the saving has changed it.
    std::string save()
    {
        return saveUntil([](const std::string& now) { return now != Page; });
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
        // Results (w/Keyboard Focus) puts the keys on the tabs; Tab goes into the tab's list, Home on
        // its first node (a category) wherever the list's current row was left; Down is its first
        // message, and Enter jumps to it.
        steps << QStringLiteral("shift+F9") << QStringLiteral("Tab") << QStringLiteral("Home") << QStringLiteral("Down")
              << QStringLiteral("Return");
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

// A page whose script has a syntax fault: F6 lists the script's message in the Errors tab, and a
// double-click on it puts the caret where the fault is (before the ";" the ")" is missing
// before), from wherever the caret was.
TEST_F(MessageTabsX, AScriptsSyntaxFaultIsListedAndADoubleClickGoesToIt)
{
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Script</title></head>\n<body>\n"
                             "<p>one</p>\n<script>\nlet a = 1;\nlet b = (2;\n</script>\n</body>\n</html>\n";
    const QString window = EditorSessionTest::start("script.html", page);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    // F6 goes to the first error itself: the caret is put back at the start before the click.
    keys({QStringLiteral("F6"), QStringLiteral("ctrl+Home"), QStringLiteral("alt+Right")});
    const QPoint row = messageRow(window);
    ASSERT_GE(row.y(), 0) << "no message row showed in the Errors tab";
    shoot("script-message.png");
    run("xdotool", {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(row.x()),
                    QString::number(row.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                    QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    type(QStringLiteral("@1@"));
    const std::string saved = saveUntil([](const std::string& now) { return now.find("@1@") != std::string::npos; });
    EXPECT_EQ(linesOf(saved, {"@1@"}), std::vector<int>{8}) << saved;
    EXPECT_NE(saved.find("let b = (2@1@;"), std::string::npos) << saved;
}

// A group of messages turned on in Options > Validator Engine Options adds its messages to the next
// F6, and turned off again takes them away: a password form sent over http is an error of the
// Security group alone. F6 puts the caret at the first error when there is one; a marker typed
// after it and saved says where the caret went (and is undone before the next F6).
TEST_F(MessageTabsX, AGroupTurnedOnAddsItsMessagesToF6AndOffTakesThemAway)
{
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Log in</title></head>\n<body>\n"
                             "<form action=\"http://example.org/login\" method=\"post\">\n"
                             "<label>Password <input type=\"password\" name=\"p\"></label>\n"
                             "</form>\n</body>\n</html>\n";
    const QString window = EditorSessionTest::start("login.html", page);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const struct {
        bool toggle;   // Options > Validator Engine Options > Enable Security Messages first
        int line;      // where the caret is after F6
        const char* at;
    } steps[] = {
        {false, 1, "<!DOCTYPE"},
        {true, 5, "<form"},
        {true, 1, "<!DOCTYPE"},
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(++n);
        if (step.toggle)
            run("xdotool", {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                            QStringLiteral("300"), QStringLiteral("alt+o"), QStringLiteral("v"), QStringLiteral("s")});
        keys({QStringLiteral("ctrl+Home"), QStringLiteral("F6")});
        const std::string marker = "@" + std::to_string(n) + "@";
        type(QString::fromStdString(marker));
        const std::string saved =
            saveUntil([&marker](const std::string& now) { return now.find(marker) != std::string::npos; });
        EXPECT_EQ(linesOf(saved, {marker}), std::vector<int>{step.line}) << saved;
        EXPECT_NE(saved.find(marker + step.at), std::string::npos) << saved;
        shoot(("group-" + std::to_string(n) + ".png").c_str());
        keys({QStringLiteral("ctrl+z"), QStringLiteral("ctrl+z"), QStringLiteral("ctrl+z")});
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
