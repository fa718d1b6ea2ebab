// The fixture of Batch Wizard tests that watch the engine: the sandboxed program at moderate
// verbosity with the spy engine bound (a fresh configuration folder, the spy's record empty), a
// recording clock and a fake window.
#pragma once

#include "../engine/EngineTestSupport.h"
#include "BatchRunSupport.h"
#include "qxespy.h"

namespace batchtest {

class BatchSpyTest : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);  // moderate
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        spy.reset();
    }

    enginetest::ConfigFolder configFolder;
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
    FakeClock clock;
    FakeWindow window;
};

}  // namespace batchtest
