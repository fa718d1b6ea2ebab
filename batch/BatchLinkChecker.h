// The link checker a Batch Wizard run hands its links to. By default the validator engine's own
// (its link-check job, which runs in the engine's threads; the run only polls its counters); tests
// install their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BatchLinkRecord;

class KyBatchLinkChecker {
public:
    virtual ~KyBatchLinkChecker() = default;
    // A link selected for the check; the work thread, one target's links at a time.
    virtual void hand(BatchLinkRecord& link) = 0;
    // Starts checking what was handed over (when no check is running), with the link-check options
    // (time limits, proxy) of the engine configuration (-1: the engine's defaults).
    virtual void start(int64_t configuration) = 0;
    // What the last start had to say about the configuration (a line it cannot use), each once.
    virtual std::vector<std::u16string> startNotes() { return {}; }
    // The checker's threads still at work, links to check and links checked.
    virtual int32_t activeThreads() = 0;
    virtual int32_t linksToCheck() = 0;
    virtual int32_t linksChecked() = 0;
    // Asks the checker to stop at once.
    virtual void stop() = 0;
    // Reads one link's results into its record (status, texts, size, time).
    virtual void read(BatchLinkRecord& link) = 0;
    // Forgets every answer of earlier checks, so that a run asks about each of its links afresh;
    // false when that cannot be done now (a check is running).
    virtual bool forget() { return true; }
};

// The checker runs use; the engine's when none is installed (null puts it back).
KyBatchLinkChecker& KyBatchLinkCheckerCurrent();
void KySetBatchLinkChecker(KyBatchLinkChecker* checker);
