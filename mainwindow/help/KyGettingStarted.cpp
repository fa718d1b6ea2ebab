// The Getting Started dialog after start-up: its timer waits for a quiet window with the caret in
// an editor pane, then the welcome dialog offers the first steps; the user's first key or click
// gives it up.
#include "KyMessageBox.h"
#include "KyTaskDialogMBW.h"
#include "KyHelpSettings.h"
#include "interfaceclass.h"

#include "KyBatchWizardOpener.h"
#include "KyClockService.h"
#include "KyEditView.h"
#include "KyServices.h"
#include "KyWindowHelpers.h"

#include "KyFileFeature.h"
#include "KyHelpFeature.h"
#include "KyStatusBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>

#include <functional>

namespace {

// The welcome dialog's answers (custom buttons from 100) and the browser question's.
enum WelcomeAnswer {
    // The values follow the order in which showGettingStartedDialog adds its captions: the first
    // caption answers 100, the fifth, the batch wizard's, answers 104. A caption added or moved
    // there needs the same change here, or the switch runs the wrong step.
    WelcomeContinue = 100,
    WelcomeDocumentation = 101,
    WelcomeValidateUrl = 102,
    WelcomeValidateLocal = 103,
    WelcomeBatchWizard = 104
};
// These share 100 and 101 with WelcomeAnswer because each dialog numbers its own buttons. They are
// compared only with the answer to the second question, never with that of the welcome.
enum UrlAnswer { UrlIntegratedBrowser = 100, UrlOpenFromWeb = 101 };

// The main tab row's Browser tab.
constexpr int BrowserTab = 2;

// Either pointer may be null, which counts as no focus. The equality test is needed because
// isAncestorOf is false for the widget itself, and the focus may sit on the pane or on a child
// inside it.
bool hasFocusIn(const QWidget* widget, const QWidget* focus)
{
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

// Tells once of the first key or mouse button the user presses (a modifier alone is no input:
// Shift held at start asks for the welcome dialog).
class FirstInputWatch : public QObject {
public:
    explicit FirstInputWatch(std::function<void()> acted) : acted(std::move(acted)) {}
    // Installed on the application object, so it sees the events of the program's windows before
    // their receivers do. It only observes: the base class returns false, and the key or click
    // still reaches its target.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        bool input = event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
            case Qt::Key_AltGr: break;
            default: input = true;
            }
        }
        if (input && acted) {
            // The callback is moved out and the member cleared before the call. Qt can pass one
            // key press through the filter several times, as it goes from a widget to its parents,
            // and the later passes then find nothing to call.
            auto once = std::move(acted);
            acted = nullptr;
            once();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> acted;
};

}  // namespace

void KyHelpFeature::watchForFirstInput()
{
    // A second call while watching would replace a filter that is still in use, and after the user
    // has acted there is nothing left to wait for.
    if (inputWatch || userActed) return;
    inputWatch = std::make_unique<FirstInputWatch>([this] {
        userActed = true;
        // The watch starts in the first start-up stage, before the timer exists. Input that comes
        // that early finds no timer to stop; startGettingStartedTimer sees userActed later and
        // does not start one.
        if (gettingStarted) gettingStarted->stop();
        // Not from inside the filter that is calling.
        QTimer::singleShot(0, &context.frame.mainWindow(), [this] { stopWatchingInput(); });
    });
    qApp->installEventFilter(inputWatch.get());
}

// May be called repeatedly. The call queued by the first input can arrive after another path has
// already removed the filter, and then it finds inputWatch empty and does nothing.
void KyHelpFeature::stopWatchingInput()
{
    if (!inputWatch) return;
    qApp->removeEventFilter(inputWatch.get());
    inputWatch.reset();
}

void KyHelpFeature::startGettingStartedTimer()
{
    interfaceclass* settings = KyHelpSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !settings) return;
    // A first run after installation welcomes the user.
    if (KyHelpSettings::newInstall()) settings->flags5 |= interfaceclass::Flags5GettingStarted;
    // A quiet start or earlier input rules the dialog out, even with Shift held. Otherwise either
    // the setting or Shift is enough: with the setting off and Shift down the timer starts, but
    // the setting itself stays off.
    if (KyHelpSettings::quietStart() || userActed
        || (!(settings->flags5 & interfaceclass::Flags5GettingStarted) && !KyKeyState::current().isShiftDown())) {
        stopWatchingInput();
        return;
    }
    // The timer is made and connected once. A later call reuses it, so that a timeout does not run
    // GettingStartedTimer twice.
    if (!gettingStarted) {
        gettingStarted = std::make_unique<QTimer>();
        QObject::connect(gettingStarted.get(), &QTimer::timeout, &context.frame.mainWindow(),
                         [this] { GettingStartedTimer(); });
    }
    gettingStarted->setInterval(GettingStartedFirstMs);
    gettingStarted->start();
}

// Each tick ends in one of three ways: the dialog is queued and the timer stops, the last attempt
// fails and the timer stops, or the timer runs on at the longer interval.
void KyHelpFeature::GettingStartedTimer()
{
    if (context.frame.shuttingDown() || !gettingStarted) return;
    if (userActed) {
        gettingStarted->stop();
        return;
    }
    QMainWindow& window = context.frame.mainWindow();
    const QWidget* focus = QApplication::focusWidget();
    const int64_t now = KyClockService::current().milliseconds();
    const KyStatusBar* bar = context.parts.HTMLStatusBar;
    // Both ages must be reached, and without a status bar the window never counts as quiet. For
    // example, a caret refresh 2000 ms ago passes the 1500 ms limit, but a status message 3000 ms
    // ago fails the 5000 ms one, so this tick waits.
    const bool quiet = bar && now - bar->lastCaretUpdateTick() >= GettingStartedCaretQuietMs
                       && now - bar->lastStatusTextTick() >= GettingStartedStatusQuietMs;
    if (context.frame.isStartupComplete() && ContainsFocus(&window)
        && (hasFocusIn(context.parts.LMDEdit1, focus) || hasFocusIn(context.parts.LMDEdit2, focus)) && quiet) {
        // The timer stops before the dialog is queued, so that no further tick can queue a second
        // one. The input watch ends too, and the keys and clicks that answer the dialog are not
        // taken for the user starting to work.
        gettingStarted->stop();
        stopWatchingInput();
        // The welcome asks: not inside the timer's callback but as a queued call of the window's.
        QMetaObject::invokeMethod(
            &window, [this] { showGettingStartedDialog(gettingStarted.get()); }, Qt::QueuedConnection);
        return;
    }
    // The old count is compared, so the ticks numbered 0 to 22 wait and number 23, the 24th, gives
    // up. With the first at 100 ms and 23 more at 5000 ms, that is about 115 seconds after the
    // start.
    if (gettingStartedFailedTicks++ >= GettingStartedTicks - 1) {
        gettingStarted->stop();
        stopWatchingInput();
        return;
    }
    gettingStarted->setInterval(GettingStartedEveryMs);
}

// Asks the question, stores the check box and then carries out the choice. The sender is only
// handed on to the file-open command.
void KyHelpFeature::showGettingStartedDialog(QObject* sender)
{
    interfaceclass* record = KyHelpSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !record) return;
    QMainWindow& window = context.frame.mainWindow();
    interfaceclass& settings = *record;
    KyTDInfo info;
    for (const char16_t* caption : {u"&Continue using Quillmark", u"View &Getting Started Documentation",
                                    u"Validate a &URL", u"Validate a &local document",
                                    u"Validate a &website with the Batch Wizard"})
        info.addButton_Custom(caption);
    info.flags |= KyTDInfo::RemoveOK;
    info.setVerificationText(u"&Show this at startup");
    // The same flag bit carries the check box both ways: set here as its starting state, and read
    // back after the dialog returns.
    if (settings.flags5 & interfaceclass::Flags5GettingStarted) info.flags |= KyTDInfo::VerificationChecked;
    window.raise();
    const int answer = KyTaskDialogMBW(&window, u"", u"Quillmark: Welcome!", MB_ICONQUESTION | MB_SETFOREGROUND,
                                       u"What would you like to do?", &info);
    // A quit taken while the welcome waited may have ended the program's records: the answer is for
    // a program that is still running.
    if (context.frame.shuttingDown() || KyHelpSettings::interfaceRecord() != record) return;
    // Stored before the answer is looked at, so the check box counts even when the dialog is
    // closed without a choice. The bit decides whether startGettingStartedTimer offers the dialog
    // at a later start.
    if (info.flags & KyTDInfo::VerificationChecked)
        settings.flags5 |= interfaceclass::Flags5GettingStarted;
    else
        settings.flags5 &= ~interfaceclass::Flags5GettingStarted;

    auto pressF6 = [&window] {
        KyTDInfo notice;
        KyTaskDialogMBW(&window, u"", u"Quillmark: Press F6 to Validate", MB_ICONINFORMATION,
                        u"Don't forget, after the document is opened, just press F6 to validate it.", &notice);
    };
    switch (answer) {
    case WelcomeDocumentation: showHelpTopic(u"getting_started.htm"); break;
    case WelcomeValidateUrl: {
        // With the browser controls off the question is skipped, and this starting value leads
        // straight to opening from the web.
        int way = UrlOpenFromWeb;
        if (settings.flags5 & interfaceclass::Flags5BrowserControls) {
            KyTDInfo question;
            question.addButton_Custom(u"Use the integrated &web browser");
            question.addButton_Custom(u"Use 'File->Open from the We&b'");
            question.flags |= KyTDInfo::RemoveOK;
            question.setFooterInfo(u"The integrated web browser allows you to browse a website manually while checking "
                                   u"the source of each visited page.",
                                   0);
            // An answer other than the two buttons matches neither branch below, so closing the
            // question opens nothing.
            way = KyTaskDialogMBW(&window, u"", u"Quillmark: Validate a URL", MB_ICONQUESTION,
                                  u"How would you like to validate the URL?", &question);
        }
        if (way == UrlIntegratedBrowser) {
            KyTDInfo notice;
            KyTaskDialogMBW(&window,
                            u"The integrated web browser, when in browse mode instead of preview mode, lets you browse a "
                            u"website manually (page by page) while the source is checked.",
                            u"Quillmark: Switching to Browser Tab", MB_ICONINFORMATION,
                            u"The program will now switch to the 'Browser' tab to use the integrated web browser.",
                            &notice);
            // Index 2 needs at least three tabs; with fewer, the current tab stays.
            if (context.parts.MainTabControl && context.parts.MainTabControl->count() > BrowserTab)
                context.parts.MainTabControl->setCurrentIndex(BrowserTab);
        } else if (way == UrlOpenFromWeb) {
            pressF6();
            if (context.frame.isStartupComplete() && context.features.file) context.features.file->FileOpenFromTheWebClick();
        }
        break;
    }
    case WelcomeValidateLocal:
        pressF6();
        if (context.features.file) context.features.file->FileOpenClickAuxEx(sender, nullptr, nullptr, -1, 0);
        break;
    case WelcomeBatchWizard:
        if (context.frame.isStartupComplete())
            if (KyBatchWizardOpener* opener = KyGetBatchWizardOpener()) opener->showBatchWizard(0);
        break;
    default: break;
    }
}
