// What the main window's update checks read and change of the program object and the engine: the
// update holder, the interface settings, the run-time flags of a quiet start and of a due full
// check, the configuration version and the engine's day number. Without a program object the
// holder and the record are null and nothing is changed. User-interface thread only.
#pragma once

#include <cstdint>

class UpdateCheckControl;
class interfaceclass;

namespace KyUpdateCheckSettings {

UpdateCheckControl* control();
interfaceclass* interfaceRecord();
// The start is quiet (a batch start, a command file): no scheduled check.
bool quietStart();
// Marks a full check as due (the five-minute timer queues it).
void markFullCheckDue();
// Copies the engine configuration's version text into the holder (when a configuration is loaded).
void copyConfigurationVersion();
// Tells the engine its day number is wanted and reads it; -1 without an engine.
int64_t engineDayNumber();

}  // namespace KyUpdateCheckSettings
