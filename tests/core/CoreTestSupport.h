// Helpers of the core tests: a sandbox folder that stands in for the user's home, temporary and
// settings folders, with the environment restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "KyWide.h"
#include "StrStore.h"

namespace coretest {

inline std::string u8(const char16_t* s) { return KyWide::toUtf8(s); }
inline std::string u8(const std::u16string& s) { return KyWide::toUtf8(s); }
inline std::string u8(const StrStore& s) { return KyWide::toUtf8(s.c_str()); }

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets environment variables for one test and puts the old values back afterwards.
class EnvironmentGuard {
public:
    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : saved)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    void set(const std::string& name, const std::string& value)
    {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name)
    {
        remember(name);
        ::unsetenv(name.c_str());
    }

private:
    void remember(const std::string& name)
    {
        if (saved.count(name)) return;
        const char* old = std::getenv(name.c_str());
        saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved;
};

// A fresh folder holding home/, tmp/ and config/, named in HOME, TMPDIR and XDG_CONFIG_HOME; the
// other XDG folders are unset. Removed with everything in it at the end.
class Sandbox {
public:
    Sandbox()
    {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("qm-core-" + std::to_string(rd()) + std::to_string(rd()));
        for (const char* sub : {"home", "tmp", "config"}) std::filesystem::create_directories(root / sub);
        env.set("HOME", path("home"));
        env.set("TMPDIR", path("tmp"));
        env.set("XDG_CONFIG_HOME", path("config"));
        env.unset("XDG_DATA_HOME");
        env.unset("XDG_DOCUMENTS_DIR");
    }
    ~Sandbox()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string path(const std::string& sub) const { return (root / sub).string(); }

    std::filesystem::path root;
    EnvironmentGuard env;
};

}  // namespace coretest
