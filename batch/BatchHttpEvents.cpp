// The events of a URL target's download on the run's control thread: cookies each way (through
// the engine's store and the hooks onCookieSending and onCookieReceived), redirects, completion
// with its retry decision, and the credentials the run keeps by path.
#include "BatchHttpClientPool.h"

#include <algorithm>
#include <string_view>

#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "FileStore.h"
#include "KyCodePage.h"
#include "KyException.h"
#include "KyFileOps.h"
#include "KyTempFiles.h"
#include "KyOptionsSettings.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"

namespace {

// Carries one download from the client's callbacks to an outcome: handed on for validation, asked
// for again, failed, or closed without a report. The redirect and head callbacks leave what they
// find in the request's record, the target's flags and its fiecptr; HttpCliRequestDone reads these
// afterwards to choose its branch, so it has to come last. A good body is filed in the run's map
// under the target's pointer before the target is offered for validation. A retry is merely
// requested here, through flags. Credentials sit in the same BatchHttpRun and are matched to links
// by prefix.
std::u16string text(const std::string& bytes)
{
    return KyWide::fromUtf8(bytes);
}

// A redirect that names no place to go: nothing of it is a page to validate.
bool redirectsNowhere(const KyHttp::Response& answer)
{
    constexpr int redirects[] = {301, 302, 303, 307, 308};
    return std::find(std::begin(redirects), std::end(redirects), answer.status) != std::end(redirects)
           && answer.header("Location") == nullptr;
}

constexpr const char16_t RedirectsNowhere[] = u"The server redirects without naming where to";

// An answer whose body is no page of the target.
bool failedAnswer(const KyHttp::Response& answer)
{
    // Without a client error, 399 passes and 404 fails; 301 fails even with a Location, while 302,
    // 303, 307 and 308 fail only without one. A client error fails whatever the status says.
    return answer.error != KyHttp::Error::None || answer.status > 399 || answer.status == 301
           || redirectsNowhere(answer);
}

}  // namespace

// ---- cookies ----

std::string BatchWizardJobClass::HttpCli_SetCookies(KyHttpArrayClass& record, BatchWizTargetClass* target)
{
    try {
        if (!QXEIsBound()) return {};
        const StrStore location = record.getCurrentLocation();
        void* object = QXEGetCookies(location.c_str());
        if (!object) return {};
        const char16_t* engineText = static_cast<QXECookieObject*>(object)->text;
        // The text belongs to the engine's object, so it is copied before the object is freed; a
        // null text becomes an empty string.
        StrStore data(engineText ? engineText : u"");
        QXEFreeObject(object);
        bool hasData = true;
        // The hook gets the text by address and can replace it, so the conversion below must come
        // after it. Two things suppress the cookies: a false return, or hasData cleared.
        if (!hook_CookieSending(target, location, &data, hasData) || !hasData) return {};
        return KyWide::toUtf8(data.c_str());
    } catch (const Exception& e) {
        StrStore line(u"2012112802: ");
        line << e.Message.c_str();
        progress_AddLine(KindAlways, line.c_str(), LinePlain | LineError | LineHandOver);
        throw Exception(line.c_str());
    }
}

void BatchWizTargetClass::HttpCli_RequestHeaderBegin(KyHttpArrayClass& record)
{
    record.onRequestHeaderBegin();
}

void BatchWizTargetClass::HttpCliOnCookie(KyHttpArrayClass& record, const StrStore& data)
{
    if (!job) return;
    try {
        StrStore cookie(data);
        StrStore url(record.getCurrentLocation());
        if (!job->hook_CookieReceived(this, cookie, url)) return;
        if (QXEIsBound()) QXESetCookie(cookie.c_str(), url.c_str());
    } catch (const Exception& e) {
        StrStore line(u"2012122002: ");
        line << e.Message.c_str();
        throw Exception(line.c_str());
    }
}

// ---- redirects ----

void BatchWizTargetClass::HttpCliLocationChange(KyHttpArrayClass& record, const StrStore& location)
{
    if (!fiecptr || !job) return;
    fiecptr->flags |= fileinfoextraclass::FlagRedirected;
    // Overwritten at each hop, so after a chain it holds the last address, which HttpCliClaimPage
    // takes as the page's own.
    fiecptr->redirectLocation = location;
    const std::u16string to(location.c_str(), location.length);
    // Keeps the first address that comes round again and ignores later repeats. With A redirected
    // to B and then to A, the second call finds A equal to record.url; with A, B, C, B the third
    // finds B in redirectsSeen. The retry check uses it to explain a redirect error.
    if (record.loopsBackTo.empty()
        && (to == std::u16string(record.url.c_str(), record.url.length)
            || std::find(record.redirectsSeen.begin(), record.redirectsSeen.end(), to) != record.redirectsSeen.end()))
        record.loopsBackTo = to;
    // Added after the search, or an address would find itself and look like a loop on its first
    // visit.
    record.redirectsSeen.push_back(to);
    StrStore line(u"The request for \"");
    if (record.lastLocation && record.lastLocation->length > 0)
        line << record.getCurrentLocation() << u"\" (a previous redirect)";
    else
        line << record.url << u"\"";
    line << u" was redirected to \"" << location << u"\".";
    // The old last address has to be saved before it is replaced. After A to B to C,
    // previousLocation is B and lastLocation is C; after a single redirect previousLocation is
    // still unset, and the error message falls back to record.url.
    if (record.lastLocation) record.previousLocation = std::move(record.lastLocation);
    record.lastLocation = std::make_unique<StrStore>(location);
    flags |= FlagKeepWebOrigin;
    appendParentInfo(line);
    const bool asError = job->options().flags2 & BatchWizClass::Flag2RedirectsAsErrors;
    job->progress_AddLine(BatchWizardJobClass::KindAlways, line.c_str(),
                          asError ? BatchWizardJobClass::LinePlain | BatchWizardJobClass::LineError
                                  : BatchWizardJobClass::LinePlain | BatchWizardJobClass::LineImportant
                                        | BatchWizardJobClass::LineHighlighted);
}

// ---- the answer's head: the media-type gate ----

bool BatchWizTargetClass::HttpCliOnHeaderEnd(KyHttpArrayClass& record, int status, const std::string& contentType)
{
    if (record.headEnded) return !(flags2 & Flag2MediaTypeRefused);
    record.headEnded = true;
    // Failed answers pass the gate so that HttpCliRequestDone can report them with their status,
    // rather than as an unwanted media type.
    if (!job || !(flags2 & Flag2DecideByMediaType) || status > 399 || status == 301) return true;
    const std::u16string media = fileinfoextraclass::mediaTypeOf(text(contentType));
    const StrStore& wanted = flMimeTypes && flMimeTypes->length ? *flMimeTypes : job->options().followLinksMediaTypes;
    // The type with a comma on each side, in the list with a comma on each side, without case.
    std::u16string list = u"," + std::u16string(wanted.c_str()) + u",";
    // The commas make it a match of whole entries: in the list "text/html,text/css", ",text/css,"
    // is found but ",text/c," is not. Spaces count as characters, so an entry must follow its
    // comma directly.
    std::u16string item = u"," + media + u",";
    for (char16_t& c : list) c = KyWide::toLower(c);
    for (char16_t& c : item) c = KyWide::toLower(c);
    if (list.find(item) != std::u16string::npos) {
        flags2 |= Flag2MediaTypeFollowed;
        return true;
    }
    // Both are stored before returning false: HttpCliRequestDone takes the refusal branch when it
    // sees Error::Refused together with this flag, and the message there names the type.
    refusedMediaType = media;
    flags2 |= Flag2MediaTypeRefused;
    return false;
}

void BatchWizTargetClass::HttpCliMediaTypeRefused()
{
    if (job->displayProgressLineVerbosity(BatchWizardJobClass::KindVerbose)) {
        StrStore line(u"Cannot follow Internet media type (MIME type) \"");
        line << refusedMediaType.c_str() << u"\" so aborting request for \"" << target << u"\".";
        job->progress_AddLine(BatchWizardJobClass::KindVerbose, line.c_str(), BatchWizardJobClass::LinePlain);
    }
    if (flags2 & Flag2HandledByDownload) return;
    // Done without a report: nothing waits for its body.
    flags2 |= Flag2HandledByDownload;
    flags |= FlagStarted;
    flags &= ~FlagProcess;
    job->targetsStarted.fetch_add(1);
    report_Done();
}

// ---- one page, one validation ----

bool BatchWizTargetClass::HttpCliClaimPage(KyHttpArrayClass& record)
{
    if (!job || !fiecptr) return true;
    const bool redirected = (fiecptr->flags & fileinfoextraclass::FlagRedirected) && fiecptr->redirectLocation.length;
    StrStore address(redirected ? fiecptr->redirectLocation : record.url);
    // The fragment is not part of what the server sends, so page.htm#a and page.htm#b must claim
    // one address, not two.
    address.chopAnchor(nullptr);
    // The address after redirects is claimed, so two targets that lead to one page meet here. The
    // claim is made on a good answer, which keeps a failed download from taking the page away from
    // another target.
    if (job->claimPageAddress(*this, address)) return true;
    StrStore line(u"\"");
    line << record.url << u"\" is the page \"" << address
         << u"\", which this run validates as a target of its own: not validated again.";
    job->progress_AddLine(BatchWizardJobClass::KindNotQuiet, line.c_str(), BatchWizardJobClass::LinePlain);
    // Done without a report of its own, as a page not to follow is.
    flags2 |= Flag2HandledByDownload;
    flags |= FlagStarted;
    flags &= ~FlagProcess;
    job->targetsStarted.fetch_add(1);
    report_Done();
    return false;
}

// ---- completion ----

void BatchWizTargetClass::HttpCliRequestDone(KyHttpArrayClass& record, const KyHttp::Response& answer)
{
    // The flag turns a repeated call into nothing, so that active is lowered once and a body is
    // filed once per request.
    if (record.requestFlags & KyHttpArrayClass::RequestCompleted) return;
    record.requestFlags |= KyHttpArrayClass::RequestCompleted;
    if (!job || !job->http) return;
    BatchWizardJobClass& run = *job;
    try {
        // First in the block, ahead of steps that can throw, so that the count of running requests
        // goes down even when the rest fails.
        run.http->active.fetch_sub(1);
        if (answer.status > 0) {
            httpStatus = answer.status;
            httpReason = text(answer.reason);
        }
        if (answer.error == KyHttp::Error::Timeout && !(record.requestFlags & KyHttpArrayClass::RequestTimedOut)) {
            // The client's own limit came first.
            record.requestFlags |= KyHttpArrayClass::RequestTimedOut;
            record.elapsedSeconds = record.getSecondsSinceStart();
        }
        const bool refused = answer.error == KyHttp::Error::Refused && (flags2 & Flag2MediaTypeRefused);
        const bool timedOut = record.requestFlags & KyHttpArrayClass::RequestTimedOut;
        // The temporary file of a failed answer's body goes with it.
        BatchHttpBody failedBody;
        if (timedOut || failedAnswer(answer)) failedBody.file = answer.bodyFile;
        // The order of the branches matters. A refusal is also an error to failedAnswer, so tested
        // later it would be logged as a failure; a time-out goes before the general case to get
        // its own message with the seconds waited.
        if (refused) {
            failedBody.file = answer.bodyFile;
            HttpCliMediaTypeRefused();
        } else if (timedOut) {
            StrStore message(u"A timeout occurred (in ");
            message << KyWide::format(u"%.1fs", record.elapsedSeconds).c_str() << u") for the request \""
                    << record.url << u"\".";
            HttpCliRequestDone_RetryCheck(record, answer, message);
        } else if (failedAnswer(answer)) {
            if (!(flags2 & Flag2HandledByDownload)) {
                StrStore message(u"An error occurred for the request \"");
                message << record.getCurrentLocation() << u"\"";
                if (record.previousLocation && record.previousLocation->length > 0)
                    message << u" (a redirect from \"" << *record.previousLocation << u"\")";
                else if (record.lastLocation && record.lastLocation->length > 0)
                    message << u" (a redirect from \"" << record.url << u"\")";
                message << u".";
                HttpCliRequestDone_RetryCheck(record, answer, message);
            }
        } else if (!HttpCliClaimPage(record)) {
            failedBody.file = answer.bodyFile;
        } else {
            auto body = std::make_unique<BatchHttpBody>();
            body->bytes = answer.body;
            body->file = answer.bodyFile;
            body->size = answer.bodyBytes;
            run.http->downloadedBytes += answer.bodyBytes;
            if (!run.quiet()) {
                StrStore line(u"Completed request for \"");
                line << record.url << u"\". Status: " << StrStore(answer.status) << u", Reason: "
                     << text(answer.reason).c_str() << u".";
                run.progress_AddLine(BatchWizardJobClass::KindNotQuiet, line.c_str(), BatchWizardJobClass::LinePlain);
            }
            if (fiecptr) {
                const std::string* type = answer.header("Content-Type");
                fiecptr->setResponseContentType(type ? text(*type).c_str() : u"");
                const std::u16string media = fiecptr->mediaType ? fiecptr->mediaType->c_str() : u"";
                fiecptr->headerLines.clear();
                for (const KyHttp::Header& h : answer.headers)
                    fiecptr->headerLines.push_back(text(h.name) + u": " + text(h.value));
                // The kind is worked out from the content type and the URL together, when the
                // media type does not map to file type 1. A result of 1 means CSS and 2
                // JavaScript; other results leave the flags alone.
                if (FileStore::getFileTypeFromMimeType(StrStore(media.c_str())) != 1) {
                    const int kind = KyBatchHttp::classifyContentType(fiecptr->contentType.c_str(), record.url.c_str());
                    if (kind == 1) flags2 |= Flag2ValidateAsCSS;
                    if (kind == 2) flags2 |= Flag2ValidateAsJavaScript;
                }
            }
            {
                // The body has to be in the map before the target is offered below. The lock ends
                // with this block, so the validation step runs without it; a body left by an
                // earlier try is replaced.
                std::lock_guard lock(run.http->bodiesMutex);
                run.http->bodies[this] = std::move(body);
            }
            if (run.process_ReadyForDLLPreCheck(this)) run.process_ReadyForDLL(this, false);
        }
        // Reached from every branch above and repeated in the catch, so the record is finished
        // whether or not a step threw an Exception.
        record.done();
    } catch (const Exception& e) {
        record.done();
        StrStore line(u"2012113008: ");
        line << e.Message.c_str();
        throw Exception(line.c_str());
    }
}

void BatchWizTargetClass::HttpCliRequestDone_RetryCheck(KyHttpArrayClass& record, const KyHttp::Response& answer,
                                                       StrStore& message)
{
    // Counted before the comparison below, so it is the number of tries that failed, this one
    // included. With a limit of 3, the first and second failure can ask for another try and the
    // third cannot.
    ++tryCount;
    const bool timedOut = record.requestFlags & KyHttpArrayClass::RequestTimedOut;
    std::u16string reason = text(answer.reason);
    if (answer.error == KyHttp::Error::Aborted || answer.error == KyHttp::Error::Timeout)
        reason = u"Connection aborted on request";
    else if (answer.error != KyHttp::Error::None || (answer.status <= 0 && reason.empty()))
        reason = answer.errorText;  // the exchange failed: the client's reason, not the server's
    if (timedOut) {
        const std::u16string from = u"Connection aborted on request";
        // An abort after the time limit has just been given the general wording, which becomes
        // "Connection aborted due to timeout". The new text does not contain the old, so searching
        // again from the same place comes to an end.
        for (size_t at = reason.find(from); at != std::u16string::npos; at = reason.find(from, at))
            reason.replace(at, from.size(), u"Connection aborted due to timeout");
    }
    // The error is libcurl's result (0: an answer arrived), with its text.
    message << u" Failed Count: " << StrStore(static_cast<unsigned long long>(tryCount)) << u", Error: "
            << StrStore(answer.result);
    if (!answer.resultText.empty()) message << u" (" << answer.resultText.c_str() << u")";
    message << u", Status: " << StrStore(answer.status) << u", Reason: " << reason.c_str() << u".";
    if (redirectsNowhere(answer)) message << u" " << RedirectsNowhere << u".";
    // Tried again: what a second try may mend (libcurl's time-outs, aborts, dropped connections),
    // a server's 500, and the run's own time-out.
    const bool transient = KyHttp::transient(answer) || answer.status == 500 || timedOut;
    const bool stopping = record.requestFlags & KyHttpArrayClass::RequestAborted;
    if (tryCount < BatchHttpRun::MaxHttpTries && transient && !stopping) {
        message << u" Will retry up to " << StrStore(static_cast<int>(BatchHttpRun::MaxHttpTries)) << u" times.";
        appendParentInfo(message);
        job->progress_AddLine(BatchWizardJobClass::KindAlways, message.c_str(),
                              BatchWizardJobClass::LinePlain | BatchWizardJobClass::LineError
                                  | BatchWizardJobClass::LineNotImportant);
        // Nothing is sent from here. The job flag says a download is waiting, and clearing the
        // started flag opens this target to it; FlagProcess stays set, unlike on the final failure
        // below.
        job->jobFlags.fetch_or(BatchWizardJobClass::JobRetryDownload);
        flags &= ~FlagDownloadStarted;
        return;
    }
    message << u" This target will not be processed (tried " << StrStore(static_cast<int>(tryCount))
            << (tryCount == 1 ? u" time" : u" times") << u").";
    appendParentInfo(message);
    job->progress_AddLine(BatchWizardJobClass::KindAlways, message.c_str(),
                          BatchWizardJobClass::LinePlain | BatchWizardJobClass::LineError);
    flags &= ~FlagProcess;
    // The summary's reason: the server's answer when one came whole, else the client's.
    std::u16string why = reason;
    if (answer.error == KyHttp::Error::None && answer.status > 0)
        why = text(std::to_string(answer.status)) + (reason.empty() ? u"" : u" " + reason);
    // A loop is named as the cause when the client gave up on redirects and HttpCliLocationChange
    // saw an address twice; a long chain of different addresses keeps the client's text.
    if (answer.error == KyHttp::Error::Redirect && !record.loopsBackTo.empty())
        why = u"Redirect loop: the redirects come back to " + record.loopsBackTo + u", as the link check says of "
              u"this address; the download went round until its limit (" + reason + u").";
    else if (redirectsNowhere(answer)) why += u": " + std::u16string(RedirectsNowhere) + u".";
    else if (why.empty())
        why = answer.resultText;
    markFailed(why);
}

// ---- a document read as a file ----

BatchHttpFiles::~BatchHttpFiles()
{
    // Takes no lock, so write must not be running any more. The files stay until then because the
    // engine is given their paths, not their bytes.
    for (const std::u16string& file : files) KyFileOps::deleteFile(file.c_str());
}

std::u16string BatchHttpFiles::write(const std::string& bytes)
{
    std::u16string path = KyTempFiles::createUniqueFile(u"qmv-download-", u"");
    if (path.empty()) return {};
    {
        std::lock_guard lock(mutex);
        // Noted before anything is written, so that a file whose writing fails is still deleted
        // with the others.
        files.push_back(path);
    }
    KyTempFiles::AppendFile out;
    if (!out.open(path) || !out.write(bytes.data(), bytes.size())) return {};
    return path;
}

bool BatchWizardJobClass::http_SetFileSource(BatchWizTargetClass& target, int64_t handle, const std::string& bytes)
{
    if (!http || !target.fiecptr) return false;
    const std::u16string path = http->sourceFiles.write(bytes);
    if (path.empty()) return false;
    const fileinfoextraclass& origin = *target.fiecptr;
    if (QXESetInteger(handle, QXEJobIntSource, QXESourceFile) < 0 || QXESetStringW(handle, QXEJobTextFile, path.c_str()) < 0)
        return false;
    // The charset the server named is the one the bytes are read in; else the engine finds it as
    // it does for a file.
    if (const int named = origin.getCodePage(-1); named > 0 && KyCodePage::isValidCodePage(named))
        QXESetInteger(handle, QXEJobIntCodePage, named);
    QXESetStringW(handle, QXEJobTextAddress, target.getFullTarget_WithRedirect().c_str());
    origin.setQXEJobStuff(handle);
    return true;
}

// ---- credentials by path ----

void BatchWizardJobClass::addUsernamePasswordPath(BatchWizTargetClass* target)
{
    if (!target || !target->fiecptr) return;
    addUsernamePasswordPath(target->fiecptr->getUsername(), target->fiecptr->getPassword(), target);
}

void BatchWizardJobClass::addUsernamePasswordPath(const char16_t* userName, const char16_t* password,
                                                  BatchWizTargetClass* target)
{
    if (!target) return;
    if (!http) http = std::make_unique<BatchHttpRun>();
    const interfaceclass* face = KyOptionsSettings::interfaceRecord();
    const bool root = face && (face->flags2 & interfaceclass::Flags2CredentialsByDomain);
    const StrStore path(KyBatchHttp::pathScope(target->target.c_str(), root).c_str());
    // The first credentials for a scope stay: the same path again, in whatever case, is ignored
    // even with another password. An empty scope equals an empty or unset path.
    for (const auto& entry : http->authPaths) {
        const bool emptyPath = !entry->path || entry->path->length == 0;
        if (path.length > 0 && !emptyPath
            && KyWide::sameNoCase({entry->path->c_str(), entry->path->length}, {path.c_str(), path.length}))
            return;
        if (path.length == 0 && emptyPath) return;
    }
    auto entry = std::make_unique<KyAuthStoreWithPath>();
    entry->userName.setString(userName ? userName : u"");
    entry->password.setString(password ? password : u"");
    entry->path = std::make_unique<StrStore>(path);
    // Order counts, because getAuthInfoForLink takes the first entry that fits, not the longest.
    // If a site's root was added before its folder "a", a link in that folder gets the root's
    // credentials.
    http->authPaths.push_back(std::move(entry));
}

const KyAuthStoreWithPath* BatchWizardJobClass::getAuthInfoForLink(const StrStore& link)
{
    if (!http) return nullptr;
    // An entry without a path fits whatever link is asked for. The pointer returned belongs to
    // http; entries are held by unique_ptr, so adding others does not move it.
    for (const auto& entry : http->authPaths)
        if (!entry->path || entry->path->length == 0
            || KyWide::startsWithNoCase({link.c_str(), link.length}, {entry->path->c_str(), entry->path->length}))
            return entry.get();
    return nullptr;
}

void BatchWizardJobClass::setUsernameAndPassword(fileinfoextraclass* origin, BatchWizTargetClass* target)
{
    if (!origin || !target) return;
    const KyAuthStoreWithPath* entry = getAuthInfoForLink(target->target);
    if (!entry) {
        // Without a match the flag is cleared but the name and password already in origin are
        // left, so the flag has to be consulted before them.
        origin->flags &= ~fileinfoextraclass::FlagCredentials;
        return;
    }
    origin->setUsername(entry->userName.c_str());
    origin->setPassword(entry->password.c_str());
    origin->flags |= fileinfoextraclass::FlagCredentials;
}
