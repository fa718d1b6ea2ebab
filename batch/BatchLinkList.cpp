// The run's link records and lists, built from the engine's results, and the engine's link checker
// behind KyBatchLinkChecker.
#include "BatchLinkList.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "BatchLinkChecker.h"
#include "KyURL.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "VarStore.h"

// Builds a page's link list from an engine result, joins such lists into one sorted master and has
// the engine check the links. A record belongs to the list that made it until merge hands it to
// the master; the lists then point at shared records, so an answer read once shows in each page
// using the link, and count is run after that reading. The engine's checker is addressed by link
// text: hand and read must use the same text. Whether it or an installed one serves is decided at
// each call of KyBatchLinkCheckerCurrent.
const char16_t* BatchLinkRecord::getAgent_ForLinkCheck() const
{
    if (!checkVars || !checkVars->isArray()) return nullptr;
    const VarStore* value = checkVars->getVarWithKey(u"useragent");
    return value && value->isString() && value->text ? value->text->c_str() : nullptr;
}

void BatchLinkRecord::setVars_LinkCheck_Move(VarStore* vars)
{
    if (!vars) {
        checkVars.reset();
        return;
    }
    // A fresh store takes over the contents of vars, leaving the caller's object moved from.
    // Others still holding the old shared pointer keep what they had.
    auto value = std::make_shared<VarStore>();
    value->move(*vars);
    checkVars = std::move(value);
}

int BatchLinkRecord::compare(const BatchLinkRecord& a, const BatchLinkRecord& b)
{
    // Link text alone decides, so records that differ just in flags or type are one link to merge,
    // which also relies on this as the order of its records.
    return KyWide::cmp(a.link.c_str(), b.link.c_str());
}

BatchLinkList::~BatchLinkList()
{
    // After merge no entry is marked as owned, so the master's records outlive the list.
    for (BatchLinkLocation& at : entries)
        if (at.owned) delete at.link;
}

BatchLinkRecord& BatchLinkList::add(const StrStore& link, const StrStore& linkType, uint32_t flags, int64_t line,
                                    int64_t column)
{
    auto record = std::make_unique<BatchLinkRecord>();
    record->link = link;
    record->decoded = link;
    record->linkType = linkType;
    record->flags = flags;
    if (KyWide::nicmp(link.c_str(), u"file:", 5) == 0) {
        StrStore path(link);
        if (KyURL::createPathFromUrl(path)) record->localPath = path;
        // The path is the link decoded.
        if (record->hasLocalPath()) record->decoded = record->localPath;
    }
    // The entry is made while the unique_ptr still holds the record, so a push_back that throws
    // does not leak it. Afterwards the list owns it, and the returned reference lasts until the
    // list or a merge deletes it.
    entries.push_back(BatchLinkLocation{record.get(), true, line, column});
    return *record.release();
}

void BatchLinkList::count()
{
    intOptions.assign(OptionCount, 0);
    intOptions[OptionTotal] = static_cast<int64_t>(entries.size());
    // Each link in one count, so that the counts add up to the total.
    for (const BatchLinkLocation& at : entries) {
        // Five entries, of which one has no record, one was not marked for the checker, two are
        // good and one is bad, give total 5, excluded 2, good 2, bad 1. A link used twice on a
        // page has two entries and counts twice.
        if (!at.link) {
            ++intOptions[OptionExcluded];
            continue;
        }
        if (!(at.link->flags & BatchLinkRecord::FlagToChecker)) {
            ++intOptions[OptionExcluded];
            continue;
        }
        switch (at.link->statusType) {
        case BatchLinkRecord::StatusOK: ++intOptions[OptionGood]; break;
        case BatchLinkRecord::StatusBad: ++intOptions[OptionBad]; break;
        case BatchLinkRecord::StatusWarning: ++intOptions[OptionWarnings]; break;
        default: ++intOptions[OptionNotChecked]; break;
        }
    }
}

std::unique_ptr<BatchLinkList> BatchLinkList::fromResults(int64_t results, const StrStore& base)
{
    auto list = std::make_unique<BatchLinkList>();
    if (results < 0 || !QXEIsBound()) return list;
    const int64_t links = QXEGetInteger4EZW(results, QXEVariableIndex, u"links");
    if (links < 0) return list;
    const int64_t types = QXEGetInteger4EZW(results, QXEVariableIndex, u"linkstypes");
    const int64_t lines = QXEGetInteger4EZW(results, QXEVariableIndex, u"links_line");
    const int64_t chars = QXEGetInteger4EZW(results, QXEVariableIndex, u"links_char");
    const int64_t flagsVar = QXEGetInteger4EZW(results, QXEVariableIndex, u"links_flags");
    // Has to come before the loop, in which QXEAbsoluteLink makes links absolute.
    if (base.length) QXESetStringW(results, QXEResultTextLinkBase, base.c_str());
    const int64_t n = QXEGetInteger2EZ(results, QXEVariableLength, links);
    const auto integer = [&](int64_t variable, int64_t j) -> int64_t {
        return variable < 0 ? 0 : QXEGetInteger7EZ(results, QXEVariableInteger, variable, j);
    };
    list->entries.reserve(n > 0 ? static_cast<size_t>(n) : 0);
    // The columns are parallel, with j as the common index, so an empty link is passed over
    // without shifting the rest. A missing line, character or flags column reads as 0.
    for (int64_t j = 0; j < n; ++j) {
        const char16_t* text = QXEGetString4W(results, QXEVariableText, links, j);
        if (!text || !*text) continue;
        uint32_t flags = static_cast<uint32_t>(std::max<int64_t>(integer(flagsVar, j), 0));
        // The engine's own mark is rel="nofollow", which the record keeps in a bit of its own.
        if (flags & QXELinkMarked) flags = (flags & ~uint32_t(QXELinkMarked)) | BatchLinkRecord::FlagNoFollow;
        StrStore link;
        if (flags & BatchLinkRecord::FlagNoAddress) {
            link.setString(text);
        } else {
            const char16_t* absolute = QXEGetString8W(results, QXEAbsoluteLink, text);
            link.setString(absolute && *absolute ? absolute : text);
        }
        const char16_t* type = types >= 0 ? QXEGetString4W(results, QXEVariableText, types, j) : nullptr;
        list->add(link, StrStore(type ? type : u""), flags, std::max<int64_t>(integer(lines, j), 0),
                  std::max<int64_t>(integer(chars, j), 0));
    }
    return list;
}

namespace {

// The engine's kind bits of a link, each of which asks for a media type.
constexpr uint32_t LinkKindFlags = QXELinkScript | QXELinkStyleSheet | QXELinkImage | QXELinkAudio | QXELinkVideo
                               | QXELinkXml | QXELinkPng | QXELinkFont | QXELinkJson;

}  // namespace

void BatchMasterLinks::merge(BatchLinkList& list)
{
    const auto less = [](const std::unique_ptr<BatchLinkRecord>& a, const BatchLinkRecord* b) {
        return BatchLinkRecord::compare(*a, *b) < 0;
    };
    for (BatchLinkLocation& at : list.entries) {
        const bool owned = at.owned;
        // Cleared in advance: an owned record is either deleted as a duplicate or passed to the
        // master below, and the list must not delete it again.
        at.owned = false;
        if (!at.link) continue;
        // Needs records sorted by compare, and the insertion below keeps them so. With a and c in
        // the master, a list of b and c puts b between them, deletes its own c and points that
        // entry at the master's.
        auto found = std::lower_bound(records.begin(), records.end(), at.link, less);
        if (found != records.end() && BatchLinkRecord::compare(**found, *at.link) == 0) {
            if (found->get() == at.link) continue;
            // One record for every use of the link: the kinds it is used as go with it.
            (*found)->flags |= at.link->flags & LinkKindFlags;
            if (owned) delete at.link;
            at.link = found->get();
        } else if (owned) {
            records.emplace(found, at.link);
        }
        // A record the list does not own is the master's already.
    }
}

// ---- the engine's link checker ----

namespace {

class EngineLinkChecker final : public KyBatchLinkChecker {
public:
    void hand(BatchLinkRecord& link) override
    {
        if (!QXEIsBound()) return;
        // The engine keys its cache by the text handed over and holds a new link until its caller
        // has given its texts; a run gives none, so it lets the link go at once.
        const int64_t index = QXESetString3W(QXEGlobalTextAddLink, link.link.c_str());
        if (index < 0) return;
        // The agent is set while the engine still holds the link; clearing the hold on the next
        // line lets the link go.
        if (const char16_t* agent = link.getAgent_ForLinkCheck()) QXESetString7W(QXELinkAgent, index, agent);
        QXESetFlag6(QXELinkFlags, index, QXELinkFlagHeld, 0);
    }
    void start(int64_t configuration) override
    {
        if (!QXEIsBound() || QXEGetInteger3EZ(QXEGlobalIntLinkThreads) > 0) return;
        const int64_t handle = getNewHandle(NewHandleJob);
        if (handle < 0) return;
        int64_t results = -1;
        if (::setInteger(handle, QXEJobIntType, QXEJobTypeLinkCheck) >= 0) results = QXERunJob(0, configuration, handle, 0);
        // Cleared at this point, so a start that returned early keeps the notes of the one before.
        notes.clear();
        if (results >= 0) {
            const int64_t messages = QXEGetIntegerEZ(results, QXEResultIntMessages);
            for (int64_t i = 1; i <= messages; ++i)
                if (const char16_t* text = QXEGetString2W(results, QXEMessageText, i)) notes.emplace_back(text);
            QXEFreeHandle(results, 0);
        }
        QXEFreeHandle(handle, 0);
    }
    std::vector<std::u16string> startNotes() override { return notes; }
    int32_t activeThreads() override { return QXEIsBound() ? QXEGetInteger3EZ(QXEGlobalIntLinkThreads) : 0; }
    int32_t linksToCheck() override { return QXEIsBound() ? QXEGetInteger3EZ(QXEGlobalIntLinksToCheck) : 0; }
    int32_t linksChecked() override { return QXEIsBound() ? QXEGetInteger3EZ(QXEGlobalIntLinksChecked) : 0; }
    void stop() override
    {
        if (QXEIsBound()) QXESetFlag2(QXEGroupGlobalWords, QXEControlStopLinks, 1);
    }
    bool forget() override
    {
        // As the Links tab's "Clear (Reset) Link Cache" does.
        return !QXEIsBound() || QXESetInteger3(QXEGlobalIntLinksToCheck, 0) >= 0;
    }
    void read(BatchLinkRecord& link) override
    {
        if (!QXEIsBound()) return;
        int64_t type = -1;
        // An answer outside 1 to 4, or none, leaves texts and figures as they are; a link not
        // marked for the checker keeps its status too.
        if (QXEGetInteger5W(QXELinkStatusType, link.link.c_str(), &type) < 0 || type < 1 || type > 4) {
            if (link.flags & BatchLinkRecord::FlagToChecker) link.statusType = BatchLinkRecord::StatusNotChecked;
            return;
        }
        link.statusType = static_cast<int32_t>(type);
        const auto text = [&](StrStore& into, int32_t id) {
            const char16_t* value = QXEGetString5W(id, link.link.c_str());
            into.setString(value ? value : u"");
        };
        text(link.statusText, QXELinkStatusText);
        text(link.comment, QXELinkComment);
        text(link.contentType, QXELinkContentType);
        int64_t bytes = 0;
        if (QXEGetInteger5W(QXELinkByteCount, link.link.c_str(), &bytes) >= 0 && bytes > 0)
            link.byteCount = static_cast<uint64_t>(bytes);
        int64_t ms = -1;
        if (QXEGetInteger5W(QXELinkResponseMs, link.link.c_str(), &ms) >= 0 && ms >= 0) link.responseMs = ms;
    }

private:
    std::vector<std::u16string> notes;
};

std::atomic<KyBatchLinkChecker*> installed{nullptr};

}  // namespace

KyBatchLinkChecker& KyBatchLinkCheckerCurrent()
{
    // Made on the first call and kept from then on, so the notes of a start are still there when
    // startNotes is asked later.
    static EngineLinkChecker engine;
    KyBatchLinkChecker* checker = installed.load();
    return checker ? *checker : engine;
}

void KySetBatchLinkChecker(KyBatchLinkChecker* checker)
{
    // The checker is not owned: whoever installs one keeps it alive and puts null back before
    // destroying it.
    installed.store(checker);
}
