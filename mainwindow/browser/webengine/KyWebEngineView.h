// The browser control on Qt WebEngine. Only the qmv program and the tests that need pages rendered
// link it (the engine costs a start-up of its own processes and much memory); they install it with
// KyWebEngineView::install() before the window exists, and call prepareApplication() before
// QApplication is made.
#pragma once

#include "KyWebView.h"

namespace KyWebEngineView {

// Application attributes and the sandbox: the engine's sandbox stays on, except for root, which the
// engine refuses to sandbox (it is then switched off for this process only).
void prepareApplication();
// Installs the maker of the control (KySetWebViewMaker).
void install();
// Why the engine cannot run in this process (an empty text when it can).
QString unavailableReason();

}  // namespace KyWebEngineView
