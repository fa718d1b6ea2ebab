// URL hosts: host parsing with bracketed IPv6 addresses and international domain names, and the
// IPv6 address parser and compressed serialiser.
#include "KyURL.h"

#include "KyIdna.h"
#include "KyWide.h"

namespace {

// Pieces are written through here so that a ninth piece can never be stored.
void setPiece(KyIPv6Address& address, int index, uint32_t value)
{
    // Callers test the index themselves before storing, so this throw marks a broken rule in the
    // code, while bad input is reported through fail().
    if (index < 0 || index >= 8) throw Exception(u"piece index >=8");
    address.pieces[index] = value;
}

// Returning false from here lets a parser record its message and leave in a single return
// statement.
bool fail(ErrorStore2** errors, const char16_t* message)
{
    ErrorStore2::add(errors, message);
    return false;
}

// parse_host runs this on the name after percent-decoding and conversion, so a delimiter that
// arrived escaped, such as "%2F", is refused like a plain one. "%" is in the list too: "%2541"
// decodes once to "%41" and is rejected.
bool isForbiddenHostChar(char16_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0D: case u' ': case u'#': case u'%': case u'/': case u':':
    case u'?': case u'@': case u'[': case u'\\': case u']':
        return true;
    default:
        return false;
    }
}

// Letters, digits, "-", "_" and dots in labels of 1 to 63 characters, 253 at most in all: the
// common host that the IDNA conversion would only lower-case, so it need not run.
bool isPlainDnsName(const StrStore& name)
{
    if (name.length == 0 || name.length > 253) return false;
    size_t label = 0;
    for (size_t i = 0; i < name.length; ++i) {
        const char16_t c = name.buffer[i];
        if (c == u'.') {
            // A dot with no character before it in its label, as in ".a" or "a..b", means the name
            // is not plain, and parse_host hands it to KyUnicode::toASCII.
            if (label == 0) return false;
            label = 0;
            continue;
        }
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
              || c == u'_'))
            return false;
        if (++label > 63) return false;
    }
    // After a trailing dot label is 0, so "example.com." also takes the longer way through the
    // conversion.
    return label != 0;
}

}  // namespace

// ---- IPv6 addresses ----

bool KyIPv6Address::parse(KyIPv6Address& address, const char16_t* text, ErrorStore2** errors)
{
    // Later steps rely on the zeros: a "::" gap is never written, and the IPv4 tail builds its
    // pieces by multiplying what is already there.
    for (uint32_t& piece : address.pieces) piece = 0;
    if (!text) text = u"";

    size_t pos = 0;
    int pieceIndex = 0;
    // -1 means no "::" seen yet; otherwise this is the index of the first piece after the gap.
    int compress = -1;

    // A leading "::" stands for at least one zero piece, so piece 0 stays zero and reading goes on
    // at piece 1.
    if (text[0] == u':') {
        if (text[1] != u':') return fail(errors, u"IPv6 address starts with \":\" instead of \"::\"");
        pos = 2;
        pieceIndex = 1;
        compress = 1;
    }

    while (text[pos] != 0) {
        if (pieceIndex == 8) return fail(errors, u"IPv6 address has too many pieces");
        // The separator after a piece is consumed below, so a colon met here is the second one of
        // "::". Only one gap is allowed, because with two the length of each would be ambiguous.
        if (text[pos] == u':') {
            if (compress != -1) return fail(errors, u"IPv6 address has invalid ':' character");
            ++pos;
            ++pieceIndex;
            compress = pieceIndex;
            continue;
        }

        uint32_t value = 0;
        size_t digits = 0;
        // Four digits at most make a piece. In "12345" the "5" is left over and fails below as an
        // invalid character.
        while (digits < 4 && KyWide::hexValue(text[pos]) >= 0) {
            value = value * 16 + static_cast<uint32_t>(KyWide::hexValue(text[pos]));
            ++pos;
            ++digits;
        }
        if (digits == 0) {
            return fail(errors, text[pos] == u'.' ? u"IPv6 address has invalid '.' character"
                                                  : u"IPv6 address has invalid character");
        }

        if (text[pos] == u'.') {
            // The digits were read as hexadecimal before the dot showed them to be decimal, so
            // step back and read them again.
            pos -= digits;
            // The IPv4 tail takes the last two pieces.
            if (pieceIndex > 6) return fail(errors, u"IPv6 address has too many pieces");
            int dotsSeen = 0;
            int numbers = 0;
            while (text[pos] != 0) {
                if (!KyWide::isDigit(text[pos]))
                    return fail(errors, u"IPv6 address has invalid character where ASCII digit expected");
                // -1 means no digit read yet, which keeps a lone "0" valid while "01" turns into
                // 256 and fails.
                int number = -1;
                while (KyWide::isDigit(text[pos])) {
                    const int digit = text[pos] - u'0';
                    if (number == 0) number = 256;   // a leading zero fails below
                    else number = number < 0 ? digit : number * 10 + digit;
                    if (number > 255)
                        return fail(errors, u"an IPv4 part of IPv6 address has a leading zero or is greater than 255");
                    ++pos;
                }
                if (dotsSeen < 3 && text[pos] != u'.')
                    return fail(errors, u"IPv4 part of IPv6 address does not have enough dots");
                // Two decimal numbers share one piece: "192.168" gives 192 * 256 + 168 = 0xC0A8.
                // The index moves on after the second and the fourth number.
                setPiece(address, pieceIndex, address.pieces[pieceIndex] * 256 + static_cast<uint32_t>(number));
                ++numbers;
                if (dotsSeen == 1 || dotsSeen == 3) ++pieceIndex;
                if (dotsSeen == 3 && text[pos] != 0)
                    return fail(errors, u"parse error in IPv4 part of IPv6 address");
                if (text[pos] != 0) ++pos;
                ++dotsSeen;
            }
            // "1.2.3." ends after its third dot: the fourth number is missing.
            if (numbers < 4)
                return fail(errors, u"IPv6 address has invalid character where ASCII digit expected");
            break;
        }

        if (text[pos] == u':') {
            ++pos;
            // A single colon at the end is an error, but "1::" passes: after its first colon
            // another colon follows, and the next turn of the loop takes that as the gap.
            if (text[pos] == 0) return fail(errors, u"IPv6 address has invalid ':' at end");
        } else if (text[pos] != 0) {
            return fail(errors, u"IPv6 address has invalid character");
        }
        setPiece(address, pieceIndex, value);
        ++pieceIndex;
    }

    // Moves the pieces read after the gap to the end, last one first, and brings zeros into their
    // old places. For "1::2" piece 2 holds the 2, compress is 2 and pieceIndex 3, so there is one
    // swap, of pieces 7 and 2.
    if (compress != -1) {
        int swaps = pieceIndex - compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address.pieces[pieceIndex], address.pieces[compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        return fail(errors, u"IPv6 address does not have 8 pieces");
    }
    return true;
}

void KyIPv6Address::serialize(StrStore& out, const KyIPv6Address& address, unsigned int flags)
{
    out.reset();
    // The first longest run of at least two zero pieces is compressed.
    int runStart = -1;
    // Starting at 1 means a single zero piece is not compressed, and the strict comparison below
    // keeps the first of two equally long runs.
    int runLength = 1;
    for (int i = 0; i < 8;) {
        if (address.pieces[i] != 0) {
            ++i;
            continue;
        }
        int end = i;
        while (end < 8 && address.pieces[end] == 0) ++end;
        if (end - i > runLength) {
            runStart = i;
            runLength = end - i;
        }
        i = end;
    }

    if (flags & 1) out << u'[';
    static const char16_t hex[] = u"0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        if (i == runStart) {
            // Inside the address the piece before the run has already written one colon, so one
            // more makes "::". At the start both are needed.
            out << (i == 0 ? u"::" : u":");
            // The loop's own increment covers the last piece of the run.
            i += runLength - 1;
            continue;
        }
        // Lower-case hexadecimal without leading zeros.
        const unsigned piece = address.pieces[i] & 0xFFFF;
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            // The last digit is written even when it is zero, so a zero piece outside the run
            // appears as "0".
            if (digit || started || shift == 0) {
                out << hex[digit];
                started = true;
            }
        }
        if (i != 7) out << u':';
    }
    if (flags & 1) out << u']';
}

void KyIPv6Address::serialize(StrStore& out, const char16_t* text, unsigned int flags)
{
    // Text that does not parse leaves out empty, which is the only sign of failure the caller
    // gets.
    KyIPv6Address address;
    if (!parse(address, text, nullptr)) {
        out.reset();
        return;
    }
    serialize(out, address, flags);
}

// ---- hosts ----

bool KyURL::parse_host(StrStore& out, const char16_t* input, ErrorStore2** errors)
{
    out.reset();
    if (!input) return fail(errors, u"host is missing");

    if (input[0] == u'[') {
        const size_t length = KyWide::len(input);
        if (length < 2 || input[length - 1] != u']')
            return fail(errors, u"host starts with '[' but has missing ']'");
        // The parser takes the address without brackets, and serialising with flag 1 puts them
        // back, so "[0:0:0:0:0:0:0:1]" becomes "[::1]". "[]" fails for want of 8 pieces.
        StrStore inner;
        inner.setStringAndStringLength(input + 1, static_cast<long long>(length - 2));
        KyIPv6Address address;
        if (!KyIPv6Address::parse(address, inner.c_str(), errors)) return false;
        KyIPv6Address::serialize(out, address, 1);
        return true;
    }

    if (input[0] == 0) return fail(errors, u"host is missing");

    // Decoding comes before both the name check and the forbidden-character check, so that they
    // judge the characters the escapes stand for.
    StrStore decoded(input);
    if (decoded.percentDecode_utf8(StrStore::PercentDecodeKeepPlus | StrStore::PercentDecodeStrict) == 0)
        return fail(errors, u"host contains bad % encoding(s)");

    StrStore ascii;
    if (isPlainDnsName(decoded)) {
        // What the IDNA conversion gives such a name: nameprep only lowers its ASCII letters.
        ascii = std::move(decoded);
        KyWide::lowerInPlace(ascii.buffer, ascii.length);
    } else if (!KyUnicode::toASCII(ascii, decoded.c_str(), false, true, 1, errors)) {
        return false;
    }

    for (size_t i = 0; i < ascii.length; ++i)
        if (isForbiddenHostChar(ascii.buffer[i])) return fail(errors, u"host contains invalid character");

    out = std::move(ascii);
    return true;
}

void KyURL::serialize_host(StrStore& out, const KyStuff::StringBase* text, unsigned int flags)
{
    // With bit 1 set the host is appended to what out already holds.
    if (!(flags & 1)) out.reset();
    if (!text) return;
    KyIPv6Address address;
    if (text->length != 0 && KyIPv6Address::parse(address, text->c_str(), nullptr)) {
        StrStore compressed;
        KyIPv6Address::serialize(compressed, address, 1);
        out << compressed;
        return;
    }
    out << *text;
}

bool KyURL::domainToASCII(StrStore& out, const char16_t* domain, ErrorStore2** errors)
{
    if (KyUnicode::toASCII(out, domain, false, true, 1, errors)) return true;
    // A failed conversion leaves out empty, whatever had been written to it.
    out.reset();
    return false;
}
