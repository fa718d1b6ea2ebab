// Fuzzes the style sheet checker: the input as a sheet and as a style attribute, and its text as
// the value of a property chosen by its length (so that every grammar of the tables is met), with
// the messages checked to stand inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "QxeCss.h"
#include "QxeCssTables.h"

namespace {

void inside(const std::vector<qxe::css::CssMessage>& found, std::string_view text)
{
    int64_t lines = 1;
    for (char c : text)
        lines += c == '\n' || c == '\r' || c == '\f';
    for (const auto& m : found)
        if (m.line < 1 || m.line > lines || m.column < 1 || m.text.empty())
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    inside(qxe::css::checkStyleSheet(text), text);
    inside(qxe::css::checkStyleAttribute(text), text);
    const qxe::css::Definition& property = qxe::css::Properties[size % qxe::css::PropertiesCount];
    const std::string rule = "a{" + std::string(property.name) + ":" + std::string(text) + "}";
    inside(qxe::css::checkStyleSheet(rule), rule);
    return 0;
}
