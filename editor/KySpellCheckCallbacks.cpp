// The engine's spell-check callbacks over the editor's spell checker.
#include "KySpellCheckCallbacks.h"

#include "KySpellChecker.h"
#include "KySpellWordWalk.h"

namespace {

// One scanner and one returned text per thread: the engine's job threads scan at the same time,
// and a word handed to one must not change under it because another thread went on.
KySpellCheckArgsClass& scanner()
{
    // Built at the thread's first use and kept until the thread ends, so a scan's state carries
    // over from one callback to the next.
    thread_local KySpellCheckArgsClass instance;
    return instance;
}

// Holds the text KySpellCheck3W returned last, since its caller gets only a pointer.
thread_local std::u16string text3;

std::u16string textOf(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// Read once when a scan starts: changing the checker's option does not affect a walk already under
// way.
uint32_t walkOptions()
{
    const KySpellChecker* checker = KySpellChecker::current();
    return checker && (checker->options() & KySpellChecker::OptionInternetAddresses)
               ? KySpellWordWalk::SkipInternetAddresses : 0;
}

}  // namespace

KySpellCheckArgsClass::KySpellCheckArgsClass() = default;
KySpellCheckArgsClass::~KySpellCheckArgsClass() = default;

int KySpellCheckArgsClass::InitializeForNewString(const char16_t* newText, bool hook)
{
    // The copy lets the engine release its string during the scan, and NextWord cuts the words out
    // of it by the walk's offsets. A null text scans as an empty one.
    text = textOf(newText);
    counting = hook;
    counterB = 0;
    counterC = 0;
    walk = std::make_unique<KySpellWordWalk>(text, walkOptions() | (hook ? KySpellWordWalk::CountCharacters : 0));
    return 1;
}

const char16_t* KySpellCheckArgsClass::NextWord()
{
    counterA = 0;
    // Must come before counterB is cleared: counterC carries over what the previous step left in
    // counterB. If the first word leaves counterB at 3, counterC is 0 after the first call and 3
    // after the second.
    counterC = counterB;
    counterB = 0;
    if (!walk) return nullptr;
    // Cleared before each step so that the values copied below belong to this word alone.
    walk->counterA = 0;
    walk->counterB = 0;
    size_t offset = 0, length = 0;
    if (walk->next(offset, length))
        word = text.substr(offset, length);
    else
        word.clear();
    if (counting) {
        counterA = walk->counterA;
        counterB = walk->counterB;
    }
    // At the end of the text this is a pointer to an empty string, not null; null means there is
    // no walk. The next call on this thread overwrites the word.
    return word.c_str();
}

void KySpellCheckArgsClass::FreeEngine()
{
    // text and word stay, so the word returned last remains readable.
    walk.reset();
}

int64_t KySpellCheckW(const char16_t* text, uint32_t op)
{
    KySpellChecker* checker = KySpellChecker::current();
    // The scanner operations come first because freeing must work without an installed checker;
    // the others here answer 0 then.
    switch (op) {
        case KySpellOpStartScan:
        case KySpellOpStartScanCounting: {
            if (!checker) return 0;
            return scanner().InitializeForNewString(text, op == KySpellOpStartScanCounting);
        }
        case KySpellOpNextWord: {
            if (!checker) return 0;
            // The pointer travels as an integer, and a null one arrives as 0.
            return reinterpret_cast<int64_t>(scanner().NextWord());
        }
        case KySpellOpFreeScanner: {
            scanner().FreeEngine();
            return 0;
        }
        case KySpellOpCounterA: {
            if (!checker) return 0;
            return scanner().counterA;
        }
        case KySpellOpCounterC: {
            if (!checker) return 0;
            return scanner().counterC;
        }
        default: break;
    }
    // Removal answers with an index, and 0 is a valid one, so its "nothing removed" has to be -1.
    if (!checker) return op == KySpellOpRemoveMainDictionary ? -1 : 0;
    switch (op) {
        case KySpellOpWordAcceptable: return checker->wordAcceptable(textOf(text)) ? 1 : 0;
        case KySpellOpSetup:
            checker->setup();
            // Saved after setup() returns, so settings changed by the dialog's handler up to then
            // are stored.
            checker->saveConfiguration();
            return 0;
        case KySpellOpPostCheckIgnore: return checker->postCheckIgnore(textOf(text)) ? 1 : 0;
        case KySpellOpClearMainDictionaries: checker->clearMainDictionaries(); return 0;
        case KySpellOpMainDictionaryCount: return static_cast<int64_t>(checker->mainDictionaryCount());
        case KySpellOpAddMainDictionary: return checker->addMainDictionary(textOf(text));
        case KySpellOpRemoveMainDictionary: return checker->removeMainDictionary(textOf(text));
        case KySpellOpHasMainDictionary: return checker->hasMainDictionary(textOf(text)) ? 1 : 0;
        default: return 0;
    }
}

const char16_t* KySpellCheck3W(int32_t op, int64_t n)
{
    KySpellChecker* checker = KySpellChecker::current();
    if (op != KySpell3OpMainDictionary || !checker || n < 0 || static_cast<uint64_t>(n) >= checker->mainDictionaryCount())
        return nullptr;
    // mainDictionary returns a temporary, so it is kept in text3 before its pointer is handed out.
    // Should another thread shorten the list after the count was tested, the text is empty.
    text3 = checker->mainDictionary(static_cast<size_t>(n));
    return text3.c_str();
}
