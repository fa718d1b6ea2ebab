// The open pipeline's web side: the download of an http or https name, Open from the Web's
// download, and the completion that opens what was fetched.
//
// Each download writes into a file of its own from the per-user temporary folder (never a fixed
// name another user could plant), which is deleted once its text is in a document.
#include "FileStore.h"
#include "KyDownloadLimits.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "KyTempFiles.h"
#include "StrStore.h"

#include "fileinfoclass.h"
#include "fileinfoextraclass.h"

#include "TOpenFromWebForm.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

std::function<int(fileinfoextraclass* origin)> KyFileFeature::webFetcher;

namespace {

using Args = AddNewFileTabArgsClass;

// The text of a download opens as a new saved HTML document (unless the web origin names another
// kind) that takes the web origin, without the file-type check.
constexpr unsigned int ContinuationFlags =
    Args::FlagContentOnly | Args::FlagKindHTML | Args::FlagTakeWebOrigin | Args::FlagNoTypeCheck | Args::FlagMarkSaved;

// A new file for a download named after name ("QMVOpenFromWeb.txt" gives
// "QMVOpenFromWeb-<random>.txt"); empty when none can be made.
std::u16string downloadFile(const std::u16string& name)
{
    const size_t dot = name.find_last_of(u'.');
    const std::u16string stem = dot == std::u16string::npos ? name : name.substr(0, dot);
    const std::u16string suffix = dot == std::u16string::npos ? std::u16string() : name.substr(dot);
    return KyTempFiles::createUniqueFile(stem + u"-", suffix);
}

}  // namespace

// The fetch hands its record back here when it ends; the record stays alive only when an open
// document took it (else the fetch deletes it). Nothing reaches a window that has gone meanwhile.
int KyFileFeature::startDownload(fileinfoextraclass* origin)
{
    const std::function<int(fileinfoextraclass*)>& fetch = KyFileFeature::webFetcher;
    if (!fetch) return -1;
    QPointer<QMainWindow> alive(&context.frame.mainWindow());
    origin->onFetched = [this, alive](fileinfoextraclass* record) {
        if (!alive) return false;
        openUsingFIEComplete(record);
        for (size_t i = 0; i < window.documentRecords()->size(); ++i)
            if (window.documentRecords()->at(i) && window.documentRecords()->at(i)->webOrigin == record) return true;
        return false;
    };
    return fetch(origin);
}

namespace {

void deleteFileIfAny(const StrStore& path)
{
    if (path.getLength()) KyFileOps::deleteFile(path.c_str());
}

std::u16string megabytes(uint64_t bytes)
{
    const uint64_t tenths = (bytes * 10 + (1 << 19)) >> 20;
    std::u16string text = KyWide::format(u"%I64u", tenths / 10);
    if (tenths % 10) text += KyWide::format(u".%d", static_cast<int>(tenths % 10));
    return text + u" MB";
}

}  // namespace

int KyFileFeature::addNewFileTab_HTTP(AddNewFileTabArgsClass& request)
{
    const bool given = (request.flags & Args::FlagDownloadJob) && request.downloadfiec;
    fileinfoextraclass* origin = given ? request.downloadfiec : new fileinfoextraclass();
    if (!given) origin->url.setString(request.name);
    // A record that came in is the download's from here on, whatever becomes of it.
    if (given) request.fiecptr = request.downloadfiec = nullptr;

    const std::u16string path = downloadFile(u"QMVAddNewHTTP.txt");
    auto continuation = std::make_unique<AddNewFileTabArgsClass>();
    continuation->set_filename(path.c_str());
    continuation->set_tempstring(path.c_str());
    continuation->tabcontrol = request.tabcontrol;
    continuation->flags = ContinuationFlags;
    origin->bodyFile.setString(path.c_str());
    origin->state = fileinfoextraclass::StateModeTabRequest;
    origin->tabArgs = continuation.get();

    if (path.empty() || startDownload(origin) < 0) {
        origin->tabArgs = nullptr;
        if (!path.empty()) KyFileOps::deleteFile(path.c_str());
        delete origin;
        return -9;
    }
    continuation.release();  // the download's until openUsingFIEComplete
    return 0;
}

void KyFileFeature::openUsingFIEC(fileinfoextraclass* origin, const char16_t* filename, unsigned int flags)
{
    if (!origin) return;
    fileinfoextraclass* record = (flags & OpenUsingCopy) ? new fileinfoextraclass(*origin) : origin;
    const std::u16string path = downloadFile(filename && *filename ? filename : u"QMVOpenFromWeb.txt");
    record->bodyFile.setString(path.c_str());
    record->state = fileinfoextraclass::StateModeOpen;
    if (path.empty() || startDownload(record) < 0) {
        if (!path.empty()) KyFileOps::deleteFile(path.c_str());
        delete record;
    }
}

void KyFileFeature::openUsingFIEComplete(fileinfoextraclass* origin)
{
    if (!origin) return;
    // Taken off the record first: the document it opens may own (and, failing, free) the record.
    std::unique_ptr<AddNewFileTabArgsClass> continuation;
    if (origin->state & fileinfoextraclass::StateModeTabRequest) {
        continuation.reset(origin->tabArgs);
        origin->tabArgs = nullptr;
    }
    const StrStore body(origin->bodyFile);
    if (!body.getLength() || !KyFileOps::exists(body.c_str())) return;
    if (isShuttingDown()) {
        deleteFileIfAny(body);
        return;
    }
    // A failed fetch has said why: nothing opens, and no second message follows.
    if (origin->result == fileinfoextraclass::FetchFailed) {
        deleteFileIfAny(body);
        return;
    }

    if (FileStore::isFileEmpty(body.c_str())) {
        if (origin->showDocumentIsEmptyMessage()) {
            context.frame.setStatusBarText(u"Document is empty.", 24);
            KyTaskDialogMBW(&context.frame.mainWindow(), nullptr, u"Quillmark: Document Empty",
                            MB_OK | MB_ICONINFORMATION, u"Document is empty.");
        }
        // Nothing to open: the download's own file goes.
        deleteFileIfAny(body);
        return;
    }

    uint64_t size = 0;
    const uint64_t askAbove = KyDownloadLimits::openWithoutAskingBytes();
    if (origin->isTextEditable() && KyFile::getFileSize(body.c_str(), size) && size > askAbove) {
        const std::u16string text = u"The document \"" + std::u16string(origin->urlNoAnchor.c_str()) + u"\" is "
                                    + megabytes(size) + u", larger than the " + megabytes(askAbove)
                                    + u" the editor is set to open without asking. A document this large may make the "
                                      u"editor slow.";
        if (KyTaskDialogMBW(&context.frame.mainWindow(), text.c_str(), u"Quillmark: Open Large Document?",
                            MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND, u"Open this large document anyway?")
            != IDYES) {
            deleteFileIfAny(body);
            return;
        }
    }

    if (origin->state & fileinfoextraclass::StateModeOpen) {
        if (origin->isTextEditable()) {
            AddNewFileTabArgsClass request;
            request.set_fiecptr(origin);
            request.set_filename(body);
            request.flags = ContinuationFlags | Args::FlagNoRecent | Args::FlagQuiet | Args::FlagKeepFocus;
            addNewFileTab(request);
            if (fileinfoclass* added = request.addedfic()) added->setReadOnly(false);
        }
        deleteFileIfAny(body);
    } else if (continuation && !origin->isTextEditable()) {
        // Refused (binary) or aborted: the message has been shown; no tab opens.
        if (StrStore* temp = continuation->tempstring()) deleteFileIfAny(*temp);
        deleteFileIfAny(body);
    } else if (continuation) {
        continuation->set_fiecptr(origin);
        continuation->flags |= Args::FlagKeepFocus;
        addNewFileTab(*continuation);
        if (StrStore* temp = continuation->tempstring()) deleteFileIfAny(*temp);
    }
}

void KyFileFeature::FileOpenFromTheWebClick()
{
    if (isShuttingDown() || !context.frame.isStartupComplete()) return;
    TOpenFromWebForm dialog(&context.frame.mainWindow());
    dialog.mode = TOpenFromWebForm::ModeOpen;
    if (dialog.exec() != QDialog::Accepted) return;
    openUsingFIEC(dialog.getFileInfoExtraClass(), u"QMVOpenFromWeb.txt", 0);
}
