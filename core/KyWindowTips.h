// Tips shown over the main window: the one-time tips (each once, by its bit of the interface value
// TipFlags) and the tip-of-the-day window. The main window registers it (tests register fakes);
// without it no tip is shown.
#pragma once

class KyWindowTips {
public:
    virtual ~KyWindowTips() = default;

    // Shows the one-time tip whose TipFlags bit is bit.
    virtual void showTipOnForm(const char16_t* text, unsigned int bit) = 0;
    // The same, returning only once the tip has closed (what follows the tip opens after it).
    virtual void showTipModal(const char16_t* text, unsigned int bit) { showTipOnForm(text, bit); }
    // The tip-of-the-day window (ShowStartupTips).
    virtual void showStartupTips(unsigned int flags) = 0;
};

// The registered tips when the caller runs on the registering thread, else null.
KyWindowTips* KyGetWindowTips();
