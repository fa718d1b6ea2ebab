// The markup tools, the tag counts and the spelling check on a job's source.
#pragma once

#include "QxeRecords.h"
#include "QxeSourceText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qxe {

// Tools working on the markup: lowercase, uppercase, strip, quote, map links (by QXEJobType).
std::u16string markupTool(int32_t tool, std::u16string_view text, std::u16string_view base, int64_t& changedValues);
// The first name of a template framework's syntax in the page (an attribute such as "[ngClass]",
// "@click" or "v-if", or "<MyComponent>"); empty when it has none.
std::u16string frameworkSyntaxIn(std::u16string_view text);
void spellCheck(const Source& src, Result& r);
std::vector<TagCount> countTags(std::string_view sourceUtf8, const std::unordered_map<std::string, int64_t>& uses);

}  // namespace qxe
