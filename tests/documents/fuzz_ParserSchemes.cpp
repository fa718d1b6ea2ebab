// Fuzzes the parser scheme files: the input is a scheme file's bytes, read as a colour scheme and
// as a syntax scheme as the editor reads the files of its parser table; a scheme that was read is
// looked up again by its name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QCoreApplication>

#include "KyException.h"
#include "KySchemeSet.h"
#include "KyWide.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/qm-fuzz-scheme-" + std::to_string(::getpid()) + ".xml";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
    for (bool color : {true, false}) {
        KySchemeSet set;
        try {
            set.load(u"Fuzz", KyWide::fromUtf8(path), color);
        } catch (const Exception&) {
            continue;
        }
        if (!set.find(u"fuzz", color)) std::abort();
    }
    return 0;
}
