// libFuzzer target for the JSON reader of typed values. The input is read twice: as UTF-8 text and
// as raw UTF-16 code units (so lone surrogates and every control unit reach the reader). Whatever
// is read must write as JSON that reads back, and the written form must be stable from the second
// round on (the first round may still turn -0.0 into 0). Built by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ErrorStore2.h"
#include "KyWide.h"
#include "StrStoreEx.h"
#include "VarStore.h"

namespace {

std::u16string writeJson(const VarStore& v)
{
    StrStore out;
    v.getValueAsJSON(out, false);
    return std::u16string(out.c_str(), out.length);
}

void check(const std::u16string& text)
{
    VarStore value;
    ErrorStore2 errors;
    if (!value.setValueFromJSON(text.c_str(), &errors)) {
        if (!errors.hasError()) __builtin_trap();
        writeJson(value);   // a partly built value still writes
        return;
    }
    const std::u16string first = writeJson(value);
    VarStore again;
    if (!again.setValueFromJSON(first.c_str())) __builtin_trap();
    const std::u16string second = writeJson(again);
    VarStore third;
    if (!third.setValueFromJSON(second.c_str())) __builtin_trap();
    if (writeJson(third) != second) __builtin_trap();

    // The located-text form reads the same.
    StrStoreEx located(text.c_str());
    VarStore fromLocated;
    if (!fromLocated.setValueFromJSON(located)) __builtin_trap();
    if (writeJson(fromLocated) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(KyWide::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));

    std::u16string units(size / 2, u'\0');
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    // The reader takes a NUL-terminated text: cut at the first NUL unit.
    units.resize(std::char_traits<char16_t>::length(units.c_str()));
    check(units);
    return 0;
}
