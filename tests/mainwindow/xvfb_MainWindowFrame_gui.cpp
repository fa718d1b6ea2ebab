// The main window in a real X session (the virtual display of xvfb-run, openbox managing the
// windows), driven by keys and clicks that xdotool sends as a user makes them: F8 and the browser
// panel's Options menu with the browser on the Preview or Browser tab, the checks of
// View > Toolbars, and the window restored at a stored place beyond the screen. The browser control
// is a recording one; what is read back is the main tab row's index, the sheet holding the browser
// panel and its dock side.
//
// Every wait is for an event: the key's release reaching the application, a menu showing, the
// window manager framing the window; the limits only stop a test that went wrong. Without a display,
// openbox or xdotool the tests skip, saying why.
#include "BrowserTestSupport.h"
#include "DocumentTabsTestSupport.h"

#include "StrStoreEx.h"
#include "interfaceclass.h"

#include "KyBrowserFeature.h"
#include "KyBrowserPanel.h"
#include "KyFileFeature.h"
#include "KyWindowHelpers.h"
#include "XSessionSupport.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int LimitMs = 60000;

QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Runs a tool to its end; its standard output, trimmed.
QString run(const char* name, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(tool(name), arguments);
    if (!process.waitForFinished(LimitMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// openbox for the whole program, ready once it has put its check window on the root window. Empty
// when the tests cannot run: why.
QString sessionMissing;

class WindowManager : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QLatin1String("xcb")) {
            sessionMissing = QStringLiteral("no X display: run under xvfb-run with QT_QPA_PLATFORM=xcb");
            return;
        }
        for (const char* name : {"openbox", "xdotool", "xprop", "stdbuf"})
            if (tool(name).isEmpty()) {
                sessionMissing = QString::fromLatin1(name) + QStringLiteral(" is not installed (scripts/setup installs it)");
                return;
            }
        QProcess watch;
        // xprop's lines to a pipe are otherwise held back until it ends.
        watch.start(tool("stdbuf"), {QStringLiteral("-oL"), tool("xprop"), QStringLiteral("-root"), QStringLiteral("-spy")});
        watch.waitForStarted();
        wm.start(tool("openbox"), {QStringLiteral("--sm-disable")});
        bool up = wm.waitForStarted();
        bool seen = false;
        while (up && !seen && watch.waitForReadyRead(LimitMs))
            while (watch.canReadLine()) {
                // Every line is read: one left unread keeps canReadLine true for ever.
                const bool check = watch.readLine().startsWith("_NET_SUPPORTING_WM_CHECK(WINDOW)");
                seen = seen || check;
            }
        watch.kill();
        watch.waitForFinished();
        if (!seen) sessionMissing = QStringLiteral("openbox did not start");
    }
    void TearDown() override
    {
        if (wm.state() == QProcess::NotRunning) return;
        wm.terminate();
        if (!wm.waitForFinished(LimitMs)) wm.kill();
    }

private:
    QProcess wm;
};

const auto* const session = ::testing::AddGlobalTestEnvironment(new WindowManager);

// The keys released in the application (a key's release comes after its press was handled).
class KeyReleases : public QObject {
public:
    KeyReleases() { qApp->installEventFilter(this); }
    ~KeyReleases() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) keys.insert(static_cast<QKeyEvent*>(event)->key());
        return false;
    }
    std::set<int> keys;
};

// Steps carried out one after another by a timer, inside whichever event loop runs then (an open
// menu runs its own): each step acts once, then waits for its condition before the next one acts.
// A step that waits beyond the limit (many times what a loaded machine needs) ends the script
// with a failure, its menus closed.
class Script {
public:
    Script& then(std::string what, std::function<void()> act, std::function<bool()> until = {})
    {
        steps.push_back({std::move(what), std::move(act), std::move(until)});
        return *this;
    }
    Script& waitFor(std::string what, std::function<bool()> until) { return then(std::move(what), [] {}, std::move(until)); }
    void run()
    {
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [this] { advance(); });
        tick.start(10);
        while (next < steps.size()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        tick.stop();
        steps.clear();
        next = 0;
    }

private:
    struct Step {
        std::string what;
        std::function<void()> act;
        std::function<bool()> until;
        bool acted = false;
        QElapsedTimer since = {};
    };
    static constexpr qint64 StepLimitMs = 20000;
    void advance()
    {
        if (busy) return;
        busy = true;
        while (next < steps.size()) {
            Step& step = steps[next];
            if (!step.acted) {
                step.acted = true;
                step.since.start();
                step.act();
            }
            if (step.until && !step.until()) {
                if (step.since.elapsed() > StepLimitMs) {
                    ADD_FAILURE() << "no end to: " << step.what;
                    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                    next = steps.size();
                }
                break;
            }
            ++next;
        }
        busy = false;
    }
    std::vector<Step> steps;
    size_t next = 0;
    bool busy = false;
};

class MainWindowFrameX : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        if (!sessionMissing.isEmpty()) GTEST_SKIP() << sessionMissing.toStdString();
        interfaceclass& ui = *program->interfaceRecord;
        // The tips a first use shows would take the keys.
        ui.tipFlags |= interfaceclass::TipFlagsIntegratedBrowser | interfaceclass::TipFlagsBrowserDocking;
        ui.flags2 &= ~interfaceclass::Flags2AutoRefresh;
        program->runtime.flags |= volatileclass::FlagQuietStart;
    }
    // The window on one document, shown and active, its start-up passed.
    void start()
    {
        storeLastOpenFiles({{writeDocument("page.html", "<p>page</p>"), -1}});
        form = std::make_unique<TQMVQEForm>();
        form->resize(1200, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        idle(1);
        ASSERT_TRUE(program->runtime.startupComplete);
        activate();
        script.run();
    }
    void activate()
    {
        script.then("activate the window",
                    [this] {
                        run("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                        QString::number(form->winId())});
                    },
                    [this] { return form->isActiveWindow(); });
    }
    // The keys (xdotool's names) pressed; done once the last one's release reached the application.
    void key(const QString& names, int last)
    {
        script.then("keys " + names.toStdString(),
                    [this, names] {
                        released.keys.clear();
                        run("xdotool", {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), names});
                    },
                    [this, last] { return released.keys.count(last) > 0; });
    }
    void letter(char letter) { key(QString(QChar(letter)), Qt::Key_A + (letter - 'a')); }
    QMenu* menuOf(const char16_t* item) const { return form->commands().find(item)->menu(); }
    static bool shows(QMenu* menu) { return menu && menu->isVisible(); }
    void waitForMenu(const char16_t* item)
    {
        script.waitFor("menu " + coretest::u8(item), [this, item] { return shows(menuOf(item)); });
    }
    void waitForNoMenu()
    {
        script.waitFor("the menus closed", [] { return !QApplication::activePopupWidget(); });
    }
    QToolButton* optionsButton() const
    {
        QToolBar* bar = form->features.browser->panel().WBToolbar;
        return qobject_cast<QToolButton*>(bar->widgetForAction(form->commands().find(u"WBOptions")));
    }
    // The panel made wide and high enough for its toolbar, as a user drags its edges.
    void widenBrowser()
    {
        form->resizeDocks({form->WebBrowserPanelSPX}, {600}, Qt::Horizontal);
        form->resizeDocks({form->WebBrowserPanelSPX}, {500}, Qt::Vertical);
    }
    // A click on the browser panel's Options button; its menu showing.
    void openBrowserOptions()
    {
        script.then("Options clicked",
                    [this] {
                        QToolButton* button = optionsButton();
                        EXPECT_TRUE(button && button->isVisible()) << "the Options button does not show";
                        if (!button) return;
                        const QPoint at = button->mapToGlobal(button->rect().center());
                        run("xdotool", {QStringLiteral("mousemove"), QString::number(at.x()),
                                        QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
                    },
                    [this] { return optionsButton() && shows(optionsButton()->menu()); });
    }
    // Options > the items of those letters ("q" opens Quick Dock), the menus closed after.
    void browserOption(const char* letters)
    {
        openBrowserOptions();
        for (const char* at = letters; *at; ++at) {
            letter(*at);
            if (*at == 'q') waitForMenu(u"WBOptionsQuickDockSubmenu");
        }
        waitForNoMenu();
    }
    void checkNow(std::function<void()> checks) { script.then("checks", std::move(checks)); }
    int mainTab() const { return form->MainTabControl->currentIndex(); }
    bool onSheet(int sheet) const
    {
        return form->WebBrowserPanelSPX->parentWidget() == form->MainPageControl->widget(sheet)
               && form->MainPageControl->currentIndex() == sheet && form->WebBrowserPanelSPX->isVisible();
    }
    bool previewMode() const { return program->interfaceRecord->flags2 & interfaceclass::Flags2PreviewMode; }
    bool checked(const char16_t* item) const { return form->commands().find(item)->isChecked(); }
    // The Options menu's checks of the two modes, read while it shows: (Preview, Browse).
    void expectModeChecks(bool preview, bool browse)
    {
        openBrowserOptions();
        checkNow([this, preview, browse] {
            EXPECT_EQ(checked(u"WBOptionsPreview"), preview);
            EXPECT_EQ(checked(u"WBOptionsBrowse"), browse);
        });
        key(QStringLiteral("Escape"), Qt::Key_Escape);
        waitForNoMenu();
    }

    mwtest::FakeWebViews views;
    KeyReleases released;
    Script script;
};

// With the browser on the Preview tab, F8 goes between the editors and that tab; the browser stays
// on it, shown each time its tab comes back, and Quick Dock shows Tab.
TEST_F(MainWindowFrameX, F8GoesBetweenTheEditorsAndTheBrowsersTab)
{
    program->interfaceRecord->flags2 |= interfaceclass::Flags2PreviewMode;
    ASSERT_NO_FATAL_FAILURE(start());
    QDockWidget* dock = form->WebBrowserPanelSPX;
    key(QStringLiteral("F8"), Qt::Key_F8);
    checkNow([&] {
        EXPECT_TRUE(dock->isVisible());
        widenBrowser();
    });
    browserOption("qr");
    checkNow([&] { EXPECT_EQ(form->dockWidgetArea(dock), Qt::RightDockWidgetArea); });
    browserOption("qt");
    script.run();
    ASSERT_EQ(mainTab(), KyFormTabs::MainTabPreview);
    ASSERT_TRUE(onSheet(KyFormTabs::MainTabPreview));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        activate();
        key(QStringLiteral("F8"), Qt::Key_F8);
        checkNow([&] {
            EXPECT_EQ(mainTab(), KyFormTabs::MainTabEditor);
            EXPECT_EQ(form->MainPageControl->currentIndex(), KyFormTabs::MainTabEditor);
            EXPECT_FALSE(dock->isVisible());
            EXPECT_FALSE(checked(u"ViewWebBrowser"));
        });
        key(QStringLiteral("F8"), Qt::Key_F8);
        script.run();
        EXPECT_EQ(mainTab(), KyFormTabs::MainTabPreview) << "not back on the Preview tab";
        EXPECT_TRUE(onSheet(KyFormTabs::MainTabPreview));
        EXPECT_NE(form->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        EXPECT_TRUE(checked(u"ViewWebBrowser"));
    }
    openBrowserOptions();
    letter('q');
    waitForMenu(u"WBOptionsQuickDockSubmenu");
    checkNow([&] {
        EXPECT_TRUE(checked(u"WBOptionsQuickDockTab"));
        EXPECT_FALSE(checked(u"WBOptionsQuickDockRight"));
    });
    key(QStringLiteral("Escape"), Qt::Key_Escape);
    key(QStringLiteral("Escape"), Qt::Key_Escape);
    waitForNoMenu();
    script.run();
}

// The mode item of the other tab's mode, with the browser on the Browser or Preview tab, chooses
// that tab: the browser goes there and the mode is the tab's, as Options then shows.
TEST_F(MainWindowFrameX, TheOtherModeOnABrowserTabChoosesTheOtherTab)
{
    ASSERT_NO_FATAL_FAILURE(start());
    key(QStringLiteral("F8"), Qt::Key_F8);
    checkNow([&] { widenBrowser(); });
    browserOption("b");
    browserOption("qt");
    script.run();
    ASSERT_FALSE(previewMode());
    ASSERT_EQ(mainTab(), KyFormTabs::MainTabBrowser);
    ASSERT_TRUE(onSheet(KyFormTabs::MainTabBrowser));

    browserOption("p");
    script.run();
    EXPECT_EQ(mainTab(), KyFormTabs::MainTabPreview);
    EXPECT_TRUE(onSheet(KyFormTabs::MainTabPreview));
    EXPECT_TRUE(previewMode());
    expectModeChecks(true, false);

    browserOption("b");
    script.run();
    EXPECT_EQ(mainTab(), KyFormTabs::MainTabBrowser);
    EXPECT_TRUE(onSheet(KyFormTabs::MainTabBrowser));
    EXPECT_FALSE(previewMode());
    expectModeChecks(false, true);
    script.run();
}

// View > Toolbars checks All when the three toolbars show and None when none does.
TEST_F(MainWindowFrameX, ViewToolbarsChecksAllOrNone)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const struct {
        char item;   // the letter of the Toolbars item chosen
        int shown;   // toolbars shown then
        bool all;
        bool none;
    } steps[] = {
        {'a', 3, true, false},
        {'e', 2, false, false},   // the editor toolbar off
        {'n', 0, false, true},
        {'m', 1, false, false},   // the main toolbar on
        {'a', 3, true, false},
    };
    const auto openToolbars = [&] {
        // "Vie&w" clicked on the menu bar (Alt+W is a command's, Close Complete).
        script.then("View clicked", [&] {
            QMenuBar* bar = form->menuBar();
            const QPoint at = bar->mapToGlobal(bar->actionGeometry(form->commands().find(u"MainViewSubmenu")).center());
            run("xdotool", {QStringLiteral("mousemove"), QString::number(at.x()),
                            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        });
        waitForMenu(u"MainViewSubmenu");
        letter('t');
        waitForMenu(u"ViewToolbars");
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        activate();
        openToolbars();
        letter(step.item);
        waitForNoMenu();
        openToolbars();
        checkNow([&] {
            EXPECT_EQ(!form->MainToolbarSPX->isHidden() + !form->FileToolbarSPX->isHidden()
                          + !form->EditorToolbarSPX->isHidden(),
                      step.shown);
            EXPECT_EQ(checked(u"ViewToolbarsAll"), step.all);
            EXPECT_EQ(checked(u"ViewToolbarsNone"), step.none);
        });
        key(QStringLiteral("Escape"), Qt::Key_Escape);
        key(QStringLiteral("Escape"), Qt::Key_Escape);
        waitForNoMenu();
        script.run();
    }
}

// A window stored at a place beyond the screen's right and bottom edges opens wholly on the screen,
// its title bar and borders counted.
TEST_F(MainWindowFrameX, AWindowStoredBeyondTheScreenOpensWhollyOnIt)
{
    program->interfaceRecord->mainFormPosition = StrStoreEx(u"1,6,5000,5000,900,700,2,96,");
    form = std::make_unique<TQMVQEForm>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect screen = form->screen()->availableGeometry();
    // Framed by the window manager, then kept on the screen: the limit only ends a wrong wait.
    const auto placed = [&] {
        const QRect frame = form->frameGeometry();
        return frame.height() > form->height() && screen.contains(frame);
    };
    EXPECT_TRUE(mwtest::runUntil(placed, 10000))
        << "frame " << form->frameGeometry().x() << "," << form->frameGeometry().y() << " "
        << form->frameGeometry().width() << "x" << form->frameGeometry().height() << " on "
        << screen.width() << "x" << screen.height();
    EXPECT_EQ(form->size(), QSize(900, 700));
    EXPECT_EQ(form->frameGeometry().bottom(), screen.bottom()) << "at the bottom edge";
    EXPECT_EQ(form->frameGeometry().right(), screen.right()) << "at the right edge";
}

// Stored at the screen's top and nearly as large as the screen, a window opens with its frame
// wholly on the screen and at the stored place, as the X server has it (not only as the toolkit
// believes it): also when its native window was made before it was placed (as a dialog placing
// itself as it shows has), and when another framed window shows; the place read back is the one
// stored, so that it does not drift from start to start.
TEST_F(MainWindowFrameX, AWindowStoredAtTheScreensTopOpensWithItsFrameThere)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint stored(8, 0);
    const QString text = QStringLiteral("1,6,%1,%2,%3,%4,2,96,")
                             .arg(stored.x())
                             .arg(stored.y())
                             .arg(screen.width() - 10)
                             .arg(screen.height() - 10);
    const struct {
        const char* what;
        bool nativeFirst;
        bool otherShown;
    } cases[] = {{"placed, then made native", false, false},
                 {"made native, then placed", true, false},
                 {"placed with another framed window showing", false, true},
                 {"made native, then placed with another framed window showing", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget other;
        if (c.otherShown) {
            other.resize(300, 200);
            other.show();
            ASSERT_TRUE(mwtest::runUntil([&] { return other.frameGeometry().height() > other.height(); }, LimitMs))
                << "the other window was not framed";
        }
        QWidget window;
        if (c.nativeFirst) window.winId();
        ASSERT_TRUE(KyStuff::loadFormStuff(StrStoreEx(text.toStdU16String().c_str()), &window, 0));
        window.show();
        const QString id = QString::number(window.winId());
        QRect frame;
        const auto placed = [&] {
            return xsession::frameOf(id, frame) && frame.topLeft() == stored && screen.contains(frame)
                   && window.frameGeometry() == frame;
        };
        EXPECT_TRUE(mwtest::runUntil(placed, LimitMs))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << " on the server, " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " as believed, on "
            << screen.width() << "x" << screen.height();
        StrStoreEx saved;
        ASSERT_TRUE(KyStuff::saveFormStuff(saved, &window, 0));
        KyFormPlacement read;
        ASSERT_TRUE(KyStuff::readFormPlacement(saved, read));
        EXPECT_EQ(QPoint(read.left, read.top), stored) << "read back";
    }
}

}  // namespace

QM_GUI_TEST_MAIN()
