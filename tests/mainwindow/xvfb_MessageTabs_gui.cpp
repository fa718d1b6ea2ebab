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
#include "EditorSessionTest.h"

#include <QCoreApplication>
#include <QStringList>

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
