// The editor's entry point and its windowed start-up steps.
//
// wWinMain, in this order: the program object; the early switches (processCommandLineArguments);
// the application object (made here unless one exists already; Qt is given no argument of the
// command line, so every argument stays the editor's); the two early flag words;
// initializeQMVQEPreCreateForm, which may end the run; the splash window, the main window (made by
// the caller's factory, whose constructor loads the engine), initializeQMVQE and the message loop;
// then the update holder's exiting step, the program object's deletion and the shared library's
// exit hooks. The result is the exit code:
//   0 normal run, 1 settings not read or the line not handed to a running editor, 6 -x done, 7 handed
//   to a running editor or a second instance declined, 10 an engine options dialog or configuration
//   editor is open in another process.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <functional>
#include <string>

class QWidget;

using QMVMainFormFactory = std::function<QWidget*()>;

// The checks before any window: another editor running, engine dialogs open, the command line, the
// settings, a waiting downloaded update. exitNow is set when the run ends here (result: exit code).
int initializeQMVQEPreCreateForm(bool& exitNow);
// The main window's set-up after its construction: the message window, dropped files.
void initializeQMVQE(QWidget* mainForm);

// commandLine: the arguments joined in the command language (KyCommandWord); processCommandLine:
// the program name and the arguments, for the debug log.
int wWinMain(const std::u16string& commandLine, const std::u16string& processCommandLine,
             const QMVMainFormFactory& createMainForm);
