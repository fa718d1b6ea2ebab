// KySpellChecker: the editor's spell checker: the main dictionaries, the dictionaries of the
// documents' languages, the user's own word list, the words ignored for this run and the options.
//
// Dictionaries are Hunspell pairs found in the dictionary folders (the user's first, then the
// system's); each is loaded on first use and stays loaded. A word is acceptable when it is ignored,
// in the user's list, or known to the language's dictionary; without a language (or without a
// dictionary for it) the main dictionaries decide, and a word any of them knows passes. The main
// dictionaries and the options are the checker's configuration, stored under DictionaryKey; the
// user's list is the plain file given (KySpellDictionary::readWordList).
//
// Any thread: one lock guards the checker (the engine calls it from its job threads). The editor
// installs its one checker (install); the engine's callbacks reach it through current().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class KySpellDictionary;

class KySpellChecker {
public:
    // ---- option bits ----
    static constexpr uint32_t OptionLiveSpelling = 0x1;
    static constexpr uint32_t OptionInternetAddresses = 0x2;   // URLs and e-mail addresses are no words
    static constexpr uint32_t OptionDualCaps = 0x400;          // "THe": two leading capitals are refused
    static constexpr uint32_t DefaultOptions = OptionLiveSpelling | OptionInternetAddresses | OptionDualCaps;
    // Where the configuration is stored (under HKEY_CURRENT_USER).
    static constexpr const char16_t* DictionaryKey = u"Software\\Brightfold\\Quillmark v4\\DictionaryV10";
    static constexpr const char16_t* DefaultMainDictionary = u"en_US";

    // folders: where dictionaries are looked for, in order; userList: the user's word list file.
    KySpellChecker(std::vector<std::u16string> folders, std::u16string userList);
    ~KySpellChecker();
    KySpellChecker(const KySpellChecker&) = delete;
    KySpellChecker& operator=(const KySpellChecker&) = delete;

    // The program's checker (null: none); the caller keeps ownership and uninstalls before freeing.
    static void install(KySpellChecker* checker);
    static KySpellChecker* current();

    // ---- configuration ----
    uint32_t options() const;
    void setOptions(uint32_t options);
    // Reads the options and main dictionaries from the settings (defaults where missing); writes them.
    void loadConfiguration();
    void saveConfiguration() const;
    // The configuration dialog (the editor installs it; without one nothing happens).
    void setSetupHandler(std::function<void()> handler);
    void setup();

    // ---- main dictionaries (names such as "en_US") ----
    void clearMainDictionaries();
    size_t mainDictionaryCount() const;
    std::u16string mainDictionary(size_t index) const;     // empty past the end
    int64_t addMainDictionary(const std::u16string& name);  // the new entry's index
    int64_t removeMainDictionary(const std::u16string& name);  // its former index, -1 when absent
    bool hasMainDictionary(const std::u16string& name) const;
    // The dictionaries the folders hold.
    std::vector<std::u16string> availableDictionaries() const;
    // The dictionary for a language tag ("en-GB", "de"), or empty when none is available.
    std::u16string dictionaryForLanguage(const std::u16string& language) const;

    // ---- words ----
    // Whether the word passes (language: a dictionary name from dictionaryForLanguage, or empty).
    bool wordAcceptable(const std::u16string& word, const std::u16string& dictionary = {});
    // Whether the word is ignored after the dictionaries refused it: the user's list or Ignore All.
    bool postCheckIgnore(const std::u16string& word) const;
    std::vector<std::u16string> suggestions(const std::u16string& word, const std::u16string& dictionary = {});
    void ignoreAll(const std::u16string& word);
    // Adds the word to the user's list and writes the list; false when the file could not be written
    // (the word still passes in this run).
    bool addToUserList(const std::u16string& word);
    const std::u16string& userListPath() const { return userList; }
    // Changes with every change of what passes (the live spelling rechecks on a new value).
    uint64_t generation() const;

    // Whether the word has two leading capitals followed by small letters only ("THe").
    static bool isDualCaps(const std::u16string& word);

private:
    KySpellDictionary* dictionary(const std::u16string& name);   // under the lock; null when missing
    bool knownLocked(const std::u16string& word, const std::u16string& dictionaryName);

    mutable std::mutex lock;
    std::vector<std::u16string> folders;
    std::u16string userList;
    uint32_t optionBits = DefaultOptions;
    std::vector<std::u16string> mainDictionaries{DefaultMainDictionary};
    std::map<std::u16string, std::unique_ptr<KySpellDictionary>> loaded;   // null: looked for, missing
    std::set<std::u16string> userWords;
    std::set<std::u16string> ignored;
    std::function<void()> setupHandler;
    uint64_t changes = 0;
};
