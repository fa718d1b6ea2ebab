// Whether View with Browser/External Viewer saves, asks, opens or names the missing extension,
// given what it can learn of the current document. A document is shown by the desktop's program
// for its extension only when its file on disk is the document as shown: a local file, not
// modified, with an extension. The steps are the caller's, so the whole flow is tested as a table.
// User-interface thread only.
#pragma once

#include <functional>

struct KyViewerDocument {
    bool localFile = false;   // tied to a file on disk
    bool modified = false;
    bool hasExtension = false;
};

struct KyViewerSteps {
    std::function<KyViewerDocument()> document;   // the document's state, read again after a save
    std::function<void()> save;                   // the Save command, without a question
    // The save question; true for "&Save". ticked: the box "Enable automatic saving and don't ask again".
    std::function<bool(bool& ticked)> askSave;
    std::function<void()> open;
    std::function<void()> extensionMessage;
};

namespace KyExternalViewer {

// Runs the flow; autoSave is the editor option that saves without asking (set by a ticked box).
void view(bool& autoSave, const KyViewerSteps& steps);

}  // namespace KyExternalViewer
