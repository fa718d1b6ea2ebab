// The work thread's step for one target of a Batch Wizard run (BatchWizardJobClass::runTargetStep
// calls it). Without one installed the engine processes the target
// (BatchWizardJobClass::process_SingleTarget, KyBatchEngineTargetStep). Tests install a fake.
//
// process runs on the run's work thread, one target at a time; it may throw (the work thread gives
// the exception as a progress line and goes on with the next target).
#pragma once

class BatchWizardJobClass;
class BatchWizTargetClass;

class KyBatchTargetStep {
public:
    virtual ~KyBatchTargetStep() = default;
    virtual void process(BatchWizardJobClass& job, BatchWizTargetClass& target) = 0;
};

// Null puts the default back. The step must outlive every run that may use it.
void KySetBatchTargetStep(KyBatchTargetStep* step);
// The installed step, else the engine's; never null.
KyBatchTargetStep* KyGetBatchTargetStep();
KyBatchTargetStep& KyBatchEngineTargetStep();
