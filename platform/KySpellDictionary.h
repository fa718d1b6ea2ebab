// KySpellDictionary: one Hunspell dictionary (a ".aff" and ".dic" pair) and where dictionaries are.
//
// Words go in and come out as UTF-16; the dictionary's own encoding (its SET line) is converted
// here, and a word the dictionary's encoding cannot hold is simply not in it. A dictionary is
// named after its files ("en_US" for en_US.aff + en_US.dic). Not thread-safe: one thread at a time
// per object (the spell checker above holds the lock).
#pragma once

#include <memory>
#include <string>
#include <vector>

class KySpellDictionary {
public:
    // Opens folder/name.aff and folder/name.dic; null when either is missing or unreadable.
    static std::unique_ptr<KySpellDictionary> open(const std::u16string& folder, const std::u16string& name);
    // The folders the system keeps Hunspell dictionaries in (those that exist), in search order.
    static std::vector<std::u16string> systemFolders();
    // The names of the dictionaries in the folders (both files present), sorted, each once.
    static std::vector<std::u16string> available(const std::vector<std::u16string>& folders);

    ~KySpellDictionary();
    KySpellDictionary(const KySpellDictionary&) = delete;
    KySpellDictionary& operator=(const KySpellDictionary&) = delete;

    const std::u16string& name() const { return dictionaryName; }
    // Whether the dictionary accepts the word (its affix rules, compounds and case rules applied).
    bool spell(const std::u16string& word) const;
    // Suggested replacements, best first (at most the dictionary's own limit).
    std::vector<std::u16string> suggest(const std::u16string& word) const;
    // Accepts the word from now on (this object only; nothing is written).
    void add(const std::u16string& word);

    // A word list file (the user's own words): UTF-8, one word a line. Reading a missing file gives
    // no words; writing makes the missing folders and replaces the file whole (a failed write
    // leaves the old file), false when it could not.
    static std::vector<std::u16string> readWordList(const std::u16string& path);
    static bool writeWordList(const std::u16string& path, const std::vector<std::u16string>& words);

private:
    struct Impl;
    explicit KySpellDictionary(std::unique_ptr<Impl> impl, std::u16string name);
    std::unique_ptr<Impl> impl;
    std::u16string dictionaryName;
};
