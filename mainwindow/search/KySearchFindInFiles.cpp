// Search > Find in Files: the dialog beside the window, and a chosen match opened at its line.
#include "KySearchFeature.h"

#include "AddNewFileTabArgsClass.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFileFeature.h"
#include "KyFindInFilesDialog.h"
#include "fileinfoclass.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QTabBar>

#include <algorithm>

// Keeps one Find in Files dialog and turns a match chosen in it into a caret position.
// SearchFindInFilesClick fills the dialog with offers and shows it; the dialog's onOpen hands the
// chosen path, line and column to openFoundLine, which opens the file, finds its document and
// moves the caret. The callback holds this feature's pointer, so the dialog must not call it once
// the feature is gone.
KyFindInFilesDialog* KySearchFeature::findInFilesDialog()
{
    if (!findInFiles) {
        findInFiles = new KyFindInFilesDialog(&context.frame.mainWindow());
        findInFiles->onOpen = [this](const std::u16string& path, int64_t line, int64_t column) {
            openFoundLine(path, line, column);
        };
    }
    return findInFiles;
}

void KySearchFeature::SearchFindInFilesClick()
{
    if (context.frame.shuttingDown()) return;
    KyFindInFilesDialog* dialog = findInFilesDialog();
    // The current document's folder is offered until the user picks one.
    if (fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr(); document && document->path.getLength()) {
        const QFileInfo file(QString::fromStdU16String(std::u16string(document->path.c_str())));
        if (file.isAbsolute()) dialog->offerFolder(file.absolutePath());
    }
    const KyFindTarget target = findTarget();
    const std::u16string offered = target.offeredText();
    if (!offered.empty()) dialog->offerText(QString::fromStdU16String(offered));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->focusText();
}

void KySearchFeature::openFoundLine(const std::u16string& path, int64_t line, int64_t column)
{
    KyFileFeature* file = context.features.file;
    if (context.frame.shuttingDown() || !file) return;
    AddNewFileTabArgsClass request;
    request.set_filename(path.c_str());
    if (file->addNewFileTab(request) < 0) return;
    QTabBar* tabs = nullptr;
    fileinfoclass* document = file->getFileInfoClassForFileName(StrStore(path.c_str()), &tabs);
    if (!document || !document->editDoc) return;
    if (tabs && context.tabs.getActiveFileInfoClassPtr() != document) context.tabs.selectTab(tabs, document, 0, nullptr);
    KyEditView* view = context.frame.commandEditor();
    // The offset is worked out from this document's text, so an editor showing another document
    // must not get it.
    if (!view || view->editDocument() != document->editDoc) return;
    KyEditDocument& text = *document->editDoc;
    const int64_t index = std::clamp<int64_t>(line - 1, 0, std::max<int64_t>(text.lineCount() - 1, 0));
    const int64_t offset = text.lineStart(index) + std::clamp<int64_t>(column, 0, std::max<int64_t>(text.lineLength(index), 0));
    KyEdit::setCursorOffset(view, offset, KyEdit::OffsetFlash | KyEdit::OffsetCancelSelection);
    view->ensureCursorVisible();
    // The match is shown in the window, which takes the keys; the dialog stays open behind it.
    context.frame.mainWindow().activateWindow();
    view->setFocus(Qt::OtherFocusReason);
}
