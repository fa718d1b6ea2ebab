// The two spell-check callbacks the editor gives the validator engine after loading it
// (QXECallbackSpellCheck, QXECallbackSpellCheck3), and the word scanner behind them.
//
// Through KySpellCheckW the engine tests words, walks over the words of a text, opens the spell
// checker's options dialog and reads or changes its list of main dictionaries; KySpellCheck3W reads
// one entry of that list. Both work on the installed checker (KySpellChecker::current); without
// one every operation answers 0 (OpRemoveMainDictionary -1, KySpellCheck3W null). An operation not
// listed answers 0 and does nothing.
//
// The engine calls them on the thread that runs its job. Each thread has its own scanner and
// returned text: a text returned stays valid until that thread's next call of the same callback.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// ---- operations of KySpellCheckW ----
constexpr uint32_t KySpellOpWordAcceptable = 1;        // 1 acceptable, 0 not
constexpr uint32_t KySpellOpSetup = 2;                 // the options dialog; 0
constexpr uint32_t KySpellOpPostCheckIgnore = 4;       // 1 ignore, 0 not
constexpr uint32_t KySpellOpStartScan = 8;             // 1, or -1 when the scanner cannot start
constexpr uint32_t KySpellOpFreeScanner = 16;          // 0
constexpr uint32_t KySpellOpNextWord = 32;             // the word (empty at the end), 0 before any scan
constexpr uint32_t KySpellOpStartScanCounting = 72;    // OpStartScan with the character counters
constexpr uint32_t KySpellOpCounterA = 128;
constexpr uint32_t KySpellOpCounterC = 256;
constexpr uint32_t KySpellOpClearMainDictionaries = 512;
constexpr uint32_t KySpellOpMainDictionaryCount = 1024;
constexpr uint32_t KySpellOpAddMainDictionary = 2048;     // the new entry's index
constexpr uint32_t KySpellOpRemoveMainDictionary = 4096;  // its former index, negative when absent
constexpr uint32_t KySpellOpHasMainDictionary = 8192;     // 1 present, 0 absent
// ---- operations of KySpellCheck3W ----
constexpr int32_t KySpell3OpMainDictionary = 1;

// op: a KySpellOp...; the result of OpNextWord is a pointer to the word's text (as an integer).
int64_t KySpellCheckW(const char16_t* text, uint32_t op);
// Entry n of the main dictionaries, or null.
const char16_t* KySpellCheck3W(int32_t op, int64_t n);

class KySpellWordWalk;

// The word scanner of the callbacks (one per calling thread).
class KySpellCheckArgsClass {
public:
    KySpellCheckArgsClass();
    ~KySpellCheckArgsClass();
    KySpellCheckArgsClass(const KySpellCheckArgsClass&) = delete;
    KySpellCheckArgsClass& operator=(const KySpellCheckArgsClass&) = delete;

    // Starts walking a copy of the text; hook: keep the character counters. 1.
    int InitializeForNewString(const char16_t* text, bool hook);
    // The next word, empty at the end; null when no scan was started.
    const char16_t* NextWord();
    // Drops the walk (the next start makes a new one).
    void FreeEngine();
    int64_t counterA = 0;
    int64_t counterB = 0;
    int64_t counterC = 0;

private:
    std::u16string text;
    std::u16string word;
    std::unique_ptr<KySpellWordWalk> walk;
    bool counting = false;
};
