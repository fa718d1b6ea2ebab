// Following links: which links of a processed target become new targets of the run, the master
// link list every target's links are merged into, and which links go to the link checker.
#include <memory>
#include <string_view>

#include "BatchDocumentSnapshot.h"
#include "BatchLinkChecker.h"
#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "BatchWizardJobClass.h"
#include "KyBatchWizardWindow.h"
#include "KyException.h"
#include "KyFileName.h"
#include "KyMessageBox.h"
#include "KyURL.h"
#include "KyWide.h"
#include "PathProcessorW.h"
#include "QXEBinding.h"
#include "StringBase.h"
#include "batchwizclass2.h"
#include "fileinfoextraclass.h"

namespace {

bool inList(const StrStore& ext, const StrStore& list)
{
    return ext.length && list.length && KyStuff::getStringListIndex(ext, list, KyStuff::ListIndexSearch) >= 0;
}

// The extension of a link's address, its query and fragment left out.
StrStore extensionOf(const StrStore& url)
{
    StrStore ext;
    KyStuff::getFilenameExtension2(ext, url, KyStuff::ExtensionStopAtSlash);
    return ext;
}

}  // namespace

bool BatchWizTargetClass::addFLLinksAux(const BatchLinkRecord* link, unsigned& flags)
{
    flags = 0;
    if (!link) return false;
    // An image source: "img src", or the element name as the engine gives it.
    if (KyWide::icmp(link->linkType.c_str(), u"img src") == 0 || KyWide::icmp(link->linkType.c_str(), u"img") == 0)
        return false;
    const StrStore& url = link->hasLocalPath() ? link->localPath : link->decoded;
    if (url.length == 0) return false;
    if (flLimitTo && flLimitTo->length) {
        const StrStore& prefix = *flLimitTo;
        if (prefix.length >= 2 && prefix.c_str()[0] == u'*' && prefix.c_str()[1] == u':') {
            const long long at = KyStuff::getStringStartIndexNoCase(url.c_str(), prefix.c_str() + 2);
            if (at < 0 || at >= 7) return false;
        } else {
            const std::u16string_view limit(prefix.c_str(), prefix.length);
            if (!KyWide::startsWithNoCase({url.c_str(), url.length}, limit)
                && !KyWide::startsWithNoCase({link->link.c_str(), link->link.length}, limit))
                return false;
        }
    }
    if (job && !job->canAdd(link->decoded, nullptr, &link->flags)) return false;
    const bool urlTarget = (this->flags & FlagURL) != 0;
    if (!urlTarget && !PathProcessorW::isFileOrDir(url.c_str(), PathProcessorW::FileOrDirDriveAndRoot)) return false;

    if (link->flags & QXELinkStyleSheet) {
        flags |= AuxStyleSheet;
        return true;
    }
    StrStore bare(url);
    bare.chopGetMethodStuff();
    bare.chopAnchor(nullptr);
    const bool byMediaType = urlTarget && flMimeTypes && flMimeTypes->length;
    StrStore ext = extensionOf(bare);
    if (ext.length == 0) {
        if (byMediaType) flags |= AuxByMediaType;
        return true;
    }
    const BatchWizClass& options = job ? job->options() : BatchWizardJobClass::programOptions();
    const StrStore& noFollow = flExtensionsNoFollow ? *flExtensionsNoFollow : options.noFollowExtensions;
    const StrStore& follow = flExtensions ? *flExtensions : options.followLinksExtensions;
    if (inList(ext, noFollow)) return false;
    if (inList(ext, follow)) return true;
    // A session id after the name hides its extension.
    const long long session = KyStuff::getStringStartIndexNoCase(bare.c_str(), u";jsessionid=");
    if (session >= 0) {
        bare.setStringAndStringLength(bare.c_str(), static_cast<size_t>(session));
        ext = extensionOf(bare);
        if (ext.length == 0) return true;
        if (inList(ext, noFollow)) return false;
        if (inList(ext, follow)) return true;
    }
    if (byMediaType) {
        flags |= AuxByMediaType;
        return true;
    }
    return false;
}

void BatchWizTargetClass::addFLLinks()
{
    if (!links || !job || job->memoryLimitReached) return;
    const long long depth = flDepthLimit;
    if (depth != -1 && depth <= 0) {
        if (job->displayProgressLineVerbosity(BatchWizardJobClass::KindVerbose))
            job->progress_AddLine(BatchWizardJobClass::KindVerbose,
                                  u"Follow links depth limit reached. Not following any links in this target.",
                                  BatchWizardJobClass::LinePlain);
        return;
    }
    const long long newDepth = depth > 0 ? depth - 1 : -1;
    unsigned long long added = 0;
    try {
        std::lock_guard lock(job->followedTargetsMutex);
        BatchWizTargetList& followed = *job->followedTargets;
        BatchWizTargetList& targets = job->targets;
        for (const BatchLinkLocation& at : links->entries) {
            unsigned auxFlags = 0;
            if (!at.link || !addFLLinksAux(at.link, auxFlags)) continue;
            // A file link's path was made when the link was listed.
            const StrStore& text = at.link->hasLocalPath() ? at.link->localPath : at.link->link;
            std::unique_ptr<BatchWizTargetClass> made(
                getNewTarget(job, text.c_str(), this, KindLink | KindNoRow));
            if (!made) throw Exception(u"BatchWizTargetClass::addFLLinks(): Exception 2011033007");
            if (at.link->flags & BatchLinkRecord::FlagNoFollow)
                made->flags2 |= BatchWizardJobClass::Flag2FoundThroughNoFollow;
            const BatchWizTargetClass* key = made.get();
            const auto findIn = [&](BatchWizTargetList& list) -> BatchWizTargetClass* {
                long long index = list.searchBinary2(key, sortFunction);
                if (index >= 0) return list.at(static_cast<size_t>(index));
                if (!job->isTargetCI(made->target)) return nullptr;
                for (size_t i = 0; i < list.size(); ++i)
                    if (BatchWizTargetClass* other = list.at(i); other && sortFunctionAux(key, other, 1) == 0)
                        return other;
                return nullptr;
            };
            BatchWizTargetClass* pending = findIn(followed);
            if (!pending && (findIn(targets) || job->isClaimedPageAddress(made->target))) continue;
            if (pending) {
                // Found again through a shorter path: it may follow further now.
                if (newDepth == -1 || (pending->flDepthLimit != -1 && newDepth > pending->flDepthLimit))
                    pending->flDepthLimit = newDepth;
                continue;
            }
            made->flDepthLimit = newDepth;
            // A page found on the web is validated only when it is served as a type to follow (the
            // target's list, else the options'), whatever its address's extension says.
            if (!(auxFlags & AuxStyleSheet)
                && ((auxFlags & AuxByMediaType) || ((flags & FlagURL) && (made->flags & FlagURL))))
                made->flags2 |= Flag2DecideByMediaType;
            insertSorted(followed, made.release());
            job->followedCount.store(followed.size());
            ++added;
        }
    } catch (const Exception& e) {
        StrStore text(u"BatchWizTargetClass::addFLLinks(): Exception 2011033006: ");
        text << e.Message.c_str();
        KyMessageBox(nullptr, text.c_str(), u"Quillmark: Error", MB_ICONERROR | MB_SETFOREGROUND);
        throw;
    }
    if (job->displayProgressLineVerbosity(BatchWizardJobClass::KindNotQuiet)) {
        StrStore line(u"Added ");
        line << StrStore(added) << u" new link " << StrStore::pluralize(u"target", static_cast<long long>(added))
             << u" to follow.";
        job->progress_AddLine(BatchWizardJobClass::KindNotQuiet, line.c_str(), BatchWizardJobClass::LinePlain);
    }
}

// ---- the job's side ----

namespace {

StrStore withoutFragment(const StrStore& address)
{
    StrStore out(address);
    out.chopAnchor(nullptr);
    return out;
}

}  // namespace

bool BatchWizardJobClass::claimPageAddress(const BatchWizTargetClass& target, const StrStore& address)
{
    const StrStore page = withoutFragment(address);
    // A redirect's end that another target names is that target's page: validated there, under the
    // address it has.
    if (KyWide::cmp(withoutFragment(target.target).c_str(), page.c_str()) != 0) {
        std::lock_guard lock(followedTargetsMutex);
        for (const BatchWizTargetList* list : {&targets, followedTargets.get()}) {
            for (size_t i = 0; list && i < list->size(); ++i) {
                const BatchWizTargetClass* other = list->at(i);
                if (other && other != &target && (other->flags & BatchWizTargetClass::FlagURL)
                    && !(other->flags2 & (BatchWizTargetClass::Flag2StepFailed | BatchWizTargetClass::Flag2HandledByDownload))
                    && KyWide::cmp(withoutFragment(other->target).c_str(), page.c_str()) == 0)
                    return false;
            }
        }
    }
    std::lock_guard lock(pageAddressesMutex);
    return pageAddresses.emplace(page.c_str(), page.length).second;
}

bool BatchWizardJobClass::isClaimedPageAddress(const StrStore& address)
{
    const StrStore page = withoutFragment(address);
    std::lock_guard lock(pageAddressesMutex);
    return pageAddresses.count(std::u16string(page.c_str(), page.length)) > 0;
}

void BatchWizardJobClass::MergeLinkArrayWithMaster(BatchWizTargetClass* target)
{
    if (!target || !target->links) return;
    if (!masterLinks) masterLinks = std::make_unique<BatchMasterLinks>();
    masterLinks->merge(*target->links);
}

bool BatchWizardJobClass::canLinkCheck(BatchLinkRecord& link)
{
    bool check = true;
    if (checkOnlyLinkStrings.size() > 0 && !checkOnlyLinkStrings.isMatchWW(link.link, nullptr))
        check = false;
    else
        check = !excludeLinkStrings.isMatchWW(link.link, nullptr);
    if (userFunctionsOn) check = hook_LinkCanLinkCheck(link.link, check, &link);
    if (check) link.flags |= BatchLinkRecord::FlagToChecker;
    return check;
}

void BatchWizardJobClass::markUnresolvedLinks(BatchWizTargetClass& target)
{
    int64_t count = 0;
    for (BatchLinkLocation& at : target.links->entries) {
        BatchLinkRecord* link = at.link;
        if (!link || (link->flags & BatchLinkRecord::FlagNoAddress) || KyURL::isAbsolute(link->link)) continue;
        link->flags |= BatchLinkRecord::FlagUnresolved | BatchLinkRecord::FlagToChecker;
        link->statusType = BatchLinkRecord::StatusNotChecked;
        link->statusText.setString(u"Not checked");
        link->comment.setString(UnresolvedLinkReason);
        ++count;
    }
    if (count == 0) return;
    StrStore line(u"The ");
    line << StrStore(static_cast<long long>(count)) << u" relative " << StrStore::pluralize(u"link", count)
         << u" of \"[Untitled]\" cannot be checked: an Untitled document has no file to resolve "
         << (count == 1 ? u"it" : u"them") << u" against. Save the document to check " << (count == 1 ? u"it." : u"them.");
    progress_AddLine(KindAlways, line.c_str(), LinePlain | LineImportant);
}

StrStore BatchWizardJobClass::baseForLinks(int64_t results, const StrStore& address)
{
    StrStore href;
    const int64_t index = QXEIsBound() ? QXEGetInteger4EZW(results, QXEVariableIndex, u"basehref") : -1;
    if (index >= 0)
        if (const char16_t* text = QXEGetString4W(results, QXEVariableText, index, 0)) href.setString(text);
    href.chopSpaces();
    if (href.length == 0) return address;
    if (KyURL::isAbsolute(href)) return href;
    // A relative base element is itself relative to where the page is, as browsers take it; a page
    // read from its file is left to the engine, which knows the file's address.
    KyURL page, resolved;
    StrStore made;
    if (address.length && page.parse(address.c_str(), nullptr) && resolved.parse(href.c_str(), &page))
        resolved.serialize(made, 0, nullptr);
    return made.length ? made : address;
}

bool BatchWizardJobClass::robotsSayNoFollow(int64_t results)
{
    const int64_t index = QXEIsBound() ? QXEGetInteger4EZW(results, QXEVariableIndex, u"metarobotstext") : -1;
    const char16_t* text = index >= 0 ? QXEGetString4W(results, QXEVariableText, index, 0) : nullptr;
    if (!text) return false;
    // Its words, separated by commas and spaces, without case.
    std::u16string content(text);
    for (char16_t& c : content) c = c == u',' ? u' ' : KyWide::toLower(c);
    content = u" " + content + u" ";
    return content.find(u" nofollow ") != std::u16string::npos || content.find(u" none ") != std::u16string::npos;
}

void BatchWizardJobClass::process_TargetLinks(BatchWizTargetClass& target, int64_t results)
{
    const bool checking = linkCheckOn.load();
    bool following = target.flags & BatchWizTargetClass::FlagFollowLinks;
    if (!checking && !following) return;
    // Where the page is: a downloaded page's links are relative to where it came from, not to its
    // body file; an open document's to its file (or the address it came from).
    StrStore address;
    if (target.fiecptr && target.fiecptr->url.length) {
        const fileinfoextraclass& origin = *target.fiecptr;
        const bool redirected = (origin.flags & fileinfoextraclass::FlagRedirected) && origin.redirectLocation.length;
        address = redirected ? origin.redirectLocation : origin.url;
    }
    const bool untitled = target.document && target.document->name.length == 0;
    if (address.length == 0 && target.document && !untitled) {
        if (!target.document->localFile || !KyURL::createUrlFromPath(address, target.document->name.c_str()))
            address = target.document->name;
    }
    StrStore base = baseForLinks(results, address);
    delete target.links;
    target.links = BatchLinkList::fromResults(results, base).release();
    if (following && robotsSayNoFollow(results)) {
        const batchwizclass2* list = window.listOptions();
        if (list && list->hasOption(batchwizclass2::NoCrawlRobotsNoFollow)) {
            if (displayProgressLineVerbosity(KindVerbose))
                progress_AddLine(KindVerbose, u"The page's robots meta says \"nofollow\": not following its links.",
                                 LinePlain);
            following = false;
        }
    }
    if (following) target.addFLLinks();
    if (!checking) {
        delete target.links;
        target.links = nullptr;
        return;
    }
    if (untitled) markUnresolvedLinks(target);
    MergeLinkArrayWithMaster(&target);
    KyBatchLinkChecker& checker = KyBatchLinkCheckerCurrent();
    // A downloaded page's links are asked for as its pages are: not where their site's robots.txt
    // excludes them, and not before it has come.
    const bool robots = (target.flags & BatchWizTargetClass::FlagURL) != 0;
    bool handed = false;
    // A link several targets use is handed over once, by the first.
    for (BatchLinkLocation& at : target.links->entries) {
        if (at.link
            && !(at.link->flags & (BatchLinkRecord::FlagToChecker | BatchLinkRecord::FlagNoAddress
                                   | BatchLinkRecord::FlagRobotsExcluded))
            && canLinkCheck(*at.link)) {
            const int verdict = robots ? robotsLinkVerdict(*at.link) : RobotsAllowed;
            if (verdict == RobotsAllowed) {
                checker.hand(*at.link);
                handed = true;
            } else if (verdict == RobotsPending) {
                at.link->flags |= BatchLinkRecord::FlagRobotsHeld;
            }
        }
        // Whether its links were checked decides whether a report may call the page clean.
        if (at.link && (at.link->flags & BatchLinkRecord::FlagToChecker))
            target.flags2 |= BatchWizTargetClass::Flag2CheckableLinks;
    }
    jobFlags.fetch_or(JobLinksHandedToChecker);
    // Started with the first links it has: a start with none (a page whose links all wait for
    // robots.txt) would end at once and hold back the next start for a minute.
    if (handed && checker.activeThreads() == 0) go_LinkCheckAux(false);
    target.links->entries.shrink_to_fit();
}
