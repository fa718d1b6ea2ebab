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

    // Adds one progress line: type 1 always shown, 2 unless quiet, 3 only when verbose.
    virtual void progress_AddLine(int type, const StrStore& text, unsigned flags) = 0;
    // True when the job shows progress lines of that type.
    virtual bool displayProgressLineVerbosity(int type) const = 0;
};
