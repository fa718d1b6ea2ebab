// The main window's change marks: a document marked saved or changed, the CHANGED/UNCHANGED panel,
// tab and caption following the edit document's modified state, and the edited-since-validation
// mark.
#include "KyException.h"
#include "KyTaskDialogMBW.h"
#include "StrStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "fileinfoclass.h"
#include "tabinfoclass.h"

#include "KyFileFeature.h"
#include "KyStatusBar.h"

#include <QMainWindow>
#include <QTabBar>

// ---- marks ----

void KyFileFeature::setFileSaved(fileinfoclass* document)
{
    // The current document is looked up even when one is passed in, because it decides further
    // down whether the window's own display has to follow.
    fileinfoclass* current = context.tabs.getActiveFileInfoClassPtr();
    fileinfoclass* record = document ? document : current;
    if (!record) throw Exception(u"TQMVQEForm::setFileSaved(): file is nullptr");
    // Only a modified document is marked, so a repeated call does not mark it again. A record
    // without an edit document has no state to change and is passed over.
    if (record->editDoc && record->editDoc->isModified()) record->setSaved(true);
    // The status bar and the caption show the current document alone, so marking one in the
    // background ends here.
    if (record != current) return;
    showSavedState(record, 0);
    context.frame.updateCaption();
}

void KyFileFeature::setFileChanged(fileinfoclass* document)
{
    fileinfoclass* current = context.tabs.getActiveFileInfoClassPtr();
    fileinfoclass* record = document ? document : current;
    if (!record) throw Exception(u"TQMVQEForm::setFileChanged(): file is nullptr");
    if (record->editDoc && !record->editDoc->isModified()) record->setSaved(false);
    if (record != current) return;
    showSavedState(record, 0);
    // A mark set from outside the editor changes no save point, so no view reports it.
    context.frame.updateCaption();
}

void KyFileFeature::setFileSaved(QTabBar* tabControl, long long index)
{
    // A tab that has no document gives null here, and the overload then acts on the current
    // document.
    setFileSaved(tabinfoclass::getFileInfoClassPtr(tabControl, static_cast<int>(index)));
}

void KyFileFeature::setFileChanged(QTabBar* tabControl, long long index)
{
    setFileChanged(tabinfoclass::getFileInfoClassPtr(tabControl, static_cast<int>(index)));
}

// Sets no mark, whatever its name suggests: it redraws the status bar panel from the edit
// document's state and returns what showSavedState found.
int KyFileFeature::setActiveFileChanged()
{
    if (!context.tabs.getCurrentTabControl()) return -1;
    fileinfoclass* record = context.tabs.getActiveFileInfoClassPtr();
    if (!record) return -1;
    return showSavedState(record, 0) ? 1 : 0;
}

bool KyFileFeature::showSavedState(const fileinfoclass* document, unsigned int refreshFlags)
{
    const KyEditDocument* edit = document->editDoc;
    // A record without an edit document counts as unmodified and, below, as not read-only.
    const bool unchanged = !edit || !edit->isModified();
    context.parts.HTMLStatusBar->updateStatusBar(KyStatusBar::ShowFromArguments | refreshFlags, unchanged,
                                   edit && edit->isReadOnly());
    return unchanged;
}

void KyFileFeature::setDocChanged(QObject* view)
{
    if (isShuttingDown() || !view || (view != context.parts.LMDEdit1 && view != context.parts.LMDEdit2)) return;
    fileinfoclass* record = context.tabs.getFileInfoClassForEdit(static_cast<QWidget*>(view));
    // Once the record carries the flag, further edits stop here, so typing does not repeat the
    // work at each key.
    if (record && !(record->state & fileinfoclass::FIS_CHANGED_SINCE_RESULTS)) record->setDocChanged2();
}

void KyFileFeature::LMDDocChanged(KyEditDocument* document, unsigned int changes)
{
    if (isShuttingDown() || !context.parts.activeEdit || !(changes & DocModifiedPropertyChanged)) return;
    // A change can come from a document other than the one in the active view; showing its state
    // would put the wrong mark on the current tab.
    if (!document || context.parts.activeEdit->editDocument() != document) return;
    fileinfoclass* record = context.tabs.getActiveFileInfoClassPtr();
    if (!record) return;
    // showSavedState answers whether the document is unmodified, hence the negation.
    const bool modified = !showSavedState(record, 0);
    record->updateForFileSavedStatusChange();
    context.frame.updateCaption();
    // A placeholder typed into is an ordinary document from now on: opening another keeps it.
    if (modified) record->state &= ~fileinfoclass::FIS_UNTITLED_PLACEHOLDER;
}
