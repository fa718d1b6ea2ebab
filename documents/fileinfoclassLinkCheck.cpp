// fileinfoclass: handing links to the engine's link checker, reading its results back into the link
// records, the media-type checks, the link counters and the Links sheet's image.
#include "fileinfoclass.h"

#include <string>

#include "EditorLinkStore.h"
#include "KyException.h"
#include "KyLinkCheckJob.h"
#include "KyOptionsSettings.h"
#include "KyResultsViews.h"
#include "KyURL.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "QXEHandleGuard.h"
#include "QXEWrappers.h"

namespace {

// The configuration value the hand-over sets first.
constexpr int32_t ConfigurationIntLinks = 4016;  // sent once before an editor document's links
// Job flags of the link-check job (QXEJobWordOptions).
constexpr int32_t JobOptLinkCheck8 = 0x80000;
constexpr int32_t JobOptLinkCheck20 = 0x10000;

// The link types whose type goes to the checker.
const char16_t* const shouldstorelinktypearray[] = {u"html manifest", nullptr};

// The hand-over without a job and go_LinkCheck both take the handle from here, so the value set
// before the links are added lands on the configuration the run is started with.
int64_t linkCheckEditorConfiguration() { return KyOptionsSettings::boundEditorConfiguration(); }

// QXEGetInteger5W: the value written, else the call's answer when it is not negative; no value
// when the engine answered a failure and wrote nothing.
bool linkInteger(int32_t id, const char16_t* key, int64_t& value)
{
    // The sentinel tells "nothing written" apart from written values such as 0 or -1.
    constexpr int64_t unwritten = INT64_MIN;
    int64_t out = unwritten;
    const int64_t rc = QXEGetInteger5W(id, key, &out);
    // A written value wins even over a negative return code: out = 3 with rc = -1 yields 3.
    if (out != unwritten) {
        value = out;
        return true;
    }
    // On this path value is left untouched, so callers set their default before the call, as
    // updateLinkArrayFromDLL_Aux does with CategoryNotChecked.
    if (rc < 0) return false;
    value = rc;
    return true;
}

// Strips blanks, tabs and line ends from both ends. Text made up only of these comes back empty,
// since the first loop has removed everything and substr(0) of an empty string is valid.
std::u16string trimmedLinkText(std::u16string text)
{
    const auto white = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && white(text.back())) text.pop_back();
    size_t start = 0;
    while (start < text.size() && white(text[start])) ++start;
    return text.substr(start);
}


// One row per kind of link: the record flag that selects the row, the engine question that tests
// the media type, and the message parts placed around the quoted type.
struct KindTest {
    uint32_t bit;
    int32_t test;
    const char16_t* before;
    const char16_t* after;
};

// The order of the rows counts: linkMediaTypeProblem stops at the first row whose flag is set. A
// link carrying both FlagImage and FlagPNG would only be tested as an image.
const KindTest kindTests[] = {
    {EditorLinkStore_Main::FlagCSS, QXEMediaIsCss, u"Expected a CSS media type like \"text/css\" but got ",
     u" instead (link was specified as CSS)"},
    {EditorLinkStore_Main::FlagImage, QXEMediaIsImage, u"Expected an image media type but got ", u" instead"},
    {EditorLinkStore_Main::FlagJavaScript, QXEMediaIsJavaScript, u"Expected a JavaScript media type but got ",
     u" instead (link was used as a JavaScript source)"},
    {EditorLinkStore_Main::FlagAudio, QXEMediaIsAudio, u"Expected an audio media type but got ", u" instead"},
    {EditorLinkStore_Main::FlagVideo, QXEMediaIsVideo, u"Expected a video media type but got ", u" instead"},
    {EditorLinkStore_Main::FlagXML, QXEMediaIsXml,
     u"Expected an XML media type like \"application/xml\" or \"text/xml\" but got ", u" instead"},
    {EditorLinkStore_Main::FlagPNG, QXEMediaIsPng, u"Expected a PNG image media type like \"image/png\" but got ",
     u" instead"},
    {EditorLinkStore_Main::FlagFont, QXEMediaIsFont, u"Expected a font media type but got ", u" instead"},
    {EditorLinkStore_Main::FlagJSON, QXEMediaIsJson, u"Expected a JSON media type (application/json) but got ",
     u" instead"},
};

}  // namespace

// ---- handing over ----

void fileinfoclass::loadLinkArrayIntoValidator(const EditorLinkList* list, const KyLinkCheckJob* job)
{
    // Each link goes through three steps: it is marked as handed over, added to the engine under
    // its host or address, and then given its attributes through the index the engine returned.
    // Calling this again for the same list is cheap, because marked links are not added a second
    // time.
    if (!list || list->size() == 0 || !QXEIsBound()) return;
    if (!job) setInteger(linkCheckEditorConfiguration(), ConfigurationIntLinks, 0);
    const size_t n = list->size();
    for (size_t i = 0; i < n; ++i) {
        const EditorLinkStore_Loc* location = list->at(i);
        EditorLinkStore_Main* link = location ? location->link : nullptr;
        // A prechecked link got its category and status when the list was built, so the checker is
        // not asked about it.
        if (!link || link->preChecked) continue;
        if (link->flags & EditorLinkStore_Main::FlagHandedOver) {
            // Shown to the job's decision all the same; its answer does not count.
            if (job && (link->flags & EditorLinkStore_Main::FlagNoAbsolute)) (void)job->canLinkCheck(link);
            continue;
        }
        // The mark is set before the job decides and before the engine answers. A link that is
        // refused here, or gets a negative index below, is therefore not offered again until
        // reset_ForLinkCacheReset clears the mark.
        link->flags |= EditorLinkStore_Main::FlagHandedOver;
        if (job && !job->canLinkCheck(link)) continue;

        int64_t index = -1;
        bool byHost = false;
        if (link->flags & EditorLinkStore_Main::FlagDnsPrefetch) {
            KyURL url;
            if (url.parse(link->absoluteLink.c_str(), nullptr) && !url.errors && url.host && url.host->length > 0) {
                // The host is kept in the record because updateLinkArrayFromDLL_Aux must later ask
                // for the result under the same text that was added here.
                link->host = std::make_unique<StrStore>(url.host->c_str());
                index = SetString3(QXEGlobalTextAddHost, link->host->c_str());
                byHost = true;
            }
        }
        // A dns-prefetch link whose address does not parse, or has no host, also ends up here and
        // is handed over as an ordinary link.
        if (!byHost) index = SetString3(QXEGlobalTextAddLink, link->absoluteLink.c_str());
        if (index < 0) continue;
        if (byHost) {
            // A host entry gets this flag only; agent, language, credentials and link type are set
            // for full addresses alone.
            QXESetFlag6(QXELinkFlags, index, QXELinkFlagDnsOnly, 1);
        } else {
            QXESetString7W(QXELinkAgent, index, link->getAgent_ForLinkCheck());
            QXESetString7W(QXELinkLanguage, index, link->acceptLanguage ? link->acceptLanguage->c_str() : u"");
            if (job) {
                StrStore user, password;
                // With a job, the job alone decides about credentials; the record's own user name
                // and password are used only when there is no job.
                if (job->getAuthInfoForLink(link->absoluteLink.c_str(), user, password)) {
                    QXESetString7W(QXELinkUser, index, user.c_str());
                    QXESetString7W(QXELinkPassword, index, password.c_str());
                } else {
                    QXESetString7W(QXELinkUser, index, u"");
                }
            } else if (link->flags & EditorLinkStore_Main::FlagCredentials) {
                QXESetString7W(QXELinkUser, index, link->username ? link->username->c_str() : nullptr);
                QXESetString7W(QXELinkPassword, index, link->password ? link->password->c_str() : nullptr);
            } else {
                QXESetString7W(QXELinkUser, index, u"");
            }
            // The type is sent only if it matches an entry of the array, ignoring case. The
            // closing nullptr ends the loop, so a new entry has to go before it.
            if (link->linkType)
                for (const char16_t* const* t = shouldstorelinktypearray; *t; ++t)
                    if (KyWide::sameNoCase(link->linkType->c_str(), *t)) QXESetString7W(QXELinkType, index, link->linkType->c_str());
        }
        // This comes last so that agent, credentials and type are already set on the entry when
        // its held flag is cleared.
        QXESetFlag6(QXELinkFlags, index, QXELinkFlagHeld, 0);
    }
}

// The result is -1 without the engine, the thread count if a check is already running, a negative
// code if the job cannot be created or typed, and otherwise the answer of runJob.
int64_t fileinfoclass::go_LinkCheck(unsigned int flags)
{
    if (!QXEIsBound()) return -1;
    // With at least one link thread at work no second job is started, and the caller receives the
    // positive count.
    const int32_t running = QXEGetInteger3EZ(QXEGlobalIntLinkThreads);
    if (running >= 1) return running;
    const int64_t handle = QXEGetNewHandle(QXEKindJob);
    if (handle < 0) return handle;
    // The checker copies what it needs from the job: the job is ours to free, whatever happens.
    const QXEHandleGuard job(handle);
    const int32_t rc = setInteger(job.get(), QXEJobIntType, QXEJobTypeLinkCheck);
    if (rc < 0) return rc;
    if (flags & GoLinkCheckFlag8) setFlag(job.get(), QXEJobWordOptions, JobOptLinkCheck8, 1);
    if (flags & GoLinkCheckFlag20) setFlag(job.get(), QXEJobWordOptions, JobOptLinkCheck20, 1);
    // Bits 0x2 and 0x4 pass through unchanged, while bit 0x1 is the inverse of GoLinkCheckNoWait.
    // Flags of 0x2 without GoLinkCheckNoWait give 0x3.
    const int32_t runFlags = static_cast<int32_t>((flags & 0x6) | ((flags & GoLinkCheckNoWait) ? 0 : 0x1));
    return runJob(0, linkCheckEditorConfiguration(), job.get(), runFlags);
}

// ---- reading results ----

void fileinfoclass::updateLinkArrayFromDLL_CheckMediaType_Bad(EditorLinkStore_Main* link, const StrStore& message)
{
    // The link becomes bad although the checker itself did not call it bad. updateLinkArray then
    // counts it as bad, and later passes for unsettled links only leave it alone.
    EditorLinkStore_Main::setText(link->checkComment, message.c_str());
    link->setStatusString(EditorLinkStore_Main::StatusCheckMediaType);
    link->category = EditorLinkStore_Main::CategoryBad;
}

// Returns an empty string when the type is acceptable, otherwise the message for the user. The
// declared type is tested first and the kind of link second, so a type that matches the
// declaration can still fail the kind test.
std::u16string fileinfoclass::linkMediaTypeProblem(uint32_t flags, const char16_t* expected,
                                                   const std::u16string& ct)
{
    // Parameters are cut off for the comparisons: "text/css; charset=utf-8" becomes "text/css".
    // Without a semicolon find() gives npos and the whole text is kept. The messages still quote
    // the full ct.
    const std::u16string t = trimmedLinkText(ct.substr(0, ct.find(u';')));
    if (expected && !KyWide::sameNoCase(expected, ct.c_str())) {
        const bool ogg = KyWide::sameNoCase(t.c_str(), u"application/ogg")
                         && (KyWide::sameNoCase(expected, u"audio/ogg") || KyWide::sameNoCase(expected, u"video/ogg"));
        // Two differing types also pass if the engine regards both as binary, so a mismatch is
        // reported only when at least one of them is not.
        const bool accepted = KyWide::sameNoCase(t.c_str(), expected) || ogg
                              || (QXEGetInteger5EZW(QXEMediaIsBinary, t.c_str()) != 0
                                  && QXEGetInteger5EZW(QXEMediaIsBinary, expected) != 0);
        if (!accepted) return u"Expected media type \"" + std::u16string(expected) + u"\" but got \"" + ct + u"\" instead";
    }
    for (const KindTest& kind : kindTests) {
        if (!(flags & kind.bit)) continue;
        if (QXEGetInteger5EZW(kind.test, t.c_str()) == 0)
            return std::u16string(kind.before) + u"\"" + ct + u"\"" + kind.after;
        // Only the first kind set in the flags is tested; passing it ends the check.
        return {};
    }
    return {};
}

void fileinfoclass::updateLinkArrayFromDLL_CheckMediaType(EditorLinkStore_Main* link, const char16_t* contentType)
{
    const std::u16string problem = linkMediaTypeProblem(
        link->flags, link->expectedMediaType ? link->expectedMediaType->c_str() : nullptr, contentType ? contentType : u"");
    if (!problem.empty()) updateLinkArrayFromDLL_CheckMediaType_Bad(link, StrStore(problem.c_str()));
}

void fileinfoclass::updateLinkArrayFromDLL_Aux(EditorLinkStore_Main* link, const KyLinkCheckJob* job)
{
    // These links carry an outcome set by buildLinks, which an answer from the checker must not
    // overwrite.
    if (link->preChecked || (link->flags & EditorLinkStore_Main::FlagNoCheck)) return;
    // Results are looked up by text, not by index, so the key has to be what
    // loadLinkArrayIntoValidator added: the host for a DNS-only entry, else the absolute address.
    const char16_t* key = link->host ? link->host->c_str() : link->absoluteLink.c_str();
    // A link the checker has no answer for is not checked.
    int64_t value = EditorLinkStore_Main::CategoryNotChecked;
    linkInteger(QXELinkStatusType, key, value);
    // The range is tested before narrowing to int8_t; a value of 200 would otherwise turn into
    // -56.
    link->category = value < 0 || value > 127 ? EditorLinkStore_Main::CategoryNotChecked : static_cast<int8_t>(value);
    const char16_t* status = QXEGetString5W(QXELinkStatusText, key);
    if (link->category == EditorLinkStore_Main::CategoryNotChecked && !(status && *status)) {
        // Not looked at yet (no status): the checker's other answers would say nothing, and a
        // page's thousands of links are asked after every validation.
        link->setStatusString(EditorLinkStore_Main::StatusNotChecked);
        link->checkComment.reset();
        link->contentTypeString.reset();
        link->checkCode = -1;
        return;
    }
    link->setStatusString(status && *status ? status : EditorLinkStore_Main::StatusNotChecked);
    value = 0;
    // Only a positive size is stored, so a missing or zero answer leaves the earlier numBytes in
    // place.
    if (linkInteger(QXELinkByteCount, key, value) && value > 0) link->numBytes = static_cast<uint64_t>(value);
    EditorLinkStore_Main::setText(link->checkComment, QXEGetString5W(QXELinkComment, key));
    EditorLinkStore_Main::setText(link->contentTypeString, QXEGetString5W(QXELinkContentType, key));
    link->checkCode = static_cast<int32_t>(QXEGetInteger5EZW(QXELinkCheckCode, key));
    // A link that is already bad keeps the checker's own comment and status, which the media-type
    // check would replace. The tests after this one skip links with nothing to compare: no
    // expected type or kind, or no content type received.
    if (link->category == EditorLinkStore_Main::CategoryBad) return;
    if (!link->expectedMediaType && !(link->flags & EditorLinkStore_Main::KindMask)) return;
    if (!link->contentTypeString) return;
    if (job && job->linkMediaTypeCheckDisabled()) return;
    updateLinkArrayFromDLL_CheckMediaType(link, link->contentTypeString->c_str());
}

void fileinfoclass::updateLinkArrayFromDLL(EditorLinkList* list, const KyLinkCheckJob* job, bool unsettledOnly)
{
    if (!list || !QXEIsBound()) return;
    for (size_t i = 0; i < list->size(); ++i) {
        EditorLinkStore_Loc* location = list->at(i);
        // A missing record stops the whole update with an exception, unlike the hand-over, which
        // skips such entries.
        if (!location) throw Exception(u"fileinfoclass::updateLinkArrayFromDLL(): linklocptr is nullptr");
        if (!location->link) throw Exception(u"fileinfoclass::updateLinkArrayFromDLL(): linkptr is nullptr");
        // While the check goes on, an outcome found stays: a page's 100,000 links are not asked again
        // at every step of the progress.
        const int8_t category = location->link->category;
        if (unsettledOnly && (category == EditorLinkStore_Main::CategoryGood || category == EditorLinkStore_Main::CategoryBad
                              || category == EditorLinkStore_Main::CategoryWarning))
            continue;
        updateLinkArrayFromDLL_Aux(location->link, job);
    }
}

// Reads the results into the records and then counts them by category. Without LinkArrayForce this
// happens once per built list: Built must be set and Counted still 0, and Counted is set at the
// end.
void fileinfoclass::updateLinkArray(EditorLinkList* list, unsigned int flags, const KyLinkCheckJob* job)
{
    if (!list) return;
    if (!(flags & LinkArrayForce)) {
        if (!list->options) return;
        IntStoreW& counters = *list->options;
        // The size is tested before the counters are used by index: an empty array, or a built one
        // with fewer than five entries, ends in the exception.
        if (counters.size() == 0 || (counters[EditorLinkCounter::Built] != 0 && counters.size() < 5))
            throw Exception(u"int &IntStoreW::operator[]: bad index");
        if (counters[EditorLinkCounter::Built] == 0 || counters[EditorLinkCounter::Counted] != 0) return;
    }
    if (!(flags & LinkArrayCountOnly)) updateLinkArrayFromDLL(list, job, (flags & LinkArrayUnsettled) != 0);
    int good = 0, bad = 0, warning = 0, notChecked = 0;
    for (size_t i = 0; i < list->size(); ++i) {
        const EditorLinkStore_Loc* location = list->at(i);
        if (!location) throw Exception(u"fileinfoclass::updateLinkArray(): linklocptr is nullptr");
        if (!location->link) throw Exception(u"fileinfoclass::updateLinkArray(): linkptr is nullptr");
        // A category of -1 counts as not checked. Other unlisted values are not counted at all, so
        // the four sums can come to less than the size of the list.
        switch (location->link->category) {
        case EditorLinkStore_Main::CategoryGood: ++good; break;
        case EditorLinkStore_Main::CategoryBad: ++bad; break;
        case EditorLinkStore_Main::CategoryWarning: ++warning; break;
        case EditorLinkStore_Main::CategoryNotChecked:
        case -1: ++notChecked; break;
        default: break;
        }
    }
    // A forced call may find no counters yet, and setBuiltCounters creates only five entries, so
    // the array is created if needed and padded with zeros before the indexed writes. Built is not
    // set here.
    if (!list->options) list->options = new IntStoreW();
    while (list->options->size() < EditorLinkCounter::Count) list->options->push_back(0);
    IntStoreW& counters = *list->options;
    counters[EditorLinkCounter::Good] = good;
    counters[EditorLinkCounter::Bad] = bad;
    counters[EditorLinkCounter::NotChecked] = notChecked;
    counters[EditorLinkCounter::Counted] = 1;
    counters[EditorLinkCounter::Warning] = warning;
}

// ---- over all documents ----

void fileinfoclass::reset_ForLinkCacheReset()
{
    if (!links) return;
    for (size_t i = 0; i < links->size(); ++i) {
        EditorLinkStore_Loc* location = links->at(i);
        if (location && location->link && !location->link->preChecked) {
            // While this flag is set, loadLinkArrayIntoValidator does not add the link, so it has
            // to go for the link to be checked again.
            location->link->flags &= ~EditorLinkStore_Main::FlagHandedOver;
            // The outcome went with the cache: the next check's reads ask for it again.
            location->link->category = EditorLinkStore_Main::CategoryNotChecked;
        }
    }
}

void fileinfoclass::reset_ForLinkCacheReset(PointerArrayManagerT<fileinfoclass>* documents)
{
    if (!documents) return;
    for (size_t i = 0; i < documents->size(); ++i)
        if (fileinfoclass* document = documents->at(i)) document->reset_ForLinkCacheReset();
}

// ---- counters and the sheet's image ----

void fileinfoclass::updateResults_LinksSheetImageIndex(unsigned int flags)
{
    // The recount has to come before the getInteger calls below, which choose the image.
    // SheetImageSoFar limits the reading to links without an outcome; the counting still covers
    // the whole list.
    if (flags & SheetImageRecount)
        updateLinkArray(links, LinkArrayForce | LinkArrayReadAndCount | ((flags & SheetImageSoFar) ? LinkArrayUnsettled : 0));
    KyResultsViews* views = KyGetResultsViews();
    if (!views) return;
    // The tests run from worst to best and the first value of at least 1 decides: 2 from
    // getInteger(64) and 500 from getInteger(32) still give LinkImageBad. Without a result, or
    // with all values below 1, the image stays LinkImageNone.
    int image = LinkImageNone;
    if (results >= 0) {
        if (getInteger(64) >= 1)
            image = LinkImageBad;
        else if (getInteger(1024) >= 1)
            image = LinkImageWarning;
        else if (getInteger(128) >= 1)
            image = LinkImageNotChecked;
        else if (getInteger(32) >= 1)
            image = LinkImageGood;
    }
    // LinkImageNone is passed on as well, so that an image from an earlier result does not stay on
    // the sheet.
    views->setSheetImage(KyResultsViews::LinksSheet, image);
}
