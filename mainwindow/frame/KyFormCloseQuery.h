// KyCloseQuery: the main window's close query, FormCloseQuery. Every close of the window (title
// bar, File > Exit, the queued "-FileExit", the quit flag) asks it; it asks the shut-down
// (ShutdownFunction through QMVShutdown, or the editor links' shutdown when installed), which asks
// the user, stores the settings and hides the window, and answers whether the window may close.
//
// Once the close is agreed, later asks answer true without running the shut-down again. An ask
// that arrives while the shut-down runs (its dialogs run a nested event loop) answers false. A
// refused close leaves everything as it was, so the next ask runs the shut-down again.
// User-interface thread only.
#pragma once

#include <functional>

class KyCloseQuery {
public:
    // True when the window may close now.
    bool FormCloseQuery();
    bool isAgreed() const { return agreed; }
    bool isAsking() const { return asking; }

    // The shut-down asked (empty: the editor links' shutdown when installed, else QMVShutdown).
    std::function<bool()> shutdown;

private:
    bool agreed = false;
    bool asking = false;
};
