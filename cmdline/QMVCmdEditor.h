// Handing work to the editor qmv: finding its message window (a socket, KyMessageWindow.h),
// starting it under the start lock, and sending it one command line.
//
// Start lock: the settings value QuillmarkLoading under the product key (always the settings store,
// also in portable mode), taken in one step (KyRegistryExW::QuickCreateValueReg), so that of two
// processors started at once only one starts an editor; the other waits for that editor's window.
// The editor starts through KyProcess::spawn with an argument vector (no shell): "-quietstart" when
// there is text to send, "-minimize", "-debuglog" as the process was given them, "-msgwindow" name
// and "-inifile" file.
//
// Names and addresses are handed over between double quotes (KyCommandWord::quoteAlways), so the
// editor reads each as one word whatever it holds.
//
// In a FastCGI request nothing is handed over and no editor is started: -1 (reported when a start
// was asked for).
//
// Every wait (lock rounds, polls for the started editor's window, -Q's wait for the editor to end)
// goes through QMVCmdSleep, which tests replace. Runs on the processor's one thread.
#pragma once

#include <functional>
#include <string>

#include "StrStore.h"

// The socket of the editor's message window of that name (null: any editor), or empty.
std::u16string QMVCmdFindEditorWindow(const char16_t* name);
// Looks the editor's message window up again and keeps it in the state (editorMessageWindow): the
// one named by -msgwindow of the current command-file line, else of the process, else any. True
// when an editor answers.
bool QMVCmdUpdateEditorWindow();

// Sleeps, or does what the installed replacement does. Returns the previous replacement.
void QMVCmdSleep(unsigned int ms);
std::function<void(unsigned int ms)> QMVCmdSetSleep(std::function<void(unsigned int ms)> sleeper);

// SendStartEditor starts the editor when it is not running; SendWaitForEditor (without
// SendStartEditor) waits up to 10 s for a running editor without starting one. 0 sent (or nothing
// to send); -1 no editor window (its start failed: reported); -2 the text could not be handed over
// (too long, or the window could not be reached: reported); -3 the started editor's window did not
// appear within 31 s (return code 4).
constexpr unsigned int SendStartEditor = 0x1;
constexpr unsigned int SendWaitForEditor = 0x2;
int SendMessageToEditor(const char16_t* text, unsigned int flags);
// 0 when no -veofile (-bwofile) is set; 1 when it was handed over (the setting is then cleared);
// -1 when that failed.
int SendMessageToEditor_VEO();
int SendMessageToEditor_BWO();
// Sends the text in double quotes, starting the editor when needed; OpenWebAddress: a web address,
// "http://" put in front unless it starts with "http:" or "https:". True when the send worked.
constexpr unsigned int OpenWebAddress = 0x1;
bool open_InEditor(const StrStore& text, unsigned int flags);
