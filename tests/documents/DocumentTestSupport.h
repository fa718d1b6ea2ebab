// Helpers of the documents tests: a sandboxed program object whose installation folder holds the
// scheme files, files in its temporary folder, and loading a file into a record.
#pragma once

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "KyEditDocument.h"
#include "KyEditSetup.h"
#include "KyWide.h"
#include "fileinfoclass.h"
#include "parserclass.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace doctest {

inline std::string u8(const char16_t* s) { return KyWide::toUtf8(s); }
inline std::string u8(const std::u16string& s) { return KyWide::toUtf8(s); }

inline std::u16string u16(const std::string& s) { return KyWide::fromUtf8(s); }

inline std::string fixture(const std::string& relative) { return std::string(QM_TEST_DATA) + "/fixtures/" + relative; }

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A program object in a sandbox, its parser table built from the scheme files of the source tree
// (copied into an installation folder of its own, so that a test may remove one).
class DocumentSandbox {
public:
    explicit DocumentSandbox(bool withSchemes = true)
    {
        program = &sandbox.make();
        install = sandbox.sandbox.root / "install";
        std::filesystem::create_directories(install);
        if (withSchemes)
            std::filesystem::copy(std::string(QM_TEST_DATA) + "/../../documents/ParserSchemes", install / "ParserSchemes",
                                  std::filesystem::copy_options::recursive);
        program->installFolder.setString(KyWide::fromUtf8(install.string()).c_str());
        parsers = std::make_unique<parserclass::Table>(true);
        parserclass::useTable(parsers.get());
    }
    ~DocumentSandbox() { parserclass::useTable(nullptr); }
    void buildParsers() { parserclass::initializeParsers(*parsers); }
    std::string file(const std::string& name) const { return (sandbox.sandbox.root / "tmp" / name).string(); }

    coretest::ProgramSandbox sandbox;
    prgclass* program = nullptr;
    std::filesystem::path install;
    std::unique_ptr<parserclass::Table> parsers;
};

// Loads a file into a new record as the main window opens one: a local file with its path.
inline std::unique_ptr<fileinfoclass> openRecord(const std::string& path, int* result = nullptr)
{
    auto record = std::make_unique<fileinfoclass>(nullptr);
    record->localFile = true;
    record->path.setString(u16(path).c_str());
    fileinfoclass::LoadArgsClass args;
    const std::u16string name = u16(path);
    args.fileName = name.c_str();
    const int rc = record->load(args);
    if (result) *result = rc;
    return record;
}

}  // namespace doctest
