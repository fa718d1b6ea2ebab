// The URL standard's host parsers: domains (a reduced domain-to-ASCII: the mappings of full-width
// forms, dots and ignored code points, disallowed code points, Punycode labels), IPv4 addresses
// with their number checks, IPv6 addresses and the opaque hosts of other schemes.
#include "QxeUrlHost.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace qxe {

namespace urlhost {

// Declared ahead of the code because parseUrlHost calls decodeUtf8 before its definition; these
// inner declarations are also what unqualified calls in this namespace find first.
bool urlCodePoint(char32_t c);
std::u32string decodeUtf8(std::string_view s);

// Lies above the last code point, 0x10FFFF, so parseIpv6 can look past the end of its input: the
// comparison with ':' or '.' and the digit tests then simply fail, without a bounds check at each
// place.
constexpr char32_t NoCodePoint = 0xFFFFFFFF;

bool asciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool asciiHexDigit(char32_t c) { return asciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Code points a domain may not hold after mapping (C1 controls, surrogates, private use,
// non-characters, the replacement character).
bool disallowedInDomain(char32_t c)
{
    // 0xD800 to 0xF8FF takes surrogates and private use in one range. The mask catches the last
    // two code points of each plane, such as U+1FFFE. U+FFFD matters because decodeUtf8 puts it in
    // place of malformed bytes, so a host holding "%FF" is refused here.
    return (c >= 0x80 && c <= 0x9F) || (c >= 0xD800 && c <= 0xF8FF) || (c >= 0xFDD0 && c <= 0xFDEF) ||
           (c & 0xFFFE) == 0xFFFE || c == 0xFFFD || c >= 0xF0000;
}

// Code points a domain maps to others: a Punycode label holding one was not made from a mapped
// domain, and is no valid label.
struct Range {
    char32_t from, to;
};
// Both ends of a range are included. The table is consulted for decoded Punycode labels;
// domainToAscii maps by its own conditions, so a change here does not reach it.
constexpr Range MappedRanges[] = {
    {'A', 'Z'},         {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x2000, 0x200B}, {0x2100, 0x214F},
    {0x2460, 0x24FF},   {0x3000, 0x3000}, {0x3002, 0x3002}, {0x3200, 0x33FF}, {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},   {0xFF00, 0xFFEF},
};

bool mappedInDomain(char32_t c)
{
    for (const Range& r : MappedRanges)
        if (c >= r.from && c <= r.to)
            return true;
    return false;
}

// A code point as a message shows it.
std::string shownCodePoint(char32_t c)
{
    // Quotes around a blank would be hard to read in a message, so it is spelled out; controls,
    // DEL and everything beyond ASCII are shown by number.
    if (c == ' ')
        return "space";
    if (c > 0x20 && c < 0x7F)
        return std::string("\"") + char(c) + "\"";
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

// RFC 3492's decoding; false when `in` is no Punycode.
bool punycodeDecode(std::u32string_view in, std::u32string& out)
{
    // Digits are in base 36; the other constants steer the thresholds and the bias adaptation
    // below.
    constexpr uint32_t Base = 36, TMin = 1, TMax = 26, Skew = 38, Damp = 700;
    // What stands before the last "-" is copied literally and must be ASCII; what follows it
    // encodes the insertions. With no "-", the whole input is insertions.
    const size_t delimiter = in.rfind(U'-');
    size_t k = 0;
    if (delimiter != std::u32string_view::npos) {
        for (; k < delimiter; ++k) {
            if (in[k] >= 0x80)
                return false;
            out += in[k];
        }
        ++k;
    }
    uint64_t n = 128, i = 0, bias = 72;
    // Each round reads one number and inserts one code point. With "mnchen-3ya" the literal part
    // is "mnchen" and "3ya" gives 869. There are 7 places to insert at, so n = 128 + 869 / 7 = 252
    // (U+00FC) and the place is 869 % 7 = 1, which yields "münchen".
    for (bool first = true; k < in.size(); first = false) {
        const uint64_t oldI = i;
        // A number of variable length, lowest digit first; a digit below its threshold ends it. In
        // "3ya" the digits are 29, 24 and 0 and the thresholds 1, 1 and 26, so the weights are 1,
        // 35 and 1225 and the sum is 29 + 24 * 35 = 869. Input that ends before such a closing
        // digit is refused.
        for (uint64_t w = 1, t = Base;; t += Base) {
            if (k >= in.size())
                return false;
            const char32_t c = in[k++] | 0x20;
            // Letters of either case are 0 to 25 and "0" to "9" are 26 to 35. The decimal test
            // looks at the unchanged character, since setting bit 0x20 would turn a control such
            // as 0x10 into "0".
            const uint64_t digit = c >= 'a' && c <= 'z' ? c - 'a' : asciiDigit(in[k - 1]) ? in[k - 1] - '0' + 26 : Base;
            // This limit also keeps the weight from overflowing: a digit that continues the number
            // is at least 1 and so adds at least w to i, which means i passes the limit long
            // before w could wrap.
            if (digit >= Base || (i += digit * w) > 0x10FFFF * 64)
                return false;
            const uint64_t threshold = t <= bias ? TMin : t >= bias + TMax ? TMax : t - bias;
            if (digit < threshold)
                break;
            w *= Base - threshold;
        }
        // The bias adapts to the size of the last step, and the first step is damped much more
        // strongly. This must come before the insertion, as out.size() + 1 stands for the length
        // after it.
        uint64_t delta = first ? (i - oldI) / Damp : (i - oldI) / 2;
        delta += delta / (out.size() + 1);
        for (bias = 0; delta > ((Base - TMin) * TMax) / 2; bias += Base)
            delta /= Base - TMin;
        bias += (Base - TMin + 1) * delta / (delta + Skew);
        // i counts positions over all code points from n upwards: every full pass over the places
        // moves n up by one, and the remainder is the place. The increment at the insertion makes
        // the next number count from behind the new character.
        n += i / (out.size() + 1);
        i %= out.size() + 1;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF))
            return false;
        out.insert(out.begin() + ptrdiff_t(i++), char32_t(n));
    }
    return true;
}

// Why a label that starts with "xn--" is no valid Punycode label (empty: it is one).
std::string punycodeLabelFault(std::u32string_view label)
{
    // The first four characters are the "xn--" prefix, which the caller has matched. "xn--" alone
    // decodes to nothing and "xn--abc-" to plain "abc"; both are faults, since such a label had no
    // need of Punycode.
    std::u32string decoded;
    bool ascii = true;
    if (!punycodeDecode(label.substr(4), decoded))
        return "Invalid host: the label is not valid Punycode.";
    for (char32_t c : decoded) {
        ascii = ascii && c < 0x80;
        if (disallowedInDomain(c) || mappedInDomain(c))
            return "Invalid host: the Punycode label holds " + shownCodePoint(c) + ", which a domain may not hold.";
    }
    return decoded.empty() || ascii ? "Invalid host: the Punycode label encodes no other characters." : std::string();
}

// The domain to ASCII of a host whose percent-encoding was decoded: lower case, the mappings
// that matter to a domain's validity. Non-ASCII letters are kept as they are (a check needs no
// Punycode of them).
std::optional<std::u32string> domainToAscii(const std::u32string& domain, std::string& why)
{
    // Mapping comes before the split into labels, so that an ideographic full stop separates
    // labels and "XN--" or its full-width form is recognized as the prefix. Characters mapped to a
    // blank or to ASCII punctuation are not refused here but by parseUrlHost's later check of the
    // result.
    std::u32string result;
    for (char32_t c : domain) {
        if (c >= 'A' && c <= 'Z')
            c |= 0x20;
        else if (c == 0x00AD || c == 0x200B || c == 0x2060 || c == 0xFEFF || c == 0x034F || (c >= 0xFE00 && c <= 0xFE0F))
            continue;  // ignored
        else if (c == 0x3002 || c == 0xFF0E || c == 0xFF61)
            c = '.';
        else if (c >= 0xFF01 && c <= 0xFF5E)
            c = (c - 0xFEE0 >= 'A' && c - 0xFEE0 <= 'Z') ? ((c - 0xFEE0) | 0x20) : c - 0xFEE0;
        else if (c == 0x00A0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A))
            c = ' ';
        else if (disallowedInDomain(c)) {
            why = "Invalid host: " + shownCodePoint(c) + " is not allowed in a domain.";
            return std::nullopt;
        }
        result += c;
    }
    // The bound is inclusive so that an empty last label, as after "a.", is visited too; the step
    // to + 1 then ends the loop.
    for (size_t from = 0; from <= result.size();) {
        size_t to = result.find(U'.', from);
        if (to == std::u32string::npos)
            to = result.size();
        const std::u32string_view label = std::u32string_view(result).substr(from, to - from);
        // The condition itself stores the fault in `why`, so the reason is already set on return;
        // a valid label leaves `why` empty. The labels are only checked: the result keeps them in
        // their encoded form.
        if (label.size() >= 4 && (label.substr(0, 4) == U"xn--") && !(why = punycodeLabelFault(label)).empty())
            return std::nullopt;
        from = to + 1;
    }
    // Tested after the mapping, because a host made of nothing but ignored code points, such as a
    // lone soft hyphen, becomes empty only then.
    if (result.empty()) {
        why = "Invalid host: empty host.";
        return std::nullopt;
    }
    return result;
}

// "%" is not in this set: an opaque host may hold percent-encoded bytes, and parseUrlHost judges
// their form separately.
bool forbiddenHostCodePoint(char32_t c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':' || c == '<' ||
           c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}

// Applied after percent-decoding, so a "%" still present is either an incomplete escape or the
// product of one, as when "%2541" decodes to "%41".
bool forbiddenDomainCodePoint(char32_t c)
{
    return forbiddenHostCodePoint(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The IPv4 number parser: the value, or nothing; `nonDecimal` set for a hexadecimal or octal
// number. Values past 2^32 are kept at 2^32 + 1.
std::optional<uint64_t> ipv4Number(std::u32string_view in, bool& nonDecimal)
{
    if (in.empty())
        return std::nullopt;
    unsigned radix = 10;
    // "0x" with nothing behind it counts as 0, and a lone "0" stays decimal because the octal
    // branch needs a second character. "08" is read as octal and yields nothing.
    if (in.size() >= 2 && in[0] == '0' && (in[1] | 0x20) == 'x') {
        in.remove_prefix(2);
        radix = 16;
    } else if (in.size() >= 2 && in[0] == '0') {
        in.remove_prefix(1);
        radix = 8;
    }
    // Accumulated over the parts of an address, so the caller passes the same flag for each of
    // them.
    nonDecimal = nonDecimal || radix != 10;
    uint64_t value = 0;
    for (char32_t c : in) {
        const bool digit = radix == 16 ? asciiHexDigit(c) : asciiDigit(c) && unsigned(c - '0') < radix;
        if (!digit)
            return std::nullopt;
        // The cap stops long digit strings from overflowing while staying above 2^32, so that
        // parseIpv4's range check still refuses them.
        value = std::min<uint64_t>(value * radix + unsigned(hexDigit(c)), (uint64_t(1) << 32) + 1);
    }
    return value;
}

// Splits at each dot and returns at least one part, even for empty input, so callers may use
// back() at once; "1.2." gives "1", "2" and an empty part. The parts are views into the caller's
// string, which must outlive them.
std::vector<std::u32string_view> dotParts(std::u32string_view in)
{
    std::vector<std::u32string_view> parts;
    for (size_t from = 0;;) {
        const size_t to = in.find(U'.', from);
        parts.push_back(in.substr(from, to == std::u32string_view::npos ? std::u32string_view::npos : to - from));
        if (to == std::u32string_view::npos)
            return parts;
        from = to + 1;
    }
}

// Decides whether parseUrlHost treats a domain as an IPv4 address. One trailing dot is
// disregarded, and only the last part counts.
bool endsInANumber(std::u32string_view in)
{
    std::vector<std::u32string_view> parts = dotParts(in);
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const std::u32string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), asciiDigit))
        return true;
    bool nonDecimal = false;
    return ipv4Number(last, nonDecimal).has_value();
}

// The IPv4 parser; the first validation error goes to `note`.
bool parseIpv4(std::u32string_view in, std::string& why, std::string& note)
{
    std::vector<std::u32string_view> parts = dotParts(in);
    if (parts.back().empty()) {
        note = "Invalid host: an IPv4 address ends with \".\".";
        if (parts.size() > 1)
            parts.pop_back();
    }
    // Must precede the range check below, whose shift relies on one to four parts.
    if (parts.size() > 4) {
        why = "Invalid host: an IPv4 address has more than four parts.";
        return false;
    }
    std::vector<uint64_t> numbers;
    bool nonDecimal = false;
    for (std::u32string_view part : parts) {
        const std::optional<uint64_t> n = ipv4Number(part, nonDecimal);
        if (!n) {
            why = "Invalid host: an IPv4 address has a part that is not a number.";
            return false;
        }
        numbers.push_back(*n);
    }
    for (size_t k = 0; k + 1 < numbers.size(); ++k)
        if (numbers[k] > 255) {
            why = "Invalid host: a part of an IPv4 address is greater than 255.";
            return false;
        }
    // The last part fills all the bytes the others leave. "127.1" has two parts, so its last may
    // be anything below 2^24; with four parts the limit is 256, with one it is 2^32.
    if (numbers.back() >= (uint64_t(1) << (8 * (5 - numbers.size())))) {
        why = "Invalid host: the IPv4 address is out of range.";
        return false;
    }
    // From here on the address is valid; unusual spellings leave only a note, and an earlier note
    // is kept.
    if (note.empty() && nonDecimal)
        note = "Invalid host: a part of an IPv4 address is hexadecimal or has a leading zero.";
    if (note.empty() && (numbers.size() != 4 || numbers.back() > 255))
        note = "Invalid host: an IPv4 address has four decimal parts of 0 to 255.";
    return true;
}

// The IPv6 parser: a reason for each way it fails.
bool parseIpv6(std::u32string_view in, std::string& why)
{
    auto at = [&](size_t i) { return i < in.size() ? in[i] : NoCodePoint; };
    auto fail = [&](const char* reason) {
        why = std::string("Invalid host: not an IPv6 address (") + reason + ").";
        return false;
    };
    // pieceIndex counts the 16-bit pieces seen, with "::" taking one of the eight places itself.
    // compress is -1 until "::" is met.
    int pieceIndex = 0, compress = -1;
    size_t p = 0;
    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return fail("it starts with a single \":\"");
        p += 2;
        compress = ++pieceIndex;
    }
    while (at(p) != NoCodePoint) {
        if (pieceIndex == 8)
            return fail("more than eight pieces");
        // The first colon of a "::" inside the address was consumed after the piece before it, so
        // a colon here is the second one. In "1::8" the count goes 1, 2 for the gap, then 3.
        if (at(p) == ':') {
            if (compress != -1)
                return fail("\"::\" twice");
            ++p;
            compress = ++pieceIndex;
            continue;
        }
        size_t length = 0;
        while (length < 4 && asciiHexDigit(at(p)))
            ++p, ++length;
        if (at(p) == '.') {
            if (length == 0 || pieceIndex > 6)
                return fail("a misplaced IPv4 part");
            // The digits just read as hexadecimal belong to the first decimal number, so they are
            // read again. An IPv4 part takes two pieces, which is why more than six before it are
            // refused.
            p -= length;
            int numbersSeen = 0;
            while (at(p) != NoCodePoint) {
                // Before every number but the first, this consumes the dot within the condition;
                // anything after the fourth number fails here, so an IPv4 part can only end the
                // address.
                if (numbersSeen > 0 && !(at(p) == '.' && numbersSeen < 4 && (++p, true)))
                    return fail("a bad IPv4 part");
                if (!asciiDigit(at(p)))
                    return fail("a bad IPv4 part");
                int piece = -1;
                // piece is -1 before the first digit. A digit after a leading 0 is refused, so "0"
                // passes and "01" does not.
                for (; asciiDigit(at(p)); ++p)
                    if (piece == 0 || (piece = (piece < 0 ? 0 : piece * 10) + int(at(p) - '0')) > 255)
                        return fail("a bad IPv4 part");
                // Two decimal numbers make one 16-bit piece.
                if (++numbersSeen == 2 || numbersSeen == 4)
                    ++pieceIndex;
            }
            if (numbersSeen != 4)
                return fail("an IPv4 part of fewer than four numbers");
            break;
        }
        if (at(p) == ':') {
            // Steps over the separator and demands that something follows; in "1::" that is the
            // second colon, so the address may still end with a gap.
            if (at(++p) == NoCodePoint)
                return fail("it ends with \":\"");
        } else if (at(p) != NoCodePoint) {
            return fail("an invalid character");
        }
        ++pieceIndex;
    }
    if (compress == -1 && pieceIndex != 8)
        return fail("fewer than eight pieces");
    return true;
}

std::string urlCodePointName(char32_t c) { return shownCodePoint(c); }

bool urlCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || asciiDigit(c) ||
               std::u32string_view(U"!$&'()*+,-./:;=?@_~").find(c) != std::u32string_view::npos;
    // Leaves out C1 controls, surrogates and noncharacters; the upper bound drops the last two
    // code points of the final plane.
    return c >= 0xA0 && c <= 0x10FFFD && !(c >= 0xD800 && c <= 0xDFFF) && !(c >= 0xFDD0 && c <= 0xFDEF) &&
           (c & 0xFFFE) != 0xFFFE;
}

std::optional<std::u32string> parseUrlHost(const std::u32string& in, bool special, std::string& why, std::string& note)
{
    // Brackets mean IPv6 whether or not the scheme is special, and the result keeps them. A lone
    // "[" fails the closing test, and "[]" fails in parseIpv6 for having too few pieces.
    if (!in.empty() && in[0] == '[') {
        if (in.back() != ']') {
            why = "Invalid host: an IPv6 address in brackets is not closed.";
            return std::nullopt;
        }
        if (!parseIpv6(std::u32string_view(in).substr(1, in.size() - 2), why))
            return std::nullopt;
        return in;
    }
    // An opaque host is returned unchanged, escapes included, and may be empty. A forbidden code
    // point fails at once; lesser faults only leave the first note, and the scan goes on because a
    // forbidden one may still follow.
    if (!special) {
        for (size_t k = 0; k < in.size(); ++k)
            if (forbiddenHostCodePoint(in[k])) {
                why = "Illegal character in host: " + shownCodePoint(in[k]) + " is not allowed.";
                return std::nullopt;
            } else if (note.empty() && in[k] != '%' && !urlCodePoint(in[k])) {
                note = "Illegal character in host: " + shownCodePoint(in[k]) + " is not allowed.";
            } else if (note.empty() && in[k] == '%' && !(asciiHexDigit(k + 1 < in.size() ? in[k + 1] : 0) &&
                                                          asciiHexDigit(k + 2 < in.size() ? in[k + 2] : 0))) {
                note = "Percentage (\"%\") is not followed by two hexadecimal digits.";
            }
        return in;
    }
    // Percent-decoded, read as UTF-8.
    std::string bytes;
    // Escapes are gathered as bytes first, since one character may span several: "%C3%BC" is a
    // single letter. A "%" without two hexadecimal digits is copied as it is and refused below.
    for (size_t k = 0; k < in.size(); ++k)
        if (in[k] == '%' && k + 2 < in.size() && asciiHexDigit(in[k + 1]) && asciiHexDigit(in[k + 2])) {
            bytes += char(hexDigit(in[k + 1]) * 16 + hexDigit(in[k + 2]));
            k += 2;
        } else {
            appendUtf8(bytes, in[k]);
        }
    const std::optional<std::u32string> ascii = domainToAscii(decodeUtf8(bytes), why);
    if (!ascii)
        return std::nullopt;
    // Has to follow the mapping, which can itself produce forbidden characters: a full-width
    // solidus becomes "/" and an ideographic space a blank.
    for (char32_t c : *ascii)
        if (forbiddenDomainCodePoint(c)) {
            why = "Illegal character in host: " + shownCodePoint(c) + " is not allowed.";
            return std::nullopt;
        }
    // A host that ends in a number must be a valid IPv4 address, with no falling back to a name.
    // The returned text is not normalized: "0x7f.1" stays as written.
    if (endsInANumber(*ascii) && !parseIpv4(*ascii, why, note))
        return std::nullopt;
    return ascii;
}

std::u32string decodeUtf8(std::string_view s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte calls for; 9 marks a byte that
        // cannot start a sequence.
        const size_t n = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : 9;
        char32_t c = n == 0 ? b : b & (0x3F >> n);
        size_t k = 1;
        for (; n < 9 && k <= n && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        // k <= n means the sequence broke off early. The other tests refuse overlong forms, values
        // past U+10FFFF and surrogates.
        const bool bad = n == 9 || k <= n || (n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
                         (c >= 0xD800 && c <= 0xDFFF);
        out += bad ? char32_t(0xFFFD) : c;
        // A truncated sequence is skipped up to the byte that broke it and gives one U+FFFD: E2 82
        // 41 yields U+FFFD and "A". Other bad input advances one byte, so E0 80 80 yields three.
        // The step is at least 1, so the loop ends.
        i += bad && n != 9 && k <= n ? std::max<size_t>(k, 1) : bad ? 1 : n + 1;
    }
    return out;
}

}  // namespace urlhost

// These forward to the namespace's functions; without the urlhost:: qualifier each would call
// itself.
std::optional<std::u32string> parseUrlHost(const std::u32string& in, bool special, std::string& why, std::string& note)
{
    return urlhost::parseUrlHost(in, special, why, note);
}
bool urlCodePoint(char32_t c) { return urlhost::urlCodePoint(c); }
std::string urlCodePointName(char32_t c) { return urlhost::urlCodePointName(c); }
std::u32string decodeUtf8(std::string_view s) { return urlhost::decodeUtf8(s); }

}  // namespace qxe
