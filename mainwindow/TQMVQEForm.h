// TQMVQEForm: the editor's main window, as far as start-up and shut-down need it: a QMainWindow
// with a status bar that loads the validator engine when it is made, runs the first idle stage,
// hands queued commands to the command processor, closes itself while a quit is requested and asks
// the close query (QMVEditorLinks::shutdown when one is installed, else QMVShutdown) before it
// closes. The frame, documents, results and menus come with the main window's own parts.
//
// The window is the application core's KyMainWindowLink while it exists, and QMVQEForm points to
// it (null before and after).
//
// Idle processing runs whenever the event loop is about to wait (QAbstractEventDispatcher::
// aboutToBlock), never re-entered; a two-second timer repeats the quit check, since a refused close
// is asked again.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QMainWindow>
#include <QTimer>

#include "KyMainWindowLink.h"

class QLabel;

class TQMVQEForm : public QMainWindow, public KyMainWindowLink {
public:
    explicit TQMVQEForm(QWidget* parent = nullptr);
    ~TQMVQEForm() override;

    // Loads the engine when none is loaded; on success hands it the application window (global
    // integer QXEGlobalIntApplicationWindow). The run-time state's result (negative: the program is quitting).
    int loadDLL();
    // The first idle stage: start-up complete, the splash window closed.
    void goFirstTimeIdleStuff();
    // One idle pass: the first stage once, the command queue, the quit check.
    void ApplicationEvents1Idle();

    // ---- KyMainWindowLink ----
    bool isActiveForm() const override;
    QWidget* activeForm() const override;
    int displayMessage(const char16_t* text, const char16_t* caption, unsigned int flags,
                       const char16_t* mainInstruction, KyTDInfo* info) override;
    void setStatusBarText(const char16_t* text, unsigned int flags) override;
    bool isStartupComplete() const override;
    int busyCount() const override { return busyCounter1 + busyCounter2; }
    int currentDPI() const override;
    int fontPointSize() const override;
    void addToBusyCounters(int delta) override;
    void setBusyCounters(int value) override;
    void hideMainWindow() override { hide(); }
    uintptr_t applicationWindow() const override;
    void waitForInput(int ms) override;
    bool isMaximized() const override { return QMainWindow::isMaximized(); }
    bool currentPlacement(StrStoreEx& placement) override;

    // The two busy counters (raised while an engine dialog is open or shut-down runs).
    int busyCounter1 = 0;
    int busyCounter2 = 0;
    QLabel* StatusBarLabel = nullptr;
    QLabel* CentralLabel = nullptr;
    QTimer QuitTimer;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Closes the window while a quit is requested (once the close has been agreed, no more).
    void closeIfQuitRequested();

    QMetaObject::Connection idleConnection;
    bool firstIdleDone = false;
    bool inIdle = false;
    bool closeAgreed = false;
    bool inCloseQuery = false;
};

extern TQMVQEForm* QMVQEForm;
