// Undo and Redo of the Edit menu and toolbar, with the whole-document fallback: once a view's own
// history is spent, Undo offers to undo the last major change of the current document (a tool run
// that replaced its record; the old record is kept as its undo snapshot, at most three deep, and an
// undone one as its single redo snapshot), and Redo offers the redo snapshot. Undo and Redo of a
// major change swap whole records: the snapshot takes the current record's place in the open
// documents, its tabs and its Open Documents row, and comes back with its own text, marks and
// results. The Edit menu names the change its items would undo or redo.
// User-interface thread only.
#pragma once

#include "KyFormContext.h"

class KyFormCommands;
class QMenu;
class QObject;
class fileinfoclass;

class KyEditUndo {
public:
    explicit KyEditUndo(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands);

    // The handlers; each does nothing while the program shuts down, the first two also before the
    // window is ready.
    void EditUndoClick();
    void EditRedoClick();
    void EditUndoLastMajorChangeClick();
    void EditRedoLastMajorChangeClick();
    // The Edit menu opens: the major-change items and the fold and selection submenus.
    void Edit1Popup(QMenu* menu);

private:
    KyFormContext context;
    void undoOrRedo(bool redo);
    // Puts the snapshot of the current record in its place (undo: its undo snapshot, else its
    // redo snapshot). Unless confirmed, it asks first when the user has edited the current version
    // since it came in.
    void swapMajorChange(bool redo, bool confirmed);
    int replaceInList(fileinfoclass* current, fileinfoclass* snapshot, const char16_t* function);
};
