// The target list the Batch Wizard's list benchmarks read: 10,000 targets, files in 100 folders
// and every tenth a URL with its web origin, written once per run into the temporary folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace batchbench {

constexpr int TargetCount = 10000;

inline const std::string& listFile()
{
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "qm-bench-targets.lst").string();
        std::ofstream out(file, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qxebatchwizardtargetlist version=\"8\">\n <options />\n";
        for (int i = 0; i < TargetCount; ++i) {
            if (i % 10 == 0)
                out << " <target flags=\"1069547668\" target=\"https://example.com/s" << i
                    << "/\" fllimitto=\"*://example.com/\">"
                    << "<fiec flags=\"64\" url=\"https://example.com/s" << i << "/\" /></target>\n";
            else
                out << " <target flags=\"1069547665\" target=\"/srv/site/d" << i % 100 << "/page" << i
                    << ".html\" flextensions=\"htm,html,php\" fldepthlimit=\"2\" />\n";
        }
        out << "</qxebatchwizardtargetlist>\n";
        return file;
    }();
    return path;
}

}  // namespace batchbench
