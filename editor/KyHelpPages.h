// Where the engine's help pages are shown: the window's integrated browser when it can show them
// (the main window installs a shower), else the desktop's browser. The engine calls
// KyShowHelpPage through its page callback (QXECallbackShowPage), set when the editor loads it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Shows the address (a file or web address with its fragment); false when it cannot.
using KyHelpPageShower = std::function<bool(const std::u16string& address)>;
// Installs the shower; an empty one removes it. User-interface thread only.
void KySetHelpPageShower(KyHelpPageShower shower);

// The installed shower only (the window's integrated browser): false when none is installed or it
// cannot show the address. The fallback of pages meant for the desktop's browser.
bool KyShowPageInWindow(const std::u16string& address);
// Whether a shower is installed; any thread (a run's thread decides where its report is shown).
bool KyPageShowerInstalled();

// The engine's callback: the installed shower first, then the desktop's opener. 1 when shown.
int32_t KyShowHelpPage(const char16_t* address);
