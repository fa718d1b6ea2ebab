// Fuzzes the JSON reader: the input as one text and as JSON Lines, each from the file's first
// place and from a place inside a page, with every finding checked to stand inside the text, to
// carry UTF-8 and to be a rule of the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "QxeJson.h"

namespace {

bool utf8(std::string_view t)
{
    for (size_t i = 0; i < t.size();) {
        const auto c = static_cast<unsigned char>(t[i]);
        const size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > t.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

void inside(const std::vector<qxe::json::Finding>& found, std::string_view text, qxe::json::Place start)
{
    int64_t lines = start.line;
    for (char c : text)
        lines += c == '\n' || c == '\r';
    for (const auto& f : found)
        if (f.at.line < start.line || f.at.line > lines || f.at.column < 1 || f.text.empty() || !utf8(f.text) ||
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
