// The editor's start-up steps that need no window: the early switches of the command line, the
// decision to hand the command line over, the two early flag words and the splash status text.
// The windowed steps (application object, splash window, main window, message loop) are in
// editor/widgets/QMVWinMain.h. All of it runs on the user-interface thread of the program object.
//
// Early switches (taken off the run-time state's command line by processCommandLineArguments):
//   -quietstart, -minimize, -debuglog   anywhere, as whole arguments, any case
//   -inifile <file>, -msgwindow <name>  only at the start of the line, one after another; the value
//                                       is the next word, or a text in double or single quotes
//   -b, -b0 .. -b9                      stay on the line; they also mean a quiet start
#pragma once

#include <functional>
#include <string>

#include "StrStore.h"

class KyRegistryExW;
class QWidget;

// The usage of the editor's command line, as --help prints it (UTF-8, ending in a line end).
std::string QMVEditorUsage();

// Takes the early switches off the run-time state's command line and sets the run-time flags
// (0x40 quiet start, 0x200 minimised start) and the command-line-given flag.
void processCommandLineArguments();
// When line holds -debuglog as an argument: debug logging on, the command lines logged, the
// argument removed. Returns true when it did.
bool processCommandLineArguments_debuglog(StrStore& line);

// Opens a key of the current user (made when missing) in a registry object, from a clean state: no
// key open, no fall-back to the default user. False when it cannot be opened.
bool QMVOpenUserKey(KyRegistryExW& registry, const char16_t* key);

// Reads Flags2V45 and Flags5 into the interface record (they decide the single-instance question
// and the splash before the other settings are read).
void initializeQMVQEPreCreateFormRegLoad();

// Null window: false. Otherwise posts text ("-BringToFront" when null or empty) to the running
// editor's message window: true when it was posted, false when the post failed (a line that is
// too long, or an editor that went away), so the caller can say the line was lost.
bool CheckAlreadyInstance(void* window, const char16_t* text);

// The line a second editor hands to the running one: a list of files (a line whose first word is
// no option) has each relative name made full against this process's folder, since the running
// editor works in a folder of its own; web addresses, file URLs and any line of a command stay as
// they are. Every name is written between double quotes.
std::u16string QMVHandOverLine(const std::u16string& line);

// Runs the command line: "-x" or "-X" first (any line whose second character is one of them)
// removes the file associations and gives 0; anything else is queued in front as one command,
// giving 1. Sets the command-line-given flag.
int RunArgs(QWidget* window, const char16_t* line);

// Logs "setSplashStatus(): " + text when debug logging is on; shows the text in the splash window
// (when one is up) and, once the main window's start-up is complete, in its status bar
// (SplashAlsoCaption: also in its caption). Null text only logs nothing more.
constexpr unsigned int SplashAlsoCaption = 0x1;
void setSplashStatus(const char16_t* text, unsigned int flags);
// The splash window's status label (installed while a splash window exists; empty removes it).
void QMVSetSplashLabel(std::function<void(const char16_t* text)> label);
