// The quick update check: its request address, its schedule by day numbers and its one-line answer
// ("flag tokens::notice"). Pure functions; the main window's update feature sends the request and
// applies the answer. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace KyQuickUpdateCheck {

// Flags of the check: Forced ignores the schedule and its answer is not processed; AlwaysSent is
// added to the flags the request carries.
constexpr unsigned int Forced = 0x1;
constexpr unsigned int AlwaysSent = 0x20000;
// The engine's day number may lag this far behind before a full check is due.
constexpr int64_t EngineDaysBeforeFullCheck = 14;

struct Answer {
    bool found = false;       // the answer has "::"
    bool beep = false;        // ":BEEP:"
    bool messageBox = false;  // ":MSGBOX:"
    bool freeUpdate = false;  // ":FREEUPDATEAVAIL:"
    int outOfDate = 0;        // 1 ":OUTOFDATE:", -1 ":UPTODATE:", 0 neither
    std::u16string notice;    // after the first "::"
};

// The tokens are looked for, case-sensitively, in the answer up to and including the first colon of
// its first "::".
Answer parse(const std::u16string& answer);

// The scheduled check runs when it is on, the absolute difference of today and the last check day
// is at least the interval, and the start is not quiet.
bool isDue(int64_t today, int64_t lastCheckDay, int64_t intervalDays);
// A full check is due when the engine's day number lies after today or 14 or more days away.
bool engineSaysFullCheckDue(int64_t today, int64_t engineDay);

// server: "https://host[:port]"; flags: the check's flags (AlwaysSent is added); orFlags: the bits
// every update request adds.
std::u16string requestUrl(const std::u16string& server, unsigned int flags, uint32_t orFlags);

}  // namespace KyQuickUpdateCheck
