// Which of the main window's commands are enabled: a pure function of a small record of the
// window's state, so that every rule can be checked without a window. The idle handler fills the
// record and applies the answer to the actions of the same names.
//
// The answer lists (action name, enabled) pairs; an action that the rules leave alone in that state
// (the external viewer when the view is not the active pane, the document commands without a
// current document) is not listed and keeps what it had.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct KyEnablingState {
    // The view V the commands act on: the focused editor view, else the active pane's (unfocused).
    bool unfocused = false;
    bool viewIsActiveEdit = true;     // V is the active pane's view
    bool focusedIsPaneView = false;   // the focused control is one of the two pane views
    bool selection = false;           // V has selected text
    bool notEmpty = false;            // V shows a document with text
    bool writable = false;            // V shows a document that is not read-only
    bool undoAvailable = false;       // V (or the current document's snapshots) can undo
    bool redoAvailable = false;
    // The spell view (the focused view when it is the active pane's or writable, else the active
    // pane's) shows a writable document with text.
    bool spellViewWritableWithText = false;
    // The active pane's view shows a document that is not read-only and holds more than white
    // space (the engine's document tools can run on it).
    bool activeViewToolable = false;
    // The current document D of the current pane.
    bool documentExists = false;
    bool documentHasText = false;     // D has an edit document with text
    bool documentCanReload = false;
    bool documentCanSave = false;
    bool allDocumentsSaved = true;
    bool shiftDown = false;
    bool clipboardHasText = false;
    int pasteTipCount = 0;
    bool browserExists = false;
    bool splitView = false;           // the interface option: both panes show
};

// The shown paste tip enables Paste until it has been shown this often.
inline constexpr int PasteTipShownLimit = 3;

std::vector<std::pair<std::u16string, bool>> KyCommandEnabling(const KyEnablingState& state);
