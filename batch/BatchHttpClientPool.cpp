// BatchWizardJobClass: the URL downloads of a run: the client pool, the initiation pass, the wait
// for the requests and their aborts, and the hand-over of a downloaded document to the engine.
#include "BatchHttpClientPool.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "BatchLinkChecker.h"
#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "KyBatchWizardWindow.h"
#include "KyClock.h"
#include "KyDownloadLimits.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyScriptClock.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "fileinfoextraclass.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {

// The wait constants bound a single wait, not the whole one: the loops wake after about this long
// to look at the stop request and at time-outs.
constexpr unsigned int FreeSlotWaitMs = 500;
constexpr unsigned int DownloadWaitMs = 250;
constexpr uint64_t TimeOutCheckMs = 1000;
// Multiplied by the target's tryCount, so the delay grows with each retry: 1000 ms before the
// second try, 2000 ms before the third.
constexpr unsigned int RetryDelayMs = 1000;
// The engine's global integer read before the first request of the program's life.
constexpr int32_t EngineGlobalFirstRequest = 16003;

// Time-outs and progress intervals are measured on this tick clock; the deliberate pauses before a
// request or a retry go by KyScriptClock instead.
uint64_t now()
{
    return KyClock::tickCount64();
}

// Waits up to ms for an event of the calling thread, then runs the waiting ones.
void waitForMessages(unsigned int ms)
{
    QThread* thread = QThread::currentThread();
    QAbstractEventDispatcher* dispatcher = thread ? thread->eventDispatcher() : nullptr;
    // Without an event dispatcher or an application object there are no events to wait for, so the
    // thread just sleeps.
    if (!dispatcher || !QCoreApplication::instance()) {
        KyScriptClock::current().sleep(ms);
        return;
    }
    // WaitForMoreEvents blocks until something happens. The timer is that something when nothing
    // else comes, which keeps the wait to about ms.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(ms));
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    BatchWizardJobClass::drainMessages();
}

// Pumps the thread's events and throws what an event kept.
void pump(BatchHttpRun& run)
{
    BatchWizardJobClass::drainMessages();
    run.rethrowPending();
}

// Runs step; an exception gives a progress line "{prefix}: {text}" and goes on up with that text.
template <class Step>
auto dated(BatchWizardJobClass& job, const char16_t* prefix, Step&& step)
{
    // Only Exception is caught and reworded; other exception types pass through without a progress
    // line. The new exception carries the prefixed text, so a step nested in another would gather
    // both prefixes.
    try {
        return step();
    } catch (const Exception& e) {
        StrStore text(prefix);
        text << u": " << e.Message.c_str();
        job.progress_AddLine(BatchWizardJobClass::KindAlways, text.c_str(),
                             BatchWizardJobClass::LinePlain | BatchWizardJobClass::LineError
                                 | BatchWizardJobClass::LineHandOver);
        throw Exception(text.c_str());
    }
}

std::u16string lower(std::u16string text)
{
    for (char16_t& c : text) c = KyWide::toLower(c);
    return text;
}

}  // namespace

// ---- records ----

KyHttpArrayClass::KyHttpArrayClass(std::unique_ptr<KyHttp::Transfer> client) : client(std::move(client)) {}

KyHttpArrayClass::~KyHttpArrayClass() = default;

void KyHttpArrayClass::setInUse()
{
    // Only the first call counts. startTick, the base of the time-out and of BusyLimitMs, is not
    // moved by a later one.
    if (!(requestFlags & RequestNew)) return;
    requestFlags &= ~RequestNew;
    startTick = now();
}

double KyHttpArrayClass::getSecondsSinceStart() const
{
    return static_cast<double>(now() - startTick) / 1000.0;
}

// The location is made from url on first use and then kept. onRequestHeaderBegin replaces or drops
// the string, so a reference obtained here must not be held across the next request head.
const StrStore& KyHttpArrayClass::getCurrentLocation()
{
    if (!currentLocation) currentLocation = std::make_unique<StrStore>(url);
    return *currentLocation;
}

void KyHttpArrayClass::onRequestHeaderBegin()
{
    // With a recorded lastLocation the next request is taken to go there. Without one the string
    // is dropped, and getCurrentLocation falls back to url.
    if (lastLocation)
        currentLocation = std::make_unique<StrStore>(*lastLocation);
    else
        currentLocation.reset();
}

// Tells whether getAvailableHttpCli may reuse the slot. A request that is not done keeps its slot
// however long it takes; a done one gives it up when its client has stopped, or once BusyLimitMs
// has passed since the start even if the client still reports running.
bool KyHttpArrayClass::isFree() const
{
    if (requestFlags & RequestNew) return true;  // taken but never started
    if (!(requestFlags & RequestDone)) return false;
    return !client || !client->running() || now() - startTick > BusyLimitMs;
}

BatchHttpBody::~BatchHttpBody()
{
    // take() clears the file name after deleting the file, so this removes just a body file that
    // was not taken.
    if (!file.empty()) KyFileOps::deleteFile(file.c_str());
}

// Hands the body over once, moved from memory or read from its file. The file is deleted even when
// reading it fails, so a failed take cannot be repeated: a second call finds no file name and
// returns true with whatever bytes hold, normally nothing.
bool BatchHttpBody::take(std::string& out)
{
    if (file.empty()) {
        out = std::move(bytes);
        // A moved-from string has an unspecified value; clearing it makes the body surely empty.
        bytes.clear();
        return true;
    }
    const bool read = KyFile::readPrefix(file.c_str(), u"rb", std::numeric_limits<size_t>::max(), out);
    KyFileOps::deleteFile(file.c_str());
    file.clear();
    return read;
}

BatchHttpRun::~BatchHttpRun()
{
    // The clients go first: none may call back into a record or a body after this.
    for (auto& record : pool)
        if (record) record->target = nullptr;
    pool.clear();
}

namespace KyBatchHttp {

// Gives the folder of an http or https address, ending in a slash, or the host's root if root is
// set; other schemes give an empty text. For a path "/docs/a/page.html?ref=/x" the result ends in
// "/docs/a/", and with root just in "/".
std::u16string pathScope(const std::u16string& url, bool root)
{
    const size_t scheme = url.find(u"://");
    if (scheme == std::u16string::npos || !(KyWide::startsWithNoCase(url, u"http://") || KyWide::startsWithNoCase(url, u"https://"))) return {};
    const size_t hostStart = scheme + 3;
    size_t pathStart = url.find_first_of(u"/?#", hostStart);
    if (pathStart == std::u16string::npos) return url + u"/";
    // A query or fragment directly after the host means there is no path, so it is cut off and the
    // root slash put in its place.
    if (url[pathStart] != u'/') return url.substr(0, pathStart) + u"/";
    if (root) return url.substr(0, pathStart + 1);
    // The query goes before the last slash is sought; otherwise the slash in "?ref=/x" would be
    // taken for a folder.
    const size_t end = url.find_first_of(u"?#", pathStart);
    const std::u16string path = url.substr(0, end);
    return path.substr(0, path.rfind(u'/') + 1);
}

// Returns 1 for a style sheet, 2 for a script and 0 for anything else. Types are compared as
// prefixes, so parameters after the type do not matter: "text/css; charset=utf-8" gives 1.
int classifyContentType(const std::u16string& contentType, const std::u16string& url)
{
    const std::u16string type = lower(contentType);
    if (KyWide::startsWithNoCase(type, u"text/css")) return 1;
    for (std::u16string_view script : {u"application/javascript", u"application/ecmascript", u"application/x-javascript",
                                       u"text/ecmascript", u"text/javascript", u"text/jscript"})
        if (KyWide::startsWithNoCase(type, script)) return 2;
    // Servers that do not know style sheets send them as plain text, so here the address's
    // extension decides. The dot must come after the last slash: "/v1.css/readme" has its dot in a
    // folder name and gives 0. The extension too is compared as a prefix, in any case.
    if (KyWide::startsWithNoCase(type, u"text/plain")) {
        std::u16string path = url.substr(0, url.find_first_of(u"?#"));
        const size_t slash = path.rfind(u'/');
        const size_t dot = path.rfind(u'.');
        if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)
            && KyWide::startsWithNoCase(path.substr(dot + 1), u"css"))
            return 1;
    }
    return 0;
}

}  // namespace KyBatchHttp

// ---- the pool ----

class BatchWizardJobClass::initiateHTTPDownloads_ArgsClass {
public:
    // One target's state on its way through the initiation steps. The pass fills in targets,
    // target and origin; initiateHTTPDownloads_GetHttpCli adds the record and the request. A step
    // that sets skip has already settled what becomes of the target, and the pass goes on with the
    // next one.
    BatchWizTargetList* targets = nullptr;
    KyHttpArrayClass* record = nullptr;
    BatchWizTargetClass* target = nullptr;
    bool skip = false;
    fileinfoextraclass* origin = nullptr;
    int method = 0;  // 0 GET, 1 POST
    uint32_t progressFlags = LinePlain;
    // Added to the end of the target's "Requested" progress line.
    StrStore note;
    KyHttp::Request request;
};

int32_t BatchWizardJobClass::maxConcurrentRequests() const
{
    // At least one, so that an option of zero or less cannot leave the pool without a slot.
    return std::max<int32_t>(1, options().maxConcurrentHTTPRequests);
}

int32_t BatchWizardJobClass::activeHttpRequests() const
{
    // Requests for robots.txt count here as well as those for pages, since robotsSite raises the
    // same counter.
    return http ? http->active.load() : 0;
}

// Finds a free slot below limit, waiting for one if need be, and returns its fresh record with an
// idle client. Each round looks through the pool again after a wait, because the end of a request
// and a free slot are not the same moment. Null comes back only when there is no http run. A stop
// does not end the search directly: it aborts the running requests so that slots come free.
KyHttpArrayClass* BatchWizardJobClass::getAvailableHttpCli(int32_t limit)
{
    if (!http) return nullptr;
    limit = std::max<int32_t>(1, limit);
    bool announced = false;
    for (;;) {
        pump(*http);
        size_t slot = std::numeric_limits<size_t>::max();
        dated(*this, u"2012113000", [&] {
            // The pool grows to the limit but is not shrunk here; with a lower limit the slots
            // above it are simply not searched.
            if (http->pool.size() < static_cast<size_t>(limit)) http->pool.resize(static_cast<size_t>(limit));
            for (size_t i = 0; i < static_cast<size_t>(limit); ++i) {
                const auto& record = http->pool[i];
                if (!record || record->isFree()) {
                    slot = i;
                    break;
                }
            }
        });
        if (slot == std::numeric_limits<size_t>::max()) {
            dated(*this, u"2012113003", [&] {
                if (!announced && !quiet()) {
                    StrStore line(u"Maximum concurrent HTTP request limit reached (");
                    line << StrStore(static_cast<unsigned long long>(limit))
                         << u"). Waiting for one or more previous requests to complete...";
                    progress_AddLine(KindNotQuiet, line.c_str(), LinePlain);
                }
                announced = true;
                uint64_t lastCheck = now();
                // At least one wait: a slot whose client has not yet let go must not make this spin.
                do {
                    waitForMessages(FreeSlotWaitMs);
                    http->rethrowPending();
                    if (now() - lastCheck >= TimeOutCheckMs) {
                        lastCheck = now();
                        AbortHttpCli(AbortTimedOut);
                    }
                    // Aborting the requests is what lets this wait end early, as the loop itself
                    // watches the active count and not the stop.
                    if (stopRequested()) AbortHttpCli(AbortAll);
                } while (http->active.load() >= limit);
            });
            continue;
        }
        KyHttpArrayClass* record = dated(*this, u"2012113000", [&] {
            std::unique_ptr<KyHttpArrayClass>& place = http->pool[slot];
            // The record is replaced; an idle client goes on in the new one, with its connections.
            std::unique_ptr<KyHttp::Transfer> client;
            // A client that still runs, as isFree allows after BusyLimitMs, is not carried over;
            // it is destroyed with its old record when the slot is overwritten.
            if (place && place->client && !place->client->running()) client = std::move(place->client);
            if (!client) client = std::make_unique<KyHttp::Transfer>();
            place = std::make_unique<KyHttpArrayClass>(std::move(client));
            // Taking the record out of its new state makes isFree refuse the slot while the caller
            // still prepares the request. The clock starts here too, so the waits before the
            // request count towards its age.
            place->setInUse();
            return place.get();
        });
        const int32_t waitMs = options().preRequestWaitMs;
        if (waitMs > 0) {
            // The pause is cut into steps so that running downloads are still served, timed out
            // and stopped meanwhile: 1200 ms are slept as about 500, 500 and 200. A stop ends the
            // pause, and the record is returned all the same.
            dated(*this, u"2012113002", [&] {
                if (verbose()) {
                    StrStore line(u"Waiting ");
                    line << StrStore(waitMs) << u" milliseconds before next URL request...";
                    progress_AddLine(KindVerbose, line.c_str(), LinePlain);
                }
                KyScriptClock& clock = KyScriptClock::current();
                const uint64_t begin = clock.now();
                uint64_t lastCheck = now();
                while (!stopRequested() && clock.now() - begin < static_cast<uint64_t>(waitMs)) {
                    const uint64_t left = static_cast<uint64_t>(waitMs) - (clock.now() - begin);
                    clock.sleep(static_cast<unsigned int>(std::min<uint64_t>(left, FreeSlotWaitMs)));
                    pump(*http);
                    if (now() - lastCheck >= TimeOutCheckMs) {
                        lastCheck = now();
                        AbortHttpCli(AbortTimedOut);
                    }
                }
            });
        }
        return record;
    }
}

// Takes a slot for the target and builds its request from origin. The result is in args: a null
// record means that no slot could be had, and skip means that a stop came during the retry delay
// and the slot was given back. Nothing is sent here; initiateHTTPDownloads starts the client.
void BatchWizardJobClass::initiateHTTPDownloads_GetHttpCli(initiateHTTPDownloads_ArgsClass& args)
{
    args.skip = false;
    KyHttpArrayClass* record = getAvailableHttpCli(maxConcurrentRequests());
    if (!record) return;
    if (!args.origin) throw Exception(u"2012113005: a.fiecptr is nullptr");
    if (!args.target) throw Exception(u"2005092102: bwtptr is nullptr");
    args.record = record;
    fileinfoextraclass& origin = *args.origin;
    KyHttp::Request& request = args.request;
    request = KyHttp::Request();

    std::u16string url = origin.urlNoAnchor.c_str();
    // Spaces are the one thing encoded: "/my page.html" is asked for as "/my%20page.html". Other
    // characters go to the client as they stand, and the note tells the user about the change.
    if (url.find(u' ') != std::u16string::npos) {
        std::u16string encoded;
        for (char16_t c : url) c == u' ' ? encoded += u"%20" : encoded += c;
        url = encoded;
        args.note << u" IMPORTANT: Encoded one or more space characters as %20 (URLs cannot contain spaces).";
        args.progressFlags |= LineImportant;
    }
    record->url.setString(url.c_str());
    request.url = url;
    request.memoryLimit = BatchHttpRun::MemoryBodyLimit;
    request.maxBytes = KyDownloadLimits::webPageBytes();
    const StrStore agent = origin.getUserAgent_NonNull();
    request.headers.push_back({"User-Agent", KyWide::toUtf8(agent.c_str())});
    request.headers.push_back({"Accept-Language", KyWide::toUtf8(origin.acceptLanguage.c_str())});
    if (origin.referrer.getLength() > 0) request.headers.push_back({"Referer", KyWide::toUtf8(origin.referrer.c_str())});
    request.headers.push_back({"Connection", "Keep-Alive"});

    // Must come before FlagCredentials is read below, as it works on the same origin record.
    setUsernameAndPassword(&origin, args.target);
    if (origin.flags & fileinfoextraclass::FlagCredentials) {
        // The client offers them only to the origin of this address, never after a redirect away.
        request.sendCredentials = true;
        request.username = origin.getUsername();
        request.password = origin.getPassword();
        // Kept for the verbose "Requested" line, which names the user but not the password.
        record->userName = request.username;
    }
    request.http10 = (origin.flags & fileinfoextraclass::FlagHttp10) != 0;
    // The presence of sendStream makes the request a POST, even if the text in it is empty.
    if (origin.sendStream) {
        args.method = 1;
        request.method = "POST";
        request.body = KyWide::toUtf8(origin.sendStream->c_str());
    } else {
        args.method = 0;
        request.method = "GET";
    }
    // AbortHttpCli enforces urltimeout once a second; the client's own limit is the last resort.
    const int32_t timeout = std::max<int32_t>(1, options().urlDownloadTimeout);
    // A timeout of 60 gives the client 70000 ms, ten seconds more than AbortHttpCli allows. From
    // 2147473 seconds upwards 0 is passed instead, which keeps the product within 32 bits.
    request.timeoutMs = timeout >= INT32_MAX / 1000 - 10 ? 0 : (timeout + 10) * 1000;
    request.idleTimeoutMs = 0;
    BatchWizTargetClass* target = args.target;
    if (!(origin.flags & fileinfoextraclass::FlagNoCookies))
        request.cookies = [this, record, target](const std::u16string&) {
            // Called by the client when it needs the cookies of a request. The address it passes
            // is not used: the record and the target hold the state, and
            // HttpCli_RequestHeaderBegin has to bring it up to date before the cookies are chosen.
            std::string header;
            http->guarded([&] {
                target->HttpCli_RequestHeaderBegin(*record);
                header = HttpCli_SetCookies(*record, target);
            });
            return header;
        };
    else
        request.cookies = [record](const std::u16string&) {
            // Even without cookies the record's current location must follow the request; just the
            // header stays empty.
            record->onRequestHeaderBegin();
            return std::string();
        };
    // From here on the callbacks reach the target through the record. Setting this to null is how
    // a record is cut off from its target, so each callback tests it first.
    record->target = target;
    if (!http->engineAsked) {
        // The flag belongs to http, so the read is made once for each BatchHttpRun; its value is
        // not used.
        http->engineAsked = true;
        if (QXEIsBound()) (void)QXEGetInteger3EZ(EngineGlobalFirstRequest);
    }
    // With a tryCount of 2 the delay is 2000 ms, slept in four steps of 500 so that events and a
    // stop are noticed in between.
    if (target->tryCount != 0) {
        KyScriptClock& clock = KyScriptClock::current();
        for (unsigned int left = target->tryCount * RetryDelayMs; left > 0 && !stopRequested();) {
            const unsigned int step = std::min(left, FreeSlotWaitMs);
            clock.sleep(step);
            pump(*http);
            left -= step;
        }
        // Stopped while it waited for its retry: never asked again, it stays a target the run did
        // not get to, and the report names it so.
        if (stopRequested()) {
            record->target = nullptr;
            // The active count is not touched, because it is raised only after this method returns
            // without skip.
            record->done();
            target->flags &= ~BatchWizTargetClass::FlagDownloadStarted;
            args.skip = true;
        }
    }
}

void BatchWizardJobClass::initiateHTTPDownloads_Https(initiateHTTPDownloads_ArgsClass& args)
{
    if (KyHttp::tlsAvailable()) return;
    StrStore line(u"Cannot open \"");
    line << args.origin->urlNoAnchor
         << u"\" because the required encryption libraries do not appear to be available. See the documentation "
            u"for how to obtain the required libraries needed for HTTPS support.";
    progress_AddLine(KindAlways, line.c_str(), LinePlain | LineError);
    args.skip = true;
    // The target leaves the run's processing, while its FlagDownloadStarted stays set, so later
    // passes do not try it again and the message appears once.
    args.target->flags &= ~BatchWizTargetClass::FlagProcess;
    args.target->markFailed(u"HTTPS is not available: the encryption libraries were not found");
}

// Returns the robots.txt state of an origin and starts its download on the first call. Later calls
// return the same entry at once, loaded or still loading, so callers must test known before using
// rules. The rules are read for the agent given by the first caller and then serve the origin as a
// whole.
BatchRobotsSite& BatchWizardJobClass::robotsSite(const std::u16string& origin, const StrStore& agent)
{
    BatchRobotsSite& site = http->robots[origin];
    if (site.known || site.transfer) return site;
    KyHttp::Request request;
    request.url = origin + u"/robots.txt";
    request.maxBytes = 500000;
    request.timeoutMs = static_cast<int>(std::max<int64_t>(options().urlDownloadTimeout, 1) * 1000);
    request.headers.push_back({"User-Agent", KyWide::toUtf8(agent.c_str())});
    site.transfer = std::make_unique<KyHttp::Transfer>();
    // Counted before the start, so that waitForHTTPDownloads_Work waits for this request too.
    // Either the completion or the failed start below lowers the count again.
    http->active.fetch_add(1);
    BatchHttpRun* run = http.get();
    const std::u16string agentText(agent.c_str(), agent.length);
    const bool started = site.transfer->start(request, {}, [this, run, origin, agentText](const KyHttp::Response& answer) {
        // The entry is looked up by origin again rather than held by reference across the
        // download.
        BatchRobotsSite& done = run->robots[origin];
        // Only a file that came counts; a site without one (or that failed to answer) excludes nothing.
        if (answer.error == KyHttp::Error::None && answer.status >= 200 && answer.status < 300)
            done.rules = BatchRobotsTxt(answer.body, agentText);
        // Set whatever the answer was. Without a usable file the rules stay empty, and nobody
        // waits for this origin any longer.
        done.known = true;
        {
            // Publishes a const copy under the mutex for robotsLinkVerdict, which reads
            // robotsKnown and leaves http->robots alone.
            std::lock_guard lock(robotsKnownMutex);
            robotsKnown[origin] = std::make_shared<const BatchRobotsTxt>(done.rules);
        }
        run->active.fetch_sub(1);
    });
    if (!started) {
        // A request that could not be started is treated like a site without the file: known, with
        // empty rules. Otherwise its targets would stay pending for good.
        site.known = true;
        http->active.fetch_sub(1);
        std::lock_guard lock(robotsKnownMutex);
        robotsKnown[origin] = std::make_shared<const BatchRobotsTxt>();
    }
    return site;
}

int BatchWizardJobClass::robotsVerdict(BatchWizTargetClass& target)
{
    // The sites' rules govern the crawl: the targets the run found by following links, not those
    // the user listed.
    if ((optionFlags2 & BatchWizClass::Flag2IgnoreRobotsTxt) || !target.foundByLink) return RobotsAllowed;
    const std::u16string url(target.target.c_str(), target.target.length);
    const std::u16string origin = KyHttp::originOf(url);
    if (origin.empty()) return RobotsAllowed;
    const StrStore agent = target.fiecptr ? target.fiecptr->getUserAgent_NonNull() : StrStore();
    BatchRobotsSite& site = robotsSite(origin, agent);
    // Pending leaves the target's flags untouched, so the next initiation pass comes across it
    // again and asks once more.
    if (!site.known) return RobotsPending;
    const BatchRobotsTxt::Verdict verdict = site.rules.judge(BatchRobotsTxt::pathOf(url));
    if (verdict.allowed) return RobotsAllowed;
    // Nothing was downloaded, but the flag keeps later passes from taking the excluded target up
    // again.
    target.flags |= BatchWizTargetClass::FlagDownloadStarted;
    target.flags &= ~BatchWizTargetClass::FlagProcess;
    const std::u16string rule = KyWide::fromUtf8(verdict.rule);
    target.markFailed(u"Excluded by the site's robots.txt (\"" + rule
                      + u"\"); the options' \"Ignore robots.txt\" crawls such pages too");
    StrStore line(u"Not following \"");
    line << target.target << u"\": the site's robots.txt excludes it (\"" << rule.c_str() << u"\").";
    progress_AddLine(KindNotQuiet, line.c_str(), LinePlain);
    return RobotsExcluded;
}

void BatchWizardJobClass::markRobotsExcluded(BatchLinkRecord& link, const std::string& rule)
{
    link.flags |= BatchLinkRecord::FlagRobotsExcluded;
    // The link no longer waits and no longer counts as handed to the checker. FlagRobotsExcluded
    // also makes process_TargetLinks pass it over when another target uses the same link.
    link.flags &= ~(BatchLinkRecord::FlagRobotsHeld | BatchLinkRecord::FlagToChecker);
    link.statusType = BatchLinkRecord::StatusNotChecked;
    link.statusText.setString(u"Excluded by robots.txt");
    StrStore comment(u"The site's robots.txt excludes it (\"");
    comment << KyWide::fromUtf8(rule).c_str()
            << u"\"), so it was not asked for; the options' \"Ignore robots.txt\" checks such links too.";
    link.comment = comment;
}

// Judges a link by the rules already published and starts no download itself. Pending means that
// the site's file is not known yet: process_TargetLinks then marks the link as held, and
// robotsResolveHeldLinks settles it later. An exclusion is written into the link here, so callers
// need not do it.
int BatchWizardJobClass::robotsLinkVerdict(BatchLinkRecord& link)
{
    if (optionFlags2 & BatchWizClass::Flag2IgnoreRobotsTxt) return RobotsAllowed;
    const std::u16string url(link.link.c_str(), link.link.length);
    const std::u16string origin = KyHttp::originOf(url);
    if (origin.empty()) return RobotsAllowed;
    std::shared_ptr<const BatchRobotsTxt> rules;
    {
        // The lock covers just the lookup; the shared pointer keeps the rules alive while they are
        // judged outside it.
        std::lock_guard lock(robotsKnownMutex);
        if (const auto found = robotsKnown.find(origin); found != robotsKnown.end()) rules = found->second;
    }
    if (!rules) return RobotsPending;
    const BatchRobotsTxt::Verdict verdict = rules->judge(BatchRobotsTxt::pathOf(url));
    if (verdict.allowed) return RobotsAllowed;
    markRobotsExcluded(link, verdict.rule);
    return RobotsExcluded;
}

// Settles the links that were held because their site's robots.txt was unknown. The first round
// starts the missing downloads for all their origins, without regard to the request limit, and
// each round then hands over or excludes the links whose site has become known. It ends when no
// link waits for a site, or on a stop.
void BatchWizardJobClass::robotsResolveHeldLinks()
{
    if (!masterLinks) return;
    std::vector<BatchLinkRecord*> held;
    for (auto& record : masterLinks->records)
        if (record->flags & BatchLinkRecord::FlagRobotsHeld) held.push_back(record.get());
    if (held.empty()) return;
    if (!http) http = std::make_unique<BatchHttpRun>();
    StrStore agent;
    // Held links have no agent of their own, so the first non-empty one among the targets is used
    // for the robots.txt requests.
    for (size_t i = 0; i < targets.size() && agent.length == 0; ++i)
        if (const BatchWizTargetClass* target = targets.at(i); target && target->fiecptr)
            agent = target->fiecptr->getUserAgent_NonNull();
    KyBatchLinkChecker& checker = KyBatchLinkCheckerCurrent();
    for (;;) {
        bool waiting = false;
        for (BatchLinkRecord* link : held) {
            if (!(link->flags & BatchLinkRecord::FlagRobotsHeld)) continue;
            BatchRobotsSite& site = robotsSite(KyHttp::originOf(std::u16string(link->link.c_str(), link->link.length)), agent);
            if (!site.known) {
                waiting = true;
                continue;
            }
            // An excluded link has lost its held flag in markRobotsExcluded, so later rounds and
            // the final loop pass it over.
            if (robotsLinkVerdict(*link) != RobotsAllowed) continue;
            link->flags &= ~BatchLinkRecord::FlagRobotsHeld;
            checker.hand(*link);
        }
        if (!waiting || stopRequested()) break;
        pump(*http);
        waitForMessages(DownloadWaitMs);
        http->rethrowPending();
    }
    // A stop before a site's file came: its links were never asked for.
    for (BatchLinkRecord* link : held)
        if (link->flags & BatchLinkRecord::FlagRobotsHeld) {
            link->flags &= ~BatchLinkRecord::FlagRobotsHeld;
            link->flags |= BatchLinkRecord::FlagUnanswered;
            link->statusType = BatchLinkRecord::StatusNotChecked;
            link->comment.setString(u"The run was stopped before the site's robots.txt came.");
        }
}

// Makes one pass over the URL targets whose download has not begun and starts as many as it may.
// JobRetryDownload tells the caller that another pass is needed: after the byte limit, during a
// pause, or for a target whose robots.txt is still coming. FlagDownloadStarted keeps a target from
// being asked for twice.
void BatchWizardJobClass::initiateHTTPDownloads()
{
    if (!http) http = std::make_unique<BatchHttpRun>();
    // The count of running requests is kept as it is: a pass may start while earlier ones run.
    http->downloadedBytes = 0;
    // Cleared first, so that after the pass the flag reflects this pass alone.
    jobFlags.fetch_and(~JobRetryDownload);
    int started = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        BatchWizTargetClass* target = targets.at(i);
        if (!target || !(target->flags & BatchWizTargetClass::FlagURL)
            || (target->flags & BatchWizTargetClass::FlagDownloadStarted))
            continue;
        pump(*http);
        // The count begins at zero with each pass, so this limits what has come in since the pass
        // started and not the total of the run.
        if (http->downloadedBytes > BatchHttpRun::DownloadByteLimit) {
            StrStore line(u"Download limit of ");
            line << StrStore(static_cast<unsigned long long>(BatchHttpRun::DownloadByteLimit)) << u" bytes reached ("
                 << StrStore(static_cast<unsigned long long>(http->downloadedBytes))
                 << u"). Pausing further HTTP/HTTPS downloads until the validator engine catches up.";
            progress_AddLine(KindAlways, line.c_str(), LinePlain);
            jobFlags.fetch_or(JobRetryDownload);
            break;
        }
        if (controlWord.load() & KyBatchWizardWindow::ControlPause) {
            jobFlags.fetch_or(JobRetryDownload);
            break;
        }
        if (stopRequested()) {
            progress_AddAbortLine();
            break;
        }
        if (const int robots = robotsVerdict(*target); robots != RobotsAllowed) {
            // Its site's robots.txt is on its way: the next pass takes the target up.
            if (robots == RobotsPending) jobFlags.fetch_or(JobRetryDownload);
            continue;
        }
        // Set before the checks below, so a target that fails one of them is not tried again at
        // every pass. A stop during the retry delay clears it again.
        target->flags |= BatchWizTargetClass::FlagDownloadStarted;
        if (!target->fiecptr) {
            progress_AddLine(KindAlways, u"Error 2011032406: fiecptr is nullptr", LinePlain | LineError);
            // Never downloaded, so never a clean document of the report.
            target->markFailed(u"The address has no download record");
            continue;
        }
        initiateHTTPDownloads_ArgsClass args;
        args.targets = &targets;
        args.target = target;
        args.origin = target->fiecptr;
        args.origin->reset();
        const std::u16string whole = args.origin->url.c_str();
        // The fragment is not part of a request: "page.html#top" is asked for as "page.html".
        // Without a "#" the whole address is kept.
        args.origin->urlNoAnchor.setString(whole.substr(0, whole.find(u'#')).c_str());
        if (KyWide::nicmp(args.origin->urlNoAnchor.c_str(), u"https", 5) == 0) {
            initiateHTTPDownloads_Https(args);
            if (args.skip) continue;
        }
        {
            std::lock_guard lock(http->bodiesMutex);
            // Drops the body of an earlier try; http_SetJobSource finds bodies by target and could
            // otherwise give the engine the old one.
            http->bodies.erase(target);
        }
        initiateHTTPDownloads_GetHttpCli(args);
        if (!args.record) break;
        if (args.skip) continue;
        KyHttpArrayClass* record = args.record;
        if (args.method != 0 && args.method != 1)
            throw Exception(u"BatchWizardJobClass::initiateHTTPDownloads(): invalid method");
        http->active.fetch_add(1);
        record->headEnded = false;
        record->redirectsSeen.clear();
        record->loopsBackTo.clear();
        // The callbacks hold plain pointers to the run and the record, so both must outlive the
        // transfer or be cut off from it first.
        BatchHttpRun* run = http.get();
        record->client->start(args.request, [&] {
            KyHttp::Events events;
            events.cookie = [run, record](const std::string& cookie, const std::u16string&) {
                run->guarded([&] {
                    if (record->target)
                        record->target->HttpCliOnCookie(*record, StrStore(KyWide::fromUtf8(cookie).c_str()));
                });
            };
            events.redirect = [run, record](const std::u16string& location) {
                run->guarded([&] {
                    if (record->target) record->target->HttpCliLocationChange(*record, StrStore(location.c_str()));
                });
            };
            // The end of the last answer's head (the client follows redirects and answers requests
            // for credentials itself), before any of its body: a page of a media type not to follow
            // is refused there. Called inside the exchange: it only decides; the request's end
            // reports it.
            events.headEnd = [run, record](int status, const std::string& contentType) {
                // An empty text accepts the answer and lets the body come. It also stays empty
                // when the record has lost its target.
                std::u16string refused;
                run->guarded([&] {
                    if (!record->target) return;
                    if (!record->target->HttpCliOnHeaderEnd(*record, status, contentType))
                        refused = u"The media type is not one to follow";
                });
                return refused;
            };
            // The user gave these credentials for this address; the client keeps them to its origin.
            events.allowPlainCredentials = [](const std::u16string&, std::function<void(bool)> answer) { answer(true); };
            return events;
        }(), [run, record](const KyHttp::Response& answer) {
            run->guarded([&] {
                if (record->target) record->target->HttpCliRequestDone(*record, answer);
            });
        });
        if (started == 0)
            progress_AddLine(KindAlways, u"Initiating HTTP/HTTPS downloads for URL targets...", LinePlain);
        ++started;
        StrStore line(u"Requested");
        // tryCount counts the earlier tries, so a value of 1 is shown as "Try #2".
        if (target->tryCount > 0) line << u" (Try #" << StrStore(target->tryCount + 1) << u")";
        if (verbose()) {
            if (!record->userName.empty())
                line << u" (with username \"" << record->userName.c_str() << u"\")";
            else
                line << u" (with no username/password)";
        }
        line << u": \"" << record->url << u"\"." << args.note;
        progress_AddLine(KindAlways, line.c_str(), args.progressFlags);
    }
    if (started > 0) {
        StrStore line(u"Initiated a total of ");
        line << StrStore(started) << u" URL " << StrStore::pluralize(u"download", started) << u".";
        progress_AddLine(KindAlways, line.c_str(), LinePlain);
    }
}

// Blocks until the active count reaches zero, running the thread's events meanwhile, because the
// requests finish through them. It also reports the number left when it has changed, enforces the
// time-out about once a second, and on the first sight of a stop aborts what still runs.
void BatchWizardJobClass::waitForHTTPDownloads_Work()
{
    if (activeHttpRequests() <= 0) return;
    progress_AddLine(KindAlways, u"Waiting for all (if any) HTTP/HTTPS downloads to finish...", LinePlain | LineHandOver);
    int64_t reported = -1;
    bool stopSeen = false;
    uint64_t lastReport = now(), lastCheck = now();
    while (http->active.load() > 0) {
        pump(*http);
        if (now() - lastReport >= DownloadWaitMs) {
            lastReport = now();
            const int64_t left = http->active.load();
            if (!quiet() && left != reported && left > 0) {
                StrStore line{StrStore(static_cast<long long>(left))};
                line << u" left to go.";
                progress_AddLine(KindNotQuiet, line.c_str(), LinePlain);
            }
            reported = left;
        }
        if (!stopSeen && stopRequested()) {
            // Keeps the abort line and the aborts to a single time, as the loop goes on until the
            // aborted requests have ended.
            stopSeen = true;
            progress_AddAbortLine();
            // A stopped run does not wait for slow servers.
            AbortHttpCli(AbortAll);
            // The robots.txt transfers are not in the pool, so AbortHttpCli does not reach them,
            // yet they count as active and would hold this loop up.
            for (auto& [origin, site] : http->robots)
                if (site.transfer && site.transfer->running()) site.transfer->abort();
        }
        // The events just run may have ended the last request; without this test the loop would
        // wait once more for nothing.
        if (http->active.load() <= 0) break;
        waitForMessages(DownloadWaitMs);
        http->rethrowPending();
        if (now() - lastCheck >= TimeOutCheckMs) {
            lastCheck = now();
            AbortHttpCli(AbortTimedOut);
        }
    }
}

// Aborts requests that are too old (AbortTimedOut), all watched ones (AbortAll), or both, as mode
// is a set of bits. It marks and collects the clients under poolMutex and aborts them after
// releasing it, so that nothing an abort sets off runs with the lock held.
void BatchWizardJobClass::AbortHttpCli(unsigned int mode)
{
    if (!http) return;
    std::vector<KyHttp::Transfer*> collected;
    {
        std::lock_guard lock(http->poolMutex);
        const size_t limit = std::min(http->pool.size(), static_cast<size_t>(maxConcurrentRequests()));
        const uint64_t timeoutMs = static_cast<uint64_t>(std::max<int32_t>(1, options().urlDownloadTimeout)) * 1000;
        for (size_t i = 0; i < http->pool.size(); ++i) {
            KyHttpArrayClass* record = http->pool[i].get();
            if (!record || !record->client || !record->isWatched()) continue;
            // The time-out applies to slots within the present limit and strikes a record once,
            // thanks to RequestTimedOut. With a limit of 30 seconds it takes an age of more than
            // 30000 ms.
            if ((mode & AbortTimedOut) && i < limit && !(record->requestFlags & KyHttpArrayClass::RequestTimedOut)
                && now() - record->startTick > timeoutMs) {
                record->requestFlags |= KyHttpArrayClass::RequestTimedOut;
                record->elapsedSeconds = record->getSecondsSinceStart();
                collected.push_back(record->client.get());
            } else if (mode & AbortAll) {
                record->setAbort_User();
                collected.push_back(record->client.get());
            }
        }
    }
    for (KyHttp::Transfer* client : collected) client->abort();
    // Runs the events that the aborts may have queued now, instead of leaving them to the caller's
    // next wait.
    if (!collected.empty()) drainMessages();
}

// Ends the downloads of a run but keeps the http object itself. The order matters: abort, cut the
// records off from their targets, destroy the clients, and then reset the count and drop the
// bodies.
void BatchWizardJobClass::releaseHttpClients()
{
    if (!http) return;
    AbortHttpCli(AbortAll);
    {
        std::lock_guard lock(http->poolMutex);
        // Unbound first: a completion still on its way finds no target.
        for (auto& record : http->pool)
            if (record) record->target = nullptr;
        http->pool.clear();
    }
    // A completion that finds no target does nothing, so requests cut off above would not be
    // counted down.
    http->active.store(0);
    http->pending = nullptr;  // the run ends already
    std::lock_guard lock(http->bodiesMutex);
    // A body that still has a file deletes it as it is destroyed.
    http->bodies.clear();
}

// ---- the engine's side (the thread that sets the target's engine job up) ----

bool BatchWizardJobClass::http_SetJobSource(BatchWizTargetClass& target, int64_t handle)
{
    // False tells the caller that there is no downloaded source for this target: no run, no
    // download record, no stored body, or a body file that could not be read.
    if (!http || !target.fiecptr) return false;
    std::string bytes;
    {
        std::lock_guard lock(http->bodiesMutex);
        auto found = http->bodies.find(&target);
        // take() empties the body, so the source can be set from it once; its entry and its size
        // stay in the map for downloadSize. The bytes leave the lock with it, and the engine call
        // below runs without holding bodiesMutex.
        if (found == http->bodies.end() || !found->second->take(bytes)) return false;
    }
    // The engine reads a download as it reads a file: one decision on its encoding, and one
    // verdict on bytes that do not fit it, whichever way the page came.
    return http_SetFileSource(target, handle, bytes);
}

// Reads the size noted with the body, so the answer stays the same after http_SetJobSource has
// taken the bytes. It is 0 when there is no job, no run or no stored body.
uint64_t BatchWizardJobClass::downloadSize(const BatchWizTargetClass& target)
{
    BatchWizardJobClass* job = target.job;
    if (!job || !job->http) return 0;
    std::lock_guard lock(job->http->bodiesMutex);
    auto found = job->http->bodies.find(&target);
    return found == job->http->bodies.end() ? 0 : found->second->size;
}
