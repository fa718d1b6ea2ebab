// What the Batch Wizard window reads and changes of the program object: its options, the run-time
// state's command queue and names, the interface record's job confirmation and
// the editor's engine configuration. Every function answers as "no program" (null, false, -1,
// nothing done) while no program object exists. User-interface thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class KyBatchOptions;

namespace KyBatchWizardProgram {

// The current Batch Wizard options (null without a program object); the Batch Wizard's record
// (BatchWizClass::current).
KyBatchOptions* options();
// No program object, or it is exiting.
bool exiting();
// The editor's own message-window name (the "-msgwindow" name); empty for the default.
std::u16string messageWindowName();
// Marks that the Batch Wizard window was made in this run (the settings writer then stores the
// open list, or an empty one).
void markWindowCreated();
// The interface record's job-confirmation option (on without a record).
bool confirmJob();
void setConfirmJob(bool on);
// Puts back options kept for a command-line run, when some are kept.
void restoreKeptOptions();
// Queues a command for the editor (volatileclass::addCommand).
void addCommand(const std::u16string& text);
// The command lock; null without a program object.
std::recursive_mutex* commandLock();
// The window's waiting commands go back into the queue.
void moveWaitingCommandsBack();
// The editor's engine configuration handle when the engine is loaded, else -1.
int64_t editorConfiguration();
// The editor's engine configuration handle, loading the engine when needed; -1 without a program
// object or when it cannot be made.
int64_t loadEditorConfiguration();

}  // namespace KyBatchWizardProgram
