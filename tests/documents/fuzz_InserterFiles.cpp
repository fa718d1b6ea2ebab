// Fuzzes the inserter files: the input is an inserter configuration file's bytes, read as the
// editor reads one into an inserter's items (escapes resolved, caret marks found, hints kept for
// later); every item is finalized as a pick of it would.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ErrorStore2.h"
#include "KyWide.h"
#include "ticlass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/qm-fuzz-inserter-" + std::to_string(::getpid()) + ".xml";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
    PointerArrayManagerT<ticlass>* items = nullptr;
    ErrorStore2 errors;
    const int result = ticlass::loadArray(items, StrStore(KyWide::fromUtf8(path).c_str()), &errors);
    if (result != 0 && result != -2 && result != -3) std::abort();
    for (size_t i = 0; items && i < items->size(); ++i)
        if (ticlass* item = items->at(i)) item->finalize();
    delete items;
    return 0;
}
