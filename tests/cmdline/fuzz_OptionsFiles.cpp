// Fuzzes the options (INI) files of portable mode: the input is the file's bytes, read as the
// processor reads qmvoptions.ini; every section and value is then read in each typed way, and the
// text it would write back is read again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "KyException.h"
#include "KyMemIniFile.h"
#include "KyWide.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/qm-fuzz-options-" + std::to_string(::getpid()) + ".ini";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
    try {
        KyMemIniFile ini(KyWide::fromUtf8(path).c_str());
        std::vector<std::u16string> sections, names, lines;
        ini.ReadSections(sections);
        for (const std::u16string& section : sections) {
            ini.ReadSection(section.c_str(), names);
            ini.ReadSectionValues(section.c_str(), lines);
            for (const std::u16string& name : names) {
                (void)ini.ReadString(section.c_str(), name.c_str(), u"");
                (void)ini.ReadInteger(section.c_str(), name.c_str(), 0);
                (void)ini.ReadInt64(section.c_str(), name.c_str(), 0);
                (void)ini.ReadBool(section.c_str(), name.c_str(), false);
                (void)ini.ReadFloat(section.c_str(), name.c_str(), 0.0);
            }
        }
        ini.SetText(ini.GetText());
        ini.WriteString(u"Fuzz", u"Value", u"x");
        if (ini.ReadString(u"Fuzz", u"Value", u"") != u"x") std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
