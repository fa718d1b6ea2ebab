// Recovery copies of changed documents: kept up to date in the background while the editor runs,
// written at once when a stop signal ends it, offered at the next start.
#include "GlobalConfigClass.h"
#include "KyConsole.h"
#include "KyPath.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "StrStore.h"

#include "KyClockService.h"
#include "KyEditDocument.h"
#include "KyRecoveryCopies.h"
#include "KyRecoveryWriter.h"
#include "fileinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyStatusBar.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace {

std::u16string text(const StrStore& s)
{
    return std::u16string(s.c_str(), s.getLength());
}

std::u16string originalOf(const fileinfoclass* document)
{
    // A web document has no file of its own here: it comes back as an Untitled one.
    return document->localFile ? text(document->path) : std::u16string();
}

codepage_t codePageOf(const fileinfoclass* document)
{
    return document->sourceCodePage >= 0 ? document->sourceCodePage : document->codePage;
}

bool needsCopy(const fileinfoclass* document)
{
    return document && document->editDoc && document->editDoc->isModified()
           && (!document->recoverySlot || document->textChanges != document->copiedChanges);
}

}  // namespace

std::u16string KyFileFeature::recoveryFolder()
{
    const GlobalConfigClass* global = GlobalConfigClass::getGlobal();
    if (!global || !global->appDataFolder.getLength()) return {};
    return KyRecoveryCopies::folderIn(text(global->appDataFolder));
}

void KyFileFeature::startRecoveryCopies()
{
    if (recoveryWriter) return;
    const std::u16string folder = recoveryFolder();
    if (folder.empty()) return;
    recoverySession = std::make_unique<KyRecoveryCopies::Session>(folder);
    recoveryWriter = std::make_unique<KyRecoveryWriter>(folder, &context.frame.mainWindow());
    recoveryTimer = new QTimer(&context.frame.mainWindow());
    recoveryTimer->setInterval(RecoveryTickMs);
    QObject::connect(recoveryTimer, &QTimer::timeout, recoveryTimer, [this] { writeRecoveryCopiesInBackground(); });
    recoveryTimer->start();
}

int KyFileFeature::writeRecoveryCopiesInBackground()
{
    if (isShuttingDown() || stoppedBySignal) return 0;
    startRecoveryCopies();
    if (!recoveryWriter) return 0;
    const int64_t now = KyClockService::current().milliseconds();
    int handed = 0;
    PointerArrayManagerT<fileinfoclass>& documents = context.frame.openDocuments();
    for (size_t i = 0; i < documents.size(); ++i) {
        fileinfoclass* document = documents.at(i);
        // Back at its saved text (reloaded, undone to the save point): the copy has nothing to keep.
        if (document && document->recoverySlot && document->editDoc && !document->editDoc->isModified()) {
            discardRecoveryCopy(document);
            continue;
        }
        if (!needsCopy(document) || document->copyWriting || now < document->copyNotBefore) continue;
        if (!document->recoverySlot) document->recoverySlot = KyRecoveryWriter::slotOf({});
        auto run = std::make_shared<RecoveryCopyRun>();
        run->live = document->liveToken;
        run->slot = document->recoverySlot;
        run->changes = document->textChanges;
        run->snapshot = std::make_shared<KyRecoveryCopies::Snapshot>();
        run->snapshot->info = KyRecoveryCopies::snapshot(nullptr, originalOf(document), codePageOf(document),
                                                         document->sourceBom,
                                                         recoverySession ? recoverySession->name() : std::u16string())
                                  .info;
        document->copyWriting = true;
        ++recoveryWritesPending;
        copyRecoverySlice(run);
        ++handed;
    }
    return handed;
}

// The text goes into the snapshot a slice at a time, each slice on a turn of the event loop of its
// own: a large document is never copied whole between two keys. A change meanwhile starts the copy
// over with the new text; a document closed meanwhile ends it.
void KyFileFeature::copyRecoverySlice(const std::shared_ptr<RecoveryCopyRun>& run)
{
    const std::shared_ptr<fileinfoclass*> record = run->live.lock();
    fileinfoclass* document = record ? *record : nullptr;
    if (!document || !document->editDoc || isShuttingDown() || stoppedBySignal) {
        if (document) document->copyWriting = false;
        --recoveryWritesPending;
        return;
    }
    std::string& text = run->snapshot->text;
    if (document->textChanges != run->changes) {
        run->changes = document->textChanges;
        text.clear();
    }
    size_t size = 0;
    const char* bytes = document->editDoc->utf8(size);
    if (text.empty()) text.reserve(size);
    text.append(bytes + text.size(), std::min(RecoverySliceBytes, size - text.size()));
    if (text.size() < size) {
        // Posted, not timed: the window's own events come between two slices, and a wait for the
        // copies (waitForRecoveryCopies) can run the slices itself.
        QMetaObject::invokeMethod(
            &context.frame.mainWindow(), [this, run] { copyRecoverySlice(run); }, Qt::QueuedConnection);
        return;
    }
    document->copiedChanges = run->changes;
    recoveryWriter->write(run->slot, std::move(run->snapshot),
                          [this, live = run->live](bool written, int error) {
                              --recoveryWritesPending;
                              const std::shared_ptr<fileinfoclass*> record = live.lock();
                              if (record) (*record)->copyWriting = false;
                              if (written) {
                                  recoveryFailureShown = false;
                                  return;
                              }
                              // Tried again at a later tick; the document itself is left alone.
                              if (record) (*record)->copiedChanges = 0;
                              if (recoveryFailureShown || isShuttingDown()) return;
                              recoveryFailureShown = true;
                              const std::u16string message =
                                  u"Recovery copies cannot be written to \"" + recoveryFolder() + u"\": "
                                  + KyConsole::errorText(static_cast<unsigned long>(error))
                                  + u". The documents are unchanged; save them to keep your changes.";
                              context.frame.setStatusBarText(message.c_str(), KyStatusBar::Red);
                          });
}

void KyFileFeature::waitForRecoveryCopies()
{
    if (!recoveryWriter) return;
    // The slices still to copy and the reports both come as queued calls to the window.
    while (recoveryWritesPending > 0) {
        QCoreApplication::sendPostedEvents(&context.frame.mainWindow());
        recoveryWriter->waitIdle();
    }
}

int KyFileFeature::writeRecoveryCopies()
{
    startRecoveryCopies();
    if (!recoveryWriter) return 0;
    int written = 0;
    PointerArrayManagerT<fileinfoclass>& documents = context.frame.openDocuments();
    for (size_t i = 0; i < documents.size(); ++i) {
        fileinfoclass* document = documents.at(i);
        if (!document || !document->editDoc || !document->editDoc->isModified()) continue;
        if (!document->recoverySlot) document->recoverySlot = KyRecoveryWriter::slotOf({});
        // Written again even when the background copy is up to date: one more whole write is cheap
        // next to a doubt about a copy still on its way.
        const KyRecoveryCopies::Snapshot snapshot =
            KyRecoveryCopies::snapshot(document->editDoc, originalOf(document), codePageOf(document),
                                       document->sourceBom, recoverySession ? recoverySession->name() : std::u16string());
        if (!recoveryWriter->writeNow(document->recoverySlot, snapshot)) continue;
        document->copiedChanges = document->textChanges;
        ++written;
    }
    stoppedBySignal = true;
    return written;
}

void KyFileFeature::discardRecoveryCopy(fileinfoclass* document)
{
    if (!document || !document->recoverySlot || stoppedBySignal) return;
    if (recoveryWriter)
        recoveryWriter->discard(document->recoverySlot);
    else
        KyRecoveryCopies::discardStem(document->recoverySlot->stem);
    document->recoverySlot.reset();
    document->copiedChanges = 0;
}

void KyFileFeature::offerRecoveryCopies()
{
    const std::u16string folder = recoveryFolder();
    if (folder.empty()) return;
    // From now on the changed documents are kept in copies of their own.
    startRecoveryCopies();
    for (KyRecoveryCopies::Copy copy : KyRecoveryCopies::list(folder, KyRecoveryCopies::Which::OnlyLeft)) {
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
        // Kept until the document is saved or closed: a crash before that loses nothing. The copy
        // is now this editor's to keep up to date, offered to no other editor while it runs.
        discardRecoveryCopy(document);
        startRecoveryCopies();
        if (recoverySession) KyRecoveryCopies::adopt(copy, recoverySession->name());
        document->recoverySlot = KyRecoveryWriter::slotOf(KyRecoveryCopies::stemOf(copy));
        document->copiedChanges = document->textChanges;
    }
}
