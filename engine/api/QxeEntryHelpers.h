// Values several groups of the engine's entry points give.
#pragma once

#include "QxeEngine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe::entry {

inline bool inGroup(int32_t id, int32_t first) { return id >= first && id < first + QXEGroupSize; }

// A CSS name written before "(" or after a colon: a function, a pseudo-element or -class, a media
// feature.
const char16_t* cssNameDescription(std::u16string_view name);
int32_t dayNumberToday();
bool knownJobType(int64_t type);
// The message of a result at a number from 1, null when there is none.
const Message* messageAt(const Result& r, int64_t index);
// A result's messages are complete before its handle is given out, and only a message's line changes
// after that (QXESetInteger2): its fields are read without the result's lock, the line atomically.
int64_t messageLine(const Message& m);
const std::vector<TagCount>& tagsOf(Result& r);
std::u16string programInformation();
// Where relative links of a result are resolved from.
std::u16string linkBase(Result& r, std::u16string& reason);

}  // namespace qxe::entry
