/*
 * Builds the main window, starts the engine load from its constructor, and then works from the
 * event loop. Just before the loop blocks, an idle pass finishes start-up once, runs queued
 * commands and looks for a quit request; a timer repeats the quit check. A quit goes through
 * close() to closeEvent, which asks the shutdown function and, once it agrees, sets the flag that
 * ends idle work and further checks. A non-zero busyCount() holds back both commands and requested
 * quits. Messages go to the status bar, a dialog or both.
 */
#include "GlobalConfigClass.h"
#include "KyTaskDialogMBW.h"
#include "QMVEditorLinks.h"
#include "QXEBinding.h"
#include "QXEEditorIds.h"
#include "StrStore.h"
#include "StrStoreEx.h"
#include "prgclass.h"

#include "KyWindowHelpers.h"
#include "ShutdownFunction.h"
#include "TQMVQEForm.h"
#include "TSplashForm.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

TQMVQEForm* QMVQEForm = nullptr;

namespace {

// The idle pass needs an event to wake the loop, so this bounds how long a quit flag set without
// one goes unnoticed.
constexpr int QuitCheckIntervalMs = 2000;

void debugLog(const StrStore& text)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) log->DebugLog(text.c_str());
}

// Sets a flag for the life of the object.
class SetWhile {
public:
    explicit SetWhile(bool& flag) : flag(flag) { flag = true; }
    // Resets to false, not to the earlier value, so a flag must be tested before it is guarded: a
    // nested guard would clear it too early.
    ~SetWhile() { flag = false; }
    SetWhile(const SetWhile&) = delete;
    SetWhile& operator=(const SetWhile&) = delete;

private:
    bool& flag;
};

// False without prg; otherwise styles 1 to 3, both included, count as dark and get the paler error
// colour.
bool darkStyle()
{
    return prg && prg->styleInUse >= 1 && prg->styleInUse <= 3;
}

}  // namespace

TQMVQEForm::TQMVQEForm(QWidget* parent) : QMainWindow(parent)
{
    QMVQEForm = this;
    if (prg) prg->runtime.flags |= volatileclass::FlagMainFormUnderConstruction;
    setObjectName(QStringLiteral("QMVQEForm"));
    setWindowTitle(QStringLiteral("Quillmark Orvane"));
    resize(960, 680);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("LMDEditorsSheet"));
    central->setAutoFillBackground(true);
    // The automatic fill paints with the Window role, so that role is given the Base colour here.
    QPalette colours = central->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    central->setPalette(colours);
    auto* layout = new QVBoxLayout(central);
    // Plain text throughout: rich text would cost the start a text-document engine.
    CentralLabel = new QLabel(QStringLiteral("Quillmark Orvane 2022\n\nNo document is open."), central);
    CentralLabel->setObjectName(QStringLiteral("CentralLabel"));
    CentralLabel->setTextFormat(Qt::PlainText);

    CentralLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(CentralLabel);
    setCentralWidget(central);

    StatusBarLabel = new QLabel(this);
    StatusBarLabel->setObjectName(QStringLiteral("StatusBarLabel"));
    StatusBarLabel->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(StatusBarLabel, 1);
    StatusBarLabel->setText(QStringLiteral("Ready"));

    if (prg) prg->KyInitializeForm(this);
    KySetMainWindowLink(this);

    // Idle processing and the quit check exist before the engine is loaded: a failed load leaves
    // only "-Quit" queued, and this is what ends the program then.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        idleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                          [this] { ApplicationEvents1Idle(); });
    QuitTimer.setInterval(QuitCheckIntervalMs);
    QObject::connect(&QuitTimer, &QTimer::timeout, this, [this] { closeIfQuitRequested(); });
    QuitTimer.start();

    if (prg) prg->runtime.viewUpdatesReady = 1;
    loadDLL();
    if (prg) prg->runtime.flags &= ~volatileclass::FlagMainFormUnderConstruction;
}

// The timer and the idle connection are cut first, so neither handler can run on a form being torn
// down. The link and the global are cleared only if they still point here, which leaves a newer
// form's registration alone.
TQMVQEForm::~TQMVQEForm()
{
    QuitTimer.stop();
    QObject::disconnect(idleConnection);
    if (KyGetMainWindowLink() == this) KySetMainWindowLink(nullptr);
    if (prg) prg->beforeDeleteMainForm();
    if (QMVQEForm == this) QMVQEForm = nullptr;
}

// Returns -1 without prg, the loader's own negative result on failure, and 0 otherwise. A repeated
// call skips the load but hands over the window handle again.
int TQMVQEForm::loadDLL()
{
    if (!prg) return -1;
    if (!prg->runtime.isEngineLoaded()) {
        const int result = prg->runtime.loadDLL(this, 0);
        if (result < 0) return result;
    }
    // winId() makes the native window if there is none yet, so the engine gets a real handle even
    // before the form is shown.
    if (QXEIsBound()) QXESetInteger3(QXEGlobalIntApplicationWindow, static_cast<int64_t>(winId()));
    return 0;
}

void TQMVQEForm::goFirstTimeIdleStuff()
{
    debugLog(StrStore(u"goFirstTimeIdleStuff()"));
    if (prg) prg->runtime.startupComplete = 1;
    CloseSplashForm();
}

void TQMVQEForm::ApplicationEvents1Idle()
{
    // A command or a close that shows a dialog runs a nested loop, which idles again; so does a
    // message shown while the window is being made (the engine load), before start-up is done.
    if (inIdle || closeAgreed) return;
    if (prg && (prg->runtime.flags & volatileclass::FlagMainFormUnderConstruction)) return;
    const SetWhile idle(inIdle);
    if (!firstIdleDone) {
        firstIdleDone = true;
        goFirstTimeIdleStuff();
    }
    // While the form is busy the commands stay queued, and a later idle pass tries again.
    if (prg && busyCount() == 0 && prg->runtime.commandCount() > 0) QMVGetEditorLinks().processCommands();
    closeIfQuitRequested();
}

// The request flag is not cleared here: if a close is refused and the flag stays set, the next
// idle pass or timer tick asks again.
void TQMVQEForm::closeIfQuitRequested()
{
    if (!prg || closeAgreed || inCloseQuery || busyCount() != 0) return;
    if (prg->runtime.flags & volatileclass::FlagQuitRequested) close();
}

void TQMVQEForm::closeEvent(QCloseEvent* event)
{
    if (closeAgreed) {
        event->accept();
        return;
    }
    // The close query may show dialogs and wait; a close asked meanwhile is refused.
    if (inCloseQuery) {
        event->ignore();
        return;
    }
    const SetWhile query(inCloseQuery);
    const std::function<bool()>& shutdown = QMVGetEditorLinks().shutdown;
    // A shutdown function set in the editor links takes the place of QMVShutdown; only one of them
    // is asked.
    const bool agreed = shutdown ? shutdown() : QMVShutdown();
    if (!agreed) {
        event->ignore();
        return;
    }
    // Set before the event is accepted, so later idle passes run no commands and a second close is
    // accepted without asking again.
    closeAgreed = true;
    QuitTimer.stop();
    event->accept();
}

bool TQMVQEForm::isActiveForm() const
{
    return QApplication::activeWindow() == this;
}

QWidget* TQMVQEForm::activeForm() const
{
    // Null while no window of this application is active.
    return QApplication::activeWindow();
}

// Bit 0x100 skips the status bar and 0x200 skips the dialog. For example, 0x201 shows red, bold
// status text and returns 0 without asking anything.
int TQMVQEForm::displayMessage(const char16_t* text, const char16_t* caption, unsigned int flags,
                               const char16_t* mainInstruction, KyTDInfo* info)
{
    // Only the status bar uses this fallback; the dialog receives text and mainInstruction as
    // passed.
    const char16_t* shown = text && *text ? text : (mainInstruction ? mainInstruction : u"");
    if (!(flags & 0x100)) setStatusBarText(shown, (flags & 0x1) ? 0x2 : 0);
    if (flags & 0x200) return 0;
    unsigned int boxFlags = 0;
    if (flags & 0x1) boxFlags |= MB_ICONERROR;
    if (flags & 0x2) boxFlags |= MB_ICONINFORMATION;
    if (flags & 0x8) boxFlags |= MB_ICONWARNING;
    if (flags & 0x4) boxFlags |= MB_YESNO | MB_ICONQUESTION;
    const char16_t* title = caption && *caption ? caption : u"Quillmark Orvane";
    const int answer = KyTaskDialogMBW(this, text, title, boxFlags, mainInstruction, info);
    // The button pressed is reported only with 0x4 or 0x400; other callers get 0.
    return (flags & (0x4 | 0x400)) ? answer : 0;
}

void TQMVQEForm::setStatusBarText(const char16_t* text, unsigned int flags)
{
    StrStore plain(text ? text : u"");
    if (flags & 0x20) plain.removeTags();
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) {
        StrStore line(u"setStatusBarText(): ");
        line << plain << u" (flags " << static_cast<unsigned long long>(flags) << u")";
        log->DebugLog(line.c_str());
    }
    const QString shown = QString::fromUtf16(plain.c_str(), static_cast<qsizetype>(plain.getLength()));
    // Colours and font start from the status bar's own, not the label's, so an earlier message's
    // red or bold does not carry over. The first matching bit wins: 0x6 gives red, not green.
    QPalette colours = statusBar()->palette();
    if (flags & 0x2)
        colours.setColor(QPalette::WindowText, QColor(darkStyle() ? 0xFFCCCC : 0xFF0000));
    else if (flags & 0x4)
        colours.setColor(QPalette::WindowText, QColor(0x008000));
    else if (flags & 0x8)
        colours.setColor(QPalette::WindowText, QColor(0x0000FF));
    StatusBarLabel->setPalette(colours);
    QFont font = statusBar()->font();
    font.setBold((flags & 0x2) != 0);
    StatusBarLabel->setFont(font);
    StatusBarLabel->setText(shown);
    if (flags & 0x100) setWindowTitle(shown);
}

bool TQMVQEForm::isStartupComplete() const
{
    return prg && prg->runtime.startupComplete;
}

int TQMVQEForm::currentDPI() const
{
    return KyDPI::getDPI(this);
}

int TQMVQEForm::fontPointSize() const
{
    return font().pointSize();
}

void TQMVQEForm::addToBusyCounters(int delta)
{
    busyCounter1 += delta;
    busyCounter2 += delta;
}

// Replaces whatever additions are outstanding: after a set to 0, a -1 still owed by an earlier +1
// would leave both counters at -1.
void TQMVQEForm::setBusyCounters(int value)
{
    busyCounter1 = value;
    busyCounter2 = value;
}

uintptr_t TQMVQEForm::applicationWindow() const
{
    return static_cast<uintptr_t>(winId());
}

// Other handlers, including idle passes and closes, can run before this returns, so callers must
// expect changed form state; inIdle and inCloseQuery stop those two from starting over inside
// themselves.
void TQMVQEForm::waitForInput(int ms)
{
    // One step of a wait that keeps the window alive: events are handled as they come, for at
    // most ms.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool TQMVQEForm::currentPlacement(StrStoreEx& placement)
{
    return KyStuff::saveFormStuff(placement, this, 0);
}
