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
#include "KyFakeServices.h"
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

// The desktop dialogs' fake (KyFakeDialogs) with a standing answer: every file or folder choice
// answers with the file name (empty: cancel), a choice of several files with answers. Records the
// titles, and of a one-file choice its first mask, its start and whether it saves.
class ScriptedDialogs : public KyFakeDialogs {
public:
    bool openFile(QWidget* owner, FileRequest& request, std::vector<std::u16string>& chosen) override
    {
        note(request, false);
        Answer next;
        if (request.multiple)
            for (const std::string& file : answers) next.files.push_back(w(file));
        else if (!answer.empty())
            next.files.push_back(w(answer));
        next.ok = !next.files.empty();
        script.push_back(next);
        return KyFakeDialogs::openFile(owner, request, chosen);
    }
    bool saveFile(QWidget* owner, FileRequest& request, std::u16string& chosen) override
    {
        note(request, true);
        script.push_back(standing());
        return KyFakeDialogs::saveFile(owner, request, chosen);
    }
    bool chooseFolder(QWidget* owner, const std::u16string& title, std::u16string& chosen) override
    {
        titles.push_back(u8(title));
        script.push_back(standing());
        return KyFakeDialogs::chooseFolder(owner, title, chosen);
    }
    std::string answer;
    std::vector<std::string> answers;  // chooseFiles' files (empty: cancel)
    std::vector<std::string> titles;
    std::string masks;
    std::string folder;
    bool lastSave = false;

private:
    void note(const FileRequest& request, bool save)
    {
        titles.push_back(u8(request.title));
        if (request.multiple) return;
        lastSave = save;
        // "Name (*.a *.b)": its masks as the list's types give them ("*.a;*.b").
        masks.clear();
        if (!request.filters.empty()) {
            const std::string filter = u8(request.filters.front());
            const size_t open = filter.rfind('('), close = filter.rfind(')');
            if (open != std::string::npos && close != std::string::npos && close > open)
                masks = filter.substr(open + 1, close - open - 1);
            for (char& c : masks)
                if (c == ' ') c = ';';
        }
        folder = u8(request.folder);
    }
    Answer standing() const
    {
        Answer next;
        next.ok = !answer.empty();
        if (next.ok) next.files.push_back(w(answer));
        return next;
    }
};


// The program object in a sandbox; the open list's options are reset around each test; reports go
// to the sandbox's temporary folder and are opened by a recorder.
class BatchSandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        KySecrets::setSecretServiceAllowed(false);
        BatchWizClass::install();
        program = &sandbox.make();
        delete BatchWizClass::batch2;
        BatchWizClass::batch2 = nullptr;
        BatchWizClass::of(program->batchOptions)
            ->setString(w(temp("batchreport.html")).c_str(), BatchWizClass::SetReportFile);
        // The further reports write files and progress lines of their own: the tests that are about
        // them turn them on.
        BatchWizClass::of(program->batchOptions)->flags2 &=
            ~(BatchWizClass::Flag2ImportantMessages | BatchWizClass::Flag2ByMessage
              | BatchWizClass::Flag2DuplicateTitles | BatchWizClass::Flag2DuplicateDescriptions);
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

    // The reports a run handed to the desktop (runs in tests never start the desktop's opener).
    std::vector<std::string> openedReports() const
    {
        std::vector<std::string> out;
        for (const std::u16string& file : launcher.opened) out.push_back(u8(file));
        return out;
    }

    coretest::ProgramSandbox sandbox;
    prgclass* program = nullptr;
    KyFakeLauncher launcher;
    KyFakeDialogs dialogsCancelled;   // no test meets a real dialog unless it asks for one
};

}  // namespace batchtest
