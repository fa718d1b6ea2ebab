// The launchers of the engine's dialogs and the log-file check: the validator options and the
// configuration editor for the editor's configuration, with the owner window the caller names.
// Each does nothing (and answers failure) while no engine is bound or no configuration exists.
// User-interface thread only.
#pragma once

#include <string>

class KyFormFrame;
class QWidget;

namespace KyDialogLaunchers {

// True when the engine's validator options dialog answered 1 (changed and closed with OK).
bool ShowValidatorOptions(QWidget* owner, unsigned int engineFlags);
// QXEOpenConfigurationEditor's answer (-1 without an engine); a negative answer is reported with
// the engine's failure message for opening the configuration editor.
int ShowHTMLConfigurationEditor(QWidget* owner, unsigned int engineFlags);
// True when the file exists; else the window's message "There is currently no log file on disk.".
bool CheckLogFilename(const std::u16string& path, KyFormFrame& frame);
// The editor configuration's text (empty without an engine or a configuration).
std::u16string configurationText(int id);

}  // namespace KyDialogLaunchers
