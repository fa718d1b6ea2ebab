// The main window's status bar offscreen on a fake clock: the hold rule of coloured messages,
// literal and markup texts, colours, caption, update notices, the debug echo, the result counts
// from the spy engine, the state panels with a real edit view, clicks and the caret throttle.
#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "../engine/EngineTestSupport.h"
#include "KyDynLib.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyResultsViews.h"
#include "KyWide.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "qxespy.h"

#include "KyStatusBar.h"
#include "TResultsWindow.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <fstream>
#include <sstream>

namespace {

using coretest::u8;

std::string text(const QString& s) { return s.toStdString(); }

// Runs the bar in a real window with a sandboxed program record and a clock that moves only when a
// test advances it. The sandbox and the clock are declared before the window, so they outlive the
// bar that the window owns.
class StatusBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        prg = &sandbox.make();
        // The bar leaves its state panels alone while this is 0, so every test of those panels
        // depends on it.
        prg->runtime.startupComplete = 1;
        bar = new KyStatusBar(&window);
        // The main window takes ownership of the bar here, which is why the fixture has no delete.
        window.setStatusBar(bar);
        window.resize(800, 300);
        window.show();
    }
    // The message panel's markup, and what it shows as plain text.
    std::string markup() const { return text(bar->panelText(3)); }
    // Gives the text as a user would read it, with entities resolved and tags gone, where markup()
    // gives the exact string behind it.
    std::string rendered() const
    {
        QTextDocument document;
        document.setHtml(bar->panelText(3));
        return text(document.toPlainText());
    }
    // The result is 2 when a message is held back and 1 otherwise. An empty text also returns 1,
    // so 1 does not prove that the panel changed.
    int show(const char16_t* message, unsigned int flags) { return bar->setStatusBarText(message, flags); }
    // Past every hold.
    void quiet() { clock.advance(KyStatusBar::HoldMs + 1000); }

    coretest::ProgramSandbox sandbox;
    prgclass* prg = nullptr;
    KyFakeClock clock;
    QMainWindow window;
    KyStatusBar* bar = nullptr;
};

// ---- the hold rule ----

// The spy engine bound, and a document the bar reads the counts of.
class StatusBarWithEngine : public StatusBar {
protected:
    // The base set-up has to come first because it creates the bar used below. A failed ASSERT
    // here makes the test framework skip the test's body.
    void SetUp() override
    {
        StatusBar::SetUp();
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        // The spy looks its functions up in the module already loaded by engine, so binding has to
        // wait for the check above.
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        spy.reset();
        bar->activeDocument = [this] { return &record; };
    }
    // Declared before the spy so that the engine is still loaded when the spy is destroyed.
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
    fileinfoclass record{nullptr};
};

// The red message is shown at 0 ms. The green one is turned away at 1000 and again at exactly
// 2000, and gets through at 2001, so the last millisecond still belongs to the hold.
TEST_F(StatusBar, RedHoldsGreenBackForTwoSeconds)
{
    EXPECT_EQ(show(u"broken", KyStatusBar::Red), 1);
    clock.advance(1000);
    EXPECT_EQ(show(u"3 errors", KyStatusBar::Green), 2);
    EXPECT_EQ(rendered(), "broken");
    // A message that was turned away still moves this tick, but it does not prolong the hold: at
    // 2001 ms the green one is shown although its last attempt was 1 ms earlier.
    EXPECT_EQ(bar->lastStatusTextTick(), clock.now);
    clock.advance(1000);
    EXPECT_EQ(show(u"3 errors", KyStatusBar::Green), 2);
    clock.advance(1);   // 2.001 s after the red one
    EXPECT_EQ(show(u"3 errors", KyStatusBar::Green), 1);
    EXPECT_EQ(markup(), "<b><font color=\"#008000\">3 errors</font></b>");
}

TEST_F(StatusBar, GreenIsReplacedByBlueButHoldsPlainMessages)
{
    EXPECT_EQ(show(u"saved", KyStatusBar::Green), 1);
    // No time has passed since the green message, so blue replaces it inside its hold.
    EXPECT_EQ(show(u"note", KyStatusBar::Blue), 1);
    EXPECT_EQ(rendered(), "note");
    clock.advance(1500);
    // The blue note is 1500 ms old and still holds plain text back.
    EXPECT_EQ(show(u"plain", 0), 2);
    EXPECT_EQ(rendered(), "note");
    // A red message is never held back, and holds the blue one that follows.
    EXPECT_EQ(show(u"failed", KyStatusBar::Red), 1);
    // The clock has not moved since the red message, so even blue is refused.
    EXPECT_EQ(show(u"info", KyStatusBar::Blue), 2);
    EXPECT_EQ(rendered(), "failed");
}

TEST_F(StatusBar, ClearWithinTheHoldIsIgnored)
{
    show(u"done", KyStatusBar::Green);
    // A clear obeys the hold like a weaker message: it returns 2 and the text stays.
    EXPECT_EQ(show(nullptr, KyStatusBar::Clear), 2);
    EXPECT_EQ(rendered(), "done");
    clock.advance(KyStatusBar::HoldMs + 1);
    // With the Clear flag the text passed along is dropped and the panel ends up empty.
    EXPECT_EQ(show(u"ignored text", KyStatusBar::Clear), 1);
    EXPECT_EQ(markup(), "");
    // An empty text does nothing.
    show(u"kept", 0);
    EXPECT_EQ(show(u"", 0), 1);
    EXPECT_EQ(show(nullptr, 0), 1);
    EXPECT_EQ(rendered(), "kept");
}

// ---- texts and colours ----

TEST_F(StatusBar, TextsShowLiterallyUnlessMarkupIsAskedFor)
{
    // Without 0x20 the text is escaped; with it the tags are stripped and their content kept. In
    // the link row the > inside the quoted title does not end the tag, so just "link" remains.
    // Three line breaks in a row become one space.
    const struct {
        const char16_t* text;
        unsigned int flags;
        const char* markup;
        const char* shown;
    } cases[] = {
        {u"a < b & c", 0, "a &lt; b &amp; c", "a < b & c"},
        {u"a < b & c", 0x4, "<b><font color=\"#008000\">a &lt; b &amp; c</font></b>", "a < b & c"},
        {u"<b>x</b>", 0x28, "<b><font color=\"#000080\">x</font></b>", "x"},
        {u"<b>x</b>", 0, "&lt;b&gt;x&lt;/b&gt;", "<b>x</b>"},
        {u"<a title=\"1>0\">link</a>", 0x20, "link", "link"},
        {u"one\n\n\ntwo", 0, "one two", "one two"},
        {u"x > y", 0x2, "<b><font color=\"#FF0000\">x &gt; y</font></b>", "x > y"},
        {u"plain", 0, "plain", "plain"},
    };
    for (const auto& c : cases) {
        // Some rows are coloured and would hold back the row after them.
        quiet();
        EXPECT_EQ(show(c.text, c.flags), 1) << KyWide::toUtf8(c.text);
        EXPECT_EQ(markup(), c.markup) << KyWide::toUtf8(c.text);
        EXPECT_EQ(rendered(), c.shown) << KyWide::toUtf8(c.text);
    }
    // The colour markup renders bold.
    quiet();
    show(u"<b>x</b>", 0x28);
    QTextDocument document;
    document.setHtml(bar->panelText(3));
    // The tags around x were stripped, so the bold weight read from the first fragment comes from
    // the colour markup the bar adds itself.
    EXPECT_EQ(document.firstBlock().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(document.firstBlock().begin().fragment().charFormat().foreground().color(), QColor(0x000080));
}

TEST_F(StatusBar, DarkStylesUseLighterColours)
{
    // Styles 1, 2 and 3 share the lighter colours, while 0 and 4 share the darker ones, so the
    // choice is not a simple "anything but 0".
    const struct {
        int style;
        const char* red;
        const char* green;
        const char* blue;
    } cases[] = {{0, "#FF0000", "#008000", "#000080"},
                 {1, "#FFCCCC", "#80FF80", "#00BFFF"},
                 {2, "#FFCCCC", "#80FF80", "#00BFFF"},
                 {3, "#FFCCCC", "#80FF80", "#00BFFF"},
                 {4, "#FF0000", "#008000", "#000080"}};
    for (const auto& c : cases) {
        // The bar is not rebuilt between the rows, so the style has to be read anew for each
        // message.
        prg->styleInUse = c.style;
        // 0xE sets the bits of all three colours at once, and red wins.
        const std::pair<unsigned int, const char*> colours[] = {{0x2, c.red}, {0x4, c.green}, {0x8, c.blue}, {0xE, c.red}};
        for (const auto& [flags, colour] : colours) {
            // Needed within a row as well: the green message follows the red one and would
            // otherwise be held back.
            quiet();
            show(u"m", flags);
            EXPECT_EQ(markup(), std::string("<b><font color=\"") + colour + "\">m</font></b>") << c.style << " " << flags;
        }
    }
}

TEST_F(StatusBar, CaptionFlagAlsoSetsTheWindowCaption)
{
    // 0x104 joins the caption flag 0x100 with green. The caption gets the plain text with the line
    // break turned into a space, without the colour markup.
    show(u"Loading\nsettings", 0x104);
    EXPECT_EQ(text(window.windowTitle()), "Loading settings");
    EXPECT_EQ(rendered(), "Loading settings");
    // The frame may take the caption itself.
    std::string taken;
    // Once this function is set it replaces the direct write to the window title, which therefore
    // still reads "Loading settings" at the end.
    bar->setCaption = [&](const QString& caption) { taken = text(caption); };
    quiet();
    // 0x120 adds the markup flag to the caption flag, so the italic tags are removed before the
    // caption is handed over.
    show(u"<i>Ready</i>", 0x120);
    EXPECT_EQ(taken, "Ready");
    EXPECT_EQ(text(window.windowTitle()), "Loading settings");
}

TEST_F(StatusBar, UpdateNoticeOpensItsBoxOncePerTextAndAgainAfter21Days)
{
    interfaceclass& settings = *prg->interfaceRecord;
    show(u"Version 22.1 is available.", 0xC0);
    // The same text on the same day must not open a second box. The memory of it lives in the
    // settings record, as the checks below show.
    show(u"Version 22.1 is available.", 0xC0);
    ASSERT_EQ(sandbox.boxes.count(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: New Update Notification");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Version 22.1 is available.");
    EXPECT_EQ(sandbox.boxes.boxes[0].flags, MB_ICONINFORMATION | MB_SETFOREGROUND);
    EXPECT_EQ(u8(settings.quickUpdateCheckLastMessage), "Version 22.1 is available.");
    EXPECT_EQ(settings.quickUpdateCheckLastMessageDays, prgclass::dayNumber(clock.date));

    clock.date.wDay = 21;   // 20 days later
    // 20 days is still inside the waiting time, and the box stays away.
    show(u"Version 22.1 is available.", 0xC0);
    EXPECT_EQ(sandbox.boxes.count(), 1u);
    clock.date.wDay = 22;   // 21 days later
    // 22 - 1 makes 21 days, which is enough: the limit itself counts as elapsed. The day is then
    // stored again, so the wait restarts from here.
    show(u"Version 22.1 is available.", 0xC0);
    EXPECT_EQ(sandbox.boxes.count(), 2u);
    EXPECT_EQ(settings.quickUpdateCheckLastMessageDays, prgclass::dayNumber(clock.date));

    // Without 0x80 the text is only remembered; another text then opens the box again.
    show(u"Version 22.2 is available.", 0x40);
    EXPECT_EQ(sandbox.boxes.count(), 2u);
    EXPECT_EQ(u8(settings.quickUpdateCheckLastMessage), "Version 22.2 is available.");
    // Version 22.1 was announced before, but just the latest text is remembered. Version 22.2 has
    // displaced it, so it counts as new and opens the box without any days passing.
    show(u"Version 22.1 is available.", 0xC0);
    EXPECT_EQ(sandbox.boxes.count(), 3u);
}

TEST_F(StatusBar, ColouredAndBeepingMessagesAreEchoedInTheDebugLog)
{
    prg->flags |= GlobalConfigClass::FlagDebugLog;
    int beeps = 0;
    // Replaces the sound with a counter, so the test can tell that one of the four messages
    // beeped.
    bar->beep = [&] { ++beeps; };
    show(u"plain", 0);
    // The control character is missing from the logged line, which reads "saved file". The space
    // after it also ends the hexadecimal escape in the literal.
    show(u"saved\x01 file", 0x4);
    quiet();
    show(u"ding", 0x10);
    quiet();
    // An empty text carries no message, so this call adds no beep either.
    show(u"", 0x2);
    prg->flags &= ~GlobalConfigClass::FlagDebugLog;
    std::ifstream in(KyWide::toUtf8(prg->getDebugLogFilename().c_str()));
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str().find("plain"), std::string::npos);
    // The flags are logged in decimal: 4 for the green message here, and 16 for the one sent with
    // 0x10 below.
    EXPECT_NE(log.str().find("(Editor): TQMVQEForm::setStatusBarText(): saved file, flags: 4\r\n"), std::string::npos)
        << log.str();
    EXPECT_NE(log.str().find("TQMVQEForm::setStatusBarText(): ding, flags: 16\r\n"), std::string::npos);
    EXPECT_EQ(beeps, 1);
}

// ---- result counts ----

TEST_F(StatusBarWithEngine, ResultCountsComeFromTheEngineInGreen)
{

    show(u"old", 0);
    // The record has no result yet, so "old" is wiped and no line of zeros is written.
    bar->updateStatusBarText();   // no result: the panel is cleared
    EXPECT_EQ(markup(), "");

    // A count of exactly 1 takes the singular and 0 takes the plural. The 5000000000 comments do
    // not fit in 32 bits, so the line is right only if the count stays 64 bits wide all the way.
    const struct {
        int64_t errors, warnings, messages, comments;
        const char* line;
    } cases[] = {{1, 0, 2, 1, "1 error, 0 warnings, 2 messages, 1 comment."},
                 {1, 0, 3, 0, "1 error, 0 warnings, 3 messages, 0 comments."},
                 {0, 1, 1, 5000000000, "0 errors, 1 warning, 1 message, 5000000000 comments."}};
    record.results = 777;   // a scripted handle: the engine never made it
    for (const auto& c : cases) {
        quiet();
        // Scripts the spy's answer for one count; the four calls together supply the whole line
        // the bar builds.
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntErrors, c.errors, 1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntWarnings, c.warnings, 1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntTypeMessages, c.messages, 1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntComments, c.comments, 1);
        bar->updateStatusBarText();
        EXPECT_EQ(markup(), std::string("<b><font color=\"#008000\">") + c.line + "</font></b>");
    }
    // Takes the made-up handle away before the record is destroyed, as the engine knows no result
    // by that number.
    record.results = -1;
}

TEST_F(StatusBar, WithTheLinksSheetActiveTheLinkSummaryShowsInstead)
{
    // The window is not handed to the bar, yet the bar reacts to its active sheet below, so it
    // must exist before the first update.
    TResultsWindow results;
    fileinfoclass record(nullptr);
    bar->activeDocument = [&] { return &record; };
    std::vector<fileinfoclass*> summaries;
    bar->linksSummary = [&](fileinfoclass* document) { summaries.push_back(document); };
    show(u"kept", 0);
    results.views.setActiveSheet(KyResultsViews::LinksSheet);
    bar->updateStatusBarText();
    // The summary function gets the active document, and the bar leaves its own panel untouched in
    // that case.
    EXPECT_EQ(summaries, std::vector<fileinfoclass*>{&record});
    EXPECT_EQ(rendered(), "kept");
    results.views.setActiveSheet(KyResultsViews::MainSheet);
    bar->updateStatusBarText();
    // Back on the main sheet the summary is not called again. The document has no result, so the
    // panel is cleared as usual.
    EXPECT_EQ(summaries.size(), 1u);
    EXPECT_EQ(markup(), "");
}

// ---- painting ----

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    // The filter sees events before the widget does. Qt drops a filter object when it is
    // destroyed, so a counter on the stack needs no removal.
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false passes the event on; returning true would swallow the paint being
        // counted.
        return false;
    }
};

TEST_F(StatusBar, MessagesInQuickSuccessionPaintOnceAtOnceAndTheRestLater)
{
    // A window that is not exposed gets no paint events, and the counts below would stay at zero.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Works off the paints left over from showing the window, so the counter starts from a quiet
    // state.
    QCoreApplication::processEvents();
    // Moves past the pause since any earlier message, which entitles the first one below to paint
    // immediately.
    clock.advance(KyStatusBar::PaintEveryMs);
    PaintCounter counter(bar->panel(3));
    show(u"Opened a.html", 0);
    // Read before the event loop can run, so the count contains immediate paints and nothing else.
    const int first = counter.paints;
    show(u"Opened b.html", 0);
    show(u"Opened c.html", 0);
    const int afterThree = counter.paints;
    // Every text is there at once, painted or not.
    EXPECT_EQ(rendered(), "Opened c.html");
    EXPECT_EQ(first, 1);
    // The second and third messages arrive at the same clock time as the first, so they change the
    // text but leave the painting to the event loop.
    EXPECT_EQ(afterThree, 1);
    // The event loop paints the latest one; after the pause the next message paints at once again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints >= 2; }));
    clock.advance(KyStatusBar::PaintEveryMs);
    // The event loop may have painted more than twice by now, so the next check is relative to
    // this count.
    const int settled = counter.paints;
    show(u"Opened d.html", 0);
    EXPECT_EQ(counter.paints, settled + 1);
}

// While paints are held (a run of opens) the label keeps its text and the latest message waits
// beside it; the hold's end, or a flush before a dialog, puts that one message on the label.
TEST_F(StatusBar, HeldMessagesReachTheLabelOnceWhenTheHoldEnds)
{
    show(u"Before the run", 0);
    // Starting the hold returns false here, and ending it below returns true.
    EXPECT_FALSE(bar->holdPaints(true));
    show(u"Opened a.html", KyStatusBar::Green);
    show(u"Opened b.html", KyStatusBar::Green);
    // The label and panelText() part ways during a hold: the label keeps the old text, while
    // panelText() already answers with the waiting one.
    EXPECT_EQ(text(bar->panel(3)->text()), "Before the run");
    EXPECT_EQ(rendered(), "Opened b.html") << "the panel's text is the latest message";
    // A flush writes the waiting message but does not end the hold, as the next message stays off
    // the label again.
    bar->flushHeldText();
    EXPECT_NE(text(bar->panel(3)->text()).find("Opened b.html"), std::string::npos);
    show(u"Opened c.html", KyStatusBar::Green);
    EXPECT_EQ(text(bar->panel(3)->text()).find("Opened c.html"), std::string::npos);
    EXPECT_TRUE(bar->holdPaints(false));
    EXPECT_NE(text(bar->panel(3)->text()).find("Opened c.html"), std::string::npos);
    EXPECT_EQ(rendered(), "Opened c.html");
    // Red is used because it is never held back; a plain text would be refused here by the green
    // message just before it.
    show(u"After the run", KyStatusBar::Red);
    EXPECT_NE(text(bar->panel(3)->text()).find("After the run"), std::string::npos);
}

TEST_F(StatusBarWithEngine, TheCountsLineWaitsForTheEventLoopToPaint)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    record.results = 777;   // a scripted handle: the engine never made it
    // The other three counts are not scripted, so the check further down compares just the first
    // nine characters, "2 errors,".
    spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntErrors, 2, 1);
    QCoreApplication::processEvents();
    clock.advance(KyStatusBar::PaintEveryMs);
    PaintCounter counter(bar->panel(3));
    // The clock was moved past the pause, so an ordinary message would paint at this point. The
    // counts line waits all the same, although its text can be read immediately.
    bar->updateStatusBarText();
    EXPECT_EQ(counter.paints, 0) << "a validation's end paints its freshly filled lists once, in the event loop";
    EXPECT_EQ(rendered().substr(0, 9), "2 errors,");
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints >= 1; }));
    // Other messages paint at once again.
    clock.advance(KyStatusBar::PaintEveryMs);
    const int settled = counter.paints;
    // The counts line is green and would hold back the plain message that follows.
    quiet();
    show(u"Validating a.html...", 0);
    EXPECT_EQ(counter.paints, settled + 1);
    record.results = -1;
}

// ---- the state panels ----

TEST_F(StatusBar, PanelsAreNamedAndSizedAsTheFormSays)
{
    const char* names[] = {"StatusBar_Location", "StatusBar_INS", "StatusBar_CHANGED", "StatusBar_MainText"};
    const char* initial[] = {"1: 1", "INS", "CHANGED", "Quillmark"};
    // The first three panels have fixed widths, 200 pixels together. The last one takes what is
    // left of the 800 pixel window and is checked loosely for that reason.
    const int widths[] = {70, 40, 90};
    EXPECT_EQ(text(bar->objectName()), "HTMLStatusBar");
    for (int i = 0; i < 4; ++i) {
        // The panels have to be findable by object name from the window, and index i must mean the
        // same label both ways.
        ASSERT_EQ(window.findChild<QLabel*>(names[i]), bar->panel(i)) << names[i];
        EXPECT_EQ(text(bar->panelText(i)), initial[i]);
        if (i < 3) {
            EXPECT_EQ(bar->panel(i)->width(), widths[i]);
        }
    }
    EXPECT_GT(bar->panel(3)->width(), 300);
    EXPECT_EQ(bar->panel(3)->textFormat(), Qt::RichText);
}

TEST_F(StatusBar, ChangedPanelFollowsTheFlagsAndTheDocument)
{
    // 0x1, 0x2 and 0x20 name the text directly and ignore both booleans. 0x4 derives it from them,
    // with read-only beating unchanged. 0x80 empties the panel and wins over 0x4, as the 0x84 row
    // shows.
    const struct {
        unsigned int flags;
        bool unchanged, readOnly;
        const char* shown;
    } cases[] = {{0x1, false, false, "CHANGED"},      {0x2, false, false, "UNCHANGED"}, {0x20, false, false, "READ ONLY"},
                 {0x4, true, true, "READ ONLY"},      {0x4, true, false, "UNCHANGED"},  {0x4, false, false, "CHANGED"},
                 {0x80, false, false, ""},            {0x84, false, false, ""}};
    for (const auto& c : cases) {
        bar->updateStatusBar(c.flags, c.unchanged, c.readOnly);
        EXPECT_EQ(text(bar->panelText(2)), c.shown) << c.flags;
    }

    fileinfoclass record(nullptr);
    // The lambda reads this variable at each call, so the test can switch from no document to a
    // document later.
    fileinfoclass* active = nullptr;
    bar->activeDocument = [&] { return active; };
    // Puts a text there first; the panel is empty after the table, so an empty result from 0x40
    // would otherwise prove nothing.
    bar->updateStatusBar(0x1, false, false);
    bar->updateStatusBar(0x40, false, false);
    EXPECT_EQ(text(bar->panelText(2)), "");
    active = &record;
    bar->updateStatusBar(0x40, false, false);
    EXPECT_EQ(text(bar->panelText(2)), "UNCHANGED");
    record.editDoc->setText(u"x");
    record.editDoc->setModified(true);
    bar->updateStatusBar(0x40, false, false);
    EXPECT_EQ(text(bar->panelText(2)), "CHANGED");
    // The document is still modified, so read-only takes precedence over changed.
    record.editDoc->setReadOnly(true);
    bar->updateStatusBar(0x40, false, false);
    EXPECT_EQ(text(bar->panelText(2)), "READ ONLY");

    // A text already shown is not written again.
    bar->panel(2)->setText(QStringLiteral("untouched"));
    bar->updateStatusBar(0x20, false, false);
    EXPECT_EQ(text(bar->panelText(2)), "untouched");

    // Nothing before the first idle stage or while the program exits.
    bar->updateStatusBar(0x2, false, false);
    // The panel reads UNCHANGED from the call above, so a request for CHANGED that got through
    // would be visible.
    prg->runtime.startupComplete = 0;
    bar->updateStatusBar(0x1, false, false);
    EXPECT_EQ(text(bar->panelText(2)), "UNCHANGED");
    prg->runtime.startupComplete = 1;
    prg->runtime.exiting = 1;
    bar->updateStatusBar(0x1, false, false);
    EXPECT_EQ(text(bar->panelText(2)), "UNCHANGED");
    // Restores the flag so that the fixture is taken down in the normal running state.
    prg->runtime.exiting = 0;
}

// Adds a real edit view on a document of its own and connects the functions through which the bar
// finds the view and reports a click on the position panel.
class StatusBarWithView : public StatusBar {
protected:
    void SetUp() override
    {
        StatusBar::SetUp();
        view = new KyEditView(&window);
        // The window owns the view from here on and deletes it.
        window.setCentralWidget(view);
        view->showDocument(&document);
        bar->activeView = [this] { return view; };
        bar->goToLine = [this] { ++goToLineCalls; };
    }
    // The document is a member of this class and is destroyed before the window in the base class,
    // which still holds the view. Detaching it keeps the view from outliving the document it
    // shows.
    void TearDown() override { view->showDocument(nullptr); }
    KyEditDocument document;
    KyEditView* view = nullptr;
    int goToLineCalls = 0;
};

TEST_F(StatusBarWithView, TypingMovesTheCaretPanelAndPanelOneTogglesOverwrite)
{
    bar->updateStatusBar(0x1C, false, false);
    EXPECT_EQ(text(bar->panelText(0)), "1: 1");
    EXPECT_EQ(text(bar->panelText(1)), "INS");

    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("hello"));
    ASSERT_EQ(document.text(), u"hello");
    // The position panel was refreshed a moment ago on the unmoving clock; this steps past the
    // pause between refreshes.
    clock.advance(KyStatusBar::CaretRefreshMs);
    bar->updateStatusBar(0x10, false, false);
    // Five typed letters put the caret after offset 5, and columns count from 1, hence 6.
    EXPECT_EQ(text(bar->panelText(0)), "1: 6");

    // A right click must leave the mode alone; the same click with the left button toggles it.
    QTest::mouseClick(bar->panel(1), Qt::RightButton);
    EXPECT_EQ(text(bar->panelText(1)), "INS");
    QTest::mouseClick(bar->panel(1), Qt::LeftButton);
    EXPECT_EQ(text(bar->panelText(1)), "OVR");
    EXPECT_TRUE(view->overwriteMode());
    // Typing J at the start turns hello into Jello and not Jhello, which proves that the click
    // changed the view and not merely the panel's text.
    view->setCursorOffsetRaw(0);
    QTest::keyClicks(view, QStringLiteral("J"));
    EXPECT_EQ(document.text(), u"Jello");
    QTest::mouseClick(bar->panel(1), Qt::LeftButton);
    EXPECT_EQ(text(bar->panelText(1)), "INS");
    EXPECT_FALSE(view->overwriteMode());

    EXPECT_EQ(goToLineCalls, 0);
    QTest::mouseClick(bar->panel(0), Qt::LeftButton);
    EXPECT_EQ(goToLineCalls, 1);
    // Clicks on the last two panels neither ask for a line nor toggle the mode, as the two checks
    // below confirm.
    QTest::mouseClick(bar->panel(2), Qt::LeftButton);
    QTest::mouseClick(bar->panel(3), Qt::LeftButton);
    EXPECT_EQ(goToLineCalls, 1);
    EXPECT_EQ(text(bar->panelText(1)), "INS");
}

TEST_F(StatusBarWithView, AClickCountsForThePanelUnderItWhateverItsWidth)
{
    // At a higher DPI panel 0 is wider than its 70 design pixels: a click 100 pixels into it is
    // still panel 0, not panel 1 by the design widths.
    bar->panel(0)->setFixedWidth(140);
    // The layout applies the new width while events are processed; clicking earlier would meet the
    // old geometry.
    QApplication::processEvents();
    QTest::mouseClick(bar->panel(0), Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_EQ(goToLineCalls, 1);
    EXPECT_EQ(text(bar->panelText(1)), "INS");
    // The centre is in the bar's coordinates, so it can be tested with childAt directly but has to
    // be mapped into the panel for the click.
    const QPoint inPanelOne = bar->panel(1)->geometry().center();
    ASSERT_EQ(bar->childAt(inPanelOne), bar->panel(1));
    QTest::mouseClick(bar->panel(1), Qt::LeftButton, {}, bar->panel(1)->mapFrom(bar, inPanelOne));
    EXPECT_EQ(text(bar->panelText(1)), "OVR");
    EXPECT_EQ(goToLineCalls, 1);
}

TEST_F(StatusBarWithView, CaretRefreshesAtMostEvery500MsAndIdleCatchesUp)
{
    document.setText(u"first\nsecond\nthird");
    int onlyLine = 0;
    bar->caretOnOnlyLine = [&] { ++onlyLine; };
    view->setCursorOffsetRaw(2);
    bar->updateCaretLocation();
    EXPECT_EQ(text(bar->panelText(0)), "1: 3");
    EXPECT_FALSE(bar->isCaretUpdatePending());

    // Moves 100 ms apart: none of them is shown yet.
    for (const int64_t offset : {7, 8, 14}) {
        // The three steps bring the clock to 300 ms after the shown position. Each move is merely
        // marked as pending.
        clock.advance(100);
        view->setCursorOffsetRaw(offset);
        bar->updateCaretLocation();
        EXPECT_EQ(text(bar->panelText(0)), "1: 3");
        EXPECT_TRUE(bar->isCaretUpdatePending());
    }
    // Being too early does not drop the pending update; it is still there for the next call.
    bar->catchUpCaretLocation();   // still within 500 ms
    EXPECT_EQ(text(bar->panelText(0)), "1: 3");
    // 300 + 200 makes exactly 500 ms, which is enough, and the caret's latest place is shown while
    // the two in between are skipped.
    clock.advance(200);
    bar->catchUpCaretLocation();
    EXPECT_EQ(text(bar->panelText(0)), "3: 2");
    EXPECT_FALSE(bar->isCaretUpdatePending());
    EXPECT_EQ(onlyLine, 0);

    // Nothing pending: the idle call does nothing.
    view->setCursorOffsetRaw(0);
    clock.advance(1000);
    bar->catchUpCaretLocation();
    EXPECT_EQ(text(bar->panelText(0)), "3: 2");

    // A one-line document reports its caret on the only line; no document, no position.
    document.setText(u"one");
    // The last refresh is 1000 ms back, so this one is shown directly and reports the single line
    // once.
    bar->updateCaretLocation();
    EXPECT_EQ(text(bar->panelText(0)), "1: 1");
    EXPECT_EQ(onlyLine, 1);
    view->showDocument(nullptr);
    // Rules out the throttle, so the emptied panel is the result of the missing document.
    clock.advance(1000);
    bar->updateCaretLocation();
    EXPECT_EQ(text(bar->panelText(0)), "");
}

}  // namespace

QM_GUI_TEST_MAIN()
