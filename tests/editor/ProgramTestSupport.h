// Helpers of the tests of the editor's program object: a sandboxed program object (home, temporary,
// settings and data folders of its own, every box recorded, the editor's links at their defaults),
// a main window and a Batch Wizard window that only record what the core asks of them, and the
// settings read back from the sandbox's store.
#pragma once

#include "../core/CoreTestSupport.h"
#include "KyBatchWizardLink.h"
#include "KyMainWindowRoles.h"
#include "KyMessageBox.h"
#include "KyProcess.h"
#include "KyRegistryExW.h"
#include "KySettingsStore.h"
#include "QMVEditorLinks.h"
#include "StringArrayStore.h"
#include "prgclass.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace coretest {

class ProgramSandbox {
public:
    ProgramSandbox()
    {
        std::filesystem::create_directories(sandbox.root / "data");
        sandbox.env.set("XDG_DATA_HOME", sandbox.path("data"));
        // A program under test never opens the desktop's browser (help pages, links).
        previousOpener = KyProcess::setDesktopOpener(u"true");
    }
    ~ProgramSandbox()
    {
        program.reset();
        QMVResetEditorLinks();
        KyProcess::setDesktopOpener(previousOpener);
    }
    prgclass& make()
    {
        program = std::make_unique<prgclass>();
        return *program;
    }

    Sandbox sandbox;
    KyMessageBoxRecorder boxes;
    std::unique_ptr<prgclass> program;
    std::u16string previousOpener;
};

// Status texts and messages the core shows in the main window. A fake with more roles registers
// itself again in its own constructor (KyMainWindowRoles::of sees only the class it is given).
class RecordingMainWindow : public KyMainWindowStatus {
public:
    RecordingMainWindow() { KySetMainWindowRoles(KyMainWindowRoles::of(this)); }
    ~RecordingMainWindow() override { KySetMainWindowRoles({}); }
    bool isActiveForm() const override { return false; }
    QWidget* activeForm() const override { return nullptr; }
    uintptr_t applicationWindow() const override { return 0; }
    int currentDPI() const override { return 96; }
    int fontPointSize() const override { return 9; }
    int displayMessage(const char16_t*, const char16_t*, unsigned int, const char16_t*, KyTDInfo*) override { return 0; }
    void setStatusBarText(const char16_t* text, unsigned int flags) override
    {
        statusTexts.emplace_back(u8(std::u16string(text)), flags);
    }
    void updateStatusBarText() override {}

    std::vector<std::pair<std::string, unsigned int>> statusTexts;
};

// A Batch Wizard window whose state the test sets.
class FakeBatchWizard : public KyBatchWizardLink {
public:
    FakeBatchWizard() { KySetBatchWizardLink(this); }
    ~FakeBatchWizard() override { KySetBatchWizardLink(nullptr); }
    bool hasCurrentJob() const override { return currentJob; }
    bool isRunning() const override { return running; }
    StringArrayStore& waitingCommands() override { return waiting; }
    bool hasTargetList() const override { return targetList; }
    bool isTargetListSaved() const override { return targetListSaved; }
    void saveRecentLists() override { ++recentListSaves; }

    int recentListSaves = 0;
    bool currentJob = false;
    bool running = false;
    bool targetList = false;
    bool targetListSaved = true;
    StringArrayStore waiting;
};

inline std::vector<std::string> texts(const std::vector<std::u16string>& list)
{
    std::vector<std::string> out;
    for (const std::u16string& s : list) out.push_back(u8(s));
    return out;
}

inline std::vector<std::string> texts(const StringArrayStore& list)
{
    std::vector<std::u16string> all;
    list.saveTo(all);
    return texts(all);
}

// A value of the current user's settings, read back from the sandbox's store.
inline bool readSetting(const char16_t* key, const char16_t* name, int& value)
{
    KyRegistryExW registry;
    const bool ok = registry.OpenKeyReadOnly(key) && registry.ValueExists(name) && registry.ReadInteger(name, value, 0);
    registry.CloseKey();
    return ok;
}

// Stored settings values, as a test writes them before the program reads its settings.
inline KySettingsValue number(int64_t n)
{
    KySettingsValue v;
    v.type = KySettingsType::Integer;
    v.number = n;
    return v;
}

inline KySettingsValue text(const std::u16string& s)
{
    KySettingsValue v;
    v.type = KySettingsType::Text;
    v.text = s;
    return v;
}

}  // namespace coretest
