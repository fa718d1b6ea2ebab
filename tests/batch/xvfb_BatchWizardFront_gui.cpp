// The built editor's Batch Wizard in a real X session (xvfb-run, openbox), driven by keys as a user
// presses them: after its file dialog (cancelled, and with a file picked) and its folder dialog the
// wizard is the active window and lies above the main window, and the next keys reach it.
#include "../mainwindow/QmvProgramSupport.h"
#include "../mainwindow/XSessionSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <fstream>
#include <string>

namespace {

using namespace xsession;

class BatchWizardFrontX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
        box.sandbox.env.set("QT_QPA_PLATFORM", "xcb");
        ASSERT_TRUE(wm.start()) << "openbox did not start";
    }
    void TearDown() override
    {
        if (editor.state() == QProcess::NotRunning) return;
        editor.kill();
        editor.waitForFinished();
    }
    // The wizard is active and above the main window.
    void expectInFront(const QString& main, const QString& wizard, ActiveWindowSpy& active)
    {
        ASSERT_TRUE(active.waitFor(wizard)) << "the wizard is not active again: " << active.last.toStdString();
        const QStringList order = stackingOrder();
        ASSERT_TRUE(order.contains(main) && order.contains(wizard)) << order.join(u' ').toStdString();
        EXPECT_GT(order.indexOf(wizard), order.indexOf(main)) << "the main window covers the wizard";
    }

    qmvtest::ProcessSandbox box;
    WindowManager wm;
    QProcess editor;
};

TEST_F(BatchWizardFrontX, TheWizardStaysInFrontAfterItsFileAndFolderDialogs)
{
    const std::string home = box.sandbox.path("home");
    const std::string page = home + "/page.html";
    std::ofstream(page) << "<p>page</p>\n";
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(QStringLiteral(QMV_PROGRAM), {QStringLiteral("-quietstart"), QString::fromStdString(page)});
    ASSERT_TRUE(editor.waitForStarted());
    const QString main = showingWindow(QStringLiteral("page.html"));
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";
    activate(main);

    QString wizard;
    {
        ActiveWindowSpy active;
        keys({QStringLiteral("F2")});
        wizard = showingWindow(QStringLiteral("Batch Wizard - "));
        ASSERT_FALSE(wizard.isEmpty()) << "the Batch Wizard did not show";
        expectInFront(main, wizard, active);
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
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ActiveWindowSpy active;
        keys({QString::fromLatin1(step.open)});
        const QString dialog = showingWindow(QString::fromLatin1(step.title));
        ASSERT_FALSE(dialog.isEmpty()) << "the dialog did not show";
        // On a loaded machine the window manager may not focus a new window by itself; the user's
        // click does. Where the keys go after the dialog is what is tested.
        bool focused = active.waitFor(dialog, 5000);
        if (!focused) {
            activate(dialog);
            focused = active.waitFor(dialog);
        }
        ASSERT_TRUE(focused) << "the dialog did not become active: " << active.last.toStdString();
        if (!step.typed.isEmpty()) run("xdotool", {QStringLiteral("type"), step.typed});
        keys({QString::fromLatin1(step.close)});
        expectInFront(main, wizard, active);
    }
    // The keys go on to the wizard: its file dialog opens again.
    ActiveWindowSpy active;
    keys({QStringLiteral("ctrl+f")});
    const QString again = showingWindow(QStringLiteral("^Select File Targets to Add$"));
    ASSERT_FALSE(again.isEmpty());
    if (!active.waitFor(again, 5000)) activate(again);
    keys({QStringLiteral("Escape")});
    expectInFront(main, wizard, active);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
