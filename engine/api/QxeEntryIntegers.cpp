// The entry points of the engine: integers by id.
#include "QxeEngine.h"

#include "QxeEntryHelpers.h"

#include "QxeDialogs.h"
#include "QxeFiles.h"
#include "QxeHelp.h"
#include "QxeImpl.h"
#include "QxeHelpTables.h"
#include "QxeLinkCheck.h"
#include "QxePathMapping.h"
#include "QxeProfiles.h"
#include "QxeText.h"

#include <tidy/tidy.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <set>

namespace qxe {

// ---------------------------------------------------------------------------------------------
// Integers

int64_t impl_QXEGetIntegerEZ(int64_t handle, int32_t id)
{
    // The handle's kind is found first and decides which group of ids is accepted. An unknown
    // handle gives QXEFailBadHandle, while a live handle with an id from another kind's group
    // falls through every branch to QXEFailBadId at the end.
    const auto kind = handles().kind(handle);
    if (!kind)
        return QXEFailBadHandle;
    if (*kind == Kind::Config && entry::inGroup(id, QXEGroupConfigIntegers)) {
        // The mode count belongs to the engine, not to a configuration, so it is answered without
        // the lock and ahead of the stored integers.
        if (id == QXEConfigIntModeCount)
            return modeCount();
        // The kind test and this lookup are two separate steps, and another thread may close the
        // handle between them, so the pointer is tested again. From here on the shared pointer
        // keeps the object alive while its lock is held.
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        return c->s.integer(id, 0);
    }
    if (*kind == Kind::Job && entry::inGroup(id, QXEGroupJobIntegers)) {
        auto j = handles().job(handle);
        if (!j)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(j->m);
        // A job whose type was never set reads as a validation job, and its other unset integers
        // read as 0.
        return j->d.integer(id, id == QXEJobIntType ? int64_t(QXEJobTypeValidate) : 0);
    }
    if (*kind == Kind::Result && entry::inGroup(id, QXEGroupResultIntegers)) {
        auto rp = handles().result(handle);
        if (!rp)
            return QXEFailBadHandle;
        Result& r = *rp;
        // Even these reads need the lock: outputOf and structureOf require the caller to hold it,
        // and tagsOf counts the tags on its first call and stores them in the result.
        std::lock_guard<std::mutex> lock(r.m);
        switch (id) {
        case QXEResultIntErrors: return r.counts[QXETypeError];
        case QXEResultIntWarnings: return r.counts[QXETypeWarning];
        case QXEResultIntLines: return int64_t(outputOf(r).size());
        case QXEResultIntMessages: return int64_t(r.messages.size());
        case QXEResultIntStructureLines: return int64_t(structureOf(r).size());
        case QXEResultIntTagEntries: return int64_t(entry::tagsOf(r).size());
        case QXEResultIntTypeMessages: return r.counts[QXETypeMessage];
        case QXEResultIntComments: return r.counts[QXETypeComment];
        case QXEResultIntWordsChecked: return r.spellWords;
        case QXEResultIntWordsRefused: return r.spellMisses;
        case QXEResultIntCodePage: return r.codePage;
        case QXEResultIntByteOrderMark: return r.bom;
        // The remaining ids of the group are whatever impl_QXESetInteger stored. The lookup uses
        // find rather than the index operator, so that reading an unset id gives 0 without adding
        // an entry.
        default: {
            auto it = r.ints.find(id);
            return it == r.ints.end() ? 0 : it->second;
        }
        }
    }
    return QXEFailBadId;
}

// Stores one integer on a configuration, job or result, with the same choice by kind and group as
// impl_QXEGetIntegerEZ. Values are checked before the object is looked up or locked, so a refused
// call changes nothing.
int32_t impl_QXESetInteger(int64_t handle, int32_t id, int32_t value)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return QXEFailBadHandle;
    if (*kind == Kind::Config && entry::inGroup(id, QXEGroupConfigIntegers)) {
        if (id == QXEConfigIntModeCount)
            return QXEFailBadId;  // the modes are the engine's
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        c->s.ints[id] = value;
        // The modified mark is what makes QXEConfigOpExitCheck write the configuration to its
        // file.
        c->modified = true;
        return 0;
    }
    if (*kind == Kind::Job && entry::inGroup(id, QXEGroupJobIntegers)) {
        // Three job integers take only certain values: a type from knownJobType, one of the two
        // sources, and a mode from 0 to modeCount() - 1. Other ids of the group are stored as they
        // are given.
        if (id == QXEJobIntType && !entry::knownJobType(value))
            return QXEFailBadId;
        if (id == QXEJobIntSource && value != QXESourceFile && value != QXESourceMemory)
            return QXEFailBadId;
        if (id == QXEJobIntMode && (value < 0 || value >= modeCount()))
            return QXEFailBadId;
        auto j = handles().job(handle);
        if (!j)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(j->m);
        j->d.ints[id] = value;
        return 0;
    }
    if (*kind == Kind::Result && entry::inGroup(id, QXEGroupResultIntegers)) {
        // These ids are answered by impl_QXEGetIntegerEZ from the result's own data before it
        // looks at the stored integers, so a value stored under one could never be read back. The
        // set has to match the cases of that switch: a new computed case there needs its id here
        // too.
        static const std::set<int32_t> computed = {
            QXEResultIntErrors,     QXEResultIntWarnings,       QXEResultIntLines,        QXEResultIntMessages,
            QXEResultIntStructureLines, QXEResultIntTagEntries, QXEResultIntTypeMessages, QXEResultIntComments,
            QXEResultIntWordsChecked, QXEResultIntWordsRefused, QXEResultIntCodePage,    QXEResultIntByteOrderMark};
        if (computed.count(id))
            return QXEFailBadId;
        auto r = handles().result(handle);
        if (!r)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        r->ints[id] = value;
        return 0;
    }
    return QXEFailBadId;
}

// The meaning of index depends on the id. Messages are numbered from 1, while tags, variables and
// outline places are numbered from 0. For a configuration it is no position at all but a message
// id, used as the key of a map.
int64_t impl_QXEGetInteger2EZ(int64_t handle, int32_t id, int64_t index)
{
    // A result first, in one lookup: its messages are read one field at a time, ten thousands of calls.
    std::shared_ptr<Result> keep;
    // The variable keep stays in scope until the return, so a reference the lookup leaves in it
    // lasts as long as rp is used.
    Result* rp = handles().resultForCall(handle, keep);
    if (!rp) {
        const auto kind = handles().kind(handle);
        // A handle that is still of the result kind although the lookup gave nothing counts as a
        // bad handle, not as a bad id.
        if (!kind || *kind == Kind::Result)
            return QXEFailBadHandle;
        if (*kind != Kind::Config || (id != QXEConfigMessageType && id != QXEConfigMessageEnabled))
            return QXEFailBadId;
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        // Only messages that were given a setting have an entry. One without reads as
        // QXETypeDefault for its type and as 1, enabled, for its switch.
        const auto& map = id == QXEConfigMessageType ? c->s.typeOverride : c->s.idEnabled;
        auto it = map.find(int32_t(index));
        return it == map.end() ? (id == QXEConfigMessageType ? int64_t(QXETypeDefault) : 1) : it->second;
    }
    Result& r = *rp;
    switch (id) {
    case QXEMessageType: case QXEMessageLine: case QXEMessageCharacter: case QXEMessageSpan:
    case QXEMessageFlags: case QXEMessageId: case QXEMessageRepeats: case QXEMessageEndLine:
    case QXEMessageEndCharacter: {
        // Without the result's lock: see messageLine.
        const Message* m = entry::messageAt(r, index);
        // With three messages, indexes 1 to 3 find one, and 0 and 4 give QXEFailBadId.
        if (!m)
            return QXEFailBadId;
        switch (id) {
        case QXEMessageType: return m->type;
        case QXEMessageLine: return entry::messageLine(*m);
        case QXEMessageCharacter: return m->character;
        case QXEMessageSpan: return m->span;
        case QXEMessageFlags: return m->flags;
        case QXEMessageId: return m->id;
        case QXEMessageEndLine: return m->endLine;
        case QXEMessageEndCharacter: return m->endCharacter;
        default: return 0;  // QXEMessageRepeats: each message is reported once, never repeated
        }
    }
    default:
        break;
    }
    // Everything below takes the lock, unlike the message fields above, because tagsOf may fill
    // the result's tag list during the call.
    std::lock_guard<std::mutex> lock(r.m);
    switch (id) {
    case QXETagStarts: case QXETagEnds: case QXETagUses: {
        const auto& tags = entry::tagsOf(r);
        // The index counts from 0 here: with two tag entries, 0 and 1 are answered and 2 is
        // refused.
        if (index < 0 || index >= int64_t(tags.size()))
            return QXEFailBadId;
        const TagCount& t = tags[size_t(index)];
        return id == QXETagStarts ? t.start : id == QXETagEnds ? t.end : t.uses;
    }
    case QXEVariableLength:
        if (index < 0 || index >= int64_t(r.variables.size()))
            return QXEFailBadId;
        return int64_t(r.variables[size_t(index)].size());
    case QXEResultChangedValues:
        return r.changedValues;
    case QXEStructureSourceLine: case QXEStructureSourceColumn: {
        // Outline line i is element i of the walk.
        if (index < 0 || index >= int64_t(r.outlinePlaces.size()))
            return QXEFailBadId;
        const Result::Place& p = r.outlinePlaces[size_t(index)];
        return id == QXEStructureSourceLine ? p.line : p.character;
    }
    default:
        return QXEFailBadId;
    }
}

int32_t impl_QXESetInteger2(int64_t handle, int32_t id, int64_t index, int32_t value)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return QXEFailBadHandle;
    if (*kind == Kind::Config && (id == QXEConfigMessageType || id == QXEConfigMessageEnabled)) {
        // The range test relies on QXETypeError being the lowest type value and QXETypeDefault the
        // highest.
        if (id == QXEConfigMessageType && (value < QXETypeError || value > QXETypeDefault))
            return QXEFailBadId;
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        // Both maps are keyed by message id. Setting QXETypeDefault stores an entry instead of
        // removing one, which reads back the same as having none.
        std::lock_guard<std::mutex> lock(c->m);
        (id == QXEConfigMessageType ? c->s.typeOverride : c->s.idEnabled)[int32_t(index)] = value;
        c->modified = true;
        return 0;
    }
    if (*kind == Kind::Result && id == QXEMessageLine) {
        auto r = handles().result(handle);
        if (!r)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        if (index < 1 || index > int64_t(r->messages.size()))
            return QXEFailBadId;
        // impl_QXEGetInteger2EZ reads the line without this lock, so the store must be atomic, as
        // the load in messageLine is. Relaxed order is enough because no other field is published
        // through the line.
        std::atomic_ref<int64_t>(r->messages[size_t(index - 1)].line).store(value, std::memory_order_relaxed);
        // The XML and CSV forms kept in the result would still hold the old line number, so both
        // are dropped.
        r->xml.reset();
        r->csv.reset();
        return 0;
    }
    return QXEFailBadId;
}

// The return value tells only whether the id is known, and the count goes through out. A null out
// is accepted and still gives 0.
int32_t impl_QXEGetInteger3(int32_t id, int32_t* out)
{
    if (id != QXEGlobalIntLinksToCheck && id != QXEGlobalIntLinksChecked)
        return QXEFailBadId;
    if (out)
        *out = id == QXEGlobalIntLinksToCheck ? linkTotal() : linkChecked();
    return 0;
}

int32_t impl_QXEGetInteger3EZ(int32_t id)
{
    Globals& g = globals();
    switch (id) {
    case QXEGlobalIntVersion: {
        // A version override of 0 means that none is set, and EngineVersion, 220300, is given.
        const int32_t v = g.versionOverride.load();
        return v ? v : EngineVersion;
    }
    case QXEGlobalIntLinksToCheck:
        return linkTotal();
    case QXEGlobalIntLinksChecked:
        return linkChecked();
    case QXEGlobalIntLinkThreads:
        return linkActiveThreads();
    // The answers for these ids are fixed, so the stored integers are not consulted.
    case QXEGlobalIntBeforeRequests: case QXEGlobalIntHelpCookie: case QXEGlobalIntCommandFileStart:
    case QXEGlobalIntCommandFileEnd:
        return 0;
    case QXEGlobalIntHttps:
        return 1;
    case QXEGlobalIntDayNumber:
        return entry::dayNumberToday();
    default:
        // The group is tested only here, after the ids with answers of their own. An id inside the
        // group that was never set reads as 0.
        if (!entry::inGroup(id, QXEGroupGlobalIntegers))
            return QXEFailBadId;
        std::lock_guard<std::mutex> lock(g.m);
        auto it = g.ints.find(id);
        return it == g.ints.end() ? 0 : int32_t(it->second);
    }
}

int32_t impl_QXESetInteger3(int32_t id, int64_t value)
{
    if (id == QXEGlobalIntLinksToCheck)   // 0 resets the link cache; nothing else is taken
        return value == 0 ? linkResetCache() : QXEFailBadId;
    // The ids named here are worked out by impl_QXEGetInteger3EZ on each call, so storing a value
    // for them is refused.
    if (!entry::inGroup(id, QXEGroupGlobalIntegers) || id == QXEGlobalIntVersion || id == QXEGlobalIntLinkThreads ||
        id == QXEGlobalIntDayNumber || id == QXEGlobalIntLinksChecked)
        return QXEFailBadId;
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.m);
    g.ints[id] = value;
    return 0;
}

int64_t impl_QXEGetInteger4EZW(int64_t handle, int32_t id, const char16_t* name)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return QXEFailBadHandle;
    const std::u16string_view n = view(name);
    if (id == QXEVariableIndex && *kind == Kind::Result) {
        auto r = handles().result(handle);
        if (!r)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        // The index counts from 0 and is negative when the result has no variable of that name. It
        // is the number that QXEVariableLength and impl_QXEGetInteger7EZ expect.
        return r->variableIndex(n);
    }
    // These questions are asked through a configuration handle, but only QXENameTextEnabled reads
    // the configuration. The others are answered from the engine's tables, so the lock is taken in
    // that one case alone.
    if (id >= QXENameQueryFirst && id <= QXENameQueryLast && *kind == Kind::Config) {
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        switch (id) {
        // Being known is tested as well as not being void, since an unknown name is not a void
        // element either and would otherwise seem to have an end tag. So div gives 1, while br and
        // an unknown name give 0.
        case QXENameHasEndTag: return (isKnownElement(n) && !isVoidElement(n)) ? 1 : 0;
        case QXENameTextEnabled: {
            std::lock_guard<std::mutex> lock(c->m);
            // The set holds the names that are switched off, so a name never mentioned counts as
            // enabled.
            return c->s.disabledTexts.count(lowerAsciiCopy(n)) ? 0 : 1;
        }
        case QXENameKnownElement: return isKnownElement(n) ? 1 : 0;
        case QXENameModeIndex: return modeIndex(n);
        case QXENameCssProperty: return helpDescription(HelpKind::CssProperty, n) ? 1 : 0;
        case QXENameBeforeColon: return helpDescription(HelpKind::MediaFeature, n) ? 1 : 0;
        case QXENameFunction:
            // What stands before a parenthesis may be a function, a pseudo-class such as nth-child
            // or a pseudo-element, so the three tables are tried in turn.
            return helpDescription(HelpKind::CssFunction, n) || helpDescription(HelpKind::PseudoClass, n) ||
                           helpDescription(HelpKind::PseudoElement, n)
                       ? 1
                       : 0;
        // Taking the first five characters is valid for shorter names too: "role" is compared
        // whole, does not match, and gives 0.
        case QXENameAriaAttribute:
            // "aria-" names only: the table also describes the role attribute.
            return lowerAsciiCopy(n.substr(0, 5)) == u"aria-" && helpDescription(HelpKind::AriaAttribute, n) ? 1 : 0;
        // An id within the range but without a case of its own answers 0, not a failure.
        default: return 0;
        }
    }
    return QXEFailBadId;
}

int32_t impl_QXESetInteger4W(int64_t handle, int32_t id, const char16_t* name, int32_t value)
{
    auto c = handles().config(handle);
    if (!c)
        return QXEFailBadHandle;
    if (id != QXENameTextEnabled)
        return QXEFailBadId;
    std::lock_guard<std::mutex> lock(c->m);
    // The key is lowered just as impl_QXEGetInteger4EZW lowers it. Both must stay alike, or a name
    // switched off in one spelling would read as enabled in another.
    const std::u16string key = lowerAsciiCopy(view(name));
    // Zero switches the text off by adding it to the set, and any other value switches it on by
    // removing it. Repeating a call leaves the set as it was.
    if (value == 0)
        c->s.disabledTexts.insert(key);
    else
        c->s.disabledTexts.erase(key);
    c->modified = true;
    return 0;
}

int64_t impl_QXEGetInteger5W(int32_t id, const char16_t* text, int64_t* out)
{
    if (id == QXEIsScriptText) {
        const int64_t v = scriptTextTest(view(text));
        if (out)
            *out = v;
        return v;
    }
    if (id == QXELinkStatusType || id == QXELinkByteCount || id == QXELinkResponseMs) {
        // The optional keeps a link without an outcome apart from an outcome whose value really is
        // 0.
        std::optional<int64_t> v;
        // The number is copied out inside the callback, so no pointer to the outcome is held once
        // readLinkOutcome has returned. A negative byte count is raised to 0, so -1 is reported as
        // 0.
        readLinkOutcome(view(text), [&](const LinkOutcome* found) {
            if (found)
                v = id == QXELinkStatusType  ? found->category
                    : id == QXELinkByteCount ? std::max<int64_t>(found->bytes, 0)
                                             : found->ms;
        });
        if (!v)
            return QXEFailBadHandle;  // never handed over: nothing is written
        if (out)
            *out = *v;
        return *v;
    }
    return QXEFailBadId;
}

int64_t impl_QXEGetInteger5EZW(int32_t id, const char16_t* text)
{
    if (id == QXELinkCheckCode) {
        // The code stays -1 both for an address without an outcome and for one whose outcome is
        // still QXELinkNotChecked.
        int64_t code = -1;
        readLinkOutcome(view(text), [&code](const LinkOutcome* found) {
            if (found && found->category != QXELinkNotChecked)
                code = found->code;
        });
        return code;
    }
    if (id >= QXEMediaTestFirst && id <= QXEMediaTestLast)
        return mediaTypeTest(id, view(text));
    return QXEFailBadId;
}

int32_t impl_QXEGetInteger7EZ(int64_t handle, int32_t id, int64_t variable, int64_t element)
{
    auto r = handles().result(handle);
    if (!r)
        return QXEFailBadHandle;
    if (id != QXEVariableInteger)
        return QXEFailBadId;
    std::lock_guard<std::mutex> lock(r->m);
    if (variable < 0 || variable >= int64_t(r->variables.size()))
        return QXEFailBadId;
    const Variable& v = r->variables[size_t(variable)];
    // Only an integer variable has elements to give here. With three integers, elements 0 to 2 are
    // answered, and a variable that is not an integer is refused for every element.
    if (!v.isInteger || element < 0 || element >= int64_t(v.ints.size()))
        return QXEFailBadId;
    return int32_t(v.ints[size_t(element)]);
}

// Not used by the programs; present so that a complete library binds.
int32_t impl_QXEGetInteger4W(int64_t, int32_t, const char16_t*, int64_t*) { return QXEFailBadId; }
// These answer without looking at their arguments: even an unknown handle gives QXEFailBadId, and
// nothing is written through the output pointers.
int32_t impl_QXEGetInteger(int64_t, int32_t, int64_t*) { return QXEFailBadId; }
int32_t impl_QXEGetInteger2(int64_t, int32_t, int64_t, int64_t*) { return QXEFailBadId; }
int32_t impl_QXEGetInteger6(int64_t, int32_t, const char16_t*, int64_t, int64_t*) { return QXEFailBadId; }
int64_t impl_QXEGetInteger6EZ(int64_t, int32_t, const char16_t*, int64_t) { return QXEFailBadId; }
int32_t impl_QXEGetInteger7(int64_t, int32_t, int64_t, int64_t, int64_t*) { return QXEFailBadId; }
int32_t impl_QXESetInteger6(int32_t, int64_t, int64_t) { return QXEFailBadId; }
// This one returns a text, so its refusal is a null pointer instead of a failure code.
const char16_t* impl_QXEGetString9W(int64_t, int32_t, const char16_t*, int64_t) { return nullptr; }
int32_t impl_QXESetString2W(int64_t, int32_t, int64_t, const char16_t*) { return QXEFailBadId; }
int32_t impl_QXESetString8W(int32_t, int64_t, const char16_t*) { return QXEFailBadId; }
// The spelling calls start no check. The counts of words checked and refused are read from a
// result through impl_QXEGetIntegerEZ.
int64_t impl_QXESpellCheck(int32_t) { return QXEFailBadId; }
int64_t impl_QXESpellCheck2(int32_t, int64_t) { return QXEFailBadId; }
int64_t impl_QXESpellCheck2W(int32_t, const char16_t*) { return QXEFailBadId; }
int64_t impl_QXESpellCheck3W(int32_t, const char16_t*, int64_t) { return QXEFailBadId; }

}  // namespace qxe
