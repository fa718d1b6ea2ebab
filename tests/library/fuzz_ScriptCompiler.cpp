// libFuzzer target for the script lexer and token compiler: the input is a script (UTF-8, or raw
// UTF-16 when the first byte is odd), lexed in both sign modes, compiled with the function table,
// then walked with the cursor, skipping and error-excerpt operations the interpreter uses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KyToken.h"
#include "KyWide.h"
#include "ParserW.h"

namespace {

std::u16string decode(const uint8_t* data, size_t size)
{
    if (size == 0) return {};
    if (data[0] & 1) {
        std::u16string s;
        for (size_t i = 1; i + 1 < size; i += 2) s.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        return s;
    }
    return KyWide::fromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
}

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string script = decode(data, size);

    // The lexer alone, in both modes, until the end or an error.
    for (unsigned flags : {0u, 1u}) {
        StrStoreEx src;
        src.setStringAndStringLength(script.data(), static_cast<long long>(script.size()));
        ErrorStore2 err;
        KyToken::KyTokenClass token;
        for (size_t guard = 0; guard <= script.size() + 1; ++guard) {
            unsigned state = 0;
            const uint64_t before = src.cursor;
            if (!KyProgramStore::getToken(token, &state, src, err, flags)) break;
            check(src.cursor <= src.length);
            if (state & 0x2) break;
            check(src.cursor > before);   // every token but the last moves on
        }
    }

    StrStoreEx src;
    src.setStringAndStringLength(script.data(), static_cast<long long>(script.size()));
    KyProgramStore store;
    store.tokenize(&src, 1);

    if (!store.isError()) {
        // No empty slots; every link points forward to a closer (or a chain's last "}").
        for (uint64_t i = 0; i < store.count; ++i) {
            const KyToken::KyTokenClass* t = store.getTokenAt(i);
            check(t != nullptr);
            if (t->flags & KyToken::KyTokenClass::FlagLinked) {
                check(t->value > static_cast<int64_t>(i) && static_cast<uint64_t>(t->value) < store.count);
                const uint32_t partner = store.getTokenAt(static_cast<uint64_t>(t->value))->kind;
                if (t->kind == KyToken::tkLeftPar) check(partner == KyToken::tkRightPar);
                else check(partner == KyToken::tkRightBrace);
            }
        }
        if (store.functions)
            for (size_t i = 0; i < store.functions->size(); ++i) check(store.getFunctionTokenIndexFast(i) <= store.count);
    }

    // The interpreter's walking and message operations, from a few cursors.
    StrStore out;
    KyProgramStore copy;
    copy.copy_AsIndependent(store);
    KyProgramStore child;
    child.copy_AsChild(copy);
    ErrorStore2 childErrors;
    child.error = &childErrors;
    const uint64_t n = child.count;
    for (uint64_t at : {uint64_t{0}, n / 3, n / 2, n ? n - 1 : 0, n}) {
        childErrors.reset();
        child.setCurrentTokenIndex(at);
        child.getCurrentVariableName(out);
        child.compileSourceString(out, nullptr, KyProgramStore::SourceWrapped);
        child.compileSourceString_UsingIndexes(out, 0, static_cast<size_t>(at));
        child.skipBlockUntilFast(u'}', u'{');
        childErrors.reset();
        child.setCurrentTokenIndex(at);
        if (const KyToken::KyTokenClass* first = child.getNextToken()) child.skipBlockAux(first);
        child.addSourceToError();
        childErrors.reset();
        child.setCurrentTokenIndex(at);
        child.checkForLeftPar(u" here");
        child.checkForVar();
        child.printErrorMessage(1, u"pattern %s", child.peekToken() ? child.peekToken()->text.c_str() : u"",
                                KyProgramStore::ErrorPattern);
    }
    child.deleteStuff(0);

    // Parse messages at a few places in the text.
    for (uint64_t at : {uint64_t{0}, uint64_t{src.length / 2}, uint64_t{src.length}, uint64_t{src.length + 5}}) {
        ErrorStore2 errors;
        src.cursor = at;
        ParserW::printErrorMessage(src, errors, u"found %s", u"x", 1, (at & 1) ? 1 : 2);
        ParserW::resetToLastCurrentLocation(src, at / 2);
    }
    return 0;
}
