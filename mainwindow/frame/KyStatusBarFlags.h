// Flags of the status bar's texts (KyMainWindowStatus::setStatusBarText) as the window's features
// pass them: the colours, and the beep that comes with a red or blue text.
#pragma once

inline constexpr unsigned int StatusPlain = 0;
inline constexpr unsigned int StatusRed = 0x2;
inline constexpr unsigned int StatusGreen = 0x4;
inline constexpr unsigned int StatusBlue = 0x8;
inline constexpr unsigned int StatusRedBeep = 0x12;
inline constexpr unsigned int StatusBlueBeep = 0x18;
