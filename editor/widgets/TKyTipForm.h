// TKyTipForm: the editor's tips window ("Tip"): one contextual tip, which the user can switch off for
// good ("&Do not show this again"), or the tip of the day, browsed with Previous and Next, whose
// place and whether it shows at start are stored in the interface settings.
//
// At most one window exists (KyTipForm points to it); a new tip frees the open one. A modal window
// with an owner form lives for one call; a modeless one until the next tip or its closing. Closing
// or destroying the window saves the user's choice.
//
// Keyboard: a tip that took the focus gives it back, when it closes, to the window and control
// that had it (a pane of the main window, a dialog's field). A tip raised while a modal dialog is
// up is owned by that dialog (otherwise the dialog's modality would keep it from being clicked or
// closed until the dialog closed) and takes the focus, so that Escape closes the tip and not the
// dialog. A tip stays above other windows until a dialog opens while it shows (or it shows while a
// modal dialog is up): then it yields its place above the others, so that the dialog, which may
// hold the keys and block the tip, is never hidden behind it. User-interface thread only.
#pragma once

#include "KyWindowTips.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TKyTipForm : public QDialog {
public:
    explicit TKyTipForm(QWidget* owner);
    ~TKyTipForm() override;

    // The text in the memo, scrolled to the top.
    void load(const char16_t* text);
    // Prepares the window for a contextual tip (no tips) or the tip of the day.
    void Initialize();
    void showTip_Current();
    void showTip_Next();
    void showTip_Previous();
    // Writes the user's choice back: the flag word's bit (cleared by a checked box), and for the
    // tip of the day the index and the start-up bit of the interface settings. Once, as it closes.
    void save();
    // The same, the tip staying open: the editor closing around it writes its settings first.
    void keep();

    std::vector<std::u16string> tips;   // tip of the day; empty for a contextual tip
    int64_t currentIndex = -1;
    int64_t count = 0;
    bool showAtStartup = true;
    QWidget* ownerForm = nullptr;
    uint32_t* flagWord = nullptr;
    uint32_t bit = 0;

    QPlainTextEdit* TipTextBox = nullptr;
    QCheckBox* NotAgainCheckBox = nullptr;
    QPushButton* PreviousBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* OKBtn = nullptr;

    // Remembers the window and control that have the focus now, to give it back on closing.
    void rememberFocus();
    // Takes the keyboard now and again once the work that showed it is done: code after the show
    // (an open activating the main window, a pane taking the focus) would otherwise keep the keys,
    // and Enter meant for the tip would go into the page. Not over a modal dialog it does not own.
    void takeKeyboard();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives up staying on top and brings the dialog to the front.
    void yieldTo(QWidget* dialog);
    // Before the tip hides (its closing goes through done()): asks for the keys to go back to the
    // window that had them.
    void handKeysBack();
    bool saved = false;
    QPointer<QWidget> returnWindow;
    QPointer<QWidget> returnFocus;
};

// The open tip window, or null.
extern TKyTipForm* KyTipForm;

// Modes of showTipOnForm.
constexpr unsigned int TipModeless = 0;
constexpr unsigned int TipModal = 2;
// Shows the tip when the flag word is null or has the bit, and the editor's user interface is up;
// with a form, or in TipModal, the window is modal (with a form: owned by it, centred on it and
// freed afterwards). Returns 1 when shown, 0 when not.
int showTipOnForm(QWidget* form, const char16_t* text, uint32_t* flagWord, uint32_t bit, unsigned int mode);
// The tip of the day over the tips given, starting after the stored index (TipModal waits).
int showTipOfTheDay(const std::vector<std::u16string>& tips, unsigned int mode);

// Flags of showStartupTips.
constexpr unsigned int StartupTipsForce = 0x1;   // even when tips are off at start or the start is quiet

// The main window's tips role: contextual tips by their bit of the interface settings' tip word,
// modeless, taking the focus, owned by the modal dialog that is up (else by nobody); the tip of the day, modeless, owned by the window set as owner.
class KyTipWindowRole : public KyWindowTips {
public:
    static KyTipWindowRole& instance();
    void showTipOnForm(const char16_t* text, unsigned int bit) override;
    // Modal, owned by the application, centred on the owner window.
    void showTipModal(const char16_t* text, unsigned int bit) override;
    // An open tip-of-the-day window is shown again; otherwise a new one opens over the tips when
    // StartupTipsForce is given, or when the interface settings' tip word asks for a tip at start
    // and the start is not quiet. It takes the keyboard, as every tip does. While a
    // modal dialog is up (the welcome or a failure dialog) it waits until that dialog has closed:
    // it would cover the dialog's buttons and catch none of its keys.
    void showStartupTips(unsigned int flags) override;
    // The tips offered (the editor's own until others are set; none shows nothing).
    void setStartupTips(std::vector<std::u16string> tips) { startupTips = std::move(tips); }
    void setOwner(QWidget* window) { owner = window; }

private:
    KyTipWindowRole();
    std::vector<std::u16string> startupTips;
    QPointer<QWidget> owner;
};
