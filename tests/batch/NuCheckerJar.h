// Where the Nu checker (the npm package vnu-jar) is installed: QM_VNU_JAR, the jar the build found,
// or one where npm puts packages (its global folders, a node_modules folder in the home folder or
// in a folder of /tmp or /opt). Empty when there is none: the tests that use it skip.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

inline std::string nuCheckerJar()
{
    namespace fs = std::filesystem;
    // A jar named by the user is the one meant, found or not.
    if (const char* given = std::getenv("QM_VNU_JAR"); given && *given)
        return fs::exists(given) ? given : std::string();
    std::vector<fs::path> candidates;
#ifdef BATCH_VNU_JAR
    candidates.emplace_back(BATCH_VNU_JAR);
#endif
    const fs::path inPackage = "node_modules/vnu-jar/build/dist/vnu.jar";
    for (const char* root : {"/usr/local/lib", "/usr/lib"})
        candidates.push_back(root / inPackage);
    if (const char* home = std::getenv("HOME"); home && *home) {
        candidates.push_back(home / inPackage);
        candidates.push_back(fs::path(home) / ".npm-global/lib" / inPackage);
        candidates.push_back(fs::path(home) / ".local/lib" / inPackage);
    }
    for (const char* parent : {"/tmp", "/opt"}) {
        std::error_code ec;
        for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec))
            candidates.push_back(it->path() / inPackage);
    }
    candidates.emplace_back("/usr/share/java/vnu.jar");
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (!candidate.empty() && fs::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return std::string();
}
