// The entry points of the engine: handles, options by id, configurations and global values.
#include "QxeEngine.h"

#include "QxeFiles.h"
#include "QxeImpl.h"
#include "QxeText.h"

#include <tidy/tidy.h>

#include <ctime>
#include <set>

namespace qxe {

// Copies the text into one buffer per thread and returns a pointer into it. The next giveText call
// on the same thread overwrites that buffer, so a caller must copy a returned text before asking
// for another. Calls on other threads do not disturb it.
const char16_t* giveText(std::u16string_view text)
{
    thread_local std::u16string buffer;
    buffer.assign(text.data(), text.size());
    return buffer.c_str();
}

// The single instance is a local static, so it is built on first use, and C++ makes that first use
// exclusive when several threads arrive together.
Globals& globals()
{
    static Globals g;
    return g;
}

// Takes the lock itself, so it must not be called by code that already holds m: std::mutex is not
// recursive. The lookup uses find, so reading an unknown word gives 0 without adding an entry.
uint32_t Globals::flag(int32_t word)
{
    std::lock_guard<std::mutex> lock(m);
    auto it = flags.find(word);
    return it == flags.end() ? 0 : it->second;
}

namespace {

// Failure results of the entry points.
constexpr int32_t kBadHandle = -1;
// Means that the handle may be good but the id, index or value is not accepted. Calls that read or
// write settings files have a further failure result, -3.
constexpr int32_t kBadId = -2;

// The position in this table is the mode number that callers store and pass, for example as job
// integer 5004. A new entry belongs at the end, since inserting one earlier would change the
// meaning of numbers already in use.
const char16_t* const kModes[] = {u"Full", u"Errors and warnings", u"Errors only", u"Accessibility"};

// An id group is a block of a thousand numbers: with first 4000, ids 4000 to 4999 belong and 5000
// does not.
bool inGroup(int32_t id, int32_t first) { return id >= first && id <= first + 999; }

// Gives an approximate day count from average year and month lengths, in local time. For 1 January
// 2024 it is 2024 * 365.24 + 1 * 30.44 + 1 + 0.5 = 739277.7, cut to 739277. It is not a calendar
// day number, so compare it only with numbers made by the same formula.
int32_t dayNumberToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return int32_t((tm.tm_year + 1900) * 365.24 + (tm.tm_mon + 1) * 30.44 + tm.tm_mday + 0.5);
}

// The accepted numbers have gaps: 15, 17 and 18 are refused, as is anything below 1 or above 22.
// impl_QXESetInteger asks here before it stores job integer 5001.
bool knownJobType(int64_t type)
{
    static const std::set<int64_t> types = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 19, 20, 21, 22};
    return types.count(type) != 0;
}

// The bit argument is a mask, not a bit position. With word 6, mask 2 gives 1, mask 1 gives 0 and
// mask 0 gives the whole 6. A mask of several bits gives 1 as soon as one of them is set.
int32_t wordResult(uint32_t word, int32_t bit)
{
    if (bit == 0)
        return int32_t(word);  // the whole word
    return (word & uint32_t(bit)) ? 1 : 0;
}

// A word that was never set starts as 0, because the map creates it here. Switching mask 4 off in
// word 5 leaves 1. The function takes no lock, so the caller must hold the one that guards the
// map.
void setBit(std::map<int32_t, uint32_t>& words, int32_t word, int32_t bit, int32_t on)
{
    uint32_t& w = words[word];
    w = on ? (w | uint32_t(bit)) : (w & ~uint32_t(bit));
}

// Messages are counted from 1, so index 1 is messages[0] and index 0 gives null. The pointer leads
// into the vector, so use it only while the result's lock is held.
const Message* messageAt(const Result& r, int64_t index)
{
    if (index < 1 || index > int64_t(r.messages.size()))
        return nullptr;
    return &r.messages[size_t(index - 1)];
}

// Counts the tags on the first request and keeps the list in the result for later ones. Since even
// a read may fill this cache, the caller must hold the result's lock.
const std::vector<TagCount>& tagsOf(Result& r)
{
    if (!r.tags)
        r.tags = countTags(r.sourceUtf8, r.tagUses);
    return *r.tags;
}

std::u16string programInformation()
{
    return u"Validator engine 22.0300 (HTML and XHTML checks by libtidy " + fromUtf8(tidyLibraryVersion()) + u")";
}

// Where relative links of a result are resolved from.
std::u16string linkBase(Result& r, std::u16string& reason)
{
    // A base set by the caller under text 9004 wins outright, and the document's own base is not
    // looked at then. The subscript adds an empty entry when there is none, so this lookup changes
    // the result and needs its lock.
    std::u16string base = r.texts[9004];
    if (base.empty()) {
        base = r.baseForLinks;
        // Without a 9004 text, the first value of the basehref variable refines baseForLinks. It
        // is resolved against that base first, so a relative value works too. If that gives
        // nothing, a value with its own scheme replaces the base, and any other value leaves it
        // unchanged.
        const int64_t v = r.variableIndex(u"basehref");
        if (v >= 0 && !r.variables[size_t(v)].texts.empty()) {
            const std::u16string href(trim(r.variables[size_t(v)].texts[0]));
            const std::u16string resolved = resolveUrl(base, href);
            if (!resolved.empty())
                base = resolved;
            else if (hasScheme(href))
                base = href;
        }
    }
    // The reason is filled in only when there is no base at all, so an empty reason tells the
    // caller that a failure lies with the link itself.
    if (base.empty())
        reason = u"No base address is known for this document, so relative links cannot be made absolute.";
    return base;
}

// The pub.text pointer leads into the text member beside it. The object must therefore stay where
// it was allocated, and text must not change after the pointer is taken.
struct CookieObject {
    QXECookieObject pub;  // first: callers see only this part
    std::u16string text;
};

// Guards the set returned by cookieObjects. Hold it across both the lookup and the change of the
// set, so that two threads cannot release the same object.
std::mutex& cookieObjectsMutex()
{
    static std::mutex m;
    return m;
}

// Holds the address of each cookie object handed out and not yet released. This is how
// impl_QXEFreeObject tells its own objects from other pointers without reading the memory they
// point to.
std::set<void*>& cookieObjects()
{
    static std::set<void*> live;
    return live;
}

}  // namespace

int32_t modeCount() { return int32_t(sizeof kModes / sizeof kModes[0]); }

// Returns a pointer into the constant table, so unlike a giveText result it stays valid for the
// whole run.
const char16_t* modeName(int32_t index)
{
    return (index >= 0 && index < modeCount()) ? kModes[index] : nullptr;
}

int32_t modeIndex(std::u16string_view name)
{
    for (int32_t i = 0; i < modeCount(); ++i)
        if (iequals(trim(name), kModes[i]))
            return i;
    return -1;
}

// Ownership passes to the caller, who gives the object back through impl_QXEFreeObject. The text
// is assigned before its address is taken, because assigning can move the characters. The object
// enters the live set only once it is complete.
void* makeCookieObject(std::u16string_view text)
{
    auto* o = new CookieObject;
    o->text.assign(text.data(), text.size());
    o->pub.text = o->text.c_str();
    std::lock_guard<std::mutex> lock(cookieObjectsMutex());
    cookieObjects().insert(o);
    return o;
}

// ---------------------------------------------------------------------------------------------
// Handles

int32_t impl_QXEFreeHandle(int64_t handle, int32_t mode)
{
    // Clearing all handles takes both mode 1 and handle 0. Mode 1 with a particular handle falls
    // through to the next test and is refused, so a stray mode cannot wipe everything.
    if (mode == 1 && handle == 0) {
        handles().clear();
        return 0;
    }
    if (mode != 0)
        return kBadId;
    return handles().remove(handle) ? 0 : kBadHandle;
}

// The address is removed from the live set before the object is deleted, and deletion happens only
// if it was there. A null pointer, a foreign pointer or a second release of the same object
// therefore gets kBadHandle instead of a faulty delete.
int32_t impl_QXEFreeObject(void* object)
{
    std::lock_guard<std::mutex> lock(cookieObjectsMutex());
    if (!object || cookieObjects().erase(object) == 0)
        return kBadHandle;
    delete static_cast<CookieObject*>(object);
    return 0;
}

int64_t impl_QXEHandle() { return kBadId; }

// Kinds 1, 9 and 33 all create a configuration, filled with the defaults before it gets a handle.
// The kind is kept because impl_QXEHTMLConfiguration loads kind 33 differently. Kind 2 creates a
// job, and nothing here creates a result.
int64_t impl_QXEGetNewHandle(int32_t kind)
{
    if (kind == 1 || kind == 9 || kind == 33) {
        auto c = std::make_shared<Config>();
        c->kind = kind;
        c->s = defaultSettings();
        return handles().add(std::move(c));
    }
    if (kind == 2)
        return handles().add(std::make_shared<Job>());
    return kBadId;
}

int64_t impl_QXEGetNumberOfHandles() { return handles().size(); }

// ---------------------------------------------------------------------------------------------
// Flags

namespace {

// Runs fn on the flag words of the handle's object, under its lock, when word belongs to that kind
// of object (configurations 1000s, jobs 2000s, results 3000s). A configuration whose words are
// changed is marked modified.
template <typename Fn>
int32_t withFlagWords(int64_t handle, int32_t word, bool changes, Fn fn)
{
    // The kind and the object are fetched by two separate calls, and another thread may free the
    // handle in between. That is why the object is tested again after its kind was found; the
    // other entry points that ask for the kind first follow the same pattern.
    const auto kind = handles().kind(handle);
    if (!kind)
        return kBadHandle;
    if (*kind == Kind::Config && inGroup(word, 1000)) {
        auto c = handles().config(handle);
        if (!c)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        // This happens before fn runs and does not depend on its effect, so setting a flag to the
        // value it already has still marks the configuration as modified.
        if (changes)
            c->modified = true;
        return fn(c->s.flags);
    }
    if (*kind == Kind::Job && inGroup(word, 2000)) {
        auto j = handles().job(handle);
        if (!j)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(j->m);
        return fn(j->d.flags);
    }
    if (*kind == Kind::Result && inGroup(word, 3000)) {
        auto r = handles().result(handle);
        if (!r)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        return fn(r->flags);
    }
    // Reached when the handle is good but the word belongs to another kind of object, for example
    // word 1005 asked of a job.
    return kBadId;
}

}  // namespace

int32_t impl_QXEGetFlag(int64_t handle, int32_t word, int32_t bit)
{
    return withFlagWords(handle, word, false, [&](std::map<int32_t, uint32_t>& flags) {
        auto it = flags.find(word);
        return wordResult(it == flags.end() ? 0 : it->second, bit);
    });
}

int32_t impl_QXESetFlag(int64_t handle, int32_t word, int32_t bit, int32_t on)
{
    // Mask 0 means the whole word when reading, but there is nothing it could set. The handle is
    // still checked, so that a bad handle is reported as such before the bad mask.
    if (bit == 0)
        return handles().kind(handle) ? kBadId : kBadHandle;
    return withFlagWords(handle, word, true, [&](std::map<int32_t, uint32_t>& flags) {
        setBit(flags, word, bit, on);
        return 0;
    });
}

int32_t impl_QXEGetFlag2(int32_t word, int32_t bit)
{
    if (!inGroup(word, 26000))
        return kBadId;
    return wordResult(globals().flag(word), bit);
}

int32_t impl_QXESetFlag2(int32_t word, int32_t bit, int32_t on)
{
    if (!inGroup(word, 26000) || bit == 0)
        return kBadId;
    // Locks the mutex directly because setBit works on the bare map. Calling Globals::flag while
    // this lock is held would block the thread on itself.
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.m);
    setBit(g.flags, word, bit, on);
    return 0;
}

int32_t impl_QXESetFlag6(int32_t id, int64_t, int32_t, int32_t)
{
    // Link flags of the link checker, which does not check anything yet.
    return id == 39000 ? 0 : kBadId;
}

// ---------------------------------------------------------------------------------------------
// Integers

int64_t impl_QXEGetIntegerEZ(int64_t handle, int32_t id)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return kBadHandle;
    if (*kind == Kind::Config && inGroup(id, 4000)) {
        // The number of modes comes from the constant table, so it is answered without looking at
        // the stored integers, and impl_QXESetInteger refuses to change it.
        if (id == 4005)
            return modeCount();
        auto c = handles().config(handle);
        if (!c)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        return c->s.integer(id, 0);
    }
    if (*kind == Kind::Job && inGroup(id, 5000)) {
        auto j = handles().job(handle);
        if (!j)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(j->m);
        return j->d.integer(id, id == 5001 ? 6 : 0);
    }
    if (*kind == Kind::Result && inGroup(id, 6000)) {
        auto rp = handles().result(handle);
        if (!rp)
            return kBadHandle;
        Result& r = *rp;
        std::lock_guard<std::mutex> lock(r.m);
        // The counts do not follow the order of the ids: 6000 and 6001 read slots 1 and 2, while
        // 6007 reads slot 4 and 6008 slot 3. Each id with its own case is also listed in the
        // computed set of impl_QXESetInteger. Add a new one in both places, or a caller could
        // store a value that is never read back.
        switch (id) {
        case 6000: return r.counts[1];
        case 6001: return r.counts[2];
        case 6002: return int64_t(outputOf(r).size());
        case 6003: return int64_t(r.messages.size());
        case 6004: return int64_t(structureOf(r).size());
        case 6006: return int64_t(tagsOf(r).size());
        case 6007: return r.counts[4];
        case 6008: return r.counts[3];
        case 6009: return r.spellWords;
        case 6020: return r.spellMisses;
        case 6023: return r.codePage;
        case 6024: return r.bom;
        // The remaining ids are free slots that impl_QXESetInteger fills; one that was never set
        // reads as 0.
        default: {
            auto it = r.ints.find(id);
            return it == r.ints.end() ? 0 : it->second;
        }
        }
    }
    return kBadId;
}

int32_t impl_QXESetInteger(int64_t handle, int32_t id, int32_t value)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return kBadHandle;
    if (*kind == Kind::Config && inGroup(id, 4000)) {
        if (id == 4005)
            return kBadId;  // the modes are the engine's
        auto c = handles().config(handle);
        if (!c)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        c->s.ints[id] = value;
        c->modified = true;
        return 0;
    }
    if (*kind == Kind::Job && inGroup(id, 5000)) {
        // The values are checked before the job is touched, so a refused one leaves the old
        // setting in place. For 5004 the limit is the size of the mode table, which allows 0 to 3.
        if (id == 5001 && !knownJobType(value))
            return kBadId;
        if (id == 5000 && value != 1 && value != 2)
            return kBadId;
        if (id == 5004 && (value < 0 || value >= modeCount()))
            return kBadId;
        auto j = handles().job(handle);
        if (!j)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(j->m);
        j->d.ints[id] = value;
        return 0;
    }
    if (*kind == Kind::Result && inGroup(id, 6000)) {
        // These values are derived from the result itself, so they cannot be set. The list must
        // match the cases in impl_QXEGetIntegerEZ.
        static const std::set<int32_t> computed = {6000, 6001, 6002, 6003, 6004, 6006, 6007, 6008, 6009, 6020, 6023, 6024};
        if (computed.count(id))
            return kBadId;
        auto r = handles().result(handle);
        if (!r)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        r->ints[id] = value;
        return 0;
    }
    return kBadId;
}

int64_t impl_QXEGetInteger2EZ(int64_t handle, int32_t id, int64_t index)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return kBadHandle;
    if (*kind == Kind::Config && (id == 13000 || id == 13001)) {
        auto c = handles().config(handle);
        if (!c)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        // Here index is a key into a map, not a position, so there is no range check. A key
        // without an entry reads as 5 for 13000 and as 1 for 13001.
        const auto& map = id == 13000 ? c->s.typeOverride : c->s.idEnabled;
        auto it = map.find(int32_t(index));
        return it == map.end() ? (id == 13000 ? 5 : 1) : it->second;
    }
    if (*kind != Kind::Result)
        return kBadId;
    auto rp = handles().result(handle);
    if (!rp)
        return kBadHandle;
    Result& r = *rp;
    std::lock_guard<std::mutex> lock(r.m);
    switch (id) {
    case 15000: case 15001: case 15002: case 15003: case 15013: case 15015: case 15018: {
        // Message indexes start at 1, whereas the tag and variable indexes in the cases below
        // start at 0. A loop written for one kind is off by one for the other.
        const Message* m = messageAt(r, index);
        if (!m)
            return kBadId;
        switch (id) {
        case 15000: return m->type;
        case 15001: return m->line;
        case 15002: return m->character;
        case 15003: return m->span;
        case 15013: return m->flags;
        case 15015: return m->id;
        default: return 1;  // 15018: each message is reported once
        }
    }
    case 15006: case 15007: case 15009: {
        const auto& tags = tagsOf(r);
        if (index < 0 || index >= int64_t(tags.size()))
            return kBadId;
        const TagCount& t = tags[size_t(index)];
        return id == 15006 ? t.start : id == 15007 ? t.end : t.uses;
    }
    case 15008:
        if (index < 0 || index >= int64_t(r.variables.size()))
            return kBadId;
        return int64_t(r.variables[size_t(index)].size());
    // This is a single number for the whole result, so the index is ignored.
    case 15016:
        return r.changedValues;
    default:
        return kBadId;
    }
}

int32_t impl_QXESetInteger2(int64_t handle, int32_t id, int64_t index, int32_t value)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return kBadHandle;
    if (*kind == Kind::Config && (id == 13000 || id == 13001)) {
        // Only overrides from 1 to 5 are stored, and 5 is also what a key without an override
        // reads as. Values for 13001 are stored unchecked.
        if (id == 13000 && (value < 1 || value > 5))
            return kBadId;
        auto c = handles().config(handle);
        if (!c)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        (id == 13000 ? c->s.typeOverride : c->s.idEnabled)[int32_t(index)] = value;
        c->modified = true;
        return 0;
    }
    if (*kind == Kind::Result && id == 15001) {
        auto r = handles().result(handle);
        if (!r)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        if (index < 1 || index > int64_t(r->messages.size()))
            return kBadId;
        r->messages[size_t(index - 1)].line = value;
        // The XML and CSV lines are built once from the result and then kept. Without dropping
        // them here, text ids 12005 and 12007 would go on giving the old line number; the next
        // request builds them again.
        r->xml.reset();
        r->csv.reset();
        return 0;
    }
    return kBadId;
}

int32_t impl_QXEGetInteger3(int32_t id, int32_t* out)
{
    if (id != 16001 && id != 16012)
        return kBadId;
    if (out)
        *out = 0;  // no links are waiting or checked
    return 0;
}

int32_t impl_QXEGetInteger3EZ(int32_t id)
{
    Globals& g = globals();
    switch (id) {
    case 16000: {
        // An override of 0 means that none is set, so the engine's own version is given.
        const int32_t v = g.versionOverride.load();
        return v ? v : kEngineVersion;
    }
    case 16001: case 16002: case 16003: case 16010: case 16012: case 16013: case 16014:
        return 0;
    case 16011:
        return 1;
    case 16027:
        return dayNumberToday();
    default:
        // Ids that get this far are read from the values impl_QXESetInteger3 stores, with 0 for
        // one never set. The ids answered above do not consult that map.
        if (!inGroup(id, 16000))
            return kBadId;
        std::lock_guard<std::mutex> lock(g.m);
        auto it = g.ints.find(id);
        return it == g.ints.end() ? 0 : int32_t(it->second);
    }
}

int32_t impl_QXESetInteger3(int32_t id, int64_t value)
{
    // 16000 and 16027 are worked out on reading and 16002 has a fixed answer, so these three are
    // refused along with ids outside the group.
    if (!inGroup(id, 16000) || id == 16000 || id == 16002 || id == 16027)
        return kBadId;
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.m);
    g.ints[id] = value;
    return 0;
}

int64_t impl_QXEGetInteger4EZW(int64_t handle, int32_t id, const char16_t* name)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return kBadHandle;
    const std::u16string_view n = view(name);
    if (id == 23000 && *kind == Kind::Result) {
        auto r = handles().result(handle);
        if (!r)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        return r->variableIndex(n);
    }
    if (id >= 21003 && id <= 21012 && *kind == Kind::Config) {
        // Most of the answers below do not depend on the configuration, but it is fetched first so
        // that a handle freed in the meantime gives kBadHandle.
        auto c = handles().config(handle);
        if (!c)
            return kBadHandle;
        switch (id) {
        case 21003: return (isKnownElement(n) && !isVoidElement(n)) ? 1 : 0;
        case 21004: {
            std::lock_guard<std::mutex> lock(c->m);
            // Only disabled names are recorded, so a name that is not in the set counts as
            // enabled. The name is lowered just as impl_QXESetInteger4W lowers its key; both must
            // do the same or entries would not be found.
            return c->s.disabledTexts.count(lowerAsciiCopy(n)) ? 0 : 1;
        }
        case 21007: return isKnownElement(n) ? 1 : 0;
        case 21011: return modeIndex(n);
        default: return 0;  // no help texts for properties, functions or attributes
        }
    }
    return kBadId;
}

int32_t impl_QXESetInteger4W(int64_t handle, int32_t id, const char16_t* name, int32_t value)
{
    auto c = handles().config(handle);
    if (!c)
        return kBadHandle;
    if (id != 21004)
        return kBadId;
    std::lock_guard<std::mutex> lock(c->m);
    const std::u16string key = lowerAsciiCopy(view(name));
    // The logic is inverted because the set lists what is switched off: 0 inserts the name and any
    // other value removes it. Repeating a call does no harm to the set.
    if (value == 0)
        c->s.disabledTexts.insert(key);
    else
        c->s.disabledTexts.erase(key);
    c->modified = true;
    return 0;
}

int64_t impl_QXEGetInteger5W(int32_t id, const char16_t* text, int64_t* out)
{
    if (id == 25012) {
        // The value is both returned and, when the caller gave a place for it, written there, so
        // out may be null.
        const int64_t v = scriptTextTest(view(text));
        if (out)
            *out = v;
        return v;
    }
    if (id == 25003 || id == 25007)
        return kBadHandle;  // the link was not checked: nothing is written
    return kBadId;
}

int64_t impl_QXEGetInteger5EZW(int32_t id, const char16_t* text)
{
    // This id lies inside the range tested next, so it has to be dealt with first.
    if (id == 25017)
        return -1;  // not checked
    if (id >= 25009 && id <= 25025)
        return mediaTypeTest(id, view(text));
    return kBadId;
}

int32_t impl_QXEGetInteger7EZ(int64_t handle, int32_t id, int64_t variable, int64_t element)
{
    auto r = handles().result(handle);
    if (!r)
        return kBadHandle;
    if (id != 45000)
        return kBadId;
    std::lock_guard<std::mutex> lock(r->m);
    if (variable < 0 || variable >= int64_t(r->variables.size()))
        return kBadId;
    const Variable& v = r->variables[size_t(variable)];
    // An integer variable keeps its values in ints and a text variable in texts. Asking for a
    // number from a text variable is refused rather than converted; impl_QXEGetString4W does
    // convert the other way.
    if (!v.isInteger || element < 0 || element >= int64_t(v.ints.size()))
        return kBadId;
    return int32_t(v.ints[size_t(element)]);
}

// Not used by the programs; present so that a complete library binds.
int32_t impl_QXEGetInteger4W(int64_t, int32_t, const char16_t*, int64_t*) { return kBadId; }
int32_t impl_QXEGetInteger(int64_t, int32_t, int64_t*) { return kBadId; }
int32_t impl_QXEGetInteger2(int64_t, int32_t, int64_t, int64_t*) { return kBadId; }
int32_t impl_QXEGetInteger6(int64_t, int32_t, const char16_t*, int64_t, int64_t*) { return kBadId; }
int64_t impl_QXEGetInteger6EZ(int64_t, int32_t, const char16_t*, int64_t) { return kBadId; }
int32_t impl_QXEGetInteger7(int64_t, int32_t, int64_t, int64_t, int64_t*) { return kBadId; }
int32_t impl_QXESetInteger6(int32_t, int64_t, int64_t) { return kBadId; }
const char16_t* impl_QXEGetString9W(int64_t, int32_t, const char16_t*, int64_t) { return nullptr; }
int32_t impl_QXESetString2W(int64_t, int32_t, int64_t, const char16_t*) { return kBadId; }
int32_t impl_QXESetString8W(int32_t, int64_t, const char16_t*) { return kBadId; }
int64_t impl_QXESpellCheck(int32_t) { return kBadId; }
int64_t impl_QXESpellCheck2(int32_t, int64_t) { return kBadId; }
int64_t impl_QXESpellCheck2W(int32_t, const char16_t*) { return kBadId; }
int64_t impl_QXESpellCheck3W(int32_t, const char16_t*, int64_t) { return kBadId; }

// ---------------------------------------------------------------------------------------------
// Texts

const char16_t* impl_QXEGetStringW(int64_t handle, int32_t id)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return nullptr;
    if (*kind == Kind::Config && inGroup(id, 7000)) {
        auto c = handles().config(handle);
        if (!c)
            return nullptr;
        std::lock_guard<std::mutex> lock(c->m);
        // The text is copied into the thread's buffer while the lock is still held. The returned
        // pointer therefore stays good after the unlock, even if another thread then changes the
        // setting.
        return giveText(c->s.text(id));
    }
    if (*kind == Kind::Job && inGroup(id, 8000)) {
        auto j = handles().job(handle);
        if (!j)
            return nullptr;
        std::lock_guard<std::mutex> lock(j->m);
        // The last error is kept apart from the job's other texts and is read-only to callers,
        // since impl_QXESetStringW refuses this id.
        if (id == 8007)
            return giveText(j->lastError);
        return giveText(j->d.text(id));
    }
    if (*kind == Kind::Result && inGroup(id, 9000)) {
        auto r = handles().result(handle);
        if (!r)
            return nullptr;
        std::lock_guard<std::mutex> lock(r->m);
        auto it = r->texts.find(id);
        // A text that was never set is given as an empty string. Null is left for a bad handle or
        // an id of the wrong group, so callers can tell the cases apart.
        return giveText(it == r->texts.end() ? std::u16string() : it->second);
    }
    return nullptr;
}

int32_t impl_QXESetStringW(int64_t handle, int32_t id, const char16_t* text)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return kBadHandle;
    const std::u16string_view t = view(text);
    if (*kind == Kind::Config && inGroup(id, 7000)) {
        if (id == 7001)
            return kBadId;  // the version text belongs to the configuration file
        auto c = handles().config(handle);
        if (!c)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        c->s.texts[id] = std::u16string(t);
        // These three say where the configuration is kept: its file, its name and the file used by
        // kind 33. They are not part of its content, so changing them leaves nothing to save. The
        // same three are carried over when impl_QXEHTMLConfiguration loads a file.
        if (id != 7000 && id != 7091 && id != 7115)
            c->modified = true;
        return 0;
    }
    if (*kind == Kind::Job && inGroup(id, 8000)) {
        if (id == 8007)
            return kBadId;
        auto j = handles().job(handle);
        if (!j)
            return kBadHandle;
        if (id == 8005) {
            // An engine options file for this job: refused unless it reads as one.
            Settings probe;
            std::u16string error;
            // The file is read into a throwaway object and before the job is locked, so other
            // threads are not held up by the disk. On failure the job keeps its earlier 8005 text,
            // and the cause can be read as text 8007.
            if (!readSettings(pathBytes(t), probe, error)) {
                std::lock_guard<std::mutex> lock(j->m);
                j->lastError = error;
                return -3;
            }
        }
        std::lock_guard<std::mutex> lock(j->m);
        // Ids 8002 and 8009 add to the job with each call, while the other texts replace the
        // earlier value. An empty text for 8002 adds one empty line, so blank source lines passed
        // one by one are not lost.
        if (id == 8002) {
            if (t.empty())
                j->d.lines.emplace_back();
            else
                appendLines(t, j->d.lines);
        } else if (id == 8009) {
            j->d.headerLines.emplace_back(t);
        } else {
            j->d.texts[id] = std::u16string(t);
        }
        return 0;
    }
    if (*kind == Kind::Result && inGroup(id, 9000)) {
        auto r = handles().result(handle);
        if (!r)
            return kBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        r->texts[id] = std::u16string(t);
        return 0;
    }
    return kBadId;
}

const char16_t* impl_QXEGetString2W(int64_t handle, int32_t id, int64_t index)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return nullptr;
    if (*kind == Kind::Job && id == 10000) {
        auto j = handles().job(handle);
        if (!j)
            return nullptr;
        std::lock_guard<std::mutex> lock(j->m);
        if (index < 0 || index >= int64_t(j->d.lines.size()))
            return nullptr;
        return giveText(j->d.lines[size_t(index)]);
    }
    if (*kind == Kind::Config) {
        // The range is checked on the full 64-bit index before it is narrowed. Otherwise
        // 4294967296 would be cut to 0 and give the first mode.
        if (id == 11000)
            return index >= 0 && index < modeCount() ? giveText(modeName(int32_t(index))) : nullptr;
        if (id == 11004)
            return giveText(u"");  // no tag-name program flags are described
        return nullptr;            // 11002, 11003: no Tidy profiles
    }
    if (*kind != Kind::Result)
        return nullptr;
    auto rp = handles().result(handle);
    if (!rp)
        return nullptr;
    Result& r = *rp;
    std::lock_guard<std::mutex> lock(r.m);
    // Shared by the line lists below, which count from 0. The message cases do not use it because
    // messageAt counts from 1.
    auto lineOf = [index](const std::vector<std::u16string>& lines) -> const char16_t* {
        if (index < 0 || index >= int64_t(lines.size()))
            return nullptr;
        return giveText(lines[size_t(index)]);
    };
    switch (id) {
    case 12000: return lineOf(outputOf(r));
    case 12002: return lineOf(structureOf(r));
    case 12001: case 12006: {
        const Message* m = messageAt(r, index);
        return m ? giveText(m->text) : nullptr;
    }
    case 12004: {
        const Message* m = messageAt(r, index);
        return m ? giveText(m->category) : nullptr;
    }
    case 12003: {
        const auto& tags = tagsOf(r);
        if (index < 0 || index >= int64_t(tags.size()))
            return nullptr;
        return giveText(tags[size_t(index)].name);
    }
    case 12005:
        // Built on the first request and kept, so a caller fetching line after line does not build
        // the whole list each time. impl_QXESetInteger2 drops it when a message changes.
        if (!r.xml)
            r.xml = xmlLines(r);
        return lineOf(*r.xml);
    case 12007:
        if (!r.csv)
            r.csv = csvLines(r);
        return lineOf(*r.csv);
    default:
        return nullptr;
    }
}

const char16_t* impl_QXEGetString3W(int32_t id)
{
    // The program information is put together on each call and has no stored value, which is why
    // impl_QXESetString3W refuses the same id.
    if (id == 17000)
        return giveText(programInformation());
    if (!inGroup(id, 17000))
        return nullptr;
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.m);
    auto it = g.texts.find(id);
    return giveText(it == g.texts.end() ? std::u16string() : it->second);
}

int32_t impl_QXESetString3W(int32_t id, const char16_t* text)
{
    if (!inGroup(id, 17000) || id == 17000)
        return kBadId;
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.m);
    g.texts[id] = std::u16string(view(text));
    return 0;
}

const char16_t* impl_QXEGetString4W(int64_t handle, int32_t id, int64_t variable, int64_t element)
{
    auto r = handles().result(handle);
    if (!r || id != 20000)
        return nullptr;
    std::lock_guard<std::mutex> lock(r->m);
    if (variable < 0 || variable >= int64_t(r->variables.size()))
        return nullptr;
    const Variable& v = r->variables[size_t(variable)];
    if (element < 0 || element >= int64_t(v.size()))
        return nullptr;
    // The bounds check above uses the variable's own size, and this picks the matching list.
    // Integer values are turned into text, so a caller can read either kind through this one
    // function.
    return v.isInteger ? giveText(number(v.ints[size_t(element)])) : giveText(v.texts[size_t(element)]);
}

const char16_t* impl_QXEGetString5W(int32_t id, const char16_t* text)
{
    if (id == 24012)
        return colourValue(trim(view(text)));
    // 24000-24005 link-check texts, 24006 path mappings, 24008-24011 help texts: none known.
    return nullptr;
}

const char16_t* impl_QXEGetString6W(int32_t id, int32_t n)
{
    if (id == 27000) {
        // Only types 1 to 4 have names. The value 5, which impl_QXESetInteger2 accepts as an
        // override, gets null here.
        if (n < 1 || n > 4)
            return nullptr;
        return giveText(typeName(n));
    }
    if (id == 27002) {
        switch (n) {
        case 1: return giveText(u"Lowercase");
        case 2: return giveText(u"Uppercase");
        case 3: return giveText(u"Strip");
        case 4: return giveText(u"Template");
        case 5: return giveText(u"Convert");
        case 11: return giveText(u"Quote");
        case 12: case 13: return giveText(u"HTML Tidy");
        case 16: return giveText(u"Map Links");
        default: return nullptr;
        }
    }
    if (id == 27003) {
        switch (n) {
        case 0: return giveText(u"General");
        case 1: return giveText(u"Style");
        case 2: return giveText(u"Accessibility");
        default: return nullptr;
        }
    }
    return nullptr;
}

const char16_t* impl_QXEGetString8W(int64_t handle, int32_t id, const char16_t* text)
{
    auto r = handles().result(handle);
    if (!r || id != 42001)
        return nullptr;
    std::lock_guard<std::mutex> lock(r->m);
    std::u16string reason;
    const std::u16string base = linkBase(*r, reason);
    const std::u16string ref(trim(view(text)));
    std::u16string abs = resolveUrl(base, ref);
    // A link that already has a scheme needs no base, so it is used as it stands when resolving
    // gives nothing.
    if (abs.empty() && hasScheme(ref))
        abs = ref;
    // A failed link is reported as an empty string, with the cause left in text 9006 for
    // impl_QXEGetStringW. Null is returned only for a bad handle or id. A success does not touch
    // 9006, so that text tells something only right after an empty answer.
    if (abs.empty())
        r->texts[9006] = reason.empty() ? u"The link cannot be made absolute." : reason;
    return giveText(abs);
}

int32_t impl_QXESetString7W(int32_t id, int64_t, const char16_t*)
{
    return (id >= 28000 && id <= 28004) ? 0 : kBadId;  // link-check credentials: not used yet
}

// ---------------------------------------------------------------------------------------------
// Configurations

int32_t impl_QXEHTMLConfiguration(QXEOwner, int64_t configuration, int32_t operation)
{
    auto c = handles().config(configuration);
    if (!c)
        return kBadHandle;
    // The lock is held for the whole operation, file access included, so other calls that lock
    // this configuration wait until the load or save is done.
    std::lock_guard<std::mutex> lock(c->m);
    const std::u16string name = c->s.text(7091);
    // Gives the file to use and, when none was set, records the default one as text 7000. After
    // the first call the configuration therefore looks as if its file had been named, and the
    // caller must hold the lock.
    auto configPath = [&]() {
        std::u16string path = c->s.text(7000);
        if (path.empty()) {
            path = pathFromBytes(defaultConfigFile(name));
            c->s.texts[7000] = path;
        }
        return pathBytes(path);
    };
    switch (operation) {
    case 1:
    case 128: {
        std::string path;
        if (c->kind == 33 && !c->s.text(7115).empty()) {
            path = pathBytes(c->s.text(7115));
        } else {
            // Must be read before configPath is called, because that call fills in text 7000. In
            // the other order each file would seem to have been named by the caller, and the
            // defaults would never be written on first use.
            const bool named = !c->s.text(7000).empty();
            path = configPath();
            if (!named && !fileExists(path)) {
                // First use: the default configuration is written out so that it can be edited.
                // Where it cannot be (a folder the user cannot write), the defaults serve from
                // memory all the same.
                Settings fresh = defaultSettings();
                fresh.texts[7000] = c->s.text(7000);
                fresh.texts[7091] = name;
                c->s = fresh;
                c->modified = false;
                (void)writeSettings(path, c->s, SettingsPart::Configuration);
                return 0;
            }
        }
        // The file is read into a separate object that starts from the defaults. If reading fails,
        // the configuration in use is left as it was, unsaved changes included.
        Settings loaded = defaultSettings();
        std::u16string error;
        if (!readSettings(path, loaded, error))
            return -3;
        // The file's own values for these texts must not replace the ones the caller set, or a
        // later save could go to a different place than the load came from.
        for (int32_t keep : {7000, 7091, 7115})
            if (c->s.texts.count(keep))
                loaded.texts[keep] = c->s.texts[keep];
        c->s = std::move(loaded);
        c->modified = false;
        return 0;
    }
    case 32: {
        // The modified mark is cleared only after the write succeeded, so a failed save can be
        // tried again and is still seen as pending by operation 256.
        if (!writeSettings(configPath(), c->s, SettingsPart::Configuration))
            return -3;
        c->modified = false;
        return 0;
    }
    case 256:
        // No one to ask: unsaved changes are saved, and the exit goes on.
        if (c->modified && writeSettings(configPath(), c->s, SettingsPart::Configuration))
            c->modified = false;
        return 0;
    case 16: case 32768: case 65536: case 0x200000:
        return 0;  // need a dialog or Tidy profiles: nothing to do
    default:
        return kBadId;
    }
}

// The stored state is a settings file chosen by the configuration's name, text 7091. A missing
// file is normal and returns 0 with nothing changed; one that cannot be read gives -3.
int32_t impl_QXEReadFromRegistry(int64_t configuration, int32_t)
{
    auto c = handles().config(configuration);
    if (!c)
        return kBadHandle;
    std::lock_guard<std::mutex> lock(c->m);
    const std::string path = registryFile(c->s.text(7091));
    if (!fileExists(path))
        return 0;
    Settings stored;
    std::u16string error;
    if (!readSettings(path, stored, error))
        return -3;
    // Only the path of the configuration file is taken over. Other settings in the stored file are
    // ignored, and the configuration itself is not loaded until impl_QXEHTMLConfiguration is
    // called.
    if (stored.texts.count(7000))
        c->s.texts[7000] = stored.texts[7000];
    return 0;
}

int32_t impl_QXEWriteToRegistry(QXEOwner, int64_t configuration, int32_t)
{
    auto c = handles().config(configuration);
    if (!c)
        return kBadHandle;
    std::lock_guard<std::mutex> lock(c->m);
    // Uses the same name-based file that impl_QXEReadFromRegistry reads, so text 7091 must be the
    // same for both calls.
    return writeSettings(registryFile(c->s.text(7091)), c->s, SettingsPart::Registry) ? 0 : -3;
}

int32_t impl_QXEOpenConfigurationEditor(QXEOwner, int64_t configuration, int32_t)
{
    return handles().config(configuration) ? 0 : kBadHandle;
}

int32_t impl_QXEOpenValidatorOptions(QXEOwner, int64_t configuration, int32_t)
{
    return handles().config(configuration) ? 0 : kBadHandle;  // 0: not accepted, nothing changed
}

// ---------------------------------------------------------------------------------------------
// Jobs, dialogs, callbacks, cookies, variables

int64_t impl_QXERunJob(QXEOwner, int64_t configuration, int64_t job, int32_t flags)
{
    return runJob(configuration, job, flags);
}

int32_t impl_QXEDisplayHelpW(QXEOwner, int32_t id, const char16_t*, int32_t)
{
    return (id == 35001 || id == 35002) ? 0 : kBadId;
}

int32_t impl_QXEDisplayMessage(QXEOwner, int32_t id, int32_t)
{
    // No dialog is shown, so each known message gets a fixed answer as if the user had given it.
    switch (id) {
    case 34003: return 1;  // "run HTML Tidy?": yes
    case 34000: case 34001: return 0;
    default: return kBadId;
    }
}

int32_t impl_QXEDisplayHelp(int64_t, int32_t id, int64_t, int32_t)
{
    return id == 35000 ? 0 : kBadId;
}

// Stores the callback for later use. The pointer comes untyped and its signature cannot be
// checked, so the id must match the function's real type. Passing null switches a callback off
// again.
int32_t impl_QXESetPointer(int32_t id, void* function)
{
    Globals& g = globals();
    if (id == 30002) {
        g.spell.store(reinterpret_cast<QXESpellCheckCallbackW>(function));
        return 0;
    }
    if (id == 30003) {
        g.spell3.store(reinterpret_cast<QXESpellCheck3CallbackW>(function));
        return 0;
    }
    return kBadId;
}

// The pointer is loaded once and that copy is both tested and called, so a change by
// impl_QXESetPointer in between cannot turn it into null. The result is 0 whether or not a
// callback is set.
int64_t impl_QXESpellCheckW(int32_t id)
{
    if (id != 31000)
        return kBadId;
    // The spelling options are the editor's spell checker's own dialog.
    if (auto cb = globals().spell.load())
        cb(u"", 2);
    return 0;
}

// Null means that there are no cookies for the address. Otherwise the caller owns the returned
// object and must release it with impl_QXEFreeObject.
void* impl_QXEGetCookies(const char16_t* url)
{
    const std::u16string text = cookiesFor(view(url));
    return text.empty() ? nullptr : makeCookieObject(text);
}

int32_t impl_QXESetCookie(const char16_t* cookie, const char16_t* url)
{
    if (!url)
        return kBadId;
    setCookie(view(cookie), view(url));
    return 0;
}

// Looks up one value by name and returns its type: 2 for text, 3 for an integer, 0 when the name
// is empty or unknown or has no values. The record is reset before the handle is checked, so it
// holds no leftovers from an earlier call even on failure.
int32_t impl_QMVGetEngineVar_BatchWizard(int64_t handle, const char16_t* name, QXEEngineVar* record)
{
    if (!record)
        return kBadId;
    *record = QXEEngineVar{};
    auto r = handles().result(handle);
    if (!r)
        return kBadHandle;
    const std::u16string_view n = view(name);
    if (n.empty())
        return 0;
    std::lock_guard<std::mutex> lock(r->m);
    // Fills both number fields, so a caller may read either. The float has 24 bits of precision:
    // 16777217 arrives there as 16777216, while intValue stays exact.
    auto integer = [record](int64_t v) {
        record->type = 3;
        record->intValue = int32_t(v);
        record->floatValue = float(v);
        return 3;
    };
    // The fixed names are tested before the document's variables, so a variable called errors, for
    // example, is hidden by the count of the same name.
    if (n == u"report_dup_page_title")
        return integer(r->reportDupTitle);
    if (n == u"report_dup_meta_desc")
        return integer(r->reportDupDesc);
    if (n == u"errors")
        return integer(r->counts[1]);
    if (n == u"warnings")
        return integer(r->counts[2]);
    if (n == u"messages")
        return integer(int64_t(r->messages.size()));
    const int64_t v = r->variableIndex(n);
    // A variable can exist without values, so the size is checked before the first one is read
    // below. Later values are reached through impl_QXEGetString4W or impl_QXEGetInteger7EZ.
    if (v < 0 || r->variables[size_t(v)].size() == 0)
        return 0;
    const Variable& var = r->variables[size_t(v)];
    if (var.isInteger)
        return integer(var.ints[0]);
    record->type = 2;
    // The record holds a pointer into the thread's shared text buffer, not a copy. The next text
    // fetched on this thread overwrites it, so the caller must copy it first.
    record->text = giveText(var.texts[0]);
    return 2;
}

}  // namespace qxe
