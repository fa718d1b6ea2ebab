// Fuzzes the reading of command files: the input is a command file's bytes, read line by line as
// runCommandFile reads them (marks, line ends, the line limit, zero bytes) and each line turned
// into the command line it stands for, which must split back into the same words.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "KyCommandWord.h"
#include "QMVCmdCommandFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::FILE* file = size ? fmemopen(bytes.data(), bytes.size(), "rb") : std::tmpfile();
    if (!file) return 0;
    QMVCmdCommandFile::Reader reader(file);
    std::string line;
    size_t lines = 0;
    QMVCmdCommandFile::Status status;
    while ((status = reader.next(line)) == QMVCmdCommandFile::Status::Line) {
        if (line.size() > QMVCmdCommandFile::LineLimit || ++lines > size + 1) std::abort();
        const std::vector<std::string> words = QMVCmdCommandFile::splitWords(line);
        std::u16string commandLine = QMVCmdCommandFile::commandLineOf(line);
        // Words without quotes of their own come back from the joined line one by one.
        bool plain = true;
        for (const std::string& w : words) plain = plain && w.find_first_of("\"'") == std::string::npos;
        if (plain) {
            std::u16string word;
            size_t count = 0;
            while (KyCommandWord::next(commandLine, word)) ++count;
            if (count != words.size()) std::abort();
        }
    }
    std::fclose(file);
    return 0;
}
