// TUpdateCheckForm: the modeless window that follows one web fetch: a label saying what is
// fetched, the read-only log of the exchange, an activity bar, the auto-close and keep-on-top
// options, Close and Cancel. Cancel, or closing the window while the request runs, aborts it.
// One window per fetch; it deletes itself when closed (deferred, so that a completion an abort
// triggers still finds it). The web origin it follows is not owned; the origin clears the pointer
// when it goes first. The window opens where the last one closed ("OpenFromWebProgressFormPosition").
// User-interface thread only.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class fileinfoextraclass;

class TUpdateCheckForm : public QDialog {
public:
    explicit TUpdateCheckForm(QWidget* owner);

    // Appends a line to the log (null: nothing).
    void addLine(const char16_t* text);
    // Once: the log is final, Cancel is disabled, Close is the default button, " DONE" is added to
    // the label, the activity bar goes.
    void KyProgressDone();
    // The end of the fetch: closes the window when the options and the outcome say so.
    void KyDone();

    fileinfoextraclass* webOrigin = nullptr;
    bool progressDone = false;
    bool keepOnTop = false;

    QLabel* MainLabel = nullptr;
    QPlainTextEdit* ProgressEdit = nullptr;
    QCheckBox* AutoCloseCheckBox = nullptr;
    QCheckBox* KeepOnTopCheckBox = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QProgressBar* ActivityIndicator1 = nullptr;

    void CancelBtnClick();
    void CloseBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool placed = false;   // the stored placement applied

private:
    void applyOnTop();
};
