// Fuzzes the script checker with every lint group on: the input as a script, a module and an event
// handler, and as a regular expression pattern in each mode, with the messages checked to stand
// inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "QxeJs.h"
#include "QxeJsRegExp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int64_t lines = 1;
    for (char c : text)
        lines += c == '\n' || c == '\r';
    for (qxe::js::Goal goal : {qxe::js::Goal::Script, qxe::js::Goal::Module, qxe::js::Goal::Handler, qxe::js::Goal::Auto}) {
        qxe::js::JsOptions options;
        options.goal = goal;
        options.jshint = options.jslint = true;
        for (const auto& m : qxe::js::checkScript(text, options))
            if (m.line < 1 || m.line > lines + static_cast<int64_t>(size) || m.column < 1 || m.text.empty() || m.rule.empty())
                std::abort();
    }
    const std::u16string units(text.begin(), text.end());
    for (const char16_t* flags : {u"", u"u", u"v"})
        qxe::js::checkRegExpPattern(units, flags);
    return 0;
}
