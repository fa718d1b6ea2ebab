// The editor's spell checker over Hunspell dictionaries.
#include "KySpellChecker.h"

#include <algorithm>
#include <atomic>

#include "KyRegistryExW.h"
#include "KySettingsStore.h"
#include "KySpellDictionary.h"
#include "KyWide.h"

namespace {

// Atomic because the engine's job threads read it while another thread may install a checker. It
// does not own the checker.
std::atomic<KySpellChecker*> installed{nullptr};

std::u16string lowerCopy(std::u16string text)
{
    KyWide::lowerInPlace(text.data(), text.size());
    return text;
}

}  // namespace

KySpellChecker::KySpellChecker(std::vector<std::u16string> folders, std::u16string userList)
    : folders(std::move(folders)), userList(std::move(userList))
{
    // this-> is needed: the plain name means the parameter, whose text has already been moved into
    // the member.
    for (std::u16string& word : KySpellDictionary::readWordList(this->userList)) userWords.insert(std::move(word));
}

KySpellChecker::~KySpellChecker()
{
    KySpellChecker* self = this;
    // Uninstalls only itself: if another checker was installed meanwhile, that one stays. The
    // local copy is needed because a failed exchange overwrites its first argument.
    installed.compare_exchange_strong(self, nullptr);
}

void KySpellChecker::install(KySpellChecker* checker)
{
    installed.store(checker);
}

KySpellChecker* KySpellChecker::current()
{
    return installed.load();
}

// ---- configuration ----

uint32_t KySpellChecker::options() const
{
    std::lock_guard<std::mutex> hold(lock);
    return optionBits;
}

void KySpellChecker::setOptions(uint32_t options)
{
    std::lock_guard<std::mutex> hold(lock);
    // Setting the same options again does not count as a change, so it does not make callers that
    // watch generation() check again.
    if (optionBits != options) ++changes;
    optionBits = options;
}

void KySpellChecker::loadConfiguration()
{
    int options = static_cast<int>(DefaultOptions);
    KyRegFunctions::KyGetRegistryEntryInt(u"Options", options, true, false, HKEY_CURRENT_USER, DictionaryKey);
    StrStore names(DefaultMainDictionary);
    KyRegFunctions::getRegistryEntryString(u"MainDictionaries", names, true, HKEY_CURRENT_USER, DictionaryKey);
    std::vector<std::u16string> list;
    const std::u16string all(names.c_str() ? names.c_str() : u"");
    size_t start = 0;
    while (start <= all.size()) {
        // Without a further ";" find gives npos, which min turns into the end of the text.
        // "en_US;;de_DE" yields en_US, skips the empty piece at 6, takes de_DE from 7 to 12, and
        // start = 13 ends the loop.
        const size_t end = std::min(all.find(u';', start), all.size());
        if (end > start) list.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    // Taken only now, so that words can be checked on other threads while the registry is read;
    // options and list then change together.
    std::lock_guard<std::mutex> hold(lock);
    optionBits = static_cast<uint32_t>(options);
    mainDictionaries = std::move(list);
    ++changes;
}

void KySpellChecker::saveConfiguration() const
{
    std::u16string names;
    uint32_t options;
    {
        // Takes a consistent copy of both settings; the registry is written after the lock is
        // released.
        std::lock_guard<std::mutex> hold(lock);
        for (const std::u16string& name : mainDictionaries) names += (names.empty() ? u"" : u";") + name;
        options = optionBits;
    }
    KyRegFunctions::KySaveRegistryEntryInt(u"Options", static_cast<int>(options), HKEY_CURRENT_USER, DictionaryKey);
    KyRegFunctions::KySaveRegistryEntry(u"MainDictionaries", names.c_str(), HKEY_CURRENT_USER, DictionaryKey);
}

void KySpellChecker::setSetupHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> hold(lock);
    setupHandler = std::move(handler);
}

void KySpellChecker::setup()
{
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The handler is copied and called without the lock. The mutex is not recursive, so a
        // handler calling setOptions or addMainDictionary under it would block itself.
        handler = setupHandler;
    }
    if (handler) handler();
}

// ---- main dictionaries ----

void KySpellChecker::clearMainDictionaries()
{
    std::lock_guard<std::mutex> hold(lock);
    mainDictionaries.clear();
    // Only the list of names is emptied; dictionaries already opened stay in loaded and are used
    // again if their names return.
    ++changes;
}

size_t KySpellChecker::mainDictionaryCount() const
{
    std::lock_guard<std::mutex> hold(lock);
    return mainDictionaries.size();
}

std::u16string KySpellChecker::mainDictionary(size_t index) const
{
    std::lock_guard<std::mutex> hold(lock);
    // Returns a copy, so it stays good when the list changes; an index past the end gives an empty
    // string.
    return index < mainDictionaries.size() ? mainDictionaries[index] : std::u16string();
}

int64_t KySpellChecker::addMainDictionary(const std::u16string& name)
{
    std::lock_guard<std::mutex> hold(lock);
    // Names are not checked for duplicates or for being available; the first entry of an empty
    // list gets index 0.
    mainDictionaries.push_back(name);
    ++changes;
    return static_cast<int64_t>(mainDictionaries.size()) - 1;
}

int64_t KySpellChecker::removeMainDictionary(const std::u16string& name)
{
    std::lock_guard<std::mutex> hold(lock);
    // Removes the first equal entry only. Later entries move down by one, so indices obtained
    // earlier no longer hold for them.
    const auto at = std::find(mainDictionaries.begin(), mainDictionaries.end(), name);
    if (at == mainDictionaries.end()) return -1;
    const int64_t index = at - mainDictionaries.begin();
    mainDictionaries.erase(at);
    ++changes;
    return index;
}

bool KySpellChecker::hasMainDictionary(const std::u16string& name) const
{
    std::lock_guard<std::mutex> hold(lock);
    return std::find(mainDictionaries.begin(), mainDictionaries.end(), name) != mainDictionaries.end();
}

std::vector<std::u16string> KySpellChecker::availableDictionaries() const
{
    return KySpellDictionary::available(folders);
}

std::u16string KySpellChecker::dictionaryForLanguage(const std::u16string& language) const
{
    if (language.empty()) return {};
    // "en-gb" names the dictionary "en_GB"; a bare "en" takes a main dictionary of that language
    // first, else the first one available.
    std::u16string primary, region;
    const size_t dash = language.find_first_of(u"-_");
    primary = lowerCopy(language.substr(0, dash));
    // The region ends at a second separator: "en-gb-oed" gives "en" and "gb". Without one, find
    // returns npos, the length stays huge and substr takes the rest.
    if (dash != std::u16string::npos) region = language.substr(dash + 1, language.find_first_of(u"-_", dash + 1) - dash - 1);
    for (char16_t& c : region) c = KyWide::toUpper(c);
    const std::vector<std::u16string> names = availableDictionaries();
    auto has = [&](const std::u16string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    // From the closest match to the loosest: language with region, the bare language, a main
    // dictionary of the language, then the first available one. "en-au" without en_AU or en thus
    // ends at en_GB if that is a main dictionary.
    if (!region.empty() && has(primary + u"_" + region)) return primary + u"_" + region;
    if (has(primary)) return primary;
    // The underscore keeps "en" from matching a longer language code that begins with the same
    // letters.
    const std::u16string prefix = primary + u"_";
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const std::u16string& name : mainDictionaries)
            if (name.rfind(prefix, 0) == 0 && has(name)) return name;
    }
    for (const std::u16string& name : names)
        if (name.rfind(prefix, 0) == 0) return name;
    return {};
}

// ---- words ----

KySpellDictionary* KySpellChecker::dictionary(const std::u16string& name)
{
    // The caller must hold the lock, since loaded is shared by all threads. The pointer returned
    // is still owned by loaded.
    auto found = loaded.find(name);
    if (found != loaded.end()) return found->second.get();
    std::unique_ptr<KySpellDictionary> opened;
    for (const std::u16string& folder : folders)
        if ((opened = KySpellDictionary::open(folder, name))) break;
    // A failed open is stored as null too, so a missing dictionary is not searched for again with
    // each word; in return, one installed later under that name is not noticed by this checker.
    // When several folders have the name, the first wins.
    return (loaded[name] = std::move(opened)).get();
}

bool KySpellChecker::knownLocked(const std::u16string& word, const std::u16string& dictionaryName)
{
    if (!dictionaryName.empty()) {
        // A named dictionary that opens decides alone. If it cannot be opened the word falls
        // through to the main dictionaries, where one that accepts it is enough.
        if (KySpellDictionary* d = dictionary(dictionaryName)) return d->spell(word);
    }
    const std::vector<std::u16string> names = mainDictionaries;
    for (const std::u16string& name : names)
        if (KySpellDictionary* d = dictionary(name); d && d->spell(word)) return true;
    return false;
}

// True for two leading capitals followed by no further capital and at least one small letter:
// "HEllo" is caught, while "HTML", "Hello" and the two-letter "HE" are not.
bool KySpellChecker::isDualCaps(const std::u16string& word)
{
    if (word.size() < 3 || !KyWide::isUpper(word[0]) || !KyWide::isUpper(word[1])) return false;
    bool small = false;
    for (size_t k = 2; k < word.size(); ++k) {
        if (KyWide::isUpper(word[k])) return false;
        small = small || KyWide::isLower(word[k]);
    }
    return small;
}

bool KySpellChecker::wordAcceptable(const std::u16string& word, const std::u16string& dictionaryName)
{
    if (word.empty()) return true;
    std::lock_guard<std::mutex> hold(lock);
    // Tested before the word lists, so with the option on such a word is refused even if it was
    // ignored or is in the user list.
    if ((optionBits & OptionDualCaps) && isDualCaps(word)) return false;
    // The user list is also tried in lower case: an entry "hello" accepts "Hello" and "HELLO", but
    // an entry "Paris" does not accept "paris". Ignored words must match exactly.
    if (ignored.count(word) || userWords.count(word) || userWords.count(lowerCopy(word))) return true;
    return knownLocked(word, dictionaryName);
}

bool KySpellChecker::postCheckIgnore(const std::u16string& word) const
{
    std::lock_guard<std::mutex> hold(lock);
    // The word lists alone, without the capitals test or the dictionaries.
    return ignored.count(word) || userWords.count(word) || userWords.count(lowerCopy(word));
}

std::vector<std::u16string> KySpellChecker::suggestions(const std::u16string& word, const std::u16string& dictionaryName)
{
    std::lock_guard<std::mutex> hold(lock);
    std::vector<std::u16string> out;
    auto addFrom = [&](KySpellDictionary* d) {
        if (!d) return;
        // Duplicates are dropped and the first occurrence keeps its place, so suggestions of
        // earlier main dictionaries come first.
        for (std::u16string& s : d->suggest(word))
            if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
    };
    // Falls back to the main dictionaries as knownLocked does. The repeated lookup is cheap
    // because loaded answers it.
    if (!dictionaryName.empty() && dictionary(dictionaryName)) {
        addFrom(dictionary(dictionaryName));
    } else {
        const std::vector<std::u16string> names = mainDictionaries;
        for (const std::u16string& name : names) addFrom(dictionary(name));
    }
    return out;
}

void KySpellChecker::ignoreAll(const std::u16string& word)
{
    std::lock_guard<std::mutex> hold(lock);
    // Kept in memory only; addToUserList is the way to store a word.
    if (ignored.insert(word).second) ++changes;
}

bool KySpellChecker::addToUserList(const std::u16string& word)
{
    std::vector<std::u16string> words;
    {
        std::lock_guard<std::mutex> hold(lock);
        // A word already in the list returns true without writing the file.
        if (!userWords.insert(word).second) return true;
        ++changes;
        // The whole list is copied under the lock and written after its release, so word checks do
        // not wait for the disk. False means the write failed; the word is accepted in memory all
        // the same.
        words.assign(userWords.begin(), userWords.end());
    }
    return KySpellDictionary::writeWordList(userList, words);
}

uint64_t KySpellChecker::generation() const
{
    // Grows with changes that can alter a verdict on a word. A caller keeps the value with its
    // results and checks again when it differs.
    std::lock_guard<std::mutex> hold(lock);
    return changes;
}
