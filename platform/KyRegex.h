// Regular expressions on UTF-16 text through PCRE2 (16-bit code units).
//
// Patterns are compiled in UTF mode and accept subjects that hold lone surrogates (they never match
// a character class); line ends are LF, CR or CR LF. Offsets count UTF-16 units.
//
// Replacement texts know these group references (everything else is copied as it stands):
//   $0 .. $99, \0 .. \99   the group of that number; $0 and \0 are the whole match. Two digits are
//                           read as one number only when the pattern has that many groups, so with
//                           three groups "$12" is group 1 followed by "2"
//   ${number}, ${name}      the group of that number or name ("${1}2" is group 1 followed by "2")
//   $&                      the whole match
//   $$                      one "$"
//   \\                      one "\"
// A group that the pattern lacks or that took no part in the match gives empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pcre2_real_code_16;
struct pcre2_real_match_context_16;
struct pcre2_real_jit_stack_16;

namespace KyRegex {

enum Option : unsigned {
    IgnoreCase = 0x01,           // PCRE2_CASELESS
    MultiLine = 0x02,            // ^ and $ also at line ends
    ExplicitCapture = 0x04,      // only named groups capture
    Compiled = 0x08,             // JIT-compile the pattern
    SingleLine = 0x10,           // "." matches line ends too
    IgnorePatternSpace = 0x20,   // white space and # comments in the pattern are ignored
    NotEmpty = 0x40,             // an empty match does not count
};

// Why compiling or matching failed: PCRE2's error code and text; offset is the position in the
// pattern for a compile error.
struct Error {
    int code = 0;
    size_t offset = 0;
    bool inPattern = false;
    std::u16string message;
};

class Regex {
public:
    Regex() = default;
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // False (with error filled) when the pattern is not valid. options: bits of Option.
    bool compile(std::u16string_view pattern, unsigned options, Error& error);
    bool isCompiled() const { return code != nullptr; }
    unsigned groupCount() const { return groups; }

    // Bounds of every later search, so that a pattern that backtracks without end on a long subject
    // stops: matchLimit bounds PCRE2's match steps (with and without JIT), depthLimit its backtracking
    // depth (without JIT), jitStackBytes the stack a JIT match may grow to (PCRE2 starts with 32 KB).
    // 0 keeps PCRE2's default. A search over a limit fails with PCRE2's error for it.
    struct Limits {
        uint32_t matchLimit = 0;
        uint32_t depthLimit = 0;
        size_t jitStackBytes = 0;
    };
    // False when PCRE2 cannot make the match context or the JIT stack; the limits are then unchanged.
    bool setLimits(const Limits& limits);

    // 1 when the pattern matches somewhere in subject, 0 when not, -1 on a matching error (a limit
    // of setLimits too).
    int search(std::u16string_view subject, Error& error) const;

    // out becomes subject with every match replaced by replacement (see the syntax above).
    // False on an error; out is then unspecified.
    bool replace(std::u16string_view subject, std::u16string_view replacement, std::u16string& out,
                 Error& error) const;

    // One match: the bounds of the whole match and of each group (start > end: the group took no
    // part), as offsets into the subject.
    struct Match {
        size_t start = 0;
        size_t end = 0;
        std::vector<std::pair<size_t, size_t>> groups;   // groups[0] is the whole match
    };
    // Flag of find: an empty match at from does not count (the search after an empty match).
    static constexpr unsigned FindNotEmptyAtStart = 0x1;
    // The first match that begins at or after from (the pattern still sees the text before from,
    // for look-behinds and \b). 1 found, 0 none, -1 on a matching error.
    int find(std::u16string_view subject, size_t from, Match& match, Error& error, unsigned flags = 0) const;
    // The replacement (syntax above) for a match of find in the same subject.
    std::u16string expand(std::u16string_view subject, const Match& match, std::u16string_view replacement) const;

private:
    struct Piece {
        std::u16string literal;   // used when group < 0
        int group = -1;
    };
    void parseReplacement(std::u16string_view replacement, std::vector<Piece>& pieces) const;

    struct MatchContextDeleter {
        void operator()(pcre2_real_match_context_16* context) const;
    };
    struct JitStackDeleter {
        void operator()(pcre2_real_jit_stack_16* stack) const;
    };

    pcre2_real_code_16* code = nullptr;
    std::unique_ptr<pcre2_real_match_context_16, MatchContextDeleter> matchContext;   // null: defaults
    std::unique_ptr<pcre2_real_jit_stack_16, JitStackDeleter> jitStack;               // null: PCRE2's own
    unsigned groups = 0;
    unsigned matchOptions = 0;
    bool crlfNewline = true;
};

}  // namespace KyRegex
