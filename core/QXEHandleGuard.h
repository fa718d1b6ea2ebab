// Frees an engine handle when the scope that made it ends, on every way out.
//
// The guard owns one handle of the bound engine (QXEFreeHandle with QXEFreeOne; a negative handle
// is not passed on). A run's state that publishes the handle while it lives (the processor's
// jobHandle, resultsHandle) names its slot: the guard sets it to the handle now and back to -1
// when it frees it, so the state never names a freed handle.
#pragma once

#include <cstdint>

#include "QXEBinding.h"

class QXEHandleGuard {
public:
    explicit QXEHandleGuard(int64_t handle, int64_t* published = nullptr) : handle(handle), published(published)
    {
        if (published) *published = handle;
    }
    ~QXEHandleGuard()
    {
        if (handle >= 0) QXEFreeHandle(handle, QXEFreeOne);
        if (published) *published = -1;
    }
    QXEHandleGuard(const QXEHandleGuard&) = delete;
    QXEHandleGuard& operator=(const QXEHandleGuard&) = delete;

    int64_t get() const { return handle; }

private:
    int64_t handle;
    int64_t* published;
};
