/*
 * Copies an open document's name, type, encoding settings and UTF-8 text into one object and later
 * replays them into an engine job. take() fills the copy and returns it as a pointer to const, so
 * the two job methods work from the copied values without going back to the document.
 * setQXEJobStuff passes the encoding settings and saveEditToJob the text; both do nothing for a
 * negative job handle or an unbound engine.
 */
#include "BatchDocumentSnapshot.h"

#include "FileStore.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "fileinfoclass.h"

std::shared_ptr<const BatchDocumentSnapshot> BatchDocumentSnapshot::take(const fileinfoclass& document)
{
    auto made = std::make_shared<BatchDocumentSnapshot>();
    document.getFilename(made->name, fileinfoclass::NamePath | fileinfoclass::NameAddress
                                         | fileinfoclass::NameRedirected | fileinfoclass::NameNoUntitled);
    // The length is tested first, so an empty name is not local and its first character is not
    // looked at.
    made->localFile = made->name.length > 0 && made->name.c_str()[0] == u'/';
    made->kind = document.getFileType();
    made->jobSubtype = document.get_jobsubtype();
    made->sourceCodePage = document.sourceCodePage;
    made->unicode = document.editDoc && FileStore::isUnicodeCodePage(document.editDoc->codePage);
    made->bomFlags = document.bomFlags;
    made->webJob = (document.state & fileinfoclass::FIS_WEB_JOB_FLAG) != 0;
    made->lineEnds = document.getEOLType();
    if (document.editDoc) {
        size_t size = 0;
        const char* bytes = document.editDoc->utf8(size);
        made->text.assign(bytes, size);
    }
    return made;
}

void BatchDocumentSnapshot::setQXEJobStuff(int64_t job) const
{
    if (job < 0 || !QXEIsBound()) return;
    setQXEJobStuff_SourceCodePage(job, sourceCodePage);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptUnicodeSource, unicode ? 1 : 0);
    if (bomFlags) QXESetInteger(job, QXEJobIntByteOrderMark, static_cast<int32_t>(bomFlags));
    if (webJob) QXESetFlag(job, QXEJobWordByteOrderMark, QXEMarkWebRequestFlag, 1);
}

void BatchDocumentSnapshot::saveEditToJob(int64_t job) const
{
    if (job < 0 || !QXEIsBound()) return;
    QXESetInteger(job, QXEJobIntSourceOption, 0);
    QXESetInteger(job, QXEJobIntLineEnds, lineEnds);
    KyEdit::saveTextToJob(text, job);
}
