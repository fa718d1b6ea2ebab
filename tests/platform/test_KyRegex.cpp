/*
 * Exercises the regex wrapper through its public calls: searching, replacing, finding one match at
 * a time and expanding a replacement for it. The two helpers compile a new Regex on each call, so
 * table rows share no state. Tests about state kept between calls, such as limits or a failed
 * compile, hold a Regex of their own. A search answers 1 for a match, 0 for none and -1 for an
 * error, so "not found" and "could not tell" stay apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "KyRegex.h"
#include "KyWide.h"

using KyRegex::Regex;

namespace {

// std::ostream has no output for std::u16string, so texts go through UTF-8 before they reach a
// failure message.
std::string show(const std::u16string& s)
{
    return KyWide::toUtf8(s);
}

// Answers -2 when the pattern does not compile, apart from the -1 of a failed search, so a failing
// row shows which step went wrong.
int search(const std::u16string& subject, const std::u16string& pattern, unsigned options)
{
    Regex re;
    KyRegex::Error error;
    if (!re.compile(pattern, options, error))
        return -2;
    return re.search(subject, error);
}

// Uses EXPECT because a fatal ASSERT returns without a value, which a function returning a string
// cannot do. After a failed compile the replace still runs and reports its own failure.
std::u16string replace(const std::u16string& subject, const std::u16string& pattern,
                       const std::u16string& replacement, unsigned options = 0)
{
    Regex re;
    KyRegex::Error error;
    EXPECT_TRUE(re.compile(pattern, options, error)) << show(error.message);
    std::u16string out;
    EXPECT_TRUE(re.replace(subject, replacement, out, error)) << show(error.message);
    return out;
}

}  // namespace

TEST(KyRegex, SearchHonoursEachOption)
{
    struct Case {
        const char16_t* subject;
        const char16_t* pattern;
        unsigned options;
        int found;
    };
    // Several rows repeat a subject and pattern with the option off and on, so the option alone
    // makes the difference. Literals are split after \xD800 because a hex escape would take the
    // following b as one more digit.
    const Case cases[] = {
        {u"abc", u"b", 0, 1},
        {u"abc", u"B", 0, 0},
        {u"abc", u"B", KyRegex::IgnoreCase, 1},
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", KyRegex::IgnoreCase, 1},   // case folding beyond ASCII
        {u"a\nb", u"^b$", 0, 0},
        {u"a\nb", u"^b$", KyRegex::MultiLine, 1},
        {u"a\r\nb", u"^a$", KyRegex::MultiLine, 1},                     // CR LF ends a line
        {u"a\rb", u"^a$", KyRegex::MultiLine, 1},
        {u"a\nb", u"a.b", 0, 0},
        {u"a\nb", u"a.b", KyRegex::SingleLine, 1},
        {u"ab", u"a b # comment", 0, 0},
        {u"ab", u"a b # comment", KyRegex::IgnorePatternSpace, 1},
        {u"abc", u"x*", 0, 1},
        {u"abc", u"x*", KyRegex::NotEmpty, 0},
        {u"", u"^$", 0, 1},
        {u"a\U0001F600b", u"a.b", 0, 1},                                // a surrogate pair is one character
        {u"a\xD800" u"b", u"b", 0, 1},                                  // a lone surrogate does not stop matching
        {u"a\xD800" u"b", u"a.b", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search(c.subject, c.pattern, c.options), c.found)
            << show(c.subject) << " / " << show(c.pattern) << " / " << c.options;
        // The row's own options stay set beside Compiled: both ways of matching must agree on each
        // row.
        EXPECT_EQ(search(c.subject, c.pattern, c.options | KyRegex::Compiled), c.found)
            << "JIT: " << show(c.subject) << " / " << show(c.pattern);
    }
}

TEST(KyRegex, ReplacementGroupReferences)
{
    struct Case {
        const char16_t* subject;
        const char16_t* pattern;
        const char16_t* replacement;
        const char16_t* expected;
    };
    // A number takes two digits only if that group exists: with twelve groups $12$11\10 gives l,
    // k, j. A doubled sign stands for itself and leaves the digit after it as plain text.
    const Case cases[] = {
        {u"a1b22c", u"\\d+", u"<$0>", u"a<1>b<22>c"},
        {u"a1b22c", u"\\d+", u"<\\0>", u"a<1>b<22>c"},
        {u"a1b22c", u"\\d+", u"<$&>", u"a<1>b<22>c"},
        {u"John Smith", u"(\\w+) (\\w+)", u"$2, $1", u"Smith, John"},
        {u"John Smith", u"(\\w+) (\\w+)", u"\\2, \\1", u"Smith, John"},
        {u"John Smith", u"(\\w+) (\\w+)", u"${2}2", u"Smith2"},
        {u"John Smith", u"(?<first>\\w+) (?<last>\\w+)", u"${last} ${first}", u"Smith John"},
        {u"John Smith", u"(\\w+) (\\w+)", u"$12", u"John2"},            // only two groups: $1 then "2"
        {u"abcdefghijkl", u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", u"$12$11\\10", u"lkj"},
        {u"John Smith", u"(\\w+) (\\w+)", u"[$9]", u"[]"},              // no such group
        {u"John Smith", u"(\\w+) (\\w+)", u"[${nosuch}]", u"[]"},
        {u"b", u"(a)|(b)", u"[$1|$2]", u"[|b]"},                         // group 1 took no part
        {u"x", u"x", u"$$1 \\\\1", u"$1 \\1"},
        {u"x", u"x", u"$x \\n $ {1} \\", u"$x \\n $ {1} \\"},        // anything else stays as written
        {u"x", u"x", u"${1", u"${1"},
        {u"aXbXc", u"X", u"", u"abc"},
        {u"abc", u"z", u"!", u"abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(replace(c.subject, c.pattern, c.replacement)), show(c.expected))
            << show(c.subject) << " / " << show(c.pattern) << " / " << show(c.replacement);
}

TEST(KyRegex, EmptyMatchesStepOverWholeCharacters)
{
    // Empty matches stand at 0, 1, 2 and 3, so four dashes go around three letters.
    EXPECT_EQ(show(replace(u"abc", u"x*", u"-")), "-a-b-c-");
    // Matches: empty at 0, aaa from 1 to 4, empty at 4 directly after it, and empty at 5. That
    // makes the two X in a row.
    EXPECT_EQ(show(replace(u"baaac", u"a*", u"X")), "XbXXcX");
    EXPECT_EQ(show(replace(u"", u"x*", u"-")), "-");
    // A surrogate pair and a CR LF are never split by an empty match.
    EXPECT_EQ(replace(u"a\U0001F600b", u"x*", u"-"), u"-a-\U0001F600-b-");
    // Empty matches stand at 0, 1, 3 and 4; position 2, between CR and LF, is left out.
    EXPECT_EQ(replace(u"a\r\nb", u"x*", u"-"), u"-a-\r\n-b-");
    // A lone surrogate is kept; no match touches it, so none stands right before it.
    EXPECT_EQ(replace(u"a\xDC00" u"b", u"x*", u"-"), u"-a\xDC00-b-");
    // With empty matches ruled out only bb is replaced. Without NotEmpty the same call, further
    // down, also puts an X at 0, 3 and 4.
    EXPECT_EQ(show(replace(u"abbc", u"b*", u"X", KyRegex::NotEmpty)), "aXc");
    EXPECT_EQ(show(replace(u"one\ntwo", u"^", u"> ", KyRegex::MultiLine)), "> one\n> two");
    EXPECT_EQ(show(replace(u"abbc", u"b*", u"X", KyRegex::Compiled)), "XaXXcX");
}

TEST(KyRegex, ExplicitCaptureNumbersOnlyNamedGroups)
{
    // Under ExplicitCapture (a) gets no number, so n is group 1 and gives b. Without it (a) is
    // group 1 and n comes second.
    EXPECT_EQ(show(replace(u"ab", u"(a)(?<n>b)", u"$1", KyRegex::ExplicitCapture)), "b");
    EXPECT_EQ(show(replace(u"ab", u"(a)(?<n>b)", u"$1", 0)), "a");
}

TEST(KyRegex, BadPatternReportsWhereAndWhy)
{
    Regex re;
    KyRegex::Error error;
    EXPECT_FALSE(re.compile(u"(abc", 0, error));
    EXPECT_FALSE(re.isCompiled());
    EXPECT_TRUE(error.inPattern);
    // The pattern is four characters long, so the offset points at its end, where the closing
    // parenthesis is missed.
    EXPECT_EQ(error.offset, 4u);
    EXPECT_NE(show(error.message).find("parenthesis"), std::string::npos) << show(error.message);

    EXPECT_FALSE(re.compile(u"a{2,1}", 0, error));
    EXPECT_FALSE(error.message.empty());

    // A failed compile leaves nothing usable behind.
    std::u16string out = u"keep";
    EXPECT_EQ(re.search(u"abc", error), -1);
    EXPECT_FALSE(re.replace(u"abc", u"x", out, error));
}

TEST(KyRegex, GroupCountAndRecompile)
{
    Regex re;
    KyRegex::Error error;
    ASSERT_TRUE(re.compile(u"(a)(b)(?:c)", 0, error));
    EXPECT_EQ(re.groupCount(), 2u);
    // Compiling again replaces pattern, group count and options together: the count drops from 2
    // to 0 and x now matches X.
    ASSERT_TRUE(re.compile(u"x", KyRegex::IgnoreCase, error));
    EXPECT_EQ(re.groupCount(), 0u);
    EXPECT_EQ(re.search(u"X", error), 1);
}

TEST(KyRegex, LimitsStopABacktrackingSearch)
{
    // Nested repetition that fails at the end tries every split of the run of letters.
    const std::u16string subject = std::u16string(40, u'a') + u"!";
    for (const unsigned options : {0u, static_cast<unsigned>(KyRegex::Compiled)}) {
        Regex re;
        KyRegex::Error error;
        // A run of 40 letters can be split into groups in 2^39 ways, and the final ! makes each of
        // them fail at $.
        ASSERT_TRUE(re.compile(u"^(?:a+|b)*$", options, error));
        // The limits are set once; the second compile below shows that they belong to the object
        // and not to the compiled pattern.
        ASSERT_TRUE(re.setLimits(Regex::Limits{100000, 1000, 256 * 1024}));
        // A search that was cut off must not answer 0, which would claim that no match exists.
        EXPECT_EQ(re.search(subject, error), -1) << options;
        EXPECT_NE(show(error.message).find("limit"), std::string::npos) << show(error.message);
        // Within the limits it still matches, also after a compile anew.
        EXPECT_EQ(re.search(std::u16string(1000, u'a'), error), 1);
        ASSERT_TRUE(re.compile(u"^(?:a+|b)*$", options, error));
        EXPECT_EQ(re.search(subject, error), -1) << options;
    }
}

TEST(KyRegex, FindGivesTheMatchAndExpandItsReplacement)
{
    Regex re;
    KyRegex::Error error;
    ASSERT_TRUE(re.compile(u"(\\w)(\\d)?-", 0, error));
    // The matches are b- from 1 to 3, c1- from 3 to 6 and x- from 7 to 9. The end is exclusive, so
    // it can serve as the next starting point.
    const std::u16string subject = u"ab-c1- x-";
    Regex::Match m;
    ASSERT_EQ(re.find(subject, 0, m, error), 1);
    EXPECT_EQ(m.start, 1u);
    EXPECT_EQ(m.end, 3u);
    EXPECT_EQ(show(re.expand(subject, m, u"[$1|$2]")), "[b|]") << "a group without part gives nothing";
    ASSERT_EQ(re.find(subject, m.end, m, error), 1);
    EXPECT_EQ(m.start, 3u);
    EXPECT_EQ(show(re.expand(subject, m, u"${2}${1}$$")), "1c$");
    ASSERT_EQ(re.find(subject, 6, m, error), 1);
    EXPECT_EQ(m.start, 7u);
    // Starting at the end of the subject, or far beyond it, counts as no match and not as an
    // error.
    EXPECT_EQ(re.find(subject, 9, m, error), 0);
    EXPECT_EQ(re.find(subject, 99, m, error), 0);

    // An empty match at from is passed over only when asked.
    ASSERT_TRUE(re.compile(u"x*", 0, error));
    ASSERT_EQ(re.find(u"ab", 1, m, error), 1);
    EXPECT_EQ(m.start, 1u);
    EXPECT_EQ(m.end, 1u);
    // The empty match at 1 is skipped and the one at 2, the end of the subject, is found. A loop
    // that continues from m.end needs this after an empty match, or it would get the same match
    // again.
    ASSERT_EQ(re.find(u"ab", 1, m, error, Regex::FindNotEmptyAtStart), 1);
    EXPECT_EQ(m.start, 2u);
}
