// The main window's change marks: a document marked saved or changed, the CHANGED/UNCHANGED panel,
// tab and caption following the edit document's modified state, the edited-since-validation mark,
// and the file-change check in its report-only form.
#include "KyException.h"
#include "KyTaskDialogMBW.h"
#include "StrStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "fileinfoclass.h"
#include "tabinfoclass.h"

#include "KyStatusBar.h"
#include "TQMVQEForm.h"

#include <QTabBar>

namespace {

// Flags5: a check over all documents looks at every one (else only the current one), up to 30.
constexpr uint32_t Flags5CheckAllDocuments = 0x8000;
constexpr size_t CheckAllDocumentsLimit = 30;
// Check flags.
constexpr unsigned int CheckReportOnly = 0x1;
constexpr unsigned int CheckAllDocuments = 0x40;

}  // namespace

// ---- marks ----

void TQMVQEForm::setFileSaved(fileinfoclass* document)
{
    fileinfoclass* current = getActiveFileInfoClassPtr();
    fileinfoclass* record = document ? document : current;
    if (!record) throw Exception(u"TQMVQEForm::setFileSaved(): file is nullptr");
    if (record->editDoc && record->editDoc->isModified()) record->setSaved(true);
    if (record != current) return;
    showSavedState(record, 0);
    updateCaption();
}

void TQMVQEForm::setFileChanged(fileinfoclass* document)
{
    fileinfoclass* current = getActiveFileInfoClassPtr();
    fileinfoclass* record = document ? document : current;
    if (!record) throw Exception(u"TQMVQEForm::setFileChanged(): file is nullptr");
    if (record->editDoc && !record->editDoc->isModified()) record->setSaved(false);
    if (record != current) return;
    showSavedState(record, 0);
    // A mark set from outside the editor changes no save point, so no view reports it.
    updateCaption();
}

void TQMVQEForm::setFileSaved(QTabBar* tabControl, long long index)
{
    setFileSaved(tabinfoclass::getFileInfoClassPtr(tabControl, static_cast<int>(index)));
}

void TQMVQEForm::setFileChanged(QTabBar* tabControl, long long index)
{
    setFileChanged(tabinfoclass::getFileInfoClassPtr(tabControl, static_cast<int>(index)));
}

int TQMVQEForm::setActiveFileChanged()
{
    if (!getCurrentTabControl()) return -1;
    fileinfoclass* record = getActiveFileInfoClassPtr();
    if (!record) return -1;
    return showSavedState(record, 0) ? 1 : 0;
}

bool TQMVQEForm::showSavedState(const fileinfoclass* document, unsigned int refreshFlags)
{
    const KyEditDocument* edit = document->editDoc;
    const bool unchanged = !edit || !edit->isModified();
    HTMLStatusBar->updateStatusBar(KyStatusBar::ShowFromArguments | refreshFlags, unchanged,
                                   edit && edit->isReadOnly());
    return unchanged;
}

void TQMVQEForm::setDocChanged(QObject* view)
{
    if (isShuttingDown() || !view || (view != LMDEdit1 && view != LMDEdit2)) return;
    fileinfoclass* record = getFileInfoClassForEdit(static_cast<QWidget*>(view));
    if (record && !(record->state & fileinfoclass::FIS_CHANGED_SINCE_RESULTS)) record->setDocChanged2();
}

void TQMVQEForm::LMDDocChanged(KyEditDocument* document, unsigned int changes)
{
    if (isShuttingDown() || !activeEdit || !(changes & DocModifiedPropertyChanged)) return;
    if (!document || activeEdit->editDocument() != document) return;
    fileinfoclass* record = getActiveFileInfoClassPtr();
    if (!record) return;
    const bool modified = !showSavedState(record, 0);
    record->updateForFileSavedStatusChange();
    updateCaption();
    // A placeholder typed into is an ordinary document from now on: opening another keeps it.
    if (modified) record->state &= ~fileinfoclass::FIS_UNTITLED_PLACEHOLDER;
}

// ---- the file-change check ----

int TQMVQEForm::checkForFileTimeChange(unsigned int flags, unsigned int* io)
{
    (void)io;
    if (isShuttingDown()) return 3;
    // Asking, reloading and keeping come with the file-change watch; until then only reports.
    if (!(flags & CheckReportOnly)) return 0;
    fileinfoclass* current = getActiveFileInfoClassPtr();
    const bool everyDocument = (flags & CheckAllDocuments) && prg->interfaceRecord
                               && (prg->interfaceRecord->flags5 & Flags5CheckAllDocuments) && documentList
                               && documentList->size() <= CheckAllDocumentsLimit;
    if (everyDocument) {
        for (size_t i = 0; i < documentList->size(); ++i) {
            fileinfoclass* record = documentList->at(i);
            if (record && record->hasFileTimeChangedEx(1) == 1) return 1;
        }
        return 0;
    }
    if (!current || !current->localFile) return 0;
    const int changed = current->hasFileTimeChangedEx(1);
    if (changed == 2) {
        StrStore name;
        current->getFilename2(name, 1);
        const std::u16string text = u"Document " + std::u16string(name.c_str())
                                    + u" is no longer accessible.\n\nIt may have been deleted, renamed, or moved, or "
                                      u"the drive may have disconnected.";
        KyTaskDialogMBW(this, text.c_str(), u"Quillmark: Warning", MB_ICONWARNING,
                        u"Warning! Document inaccessible.");
        return 0;
    }
    return changed == 1 ? 1 : 0;
}
