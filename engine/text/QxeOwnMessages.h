// The engine's own messages: the rule each own message id stands for (where its finding names no
// finer one) and a finding made a message as the settings and the mode keep it; every room that
// reports findings of its own on a page makes its messages so.
#pragma once

#include "QxeRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxe {

// One of the engine's own findings as a message: an error (or `type`, when given) unless a message
// option retypes it, left out when disabled or when the mode drops its type.
void addOwnMessage(const Settings& s, int32_t mode, int32_t id, int64_t line, int32_t character, int32_t span,
                   std::u16string text, std::vector<Message>& out, int32_t type = 0);

// The rule id of the engine's own message id `id` (its findings may name a finer one).
const char* ownRule(int32_t id);

}  // namespace qxe
