// libFuzzer target for the attribute-value checks, conversions and dissect: the input is a flag word
// (its first four bytes) and a text of UTF-16 units (the rest, lone surrogates and NULs included).
// Every check number of checkStringEx from 0 to 100, checkString, every conversion and dissect type
// and every checkArray check over the dissected arrays run on it, with one syntax-pattern cache for
// the whole run as an interpreter keeps it. A crash, a hang or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "KyConversions.h"
#include "KyListChecks.h"
#include "KyStringChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 8192) return 0;
    uint32_t flags = 0;
    std::memcpy(&flags, data, 4);
    std::u16string units((size - 4) / 2, u'\0');
    std::memcpy(units.data(), data + 4, units.size() * 2);
    const StrStore text(units);

    static KyRegexSyntaxCheck syntax;
    SymbolValueStoreW globals;
    KyStringChecks::checkStringRP(globals, flags, text);
    // Without the engine-bound flag: no engine is loaded here.
    KyStringChecks::checkStringRP(globals, flags & ~0x40000u, text);
    for (int32_t check = 0; check <= 100; ++check) KyStringChecks::checkStringExRP(globals, syntax, flags, check, text);

    StrStore out;
    KyConversions::convertStringRP(out, flags, text);
    for (int32_t type = 0; type <= 10; ++type) KyConversions::convertStringExRP(out, type, text);

    VarStore words;
    KyConversions::dissectRP(words, 2, text, 0);
    std::vector<StrStore> allowed;
    if (const VarStore::ArrayData* a = words.getArray()) {
        for (uint64_t i = 0; i < a->nextIndex && i < 8; ++i)
            if (const VarStore* e = a->values.at(i); e && e->text) allowed.push_back(*e->text);
    }
    const char16_t separator = text.length > 0 ? text.buffer[0] : 0;
    for (int32_t type = 0; type <= 8; ++type) {
        VarStore list;
        KyConversions::dissectRP(list, type, text, separator);
        for (int32_t check = 0; check <= 15; ++check) {
            ErrorStore2 errors;
            KyListChecks::checkArrayRP(globals, errors, flags, check, list, allowed);
        }
        KyListChecks::checkArrayKeysRP(1, list, allowed);
    }
    return 0;
}
