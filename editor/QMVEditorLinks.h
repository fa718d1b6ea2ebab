// The editor's start-up and main window reach a few services that other parts of the system
// provide through these links, so that each can be built, replaced and faked on its own:
//
//   findEditorWindow, postToEditor   the message window of a running editor, and posting one
//                                    command line to it (default: no running editor is found)
//   findEngineDialog, bringToFront   the engine's options dialog or configuration editor of another
//                                    process (default: none is open)
//   readRegistryInfo                 reads every editor setting (default: prgclass::readRegistryInfo)
//   deleteAssociations               removes the program's file associations, showing the outcome
//                                    when asked (default: nothing; qmv installs DashXStuff's)
//   createMessageWindow              makes the editor's message window for the main window
//                                    (default: none)
//   shutdown                         the main window's close query (default: none; the main
//                                    window then calls QMVShutdown, ShutdownFunction.h)
//   processCommands                  the idle-time command processor (default: QMVQuitOnlyConsumer)
//
// Links are installed during start-up, on the user-interface thread, before they are used.
#pragma once

#include <functional>

#include "StrStore.h"

class QWidget;

struct QMVEditorLinks {
    // name: the message-window name to look for; null: any name. Returns an opaque window or null.
    std::function<void*(const StrStore* name)> findEditorWindow;
    // Posts one command line; false when it could not be posted.
    std::function<bool(void* window, const char16_t* text)> postToEditor;
    std::function<void*()> findEngineDialog;
    std::function<void(void* window)> bringToFront;
    std::function<bool()> readRegistryInfo;
    std::function<void(QWidget* window, bool showResult)> deleteAssociations;
    std::function<void(QWidget* mainForm)> createMessageWindow;
    std::function<bool()> shutdown;
    std::function<void()> processCommands;
};

// The installed links (each one set, to its default when nothing else was installed).
QMVEditorLinks& QMVGetEditorLinks();
// Puts every link back to its default.
void QMVResetEditorLinks();

// The default command processor: takes the queued commands in order under the program's command
// mutex (try-lock: a busy mutex returns at once). It knows one command, "-Quit" (any first word
// that begins with it, in any case), which sets the quit-requested and quiet-start bits and leaves
// the rest queued; any other command is passed over (and logged).
void QMVQuitOnlyConsumer();

