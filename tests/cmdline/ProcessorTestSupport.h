// Helpers of the processor's tests: a run of qmvcmd in this process with the spy engine, settings
// and engine configuration in fresh folders, every message box recorded, and the spy's record of
// engine calls with handle numbers named.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "KyDynLib.h"
#include "KyMessageBox.h"
#include "KyRegistryExW.h"
#include "KyWide.h"
#include "QMVCmdEditor.h"
#include "QMVCmdEntry.h"
#include "qxeapi.h"
#include "qxespy.h"

namespace qmvtest {

inline std::string u8(const std::u16string& s) { return KyWide::toUtf8(s); }
inline std::u16string u16(const std::string& s) { return KyWide::fromUtf8(s); }

inline std::string fixture(const std::string& relative)
{
    return std::string(QM_TEST_DATA) + "/fixtures/processor/" + relative;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("qmvcmd-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }

private:
    std::filesystem::path path_;
};

// Settings, the engine's configuration and the user's data live in fresh folders for each test.
class IsolatedUser {
public:
    IsolatedUser()
    {
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        setenv("QXE_CONFIG_DIR", dir.file("engine").c_str(), 1);
        // The editor's message window: no editor of another test is ever found.
        std::filesystem::create_directories(dir.file("runtime"));
        ::chmod(dir.file("runtime").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.file("runtime").c_str(), 1);
    }
    ~IsolatedUser()
    {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("QXE_CONFIG_DIR");
    }
    // Writes a text value under the product key.
    static void setSetting(const char16_t* name, const std::string& value)
    {
        KyRegistryExW reg(0u);
        ASSERT_TRUE(reg.OpenKey(u"Software\\Brightfold\\Quillmark v4", true));
        ASSERT_TRUE(reg.WriteString(name, u16(value), 0));
        reg.done();
    }
    static void setIntegerSetting(const char16_t* key, const char16_t* name, int value)
    {
        KyRegistryExW reg(0u);
        ASSERT_TRUE(reg.OpenKey(key, true));
        ASSERT_TRUE(reg.WriteInteger(name, value));
        reg.done();
    }
    TempDir dir;
};

// The spy's records of job setters that succeed, with the handle named "job" (as calls() names it).
inline std::string jobFlag(int32_t word, int32_t bit, int on)
{
    return spyCall("QXESetFlag", "job", word, bit, on) + " -> 0";
}
inline std::string jobOption(int32_t bit, int on) { return jobFlag(QXEJobWordOptions, bit, on); }
inline std::string jobReport(int32_t bit) { return jobFlag(QXEJobWordReport, bit, 1); }
inline std::string jobInteger(int32_t id, int32_t value)
{
    return spyCall("QXESetInteger", "job", id, value) + " -> 0";
}
inline std::string jobText(int32_t id, const std::string& text)
{
    return spyCall("QXESetStringW", "job", id, "\"" + text + "\"") + " -> 0";
}

inline std::string spyEngineFile()
{
    return std::string(QXE_SPY_ENGINE_DIR) + "/qxevalidatorV220-x64.so";
}

// One in-process run after another, with the spy engine named in the settings.
class ProcessorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A socket as standard input would make a command line without a command a FastCGI
        // responder: the runs read from /dev/null.
        savedInput = dup(0);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        close(null);
        // Relative names of a command line (output files) land in the test's folder.
        savedFolder = std::filesystem::current_path();
        std::filesystem::current_path(user.dir.path());
        IsolatedUser::setSetting(u"ValidatorEngineDLLV220-x64", spyEngineFile());
        // The processor loads and unloads the same library: this handle keeps the spy's record alive.
        spyModule = KyDynLib::load(spyEngineFile());
        ASSERT_NE(spyModule, nullptr) << KyDynLib::lastError();
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(spyModule, name); }));
        spy.reset();
        // The waits for an editor (lock rounds, polls) are counted, not slept.
        QMVCmdSetSleep([this](unsigned int ms) { sleptMs += ms; });
    }
    void TearDown() override
    {
        QMVCmdSetSleep(nullptr);
        if (spyModule)
            KyDynLib::unload(spyModule);
        std::filesystem::current_path(savedFolder);
        dup2(savedInput, 0);
        close(savedInput);
    }

    // Runs one command line (what follows the program name); the processor's return value.
    int run(const std::u16string& line) { return wWinMain(line, u"qmvcmd " + line, u"qmvcmd"); }
    int run(const std::string& line) { return run(u16(line)); }

    std::string doc(const std::string& name, const std::string& html = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>x</p></body></html>\n")
    {
        return user.dir.write(name, html);
    }

    // The spy's record with handles named: "cfg" (QXEKindCommandLineConfiguration), "job" (QXEKindJob),
    // "res" (a run's results).
    // Handles are named where the entry points take them: the first argument, the configuration
    // and job of QXERunJob, the configuration of the configuration calls.
    std::vector<std::string> calls()
    {
        std::vector<std::pair<std::string, std::string>> names;
        static const std::regex shape(R"(^(\w+)\((.*)\) -> (.*)$)");
        std::vector<std::string> out;
        for (const std::string& call : spy.calls()) {
            std::smatch m;
            if (!std::regex_match(call, m, shape)) {
                out.push_back(call);
                continue;
            }
            const std::string function = m[1];
            std::vector<std::string> args;
            const std::string list = m[2];
            size_t from = 0;
            while (from <= list.size() && !list.empty()) {
                size_t comma = list.find(", ", from);
                if (list[from] == '"') {
                    const size_t close = list.find('"', from + 1);
                    comma = close == std::string::npos ? std::string::npos : list.find(", ", close);
                }
                args.push_back(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
                if (comma == std::string::npos)
                    break;
                from = comma + 2;
            }
            std::vector<size_t> handleArgs{0};
            if (function == "QXERunJob")
                handleArgs = {1, 2};
            else if (function == "QXEHTMLConfiguration" || function == "QXEOpenConfigurationEditor" ||
                     function == "QXEOpenValidatorOptions" || function == "QXEWriteToRegistry")
                handleArgs = {1};
            else if (function == "QXEGetNewHandle" || function == "QXEGetInteger3EZ" || function == "QXESetFlag2")
                handleArgs = {};
            for (size_t i : handleArgs) {
                for (const auto& [number, name] : names) {
                    if (i < args.size() && args[i] == number)
                        args[i] = name;
                }
            }
            std::string result = m[3];
            if (function == "QXEGetNewHandle" || function == "QXERunJob") {
                if (!result.empty() && result[0] != '-') {
                    const std::string name = function == "QXERunJob" ? "res" : args[0] == "9" ? "cfg" : args[0] == "2" ? "job" : "h";
                    std::erase_if(names, [&](const auto& p) { return p.first == result || p.second == name; });
                    names.emplace_back(result, name);
                    result = name;
                }
            }
            std::string named = function + "(";
            for (size_t i = 0; i < args.size(); ++i)
                named += (i ? ", " : "") + args[i];
            named += ") -> " + result;
            // Paths in the temporary folder read the same in every run.
            const std::string folder = user.dir.path();
            for (size_t at; (at = named.find(folder)) != std::string::npos;)
                named.replace(at, folder.size(), "<dir>");
            out.push_back(named);
        }
        return out;
    }

    // The calls that set up each job: from its QXEGetNewHandle(QXEKindJob) up to and including QXERunJob.
    std::vector<std::vector<std::string>> jobSettings()
    {
        std::vector<std::vector<std::string>> jobs;
        bool inJob = false;
        for (const std::string& call : calls()) {
            if (call == spyCall("QXEGetNewHandle", QXEKindJob) + " -> job") {
                jobs.emplace_back();
                inJob = true;
                continue;
            }
            if (!inJob)
                continue;
            jobs.back().push_back(call);
            if (call.rfind("QXERunJob(", 0) == 0 || call.rfind("QXEFreeHandle(job", 0) == 0)
                inJob = false;
        }
        return jobs;
    }

    size_t countCalls(const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& call : calls())
            n += call.rfind(prefix, 0) == 0;
        return n;
    }

    // Captions of the boxes shown, in order.
    std::vector<std::string> captions()
    {
        std::vector<std::string> out;
        for (const auto& box : boxes.boxes)
            out.push_back(u8(box.caption));
        return out;
    }

    IsolatedUser user;
    KyMessageBoxRecorder boxes;
    KyDynLib::Handle spyModule = nullptr;
    unsigned long long sleptMs = 0;   // what the hand-over waited, in total
    std::filesystem::path savedFolder;
    int savedInput = -1;
    QXESpyControl spy;
};

}  // namespace qmvtest
