// Handing work to the editor qmv: finding its message window, starting it, and sending it one
// command line.
//
// The editor and its message window are not part of this build yet: no editor window is ever
// found, a start is reported as "Could not open" the editor program, and every hand-over fails
// the way it fails when the editor cannot be started.
#pragma once

#include "StrStore.h"

// The editor's message window of that name (any name when null), or null when none is running.
void* QMVCmdFindEditorWindow(const char16_t* name);
// Looks the editor's message window up again and keeps it in the state (editorMessageWindow): the
// one named by -msgwindow of the current command-file line, else of the process, else any.
void* QMVCmdUpdateEditorWindow();

// flags: 0x1 start the editor when it is not running; 0x2 (without 0x1) wait for a running
// editor without starting one. 0 sent (or nothing to send); -1 no editor window; -2 the text
// cannot be sent; -3 the started editor's window did not appear (return code 4).
int SendMessageToEditor(const char16_t* text, unsigned int flags);
// 0 when no -veofile (-bwofile) is set; 1 when it was handed over (the setting is then cleared);
// -1 when that failed.
int SendMessageToEditor_VEO();
int SendMessageToEditor_BWO();
// Sends the text in double quotes, starting the editor when needed; flag 0x1: a web address,
// "http://" put in front unless it starts with "http:" or "https:". True when the send worked.
bool open_InEditor(const StrStore& text, unsigned int flags);
