// Fuzzes the JSON reader: the input as one text and as JSON Lines, each from the file's first
// place and from a place inside a page, with every finding checked to stand inside the text, to
// carry UTF-8 and to be a rule of the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "QxeJson.h"
#include "QxeText.h"

namespace {

void inside(const std::vector<qxe::json::Finding>& found, std::string_view text, qxe::json::Place start)
{
    int64_t lines = start.line;
    for (char c : text)
        lines += c == '\n' || c == '\r';
    for (const auto& f : found)
        if (f.at.line < start.line || f.at.line > lines || f.at.column < 1 || f.text.empty() || !qxe::isValidUtf8(f.text) ||
            size_t(f.rule) >= qxe::json::ruleTable().size())
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool lines : {false, true}) {
        qxe::json::Options o;
        o.lines = lines;
        o.depthLimit = 64 + size % 64;   // the limit itself is met too
        inside(qxe::json::checkJson(text, {}, o), text, {});
        o.bytes = false;
        inside(qxe::json::checkJson(text, {12, 40}, o), text, {12, 40});
    }
    return 0;
}
