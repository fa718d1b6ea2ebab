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

// ---- pending: tabs and selection ----
int TQMVQEForm::selectTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags, unsigned int* io)
{
    (void)flags;
    (void)io;
    QTabBar* control = tabControl ? tabControl : getCurrentTabControl();
    if (!control) return -5;
    control->setCurrentIndex(tabinfoclass::getFileInfoClassIndex(control, document));
    for (KyEditorPane* each : {pane1, pane2}) showSelectedTab(each);
    return 0;
}

int TQMVQEForm::selectTabWithIndex(QTabBar* tabControl, int index, unsigned int flags, unsigned int* io)
{
    QTabBar* control = tabControl ? tabControl : getCurrentTabControl();
    if (!control) return -5;
    if (control->count() == 0) return 4;
    if (index >= control->count()) index = control->count() - 1;
    if (index < 0) index = control->currentIndex() < 0 ? 0 : control->currentIndex();
    return selectTab(control, tabinfoclass::getFileInfoClassPtr(control, index), flags, io);
}

int TQMVQEForm::selectTab(QObject* tabControl, fileinfoclass* record, unsigned int flags)
{
    return selectTab(qobject_cast<QTabBar*>(tabControl), record, flags, nullptr);
}

int TQMVQEForm::selectTabWithIndex(QObject* tabControl, int index, unsigned int flags)
{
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

// ---- pending: saving ----
int TQMVQEForm::saveFileTab(QTabBar* tabControl, fileinfoclass* document, const char16_t* folder, unsigned int flags)
{
    (void)tabControl;
    (void)document;
    (void)folder;
    (void)flags;
    return 1;
}
// ---- end pending: saving ----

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
