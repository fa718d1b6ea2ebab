// The tips window.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "interfaceclass.h"
#include "prgclass.h"
#include "KyQtText.h"
#include "KyTipsOfTheDay.h"
#include "KyWindowHelpers.h"

#include "TKyTipForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

// At most one tip window is registered here; the destructor clears the pointer, so it does not
// outlive its window.
TKyTipForm* KyTipForm = nullptr;

namespace {

bool userInterfaceUp()
{
    // Contextual tips are held back until start-up is complete; callers then get no window at all.
    return prg && prg->runtime.startupComplete;
}

}  // namespace

TKyTipForm::TKyTipForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("KyTipForm"));
    setWindowTitle(QStringLiteral("Tip"));
    // Keeps the tip above the main window. yieldTo takes this away again when a dialog opens that
    // the tip would cover.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setMinimumSize(500, 200);
    resize(534, 286);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("TIPS"), this);
    label->setObjectName(QStringLiteral("TipsLabel"));
    TipTextBox = new QPlainTextEdit(this);
    TipTextBox->setObjectName(QStringLiteral("TipTextBox"));
    TipTextBox->setReadOnly(true);
    TipTextBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(11);
    TipTextBox->setFont(font);
    row->addWidget(label);
    row->addWidget(TipTextBox, 1);
    layout->addLayout(row, 1);
    auto* buttons = new QHBoxLayout;
    NotAgainCheckBox = new QCheckBox(QStringLiteral("&Do not show this again"), this);
    NotAgainCheckBox->setObjectName(QStringLiteral("NotAgainCheckBox"));
    PreviousBtn = new QPushButton(QStringLiteral("&Previous Tip"), this);
    PreviousBtn->setObjectName(QStringLiteral("PreviousBtn"));
    NextBtn = new QPushButton(QStringLiteral("&Next Tip"), this);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    buttons->addWidget(NotAgainCheckBox);
    buttons->addStretch(1);
    buttons->addWidget(PreviousBtn);
    buttons->addWidget(NextBtn);
    buttons->addWidget(OKBtn);
    layout->addLayout(buttons);
    QObject::connect(PreviousBtn, &QPushButton::clicked, this, [this] { showTip_Previous(); });
    QObject::connect(NextBtn, &QPushButton::clicked, this, [this] { showTip_Next(); });
    QObject::connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Restores the last placement when there are settings; Initialize overrides it for a tip with
    // an owner form.
    if (prg && prg->interfaceRecord) loadFormStuff_Prepare(prg->interfaceRecord->tipFormPosition, this);
    // Installed on the application, so that eventFilter sees other windows being shown. Qt drops
    // the filter when this object is destroyed.
    qApp->installEventFilter(this);
}

TKyTipForm::~TKyTipForm()
{
    // Covers a window deleted without being closed; after a normal close the saved flag makes this
    // do nothing. The flag word must therefore stay valid until the window is gone.
    save();
    if (KyTipForm == this) KyTipForm = nullptr;
}

void TKyTipForm::load(const char16_t* text)
{
    // A null text is shown as an empty one. The cursor goes to the start so that a long tip opens
    // at its top.
    TipTextBox->setPlainText(toQ(text ? text : u""));
    TipTextBox->moveCursor(QTextCursor::Start);
}

// Expects tips, currentIndex, showAtStartup and ownerForm to be set before. A filled tips list
// makes this a browsable window; an empty one leaves a single contextual text with no browsing
// buttons.
void TKyTipForm::Initialize()
{
    saved = false;
    if (!tips.empty()) {
        count = static_cast<int64_t>(tips.size());
        // The stored index is the tip shown last and may be past the end if the list became
        // shorter. With 5 tips, a stored 9 becomes 4 and the step to the next tip wraps to 0; a
        // stored -1 also leads to 0.
        if (currentIndex >= count) currentIndex = count - 1;
        showTip_Next();
        PreviousBtn->setVisible(true);
        NextBtn->setVisible(true);
        // The same check box has opposite meanings: here checked means show again, in the
        // contextual tip checked means do not show again. keep has to read it accordingly.
        NotAgainCheckBox->setText(QStringLiteral("&Show tips at startup"));
        NotAgainCheckBox->setChecked(showAtStartup);
    } else {
        PreviousBtn->setVisible(false);
        NextBtn->setVisible(false);
        NotAgainCheckBox->setText(QStringLiteral("&Do not show this again"));
        NotAgainCheckBox->setChecked(false);
    }
    if (ownerForm) move(ownerForm->geometry().center() - rect().center());
}

void TKyTipForm::showTip_Current()
{
    // Guards the access to tips below; an index out of range leaves the text and title unchanged.
    if (currentIndex < 0 || currentIndex >= count) return;
    load(tips[static_cast<size_t>(currentIndex)].c_str());
    // The index counts from 0 and the title from 1: index 0 of 12 tips reads "Tip #1 of 12".
    setWindowTitle(QStringLiteral("Tip #%1 of %2").arg(currentIndex + 1).arg(count));
}

void TKyTipForm::showTip_Next()
{
    if (count <= 0) return;
    // Wraps at the end: with 5 tips, index 4 goes to 0.
    currentIndex = currentIndex + 1 >= count ? 0 : currentIndex + 1;
    showTip_Current();
}

void TKyTipForm::showTip_Previous()
{
    if (count <= 0) return;
    // Wraps at the start: with 5 tips, index 0 goes to 4.
    currentIndex = currentIndex - 1 < 0 ? count - 1 : currentIndex - 1;
    showTip_Current();
}

void TKyTipForm::save()
{
    // One closing can come through closeEvent, done and the destructor, and only the first of them
    // stores anything. Initialize and showEvent clear the flag for the next round.
    if (saved) return;
    saved = true;
    keep();
}

void TKyTipForm::keep()
{
    // A set bit means the tip is still wanted. With the word at 6 and the bit 2, a checked box
    // leaves 4 and an unchecked one keeps 6.
    if (flagWord && tips.empty()) {
        if (NotAgainCheckBox->isChecked()) *flagWord &= ~bit;
        else *flagWord |= bit;
    }
    interfaceclass* ui = prg ? prg->interfaceRecord : nullptr;
    if (ui) saveFormStuff(ui->tipFormPosition, this, ownerForm ? 1u : 0u);
    // Only the browsable window touches the start-up setting and the index; a contextual tip
    // leaves the place among the tips alone.
    if (!tips.empty()) {
        showAtStartup = NotAgainCheckBox->isChecked();
        if (ui) {
            ui->tipCurrentIndex = static_cast<int32_t>(currentIndex);
            if (showAtStartup)
                ui->tipFlags |= interfaceclass::TipFlagsStartupTips;
            else
                ui->tipFlags &= ~interfaceclass::TipFlagsStartupTips;
        }
    }
}

void TKyTipForm::closeEvent(QCloseEvent* event)
{
    save();
    QDialog::closeEvent(event);
}

void TKyTipForm::done(int result)
{
    save();
    // Must come before QDialog::done, which hides the window; handKeysBack works only while the
    // tip is still active.
    handKeysBack();
    QDialog::done(result);
}

void TKyTipForm::handKeysBack()
{
    // Asked while the tip still has the keys, the window manager moves them straight across. A tip
    // hidden first leaves the keyboard to fall back on its own: the window manager may already
    // mark the window active while the keys still go to no window, and what the user types right
    // after the tip's Enter is lost.
    if (QApplication::activeWindow() != this || !returnWindow || !returnWindow->isVisible()) return;
    // Another open modal dialog would block the return window, so the keyboard is left alone.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this && modal != returnWindow && !modal->isAncestorOf(returnWindow)) return;
    returnWindow->activateWindow();
}

void TKyTipForm::rememberFocus()
{
    QWidget* active = QApplication::activeWindow();
    // If the tip is already active, what was remembered earlier is kept; otherwise the tip would
    // hand the focus back to itself.
    if (active == this) return;
    returnWindow = active ? active : ownerForm;
    // A window not active yet (a start) still moves its focus about: it gets back the control it
    // has chosen by the time the tip closes.
    returnFocus = active ? active->focusWidget() : nullptr;
}

void TKyTipForm::takeKeyboard()
{
    // Does nothing if the tip is hidden or already active, and does not take the keyboard from
    // another modal dialog.
    const auto take = [this] {
        if (!isVisible() || QApplication::activeWindow() == this) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != this && !isAncestorOf(modal) && !modal->isAncestorOf(this)) return;
        raise();
        activateWindow();
    };
    take();
    // Tried again from the event loop, because the window may not be ready to be activated right
    // after show. The timer is tied to this object and dropped if the tip is deleted first.
    QTimer::singleShot(0, this, take);
}

void TKyTipForm::yieldTo(QWidget* dialog)
{
    // The window's own flags: changing the widget's would hide and show the tip again.
    if (QWindow* handle = windowHandle(); handle && (handle->flags() & Qt::WindowStaysOnTopHint))
        handle->setFlags(handle->flags() & ~Qt::WindowStaysOnTopHint);
    // A null dialog is allowed: the tip then only loses its place on top.
    if (!dialog) return;
    QPointer<QWidget> target = dialog;
    // Deferred because the dialog may still be in the middle of being shown. The pointer turns
    // null if it is destroyed before the timer fires.
    QTimer::singleShot(0, dialog, [target] {
        if (!target || !target->isVisible()) return;
        target->raise();
        target->activateWindow();
    });
}

void TKyTipForm::showEvent(QShowEvent* event)
{
    // Shown again (Help > Startup Tips over the window closed before): its next closing saves again.
    saved = false;
    QDialog::showEvent(event);
    // A modal dialog that was open before the tip sends no new show event to eventFilter, so it is
    // looked for here.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this && !isAncestorOf(modal) && !modal->isAncestorOf(this)) yieldTo(modal);
}

bool TKyTipForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only dialogs and modal windows make the tip yield; tooltips and menus are windows too but
    // are passed over.
    if (event->type() == QEvent::Show && watched != this && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow() && (qobject_cast<QDialog*>(widget) || widget->isModal())
            && !isAncestorOf(widget))
            yieldTo(widget);
    }
    // The event is passed on and not consumed, so the other window is still shown as usual.
    return QDialog::eventFilter(watched, event);
}

void TKyTipForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A spontaneous hide comes from the window system, for example on minimizing; the tip is not
    // closing then and the focus is not moved.
    if (event->spontaneous()) return;
    // The window manager may give the focus to nobody (or anywhere) once the tip has gone.
    QPointer<QWidget> window = returnWindow;
    // Local copies, because the tip itself may be deleted before the timer fires.
    QPointer<QWidget> focus = returnFocus;
    if (!window) return;
    QTimer::singleShot(0, window, [window, focus] {
        if (!window || !window->isVisible()) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != window && !modal->isAncestorOf(window)) return;
        window->activateWindow();
        // The control gets the focus only if it is still visible and still belongs to the
        // remembered window.
        if (focus && focus->isVisible() && focus->window() == window)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    });
}

namespace {

// The one tip window, made anew in place of the one shown before.
TKyTipForm* newTip(QWidget* owner, uint32_t* flagWord, uint32_t bit)
{
    // The old window's destructor runs first and stores its choices, so the settings read later
    // for the new window are current.
    delete KyTipForm;
    KyTipForm = nullptr;
    auto* window = new TKyTipForm(owner);
    KyTipForm = window;
    // Filled in after construction and before Initialize, which reads ownerForm. flagWord is kept
    // as a pointer and written at closing.
    window->flagWord = flagWord;
    window->bit = bit;
    window->ownerForm = owner;
    return window;
}

int showTip(QWidget* form, const char16_t* text, const std::vector<std::u16string>* tips, uint32_t* flagWord,
            uint32_t bit, unsigned int mode)
{
    TKyTipForm* window = newTip(form, flagWord, bit);
    if (tips) {
        window->tips = *tips;
        // Without settings, -1 makes Initialize start with the first tip and the start-up box
        // begins checked.
        window->currentIndex = prg && prg->interfaceRecord ? prg->interfaceRecord->tipCurrentIndex : -1;
        window->showAtStartup =
            !prg || !prg->interfaceRecord || (prg->interfaceRecord->tipFlags & interfaceclass::TipFlagsStartupTips);
    } else {
        window->load(text);
    }
    window->Initialize();
    // Must run before the window is shown, since the tip itself becomes the active window
    // afterwards.
    window->rememberFocus();
    // Only a tip without a form and without TipModal is modeless and returns at once. The others
    // run their own loop and return after closing.
    if (!form && mode != TipModal) {
        window->setModal(false);
        // An open tip must not keep the program running after the main window has closed.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        window->show();
        window->takeKeyboard();
        return 1;
    }
    window->exec();
    // With a form the window is deleted here. A modal tip without one stays hidden in KyTipForm
    // until the next tip replaces it.
    if (form) {
        delete window;
        KyTipForm = nullptr;
    }
    return 1;
}

// A contextual tip, modeless, owned by owner (or by nobody) and taking the focus.
int showTipOwned(QWidget* owner, const char16_t* text, uint32_t* flagWord, uint32_t bit)
{
    TKyTipForm* window = newTip(owner, flagWord, bit);
    window->load(text);
    window->Initialize();
    window->rememberFocus();
    window->setModal(false);
    // Not owned, it does not keep the program alive once the main window has closed.
    if (!owner) window->setAttribute(Qt::WA_QuitOnClose, false);
    window->show();
    window->takeKeyboard();
    return 1;
}

}  // namespace

int showTipOnForm(QWidget* form, const char16_t* text, uint32_t* flagWord, uint32_t bit, unsigned int mode)
{
    // Returns 0 without a window if the tip's bit has been cleared or start-up is not complete. A
    // null flagWord skips the bit test, so such a tip cannot be switched off.
    if ((flagWord && !(*flagWord & bit)) || !userInterfaceUp()) return 0;
    return showTip(form, text, nullptr, flagWord, bit, mode);
}

int showTipOfTheDay(const std::vector<std::u16string>& tips, unsigned int mode)
{
    // Nothing to show gives 0. Unlike showTipOnForm, this does not wait for start-up to be
    // complete.
    if (tips.empty()) return 0;
    return showTip(nullptr, nullptr, &tips, nullptr, 0, mode);
}

KyTipWindowRole& KyTipWindowRole::instance()
{
    // Built on the first call and kept for the program's life; its constructor takes the tips list
    // at that moment.
    static KyTipWindowRole role;
    return role;
}

void KyTipWindowRole::showTipOnForm(const char16_t* text, unsigned int bit)
{
    uint32_t* word = prg && prg->interfaceRecord ? &prg->interfaceRecord->tipFlags : nullptr;
    // A tip without a bit of its own always shows.
    if ((bit && word && !(*word & bit)) || !userInterfaceUp()) return;
    // An open modal dialog becomes the owner, because Qt blocks input to windows outside it.
    // Without a bit a null word is passed, so closing the tip leaves the flags untouched.
    showTipOwned(QApplication::activeModalWidget(), text, bit ? word : nullptr, bit);
}

void KyTipWindowRole::showTipModal(const char16_t* text, unsigned int bit)
{
    // The null form together with TipModal takes the blocking path in showTip, so this returns
    // only after the tip has been closed. The bit and start-up tests are made in the free
    // function.
    uint32_t* word = prg && prg->interfaceRecord ? &prg->interfaceRecord->tipFlags : nullptr;
    ::showTipOnForm(nullptr, text, bit ? word : nullptr, bit, TipModal);
}

KyTipWindowRole::KyTipWindowRole() : startupTips(KyTipsOfTheDay()) {}

void KyTipWindowRole::showStartupTips(unsigned int flags)
{
    // The request is put off until the dialog finishes and then starts again from the top, so
    // another dialog opened meanwhile puts it off once more and the settings are read anew. The
    // connection fires only once.
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()); modal && modal != KyTipForm) {
        // Once the dialog's own loop has ended, so that the tip does not open inside it.
        QObject::connect(
            modal, &QDialog::finished, QCoreApplication::instance(),
            [this, flags] { QTimer::singleShot(0, QCoreApplication::instance(), [this, flags] { showStartupTips(flags); }); },
            Qt::SingleShotConnection);
        return;
    }
    // An existing tips window is shown again at its current tip, without testing the settings.
    if (!KyTipForm || KyTipForm->tips.empty()) {
        const interfaceclass* ui = prg ? prg->interfaceRecord : nullptr;
        const bool quiet = prg && (prg->runtime.flags & volatileclass::FlagQuietStart);
        // A forced request ignores both the start-up setting and a quiet start; otherwise the
        // setting must be on and the start not quiet.
        const bool wanted =
            (flags & StartupTipsForce) || (ui && (ui->tipFlags & interfaceclass::TipFlagsStartupTips) && !quiet);
        if (!wanted || startupTips.empty()) return;
        // A contextual tip still open gives way.
        delete KyTipForm;
        auto* window = new TKyTipForm(owner);
        KyTipForm = window;
        window->tips = startupTips;
        window->currentIndex = ui ? ui->tipCurrentIndex : -1;
        window->showAtStartup = !ui || (ui->tipFlags & interfaceclass::TipFlagsStartupTips);
        window->setModal(false);
        window->Initialize();
    }
    KyTipForm->setAttribute(Qt::WA_QuitOnClose, false);
    // The order counts: the focus is remembered before the tip is shown, and the keyboard is taken
    // only once it is visible.
    KyTipForm->rememberFocus();
    KyTipForm->show();
    KyTipForm->takeKeyboard();
}
