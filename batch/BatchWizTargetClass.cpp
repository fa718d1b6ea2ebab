// BatchWizTargetClass: the target record, its accessors, its making and its order.
#include "BatchWizTargetClass.h"

#include <atomic>
#include <memory>

#include "BatchWizClass.h"
#include "ErrorStore2.h"
#include "FileStore.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyPath.h"
#include "KyURL.h"
#include "KyWide.h"
#include "PathProcessorW.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "batchwizclass2.h"
#include "fileinfoextraclass.h"
#include "prgclass.h"
#include "qxeapi.h"

// Holds what a batch run knows about one target: its address or path, kind and option flags,
// limits, result counts, list row, web origin and engine handles. getNewTarget makes targets from
// text or a web origin, and newTargetFrom copies one with its results. Changes of address belong
// in setString, which also drops the cached folder and the known image. Limit texts sit in the
// static pools and targets keep pointers to them, so exiting must wait until no target needs them.
// insertSorted depends on the order that sortFunctionAux defines.
StringArrayStoreEx BatchWizTargetClass::mfllimitto;
StringArrayStoreEx BatchWizTargetClass::mflextensions;
StringArrayStoreEx BatchWizTargetClass::mflextensions_nofollow;
StringArrayStoreEx BatchWizTargetClass::mflmimetypes;
const StrStore BatchWizTargetClass::empty_str;

namespace {

// Atomic, so targets made on different threads still get different ids. It is raised before use,
// which makes the first id "p1".
std::atomic<unsigned long long> targetCounter{0};

// Keeps each count of the summary text at two digits, so that its columns line up.
constexpr long long SummaryCap = 99;
constexpr size_t FilePartLimit = 80;

bool programExiting()
{
    return prg && prg->runtime.exiting;
}

// A local path: a drive path ("C:\") or a POSIX path ("/").
bool isLocalPath(const char16_t* text)
{
    return PathProcessorW::isFileOrDir(text, PathProcessorW::FileOrDirDriveAndRoot) || (text && text[0] == u'/');
}

// Both prefixes are needed: "http:" does not match an https address, whose fifth character is "s".
bool isWebAddress(const char16_t* text)
{
    return KyWide::nicmp(text, u"http:", 5) == 0 || KyWide::nicmp(text, u"https:", 6) == 0;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// A null text stays null, meaning that nothing was set, while an empty text becomes a pooled empty
// string. Equal texts can share one entry, which lets targets copy the pointer instead of the
// text.
const StrStore* pooled(StringArrayStoreEx& pool, const char16_t* text)
{
    return text ? pool.getOrAdd(text) : nullptr;
}

// Makes a missing string compare equal to an empty one in the sort order.
const char16_t* textOf(const StrStore* s)
{
    return s ? s->c_str() : u"";
}

}  // namespace

// ---- the list binding ----

batchwiztargetextraclass::~batchwiztargetextraclass()
{
    // The row is removed only if one exists, and not while the program is exiting. The view
    // receives the owner, so the owner must still be intact at this point.
    if (item && view && owner && !programExiting()) view->updateListView(*owner, KyBatchTargetListView::RemoveRow);
    delete node;
}

// Copies the image only. Owner, view, item and node describe this target's own row; sharing node
// would have two destructors delete it.
batchwiztargetextraclass& batchwiztargetextraclass::operator=(const batchwiztargetextraclass& other)
{
    imageIndex = other.imageIndex;
    imageIndexKnown = other.imageIndexKnown;
    return *this;
}

// Asks the view once and keeps the answer until setString changes the target text. Without a view
// the image stays unknown, so a later call can still ask for it.
int batchwiztargetextraclass::getImageIndex()
{
    if (!imageIndexKnown && view && owner) {
        imageIndex = view->imageIndex(*owner);
        imageIndexKnown = true;
    }
    return imageIndex;
}

// ---- life cycle ----

BatchWizTargetClass::BatchWizTargetClass(BatchWizardJobClass* job) : target(0, 32), targetId(0, 22), job(job)
{
    targetId << u"p" << ++targetCounter;
}

// The extra part goes first because its destructor hands this target to the view. Engine handles
// count from 0, a negative one means none, and they are freed only while the engine library is
// bound.
BatchWizTargetClass::~BatchWizTargetClass()
{
    delete extra;
    report_Done();
    delete folderCache;
    delete errors;
    if (QXEIsBound()) {
        if (valresults >= 0) freeAndResetHandle(valresults, 0);
        if (jobhandle >= 0) freeAndResetHandle(jobhandle, 0);
    }
}

// Empties the pools that the limit pointers of all targets refer to, so those pointers must not be
// read afterwards.
void BatchWizTargetClass::exiting()
{
    for (StringArrayStoreEx* pool : {&mfllimitto, &mflextensions, &mflextensions_nofollow, &mflmimetypes})
        pool->reset_Full();
}

// Makes the row part on first need. A target made with KindNoRow has none until something asks,
// and asking for the image number through getInteger is enough to create it.
batchwiztargetextraclass& BatchWizTargetClass::getExtra()
{
    if (!extra) {
        extra = new batchwiztargetextraclass(this);
        extra->view = KyGetBatchTargetListView();
    }
    return *extra;
}

// Takes ownership of origin and deletes the one held before. The check for the same pointer keeps
// it from deleting the object it is about to store.
void BatchWizTargetClass::setWebOrigin(fileinfoextraclass* origin)
{
    if (origin == fiecptr) return;
    delete fiecptr;
    fiecptr = origin;
}

// ---- numbered accessors ----

StrStore& BatchWizTargetClass::getStringAux(StrStore& out, unsigned int bit) const
{
    out.setString(u"");
    if (bit & 0x1) {
        if (isDocument()) return out;
        if (flags & FlagURL) {
            PathProcessorW::getFilenameFromURL(out, target.c_str(), 0);
            // An address without a file name, such as one ending in a slash, is shown whole
            // instead of as an empty cell.
            if (out.length == 0) out = target;
            // A text of 81 characters is cut to 77 and gets three dots, which makes 80 again; one
            // of exactly 80 stays whole.
            if (out.length > FilePartLimit) {
                out.setStringAndStringLength(out.c_str(), static_cast<long long>(FilePartLimit - 3));
                out << u"...";
            }
        } else {
            PathProcessorW::getFilenameFromPath(out, target.c_str(), false);
        }
    } else if (bit & 0x4) {
        getFlagsString(out, false);
    } else if (bit & 0x8) {
        // A negative error count means that the target has no results yet, so the summary stays
        // blank instead of showing zeros.
        if (isDocument() || errorCount < 0) return out;
        // Counts are held between 0 and 99. With 3 errors, 120 warnings, no bad links and a
        // misspelling count of -1 the text is "03e,99w,00b,00m".
        auto capped = [](long long n) { return static_cast<int>(n > SummaryCap ? SummaryCap : (n < 0 ? 0 : n)); };
        out.setString(KyWide::format(u"%02de,%02dw,%02db,%02dm", capped(errorCount), capped(warningCount),
                                     capped(badLinkCount), capped(misspellingCount))
                          .c_str());
    } else if (bit & 0x50) {
        getFullTarget(out);
    } else if (bit & 0x20) {
        getFileFolder(out);
    } else if (bit & 0x80) {
        if (fiecptr && fiecptr->agent) out = *fiecptr->agent;
    } else if (bit & 0x100) {
        if (fiecptr) out.setString(fiecptr->getUsername());
    } else if (bit & 0x200) {
        if (fiecptr) out.setString(fiecptr->getPassword());
    } else if (bit & 0x800) {
        if (flLimitTo) out = *flLimitTo;
    } else if (bit & 0x1000) {
        throw Exception(KyErr::text(KyErr::BatchTargetNoSuchText));
    } else if (bit & 0x2000) {
        out << u"target: \"" << target << u"\", flags: " << KyWide::format(u"%u", flags).c_str() << u", flags2: "
            << KyWide::format(u"%u", flags2).c_str();
    } else if (bit & 0x4000) {
        if (fiecptr) out = fiecptr->acceptLanguage;
    } else if (bit & 0x2) {
        if (!isDocument()) out.setString((flags & FlagProcess) ? u"Yes" : u"No");
    }
    return out;
}

// The first matching bit wins and an unknown one gives -1. Bits 0x8 and 0x40 differ on bad links:
// with no errors, no warnings and 2 bad links, 0x8 answers 1 and 0x40 answers 0. Counts of -1 pass
// as zero in both, so a target without results also answers 1.
long long BatchWizTargetClass::getInteger(unsigned int bit)
{
    if (bit & 0x1) return getExtra().getImageIndex();
    if (bit & 0x2) return errorCount > 0;
    if (bit & 0x4) return warningCount > 0;
    if (bit & 0x8) return errorCount <= 0 && warningCount <= 0;
    if (bit & 0x10) return -1;
    if (bit & 0x20) return badLinkCount > 0;
    if (bit & 0x40) return errorCount > 0 ? 0 : (warningCount <= 0 && badLinkCount <= 0 ? 1 : 0);
    if (bit & 0x80) return fiecptr && (fiecptr->flags & fileinfoextraclass::FlagCredentials) ? 1 : 0;
    if (bit & 0x100) return flDepthLimit;
    return -1;
}

void BatchWizTargetClass::setString(const char16_t* text, unsigned int bit)
{
    // Null is ignored except for 0x10, where it clears the limit text, and 0x20, which throws
    // whatever the text is.
    if (!text && !(bit & 0x30)) return;
    if (bit & 0x1) {
        // Compared before the text is replaced, since the image only has to be asked for again
        // when the target really changes.
        if (extra && KyWide::cmp(target.c_str(), text) != 0) extra->imageIndexKnown = false;
        target.setString(text);
        // The cached folder was cut from the old text; if it stayed, folderPart would go on
        // returning the old folder and sorting would use it.
        delete folderCache;
        folderCache = nullptr;
        if (fiecptr) fiecptr->url.setString(text);
    } else if (bit & 0x2) {
        if (fiecptr) fiecptr->setAgent(text);
    } else if (bit & 0x4) {
        if (fiecptr) fiecptr->setUsername(text);
    } else if (bit & 0x8) {
        if (fiecptr) fiecptr->setPassword(text);
    } else if (bit & 0x10) {
        setFLLimitTo(text);
    } else if (bit & 0x20) {
        throw Exception(KyErr::text(KyErr::BatchTargetNoSuchSetter));
    } else if (bit & 0x40) {
        // An empty text records no problem and does not create the error store.
        if (*text) {
            if (!errors) errors = new ErrorStore2;
            errors->add(KyErr::BatchTargetProblem, text);
        }
    } else if (bit & 0x80) {
        if (fiecptr) fiecptr->acceptLanguage.setString(text);
    }
}

void BatchWizTargetClass::setInteger(BatchWizTargetList* list, long long value, unsigned int bit)
{
    // Replaces the whole flag word, so the caller has to pass the bits it wants to keep. The list
    // is marked unsaved only on a real change, and the row is redrawn only when the exclusive-or
    // shows that FlagProcess itself flipped.
    if (bit & 0x1) {
        const uint32_t old = flags;
        flags = static_cast<uint32_t>(value);
        if (list && old != flags) list->setSaved(false);
        if (((old ^ flags) & FlagProcess) && extra && extra->item && extra->view)
            extra->view->updateListView(*this, KyBatchTargetListView::RefreshProcess);
    } else if (bit & 0x2) {
        if (fiecptr) {
            if (value)
                fiecptr->flags |= fileinfoextraclass::FlagCredentials;
            else
                fiecptr->flags &= ~fileinfoextraclass::FlagCredentials;
        }
    } else if (bit & 0x4) {
        // Every value below -1 is stored as -1, so setting -5 over -1 is no change and leaves the
        // list's saved state alone.
        const long long limit = value < -1 ? -1 : value;
        if (list && limit != flDepthLimit) list->setSaved(false);
        flDepthLimit = limit;
    }
}

// Returns whether any of the bits was set before the call. Unlike setInteger, it neither marks a
// list unsaved nor refreshes the row, so that is left to the caller.
bool BatchWizTargetClass::setTargetFlag(uint32_t bits, bool on, unsigned int options)
{
    const bool was = (flags & bits) != 0;
    if (!on) {
        flags &= ~bits;
        return was;
    }
    flags |= bits;
    // The default limit is filled in only when FlagFollowLinks is passed alone, option 1 is given
    // and no limit text exists. A limit already chosen is kept.
    if (bits == FlagFollowLinks && (options & 1) && (!flLimitTo || flLimitTo->length == 0)) {
        StrStore limit;
        if (getDefaultLimitToText(limit, nullptr).length > 0) setFLLimitTo(limit.c_str());
    }
    return was;
}

void BatchWizTargetClass::setFLLimitTo(const char16_t* text)
{
    flLimitTo = pooled(mfllimitto, text);
}

// ---- names ----

StrStore& BatchWizTargetClass::getFullTarget(StrStore& out) const
{
    out = target;
    if (isDocument() && out.length == 0) out.setString(u"[Untitled]");
    return out;
}

StrStore& BatchWizTargetClass::getShownTarget(StrStore& out) const
{
    getFullTarget(out);
    // A page reached through redirects is the page at their end: the report names what it
    // validated, as it does when the run meets that address itself. A failed one keeps the
    // address the run was given, the one a user can look for in the pages.
    if ((flags & FlagURL) && !(flags2 & Flag2StepFailed) && fiecptr
        && (fiecptr->flags & fileinfoextraclass::FlagRedirected) && fiecptr->redirectLocation.length > 0) {
        out = fiecptr->redirectLocation;
        // The shown name is that of the page, so a fragment in the redirect address is dropped.
        out.chopAnchor(nullptr);
    }
    // Only web addresses are decoded; a percent sign in a file path is an ordinary character of
    // the name.
    if (!(flags & FlagURL) || !KyWide::chr(out.c_str(), u'%')) return out;
    // An escaped separator or percent sign would read as another address once decoded.
    for (const char16_t* kept : {u"%2f", u"%2F", u"%3f", u"%3F", u"%23", u"%25"})
        if (KyWide::str(out.c_str(), kept)) return out;
    // Decoding works on a copy, so each early return below leaves the address as written.
    // "caf%C3%A9.html" is shown as "café.html", while "a%2Fb.html" was already returned undecoded
    // above.
    StrStore decoded(out);
    if (decoded.percentDecode_utf8(StrStore::PercentDecodeKeepPlus | StrStore::PercentDecodeStrict) <= 0) return out;
    // Escapes that are not UTF-8 (decoded as U+FFFD) or stand for control characters stay as written.
    for (size_t i = 0; i < decoded.length; ++i)
        if (const char16_t c = decoded.c_str()[i]; c < 0x20 || c == 0x7f || c == 0xfffd) return out;
    out = decoded;
    return out;
}

// Differs from getShownTarget in that a failed step does not matter and neither fragment nor
// escapes are touched. The result refers to a string inside the target or its web origin, so it is
// valid only until that string changes.
const StrStore& BatchWizTargetClass::getFullTarget_WithRedirect() const
{
    if (fiecptr && fiecptr->redirectLocation.length > 0) return fiecptr->redirectLocation;
    return target;
}

// Cuts the target after its last separator and keeps the result: "/docs/a/b.html" gives
// "/docs/a/", and a text without a separator gives an empty folder. The reference is good until
// setString replaces the target.
const StrStore& BatchWizTargetClass::folderPart() const
{
    if (!folderCache) {
        folderCache = new StrStore(target);
        size_t end = folderCache->length;
        while (end > 0 && !PathProcessorW::isSeparatorOf(folderCache->c_str(), folderCache->c_str()[end - 1]))
            --end;
        folderCache->setStringAndStringLength(folderCache->c_str(), static_cast<long long>(end));
    }
    return *folderCache;
}

StrStore& BatchWizTargetClass::getFileFolder(StrStore& out) const
{
    out.setString(u"");
    if (!isDocument()) out = folderPart();
    return out;
}

// The short form strings letters together: a folder with subfolders that follows links gives
// "DIL", a URL with POST data gives "UO". FlagSubfolders shows only together with FlagFolder, and
// the POST and password marks only on a URL.
StrStore& BatchWizTargetClass::getFlagsString(StrStore& out, bool longForm) const
{
    out.setString(u"");
    if (isDocument()) return out;
    const bool post = fiecptr && fiecptr->sendStream;
    const bool password = fiecptr && (fiecptr->flags & fileinfoextraclass::FlagCredentials);
    auto item = [&](const char16_t* longText, const char16_t* letter) {
        if (longForm)
            out.append_WithComma(StrStore(longText));
        else
            out << letter;
    };
    if (flags & FlagFile) item(u"File", u"F");
    if (flags & FlagFolder) {
        if (longForm)
            item((flags & FlagSubfolders) ? u"Folder + Subfolders" : u"Folder", u"");
        else
            out << ((flags & FlagSubfolders) ? u"DI" : u"D");
    }
    if (flags & FlagURL) {
        item(u"URL", u"U");
        if (post) item(u"POST", u"O");
        if (password) item(u"Password", u"P");
    }
    if (flags & FlagFollowLinks) item(u"Follow Links", u"L");
    if (flags & FlagNeverValidate) item(u"Never Validate", u"N");
    return out;
}

void BatchWizTargetClass::appendParentInfo(StrStore& out) const
{
    if (!parent) return;
    if (out.length > 0) out << u" ";
    StrStore full;
    out << u"The original (root) target is \"" << parent->getFullTarget(full) << u"\".";
}

// With a text given, its kind is judged from the text and the disk; with null, the target's own
// text and flags are used. The result is the folder that holds the page or file, or the folder
// itself.
StrStore& BatchWizTargetClass::getDefaultLimitToText(StrStore& out, const char16_t* text) const
{
    out.setString(u"");
    const char16_t* from = text ? text : target.c_str();
    const bool url = text ? isWebAddress(text) : (flags & FlagURL) != 0;
    if (url) {
        KyURL page, folder;
        // Resolving "./" against the page gives its folder: /docs/a.html becomes /docs/ on the
        // same host. An address that cannot be parsed leaves the result empty.
        if (!page.parse(from, nullptr) || !folder.parse(u"./", &page)) return out;
        folder.serialize(out, KyURL::SerializeNoFragment, nullptr);
        // The scheme is replaced by "*", so a page gets the same limit text under http and https.
        // The new text is built in a temporary because its tail is read from out itself.
        if (KyWide::nicmp(out.c_str(), u"https:", 6) == 0)
            out.setString((StrStore(u"*:") << (out.c_str() + 6)).c_str());
        else if (KyWide::nicmp(out.c_str(), u"http:", 5) == 0)
            out.setString((StrStore(u"*:") << (out.c_str() + 5)).c_str());
        return out;
    }
    const bool folder = text ? KyPath::directoryExists(text) : (flags & FlagFolder) != 0;
    out.setString(from);
    if (folder) {
        // The closing separator makes the limit end at the folder's name, so "/docs" becomes
        // "/docs/" and is no prefix of "/docs2/a.html".
        if (out.length > 0 && !PathProcessorW::isSeparatorOf(out.c_str(), out.c_str()[out.length - 1])) out << u"/";
        return out;
    }
    size_t end = out.length;
    while (end > 0 && !PathProcessorW::isSeparatorOf(out.c_str(), out.c_str()[end - 1]))
        --end;
    out.setStringAndStringLength(out.c_str(), static_cast<long long>(end));
    return out;
}

// ---- making and copying ----

BatchWizTargetClass* BatchWizTargetClass::getNewTarget(BatchWizardJobClass* job, const void* data,
                                                       BatchWizTargetClass* parent, unsigned int kind)
{
    // A link takes its limits, flags and web request from the parent, so it cannot be made without
    // one. The caller owns the returned target; on this and the other null return there is nothing
    // to free.
    if ((kind & KindLink) && !parent) return nullptr;
    auto made = std::make_unique<BatchWizTargetClass>(job);
    BatchWizTargetClass& t = *made;
    if (!(kind & KindNoRow)) t.getExtra();
    // For KindWebOrigin data is a fileinfoextraclass and not text, so this pointer may be read
    // only in the branches for the other kinds.
    const char16_t* text = static_cast<const char16_t*>(data);
    // Must run after t.target is set, because the origin takes its address from there. A link
    // passes its parent's origin so that the request settings and referrer carry over; a plain URL
    // starts from a new one.
    auto makeWebOrigin = [&](const fileinfoextraclass* from) {
        auto origin = std::make_unique<fileinfoextraclass>();
        if (from) origin->copyFrom(from, fileinfoextraclass::CopyRequest | fileinfoextraclass::CopyReferrer);
        origin->url = t.target;
        origin->flags |= fileinfoextraclass::FlagQuiet;
        t.setWebOrigin(origin.release());
        t.flags |= FlagURL;
    };
    if (kind & KindLink) {
        t.target.setString(text ? text : u"");
        // Query strings are dropped unless the open list's options keep them.
        const bool dropQuery =
            !BatchWizClass::batch2 || BatchWizClass::batch2->hasOption(batchwizclass2::IgnoreQueryStrings);
        const char16_t* s = t.target.c_str();
        const char16_t* cut = dropQuery ? KyWide::chr(s, u'?') : nullptr;
        // A cut at the question mark already removes a fragment behind it. "a.html?x=1#top"
        // becomes "a.html" when queries are dropped and "a.html?x=1" when they are kept.
        if (!cut) cut = KyWide::chr(s, u'#');
        if (cut) t.target.setStringAndStringLength(s, cut - s);
        t.parent = parent;
        t.foundByLink = true;
        t.copyLimits(*parent);
        t.flags |= parent->flags & (FlagFollowLinks | FlagSubfolders);
        // A link that is neither a web address nor a local path gets no kind flag, which gives it
        // rank 0 in the sort order.
        if (isWebAddress(t.target.c_str())) {
            makeWebOrigin(parent->fiecptr);
        } else if (isLocalPath(t.target.c_str())) {
            t.flags |= KyPath::directoryExists(t.target.c_str()) ? FlagFolder : FlagFile;
        }
    } else if (kind & KindProbe) {
        t.target.setString(text ? text : u"");
        t.flags |= KyPath::directoryExists(t.target.c_str()) ? FlagFolder : FlagFile;
    } else if (kind & KindWebOrigin) {
        auto* origin = static_cast<fileinfoextraclass*>(const_cast<void*>(data));
        if (!origin) return nullptr;
        // The target takes over the caller's object here, so the caller must not delete it. The
        // object keeps its full address, while the target text loses the anchor.
        t.setWebOrigin(origin);
        PathProcessorW::getPathMinusAnchor(t.target, origin->url.c_str());
        t.flags |= FlagURL;
    } else if ((kind & (KindFile | KindFolder | KindURL)) && text) {
        t.target.setString(text);
        if (kind & KindFile)
            t.flags |= FlagFile;
        else if (kind & KindFolder)
            t.flags |= FlagFolder | ((kind & KindSubfolders) ? FlagSubfolders : 0);
        else
            makeWebOrigin(nullptr);
    }
    // Comes last because the default is worked out from the target text and the kind flags set
    // above.
    if (kind & KindDefaultLimitTo) {
        StrStore limit;
        t.setFLLimitTo(t.getDefaultLimitToText(limit, nullptr).c_str());
    }
    return made.release();
}

// Copies the pointers to the limit texts, not the texts. Both targets can share them because the
// strings belong to the static pools.
void BatchWizTargetClass::copyLimits(const BatchWizTargetClass& source)
{
    daysLimit = source.daysLimit;
    flDepthLimit = source.flDepthLimit;
    flLimitTo = source.flLimitTo;
    flExtensions = source.flExtensions;
    flExtensionsNoFollow = source.flExtensionsNoFollow;
    flMimeTypes = source.flMimeTypes;
}

// Copies text, flags, limits and counts, and makes source the parent. Engine handles and recorded
// errors are not copied, so each handle still has one target that frees it. Bit 0x10 leaves out
// the row part, and 0x20 normalizes a URL.
BatchWizTargetClass* BatchWizTargetClass::newTargetFrom(BatchWizTargetClass* source, unsigned int bits)
{
    if (!source) return nullptr;
    auto made = std::make_unique<BatchWizTargetClass>(source->job);
    BatchWizTargetClass& t = *made;
    t.target = source->target;
    t.flags = source->flags;
    t.flags2 = source->flags2;
    t.copyLimits(*source);
    t.errorCount = source->errorCount;
    t.warningCount = source->warningCount;
    t.badLinkCount = source->badLinkCount;
    t.linkWarningCount = source->linkWarningCount;
    t.misspellingCount = source->misspellingCount;
    t.repeatedMisspellingCount = source->repeatedMisspellingCount;
    if (source->fiecptr) {
        // The web origin is duplicated, not shared, since setWebOrigin deletes the one it
        // replaces.
        auto origin = std::make_unique<fileinfoextraclass>(*source->fiecptr);
        origin->flags |= fileinfoextraclass::FlagQuiet;
        t.setWebOrigin(origin.release());
    }
    t.parent = source;
    if (!(bits & 0x10) && source->extra) {
        t.extra = new batchwiztargetextraclass(&t);
        *t.extra = *source->extra;
    }
    if ((bits & 0x20) && (t.flags & FlagURL)) {
        StrStore normal;
        // Uses setString so that the origin's address follows the normalized text and a copied
        // image is asked for again if the text changed.
        if (KyURL::serialize(normal, t.target)) t.setString(normal.c_str(), BatchWizTargetClass::StringTarget);
    }
    return made.release();
}

void BatchWizTargetClass::copyFrom2(const BatchWizTargetClass& source, unsigned int bits)
{
    if (bits & 2) copyLimits(source);
    // Adds the source's flags and clears none: a FlagFollowLinks already set here stays even if
    // the source lacks it.
    if (bits & 4) flags |= source.flags & (FlagFollowLinks | FlagSubfolders);
}

bool BatchWizTargetClass::moveTo(BatchWizTargetClass& dest)
{
    bool moved = false;
    // For these counts -1 means not counted, so it must not enter the sum: 3 moved onto -1 gives
    // 3, not 2. A count of 0 moves too and marks the destination as counted. Own counts return to
    // -1, so a second call adds nothing.
    auto countOf = [&](long long& own, long long& theirs) {
        if (own < 0) return;
        theirs = theirs < 0 ? own : theirs + own;
        own = -1;
        moved = true;
    };
    // Link counts start at 0 and have no "not counted" value, so plain addition is right and a
    // zero does not count as moved.
    auto linkCount = [&](long long& own, long long& theirs) {
        if (own <= 0) return;
        theirs += own;
        own = 0;
        moved = true;
    };
    countOf(errorCount, dest.errorCount);
    countOf(warningCount, dest.warningCount);
    countOf(misspellingCount, dest.misspellingCount);
    countOf(repeatedMisspellingCount, dest.repeatedMisspellingCount);
    linkCount(badLinkCount, dest.badLinkCount);
    linkCount(linkWarningCount, dest.linkWarningCount);
    return moved;
}

// Bit 1 clears the results, bit 2 also the progress flags and the failure, bit 4 marks the target
// for processing, and bit 8 clears only FlagStarted. The start values match moveTo: -1 for not
// counted, 0 for links.
void BatchWizTargetClass::reset(unsigned int bits)
{
    if (bits & 3) {
        errorCount = warningCount = misspellingCount = repeatedMisspellingCount = -1;
        badLinkCount = linkWarningCount = linksUnanswered = 0;
    }
    if (bits & 2) {
        flags &= ~(FlagStarted | FlagDownloadStarted);
        flags2 &= ~Flag2StepFailed;
        failure.clear();
    }
    if (bits & 4) flags |= FlagProcess;
    if (bits & 8) flags &= ~FlagStarted;
}

void BatchWizTargetClass::shrink_to_fit()
{
    if (fiecptr) fiecptr->shrink_to_fit();
    if (folderCache) folderCache->shrink_to_fit2();
    targetId.shrink_to_fit2();
    target.shrink_to_fit2();
    if (!QXEIsBound()) return;
    if (jobhandle >= 0) QXESetInteger(jobhandle, QXEJobIntTrimmed, 1);
    if (valresults >= 0) QXESetInteger(valresults, QXEResultIntTrimmed, 1);
}

// ---- order ----

int BatchWizTargetClass::kindRank(uint32_t flags)
{
    if (flags & FlagURL) return 1;
    if (flags & FlagFolder) return 2;
    if (flags & FlagFile) return 3;
    return 0;
}

uint32_t BatchWizTargetClass::kindOfText(const char16_t* text)
{
    if (!text) return FlagFile;
    if (isWebAddress(text)) return FlagURL;
    // A path that does not exist counts as a file, just as null does.
    return KyPath::directoryExists(text) ? FlagFolder : FlagFile;
}

int BatchWizTargetClass::sortFunctionAux(const BatchWizTargetClass* a, const BatchWizTargetClass* b, unsigned int flags)
{
    const int rankA = kindRank(a->flags), rankB = kindRank(b->flags);
    if (rankA != rankB) return rankA - rankB;
    const bool noCase = (flags & 1) != 0;
    // Comparing folders before full paths keeps a folder's files together: "/a/z.txt" sorts before
    // "/a/b/c.txt" because "/a/" comes before "/a/b/", although the full texts compare the other
    // way round.
    if (rankA >= 2) {
        // The folder parts are compared in place: sorting a list compares a lot.
        const char16_t* folderA = a->isDocument() ? u"" : a->folderPart().c_str();
        const char16_t* folderB = b->isDocument() ? u"" : b->folderPart().c_str();
        if (const int c = KyWide::icmp(folderA, folderB)) return sign(c);
        if (const int c = KyWide::icmp(a->target.c_str(), b->target.c_str())) return sign(c);
        // Paths are case-sensitive: texts that differ only in case are two targets.
        return noCase ? 0 : sign(KyWide::cmp(a->target.c_str(), b->target.c_str()));
    }
    const bool url = rankA == 1;
    // URLs are compared with case unless the caller asked otherwise. Targets without a kind ignore
    // case first, and the next line uses case only to break a tie.
    int c = (noCase || !url) ? KyWide::icmp(a->target.c_str(), b->target.c_str())
                             : KyWide::cmp(a->target.c_str(), b->target.c_str());
    if (c == 0 && !url && !noCase) c = KyWide::cmp(a->target.c_str(), b->target.c_str());
    // The same address can be several targets when agent, credentials or POST data differ, so
    // these are compared next. If either side has no web origin, equal addresses count as the same
    // target.
    if (c != 0 || !url || !a->fiecptr || !b->fiecptr) return sign(c);
    const fileinfoextraclass& x = *a->fiecptr;
    const fileinfoextraclass& y = *b->fiecptr;
    if ((c = KyWide::cmp(x.getUserAgent_NonNull().c_str(), y.getUserAgent_NonNull().c_str()))) return sign(c);
    if ((x.flags & fileinfoextraclass::FlagCredentials) && (y.flags & fileinfoextraclass::FlagCredentials)) {
        if ((c = KyWide::cmp(x.getUsername(), y.getUsername()))) return sign(c);
        if ((c = KyWide::cmp(x.getPassword(), y.getPassword()))) return sign(c);
    }
    return sign(KyWide::cmp(textOf(x.sendStream), textOf(y.sendStream)));
}

// Fits the untyped comparison that searchBinary takes. Flags of 0 keep case significant, so names
// that differ only in case are separate entries.
int BatchWizTargetClass::sortFunction(const void* a, const void* b)
{
    return sortFunctionAux(static_cast<const BatchWizTargetClass*>(a), static_cast<const BatchWizTargetClass*>(b), 0);
}

// The list must already be in sortFunction order, or the binary search finds the wrong place. The
// list is marked unsaved after every insertion.
void BatchWizTargetClass::insertSorted(BatchWizTargetList& list, BatchWizTargetClass* target)
{
    // Targets mostly come in order (a sorted list, a folder's sorted entries): after the last one,
    // the target goes at the end without a search.
    const BatchWizTargetClass* last = list.inarray ? list.items[list.inarray - 1] : nullptr;
    // Only a target strictly greater than the last one skips the search; an equal one is still
    // looked up. An empty list has no last entry and also goes through the search.
    const long long found = last && sortFunction(target, last) > 0 ? static_cast<long long>(list.inarray)
                                                                    : list.searchBinary(target, sortFunction);
    // A negative search result, or one past the end, places the target at the end.
    size_t at = found < 0 ? list.inarray : static_cast<size_t>(found);
    if (at > list.inarray) at = list.inarray;
    // Adding first makes room for the shift. With 4 entries and place 1 the list grows to 5, slots
    // 4, 3 and 2 take over slots 3, 2 and 1, and the target lands in slot 1. Going from the end
    // down keeps entries from being overwritten before they are moved.
    list.add(target);
    // Shift the tail one slot up and put the target in its place.
    for (size_t i = list.inarray - 1; i > at; --i)
        list.items[i] = list.items[i - 1];
    list.items[at] = target;
    list.setSaved(false);
}
