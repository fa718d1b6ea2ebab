// What shut-down asks of window parts the main window does not have yet: disabling the window and
// its views, and the state those parts hand over to be stored (the editor views' font, the window
// placement record, the find dialog's options, the shell lists and folders, the splitters). No
// window registers this role yet (tests do); without it shut-down stores what the settings already
// hold.
#pragma once

class StrStore;
class StrStoreEx;
struct KyFont;

class KyShutdownWindowParts {
public:
    virtual ~KyShutdownWindowParts() = default;

    // Records the window's placement in the run-time state.
    virtual void saveFormPosition() = 0;
    // The find dialog's option values as a number list into options.
    virtual void saveSearchDialogOptions(StrStoreEx& options) = 0;
    // Disables the window and its menu bar, detaches the editor views' line events and deletes the
    // editor options dialog.
    virtual void disableForShutdown() = 0;
    // The font of the editor view that last had the focus; false when there is none.
    virtual bool lastFocusedViewFont(KyFont& font) const = 0;
    // The column widths of shell list 1 or 2 into widths; false when the list does not exist.
    virtual bool shellListColumnWidths(int list, StrStoreEx& widths) = 0;
    // The selected folders of the two shell trees; false when there are no shell trees.
    virtual bool selectedFolders(StrStore& first, StrStore& second) const = 0;
    // The structure and scratch-pad splitter positions; false when there are no such splitters.
    virtual bool splitterPositions(int& structure, int& scratchPad) const = 0;
};

// The registered shut-down parts when the caller runs on the registering thread, else null.
KyShutdownWindowParts* KyGetShutdownWindowParts();
