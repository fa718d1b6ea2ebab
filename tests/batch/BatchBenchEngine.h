// The program object of the batch benchmarks: the engine and its configuration loaded as qmv loads
// them, the report written into the benchmark's folder and never opened.
#pragma once

#include "../editor/ProgramTestSupport.h"
#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "KyFakeServices.h"
#include "KyWide.h"
#include "prgclass.h"

#include <cstdint>
#include <string>

namespace qmvbench {

struct BatchBenchEngine {
    explicit BatchBenchEngine(const std::string& folder)
    {
        // A run reads its options (the report file among them) from the program object.
        BatchWizClass::install();
        prgclass& state = program.make();
        BatchWizClass::of(state.batchOptions)
            ->setString(KyWide::fromUtf8(folder + "/batchreport.html").c_str(), BatchWizClass::SetReportFile);
        // A run asks the program for the engine and its configuration (the job subtype); a program
        // without them would try to load them again.
        state.runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
        configuration = state.runtime.loadDLLConfig();
    }
    coretest::ProgramSandbox program;
    KyFakeLauncher opener;   // reports are written as a user's run writes them, and not opened
    int64_t configuration = -1;
};

}  // namespace qmvbench
