// Least forms of the document and results members whose full forms live in documents/ and
// results/: each block goes when its own file defines the members.
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "StrStore.h"
#include "fileinfoclass.h"
#include "tabinfoclass.h"
#include "AddNewFileTabArgsClass.h"
#include "KyEditorPane.h"
#include "KyStatusBar.h"
#include "TQMVQEForm.h"

#include <memory>

// ---- pending: open pipeline ----
int TQMVQEForm::addNewFileTab(AddNewFileTabArgsClass& request)
{
    // Every exit writes its code both to request.result and to the return value, so a caller
    // holding only the request sees the same outcome: 0 for added or already open, negative for
    // refused.
    if (isShuttingDown()) return request.result = -10;
    const char16_t* file = request.filename ? request.filename->c_str() : nullptr;
    if (!file || !*file) return request.result = -5;
    // The document goes to the pane whose view is active, and pane1 is the choice unless LMDEdit2
    // is that view.
    KyEditorPane* pane = activeEdit == LMDEdit2 ? pane2 : pane1;
    const std::u16string name(file);
    for (size_t i = 0; i < documentList->size(); ++i) {
        fileinfoclass* open = documentList->at(i);
        // The comparison is exact, character by character: "a.htm" does not match an open "A.htm".
        // On a match the existing tab is selected and nothing is loaded; addedficPtr is left as
        // the caller had it.
        if (open && name == open->path.c_str()) {
            pane->tabs->setCurrentIndex(tabinfoclass::getFileInfoClassIndex(pane->tabs, open));
            return request.result = 0;
        }
    }
    // The unique_ptr owns the record until the load has succeeded, so the failure return below
    // frees it before it has entered any list.
    auto record = std::make_unique<fileinfoclass>(documentList.get());
    record->path.setString(file);
    record->localFile = true;
    fileinfoclass::LoadArgsClass args;
    args.fileName = file;
    if (record->load(args) < 0) {
        // The error text belongs to the record, so it is shown before the return destroys it.
        setStatusBarText(record->loadError.c_str(), 0x2);
        return request.result = -6;
    }
    record->update();
    // From here the unique_ptr no longer frees the record. The list must hold it before the tab is
    // made, as the tab code is handed both the list and the record.
    fileinfoclass* added = record.release();
    documentList->add(added);
    request.addedficPtr = added;
    // The placeholder tab of an empty pane makes way for the first document.
    for (KyEditorPane* each : {pane1, pane2})
        if (each->tabs->count() == 1 && !tabinfoclass::getFileInfoClassPtr(each->tabs, 0)) each->tabs->removeTab(0);
    // The tab has to exist before the next line looks up its index in the pane's row.
    tabinfoclass::addNewTabNew(tabList.get(), documentList.get(), added);
    pane->tabs->setCurrentIndex(tabinfoclass::getFileInfoClassIndex(pane->tabs, added));
    // Both views are brought in line with their rows, since the placeholder removal and the new
    // tab can change the selection in either pane.
    for (KyEditorPane* each : {pane1, pane2}) showSelectedTab(each);
    updateCaption();
    HTMLStatusBar->updateStatusBar(KyStatusBar::ChangedFromDocument, false, false);
    return request.result = 0;
}

int TQMVQEForm::addNewFileTab(const StrStore& name)
{
    return addNewFileTab(name.c_str());
}

int TQMVQEForm::addNewFileTab(const char16_t* name)
{
    // Checked before the request is built, because set_filename gets the pointer as it is; the
    // code is the same -5 the request form gives for a missing name.
    if (!name || !*name) return -5;
    AddNewFileTabArgsClass request;
    request.set_filename(name);
    return addNewFileTab(request);
}

int TQMVQEForm::addNewFileTab(const char16_t* file, unsigned int optionValue)
{
    (void)optionValue;
    return addNewFileTab(file);
}

void TQMVQEForm::updateAllReopenLists(const char16_t* path, int codePage, int flag)
{
    (void)path;
    (void)codePage;
    (void)flag;
}
// ---- end pending: open pipeline ----

// ---- pending: tabs and selection ----
int TQMVQEForm::selectTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags, unsigned int* io)
{
    (void)flags;
    (void)io;
    // A null row means the current one, so -5 comes back only when there is no current row either.
    QTabBar* control = tabControl ? tabControl : getCurrentTabControl();
    if (!control) return -5;
    control->setCurrentIndex(tabinfoclass::getFileInfoClassIndex(control, document));
    // Selecting a tab moves only the row; this puts the selected document into the pane's view.
    for (KyEditorPane* each : {pane1, pane2}) showSelectedTab(each);
    return 0;
}

int TQMVQEForm::selectTabWithIndex(QTabBar* tabControl, int index, unsigned int flags, unsigned int* io)
{
    QTabBar* control = tabControl ? tabControl : getCurrentTabControl();
    if (!control) return -5;
    // An empty row ends here with 4, which keeps the clamping below from producing -1 out of
    // count() - 1.
    if (control->count() == 0) return 4;
    // Too large an index means the last tab: with 3 tabs, 7 becomes 2.
    if (index >= control->count()) index = control->count() - 1;
    // A negative index means the tab already selected, or the first one when none is: -1 with tab
    // 1 selected gives 1.
    if (index < 0) index = control->currentIndex() < 0 ? 0 : control->currentIndex();
    // The document is passed on, not the index, so selectTab looks the position up again from the
    // record.
    return selectTab(control, tabinfoclass::getFileInfoClassPtr(control, index), flags, io);
}

int TQMVQEForm::selectTab(QObject* tabControl, fileinfoclass* record, unsigned int flags)
{
    // The cast gives null for a null object and for one that is not a QTabBar; both then fall back
    // to the current row.
    return selectTab(qobject_cast<QTabBar*>(tabControl), record, flags, nullptr);
}

int TQMVQEForm::selectTabWithIndex(QObject* tabControl, int index, unsigned int flags)
{
    // As with selectTab, an object of another type turns into null and so stands for the current
    // row.
    return selectTabWithIndex(qobject_cast<QTabBar*>(tabControl), index, flags, nullptr);
}

void TQMVQEForm::updateTabControls() {}
// ---- end pending: tabs and selection ----

// ---- pending: change marks ----
void TQMVQEForm::setFileSaved(fileinfoclass* document)
{
    (void)document;
}

void TQMVQEForm::setFileChanged(fileinfoclass* document)
{
    (void)document;
}

int TQMVQEForm::checkForFileTimeChange(unsigned int flags, unsigned int* io)
{
    (void)flags;
    (void)io;
    return 0;
}
// ---- end pending: change marks ----

// ---- pending: closing ----
// Closes an unmodified document; a modified one is kept (1) until the save question exists.
int TQMVQEForm::closeFileTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags)
{
    (void)tabControl;
    if (!document) return -2;
    if (document->editDoc && document->editDoc->isModified()) return 1;
    // Bit 0x1 is set whatever the caller passes, and of the caller's flags only 0x1000 and 0x4 get
    // through: 0x1006 becomes 0x1005. The document is not touched after this call.
    tabinfoclass::deleteTab(tabList.get(), document, documentList.get(), 0x1 | (flags & 0x1004));
    // Removing a tab can move the row to another document, so the views follow before the caption
    // is rebuilt.
    for (KyEditorPane* each : {pane1, pane2}) showSelectedTab(each);
    updateCaption();
    return 0;
}

int TQMVQEForm::closeAllFiles(unsigned int flags)
{
    (void)flags;
    return 0;
}

void TQMVQEForm::saveLastOpenFiles(unsigned int flags)
{
    (void)flags;
}
// ---- end pending: closing ----

// ---- pending: results ----
int TQMVQEForm::ValidateIt(QObject* sender, fileinfoclass* document, int mode, unsigned int flags)
{
    (void)sender;
    (void)document;
    (void)mode;
    (void)flags;
    return 0;
}

void TQMVQEForm::updateResults(fileinfoclass* document, unsigned int flags, unsigned int jumpFlags)
{
    (void)document;
    (void)flags;
    (void)jumpFlags;
}
// ---- end pending: results ----
