// Fuzzes the Batch Wizard's target lists (".lst"): the input is a list file's bytes, read in any
// of its forms (XML, the two older text forms) as the Batch Wizard opens a list without a window.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "BatchWizTargetClass.h"
#include "ErrorStore2.h"
#include "KyWide.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/qm-fuzz-list-" + std::to_string(::getpid()) + ".lst";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
    BatchWizTargetList list(true);
    ErrorStore2 errors;
    const StrStore name(KyWide::fromUtf8(path).c_str());
    const int result = BatchWizTargetClass::loadArrayAux(list, name, nullptr, errors);
    if (result > BatchWizTargetClass::ListRead || result < BatchWizTargetClass::ListBadXML) std::abort();
    BatchWizTargetClass::resetArray(list, nullptr);
    return 0;
}
