// What the Batch Wizard window asks of the editor for its URL targets: the editor's Open from the
// Web dialog for a new target's request, and the fetch of a target's page into an editor tab. The
// main window carries this role; without it (no main window, window tests) the Batch Wizard asks
// for a bare address and opens only file targets in the editor.
#pragma once

class QWidget;
class fileinfoextraclass;

class KyEditorWebTargets {
public:
    virtual ~KyEditorWebTargets() = default;

    // The Open from the Web dialog in its Batch Wizard mode, owned by owner: the request it built
    // (the caller owns it), or null when cancelled.
    virtual fileinfoextraclass* askURLTarget(QWidget* owner) = 0;
    // Fetches the page of origin's request into a new editor tab; the fetch works on a copy, the
    // caller keeps origin.
    virtual void openURLTarget(const fileinfoextraclass& origin) = 0;
};

// The registered role when the caller runs on the registering thread, else null.
KyEditorWebTargets* KyGetEditorWebTargets();
