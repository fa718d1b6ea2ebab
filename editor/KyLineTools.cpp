/*
 * Applies the editor's text tools to a whole selection: line wrapping, prefixing and unindenting,
 * case changes, removals, joining, sorting, URL coding and normalization. Most tools build their
 * result in a copy or a new string, put it into the selection, and return a status text with a
 * replace flag through report. The line splitters return views into the selection's own buffer, so
 * a result must be complete before assign overwrites that buffer. An empty selection ends a tool
 * at once, with a default result or, for the URL tools, a message. Tools that split into lines
 * write CR LF between them, whatever breaks they read.
 */
#include "KyLineTools.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "KyNormalize.h"
#include "KyWide.h"

namespace {

constexpr std::u16string_view CrLf = u"\r\n";
// StrStore::encodeURL: a space becomes "%20" (without it "+").
constexpr unsigned int EncodeSpaceAsPercent = 0x1;
// StrStore::percentDecode_utf8: "+" decodes to a space, any undecodable escape stays as it is.
constexpr unsigned int DecodeLenient = 0;

// The view borrows the store's buffer and is valid only until that store is changed or destroyed.
std::u16string_view viewOf(const StrStore& s)
{
    return std::u16string_view(s.c_str(), s.length);
}

void assign(StrStore& s, std::u16string_view text)
{
    // A view need not end in a NUL, so the length is passed along with the pointer.
    s.setStringAndStringLength_NoTerminatingNull(text.data(), text.size());
}

std::u16string number(long long n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// n + " " + noun, with "s" unless n is 1.
std::u16string counted(long long n, std::u16string_view noun)
{
    std::u16string text = number(n);
    text += u' ';
    text += noun;
    // Zero takes the plural as well: "0 lines", "1 line", "2 lines". Only nouns that form their
    // plural with a plain "s" fit here.
    if (n != 1) text += u's';
    return text;
}

KyLineToolResult report(std::u16string status, bool replace)
{
    KyLineToolResult result;
    result.replace = replace;
    result.status = std::move(status);
    return result;
}

bool endsWithBreak(std::u16string_view text)
{
    return !text.empty() && (text.back() == u'\r' || text.back() == u'\n');
}

// Lines ending at CR, LF or CR LF (and LF CR as one break when lfCr). A break at the very end gives
// no empty last line: the callers put that break back themselves.
std::vector<std::u16string_view> splitAtAnyBreak(std::u16string_view text, bool lfCr)
{
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        // CR LF is taken as one break; LF CR only when lfCr is set. Without it "a\n\rb" gives "a",
        // an empty line and "b"; with it just "a" and "b". Two equal characters in a row are two
        // breaks.
        const char16_t pair = c == u'\r' ? u'\n' : u'\r';
        i += (i + 1 < text.size() && text[i + 1] == pair && (c == u'\r' || lfCr)) ? 2 : 1;
        start = i;
    }
    // Adds the last line when no break follows it. Empty text therefore gives no lines, and
    // "a\r\n" gives one.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Splits at the exact pair only, so a lone CR or LF stays inside its line as ordinary text. As in
// splitAtAnyBreak, a final break adds no empty line.
std::vector<std::u16string_view> splitAtCrLf(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    for (size_t at = text.find(CrLf); at != std::u16string_view::npos; at = text.find(CrLf, start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + CrLf.size();
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::u16string joinWithCrLf(const std::vector<std::u16string_view>& lines, bool finalBreak)
{
    std::u16string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The break goes before each line but the first, so the end of the text is decided by
        // finalBreak alone.
        if (i) out += CrLf;
        out += lines[i];
    }
    if (finalBreak) out += CrLf;
    return out;
}

// Replaces find by replacement again and again until none is left; the total replacements.
long long replaceUntilGone(StrStore& text, const char16_t* find, const char16_t* replacement)
{
    long long total = 0;
    // One pass can leave or form new matches, so passes go on until one finds nothing. The
    // replacement must be shorter than find, or the loop might not end. When a pair of breaks
    // becomes a single one, each replacement removes one break: four in a row end as one, and the
    // total is 3.
    for (long long n; (n = text.replaceString(find, replacement, true)) > 0;)
        total += n;
    return total;
}

KyLineToolResult blankLinesReport(StrStore& selection, const StrStore& changed, long long removed)
{
    // With nothing removed the selection is not written at all, and replace is false.
    if (removed == 0) return report(u"No blank lines removed.", false);
    selection = changed;
    return report(counted(removed, u"blank line") + u" removed.", true);
}

using CaseChange = long long (StrStore::*)();

// Runs one of StrStore's counting case conversions on a copy. The count it returns decides whether
// the copy takes the selection's place, and a count of zero or below leaves the selection alone.
KyLineToolResult changeCase(StrStore& selection, CaseChange change, std::u16string_view done,
                            std::u16string_view none)
{
    if (selection.length == 0) return {};
    StrStore changed(selection);
    const long long n = (changed.*change)();
    if (n <= 0) return report(std::u16string(none), false);
    selection = std::move(changed);
    return report(counted(n, u"character") + std::u16string(done), true);
}

}  // namespace

// ---------------------------------------------------------------- line-by-line rewriter

KyLineToolResult KyRewriteLines(StrStore& selection, const StrStore& text, unsigned int flags, bool isXHTML,
                                int tabWidth)
{
    if (selection.length == 0) return {};
    const bool unindent = flags & KyLinesUnindent;
    const bool prefix = flags & KyLinesPrefix;
    const bool endTag = flags & KyLinesEndWithTag;
    // The flags are ranked: unindent wins over prefix, and prefix over end tag. Enclosing is what
    // happens when none of the three is set.
    const bool enclose = !unindent && !prefix && !endTag;

    StrStore tag(text);
    std::u16string endTagText;
    if (enclose || endTag) {
        // Only the tag forms trim the text; a prefix keeps its spaces, which may be wanted as
        // indentation.
        tag.chopSpaces_HTML5();
        const std::u16string_view name = viewOf(tag);
        // The closing tag takes the name up to the first space, so the text "p class=x" is closed
        // by "p" alone. Without a space find returns npos and the whole text is used.
        endTagText = u"</" + std::u16string(name.substr(0, name.find(u' '))) + u">";
    }
    const std::u16string_view tagText = viewOf(tag);

    const std::u16string_view source = viewOf(selection);
    const std::vector<std::u16string_view> lines = splitAtAnyBreak(source, false);
    long long affected = 0;
    std::u16string out;
    for (const std::u16string_view line : lines) {
        // Empty lines get no tag or prefix and are not counted as affected, but they are written
        // again and do count in the total.
        if (!line.empty()) {
            if (unindent) {
                size_t cut = 0;
                // Removes either one tab or leading spaces up to tabWidth, not both. With a width
                // of 4, six spaces become two; a width of zero or less removes no spaces.
                if (line.front() == u'\t') {
                    cut = 1;
                } else {
                    const size_t most = tabWidth > 0 ? static_cast<size_t>(tabWidth) : 0;
                    while (cut < line.size() && cut < most && line[cut] == u' ')
                        ++cut;
                }
                if (cut) ++affected;
                out += line.substr(cut);
            } else if (prefix) {
                StrStore trimmed;
                assign(trimmed, line);
                if (flags & KyLinesTrimBoth) {
                    trimmed.chopSpaces_HTML5(StrStore::ChopBoth);
                } else {
                    if (flags & KyLinesTrimStart) trimmed.chopSpaces_HTML5(StrStore::ChopStart);
                    if (flags & KyLinesTrimEnd) trimmed.rtrim_HTML5();
                }
                // An empty prefix alone changes nothing, so the line then counts only if trimming
                // made it shorter.
                if (!tagText.empty() || trimmed.length != line.size()) ++affected;
                out += tagText;
                out += viewOf(trimmed);
            } else if (endTag) {
                ++affected;
                out += line;
                out += u'<';
                out += tagText;
                out += isXHTML ? u" />" : u">";
            } else {
                ++affected;
                out += u'<';
                out += tagText;
                out += u'>';
                out += line;
                out += endTagText;
            }
        }
        out += CrLf;
    }
    // The loop put a CR LF after every line, so the last one is taken off again when the source
    // did not end in a break. The size test keeps the subtraction from going below zero.
    if (!endsWithBreak(source) && out.size() >= CrLf.size()) out.resize(out.size() - CrLf.size());
    // From here on source and the views in lines must not be read; below only the number of lines
    // is used.
    assign(selection, out);

    const long long total = static_cast<long long>(lines.size());
    return report(number(affected) + u" out of " + counted(total, u"line") + (enclose ? u" enclosed." : u" affected."),
                  true);
}

// ---------------------------------------------------------------- case

KyLineToolResult KyToLowercase(StrStore& selection)
{
    return changeCase(selection, &StrStore::convertToLowerEx, u" changed to lowercase.",
                      u"No characters were changed to lowercase.");
}

KyLineToolResult KyToUppercase(StrStore& selection)
{
    return changeCase(selection, &StrStore::convertToUpperEx, u" changed to uppercase.",
                      u"No characters were changed to uppercase.");
}

KyLineToolResult KyInvertCase(StrStore& selection)
{
    return changeCase(selection, &StrStore::convertToInvertedEx, u" inverted.", u"No characters were inverted.");
}

KyLineToolResult KyCapitalizeWords(StrStore& selection)
{
    if (selection.length == 0) return {};
    StrStore changed(selection);
    changed.capitalizeEachWord();
    // The conversion's result is judged by comparing the texts, so a selection that is already
    // capitalized is not replaced.
    if (viewOf(changed) == viewOf(selection)) return report(u"No characters were changed.", false);
    selection = std::move(changed);
    return report(u"Each word of the selected text was capitalized.", true);
}

// ---------------------------------------------------------------- removals

KyLineToolResult KyRemoveAllBlankLines(StrStore& selection)
{
    if (selection.length == 0) return {};
    StrStore changed(selection);
    // Two breaks in a row become one until no pair is left. A line holding spaces or tabs is not
    // blank here, and a single break at the start of the selection stays.
    const long long removed = replaceUntilGone(changed, u"\r\n\r\n", u"\r\n");
    return blankLinesReport(selection, changed, removed);
}

KyLineToolResult KyRemoveExtraBlankLines(StrStore& selection)
{
    if (selection.length == 0) return {};
    StrStore changed(selection);
    // Three breaks become two, so each run of blank lines shrinks to one blank line instead of
    // vanishing.
    const long long removed = replaceUntilGone(changed, u"\r\n\r\n\r\n", u"\r\n\r\n");
    return blankLinesReport(selection, changed, removed);
}

KyLineToolResult KyRemoveDoubleLineBreaks(StrStore& selection)
{
    if (selection.length == 0) return {};
    StrStore changed(selection);
    // CR CR LF is dealt with first, and doubled CR LF pairs are touched only when none of those
    // was found. Each form gets a single pass, not the repetition of replaceUntilGone, which would
    // strip every blank line.
    long long removed = changed.replaceString(u"\r\r\n", u"\r\n", true);
    if (removed == 0) removed = changed.replaceString(u"\r\n\r\n", u"\r\n", true);
    return blankLinesReport(selection, changed, removed);
}

KyLineToolResult KyJoinLines(StrStore& selection)
{
    if (selection.length == 0) return {};
    std::u16string_view text = viewOf(selection);
    // One kind of break is chosen for the whole selection: as soon as it holds a CR LF, lone LFs
    // are left in place. Text broken by CR alone has nothing to join.
    const std::u16string_view lineBreak = text.find(CrLf) != std::u16string_view::npos ? CrLf : u"\n";
    // A final break is set aside and put back at the end, so it is not counted and the text after
    // the selection is not drawn onto the joined line.
    const bool finalBreak = text.size() >= lineBreak.size() && text.substr(text.size() - lineBreak.size()) == lineBreak;
    if (finalBreak) text.remove_suffix(lineBreak.size());

    std::u16string out;
    long long joined = 0;
    size_t start = 0;
    for (size_t at = text.find(lineBreak); at != std::u16string_view::npos; at = text.find(lineBreak, start)) {
        out += text.substr(start, at - start);
        // Every break gives its own space, so a blank line between two lines leaves two spaces.
        out += u' ';
        ++joined;
        start = at + lineBreak.size();
    }
    if (joined == 0) return report(u"No line breaks removed.", false);
    out += text.substr(start);
    if (finalBreak) out += lineBreak;
    assign(selection, out);
    return report(counted(joined, u"line break") + u" removed (changed to spaces).", true);
}

KyLineToolResult KyRemoveDuplicateLines(StrStore& selection)
{
    if (selection.length == 0) return {};
    const std::u16string_view text = viewOf(selection);
    std::vector<std::u16string_view> kept;
    std::unordered_set<std::u16string_view> seen;
    long long removed = 0;
    for (const std::u16string_view line : splitAtCrLf(text)) {
        // The first of several equal lines stays in its place and later ones are dropped, wherever
        // they stand. The comparison is exact, so case and trailing spaces matter. Empty lines are
        // not looked up and are all kept.
        if (!line.empty() && !seen.insert(line).second) {
            ++removed;
            continue;
        }
        kept.push_back(line);
    }
    // The views point into the selection: build the result before it is overwritten.
    const std::u16string out = joinWithCrLf(kept, text.size() >= CrLf.size() && text.substr(text.size() - 2) == CrLf);
    assign(selection, out);
    return report(counted(removed, u"duplicate line") + u" removed.", true);
}

KyLineToolResult KyRemoveTags(StrStore& selection)
{
    if (selection.length == 0) return {};
    StrStore changed(selection);
    const long long removed = changed.removeTags();
    if (removed == 0) return report(u"No tags removed.", false);
    selection = std::move(changed);
    return report(counted(removed, u"tag") + u" removed.", true);
}

KyLineToolResult KyRemoveWhitespaceChars(StrStore& selection)
{
    if (selection.length == 0) return {};
    // Works directly on the selection and takes no count, so the status is the same whether or not
    // there was whitespace.
    selection.replaceSpaces(StrStore::SpacesDrop);
    return report(u"Whitespace characters removed.", true);
}

// ---------------------------------------------------------------- sorting

KyLineToolResult KySortLines(StrStore& selection, unsigned int flags)
{
    if (selection.length == 0) return {};
    const std::u16string_view text = viewOf(selection);
    // LF CR counts as one break here, unlike in KyRewriteLines, so such text does not gain empty
    // lines that would be sorted among the others.
    std::vector<std::u16string_view> lines = splitAtAnyBreak(text, true);
    const bool caseSensitive = flags & KySortCaseSensitive;
    // Ignoring case compares the lower-case forms unit by unit; ties keep their order.
    const auto order = [caseSensitive](std::u16string_view a, std::u16string_view b) {
        if (caseSensitive) return a.compare(b);
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const char16_t x = KyWide::toLower(a[i]);
            const char16_t y = KyWide::toLower(b[i]);
            if (x != y) return x < y ? -1 : 1;
        }
        // When one line is the beginning of the other, the shorter one comes first: "ab" before
        // "abc".
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    };
    // Descending order reverses the comparison and not the sorted list, so lines that compare
    // equal keep their original order in both directions.
    if (flags & KySortDescending)
        std::stable_sort(lines.begin(), lines.end(), [&](auto a, auto b) { return order(a, b) > 0; });
    else
        std::stable_sort(lines.begin(), lines.end(), [&](auto a, auto b) { return order(a, b) < 0; });
    // Any final line break is kept (as CR LF), so the line after the selection stays a line of its own.
    const std::u16string out = joinWithCrLf(lines, endsWithBreak(text));
    assign(selection, out);
    return report(counted(static_cast<long long>(lines.size()), u"line") + u" sorted.", true);
}

// ---------------------------------------------------------------- URL and normalisation

KyLineToolResult KyURLEncode(StrStore& selection)
{
    if (selection.length == 0) return report(u"Nothing to URL encode.", false);
    StrStore encoded;
    // Encodes into a separate store because the selection's own buffer is being read meanwhile.
    encoded.encodeURL(selection.c_str(), EncodeSpaceAsPercent);
    selection = std::move(encoded);
    return report(u"URL encode complete.", true);
}

KyLineToolResult KyURLDecode(StrStore& selection)
{
    if (selection.length == 0) return report(u"Nothing to URL decode.", false);
    // Decodes in place; undecodable escapes do not make the tool fail.
    selection.percentDecode_utf8(DecodeLenient);
    return report(u"URL decode complete.", true);
}

KyLineToolResult KyNormalizeFormC(StrStore& selection)
{
    if (selection.length == 0) return {};
    // The whole selection, NULs included: a text cut at its first NUL would lose the rest.
    std::u16string normalized;
    // The result goes to its own string, so a failure leaves the selection as it was. The failed
    // flag tells this case from "already normalized", which has replace false as well.
    if (!KyNormalize::normalize(viewOf(selection), KyNormalize::FormC, normalized)) {
        // No system version or emulator to blame here: the one failure text that applies.
        KyLineToolResult result = report(u"Failed to normalize string (unknown error).", false);
        result.failed = true;
        return result;
    }
    // Equal text is not written back, so a selection already in form C is not reported as a
    // replacement.
    if (viewOf(selection) == normalized) return report(u"Already normalized; no change.", false);
    assign(selection, normalized);
    return report(u"Normalization successful.", true);
}
