// The browser control on Qt WebEngine. The control is built in a module of its own
// (qmv_webengine.so, browser/webengine/), which qmv and the tests that need pages rendered install
// with KyWebEngineView::install() before the window exists: the module, and with it the engine, its
// OpenGL context and its processes, is loaded when the first control is made, not at start-up.
#pragma once

#include <QString>

namespace KyWebEngineView {

// The sandbox: it stays on, except for root, which the engine refuses to sandbox (it is then
// switched off for this process only). Before the engine is loaded.
void prepareApplication();
// Installs the maker of the control (KySetWebViewMaker), which loads the module at its first call:
// from modulePath, or, when that is empty, from the program's own folder.
void install(const QString& modulePath = {});
// Why the engine cannot run in this process (an empty text when it can).
QString unavailableReason();

}  // namespace KyWebEngineView
