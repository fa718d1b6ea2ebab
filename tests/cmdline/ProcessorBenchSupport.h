// Helpers of the processor's benchmarks: a private folder for the runs' settings, and libtidy
// called directly as the validator engine calls it (the baseline the processor is measured
// against).
#pragma once

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qmvbench {

// Makes a folder from the mkdtemp pattern (ending in XXXXXX), removed when the benchmark ends, and
// points the settings, the user's data and the engine's configuration into it; /tmp when it cannot
// be made.
inline std::string makeWorkFolder(std::string pattern)
{
    static struct Made : std::vector<std::string> {
        ~Made()
        {
            std::error_code ec;
            for (const std::string& folder : *this) std::filesystem::remove_all(folder, ec);
        }
    } folders;
    const bool fresh = mkdtemp(pattern.data()) != nullptr;
    const std::string made = fresh ? pattern : std::string("/tmp");
    if (fresh) folders.push_back(made);
    setenv("XDG_CONFIG_HOME", (made + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (made + "/data").c_str(), 1);
    setenv("QXE_CONFIG_DIR", (made + "/engine").c_str(), 1);
    return made;
}

// The .html files of the folder BATCH_BENCH_FOLDER names (by default a manual Debian installs), in
// name order: the pages the batch benchmarks run over.
inline const std::vector<std::string>& batchBenchDocuments()
{
    static const std::vector<std::string> files = [] {
        const char* chosen = std::getenv("BATCH_BENCH_FOLDER");
        const std::string folder = chosen && *chosen ? chosen : "/usr/share/doc/libsecret-1";
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".html") out.push_back(entry.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }();
    return files;
}

// Parses, cleans and diagnoses the bytes as UTF-8 with no generator element; libtidy hands every
// message to the callback, which reaches appData through tidyGetAppData. The number of errors and
// warnings libtidy counted.
inline unsigned runLibtidy(const std::string& bytes, void* appData, TidyMessageCallback callback)
{
    TidyDoc doc = tidyCreate();
    tidySetAppData(doc, appData);
    tidySetMessageCallback(doc, callback);
    tidySetInCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyMark, no);
    TidyBuffer in;
    tidyBufInit(&in);
    tidyBufAttach(&in, reinterpret_cast<byte*>(const_cast<char*>(bytes.data())), static_cast<uint>(bytes.size()));
    int rc = tidyParseBuffer(doc, &in);
    if (rc >= 0)
        rc = tidyCleanAndRepair(doc);
    if (rc >= 0)
        rc = tidyRunDiagnostics(doc);
    tidyBufDetach(&in);
    const unsigned counted = tidyErrorCount(doc) + tidyWarningCount(doc);
    tidyRelease(doc);
    return counted;
}

}  // namespace qmvbench
