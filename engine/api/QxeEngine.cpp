// The entry points of the engine: handles, options by id, configurations and global values.
#include "QxeEngine.h"

#include "QxeDialogs.h"
#include "QxeEntryHelpers.h"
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

// The pointer holds until the next call on the same thread, which overwrites the buffer, so a
// caller who needs two texts must copy the first. Threads do not disturb each other's texts.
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

// Takes the lock itself, so it must not be called with `m` held: the mutex is not recursive. A
// word that was not set reads as 0 and is not added to the map.
uint32_t Globals::flag(int32_t word)
{
    std::lock_guard<std::mutex> lock(m);
    auto it = flags.find(word);
    return it == flags.end() ? 0 : it->second;
}

namespace {

const char16_t* const ModeNames[] = {u"Full", u"Errors and warnings", u"Errors only", u"Accessibility"};

// `bit` is a mask, not a position. For the word 6, bit 2 gives 1, bit 1 gives 0 and bit 0 gives 6;
// a mask of several bits gives 1 when at least one of them is set.
int32_t wordResult(uint32_t word, int32_t bit)
{
    if (bit == 0)
        return int32_t(word);  // the whole word
    return (word & uint32_t(bit)) ? 1 : 0;
}

// A word not seen before starts at 0. Clearing bit 4 of 5 leaves 1. The map is changed without
// locking here, so the caller must hold the lock that guards it.
void setBit(std::map<int32_t, uint32_t>& words, int32_t word, int32_t bit, int32_t on)
{
    uint32_t& w = words[word];
    w = on ? (w | uint32_t(bit)) : (w & ~uint32_t(bit));
}

// `pub.text` points into `text` of the same object, so an object must not be copied or moved once
// it is filled: the pointer would still lead to the old one.
struct CookieObject {
    QXECookieObject pub;  // first: callers see only this part
    std::u16string text;
};

std::mutex& cookieObjectsMutex()
{
    static std::mutex m;
    return m;
}

// The objects handed out and not yet freed. Hold cookieObjectsMutex() around every use of the set.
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

// The way back from modeName: the index of the name once trimmed, or -1 when none of the names
// fits.
int32_t modeIndex(std::u16string_view name)
{
    for (int32_t i = 0; i < modeCount(); ++i)
        if (iequals(trim(name), ModeNames[i]))
            return i;
    return -1;
}

// The caller owns the result and gives it back through impl_QXEFreeObject. The object is filled
// before it is entered in the set, and its text is not changed later, so the pointer in `pub`
// stays good until then.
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
    // Freeing everything takes both the mode and a handle of 0. The same mode with another handle
    // falls through to QXEFailBadId and frees nothing.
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
    // The pointer is looked up before it is touched. A second free of the same object, or a
    // pointer that did not come from makeCookieObject, is not in the set and gets an error instead
    // of a delete.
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
        // Of the three configuration kinds, only the editor's is noted for path mapping. This has
        // to come before the add below, which moves `c` away and leaves it null.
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
    // Two failures are kept apart: an unknown handle gives QXEFailBadHandle, while a good handle
    // with a word of another kind of object gives QXEFailBadId at the end.
    const auto kind = handles().kind(handle);
    if (!kind)
        return QXEFailBadHandle;
    if (*kind == Kind::Config && entry::inGroup(word, QXEGroupConfigWords)) {
        auto c = handles().config(handle);
        // The kind and the object come from two separate lookups, and another thread may free the
        // handle between them.
        if (!c)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        // Marked on every write, even one that sets a bit already set. Jobs and results carry no
        // such mark here.
        if (changes)
            c->modified = true;
        return fn(c->s.flags);
    }
    if (*kind == Kind::Job && entry::inGroup(word, QXEGroupJobWords)) {
        auto j = handles().job(handle);
        if (!j)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(j->m);
        return fn(j->d.flags);
    }
    if (*kind == Kind::Result && entry::inGroup(word, QXEGroupResultWords)) {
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
    // 0 stands for the whole word when reading, so there is no single bit to write. The handle is
    // still checked first, and a bad one is reported as such.
    if (bit == 0)
        return handles().kind(handle) ? QXEFailBadId : QXEFailBadHandle;
    return withFlagWords(handle, word, true, [&](std::map<int32_t, uint32_t>& flags) {
        setBit(flags, word, bit, on);
        return 0;
    });
}

int32_t impl_QXEGetFlag2(int32_t word, int32_t bit)
{
    if (!entry::inGroup(word, QXEGroupGlobalWords))
        return QXEFailBadId;
    return wordResult(globals().flag(word), bit);
}

int32_t impl_QXESetFlag2(int32_t word, int32_t bit, int32_t on)
{
    if (!entry::inGroup(word, QXEGroupGlobalWords) || bit == 0)
        return QXEFailBadId;
    Globals& g = globals();
    {
        // The lock covers just the change of the word. It is released before linkStopRequested(),
        // so link code may read global flags through Globals::flag, which takes the same mutex.
        std::lock_guard<std::mutex> lock(g.m);
        setBit(g.flags, word, bit, on);
    }
    // The bit is tested as part of the mask, so a stop request also works when other bits are set
    // in the same call. Clearing the bit does not call the link code.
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
        // Any answer but yes counts as no and gives 0.
        return d->ask(uint64_t(owner), "Quillmark: Run HTML Tidy?",
                      "This document does not look like an HTML document. Run HTML Tidy on it anyway?") == QxeDialogYes
                   ? 1
                   : 0;
    }
    case QXEDialogAbout: {
        const Dialogs* d = engineDialogs(false);
        if (!d)
            return 0;
        // The version is one number, major x 10000 + minor. Adding 10000 and dropping the first
        // digit keeps the leading zeros: 120034 gives 10034, then "0034", and the whole reads
        // "12.0034".
        const std::string minor = std::to_string(10000 + EngineVersion % 10000).substr(1);
        const std::string engineVersion = std::to_string(EngineVersion / 10000) + "." + minor;
        // The program as it announces itself (its splash window, its command line's help): the
        // version and edition the editor hands over, else the engine's own version.
        std::u16string programVersion, edition;
        {
            // The texts are copied under the lock, which ends with this block. Held while the
            // dialog is open, it would stop other threads at every global value.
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
        // A null function takes the callback away, since impl_QXESpellCheckW calls it only when it
        // is not null.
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

// The callback is loaded once, so the pointer tested is the one called even if impl_QXESetPointer
// changes it meanwhile. The result is 0 whether or not a callback was there.
int64_t impl_QXESpellCheckW(int32_t id)
{
    if (id != QXESpellingOptions)
        return QXEFailBadId;
    // The spelling options are the editor's spell checker's own dialog.
    if (auto cb = globals().spell.load())
        cb(u"", QXESpellOpenOptions);
    return 0;
}

// Null means there are no cookies for the address. Otherwise the caller must free the object with
// impl_QXEFreeObject.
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

// The return value is the type of the variable found, or 0 when the name is empty, unknown or has
// no values yet. The record is cleared before the handle is looked up, so after a bad handle it
// holds no values of an earlier call.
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
    // Fills both number fields from one value. The float is exact for whole numbers up to
    // 16777216; above that it may be rounded, so `intValue` is the one to compare.
    auto integer = [record](int64_t v) {
        record->type = QXEVarInteger;
        record->intValue = int32_t(v);
        record->floatValue = float(v);
        return int32_t(QXEVarInteger);
    };
    // The built-in names are tried first, so a variable of the same name in the result's own list
    // is not reached.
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
    // Besides unknown names this stops variables without values, as the code below reads element 0
    // unchecked.
    if (v < 0 || r->variables[size_t(v)].size() == 0)
        return 0;
    const Variable& var = r->variables[size_t(v)];
    if (var.isInteger)
        return integer(var.ints[0]);
    record->type = QXEVarText;
    // The text is copied while the result is still locked, so later changes to the variable do not
    // touch it. It lasts until giveText is next called on this thread.
    record->text = giveText(var.texts[0]);
    return QXEVarText;
}

}  // namespace qxe
