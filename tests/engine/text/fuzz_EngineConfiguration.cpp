// Fuzzes the engine's configuration and settings files: the input is a file's bytes, read as the
// engine reads a configuration file; what was read is written back and must read again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "QxeFiles.h"
#include "QxeObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/qm-fuzz-engine-" + std::to_string(::getpid()) + ".settings";
    static const std::string again = path + ".again";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
    qxe::Settings settings = qxe::defaultSettings();
    std::u16string error;
    if (!qxe::readSettings(path, settings, error)) return 0;
    for (qxe::SettingsPart part : {qxe::SettingsPart::Registry, qxe::SettingsPart::Configuration}) {
        if (!qxe::writeSettings(again, settings, part)) continue;
        qxe::Settings back = qxe::defaultSettings();
        if (!qxe::readSettings(again, back, error)) std::abort();
    }
    return 0;
}
