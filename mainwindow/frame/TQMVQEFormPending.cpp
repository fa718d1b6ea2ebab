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
