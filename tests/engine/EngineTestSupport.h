// Helpers of the engine tests: loading a library variant through the binding, temporary folders,
// fixtures and reading a result's messages.
#pragma once

#include "KyDynLib.h"
#include "KyWide.h"
#include "QXEBinding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace enginetest {

inline std::string engineFileIn(const std::string& folder)
{
    return folder + "/qxevalidatorV220-x64.so";
}

inline std::string fixture(const std::string& relative)
{
    return std::string(QM_TEST_DATA) + "/fixtures/" + relative;
}

inline std::u16string u16(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }
inline std::u16string u16(const std::string& s) { return KyWide::fromUtf8(s); }
inline std::string u8(const char16_t* s) { return s ? KyWide::toUtf8(s) : std::string("(null)"); }

// A temporary folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("qxe-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(in ? size_t(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

// What the tidy program says about a file with `-e --show-errors 1000` (standard output and error
// together), in the C locale; empty when it cannot be run.
inline std::string tidyDiagnostics(const std::string& program, const std::string& path)
{
    // With the engine's own additions to libtidy's knowledge, and each message's key ("(KEY)").
    const std::string command = "LANG=C LC_ALL=C '" + program +
                                "' -e --show-errors 1000 --mute-id yes --new-blocklevel-tags search"
                                " --new-inline-tags 'data slot' --custom-tags blocklevel --drop-empty-elements no"
                                " --repeated-attributes keep-first '" +
                                path + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::string out;
    char buffer[4096];
    size_t n;
    while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    if (p)
        pclose(p);
    return out;
}

// Loads a library file and binds it; on destruction frees every engine handle, forgets the
// binding and unloads the library.
class BoundEngine {
public:
    explicit BoundEngine(const std::string& file)
    {
        module = KyDynLib::load(file);
        if (module)
            rc = QXEInitializeDLLPointers(module);
    }
    ~BoundEngine()
    {
        if (QXEIsBound())
            QXEFreeHandle(0, QXEFreeAll);
        QXEResetDLLPointers();
        // Leak checkers cannot name the code of an unloaded library: they may ask to keep it.
        if (module && !std::getenv("QXE_TEST_KEEP_LOADED"))
            KyDynLib::unload(module);
    }
    BoundEngine(const BoundEngine&) = delete;
    BoundEngine& operator=(const BoundEngine&) = delete;
    bool ok() const { return module && rc == 0 && QXEIsBound(); }

    KyDynLib::Handle module = nullptr;
    int rc = -99;
};

// The engine keeps its configuration files where QXE_CONFIG_DIR says; tests use a fresh folder.
class ConfigFolder {
public:
    ConfigFolder() { setenv("QXE_CONFIG_DIR", dir.path().c_str(), 1); }
    ~ConfigFolder() { unsetenv("QXE_CONFIG_DIR"); }
    TempDir dir;
};

// The engine bound with a fresh configuration folder and a command-line configuration.
class ValidatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        configuration = QXEGetNewHandle(QXEKindCommandLineConfiguration);
        ASSERT_GE(configuration, 0);
        // The markup's verdicts are compared without the accessibility group (on by default), which
        // its own tests switch on; the accessibility mode reports it whatever the group.
        ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 0), 0);
    }
    ConfigFolder config;
    BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
    int64_t configuration = -1;
};

struct Msg {
    int64_t type = 0, line = 0, character = 0;
    std::u16string text;
    bool operator==(const Msg& o) const
    {
        return type == o.type && line == o.line && character == o.character && text == o.text;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Msg& m)
{
    return os << "{type " << m.type << ", line " << m.line << ", char " << m.character << ", \""
              << KyWide::toUtf8(m.text) << "\"}";
}

inline std::vector<Msg> readMessages(int64_t results)
{
    std::vector<Msg> out;
    const int64_t n = QXEGetIntegerEZ(results, QXEResultIntMessages);
    for (int64_t i = 1; i <= n; ++i) {
        Msg m;
        m.type = QXEGetInteger2EZ(results, QXEMessageType, i);
        m.line = QXEGetInteger2EZ(results, QXEMessageLine, i);
        m.character = QXEGetInteger2EZ(results, QXEMessageCharacter, i);
        m.text = u16(QXEGetString2W(results, QXEMessageText, i));
        out.push_back(m);
    }
    return out;
}

// Runs a validation job (QXEJobTypeValidate) of a file with an optional mode; returns the results handle.
inline int64_t validateFile(int64_t configuration, const std::string& path, int32_t mode = -1, int64_t* jobOut = nullptr)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    EXPECT_GE(job, 0);
    EXPECT_EQ(QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate), 0);
    if (mode >= 0) {
        EXPECT_EQ(QXESetInteger(job, QXEJobIntMode, mode), 0);
    }
    EXPECT_EQ(QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1), 0);
    EXPECT_EQ(QXESetStringW(job, QXEJobTextFile, u16(path).c_str()), 0);
    const int64_t results = QXERunJob(0, configuration, job, 0);
    if (jobOut)
        *jobOut = job;
    else
        QXEFreeHandle(job, QXEFreeOne);
    return results;
}

// Runs a validation of a text given from memory (mode -1: the configuration's own); returns the
// results handle.
inline int64_t validateText(int64_t configuration, const std::string& text, int32_t mode = -1)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    EXPECT_EQ(QXESetStringW(job, QXEJobTextAppendLines, KyWide::fromUtf8(text).c_str()), 0);
    if (mode >= 0) {
        EXPECT_EQ(QXESetInteger(job, QXEJobIntMode, mode), 0);
    }
    const int64_t results = QXERunJob(0, configuration, job, 0);
    QXEFreeHandle(job, QXEFreeOne);
    return results;
}

// The messages of a text validated from memory.
inline std::vector<Msg> messagesOfText(int64_t configuration, const std::string& text, int32_t mode = -1)
{
    const int64_t results = validateText(configuration, text, mode);
    EXPECT_GE(results, 0);
    std::vector<Msg> messages = readMessages(results);
    QXEFreeHandle(results, QXEFreeOne);
    return messages;
}

inline std::vector<std::u16string> readLines(int64_t handle, int32_t countId, int32_t lineId)
{
    std::vector<std::u16string> out;
    const int64_t n = QXEGetIntegerEZ(handle, countId);
    for (int64_t i = 0; i < n; ++i)
        out.push_back(u16(QXEGetString2W(handle, lineId, i)));
    return out;
}

}  // namespace enginetest
