// Batch Wizard runs through the real engine: a sandbox with the engine bound and an editor
// configuration for the runs' windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../engine/EngineTestSupport.h"
#include "BatchRunSupport.h"

namespace batchtest {

class EngineBatchSandbox : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->tool = BatchWizClass::ToolValidate;
        application();
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        configuration = QXEGetNewHandle(QXEKindEditorConfiguration);
        ASSERT_GE(configuration, 0);
    }
    void TearDown() override
    {
        ASSERT_TRUE(waitForRun());
        BatchSandbox::TearDown();
    }
    // The files as targets of the window's list, in this order, a file named twice twice; the
    // window runs with the configuration.
    void addFiles(FakeWindow& window, const std::vector<std::string>& files)
    {
        window.configuration = configuration;
        for (const std::string& path : files)
            BatchWizardJobClass::addTarget(nullptr, &window.targets, w(path).c_str(),
                                           0x8 | BatchWizardJobClass::AddNoWindow
                                               | BatchWizardJobClass::AddNoDuplicateCheck);
    }

    enginetest::ConfigFolder configFolder;
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_ENGINE_DIR)};
    FakeClock clock;
    int64_t configuration = -1;
};

// A window that asks the run to stop (with bits: ControlAbort drops its report too) at the first
// hand-over that brings a line starting with stopAt.
class StoppingWindow : public FakeWindow {
public:
    void progress_DumpCache_SyncMe(BatchWizardJobClass& job) override
    {
        FakeWindow::progress_DumpCache_SyncMe(job);
        if (!stopAt.empty() && count(stopAt) > 0) controlWord.fetch_or(bits);
    }
    std::string stopAt;
    uint32_t bits = KyBatchWizardWindow::ControlStop;
};

}  // namespace batchtest
