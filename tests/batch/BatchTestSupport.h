// Helpers of the Batch Wizard tests: a sandboxed program object (its own settings folder, so the
// protected-secret key is a fresh one; every box recorded), a list view and list dialogs that
// record what the target code asks of the window, and fixture and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../editor/ProgramTestSupport.h"
#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "KySecrets.h"
#include "batchwizclass2.h"
#include "prgclass.h"

namespace batchtest {

using coretest::u8;

inline std::string fixture(const std::string& name)
{
    return std::string(QM_TEST_DATA) + "/fixtures/" + name;
}

inline std::u16string w(const std::string& s)
{
    return KyWide::fromUtf8(s);
}

inline std::string readFile(const std::string& path)
{
    return coretest::readFile(path);
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A list view that records every request.
class RecordingListView : public KyBatchTargetListView {
public:
    RecordingListView() { KySetBatchTargetListView(this); }
    ~RecordingListView() override { KySetBatchTargetListView(nullptr); }
    void updateListView(BatchWizTargetClass& target, unsigned int mode) override
    {
        calls.emplace_back(u8(target.target), mode);
        if (mode == RemoveRow && target.extra)
            target.extra->item = nullptr;
        else if (target.extra)
            target.extra->item = &target;
    }
    int imageIndex(const BatchWizTargetClass& target) override { return (target.flags & 0x7) == 0x2 ? 7 : 3; }
    void autoSizeColumns() override { ++autoSized; }
    std::vector<std::pair<std::string, unsigned int>> calls;
    int autoSized = 0;
};

// List dialogs that answer with a scripted file name (empty: cancel).
class ScriptedDialogs : public KyBatchListDialogs {
public:
    ScriptedDialogs() { KySetBatchListDialogs(this); }
    ~ScriptedDialogs() override { KySetBatchListDialogs(nullptr); }
    bool chooseFile(bool save, const char16_t* title, const KyFileTypeItems& types, const StrStore&,
                    const StrStore& defaultFolder, StrStore& name) override
    {
        titles.push_back(u8(std::u16string(title)));
        lastSave = save;
        masks = types.count > 0 ? u8(types.masks[0]) : "";
        folder = u8(defaultFolder);
        if (answer.empty()) return false;
        name.setString(w(answer).c_str());
        return true;
    }
    bool chooseFiles(const char16_t* title, const KyFileTypeItems&, const StrStore&,
                     std::vector<StrStore>& names) override
    {
        titles.push_back(u8(std::u16string(title)));
        for (const std::string& file : answers) names.emplace_back(w(file).c_str());
        return !answers.empty();
    }
    bool chooseFolder(const char16_t* title, const StrStore&, StrStore& name) override
    {
        titles.push_back(u8(std::u16string(title)));
        if (answer.empty()) return false;
        name.setString(w(answer).c_str());
        return true;
    }
    std::string answer;
    std::vector<std::string> answers;  // chooseFiles' files (empty: cancel)
    std::vector<std::string> titles;
    std::string masks;
    std::string folder;
    bool lastSave = false;
};

// Records the reports a run would open (runs in tests never start the desktop's opener).
class RecordingReportOpener : public KyBatchReportOpener {
public:
    RecordingReportOpener() { KySetBatchReportOpener(this); }
    ~RecordingReportOpener() override { KySetBatchReportOpener(nullptr); }
    bool open(const StrStore& fileName) override
    {
        opened.push_back(u8(fileName));
        return true;
    }
    std::vector<std::string> opened;
};

// The program object in a sandbox; the open list's options are reset around each test; reports go
// to the sandbox's temporary folder and are opened by a recorder.
class BatchSandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        KySecrets::setSecretServiceAllowed(false);
        program = &sandbox.make();
        delete BatchWizClass::batch2;
        BatchWizClass::batch2 = nullptr;
        program->batchOptions->setString(w(temp("batchreport.html")).c_str(), BatchWizClass::SetReportFile);
        // The further reports write files and progress lines of their own: the tests that are about
        // them turn them on.
        program->batchOptions->flags2 &= ~(BatchWizClass::Flag2ImportantMessages | BatchWizClass::Flag2ByMessage
                                           | BatchWizClass::Flag2DuplicateTitles
                                           | BatchWizClass::Flag2DuplicateDescriptions);
    }
    void TearDown() override
    {
        delete BatchWizClass::batch2;
        BatchWizClass::batch2 = nullptr;
        KySecrets::setSecretServiceAllowed(true);
    }
    std::string temp(const std::string& name) const { return sandbox.sandbox.path("tmp") + "/" + name; }
    std::vector<std::string> boxTexts()
    {
        std::vector<std::string> out;
        for (const auto& box : sandbox.boxes.boxes)
            out.push_back(u8(box.caption) + " | " + u8(box.mainInstruction));
        return out;
    }

    coretest::ProgramSandbox sandbox;
    prgclass* program = nullptr;
    RecordingReportOpener reportOpener;
};

}  // namespace batchtest
