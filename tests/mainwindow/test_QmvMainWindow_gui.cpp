// The editor started as qmv starts it (wWinMain with the main window): after the start-up stages
// the caption is the program's, the status bar's panels show the caret and the insert mode,
// typing goes into the document and moves the caret panel, a click on the mode panel switches it, File > Exit closes the window
// through the close query and the program ends with 0; the window is a real picture (kept as
// qmv-mainwindow.png in the test's working folder).
#include "MainWindowTestSupport.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyStatusBar.h"
#include "QMVWinMain.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QTest>

using namespace coretest;

namespace {

TEST(QmvMainWindow, StartsTypesAndExitsThroughTheCloseQuery)
{
    Sandbox sandbox;
    KyMessageBoxRecorder boxes;
    int closeQueries = 0;
    QString caption;
    std::u16string typed;
    bool grabbed = false;
    bool picture = false;
    QString firstLocation, firstMode, typedLocation, clickedMode;
    int ticksAfterTyping = 0;
    QMVGetEditorLinks().shutdown = [&closeQueries] {
        ++closeQueries;
        return true;
    };
    // Once the stages have run: type, look, and leave by the menu.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        TQMVQEForm* form = QMVQEForm;
        if (!form || !form->isVisible() || form->idleCount < 10) return;
        if (!grabbed) {
            grabbed = true;
            caption = form->windowTitle();
            firstLocation = form->HTMLStatusBar->panelText(0);
            firstMode = form->HTMLStatusBar->panelText(1);
            form->activateWindow();
            form->LMDEdit1->setFocus();
            QTest::keyClicks(form->LMDEdit1, QStringLiteral("hello"));
            typed = form->LMDEdit1->editDocument()->text();
            return;
        }
        // The caret panel follows within its refresh interval (idle passes catch it up).
        typedLocation = form->HTMLStatusBar->panelText(0);
        if (typedLocation != QStringLiteral("1: 6") && ++ticksAfterTyping < 40) return;
        QLabel* mode = form->HTMLStatusBar->panel(1);
        QTest::mouseClick(mode, Qt::LeftButton, {}, mode->rect().center());
        clickedMode = form->HTMLStatusBar->panelText(1);
        const QImage image = form->grab().toImage();
        picture = !isBlank(image);
        image.save(QStringLiteral("qmv-mainwindow.png"));
        driver.stop();
        form->actions.find(u"FileExit")->trigger();
    });
    driver.start(50);
    const int code = wWinMain(u"", u"qmv", [] {
        mwtest::useSpyEngine(*prg);
        return new TQMVQEForm();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(grabbed) << "the window came up";
    EXPECT_EQ(caption, QStringLiteral("[Untitled] - Quillmark Orvane 2022")) << "the empty panes' placeholder";
    EXPECT_EQ(u8(typed), "hello");
    EXPECT_EQ(firstLocation, QStringLiteral("1: 1"));
    EXPECT_EQ(firstMode, QStringLiteral("INS"));
    EXPECT_EQ(typedLocation, QStringLiteral("1: 6"));
    EXPECT_EQ(clickedMode, QStringLiteral("OVR"));
    EXPECT_TRUE(picture);
    EXPECT_EQ(closeQueries, 1);
    EXPECT_EQ(QMVQEForm, nullptr);
    for (const auto& box : boxes.boxes) ADD_FAILURE() << "box: " << u8(box.caption) << ": " << u8(box.text);
    QMVResetEditorLinks();
}

}  // namespace

QM_GUI_TEST_MAIN()
