// The spell checker under the engine's callbacks: the word walk over text with markup, the
// callbacks' operation table, words tested against the en_US dictionary, the user's word list, and
// the engine's spelling job run through the callbacks.
#include "../core/CoreTestSupport.h"
#include "KyDynLib.h"
#include "KySpellCheckCallbacks.h"
#include "KySpellChecker.h"
#include "KySpellDictionary.h"
#include "KySpellWordWalk.h"
#include "KyWide.h"
#include "QXEBinding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::vector<std::u16string> walkWords(const std::u16string& text, uint32_t options = KySpellWordWalk::SkipInternetAddresses)
{
    std::vector<std::u16string> words;
    KySpellWordWalk walk(text, options);
    size_t offset = 0, length = 0;
    while (walk.next(offset, length)) words.push_back(text.substr(offset, length));
    return words;
}

// The same text walked line by line, each line going on from the state the last one left.
std::vector<std::u16string> walkLines(const std::u16string& text)
{
    std::vector<std::u16string> words;
    KySpellWordWalk::State state;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        // The line keeps its newline: an "a", a newline and a "b" give a first line from 0 to 2
        // and a second from 2 to 3. A last line without a newline runs to the end of the text. end
        // is past start in each round, so the loop finishes.
        end = end == std::u16string::npos ? text.size() : end + 1;
        const std::u16string line = text.substr(start, end - start);
        KySpellWordWalk walk(line, KySpellWordWalk::SkipInternetAddresses, state);
        size_t offset = 0, length = 0;
        while (walk.next(offset, length)) words.push_back(line.substr(offset, length));
        // Carries an open quote, tag, comment or script over to the next line; without it the
        // second half of a comment would be read as words.
        state = walk.state();
        start = end;
    }
    return words;
}

struct WalkCase {
    const char* what;
    std::u16string text;
    std::vector<std::u16string> words;
};

using coretest::u8;

bool hasEnglishDictionary()
{
    return KySpellDictionary::open(u"/usr/share/hunspell", u"en_US") != nullptr;
}

// Each test gets an empty folder for the user's word list and a checker of its own, installed
// where KySpellCheckW and KySpellCheck3W look for it. Tests reach the checker through those
// callbacks, as the engine does, or call it directly.
class SpellSandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp at once, with folder empty and checker null. TearDown still runs
        // and has to cope with both.
        if (!hasEnglishDictionary()) GTEST_SKIP() << "hunspell-en-us is not installed";
        folder = std::filesystem::temp_directory_path() /
                 ("qm-spell-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The seed and the test name can repeat from run to run, so the folder may still hold an
        // old word list, and a word meant to be unknown would then be accepted.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        checker = makeChecker();
        // The fixture keeps ownership and installs a bare pointer, so the checker has to be
        // uninstalled before it is destroyed; TearDown follows that order.
        KySpellChecker::install(checker.get());
    }
    void TearDown() override
    {
        KySpellChecker::install(nullptr);
        // A scanner belongs to its thread and the tests share one, so a scan left open would reach
        // into the next test, where OperationTable expects none.
        KySpellCheckW(nullptr, KySpellOpFreeScanner);
        checker.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    std::unique_ptr<KySpellChecker> makeChecker()
    {
        return std::make_unique<KySpellChecker>(std::vector<std::u16string>{u"/usr/share/hunspell"}, userList());
    }
    // SetUp creates folder but not the Dictionary folder below it, so addToUserList has to make
    // that one.
    std::u16string userList() const { return KyWide::fromUtf8((folder / "Dictionary" / "UserWords.txt").string()); }

    std::filesystem::path folder;
    std::unique_ptr<KySpellChecker> checker;
};

}  // namespace

// ---- the word walk ----

TEST(SpellWordWalk, FindsTheWordsPeopleReadAndPassesOverMarkup)
{
    // Each entry holds one rule. An attribute value is read for alt and title but not for class,
    // id or src. A character reference ends a word, leaving "caf". A digit or underscore spoils
    // the whole run, so "mp3" and "foo_bar" give nothing, while a hyphen leaves both halves. The
    // apostrophe inside "Don't" stays and the one after "stop" is dropped.
    const std::vector<WalkCase> cases = {
        {"plain words and apostrophes", u"Don't  stop\u2019 now", {u"Don't", u"stop", u"now"}},
        {"tags and their attribute values", u"<p class=\"intro lead\" id=x>Hello <b>world</b></p>",
         {u"Hello", u"world"}},
        {"readable attribute values", u"<img alt=\"a red fox\" src=\"fox.png\" title='quick'>",
         {u"a", u"red", u"fox", u"quick"}},
        {"comments and declarations", u"<!DOCTYPE html><!-- secret note -->shown<?php echo ?>",
         {u"shown"}},
        {"script and style content", u"<script>var wrods = 1;</script>after<style>p{colr:red}</style>end",
         {u"after", u"end"}},
        {"character references separate words", u"caf&eacute; and&amp;more &#169;2024", {u"caf", u"and", u"more"}},
        {"digits and underscores make no word", u"mp3 h2o foo_bar real", {u"real"}},
        {"hyphens separate words", u"well-known", {u"well", u"known"}},
        {"URLs and e-mail addresses", u"see http://exmaple.com/pgae (www.foo.org) or mail bob@exmaple.com now",
         {u"see", u"or", u"mail", u"now"}},
        {"an address in a readable attribute", u"<a title=\"visit www.site.com today\">x</a>",
         {u"visit", u"today", u"x"}},
        {"a lone angle bracket is text", u"a < b and c>d", {u"a", u"b", u"and", u"c", u"d"}},
    };
    for (const WalkCase& c : cases) {
        EXPECT_EQ(walkWords(c.text), c.words) << c.what;
        // These texts hold no newline, so walkLines makes a single line of each; state across
        // several lines is left to the next test.
        EXPECT_EQ(walkLines(c.text), c.words) << c.what << " (line by line)";
    }
    // As plain text the angle brackets merely separate, and tag names count as words.
    EXPECT_EQ(walkWords(u"<b>bold</b>", KySpellWordWalk::PlainText), (std::vector<std::u16string>{u"b", u"bold", u"b"}));
}

TEST(SpellWordWalk, MarkupSpanningLinesIsFollowedLineByLine)
{
    // Newlines fall inside a quoted class value, a comment, a script and an img tag. Lost state
    // would show as extra words: "two", "comment", "var", or "alt" along with "fourth".
    const std::u16string text =
        u"<p class=\"one\n two\">first</p><!-- a\n comment -->second<script>\nvar x;\n</script>third\n"
        u"<img\n alt=\"fourth\"\n src=\"x\">fifth";
    const std::vector<std::u16string> expected = {u"first", u"second", u"third", u"fourth", u"fifth"};
    EXPECT_EQ(walkWords(text), expected);
    EXPECT_EQ(walkLines(text), expected);
}

TEST(SpellWordWalk, PageLanguage)
{
    // Tag and attribute match in either letter case, quotes may be double, single or absent, and
    // xml:lang counts like lang. The last three must give nothing: lang on body, a tag that merely
    // begins with html, and an attribute whose name merely ends in lang.
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"<!DOCTYPE html>\n<html lang=\"en-GB\"><p>x", "en-GB"},
        {u"<HTML class=x LANG='de'>", "de"},
        {u"<html xml:lang=fr>", "fr"},
        {u"<html><body lang=\"es\">", ""},
        {u"<htmlx lang=\"es\">", ""},
        {u"<html data-slang=\"x\">", ""},
    };
    for (const auto& [text, language] : cases)
        EXPECT_EQ(u8(KySpellWordWalk::pageLanguage(text)), language) << u8(text);
}

// ---- the callbacks ----

TEST(SpellCallbacks, WithoutACheckerEveryOperationAnswersZero)
{
    KySpellChecker::install(nullptr);
    for (const uint32_t op : {KySpellOpWordAcceptable, KySpellOpPostCheckIgnore, KySpellOpStartScan, KySpellOpNextWord,
                              KySpellOpCounterA, KySpellOpMainDictionaryCount, KySpellOpHasMainDictionary})
        EXPECT_EQ(KySpellCheckW(u"word", op), 0) << op;
    // A failed removal is negative because 0 is its success, as the operation table shows, so 0
    // could not tell that there is no checker.
    EXPECT_EQ(KySpellCheckW(u"en_US", KySpellOpRemoveMainDictionary), -1);
    EXPECT_EQ(KySpellCheck3W(KySpell3OpMainDictionary, 0), nullptr);
}

TEST_F(SpellSandbox, OperationTable)
{
    EXPECT_EQ(KySpellCheckW(nullptr, KySpellOpNextWord), 0) << "next word before a scan started";
    for (const uint32_t op : {3u, 64u, 0u, 0x4000u}) EXPECT_EQ(KySpellCheckW(u"recieve", op), 0) << op;
    EXPECT_EQ(KySpellCheckW(u"recieve", KySpellOpWordAcceptable), 0);
    EXPECT_EQ(KySpellCheckW(u"receive", KySpellOpWordAcceptable), 1);
    EXPECT_EQ(KySpellCheckW(u"Receive", KySpellOpWordAcceptable), 1);

    // The list of main dictionaries.
    EXPECT_EQ(KySpellCheckW(nullptr, KySpellOpMainDictionaryCount), 1);
    EXPECT_EQ(u8(KySpellCheck3W(KySpell3OpMainDictionary, 0)), "en_US");
    EXPECT_EQ(KySpellCheck3W(KySpell3OpMainDictionary, 1), nullptr);
    EXPECT_EQ(KySpellCheck3W(2, 0), nullptr) << "an unknown operation";
    EXPECT_EQ(KySpellCheckW(u"de_DE", KySpellOpAddMainDictionary), 1);
    EXPECT_EQ(KySpellCheckW(u"de_DE", KySpellOpHasMainDictionary), 1);
    EXPECT_LT(KySpellCheckW(u"fr_FR", KySpellOpRemoveMainDictionary), 0);
    EXPECT_EQ(KySpellCheckW(nullptr, KySpellOpMainDictionaryCount), 2) << "a failed removal changes nothing";
    // Removing the first entry moves de_DE up to index 0, so an index read before a removal no
    // longer holds after it.
    EXPECT_EQ(KySpellCheckW(u"en_US", KySpellOpRemoveMainDictionary), 0);
    EXPECT_EQ(u8(KySpellCheck3W(KySpell3OpMainDictionary, 0)), "de_DE");
    EXPECT_EQ(KySpellCheckW(nullptr, KySpellOpClearMainDictionaries), 0);
    EXPECT_EQ(KySpellCheckW(nullptr, KySpellOpMainDictionaryCount), 0);
    EXPECT_EQ(KySpellCheckW(u"receive", KySpellOpWordAcceptable), 0) << "no dictionary knows a word";
}

TEST_F(SpellSandbox, ScansTheWordsOfATextWithItsCounters)
{
    EXPECT_EQ(KySpellCheckW(u"<p>Hello wrold</p> x_y-z; bye", KySpellOpStartScanCounting), 1);
    std::vector<std::string> words;
    std::vector<std::pair<int64_t, int64_t>> counters;
    for (;;) {
        // The word comes back as a pointer inside an integer. 0 would mean that no scan is open
        // and fails the test, while the end of the text is a pointer to an empty word, which ends
        // the loop.
        const auto* word = reinterpret_cast<const char16_t*>(KySpellCheckW(nullptr, KySpellOpNextWord));
        ASSERT_NE(word, nullptr);
        if (!*word) break;
        words.push_back(u8(word));
        counters.push_back({KySpellCheckW(nullptr, KySpellOpCounterA), KySpellCheckW(nullptr, KySpellOpCounterC)});
    }
    EXPECT_EQ(words, (std::vector<std::string>{"Hello", "wrold", "z", "bye"}));
    // Before "z": "x_y" is no word, so '_', '-' and the passed "y"... only non-letters count: '_' and
    // '-' (counter A 2, B 2); before "bye": ';' (A 1), then the blank clears B. Counter C is B as the
    // call before left it.
    ASSERT_EQ(counters.size(), 4u);
    EXPECT_EQ(counters[2].first, 2);
    EXPECT_EQ(counters[3].first, 1);
    EXPECT_EQ(counters[3].second, 2) << "counter C: the '_' and '-' the previous call passed";

    // Another thread (another engine job) has a scanner of its own.
    EXPECT_EQ(KySpellCheckW(u"one two", KySpellOpStartScan), 1);
    // Starts at -1 so that a 0 must have come from the thread, and join() makes sure it is written
    // before it is checked.
    int64_t otherThreadsWord = -1;
    std::thread([&] { otherThreadsWord = KySpellCheckW(nullptr, KySpellOpNextWord); }).join();
    EXPECT_EQ(otherThreadsWord, 0) << "no scan was started on that thread";
    EXPECT_EQ(u8(reinterpret_cast<const char16_t*>(KySpellCheckW(nullptr, KySpellOpNextWord))), "one");

    // Freed, the scanner answers 0 until a new start.
    EXPECT_EQ(KySpellCheckW(nullptr, KySpellOpFreeScanner), 0);
    EXPECT_EQ(KySpellCheckW(nullptr, KySpellOpNextWord), 0);
}

// ---- the checker ----

TEST_F(SpellSandbox, UserWordsAreKeptInAPlainFileAcrossRuns)
{
    EXPECT_FALSE(checker->wordAcceptable(u"Quillmark"));
    ASSERT_TRUE(checker->addToUserList(u"Quillmark"));
    EXPECT_TRUE(checker->wordAcceptable(u"Quillmark"));
    EXPECT_EQ(KySpellCheckW(u"Quillmark", KySpellOpPostCheckIgnore), 1);
    // Read straight from disk and not through the checker: the word stands alone on its line and
    // is already written when addToUserList returns.
    std::ifstream file(folder / "Dictionary" / "UserWords.txt");
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "Quillmark");
    // Assigning the new checker destroys the old one, so that is uninstalled first. The new one is
    // not installed and is reached by the direct call alone.
    KySpellChecker::install(nullptr);
    checker = makeChecker();
    EXPECT_TRUE(checker->wordAcceptable(u"Quillmark")) << "read again by the next run";
}

TEST_F(SpellSandbox, LanguagesDualCapsAndIgnoredWords)
{
    EXPECT_EQ(u8(checker->dictionaryForLanguage(u"en-us")), "en_US");
    EXPECT_EQ(u8(checker->dictionaryForLanguage(u"en")), "en_US");
    EXPECT_EQ(checker->dictionaryForLanguage(u"xx-YY"), u"");
    // A word the language's dictionary refuses; a language without one falls back to the main list.
    EXPECT_FALSE(checker->wordAcceptable(u"recieve", u"en_US"));
    EXPECT_TRUE(checker->wordAcceptable(u"receive", u"xx_YY"));

    EXPECT_FALSE(checker->wordAcceptable(u"IDs")) << "two leading capitals are refused while the option is on";
    checker->setOptions(checker->options() & ~KySpellChecker::OptionDualCaps);
    EXPECT_TRUE(checker->wordAcceptable(u"IDs"));

    const uint64_t before = checker->generation();
    checker->ignoreAll(u"wrold");
    EXPECT_TRUE(checker->wordAcceptable(u"wrold"));
    EXPECT_GT(checker->generation(), before);
    const auto suggestions = checker->suggestions(u"recieve");
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(u8(suggestions[0]), "receive");
}

// ---- the engine's spelling job ----

TEST_F(SpellSandbox, TheEnginesSpellingJobCountsTheMisspeltWords)
{
    KyDynLib::Handle module = KyDynLib::load(std::string(QXE_ENGINE_DIR) + "/qxevalidatorV220-x64.so");
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(QXEInitializeDLLPointers(module), 0);
    // The job calls back through these two pointers, which lead to the checker installed by SetUp,
    // so both have to be set before QXERunJob.
    QXESetPointer(QXECallbackSpellCheck, reinterpret_cast<void*>(&KySpellCheckW));
    QXESetPointer(QXECallbackSpellCheck3, reinterpret_cast<void*>(&KySpellCheck3W));
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    ASSERT_GE(job, 0);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeSpelling);
    for (const char16_t* line : {u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>A page</title></head>",
                                 u"<body class=\"recieve\"><p>We recieve teh letters every mornnig.</p>",
                                 u"<p>The <b>speling</b> of &amp; this wierd line is checked.</p></body></html>"})
        QXESetStringW(job, QXEJobTextAppendLines, line);
    const int64_t results = QXERunJob(0, -1, job, 0);
    ASSERT_GE(results, 0);
    // The five are recieve, teh, mornnig, speling and wierd. The "recieve" in the class attribute
    // would make it six if markup were checked.
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntWordsRefused), 5);
    // The title has 2 words, the first paragraph 6 and the second 8, which makes 16.
    EXPECT_GT(QXEGetIntegerEZ(results, QXEResultIntWordsChecked), 10);
    // The order matters: the callbacks go first, then the engine's handles through pointers that
    // are still bound, then the bindings and last the library. A call through a binding after the
    // unload would run into memory that is no longer mapped.
    QXESetPointer(QXECallbackSpellCheck, nullptr);
    QXESetPointer(QXECallbackSpellCheck3, nullptr);
    QXEFreeHandle(0, QXEFreeAll);
    QXEResetDLLPointers();
    KyDynLib::unload(module);
}
