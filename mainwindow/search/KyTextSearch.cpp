// Finding and replacing in one edit document: the control's target search, or PCRE2.
#include "KyTextSearch.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyRegex.h"
#include "KyWide.h"

#include <algorithm>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Positions go to the control as the unsigned first argument of a message. The second argument is
// a signed long, so the callers cast that one themselves.
unsigned long position(int64_t p)
{
    return static_cast<unsigned long>(p);
}

// Edits of one call: one undo step, one change notification. quiet: many edits, which the
// controls showing the text hear of once at the end (each notice costs time that grows with the
// text: Replace All would take time growing with the square of the text).
class EditBracket {
public:
    explicit EditBracket(KyEditDocument& document, bool quiet = false) : document(document), quiet(quiet)
    {
        document.beginUpdate();
        document.beginCompound();
        if (quiet) document.beginQuietEdits();
    }
    // Unwinds in the reverse order of the constructor, on each way out of the scope, so an early
    // return cannot leave the document inside an open update or undo step.
    ~EditBracket()
    {
        if (quiet) document.endQuietEdits();
        document.endCompound();
        document.endUpdate();
    }
    EditBracket(const EditBracket&) = delete;
    EditBracket& operator=(const EditBracket&) = delete;

private:
    KyEditDocument& document;
    bool quiet;
};

}  // namespace

// What the constructor prepares for one of the two engines: regex and last serve the PCRE2 path,
// needle and flags the control's own search. byRegex tells which pair is in use; last means
// something only after a find that returned 1.
struct KyTextSearch::Compiled {
    KyRegex::Regex regex;
    KyRegex::Regex::Match last;   // of the last find
    std::string needle;           // plain search: the text in the control's UTF-8
    unsigned long flags = 0;      // plain search: the control's search flags
};

KyTextSearch::KyTextSearch(KyEditDocument& document, const KySearchArgs& args)
    : document(document), args(args), compiled(std::make_unique<Compiled>())
{
    // An empty text clears good but leaves errorText empty. The searching calls tell the two
    // failures apart by that: NotFound here, BadPattern for a pattern that did not compile.
    if (args.text.empty()) {
        good = false;
        return;
    }
    // The control folds only ASCII letters: a text with others, found without regard to case,
    // goes to PCRE2 as a literal.
    const bool foldsBeyondAscii =
        !(args.options & soCaseSensitive)
        && std::any_of(args.text.begin(), args.text.end(), [](char16_t c) { return c >= 0x80; });
    // Example: "été" without soCaseSensitive goes to PCRE2, while the same text with
    // soCaseSensitive, or "ete" either way, stays with the control unless soRegexp is set.
    byRegex = (args.options & soRegexp) || foldsBeyondAscii;
    if (!byRegex) {
        compiled->needle = KyWide::toUtf8(args.text);
        if (args.options & soCaseSensitive) compiled->flags |= Sci::SCFIND_MATCHCASE;
        if (args.options & soWholeWords) compiled->flags |= Sci::SCFIND_WHOLEWORD;
        return;
    }
    // The pattern is built in two layers. A literal has its metacharacters escaped, so "a.b"
    // becomes "a\.b"; whole words then wraps the result in a non-capturing group. The group makes
    // both word checks apply to every alternative of "cat|dog" and leaves the numbers of the
    // user's own groups as they were.
    std::u16string pattern;
    if (args.options & soRegexp) {
        pattern = args.text;
    } else {
        for (char16_t c : args.text) {
            if (std::u16string_view(u"\\^$.|?*+()[]{}").find(c) != std::u16string_view::npos) pattern += u'\\';
            pattern += c;
        }
    }
    // Words of any script: letters, digits and the underscore.
    if (args.options & soWholeWords) pattern = u"(?<![\\p{L}\\p{N}_])(?:" + pattern + u")(?![\\p{L}\\p{N}_])";
    unsigned int options = KyRegex::MultiLine | KyRegex::Compiled;
    if (!(args.options & soCaseSensitive)) options |= KyRegex::IgnoreCase;
    KyRegex::Error error;
    if (!compiled->regex.compile(pattern, options, error)) {
        good = false;
        errorText = error.message;
    }
}

KyTextSearch::~KyTextSearch() = default;

// The UTF-16 copy is fetched on first need and reused until textKnown is cleared, which each
// change made by this class has to do. The reference, and views onto it, hold only until the next
// refill.
const std::u16string& KyTextSearch::text()
{
    if (!textKnown) {
        textCache = document.text();
        textKnown = true;
    }
    return textCache;
}

int KyTextSearch::find(int64_t from, bool backward, Range& match, bool afterMatch, int64_t low, int64_t high)
{
    if (!good) return errorText.empty() ? NotFound : BadPattern;
    const int64_t length = document.length();
    // The order matters: high is settled first, then low against high, then from against both,
    // since std::clamp needs its lower bound not above its upper one. With length 10, low 12 and
    // high -1 all three end up at 10, an empty range.
    if (high < 0 || high > length) high = length;
    low = std::clamp<int64_t>(low, 0, high);
    from = std::clamp(from, low, high);
    if (byRegex) return findRegex(from, backward, match, afterMatch, low, high);
    return findPlain(from, backward, match, low, high);
}

int KyTextSearch::findPlain(int64_t from, bool backward, Range& match, int64_t low, int64_t high)
{
    // The control searches backwards when the target's start lies behind its end, so a backward
    // search just passes from first and low second. afterMatch is not needed here: the needle is
    // never empty, so neither is a match.
    const int64_t a = document.positionFromOffset(from);
    const int64_t b = document.positionFromOffset(backward ? low : high);
    document.send(Sci::SCI_SETSEARCHFLAGS, compiled->flags);
    document.send(Sci::SCI_SETTARGETRANGE, position(a), static_cast<long>(b));
    const long found =
        document.sendBytes(Sci::SCI_SEARCHINTARGET, compiled->needle.size(), compiled->needle.c_str());
    if (found < 0) return NotFound;
    // A successful target search moves the target onto the match, which is why its end can be read
    // back from the control. Both ends are byte positions and are turned into UTF-16 offsets.
    match.start = document.offsetFromPosition(found);
    match.end = document.offsetFromPosition(document.send(Sci::SCI_GETTARGETEND));
    return 1;
}

int KyTextSearch::findRegex(int64_t from, bool backward, Range& match, bool afterMatch, int64_t low, int64_t high)
{
    // The subject is cut at high, so no match can run past it, but it begins at 0 rather than at
    // low. Offsets therefore need no shifting, and a lookbehind can see the text before the
    // starting point.
    const std::u16string_view subject(text().data(), static_cast<size_t>(high));
    KyRegex::Regex::Match m;
    KyRegex::Error error;
    auto fail = [this, &error] {
        errorText = error.message;
        return BadPattern;
    };
    if (!backward) {
        const int r = compiled->regex.find(subject, static_cast<size_t>(from), m, error,
                                           afterMatch ? KyRegex::Regex::FindNotEmptyAtStart : 0);
        if (r < 0) return fail();
        if (r == 0) return NotFound;
        compiled->last = m;
    } else {
        // The last match that ends at or before from: the matches from low on, one after the other.
        bool any = false;
        size_t at = static_cast<size_t>(low);
        unsigned int flags = 0;
        for (;;) {
            const int r = compiled->regex.find(subject, at, m, error, flags);
            if (r < 0) return fail();
            // For "ab" in "ab ab ab" with from 5, the matches 0-2 and 3-5 are kept in turn and 6-8
            // ends the loop, so 3-5 wins. With from 4 the match 3-5 crosses the limit and is
            // passed over, leaving 0-2. The cost grows with the distance from low.
            if (r == 0 || m.start >= static_cast<size_t>(from)) break;
            if (m.end <= static_cast<size_t>(from)) {
                compiled->last = m;
                any = true;
            }
            at = m.end;
            // After an empty match at has not moved; without this flag the same match would be
            // found again for ever.
            flags = m.end == m.start ? KyRegex::Regex::FindNotEmptyAtStart : 0;
        }
        if (!any) return NotFound;
    }
    // Read from last and not from m: going backwards, m may already hold a later match that was
    // rejected.
    match.start = static_cast<int64_t>(compiled->last.start);
    match.end = static_cast<int64_t>(compiled->last.end);
    return 1;
}

std::u16string KyTextSearch::replacementFor(const Range& match)
{
    constexpr unsigned int expanding = soRegexp | soRegexpSubstitute;
    if ((args.options & expanding) != expanding || !good) return args.replacement;
    // The groups are known for the last found match alone, so any other range gets the replacement
    // unexpanded. They are offsets into text(), so this has to run before the document is changed.
    const KyRegex::Regex::Match& m = compiled->last;
    if (static_cast<int64_t>(m.start) != match.start || static_cast<int64_t>(m.end) != match.end)
        return args.replacement;
    return compiled->regex.expand(text(), m, args.replacement);
}

bool KyTextSearch::replace(const Range& match, int64_t& newEnd)
{
    if (document.isReadOnly()) return false;
    // Worked out ahead of the edit, while the group offsets still fit the text.
    const std::u16string by = replacementFor(match);
    const std::string bytes = KyWide::toUtf8(by);
    {
        const EditBracket bracket(document);
        const int64_t a = document.positionFromOffset(match.start);
        const int64_t b = document.positionFromOffset(match.end);
        document.send(Sci::SCI_SETTARGETRANGE, position(a), static_cast<long>(b));
        document.sendBytes(Sci::SCI_REPLACETARGET, bytes.size(), bytes.c_str());
    }
    textKnown = false;
    // Counted in UTF-16 units, not in the bytes sent to the control: "é" moves the end by 1
    // although it takes 2 bytes.
    newEnd = match.start + static_cast<int64_t>(by.size());
    return true;
}

int64_t KyTextSearch::replaceAll(int64_t low, int64_t high)
{
    if (!good) return errorText.empty() ? NotFound : BadPattern;
    if (document.isReadOnly()) return ReadOnly;
    const int64_t length = document.length();
    if (high < 0 || high > length) high = length;
    low = std::clamp<int64_t>(low, 0, high);
    int64_t count = 0;

    if (!byRegex) {
        // The control's own loop: search the target, replace it, go on behind the replacement.
        const std::string by = KyWide::toUtf8(args.replacement);
        const std::string& needle = compiled->needle;
        // at and end are byte positions of the control, and the loop stays in bytes throughout,
        // with no conversion to offsets for each match.
        long at = document.positionFromOffset(low);
        long end = document.positionFromOffset(high);
        const EditBracket bracket(document, true);
        document.send(Sci::SCI_SETSEARCHFLAGS, compiled->flags);
        for (;;) {
            document.send(Sci::SCI_SETTARGETRANGE, position(at), end);
            const long found = document.sendBytes(Sci::SCI_SEARCHINTARGET, needle.size(), needle.c_str());
            if (found < 0) break;
            const long matched = document.send(Sci::SCI_GETTARGETEND) - found;
            document.sendBytes(Sci::SCI_REPLACETARGET, by.size(), by.c_str());
            // Going on behind the inserted text keeps it from being searched again, so replacing
            // "a" by "aa" comes to an end. The limit moves with the change in length: "cat"
            // replaced by "tiger" takes an end of 20 to 22.
            at = found + static_cast<long>(by.size());
            end += static_cast<long>(by.size()) - matched;
            ++count;
            if (matched == 0) ++at;   // not reached for a non-empty text; never loop in place
            // A start behind the end would turn the target round and make the control search
            // backwards.
            if (at > end) break;
        }
        textKnown = false;
        return count;
    }

    // Regular expression: every match and its replacement first, then the replacements from the
    // last to the first, so that the earlier offsets stay good.
    struct Change {
        int64_t start;
        int64_t end;
        std::u16string by;
    };
    std::vector<Change> changes;
    Range m;
    int64_t at = low;
    bool after = false;
    for (;;) {
        // Nothing is edited while the matches are collected, so one cached copy of the text serves
        // them all, and an error half way leaves the document untouched.
        const int r = find(at, false, m, after, low, high);
        if (r < 0) return BadPattern;
        if (r == 0) break;
        // Taken straight after the find, because the next find overwrites the groups it expands.
        changes.push_back({m.start, m.end, replacementFor(m)});
        at = m.end;
        // Lets the next search step past an empty match: "x*" in "ab" matches at 0, 1 and 2, so
        // replacing by "-" gives "-a-b-".
        after = m.end == m.start;
    }
    if (changes.empty()) return 0;
    {
        const EditBracket bracket(document, true);
        for (auto c = changes.rbegin(); c != changes.rend(); ++c) {
            const int64_t a = document.positionFromOffset(c->start);
            const int64_t b = document.positionFromOffset(c->end);
            const std::string bytes = KyWide::toUtf8(c->by);
            document.send(Sci::SCI_SETTARGETRANGE, position(a), static_cast<long>(b));
            document.sendBytes(Sci::SCI_REPLACETARGET, bytes.size(), bytes.c_str());
        }
    }
    textKnown = false;
    count = static_cast<int64_t>(changes.size());
    return count;
}

int KyTextSearch::findInView(KyEditView& view, const KySearchArgs& args, bool fromEnds, bool wrap, bool& wrapped,
                             std::u16string* error)
{
    wrapped = false;
    KyEditDocument* document = view.editDocument();
    if (!document) return NotFound;
    KyTextSearch search(*document, args);
    if (!search.ok()) {
        if (error) *error = search.error();
        return search.error().empty() ? NotFound : BadPattern;
    }
    const bool backward = args.direction == sdBackward;
    int64_t start = 0, end = 0;
    view.selectionOffsets(start, end);
    const int64_t ends = backward ? document->length() : 0;
    // Starting from the selection's far side in the search direction keeps a repeated search from
    // finding the match it has just selected.
    const int64_t from = fromEnds ? ends : (backward ? start : end);
    Range match;
    // With nothing selected, an empty match at the caret may be the one found last time;
    // afterMatch makes a forward regular expression move on from it.
    int r = search.find(from, backward, match, !fromEnds && start == end);
    // A search from the ends has already covered the whole text, so a second one would gain
    // nothing. The wrapped search is not limited to the part left out before: a sole match that is
    // already selected is found again, with wrapped set.
    if (r == NotFound && wrap && !fromEnds) {
        r = search.find(ends, backward, match);
        wrapped = r == 1;
    }
    if (r == BadPattern && error) *error = search.error();
    if (r != 1) return r;
    if (backward)
        view.setSelectionOffsets(match.end, match.start);
    else
        view.setSelectionOffsets(match.start, match.end);
    return 1;
}
