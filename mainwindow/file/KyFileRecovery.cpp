// Recovery copies of changed documents: written when a stop signal ends the editor, offered at the
// next start.
#include "GlobalConfigClass.h"
#include "KyPath.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "StrStore.h"

#include "KyEditDocument.h"
#include "KyRecoveryCopies.h"
#include "fileinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"

#include <QMainWindow>

#include <string>

namespace {

std::u16string text(const StrStore& s)
{
    return std::u16string(s.c_str(), s.getLength());
}

}  // namespace

std::u16string KyFileFeature::recoveryFolder()
{
    const GlobalConfigClass* global = GlobalConfigClass::getGlobal();
    if (!global || !global->appDataFolder.getLength()) return {};
    return KyRecoveryCopies::folderIn(text(global->appDataFolder));
}

int KyFileFeature::writeRecoveryCopies()
{
    const std::u16string folder = recoveryFolder();
    if (folder.empty()) return 0;
    int written = 0;
    PointerArrayManagerT<fileinfoclass>& documents = context.frame.openDocuments();
    for (size_t i = 0; i < documents.size(); ++i) {
        fileinfoclass* document = documents.at(i);
        if (!document || !document->editDoc || !document->editDoc->isModified()) continue;
        // A web document has no file of its own here: it comes back as an Untitled one.
        const std::u16string original = document->localFile ? text(document->path) : std::u16string();
        const codepage_t codePage = document->sourceCodePage >= 0 ? document->sourceCodePage : document->codePage;
        if (!KyRecoveryCopies::write(folder, document->editDoc, original, codePage, document->sourceBom)) continue;
        ++written;
        // The new copy holds the restored text and what was typed since: one offer at the next start.
        discardRestoredCopy(document);
    }
    stoppedBySignal = true;
    return written;
}

void KyFileFeature::discardRestoredCopy(fileinfoclass* document)
{
    if (!document || document->restoredCopy.infoFile.empty() || stoppedBySignal) return;
    KyRecoveryCopies::discard(document->restoredCopy);
    document->restoredCopy = KyRecoveryCopies::Copy();
}

void KyFileFeature::offerRecoveryCopies()
{
    const std::u16string folder = recoveryFolder();
    if (folder.empty()) return;
    for (const KyRecoveryCopies::Copy& copy : KyRecoveryCopies::list(folder)) {
        if (isShuttingDown()) return;
        const std::u16string name = copy.original.empty() ? u"an Untitled document" : u"\"" + copy.original + u"\"";
        const std::u16string message =
            u"Quillmark was stopped while " + name
            + u" had unsaved changes, and kept them in a recovery copy.\n\nRestore them "
              u"into the document (it stays unsaved until you save it), or discard the copy?";
        KyTDInfo info;
        info.addButton_Custom(u"&Restore into the Document");
        info.addButton_Custom(u"&Discard the Copy");
        info.defaultButton = 100;
        info.flags |= KyTDInfo::AddCancel | KyTDInfo::RemoveOK;
        // No links: the names are files' names, shown as they are.
        info.flags &= ~KyTDInfo::LinksActive;
        const std::u16string where = u"Cancel keeps the copy for the next start. The copy: \"" + copy.textFile + u"\"";
        info.setFooterInfo(where.c_str(), 0);
        const int answer =
            KyTaskDialogMBW(&context.frame.mainWindow(), message.c_str(), u"Quillmark: Recover Unsaved Changes?",
                            MB_ICONQUESTION | MB_SETFOREGROUND, u"Restore the unsaved changes?", &info);
        if (answer == 101) {
            KyRecoveryCopies::discard(copy);
            continue;
        }
        if (answer != 100) continue;  // kept for the next start

        std::string utf8;
        fileinfoclass* document = nullptr;
        if (KyRecoveryCopies::readText(copy, utf8)) {
            if (!copy.original.empty() && KyPath::fileExists(copy.original.c_str())) {
                document = getFileInfoClassForFileName(StrStore(copy.original.c_str()), nullptr);
                if (!document) {
                    AddNewFileTabArgsClass request;
                    request.set_filename(StrStore(copy.original.c_str()));
                    request.codepage = copy.codePage;
                    addNewFileTab(request);
                    document = request.addedfic();
                }
            } else {
                // An Untitled document, or a file gone since: a new Untitled document takes the text.
                AddNewFileTabArgsClass request;
                request.codepage = -1;
                addNewFileTab(request);
                document = request.addedfic();
                if (document && copy.codePage >= 0) document->setCodePageEx(copy.codePage, copy.byteOrderMark, 0);
            }
        }
        if (!document || !document->editDoc || document->editDoc->isReadOnly()) {
            const std::u16string failed =
                u"The recovery copy \"" + copy.textFile + u"\" could not be restored. It is kept for the next start.";
            KyTaskDialogMBW(&context.frame.mainWindow(), failed.c_str(), u"Quillmark: Recover Unsaved Changes",
                            MB_OK | MB_ICONERROR, u"Can't restore the unsaved changes.");
            continue;
        }
        // One undo step: Undo shows the file's own text again.
        KyEditDocument* edit = document->editDoc;
        edit->beginCompound();
        edit->deleteRange(0, edit->length());
        edit->insertText(0, KyWide::fromUtf8(utf8));
        edit->endCompound();
        // Kept until the document is saved or closed: a crash before that loses nothing.
        discardRestoredCopy(document);
        document->restoredCopy = copy;
    }
}
