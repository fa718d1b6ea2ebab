// The quick update check's address, schedule and answer.
#include "KyQuickUpdateCheck.h"

#include "KyWide.h"

namespace KyQuickUpdateCheck {

Answer parse(const std::u16string& answer)
{
    Answer a;
    const size_t i = answer.find(u"::");
    if (answer.empty() || i == std::u16string::npos) return a;
    a.found = true;
    // The first colon of "::" is kept so that the last token still ends in one.
    // ":BEEP:OUTOFDATE::Hello" has i = 15: the flags are ":BEEP:OUTOFDATE:", where neighbouring
    // tokens share a colon, and the notice is "Hello".
    const std::u16string flags = answer.substr(0, i + 1);
    const auto has = [&](const char16_t* token) { return flags.find(token) != std::u16string::npos; };
    a.beep = has(u":BEEP:");
    a.messageBox = has(u":MSGBOX:");
    a.freeUpdate = has(u":FREEUPDATEAVAIL:");
    // With both tokens present, out of date wins.
    a.outOfDate = has(u":OUTOFDATE:") ? 1 : has(u":UPTODATE:") ? -1 : 0;
    a.notice = answer.substr(i + 2);
    return a;
}

bool isDue(int64_t today, int64_t lastCheckDay, int64_t intervalDays)
{
    // The absolute difference lets a last check day in the future come due too: day 100 against
    // 107 is due at an interval of 7.
    const int64_t difference = today >= lastCheckDay ? today - lastCheckDay : lastCheckDay - today;
    return difference >= intervalDays;
}

bool engineSaysFullCheckDue(int64_t today, int64_t engineDay)
{
    return engineDay > today || today - engineDay >= EngineDaysBeforeFullCheck;
}

std::u16string requestUrl(const std::u16string& server, unsigned int flags, uint32_t orFlags)
{
    std::u16string url = server + u"/php/quickupdatecheck.php?majorv=V220&minorv=220300&e=orvane&r=0";
    // Sent in decimal: flags 0x1 becomes 0x20001, so "f=131073".
    url += u"&f=" + KyWide::fromUtf8(std::to_string(flags | AlwaysSent));
    url += u"&f2=" + KyWide::fromUtf8(std::to_string(orFlags));
    return url;
}

}  // namespace KyQuickUpdateCheck
