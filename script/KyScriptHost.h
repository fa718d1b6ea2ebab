// What the script interpreter reads of the job that hosts it and how it writes progress lines.
//
// The Batch Wizard job implements this interface and attaches itself to its interpreter; tests and
// the command-line script runner attach a fake, or nothing. Without a host the interpreter behaves as
// in a hook that concerns no target: target values are missing (-1, empty or undefined), there is no
// results handle and progress lines go nowhere.
//
// The interpreter calls the host on the thread that runs the user function, with the host's
// user-function lock held by the caller; progress_AddLine takes whatever lock the host's progress
// view needs itself.
#pragma once

#include <cstdint>

#include "StrStore.h"

class KyScriptHost {
public:
    virtual ~KyScriptHost() = default;

    // True while the job's current hook concerns one target.
    virtual bool hasCurrentTarget() const = 0;
    // The current target's engine results handle and job handle (negative when it has none).
    virtual int64_t currentTargetResultsHandle() const = 0;
    virtual int64_t currentTargetJobHandle() const = 0;
    // The current target's full name (its document's file name, "[Untitled]" for a document without
    // one, else the target text) and its final address after redirects (else the target text).
    // Only asked while hasCurrentTarget() is true.
    virtual void currentTargetFullName(StrStore& out) const = 0;
    virtual void currentTargetWithRedirect(StrStore& out) const = 0;
    // The results handle of the job's most recent validation (negative when none).
    virtual int64_t lastResultsHandle() const = 0;

    // Progress-line types: shown always, unless quiet, only when verbose.
    static constexpr uint32_t KindAlways = 1;
    static constexpr uint32_t KindNotQuiet = 2;
    static constexpr uint32_t KindVerbose = 3;
    // Progress-line flags (the job acts on LineAbort, LinePercentage, LineNotShown and LineHandOver,
    // the window on the others).
    static constexpr uint32_t LinePlain = 0x1;          // an ordinary line; no effect of its own
    static constexpr uint32_t LineError = 0x2;          // error style, console copy, important, counted
    static constexpr uint32_t LineAbort = 0x4;          // the text is replaced by the abort line
    static constexpr uint32_t LinePercentage = 0x8;     // replaces a waiting "% complete" line
    static constexpr uint32_t LineCarried = 0x10;       // carried with the line; no effect
    static constexpr uint32_t LineNotShown = 0x20;      // debug-log copy only
    static constexpr uint32_t LineNotImportant = 0x40;  // not stored as important even with LineImportant
    static constexpr uint32_t LineHandOver = 0x80;      // hand the cache to the window at once
    static constexpr uint32_t LineStatusBar = 0x100;    // also shown in the window's status bar
    static constexpr uint32_t LineCached = 0x200;       // set by the window on cached lines
    static constexpr uint32_t LineImportant = 0x400;    // stored as an important message
    static constexpr uint32_t LineUserFunction = 0x800; // written by a user function: "User: " prefix
    static constexpr uint32_t LineHighlighted = 0x1000;
    static constexpr uint32_t LineDebugLog = 0x2000;    // copied to the debug log
    static constexpr uint32_t LineConsole = 0x4000;     // copied to the console output

    // Adds one progress line of a type (KindAlways ...) with line flags (LinePlain ...).
    virtual void progress_AddLine(int type, const StrStore& text, unsigned flags) = 0;
    // True when the job shows progress lines of that type.
    virtual bool displayProgressLineVerbosity(int type) const = 0;
};
