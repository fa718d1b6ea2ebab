// The Batch Wizard window's access to the program object.
#include "KyBatchWizardProgram.h"

#include "interfaceclass.h"
#include "prgclass.h"

namespace KyBatchWizardProgram {

// Gives the Batch Wizard window null-checked access to the program object, so that it needs no
// test of prg itself; each function reads prg afresh and falls back to a fixed answer.
KyBatchOptions* options()
{
    return prg ? prg->batchOptions : nullptr;
}

bool exiting()
{
    return !prg || prg->runtime.exiting;
}

std::u16string messageWindowName()
{
    if (!prg || !prg->runtime.messageWindowName) return {};
    // Copied out with its length, so the caller's string does not depend on the stored name.
    return std::u16string(prg->runtime.messageWindowName->c_str(), prg->runtime.messageWindowName->getLength());
}

void markWindowCreated()
{
    if (prg) prg->runtime.flags |= volatileclass::FlagBatchWizardCreated;
}

bool confirmJob()
{
    // A missing program or record counts as on, so the job is confirmed by default.
    return !prg || !prg->interfaceRecord || (prg->interfaceRecord->flags5 & interfaceclass::Flags5ConfirmBatchJob);
}

void setConfirmJob(bool on)
{
    if (!prg || !prg->interfaceRecord) return;
    if (on)
        prg->interfaceRecord->flags5 |= interfaceclass::Flags5ConfirmBatchJob;
    else
        prg->interfaceRecord->flags5 &= ~interfaceclass::Flags5ConfirmBatchJob;
}

void restoreKeptOptions()
{
    if (prg && prg->batchOptionsSaved) prg->setBatchOptions_Restore();
}

void addCommand(const std::u16string& text)
{
    if (prg) prg->runtime.addCommand(text.c_str(), 0);
}

std::recursive_mutex* commandLock()
{
    return prg ? &prg->runtime.commandLock() : nullptr;
}

void moveWaitingCommandsBack()
{
    if (prg) prg->runtime.moveWaitingCommandsBack();
}

int64_t editorConfiguration()
{
    // Tested first because loadDLLConfig() would load the engine; loadEditorConfiguration() omits
    // this test on purpose.
    if (!prg || !prg->runtime.isEngineLoaded()) return -1;
    return prg->runtime.loadDLLConfig();
}

int64_t loadEditorConfiguration()
{
    return prg ? prg->runtime.loadDLLConfig() : -1;
}

}  // namespace KyBatchWizardProgram
