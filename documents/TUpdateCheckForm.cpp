// The progress window of a web fetch.
#include "KyWebFetchSettings.h"
#include "KyWindowHelpers.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"

#include "TUpdateCheckForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// No length is passed on, so the text must be zero-terminated. The result is a copy, and the
// caller's buffer may go afterwards.
QString updateCheckText(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Read afresh at each call, so a tick changed while the fetch runs still counts when KyDone
// decides.
bool closeWhenDone()
{
    return KyWebFetchSettings::bit(&interfaceclass::flags4, interfaceclass::Flags4CloseProgressWhenDone, false);
}

}  // namespace

TUpdateCheckForm::TUpdateCheckForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TUpdateCheckForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Quillmark: Checking for Updates"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(584, 461);
    setMinimumSize(500, 250);

    MainLabel = new QLabel(QStringLiteral("Checking for updates, please wait..."), this);
    MainLabel->setObjectName(QStringLiteral("MainLabel"));
    MainLabel->setTextFormat(Qt::PlainText);
    ProgressEdit = new QPlainTextEdit(this);
    ProgressEdit->setObjectName(QStringLiteral("ProgressEdit"));
    ProgressEdit->setReadOnly(true);
    ProgressEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(10);
    ProgressEdit->setFont(fixed);
    AutoCloseCheckBox = new QCheckBox(QStringLiteral("&Automatically close this dialog when done"), this);
    AutoCloseCheckBox->setObjectName(QStringLiteral("AutoCloseCheckBox"));
    KeepOnTopCheckBox = new QCheckBox(QStringLiteral("&Keep window on top"), this);
    KeepOnTopCheckBox->setObjectName(QStringLiteral("KeepOnTopCheckBox"));
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    ActivityIndicator1 = new QProgressBar(this);
    ActivityIndicator1->setObjectName(QStringLiteral("ActivityIndicator1"));
    ActivityIndicator1->setRange(0, 0);  // busy
    ActivityIndicator1->setTextVisible(false);
    ActivityIndicator1->setMaximumWidth(80);

    auto* options = new QVBoxLayout;
    options->addWidget(AutoCloseCheckBox);
    options->addWidget(KeepOnTopCheckBox);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(options, 1);
    bottom->addWidget(CloseBtn);
    bottom->addWidget(CancelBtn);
    bottom->addWidget(ActivityIndicator1);
    auto* all = new QVBoxLayout(this);
    all->addWidget(MainLabel);
    all->addWidget(ProgressEdit, 1);
    all->addLayout(bottom);

    CancelBtn->setDefault(true);
    CloseBtn->setEnabled(false);
    // The class declares no Q_OBJECT, so clicks go through lambdas; naming this as the context
    // ends the connection with the window.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    // Stored at each toggle, not at closing. setChecked raises the same signal, which is why
    // showEvent blocks it.
    connect(AutoCloseCheckBox, &QCheckBox::toggled, this, [](bool on) {
        KyWebFetchSettings::setBit(&interfaceclass::flags4, interfaceclass::Flags4CloseProgressWhenDone, on);
    });
    connect(KeepOnTopCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        keepOnTop = on;
        applyOnTop();
    });
    if (interfaceclass* ui = KyWebFetchSettings::record()) KyStuff::loadFormStuff_Prepare(ui->openFromWebProgressFormPosition, this);
}

void TUpdateCheckForm::showEvent(QShowEvent* event)
{
    // A window can be shown more than once, as when applyOnTop shows it again. Only the first time
    // places it, so a window the user has moved stays put.
    if (!placed) {
        placed = true;
        if (interfaceclass* ui = KyWebFetchSettings::record()) KyStuff::loadFormStuff(ui->openFromWebProgressFormPosition, this, 0);
    }
    if (!progressDone) {
        keepOnTop = KyWebFetchSettings::bit(&interfaceclass::flags4, interfaceclass::Flags4KeepProgressOnTop, false);
        // For a caller that waits, KyDone closes or stays by the result alone, so the auto-close
        // tick would have no effect and is hidden.
        const bool waiting = webOrigin && (webOrigin->state & fileinfoextraclass::StateModeWait);
        AutoCloseCheckBox->setVisible(!waiting);
        KeepOnTopCheckBox->setVisible(!waiting);
        // Without the blocker, setChecked would run the toggled handler and change the window
        // flags in the middle of being shown.
        const QSignalBlocker quiet(KeepOnTopCheckBox);
        KeepOnTopCheckBox->setChecked(keepOnTop);
    }
    // Blocked so that showing the stored option does not write it back.
    const QSignalBlocker quiet(AutoCloseCheckBox);
    AutoCloseCheckBox->setChecked(closeWhenDone());
    QDialog::showEvent(event);
}

void TUpdateCheckForm::addLine(const char16_t* text)
{
    if (!text) return;
    ProgressEdit->appendPlainText(updateCheckText(text));
}

// KyDone calls this too, so it may run twice for one fetch; the guard keeps a second " DONE" off
// the label.
void TUpdateCheckForm::KyProgressDone()
{
    if (progressDone) return;
    progressDone = true;
    CancelBtn->setDefault(false);
    // closeEvent takes an enabled Cancel as a request still running, so this also stops a later
    // close from aborting a finished fetch.
    CancelBtn->setEnabled(false);
    CloseBtn->setEnabled(true);
    CloseBtn->setVisible(true);
    CloseBtn->setDefault(true);
    // Comes after the enabling, because a disabled widget does not accept the focus.
    CloseBtn->setFocus();
    MainLabel->setText(MainLabel->text() + QStringLiteral(" DONE"));
    ActivityIndicator1->hide();
}

// Without an origin the option alone decides. With one, the window stays if auto-close is off and
// nobody waits, or if the result is negative: auto-close on with result -1 stays open, with result
// 0 it closes.
void TUpdateCheckForm::KyDone()
{
    KyProgressDone();
    const bool waiting = webOrigin && (webOrigin->state & fileinfoextraclass::StateModeWait);
    if (closeWhenDone() && !webOrigin) {
        close();
        return;
    }
    if (!closeWhenDone() && !waiting) {
        applyOnTop();
        return;
    }
    // Auto-close, or a caller that waits: a failure stays readable behind its message.
    if (webOrigin && webOrigin->result < 0) {
        applyOnTop();
        return;
    }
    close();
}

void TUpdateCheckForm::CancelBtnClick()
{
    if (webOrigin) webOrigin->openFromWebAbort_ByUser();
    CancelBtn->setEnabled(false);
    // Tested after the abort, because that can complete the fetch at once. KyProgressDone has then
    // enabled Close, and it must stay usable.
    if (!progressDone) CloseBtn->setEnabled(false);
}

void TUpdateCheckForm::CloseBtnClick()
{
    close();
}

void TUpdateCheckForm::closeEvent(QCloseEvent* event)
{
    // However it closes (Close, Escape, on its own when done), the next one opens where this one was.
    if (interfaceclass* ui = KyWebFetchSettings::record(); ui && isVisible())
        KyStuff::saveFormStuff(ui->openFromWebProgressFormPosition, this, 0);
    // CancelBtnClick disables the button, so a fetch already cancelled is not aborted again here.
    if (CancelBtn->isEnabled()) CancelBtnClick();
    // The QDialog handler is not called: it would go through reject(), which is overridden here to
    // cancel or close.
    event->accept();
}

void TUpdateCheckForm::reject()
{
    // Escape: as Cancel while the request runs, as Close afterwards.
    if (progressDone)
        close();
    else
        CancelBtnClick();
}

void TUpdateCheckForm::applyOnTop()
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == keepOnTop) return;
    // Must be read before the flag changes, since changing the flags of a window hides it.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, keepOnTop);
    if (shown) show();
}
