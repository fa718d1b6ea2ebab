/*
 * Compiles UTF-16 patterns with PCRE2 and runs them over subjects to test, find or replace, with
 * PCRE2 itself loaded on first need. A Regex owns the compiled code, which its matching methods
 * require; without it they fail with PCRE2_ERROR_NULL. Limits live in a separate match context
 * that survives recompiling, so they may be set before or after compile. Replacement text is first
 * cut into literal and group pieces, which replace applies to each match in turn and expand
 * applies to one match that find returned. Match data is made per call, while the match context
 * and JIT stack are shared by the calls on one Regex.
 */
#include "KyRegex.h"

// Must stand before the include: it makes the generic pcre2_ names mean the 16-bit functions and
// types that the table below takes its signatures from.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <memory>

#include "KyDynLib.h"
#include "KyWide.h"

namespace KyRegex {

namespace {

// PCRE2, bound when the first pattern is compiled: a run that matches nothing does not load it.
struct Pcre2 {
    // Each pointer takes its type from the header's declaration, so a call through the table is
    // checked like a direct call.
    decltype(&pcre2_compile) compile;
    decltype(&pcre2_code_free) codeFree;
    decltype(&pcre2_compile_context_create) contextCreate;
    decltype(&pcre2_compile_context_free) contextFree;
    decltype(&pcre2_set_newline) setNewline;
    decltype(&pcre2_jit_compile) jitCompile;
    decltype(&pcre2_pattern_info) patternInfo;
    decltype(&pcre2_get_error_message) errorMessage;
    decltype(&pcre2_match_data_create) matchDataCreate;
    decltype(&pcre2_match_data_create_from_pattern) matchDataFromPattern;
    decltype(&pcre2_match_data_free) matchDataFree;
    decltype(&pcre2_match) match;
    decltype(&pcre2_get_ovector_pointer) ovectorPointer;
    decltype(&pcre2_get_ovector_count) ovectorCount;
    decltype(&pcre2_substring_number_from_name) numberFromName;
    decltype(&pcre2_match_context_create) matchContextCreate;
    decltype(&pcre2_match_context_free) matchContextFree;
    decltype(&pcre2_set_match_limit) setMatchLimit;
    decltype(&pcre2_set_depth_limit) setDepthLimit;
    decltype(&pcre2_jit_stack_create) jitStackCreate;
    decltype(&pcre2_jit_stack_free) jitStackFree;
    decltype(&pcre2_jit_stack_assign) jitStackAssign;
};

// Holds the one table of the process. The function-local static is built on the first call, and
// its construction is thread-safe by the language.
KyLazyTable<Pcre2>& pcre2Library()
{
    static KyLazyTable<Pcre2> library("libpcre2-16.so.0", [](KyLazyLib& lib, Pcre2& api) {
        // The chain stops at the first function that cannot be bound and then returns false, so a
        // library lacking one of them is not used with a partly filled table.
        return KY_LAZY_BIND(lib, api.compile, pcre2_compile) && KY_LAZY_BIND(lib, api.codeFree, pcre2_code_free)
               && KY_LAZY_BIND(lib, api.contextCreate, pcre2_compile_context_create)
               && KY_LAZY_BIND(lib, api.contextFree, pcre2_compile_context_free)
               && KY_LAZY_BIND(lib, api.setNewline, pcre2_set_newline)
               && KY_LAZY_BIND(lib, api.jitCompile, pcre2_jit_compile)
               && KY_LAZY_BIND(lib, api.patternInfo, pcre2_pattern_info)
               && KY_LAZY_BIND(lib, api.errorMessage, pcre2_get_error_message)
               && KY_LAZY_BIND(lib, api.matchDataCreate, pcre2_match_data_create)
               && KY_LAZY_BIND(lib, api.matchDataFromPattern, pcre2_match_data_create_from_pattern)
               && KY_LAZY_BIND(lib, api.matchDataFree, pcre2_match_data_free)
               && KY_LAZY_BIND(lib, api.match, pcre2_match)
               && KY_LAZY_BIND(lib, api.ovectorPointer, pcre2_get_ovector_pointer)
               && KY_LAZY_BIND(lib, api.ovectorCount, pcre2_get_ovector_count)
               && KY_LAZY_BIND(lib, api.numberFromName, pcre2_substring_number_from_name)
               && KY_LAZY_BIND(lib, api.matchContextCreate, pcre2_match_context_create)
               && KY_LAZY_BIND(lib, api.matchContextFree, pcre2_match_context_free)
               && KY_LAZY_BIND(lib, api.setMatchLimit, pcre2_set_match_limit)
               && KY_LAZY_BIND(lib, api.setDepthLimit, pcre2_set_depth_limit)
               && KY_LAZY_BIND(lib, api.jitStackCreate, pcre2_jit_stack_create)
               && KY_LAZY_BIND(lib, api.jitStackFree, pcre2_jit_stack_free)
               && KY_LAZY_BIND(lib, api.jitStackAssign, pcre2_jit_stack_assign);
    });
    return library;
}

// Null when the library cannot be loaded (pcre2Library().error() says why).
const Pcre2* pcre2()
{
    return pcre2Library().get();
}

// An empty view may carry a null pointer, which PCRE2 can report as an error instead of taking it
// as empty text. The static zero unit gives it a real address; the length is passed separately, so
// that unit is not read as text.
PCRE2_SPTR units(std::u16string_view s)
{
    static const char16_t none = 0;
    return reinterpret_cast<PCRE2_SPTR>(s.data() ? s.data() : &none);
}

// Also works when PCRE2 is not loaded, as when search is called on a Regex that was never
// compiled: the text is then "unknown error" but the code is still set.
void setError(Error& error, int code, size_t offset, bool inPattern)
{
    error.code = code;
    error.offset = offset;
    error.inPattern = inPattern;
    PCRE2_UCHAR text[256];
    const Pcre2* api = pcre2();
    // The size is counted in code units, not bytes. The result is the length without the ending
    // zero, or negative for an unknown code or a text that does not fit.
    const int n = api ? api->errorMessage(code, text, sizeof text / sizeof text[0]) : 0;
    if (n > 0)
        error.message.assign(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(n));
    else
        error.message = u"unknown error";
}

// Frees the match data on every way out of a method, the early error returns included.
struct MatchDataDeleter {
    void operator()(pcre2_match_data* md) const { pcre2()->matchDataFree(md); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

}  // namespace

Regex::~Regex()
{
    // Code that is not null came from PCRE2, so the table is bound and needs no null check here.
    if (code)
        pcre2()->codeFree(code);
}

// A context or stack exists only when PCRE2 is bound.
void Regex::MatchContextDeleter::operator()(pcre2_match_context* context) const
{
    pcre2()->matchContextFree(context);
}

void Regex::JitStackDeleter::operator()(pcre2_jit_stack* stack) const
{
    pcre2()->jitStackFree(stack);
}

// Builds a complete new context before touching the members, so each early return leaves the old
// limits in force. Limits that are all 0 still make a fresh context, which drops what an earlier
// call had set.
bool Regex::setLimits(const Limits& limits)
{
    const Pcre2* api = pcre2();
    if (!api)
        return false;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(api->matchContextCreate(nullptr));
    if (!context)
        return false;
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack;
    if (limits.jitStackBytes != 0) {
        // The start size may not exceed the maximum: 16 KB asked for gives a stack of 16 KB from
        // the start, while 1 MB asked for starts at 32 KB and may grow to 1 MB.
        stack.reset(api->jitStackCreate(std::min<size_t>(32 * 1024, limits.jitStackBytes), limits.jitStackBytes,
                                        nullptr));
        if (!stack)
            return false;
        // The context keeps a bare pointer to the stack, so the stack must live as long as the
        // context is used. A JIT stack serves one match at a time: a Regex with a stack of its own
        // must not run matches on two threads at once.
        api->jitStackAssign(context.get(), nullptr, stack.get());
    }
    if (limits.matchLimit != 0)
        api->setMatchLimit(context.get(), limits.matchLimit);
    if (limits.depthLimit != 0)
        api->setDepthLimit(context.get(), limits.depthLimit);
    // The context goes first: replacing it frees the old context while the old stack it points to
    // still exists.
    matchContext = std::move(context);
    jitStack = std::move(stack);
    return true;
}

// Replaces any earlier pattern. The old code is freed before the new text is tried, so after a
// pattern error the Regex is uncompiled and has no groups; only a library that cannot be loaded
// returns before that.
bool Regex::compile(std::u16string_view pattern, unsigned options, Error& error)
{
    const Pcre2* api = pcre2();
    if (!api) {
        // The message comes from the loader, because PCRE2's own texts need the library that is
        // missing.
        error.code = PCRE2_ERROR_NULL;
        error.offset = 0;
        error.inPattern = false;
        error.message = u"The regular expression library cannot be loaded: " + KyWide::fromUtf8(pcre2Library().error());
        return false;
    }
    if (code)
        api->codeFree(code);
    // Cleared at once, so that a return before the new compile leaves no pointer to freed code for
    // the destructor.
    code = nullptr;
    groups = 0;
    // NotEmpty is an option of matching, not of compiling, so it is kept here and passed with
    // every match.
    matchOptions = (options & NotEmpty) ? PCRE2_NOTEMPTY : 0;

    // The second flag makes PCRE2 accept subjects with lone surrogates; with UTF alone such a
    // subject would fail with an error instead of being searched.
    uint32_t compileOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (options & IgnoreCase)
        compileOptions |= PCRE2_CASELESS;
    if (options & MultiLine)
        compileOptions |= PCRE2_MULTILINE;
    if (options & ExplicitCapture)
        compileOptions |= PCRE2_NO_AUTO_CAPTURE;
    if (options & SingleLine)
        compileOptions |= PCRE2_DOTALL;
    if (options & IgnorePatternSpace)
        compileOptions |= PCRE2_EXTENDED;

    // Texts of the editor may hold CR LF or CR line ends as well as LF.
    pcre2_compile_context* context = api->contextCreate(nullptr);
    if (!context) {
        setError(error, PCRE2_ERROR_NOMEMORY, 0, false);
        return false;
    }
    api->setNewline(context, PCRE2_NEWLINE_ANYCRLF);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    code = api->compile(units(pattern), pattern.size(), compileOptions, &errorCode, &errorOffset, context);
    // The compiled code carries the newline setting itself, so the context can go before the
    // result is looked at.
    api->contextFree(context);
    if (!code) {
        setError(error, errorCode, errorOffset, true);
        return false;
    }
    // The result is ignored because JIT affects speed, not whether the pattern can be used.
    if (options & Compiled)
        api->jitCompile(code, PCRE2_JIT_COMPLETE);   // the interpreter still works when JIT is absent
    uint32_t count = 0;
    api->patternInfo(code, PCRE2_INFO_CAPTURECOUNT, &count);
    groups = count;
    // Read back instead of assumed, since a pattern may choose its own line end with a start such
    // as (*LF). Replace then must not step over CR LF as one character.
    uint32_t newline = 0;
    api->patternInfo(code, PCRE2_INFO_NEWLINE, &newline);
    crlfNewline = newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANYCRLF;
    return true;
}

int Regex::search(std::u16string_view subject, Error& error) const
{
    if (!code) {
        setError(error, PCRE2_ERROR_NULL, 0, false);
        return -1;
    }
    // A compiled pattern means that PCRE2 is bound.
    const Pcre2& api = *pcre2();
    // One pair of offsets is enough for a yes or no. PCRE2 returns 0 when the pairs do not hold
    // all groups, so a match with two groups set gives 0 here, not 3; hence any result from 0 up
    // is a match.
    MatchData md(api.matchDataCreate(1, nullptr));
    if (!md) {
        setError(error, PCRE2_ERROR_NOMEMORY, 0, false);
        return -1;
    }
    const int rc = api.match(code, units(subject), subject.size(), 0, matchOptions, md.get(), matchContext.get());
    if (rc >= 0)
        return 1;
    if (rc == PCRE2_ERROR_NOMATCH)
        return 0;
    setError(error, rc, 0, false);
    return -1;
}

// Turns the replacement into pieces in one pass from left to right. A reference to a group the
// pattern lacks still becomes a piece, and the callers write nothing for it. A name in "${name}"
// is looked up in code, so that form needs a compiled pattern.
void Regex::parseReplacement(std::u16string_view r, std::vector<Piece>& pieces) const
{
    auto addLiteral = [&pieces](std::u16string_view text) {
        // Text joins the last literal piece; a new one starts only at the beginning or after a
        // group.
        if (pieces.empty() || pieces.back().group >= 0)
            pieces.push_back(Piece{});
        pieces.back().literal.append(text);
    };
    auto addGroup = [&pieces](int group) {
        Piece p;
        p.group = group;
        pieces.push_back(std::move(p));
    };
    // The number at r[i] (one or two digits); i moves past it.
    auto readNumber = [this, &r](size_t& i) {
        int n = r[i] - u'0';
        ++i;
        if (i < r.size() && KyWide::isDigit(r[i])) {
            const int two = n * 10 + (r[i] - u'0');
            // The second digit is taken only if the pattern has that group. With 12 groups "$12"
            // gives 12, and "$01" gives group 1 as soon as there is one group; otherwise the
            // second digit stays in the text.
            if (two <= static_cast<int>(groups)) {
                n = two;
                ++i;
            }
        }
        return n;
    };

    size_t i = 0;
    while (i < r.size()) {
        const char16_t c = r[i];
        // A "$" or "\" at the very end has nothing to refer to and is copied. This check also
        // makes reading r[i + 1] below valid.
        if ((c != u'$' && c != u'\\') || i + 1 >= r.size()) {
            addLiteral(r.substr(i, 1));
            ++i;
            continue;
        }
        const char16_t d = r[i + 1];
        if (KyWide::isDigit(d)) {
            i += 1;
            addGroup(readNumber(i));
        } else if (c == u'\\' && d == u'\\') {
            addLiteral(u"\\");
            i += 2;
        } else if (c == u'$' && d == u'$') {
            addLiteral(u"$");
            i += 2;
        } else if (c == u'$' && d == u'&') {
            addGroup(0);
            i += 2;
        } else if (c == u'$' && d == u'{') {
            const size_t close = r.find(u'}', i + 2);
            // With no closing brace, or with nothing between the braces, only "${" is copied and
            // reading goes on after it, so "${}" comes out unchanged.
            if (close == std::u16string_view::npos || close == i + 2) {
                addLiteral(r.substr(i, 2));
                i += 2;
                continue;
            }
            const std::u16string_view inside = r.substr(i + 2, close - i - 2);
            bool allDigits = true;
            for (char16_t x : inside)
                allDigits = allDigits && KyWide::isDigit(x);
            int group = -1;
            if (allDigits) {
                // Five digits reach at most 99999, which stoi can hold. Longer numbers become
                // 100000, above PCRE2's highest group number of 65535, and so give empty text like
                // any missing group.
                group = inside.size() > 5 ? 100000 : std::stoi(std::string(inside.begin(), inside.end()));
            } else {
                // The lookup wants a zero-terminated name, which a view into the middle of the
                // replacement does not have.
                const std::u16string name(inside);
                const int n = pcre2()->numberFromName(code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
                group = n >= 0 ? n : 100000;   // an unknown name gives empty text
            }
            addGroup(group);
            i = close + 1;
        } else {
            // Only the "$" or "\" is copied; the character after it is read again in the next
            // round, so "\$1" gives "\" followed by group 1.
            addLiteral(r.substr(i, 1));
            ++i;
        }
    }
}

bool Regex::replace(std::u16string_view subject, std::u16string_view replacement, std::u16string& out,
                    Error& error) const
{
    out.clear();
    if (!code) {
        setError(error, PCRE2_ERROR_NULL, 0, false);
        return false;
    }
    std::vector<Piece> pieces;
    parseReplacement(replacement, pieces);

    const Pcre2& api = *pcre2();
    // Sized from the pattern, so there is a pair for every group and the match result is the
    // highest group that took part plus one.
    MatchData md(api.matchDataFromPattern(code, nullptr));
    if (!md) {
        setError(error, PCRE2_ERROR_NOMEMORY, 0, false);
        return false;
    }
    const PCRE2_SPTR text = units(subject);
    const size_t size = subject.size();
    size_t start = 0;      // where the next attempt begins
    size_t copied = 0;     // subject units already in out
    uint32_t retry = 0;    // set after an empty match: try for a non-empty one at the same place
    // Traced with "a*" replaced by "x" in "baac": an empty match at 0, none longer there, so a
    // step to 1; "aa" from 1 to 3; an empty match at 3, a step to 4, and an empty match at the
    // end. The result is "xbxxcx".
    for (;;) {
        const int rc = api.match(code, text, size, start, matchOptions | retry, md.get(), matchContext.get());
        if (rc == PCRE2_ERROR_NOMATCH) {
            // Without retry the whole rest was searched, so nothing is left. With retry only this
            // one place was tried, and the search goes on unless it is the end of the subject.
            if (retry == 0 || start >= size)
                break;
            // No non-empty match here: step over one character (a surrogate pair or a CR LF is one).
            size_t next = start + 1;
            if (next < size) {
                if (subject[start] >= 0xD800 && subject[start] <= 0xDBFF && subject[next] >= 0xDC00
                    && subject[next] <= 0xDFFF)
                    ++next;
                else if (crlfNewline && subject[start] == u'\r' && subject[next] == u'\n')
                    ++next;
            }
            // Out is not touched by the step: copied stays behind, and the skipped character is
            // written with the next match or by the final append.
            start = next;
            retry = 0;
            continue;
        }
        if (rc < 0) {
            setError(error, rc, 0, false);
            return false;
        }
        const PCRE2_SIZE* ov = api.ovectorPointer(md.get());
        const uint32_t pairs = api.ovectorCount(md.get());
        // Both cases would make an unsigned difference wrap around, in the append below or in the
        // next round.
        if (ov[0] > ov[1] || ov[0] < copied) {
            // \K in a lookaround can place the match start behind its end.
            error.code = PCRE2_ERROR_BADSUBSPATTERN;
            error.offset = 0;
            error.inPattern = false;
            error.message = u"\\K must not set the match start after its end or before the previous match";
            return false;
        }
        out.append(subject.substr(copied, ov[0] - copied));
        for (const Piece& p : pieces) {
            if (p.group < 0) {
                out.append(p.literal);
            } else if (static_cast<uint32_t>(p.group) < pairs && p.group <= static_cast<int>(groups)
                       && p.group < rc) {
                const PCRE2_SIZE s = ov[2 * p.group];
                const PCRE2_SIZE e = ov[2 * p.group + 1];
                if (s != PCRE2_UNSET && e != PCRE2_UNSET && s <= e)
                    out.append(subject.substr(s, e - s));
            }
        }
        copied = ov[1];
        start = ov[1];
        // After an empty match the next search would find the same one forever. The two flags ask
        // for a non-empty match exactly here.
        retry = ov[0] == ov[1] ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
    }
    out.append(subject.substr(copied));
    return true;
}

// On 0 or -1 the match argument keeps its old content, so callers must look at the result first.
int Regex::find(std::u16string_view subject, size_t from, Match& match, Error& error, unsigned flags) const
{
    if (!code) {
        setError(error, PCRE2_ERROR_NULL, 0, false);
        return -1;
    }
    // A start equal to the size is still searched, since an empty match can lie at the end.
    if (from > subject.size())
        return 0;
    const Pcre2& api = *pcre2();
    MatchData md(api.matchDataFromPattern(code, nullptr));
    if (!md) {
        setError(error, PCRE2_ERROR_NOMEMORY, 0, false);
        return -1;
    }
    const uint32_t extra = (flags & FindNotEmptyAtStart) ? PCRE2_NOTEMPTY_ATSTART : 0;
    const int rc =
        api.match(code, units(subject), subject.size(), from, matchOptions | extra, md.get(), matchContext.get());
    if (rc == PCRE2_ERROR_NOMATCH)
        return 0;
    if (rc < 0) {
        setError(error, rc, 0, false);
        return -1;
    }
    const PCRE2_SIZE* ov = api.ovectorPointer(md.get());
    const uint32_t pairs = api.ovectorCount(md.get());
    match.groups.clear();
    // Each group of the pattern gets an entry, set or not, so the index in groups is the group
    // number. The pair 1, 0 marks a group that took no part.
    for (uint32_t g = 0; g < pairs && g <= groups; ++g) {
        const bool set = static_cast<int>(g) < rc && ov[2 * g] != PCRE2_UNSET && ov[2 * g + 1] != PCRE2_UNSET;
        match.groups.emplace_back(set ? ov[2 * g] : 1, set ? ov[2 * g + 1] : 0);
    }
    // \K in a lookaround can place the start behind the end: the match is then taken as empty.
    match.start = ov[0];
    match.end = std::max(ov[0], ov[1]);
    return 1;
}

std::u16string Regex::expand(std::u16string_view subject, const Match& match, std::u16string_view replacement) const
{
    std::vector<Piece> pieces;
    parseReplacement(replacement, pieces);
    std::u16string out;
    for (const Piece& p : pieces) {
        if (p.group < 0) {
            out.append(p.literal);
        } else if (static_cast<size_t>(p.group) < match.groups.size()) {
            const auto [s, e] = match.groups[static_cast<size_t>(p.group)];
            // Unset groups fail the first test, and so does a whole match whose start \K put
            // behind its end, which matches the empty range find gives it. The second test keeps
            // offsets inside a subject shorter than the one searched.
            if (s <= e && e <= subject.size())
                out.append(subject.substr(s, e - s));
        }
    }
    return out;
}

}  // namespace KyRegex

#undef PCRE2_CODE_UNIT_WIDTH
