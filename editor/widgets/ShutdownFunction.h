// The editor's shut-down: the main window's close query calls ShutdownFunction, which decides
// whether the program may close now, asks what has to be asked, waits for the engine's link-check
// threads and writes every setting before the main window goes away.
//
//   ShutdownFunction              guards the main window (busy counters, timers) around the rest;
//                                 the counters come back also when a step throws
//   ShutdownFunctionAux           the checks and questions; may still refuse
//   ShutdownFunction_NoEscapeNow  the final saving sequence, once the exit is decided
//
// A quit request (run-time bit FlagQuitRequested) skips every question and the interactive pass
// over the documents. Without a bound engine the program closes at once and nothing is written.
// Refusing leaves documents, windows and settings as they were.
//
// Everything reaches the windows through the main window's roles KyMainWindowShutdown,
// KyShutdownWindowParts and KyMainWindowStatus, and through KyBatchWizardLink (a role or window
// not registered: nothing of it is asked or stored). User-interface thread only; the link-check wait
// pumps events through the main window's waitForInput.
#pragma once

#include <functional>

// True when the program may close.
bool ShutdownFunction();
// The main window's close query: ShutdownFunction; an exception it lets through is shown and
// refuses the close, so that a close that failed half-way keeps the program and loses nothing more.
bool QMVShutdown();
// True when the checks allow the close (ShutdownFunction_NoEscapeNow has then run).
bool ShutdownFunctionAux();
void ShutdownFunction_NoEscapeNow();
// A stop signal while a question is open ends the program without its close: the settings are
// written as they stand (the window's placement with them), so that what the run changed, the
// start-up tip's place among the tips too, is kept as closing keeps it. False when not written.
bool ShutdownKeepSettings();

// The clock the link-check wait measures with, in milliseconds (null: the system's tick count).
void ShutdownSetClock(std::function<unsigned long long()> clock);

// Steps of the link-check wait: one wait for input, the first and second force questions and the
// time after which the wait gives up.
inline constexpr int LinkCheckWaitStepMs = 500;
inline constexpr unsigned long long LinkCheckFirstQuestionMs = 5000;
inline constexpr unsigned long long LinkCheckSecondQuestionMs = 60000;
inline constexpr unsigned long long LinkCheckGiveUpMs = 600000;
