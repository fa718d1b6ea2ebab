// Baseline of the large-document benchmark: libtidy called directly on one document, as the
// validator engine calls it (the file read whole, parsed as UTF-8, cleaned and diagnosed, with no
// generator element), every message that has a line written as one line of libtidy's own text
// ("line 7 column 41 - Warning: ...") to the output file through a large buffer.
//
// Usage: qm_tidy_message_lines <document> <output file>, or -F <list file> <output file> for the
// documents the list names one a line, each parsed as if alone (the baseline of a `qmvcmd -F` run).
// Exit status: 0, or 2 when a file cannot be read or written. Standard output gets the number of
// message lines.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessorBenchSupport.h"

namespace {

struct Output {
    std::FILE* file = nullptr;
    size_t lines = 0;
};

Bool TIDY_CALL writeMessage(TidyMessage message)
{
    auto* out = static_cast<Output*>(tidyGetAppData(tidyGetMessageDoc(message)));
    if (tidyGetMessageLine(message) > 0) {
        const char* text = tidyGetMessageOutput(message);
        std::fputs(text ? text : "", out->file);
        std::fputc('\n', out->file);
        ++out->lines;
    }
    return no;
}

bool readWhole(const char* path, std::string& bytes)
{
    std::FILE* in = std::fopen(path, "rb");
    if (!in)
        return false;
    char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.append(chunk, n);
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool listed = argc == 4 && std::string(argv[1]) == "-F";
    if (argc != 3 && !listed) {
        std::fprintf(stderr, "usage: %s [-F <list file> | <document>] <output file>\n",
                     argc > 0 ? argv[0] : "qm_tidy_message_lines");
        return 2;
    }
    std::vector<std::string> documents;
    if (listed) {
        std::ifstream list(argv[2]);
        if (!list)
            return 2;
        for (std::string line; std::getline(list, line);)
            if (!line.empty())
                documents.push_back(line);
    } else {
        documents.push_back(argv[1]);
    }
    Output out;
    out.file = std::fopen(argv[argc - 1], "wb");
    if (!out.file)
        return 2;
    static std::vector<char> buffer(1 << 20);
    std::setvbuf(out.file, buffer.data(), _IOFBF, buffer.size());

    tidySetLanguage("en");
    bool read = true;
    for (const std::string& document : documents) {
        std::string bytes;
        if (!readWhole(document.c_str(), bytes)) {
            read = false;
            continue;
        }
        qmvbench::runLibtidy(bytes, &out, writeMessage);
    }
    const bool written = std::fclose(out.file) == 0;
    std::printf("%zu\n", out.lines);
    return written && read ? 0 : 2;
}
