// Texts for the StrStoreEx tests: UTF-8 forms for messages and located texts built line by line.
#pragma once

#include <string>
#include <vector>

#include "KyWide.h"
#include "StrStoreEx.h"

inline std::string u8(const char16_t* s) { return KyWide::toUtf8(s); }
inline std::string u8(const KyStuff::StringBase& s) { return KyWide::toUtf8(s.c_str()); }

// A located text as the file store builds it: each line appended with (offset -1, line n, column 1).
inline StrStoreEx fromLines(const std::vector<std::u16string>& lines)
{
    StrStoreEx text;
    long long n = 0;
    for (const auto& line : lines) {
        ++n;
        text.appendStringWithStartLoc(line.data(), line.data() + line.size() - 1, SpecificLocation(-1, n, 1));
    }
    return text;
}
