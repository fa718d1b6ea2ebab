// The entry points of the engine: handles, options by id, configurations and global values.
#include "QxeEngine.h"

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

const char16_t* giveText(std::u16string_view text)
{
    thread_local std::u16string buffer;
    buffer.assign(text.data(), text.size());
    return buffer.c_str();
}

Globals& globals()
{
    static Globals g;
    return g;
}

uint32_t Globals::flag(int32_t word)
{
    std::lock_guard<std::mutex> lock(m);
    auto it = flags.find(word);
    return it == flags.end() ? 0 : it->second;
}

namespace {

// A CSS name written before "(" or after a colon: a function, a pseudo-element or -class, a media
// feature.
const char16_t* cssNameDescription(std::u16string_view name)
{
    for (HelpKind kind :
         {HelpKind::CssFunction, HelpKind::PseudoElement, HelpKind::PseudoClass, HelpKind::MediaFeature})
        if (const char16_t* d = helpDescription(kind, name))
            return d;
    return nullptr;
}

}  // namespace

namespace {

const char16_t* const ModeNames[] = {u"Full", u"Errors and warnings", u"Errors only", u"Accessibility"};

bool inGroup(int32_t id, int32_t first) { return id >= first && id < first + QXEGroupSize; }

int32_t dayNumberToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return int32_t((tm.tm_year + 1900) * 365.24 + (tm.tm_mon + 1) * 30.44 + tm.tm_mday + 0.5);
}

bool knownJobType(int64_t type)
{
    static const std::set<int64_t> types = {
        QXEJobTypeLowercase, QXEJobTypeUppercase, QXEJobTypeStrip,     QXEJobTypeTemplate,   QXEJobTypeConvert,
        QXEJobTypeValidate,  QXEJobTypeLinkCheck, QXEJobTypeLinksOnly, QXEJobTypeSpelling,   QXEJobTypeCss,
        QXEJobTypeQuote,     QXEJobTypeTidyAsk,   QXEJobTypeTidy,      QXEJobTypeJavaScript, QXEJobTypeMapLinks,
        QXEJobTypeJson,      QXEJobTypeJsonVariant, QXEJobTypeJsonLines, QXEJobTypeNdjson};
    return types.count(type) != 0;
}

int32_t wordResult(uint32_t word, int32_t bit)
{
    if (bit == 0)
        return int32_t(word);  // the whole word
    return (word & uint32_t(bit)) ? 1 : 0;
}

void setBit(std::map<int32_t, uint32_t>& words, int32_t word, int32_t bit, int32_t on)
{
    uint32_t& w = words[word];
    w = on ? (w | uint32_t(bit)) : (w & ~uint32_t(bit));
}

const Message* messageAt(const Result& r, int64_t index)
{
    if (index < 1 || index > int64_t(r.messages.size()))
        return nullptr;
    return &r.messages[size_t(index - 1)];
}

// A result's messages are complete before its handle is given out, and only a message's line changes
// after that (QXESetInteger2): its fields are read without the result's lock, the line atomically.
int64_t messageLine(const Message& m)
{
    return std::atomic_ref<int64_t>(const_cast<int64_t&>(m.line)).load(std::memory_order_relaxed);
}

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
    std::u16string base = r.texts[QXEResultTextLinkBase];
    if (base.empty()) {
        base = r.baseForLinks;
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
    if (base.empty())
        reason = u"No base address is known for this document, so relative links cannot be made absolute.";
    return base;
}

struct CookieObject {
    QXECookieObject pub;  // first: callers see only this part
    std::u16string text;
};

std::mutex& cookieObjectsMutex()
{
    static std::mutex m;
    return m;
}

std::set<void*>& cookieObjects()
{
    static std::set<void*> live;
    return live;
}

}  // namespace

int32_t modeCount() { return int32_t(sizeof ModeNames / sizeof ModeNames[0]); }

const char16_t* modeName(int32_t index)
{
    return (index >= 0 && index < modeCount()) ? ModeNames[index] : nullptr;
}

int32_t modeIndex(std::u16string_view name)
{
    for (int32_t i = 0; i < modeCount(); ++i)
        if (iequals(trim(name), ModeNames[i]))
            return i;
    return -1;
}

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
    if (mode == QXEFreeAll && handle == 0) {
        handles().clear();
        return 0;
    }
    if (mode != QXEFreeOne)
        return QXEFailBadId;
    return handles().remove(handle) ? 0 : QXEFailBadHandle;
}

int32_t impl_QXEFreeObject(void* object)
{
    std::lock_guard<std::mutex> lock(cookieObjectsMutex());
    if (!object || cookieObjects().erase(object) == 0)
        return QXEFailBadHandle;
    delete static_cast<CookieObject*>(object);
    return 0;
}

int64_t impl_QXEHandle() { return QXEFailBadId; }

int64_t impl_QXEGetNewHandle(int32_t kind)
{
    if (kind == QXEKindEditorConfiguration || kind == QXEKindCommandLineConfiguration ||
        kind == QXEKindBatchWizardConfiguration) {
        auto c = std::make_shared<Config>();
        c->kind = kind;
        c->s = defaultSettings();
        if (kind == QXEKindEditorConfiguration)
            notePathMappingSource(c, false);
        return handles().add(std::move(c));
    }
    if (kind == QXEKindJob)
        return handles().add(std::make_shared<Job>());
    return QXEFailBadId;
}

int64_t impl_QXEGetNumberOfHandles() { return handles().size(); }

// ---------------------------------------------------------------------------------------------
// Flags

namespace {

// Runs fn on the flag words of the handle's object, under its lock, when word belongs to that kind
// of object (configurations, jobs, results). A configuration whose words are
// changed is marked modified.
template <typename Fn>
int32_t withFlagWords(int64_t handle, int32_t word, bool changes, Fn fn)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return QXEFailBadHandle;
    if (*kind == Kind::Config && inGroup(word, QXEGroupConfigWords)) {
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        if (changes)
            c->modified = true;
        return fn(c->s.flags);
    }
    if (*kind == Kind::Job && inGroup(word, QXEGroupJobWords)) {
        auto j = handles().job(handle);
        if (!j)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(j->m);
        return fn(j->d.flags);
    }
    if (*kind == Kind::Result && inGroup(word, QXEGroupResultWords)) {
        auto r = handles().result(handle);
        if (!r)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        return fn(r->flags);
    }
    return QXEFailBadId;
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
    if (bit == 0)
        return handles().kind(handle) ? QXEFailBadId : QXEFailBadHandle;
    return withFlagWords(handle, word, true, [&](std::map<int32_t, uint32_t>& flags) {
        setBit(flags, word, bit, on);
        return 0;
    });
}

int32_t impl_QXEGetFlag2(int32_t word, int32_t bit)
{
    if (!inGroup(word, QXEGroupGlobalWords))
        return QXEFailBadId;
    return wordResult(globals().flag(word), bit);
}

int32_t impl_QXESetFlag2(int32_t word, int32_t bit, int32_t on)
{
    if (!inGroup(word, QXEGroupGlobalWords) || bit == 0)
        return QXEFailBadId;
    Globals& g = globals();
    {
        std::lock_guard<std::mutex> lock(g.m);
        setBit(g.flags, word, bit, on);
    }
    if (word == QXEGlobalWordControl && (uint32_t(bit) & QXEControlStopLinks) && on)
        linkStopRequested();
    return 0;
}

int32_t impl_QXESetFlag6(int32_t id, int64_t index, int32_t bit, int32_t on)
{
    if (id != QXELinkFlags || bit == 0)
        return QXEFailBadId;
    return linkSetFlag(index, uint32_t(bit), on != 0);
}

// ---------------------------------------------------------------------------------------------
// Integers

int64_t impl_QXEGetIntegerEZ(int64_t handle, int32_t id)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return QXEFailBadHandle;
    if (*kind == Kind::Config && inGroup(id, QXEGroupConfigIntegers)) {
        if (id == QXEConfigIntModeCount)
            return modeCount();
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        return c->s.integer(id, 0);
    }
    if (*kind == Kind::Job && inGroup(id, QXEGroupJobIntegers)) {
        auto j = handles().job(handle);
        if (!j)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(j->m);
        return j->d.integer(id, id == QXEJobIntType ? int64_t(QXEJobTypeValidate) : 0);
    }
    if (*kind == Kind::Result && inGroup(id, QXEGroupResultIntegers)) {
        auto rp = handles().result(handle);
        if (!rp)
            return QXEFailBadHandle;
        Result& r = *rp;
        std::lock_guard<std::mutex> lock(r.m);
        switch (id) {
        case QXEResultIntErrors: return r.counts[QXETypeError];
        case QXEResultIntWarnings: return r.counts[QXETypeWarning];
        case QXEResultIntLines: return int64_t(outputOf(r).size());
        case QXEResultIntMessages: return int64_t(r.messages.size());
        case QXEResultIntStructureLines: return int64_t(structureOf(r).size());
        case QXEResultIntTagEntries: return int64_t(tagsOf(r).size());
        case QXEResultIntTypeMessages: return r.counts[QXETypeMessage];
        case QXEResultIntComments: return r.counts[QXETypeComment];
        case QXEResultIntWordsChecked: return r.spellWords;
        case QXEResultIntWordsRefused: return r.spellMisses;
        case QXEResultIntCodePage: return r.codePage;
        case QXEResultIntByteOrderMark: return r.bom;
        default: {
            auto it = r.ints.find(id);
            return it == r.ints.end() ? 0 : it->second;
        }
        }
    }
    return QXEFailBadId;
}

int32_t impl_QXESetInteger(int64_t handle, int32_t id, int32_t value)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return QXEFailBadHandle;
    if (*kind == Kind::Config && inGroup(id, QXEGroupConfigIntegers)) {
        if (id == QXEConfigIntModeCount)
            return QXEFailBadId;  // the modes are the engine's
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        c->s.ints[id] = value;
        c->modified = true;
        return 0;
    }
    if (*kind == Kind::Job && inGroup(id, QXEGroupJobIntegers)) {
        if (id == QXEJobIntType && !knownJobType(value))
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
    if (*kind == Kind::Result && inGroup(id, QXEGroupResultIntegers)) {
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

int64_t impl_QXEGetInteger2EZ(int64_t handle, int32_t id, int64_t index)
{
    // A result first, in one lookup: its messages are read one field at a time, ten thousands of calls.
    std::shared_ptr<Result> keep;
    Result* rp = handles().resultForCall(handle, keep);
    if (!rp) {
        const auto kind = handles().kind(handle);
        if (!kind || *kind == Kind::Result)
            return QXEFailBadHandle;
        if (*kind != Kind::Config || (id != QXEConfigMessageType && id != QXEConfigMessageEnabled))
            return QXEFailBadId;
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        const auto& map = id == QXEConfigMessageType ? c->s.typeOverride : c->s.idEnabled;
        auto it = map.find(int32_t(index));
        return it == map.end() ? (id == QXEConfigMessageType ? int64_t(QXETypeDefault) : 1) : it->second;
    }
    Result& r = *rp;
    switch (id) {
    case QXEMessageType: case QXEMessageLine: case QXEMessageCharacter: case QXEMessageSpan:
    case QXEMessageFlags: case QXEMessageId: case QXEMessageRepeats: {
        // Without the result's lock: see messageLine.
        const Message* m = messageAt(r, index);
        if (!m)
            return QXEFailBadId;
        switch (id) {
        case QXEMessageType: return m->type;
        case QXEMessageLine: return messageLine(*m);
        case QXEMessageCharacter: return m->character;
        case QXEMessageSpan: return m->span;
        case QXEMessageFlags: return m->flags;
        case QXEMessageId: return m->id;
        default: return 0;  // QXEMessageRepeats: each message is reported once, never repeated
        }
    }
    default:
        break;
    }
    std::lock_guard<std::mutex> lock(r.m);
    switch (id) {
    case QXETagStarts: case QXETagEnds: case QXETagUses: {
        const auto& tags = tagsOf(r);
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
        if (id == QXEConfigMessageType && (value < QXETypeError || value > QXETypeDefault))
            return QXEFailBadId;
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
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
        std::atomic_ref<int64_t>(r->messages[size_t(index - 1)].line).store(value, std::memory_order_relaxed);
        r->xml.reset();
        r->csv.reset();
        return 0;
    }
    return QXEFailBadId;
}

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
        const int32_t v = g.versionOverride.load();
        return v ? v : EngineVersion;
    }
    case QXEGlobalIntLinksToCheck:
        return linkTotal();
    case QXEGlobalIntLinksChecked:
        return linkChecked();
    case QXEGlobalIntLinkThreads:
        return linkActiveThreads();
    case QXEGlobalIntBeforeRequests: case QXEGlobalIntHelpCookie: case QXEGlobalIntCommandFileStart:
    case QXEGlobalIntCommandFileEnd:
        return 0;
    case QXEGlobalIntHttps:
        return 1;
    case QXEGlobalIntDayNumber:
        return dayNumberToday();
    default:
        if (!inGroup(id, QXEGroupGlobalIntegers))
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
    if (!inGroup(id, QXEGroupGlobalIntegers) || id == QXEGlobalIntVersion || id == QXEGlobalIntLinkThreads ||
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
        return r->variableIndex(n);
    }
    if (id >= QXENameQueryFirst && id <= QXENameQueryLast && *kind == Kind::Config) {
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        switch (id) {
        case QXENameHasEndTag: return (isKnownElement(n) && !isVoidElement(n)) ? 1 : 0;
        case QXENameTextEnabled: {
            std::lock_guard<std::mutex> lock(c->m);
            return c->s.disabledTexts.count(lowerAsciiCopy(n)) ? 0 : 1;
        }
        case QXENameKnownElement: return isKnownElement(n) ? 1 : 0;
        case QXENameModeIndex: return modeIndex(n);
        case QXENameCssProperty: return helpDescription(HelpKind::CssProperty, n) ? 1 : 0;
        case QXENameBeforeColon: return helpDescription(HelpKind::MediaFeature, n) ? 1 : 0;
        case QXENameFunction:
            return helpDescription(HelpKind::CssFunction, n) || helpDescription(HelpKind::PseudoClass, n) ||
                           helpDescription(HelpKind::PseudoElement, n)
                       ? 1
                       : 0;
        case QXENameAriaAttribute:
            // "aria-" names only: the table also describes the role attribute.
            return lowerAsciiCopy(n.substr(0, 5)) == u"aria-" && helpDescription(HelpKind::AriaAttribute, n) ? 1 : 0;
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
    const std::u16string key = lowerAsciiCopy(view(name));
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
        std::optional<int64_t> v;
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
    if (!v.isInteger || element < 0 || element >= int64_t(v.ints.size()))
        return QXEFailBadId;
    return int32_t(v.ints[size_t(element)]);
}

// Not used by the programs; present so that a complete library binds.
int32_t impl_QXEGetInteger4W(int64_t, int32_t, const char16_t*, int64_t*) { return QXEFailBadId; }
int32_t impl_QXEGetInteger(int64_t, int32_t, int64_t*) { return QXEFailBadId; }
int32_t impl_QXEGetInteger2(int64_t, int32_t, int64_t, int64_t*) { return QXEFailBadId; }
int32_t impl_QXEGetInteger6(int64_t, int32_t, const char16_t*, int64_t, int64_t*) { return QXEFailBadId; }
int64_t impl_QXEGetInteger6EZ(int64_t, int32_t, const char16_t*, int64_t) { return QXEFailBadId; }
int32_t impl_QXEGetInteger7(int64_t, int32_t, int64_t, int64_t, int64_t*) { return QXEFailBadId; }
int32_t impl_QXESetInteger6(int32_t, int64_t, int64_t) { return QXEFailBadId; }
const char16_t* impl_QXEGetString9W(int64_t, int32_t, const char16_t*, int64_t) { return nullptr; }
int32_t impl_QXESetString2W(int64_t, int32_t, int64_t, const char16_t*) { return QXEFailBadId; }
int32_t impl_QXESetString8W(int32_t, int64_t, const char16_t*) { return QXEFailBadId; }
int64_t impl_QXESpellCheck(int32_t) { return QXEFailBadId; }
int64_t impl_QXESpellCheck2(int32_t, int64_t) { return QXEFailBadId; }
int64_t impl_QXESpellCheck2W(int32_t, const char16_t*) { return QXEFailBadId; }
int64_t impl_QXESpellCheck3W(int32_t, const char16_t*, int64_t) { return QXEFailBadId; }

// ---------------------------------------------------------------------------------------------
// Texts

const char16_t* impl_QXEGetStringW(int64_t handle, int32_t id)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return nullptr;
    if (*kind == Kind::Config && inGroup(id, QXEGroupConfigTexts)) {
        auto c = handles().config(handle);
        if (!c)
            return nullptr;
        std::lock_guard<std::mutex> lock(c->m);
        const std::u16string& text = c->s.text(id);
        if (text.empty()) {
            // The engine's own files, so that the editor opens the real ones.
            if (id == QXEConfigTextLogFile)
                return giveText(pathFromBytes(defaultLogFile()));
            if (id == QXEConfigTextLinkCheckerFile)
                return giveText(pathFromBytes(linkCheckerFile(true)));
            if (id == QXEConfigTextTidyProfilesFile)
                return giveText(pathFromBytes(tidyProfilesFileFor(c->s.text(QXEConfigTextTidyProfile))));
        }
        return giveText(text);
    }
    if (*kind == Kind::Job && inGroup(id, QXEGroupJobTexts)) {
        auto j = handles().job(handle);
        if (!j)
            return nullptr;
        std::lock_guard<std::mutex> lock(j->m);
        if (id == QXEJobTextLastError)
            return giveText(j->lastError);
        return giveText(j->d.text(id));
    }
    if (*kind == Kind::Result && inGroup(id, QXEGroupResultTexts)) {
        auto r = handles().result(handle);
        if (!r)
            return nullptr;
        std::lock_guard<std::mutex> lock(r->m);
        auto it = r->texts.find(id);
        return giveText(it == r->texts.end() ? std::u16string() : it->second);
    }
    return nullptr;
}

int32_t impl_QXESetStringW(int64_t handle, int32_t id, const char16_t* text)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return QXEFailBadHandle;
    const std::u16string_view t = view(text);
    if (*kind == Kind::Config && inGroup(id, QXEGroupConfigTexts)) {
        if (id == QXEConfigTextVersion)
            return QXEFailBadId;  // the version text belongs to the configuration file
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        if (id == QXEConfigTextPathMappings)
            notePathMappingSource(c, true);
        std::u16string problem;
        if (id == QXEConfigTextLinkHostConnections && !parseHostConnections(t, problem))
            return QXEFailBadId;
        std::lock_guard<std::mutex> lock(c->m);
        c->s.texts[id] = std::u16string(t);
        if (id != QXEConfigTextFile && id != QXEConfigTextName && id != QXEConfigTextOptionsFile)
            c->modified = true;
        return 0;
    }
    if (*kind == Kind::Job && inGroup(id, QXEGroupJobTexts)) {
        if (id == QXEJobTextLastError)
            return QXEFailBadId;
        auto j = handles().job(handle);
        if (!j)
            return QXEFailBadHandle;
        if (id == QXEJobTextOptionsFile) {
            // An engine options file for this job: refused unless it reads as one.
            Settings probe;
            std::u16string error;
            if (!readSettings(pathBytes(t), probe, error)) {
                std::lock_guard<std::mutex> lock(j->m);
                j->lastError = error;
                return QXEFailRun;
            }
        }
        std::lock_guard<std::mutex> lock(j->m);
        if (id == QXEJobTextAppendLines) {
            if (t.empty())
                j->d.lines.emplace_back();
            else
                appendLines(t, j->d.lines);
        } else if (id == QXEJobTextHeaderLine) {
            j->d.headerLines.emplace_back(t);
        } else {
            j->d.texts[id] = std::u16string(t);
        }
        return 0;
    }
    if (*kind == Kind::Result && inGroup(id, QXEGroupResultTexts)) {
        auto r = handles().result(handle);
        if (!r)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        r->texts[id] = std::u16string(t);
        return 0;
    }
    return QXEFailBadId;
}

namespace {

// A result's indexed text (QXEGetString2W).
// held: the calling thread holds the result (Handles::resultForCall), which then outlives the call.
const char16_t* resultText(Result& r, int32_t id, int64_t index, bool held)
{
    if (id == QXEMessageText || id == QXEMessageExactText || id == QXEMessageCategory) {
        // Without the result's lock: a message's texts do not change. A held result's own text
        // stays valid until the thread's next call, as a given text must: no copy is made.
        const Message* m = messageAt(r, index);
        if (!m)
            return nullptr;
        const std::u16string& text = id == QXEMessageCategory ? m->category : m->text;
        return held ? text.c_str() : giveText(text);
    }
    std::lock_guard<std::mutex> lock(r.m);
    auto lineOf = [index](const std::vector<std::u16string>& lines) -> const char16_t* {
        if (index < 0 || index >= int64_t(lines.size()))
            return nullptr;
        return giveText(lines[size_t(index)]);
    };
    switch (id) {
    case QXEResultLineOutput: return lineOf(outputOf(r));
    case QXEResultLineStructure: return lineOf(structureOf(r));
    case QXETagName: {
        const auto& tags = tagsOf(r);
        if (index < 0 || index >= int64_t(tags.size()))
            return nullptr;
        return giveText(tags[size_t(index)].name);
    }
    case QXEResultLineXml:
        if (!r.xml)
            r.xml = xmlLines(r);
        return lineOf(*r.xml);
    case QXEResultLineCsv:
        if (!r.csv)
            r.csv = csvLines(r);
        return lineOf(*r.csv);
    default:
        return nullptr;
    }
}

}  // namespace

const char16_t* impl_QXEGetString2W(int64_t handle, int32_t id, int64_t index)
{
    // A result first, in one lookup (its messages' texts are read one call each).
    std::shared_ptr<Result> keep;
    if (Result* rp = handles().resultForCall(handle, keep))
        return resultText(*rp, id, index, !keep);
    const auto kind = handles().kind(handle);
    if (!kind)
        return nullptr;
    if (*kind == Kind::Job && id == QXEJobSourceLine) {
        auto j = handles().job(handle);
        if (!j)
            return nullptr;
        std::lock_guard<std::mutex> lock(j->m);
        const std::vector<std::u16string>* lines = &j->d.lines;
        if (readsFile(j->d)) {
            if (!j->fileLines) {
                Source src;
                std::u16string error;
                // Made from a value: clang does not yet see a nested type with member initializers as
                // default-constructible where std::optional asks.
                auto& file = j->fileLines.emplace(Job::FileSource{});
                // Decoded from another code page, a file keeps its lines as decoded, not round-tripped.
                if (loadSource(j->d, src, error, SourceLines::Decoded)) {
                    file.decoded = !src.bytesAsRead;
                    if (file.decoded) {
                        file.lines = std::move(src.lines);
                    } else {
                        file.utf8 = std::move(src.utf8);
                        file.lineStarts = std::move(src.lineStarts);
                    }
                }
            }
            const Job::FileSource& file = *j->fileLines;
            if (!file.decoded) {
                if (index < 0 || index >= int64_t(file.lineStarts.size()))
                    return nullptr;
                return giveText(fromUtf8(lineOf(file.utf8, file.lineStarts, index + 1)));
            }
            lines = &file.lines;
        }
        if (index < 0 || index >= int64_t(lines->size()))
            return nullptr;
        return giveText((*lines)[size_t(index)]);
    }
    if (*kind == Kind::Config) {
        if (id == QXEConfigModeName)
            return index >= 0 && index < modeCount() ? giveText(modeName(int32_t(index))) : nullptr;
        if (id == QXEConfigTagFlagText)
            return giveText(u"");  // no tag-name program flags are described
        if (id == QXEConfigTidyProfileName || id == QXEConfigTidyProfileHint) {
            const std::vector<TidyProfile> profiles = tidyProfiles();
            if (index < 0 || index >= int64_t(profiles.size()))
                return nullptr;
            const TidyProfile& p = profiles[size_t(index)];
            return giveText(id == QXEConfigTidyProfileName ? p.name : p.hint);
        }
        return nullptr;
    }
    return nullptr;
}

const char16_t* impl_QXEGetString3W(int32_t id)
{
    if (id == QXEGlobalTextProgramInfo)
        return giveText(programInformation());
    if (!inGroup(id, QXEGroupGlobalTexts))
        return nullptr;
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.m);
    auto it = g.texts.find(id);
    return giveText(it == g.texts.end() ? std::u16string() : it->second);
}

int32_t impl_QXESetString3W(int32_t id, const char16_t* text)
{
    if (!inGroup(id, QXEGroupGlobalTexts) || id == QXEGlobalTextProgramInfo)
        return QXEFailBadId;
    if (id == QXEGlobalTextAddLink || id == QXEGlobalTextAddHost) {
        const int64_t index = linkAdd(view(text), id == QXEGlobalTextAddHost);
        return index > INT32_MAX ? QXEFailRun : int32_t(index);
    }
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.m);
    g.texts[id] = std::u16string(view(text));
    return 0;
}

const char16_t* impl_QXEGetString4W(int64_t handle, int32_t id, int64_t variable, int64_t element)
{
    auto r = handles().result(handle);
    if (!r || id != QXEVariableText)
        return nullptr;
    std::lock_guard<std::mutex> lock(r->m);
    if (variable < 0 || variable >= int64_t(r->variables.size()))
        return nullptr;
    const Variable& v = r->variables[size_t(variable)];
    if (element < 0 || element >= int64_t(v.size()))
        return nullptr;
    return v.isInteger ? giveText(number(v.ints[size_t(element)])) : giveText(v.texts[size_t(element)]);
}

const char16_t* impl_QXEGetString5W(int32_t id, const char16_t* text)
{
    if (id == QXEColourValue)
        return colourValue(trim(view(text)));
    if (id == QXELinkStatusText || id == QXELinkComment || id == QXELinkContentType) {
        const char16_t* given = nullptr;
        readLinkOutcome(view(text), [&](const LinkOutcome* found) {
            if (!found)
                return;
            const std::u16string& t = id == QXELinkStatusText ? found->status
                                      : id == QXELinkComment  ? found->comment
                                                              : found->contentType;
            given = t.empty() ? nullptr : giveText(t);
        });
        return given;
    }
    const std::u16string_view name = trim(view(text));
    switch (id) {
    case QXECssPropertyDescription: return helpDescription(HelpKind::CssProperty, name);
    case QXECssPropertyIntro: {
        const char16_t* d = helpDescription(HelpKind::CssProperty, name);
        return d ? giveText(std::u16string(name) + u": " + d) : nullptr;
    }
    case QXEElementDescription:
        // Elements first ("title" is an attribute too), then ARIA and other attributes.
        if (const char16_t* d = helpDescription(HelpKind::Element, name))
            return d;
        if (const char16_t* d = helpDescription(HelpKind::AriaAttribute, name))
            return d;
        return helpDescription(HelpKind::Attribute, name);
    case QXECssFunctionDescription: return cssNameDescription(name);
    case QXECssFunctionIntro: {
        if (const char16_t* d = helpDescription(HelpKind::CssFunction, name))
            return giveText(std::u16string(name) + u"(): " + d);
        if (const char16_t* d = helpDescription(HelpKind::PseudoElement, name))
            return giveText(u"::" + std::u16string(name) + u": " + d);
        if (const char16_t* d = helpDescription(HelpKind::PseudoClass, name))
            return giveText(u":" + std::u16string(name) + u": " + d);
        return nullptr;
    }
    case QXEPathToUrl: case QXERootRelativeFolder: {
        const std::optional<std::u16string> mapped = mapPath(id, view(text));
        return mapped ? giveText(*mapped) : nullptr;
    }
    default: return nullptr;
    }
}

const char16_t* impl_QXEGetString6W(int32_t id, int32_t n)
{
    if (id == QXETypeNames) {
        if (n < QXETypeError || n > QXETypeMessage)
            return nullptr;
        return giveText(typeName(n));
    }
    if (id == QXEToolNames) {
        switch (n) {
        case QXEJobTypeLowercase: return giveText(u"Lowercase");
        case QXEJobTypeUppercase: return giveText(u"Uppercase");
        case QXEJobTypeStrip: return giveText(u"Strip");
        case QXEJobTypeTemplate: return giveText(u"Template");
        case QXEJobTypeConvert: return giveText(u"Convert");
        case QXEJobTypeQuote: return giveText(u"Quote");
        case QXEJobTypeTidyAsk: case QXEJobTypeTidy: return giveText(u"HTML Tidy");
        case QXEJobTypeMapLinks: return giveText(u"Map Links");
        default: return nullptr;
        }
    }
    if (id == QXECategoryNames) {
        switch (n) {
        case QXECategoryGeneral: return giveText(u"General");
        case QXECategoryStyle: return giveText(u"Style");
        case QXECategoryAccessibility: return giveText(u"Accessibility");
        default: return nullptr;
        }
    }
    return nullptr;
}

// A root-relative link ("/p01.html") of a local page under a mapped folder starts from that
// folder, as the web server that publishes it would take it; empty when no mapping applies.
static std::u16string rootRelativeThroughMapping(const std::u16string& base, const std::u16string& ref)
{
    if (ref.empty() || ref[0] != u'/' || ref.substr(0, 2) == u"//" || !istartsWith(base, u"file:"))
        return {};
    const std::optional<std::u16string> folder = mapPath(QXERootRelativeFolder, base);
    if (!folder)
        return {};
    // Dot segments stop at the folder, as they stop at a server's root.
    const std::u16string atRoot = resolveUrl(u"file:///", ref);
    const std::u16string folderUrl = fileUrlFromPath(*folder);
    if (atRoot.rfind(u"file:///", 0) != 0 || folderUrl.empty())
        return {};
    return folderUrl + atRoot.substr(8);
}

const char16_t* impl_QXEGetString8W(int64_t handle, int32_t id, const char16_t* text)
{
    auto r = handles().result(handle);
    if (!r || id != QXEAbsoluteLink)
        return nullptr;
    std::lock_guard<std::mutex> lock(r->m);
    std::u16string reason;
    const std::u16string base = linkBase(*r, reason);
    const std::u16string ref(trim(view(text)));
    std::u16string abs = rootRelativeThroughMapping(base, ref);
    if (abs.empty())
        abs = resolveUrl(base, ref);
    if (abs.empty() && hasScheme(ref))
        abs = ref;
    if (abs.empty())
        r->texts[QXEResultTextLinkProblem] = reason.empty() ? u"The link cannot be made absolute." : reason;
    return giveText(abs);
}

int32_t impl_QXESetString7W(int32_t id, int64_t index, const char16_t* text)
{
    if (id < QXELinkListTextFirst || id > QXELinkListTextLast)
        return QXEFailBadId;
    return linkSetText(id, index, view(text));
}

// ---------------------------------------------------------------------------------------------
// Configurations

int32_t impl_QXEHTMLConfiguration(QXEOwner owner, int64_t configuration, int32_t operation)
{
    auto c = handles().config(configuration);
    if (!c)
        return QXEFailBadHandle;
    std::unique_lock<std::mutex> lock(c->m);
    // A file dialog runs without the configuration's lock: the editor's timers call the engine meanwhile.
    auto chooseUnlocked = [&](bool save, const char* title, const char* filter, const std::string& start) {
        lock.unlock();
        std::string chosen = chooseFile(owner, save, title, filter, start);
        lock.lock();
        return chosen;
    };
    const std::u16string name = c->s.text(QXEConfigTextName);
    auto configPath = [&]() {
        std::u16string path = c->s.text(QXEConfigTextFile);
        if (path.empty()) {
            path = pathFromBytes(defaultConfigFile(name));
            c->s.texts[QXEConfigTextFile] = path;
        }
        return pathBytes(path);
    };
    switch (operation) {
    case QXEConfigOpLoadChosen:
        if (engineDialogs(false)) {
            const std::string chosen = chooseUnlocked(false, "Load Configuration",
                                                      "Validator configurations (*.qxecfg);;All files (*)", configPath());
            if (chosen.empty())
                return 0;
            Settings loaded = defaultSettings();
            std::u16string error;
            if (!readSettings(chosen, loaded, error)) {
                lock.unlock();
                tellUser(owner, "Quillmark: Configuration Not Loaded", toUtf8(error));
                return QXEFailRun;
            }
            for (int32_t keep : {QXEConfigTextName, QXEConfigTextOptionsFile})
                if (c->s.texts.count(keep))
                    loaded.texts[keep] = c->s.texts[keep];
            loaded.texts[QXEConfigTextFile] = pathFromBytes(chosen);
            c->s = std::move(loaded);
            c->modified = false;
            c->loaded = true;
            return 1;
        }
        [[fallthrough]];   // nobody to ask: the configuration's own file again
    case QXEConfigOpLoad: {
        std::string path;
        if (c->kind == QXEKindBatchWizardConfiguration && !c->s.text(QXEConfigTextOptionsFile).empty()) {
            path = pathBytes(c->s.text(QXEConfigTextOptionsFile));
        } else {
            const bool named = !c->s.text(QXEConfigTextFile).empty();
            path = configPath();
            if (!named && (!fileExists(path) || !settingsFileUsable(path))) {
                // First use: the default configuration is written out so that it can be edited.
                // Where it cannot be (a folder the user cannot write), the defaults serve from
                // memory all the same.
                Settings fresh = defaultSettings();
                fresh.texts[QXEConfigTextFile] = c->s.text(QXEConfigTextFile);
                fresh.texts[QXEConfigTextName] = name;
                c->s = fresh;
                c->modified = false;
                c->loaded = true;
                (void)writeSettings(path, c->s, SettingsPart::Configuration);
                return 0;
            }
        }
        Settings loaded = defaultSettings();
        std::u16string error;
        if (!readSettings(path, loaded, error))
            return QXEFailRun;
        for (int32_t keep : {QXEConfigTextFile, QXEConfigTextName, QXEConfigTextOptionsFile})
            if (c->s.texts.count(keep))
                loaded.texts[keep] = c->s.texts[keep];
        c->s = std::move(loaded);
        c->modified = false;
        c->loaded = true;
        return 0;
    }
    case QXEConfigOpSave: {
        if (!writeSettings(configPath(), c->s, SettingsPart::Configuration))
            return QXEFailRun;
        c->modified = false;
        return 0;
    }
    case QXEConfigOpExitCheck:
        // No one to ask: unsaved changes are saved, and the exit goes on.
        if (c->modified && writeSettings(configPath(), c->s, SettingsPart::Configuration))
            c->modified = false;
        return QXEExitAllowed;
    case QXEConfigOpReloadTidyProfiles:
        reloadTidyProfiles();
        return 0;
    case QXEConfigOpSaveAs: {
        // The configuration under a name the user chooses, which it keeps from then on.
        const std::string chosen = chooseUnlocked(true, "Save Configuration As",
                                              "Validator configurations (*.qxecfg);;All files (*)", configPath());
        if (chosen.empty())
            return 0;
        if (!writeSettings(chosen, c->s, SettingsPart::Configuration))
            return QXEFailRun;
        c->s.texts[QXEConfigTextFile] = pathFromBytes(chosen);
        c->modified = false;
        return 1;
    }
    case QXEConfigOpExport: {
        // The current Tidy profile, as libtidy's configuration file, for another program.
        const std::string profile = tidyProfilesFileFor(c->s.text(QXEConfigTextTidyProfile));
        std::string bytes;
        if (profile.empty() || !readFileBytes(profile, bytes))
            return QXEFailRun;
        const std::string chosen =
            chooseUnlocked(true, "Export Tidy Profile", "HTML Tidy configurations (*.cfg *.tidyrc *.txt);;All files (*)",
                       profile.substr(profile.rfind('/') + 1));
        if (chosen.empty())
            return 0;
        return writeFileReplacing(chosen, bytes) ? 1 : QXEFailRun;
    }
    case QXEConfigOpImport: {
        // A libtidy configuration file becomes a profile of that name, once libtidy takes it.
        const std::string chosen =
            chooseUnlocked(false, "Import Tidy Profile", "HTML Tidy configurations (*.cfg *.tidyrc *.txt);;All files (*)", "");
        if (chosen.empty())
            return 0;
        lock.unlock();
        return importTidyProfile(chosen) ? 1 : QXEFailRun;
    }
    default:
        return QXEFailBadId;
    }
}

int32_t impl_QXEReadFromRegistry(int64_t configuration, int32_t)
{
    auto c = handles().config(configuration);
    if (!c)
        return QXEFailBadHandle;
    std::lock_guard<std::mutex> lock(c->m);
    const std::string path = registryFile(c->s.text(QXEConfigTextName));
    if (!fileExists(path) || !settingsFileUsable(path))
        return 0;
    Settings stored;
    std::u16string error;
    if (!readSettings(path, stored, error))
        return QXEFailRun;
    if (stored.texts.count(QXEConfigTextFile))
        c->s.texts[QXEConfigTextFile] = stored.texts[QXEConfigTextFile];
    return 0;
}

int32_t impl_QXEWriteToRegistry(QXEOwner, int64_t configuration, int32_t)
{
    auto c = handles().config(configuration);
    if (!c)
        return QXEFailBadHandle;
    std::lock_guard<std::mutex> lock(c->m);
    return writeSettings(registryFile(c->s.text(QXEConfigTextName)), c->s, SettingsPart::Registry) ? 0 : QXEFailRun;
}

namespace {

// The configuration handle's file loaded, when it never was (qmvcmd opens the dialogs first).
void loadOnce(QXEOwner owner, int64_t configuration)
{
    bool loaded = true;
    if (auto c = handles().config(configuration)) {
        std::lock_guard<std::mutex> lock(c->m);
        loaded = c->loaded;
    }
    if (!loaded)
        (void)impl_QXEHTMLConfiguration(owner, configuration, QXEConfigOpLoad);
}

// The lines of the settings that the options dialog shows.
std::string optionLines(const Settings& s)
{
    std::string out;
    for (int32_t word : {QXEConfigWordExtended, QXEConfigWordAccessibility, QXEConfigWordCSS, QXEConfigWordTidyMessages,
                         QXEConfigWordNsgmls, QXEConfigWordPHP, QXEConfigWordJavaScriptLint, QXEConfigWordSEO,
                         QXEConfigWordJSLint, QXEConfigWordMobile, QXEConfigWordJSHint, QXEConfigWordSecurity,
                         QXEConfigWordNetwork, QXEConfigWordLogging})
        out += "flag." + std::to_string(word) + "=" + std::to_string(s.flag(word)) + "\n";
    for (int32_t id : {QXEConfigIntFastResponseMs, QXEConfigIntSlowResponseMs, QXEConfigIntLinkThreads,
                       QXEConfigIntMaxErrors})
        out += "int." + std::to_string(id) + "=" + std::to_string(s.integer(id, 0)) + "\n";
    for (int32_t id : {QXEConfigTextPathMappings, QXEConfigTextTimeFormat, QXEConfigTextDateFormat,
                       QXEConfigTextLinkHostConnections})
        out += "text." + std::to_string(id) + "=" + settingsEscape(s.text(id)) + "\n";
    return out;
}

struct Collected {
    std::string text;
    bool given = false;
};

void collect(void* context, const char* utf8)
{
    auto* c = static_cast<Collected*>(context);
    c->text = utf8 ? utf8 : "";
    c->given = true;
}

const char* checkConfiguration(void*, const char* utf8)
{
    thread_local std::string why;
    Settings parsed;
    std::u16string error;
    if (parseSettings(utf8 ? std::string_view(utf8) : std::string_view(), parsed, error, true))
        return nullptr;
    why = toUtf8(error);
    return why.c_str();
}

}  // namespace

std::string chooseFile(QXEOwner owner, bool save, const char* title, const char* filter, const std::string& start)
{
    const Dialogs* d = engineDialogs(false);
    if (!d)
        return {};
    Collected chosen;
    if (d->file(uint64_t(owner), save ? 1 : 0, title, filter, start.c_str(), collect, &chosen) != QxeDialogYes)
        return {};
    return chosen.text;
}

// The dialogs library and the loaded configuration a dialog of the engine works on; without either,
// `failure` holds the entry point's answer (no dialogs where they are switched off: 0).
namespace {
std::shared_ptr<Config> dialogConfiguration(QXEOwner owner, int64_t configuration, const Dialogs*& d, int32_t& failure)
{
    failure = QXEFailBadHandle;
    if (!handles().config(configuration))
        return nullptr;
    d = engineDialogs(true);
    if (!d) {
        failure = dialogsAreOff() ? 0 : QXEFailRun;
        return nullptr;
    }
    loadOnce(owner, configuration);
    return handles().config(configuration);
}
}  // namespace

int32_t impl_QXEOpenConfigurationEditor(QXEOwner owner, int64_t configuration, int32_t)
{
    const Dialogs* d = nullptr;
    int32_t failure = 0;
    auto c = dialogConfiguration(owner, configuration, d, failure);
    if (!c)
        return failure;
    std::string path, text;
    {
        std::lock_guard<std::mutex> lock(c->m);
        std::u16string file = c->s.text(QXEConfigTextFile);
        if (file.empty())
            file = pathFromBytes(defaultConfigFile(c->s.text(QXEConfigTextName)));
        path = pathBytes(file);
        if (!settingsFileUsable(path))
            return QXEFailRun;
        if (!readFileBytes(path, text))
            text = settingsText(c->s, SettingsPart::Configuration);
    }
    // The dialog runs without the configuration's lock: the editor's timers call the engine meanwhile.
    Collected edited;
    const int32_t answer = d->edit(uint64_t(owner), "Quillmark: Validator Engine Configuration", path.c_str(),
                                   text.c_str(), checkConfiguration, collect, &edited);
    if (answer != QxeDialogYes || !edited.given)
        return 0;
    if (!writeFileReplacing(path, edited.text, ReplacedFile::Settings))
        return QXEFailRun;
    {
        std::lock_guard<std::mutex> lock(c->m);
        c->s.texts[QXEConfigTextFile] = pathFromBytes(path);
    }
    return impl_QXEHTMLConfiguration(owner, configuration, QXEConfigOpLoad) < 0 ? QXEFailRun : 1;
}

int32_t impl_QXEOpenValidatorOptions(QXEOwner owner, int64_t configuration, int32_t flags)
{
    const Dialogs* d = nullptr;
    int32_t failure = 0;
    auto c = dialogConfiguration(owner, configuration, d, failure);
    if (!c)
        return failure;
    std::string values;
    {
        std::lock_guard<std::mutex> lock(c->m);
        values = optionLines(c->s);
    }
    Collected chosen;
    if (d->options(uint64_t(owner), flags, values.c_str(), collect, &chosen) != QxeDialogYes || !chosen.given)
        return 0;
    Settings changed;
    std::u16string error;
    if (!parseSettings("# Validator engine settings 1\n" + chosen.text, changed, error, true))
        return QXEFailRun;
    std::lock_guard<std::mutex> lock(c->m);
    for (const auto& [word, value] : changed.flags)
        c->s.flags[word] = value;
    for (const auto& [id, value] : changed.ints)
        c->s.ints[id] = value;
    // Of the texts, the dialog edits the path mappings, the date and time pictures and the
    // connections to the user's hosts (checked by the dialog, and again here).
    if (const auto mappings = changed.texts.find(QXEConfigTextPathMappings); mappings != changed.texts.end()) {
        c->s.texts[QXEConfigTextPathMappings] = mappings->second;
        notePathMappingSource(c, true);
    }
    for (int32_t id : {QXEConfigTextTimeFormat, QXEConfigTextDateFormat})
        if (const auto picture = changed.texts.find(id); picture != changed.texts.end() && !picture->second.empty())
            c->s.texts[id] = picture->second;
    std::u16string problem;
    if (const auto hosts = changed.texts.find(QXEConfigTextLinkHostConnections);
        hosts != changed.texts.end() && parseHostConnections(hosts->second, problem))
        c->s.texts[QXEConfigTextLinkHostConnections] = hosts->second;
    c->modified = true;
    // Saved at once, as the editor's own options are.
    std::u16string file = c->s.text(QXEConfigTextFile);
    if (file.empty())
        file = pathFromBytes(defaultConfigFile(c->s.text(QXEConfigTextName)));
    if (writeSettings(pathBytes(file), c->s, SettingsPart::Configuration))
        c->modified = false;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Jobs, dialogs, callbacks, cookies, variables

int64_t impl_QXERunJob(QXEOwner, int64_t configuration, int64_t job, int32_t flags)
{
    return runJob(configuration, job, flags);
}

int32_t impl_QXEDisplayHelpW(QXEOwner, int32_t id, const char16_t* text, int32_t)
{
    if (id == QXEHelpTopic)
        return showHelpTopic(view(text));
    if (id == QXEHelpOpenUrl)
        return showAddress(view(text));
    return QXEFailBadId;
}

int32_t impl_QXEDisplayMessage(QXEOwner owner, int32_t id, int32_t flag)
{
    switch (id) {
    case QXEDialogAskTidy: {
        // Without a user interface nobody is asked, and HTML Tidy runs.
        const Dialogs* d = engineDialogs(false);
        if (!d)
            return 1;
        return d->ask(uint64_t(owner), "Quillmark: Run HTML Tidy?",
                      "This document does not look like an HTML document. Run HTML Tidy on it anyway?") == QxeDialogYes
                   ? 1
                   : 0;
    }
    case QXEDialogAbout: {
        const Dialogs* d = engineDialogs(false);
        if (!d)
            return 0;
        const std::string minor = std::to_string(10000 + EngineVersion % 10000).substr(1);
        const std::string engineVersion = std::to_string(EngineVersion / 10000) + "." + minor;
        // The program as it announces itself (its splash window, its command line's help): the
        // version and edition the editor hands over, else the engine's own version.
        std::u16string programVersion, edition;
        {
            Globals& g = globals();
            std::lock_guard<std::mutex> lock(g.m);
            programVersion = g.texts[QXEGlobalTextEditorVersion];
            edition = g.texts[QXEGlobalTextEditionName];
        }
        const std::string program = "Quillmark " + (edition.empty() ? std::string() : toUtf8(edition) + " ") +
                                    (programVersion.empty() ? engineVersion : toUtf8(programVersion));
        const std::string text = program + "\nValidator engine " + engineVersion + "\nHTML Tidy library (libtidy) " +
                                 tidyLibraryVersion() + " of " + tidyReleaseDate();
        return d->about(uint64_t(owner), text.c_str()) == QxeDialogYes ? 1 : 0;
    }
    case QXEDialogQuickHelp: return showMessageHelp(flag);
    default: return QXEFailBadId;
    }
}

int32_t impl_QXEDisplayHelp(int64_t, int32_t id, int64_t flag, int32_t)
{
    return id == QXEHelpMessage ? showFlagHelp(flag) : QXEFailBadId;
}

int32_t impl_QXESetPointer(int32_t id, void* function)
{
    Globals& g = globals();
    if (id == QXECallbackSpellCheck) {
        g.spell.store(reinterpret_cast<QXESpellCheckCallbackW>(function));
        return 0;
    }
    if (id == QXECallbackSpellCheck3) {
        g.spell3.store(reinterpret_cast<QXESpellCheck3CallbackW>(function));
        return 0;
    }
    if (id == QXECallbackShowPage) {
        setPageShower(reinterpret_cast<QXEShowPageCallbackW>(function));
        return 0;
    }
    return QXEFailBadId;
}

int64_t impl_QXESpellCheckW(int32_t id)
{
    if (id != QXESpellingOptions)
        return QXEFailBadId;
    // The spelling options are the editor's spell checker's own dialog.
    if (auto cb = globals().spell.load())
        cb(u"", QXESpellOpenOptions);
    return 0;
}

void* impl_QXEGetCookies(const char16_t* url)
{
    const std::u16string text = cookiesFor(view(url));
    return text.empty() ? nullptr : makeCookieObject(text);
}

int32_t impl_QXESetCookie(const char16_t* cookie, const char16_t* url)
{
    if (!url)
        return QXEFailBadId;
    setCookie(view(cookie), view(url));
    return 0;
}

int32_t impl_QMVGetEngineVar_BatchWizard(int64_t handle, const char16_t* name, QXEEngineVar* record)
{
    if (!record)
        return QXEFailBadId;
    *record = QXEEngineVar{};
    auto r = handles().result(handle);
    if (!r)
        return QXEFailBadHandle;
    const std::u16string_view n = view(name);
    if (n.empty())
        return 0;
    std::lock_guard<std::mutex> lock(r->m);
    auto integer = [record](int64_t v) {
        record->type = QXEVarInteger;
        record->intValue = int32_t(v);
        record->floatValue = float(v);
        return int32_t(QXEVarInteger);
    };
    if (n == u"report_dup_page_title")
        return integer(r->reportDupTitle);
    if (n == u"report_dup_meta_desc")
        return integer(r->reportDupDesc);
    if (n == u"errors")
        return integer(r->counts[QXETypeError]);
    if (n == u"warnings")
        return integer(r->counts[QXETypeWarning]);
    if (n == u"messages")
        return integer(int64_t(r->messages.size()));
    const int64_t v = r->variableIndex(n);
    if (v < 0 || r->variables[size_t(v)].size() == 0)
        return 0;
    const Variable& var = r->variables[size_t(v)];
    if (var.isInteger)
        return integer(var.ints[0]);
    record->type = QXEVarText;
    record->text = giveText(var.texts[0]);
    return QXEVarText;
}

}  // namespace qxe
