/*
 * Converts text between byte code pages and UTF-16. A converting call clears the thread's error,
 * resolves alias pages, checks arguments and flags, then hands the text to a table, UTF-8 or iconv
 * converter. The converters write through Out, which either counts or fills a fixed buffer and
 * notes when it is full; other failures go through fail. The error number and the cache of iconv
 * descriptors are kept per thread, so lastError has to be read on the thread that converted.
 * decode and encode wrap this for strings and size them as needed.
 */
#include "KyCodePage.h"

#include <unicode/utf16.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "KyIcu.h"
#include "KyWide.h"

static_assert(std::endian::native == std::endian::little, "iconv's UTF-16LE is written straight into char16_t");

namespace KyCodePage {

namespace {

// Describes the latest conversion on this thread; the converting calls reset it on entry.
thread_local uint32_t tlsError = 0;

// The zero it returns also reads as false, so converters that return bool can end with it
// directly.
size_t fail(uint32_t error)
{
    tlsError = error;
    return 0;
}

// Output of a conversion: counts only while buf is null, else writes and stops at cap.
template <typename T>
struct Out {
    T* buf;
    size_t cap;
    size_t n = 0;
    // Tells a buffer that ran out from other failures; the public calls look at it before
    // tlsError.
    bool full = false;

    bool put(T c)
    {
        if (buf) {
            if (n >= cap) {
                full = true;
                return false;
            }
            buf[n] = c;
        }
        ++n;
        return true;
    }
    bool room(size_t k) const { return !buf || cap - n >= k; }
};

// ---------------------------------------------------------------- code-page rules

bool takesNoFlags(codepage_t cp)
{
    return cp == 42 || (cp >= 50220 && cp <= 50222) || cp == 50225 || cp == 50227 || cp == 50229 ||
           (cp >= 57002 && cp <= 57011) || cp == 65000;
}

// Of the flags accepted here, MB_ERR_INVALID_CHARS is the one that changes how bytes are decoded;
// the rest are checked and go no further.
bool decodeFlagsOk(codepage_t cp, uint32_t flags)
{
    if (takesNoFlags(cp)) return flags == 0;
    if (cp == 54936 || cp == 65001) return (flags & ~MB_ERR_INVALID_CHARS) == 0;
    if (flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) return false;
    return !((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE));
}

bool encodeFlagsOk(codepage_t cp, uint32_t flags)
{
    if (takesNoFlags(cp)) return flags == 0;
    // GB18030 and UTF-8 are the pages where strict encoding can be asked for; with the other
    // pages, text that cannot be encoded goes to the best fit or the default character.
    if (cp == 54936 || cp == 65001) return (flags & ~WC_ERR_INVALID_CHARS) == 0;
    return (flags & ~(WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS)) == 0;
}

bool isWideCodePage(codepage_t cp)
{
    return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001;
}

// The iconv name of a code page, or null when iconv is not asked for it.
const char* iconvName(codepage_t cp, char (&scratch)[16])
{
    // The result may point into scratch, so the caller's array has to outlive its use.
    switch (cp) {
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10017: return "MACUKRAINIAN";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10079: return "MAC-IS";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932: case 51932: return "EUC-JP";
    case 20936: case 51936: return "EUC-CN";
    case 51949: return "EUC-KR";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: case 38598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28600: return "ISO-8859-10";
    case 28603: return "ISO-8859-13";
    case 28604: return "ISO-8859-14";
    case 28605: return "ISO-8859-15";
    case 28606: return "ISO-8859-16";
    case 50220: case 50221: case 50222: return "ISO-2022-JP";
    case 50225: return "ISO-2022-KR";
    case 50227: return "ISO-2022-CN";
    case 50229: return "ISO-2022-CN-EXT";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    default: break;
    }
    // Pages left over from the switch are named CP and their number, so 437 gives CP437; whether
    // iconv knows the name shows when it is opened. The longest, CP65535, takes 8 of the 16 bytes
    // with its terminator.
    if (cp <= 0 || cp > 65535 || isWideCodePage(cp) || (cp >= 57002 && cp <= 57011)) return nullptr;
    std::snprintf(scratch, sizeof scratch, "CP%d", static_cast<int>(cp));
    return scratch;
}

// iconv descriptors are costly to open and not shareable between threads: a few per thread.
struct CdCache {
    struct Entry {
        codepage_t cp;
        bool toWide;
        iconv_t cd;
    };
    static constexpr int Size = 8;
    Entry entries[Size];
    int used = 0;
    int next = 0;

    ~CdCache()
    {
        for (int i = 0; i < used; ++i) iconv_close(entries[i].cd);
    }

    // Returns a descriptor that the cache still owns, or -1 cast to iconv_t. It keeps the shift
    // state of its last use, so the caller resets it first. A later get may close it, so a
    // conversion fetches it once and does not keep it afterwards.
    iconv_t get(codepage_t cp, bool toWide)
    {
        for (int i = 0; i < used; ++i)
            if (entries[i].cp == cp && entries[i].toWide == toWide) return entries[i].cd;
        char scratch[16];
        const char* name = iconvName(cp, scratch);
        if (!name) return reinterpret_cast<iconv_t>(-1);
        iconv_t cd = toWide ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
        // A failed open is not stored, so it does not push out a working descriptor.
        if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
        int slot;
        if (used < Size) {
            slot = used++;
        } else {
            slot = next;
            // Slots are replaced in rotation, oldest first: the ninth distinct pair of page and
            // direction closes slot 0, the tenth slot 1.
            next = (next + 1) % Size;
            iconv_close(entries[slot].cd);
        }
        entries[slot] = {cp, toWide, cd};
        return cd;
    }
};

thread_local CdCache cdCache;

// Runs iconv over the input (or, with a null input, flushes the shift state) into o. Returns 0 when
// done, else the errno of the stop (E2BIG only when o's buffer is full).
template <typename T>
int pump(iconv_t cd, char** in, size_t* inLeft, Out<T>& o)
{
    // With a buffer, one iconv call decides the result. When counting, output goes to scratch and
    // is thrown away, and E2BIG just means that scratch was full, so the loop goes on: 5000 bytes
    // of single-byte output take a pass of 4096 and one of 904.
    for (;;) {
        alignas(8) char scratch[4096];
        char* outp;
        size_t outLeft;
        if (o.buf) {
            outp = reinterpret_cast<char*>(o.buf + o.n);
            outLeft = (o.cap - o.n) * sizeof(T);
        } else {
            outp = scratch;
            outLeft = sizeof scratch;
        }
        char* start = outp;
        size_t r = iconv(cd, in, inLeft, &outp, &outLeft);
        int err = r == static_cast<size_t>(-1) ? errno : 0;
        // Output written before a stop counts too. iconv has also moved in and inLeft up to the
        // offending input, which lets the callers replace it and carry on from there.
        o.n += static_cast<size_t>(outp - start) / sizeof(T);
        if (!err) return 0;
        if (err == E2BIG) {
            if (o.buf) {
                o.full = true;
                return E2BIG;
            }
            continue;
        }
        return err;
    }
}

// ---------------------------------------------------------------- 1252

constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,   // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,   // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,   // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};  // 98-9F

struct Table1252 {
    char16_t toWide[256];
    // Starts from the identity and then overwrites 0x80 to 0x9F, at compile time.
    constexpr Table1252() : toWide()
    {
        for (int i = 0; i < 256; ++i) toWide[i] = static_cast<char16_t>(i);
        for (int i = 0; i < 32; ++i) toWide[0x80 + i] = Cp1252High[i];
    }
};
constexpr Table1252 table1252;

// The byte for c in 1252, or -1.
int byteOf1252(uint32_t c)
{
    // Outside 0x80 to 0x9F a byte equals its code point. Code points above 0xFF are searched for
    // in Cp1252High: 0x20AC sits at index 0 and gives 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    if (c < 0xA0) {
        // Only the five bytes 1252 leaves undefined stand for their own code point.
        return (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) ? static_cast<int>(c) : -1;
    }
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] == c) return 0x80 + i;
    return -1;
}

int byteOfLatin1(uint32_t c) { return c <= 0xFF ? static_cast<int>(c) : -1; }
int byteOfAscii(uint32_t c) { return c < 0x80 ? static_cast<int>(c) : -1; }
// Mirrors the CP_SYMBOL decoder: bytes below 0x20 stand for themselves and the rest sit at 0xF000
// plus the byte, so 0xF041 gives 0x41 while a plain A gives -1.
int byteOfSymbol(uint32_t c)
{
    if (c < 0x20) return static_cast<int>(c);
    if (c >= 0xF020 && c <= 0xF0FF) return static_cast<int>(c & 0xFF);
    return -1;
}

// ---------------------------------------------------------------- best fit

// The base character of an accented or compatibility form (the first character of its
// compatibility decomposition when only combining marks follow), or 0.
uint32_t bestFitCandidate(uint32_t c)
{
    const KyIcu* icu = kyIcu();
    // Looked up once and kept, a failed lookup included. Without it there are no best fits and the
    // encoders fall back to the default character.
    static const UNormalizer2* nfkd = [icu]() -> const UNormalizer2* {
        UErrorCode e = U_ZERO_ERROR;
        const UNormalizer2* n = icu ? icu->nfkd(&e) : nullptr;
        return U_SUCCESS(e) ? n : nullptr;
    }();
    if (!nfkd) return 0;
    UChar buf[32];
    UErrorCode e = U_ZERO_ERROR;
    int32_t len = icu->decomposition(nfkd, static_cast<UChar32>(c), buf, 32, &e);
    if (U_FAILURE(e) || len <= 0) return 0;
    int32_t i = 0;
    UChar32 first;
    U16_NEXT(buf, i, len, first);
    while (i < len) {
        UChar32 m;
        U16_NEXT(buf, i, len, m);
        // U+00E9 decomposes to e and U+0301, a combining mark, so e is the answer. U+FB01 becomes
        // f and i; i is not a mark, so no single character fits and the result is 0.
        if (icu->combiningClass(m) == 0 && icu->charType(m) != U_NON_SPACING_MARK) return 0;
    }
    // A character that decomposes to itself would only fail a second time.
    if (first < 0x20 || static_cast<uint32_t>(first) == c) return 0;
    return static_cast<uint32_t>(first);
}

// ---------------------------------------------------------------- decoders

template <typename Map>
bool decodeSingleByte(const unsigned char* s, size_t n, Map map, bool strict, Out<char16_t>& o)
{
    // One byte gives one unit, so room is settled once, and a buffer that is too small gets
    // nothing written.
    if (!o.room(n)) {
        o.full = true;
        return false;
    }
    char16_t* w = o.buf ? o.buf + o.n : nullptr;
    for (size_t i = 0; i < n; ++i) {
        int c = map(s[i]);
        if (c < 0) {
            if (strict) return fail(ErrorNoUnicodeTranslation);
            c = 0xFFFD;
        }
        if (w) w[i] = static_cast<char16_t>(c);
    }
    o.n += n;
    return true;
}

// Widens 16 bytes to 16 units at w when all are ASCII; otherwise the count of leading ASCII bytes
// (the 16 units are written anyway, so the caller must have room for 16).
inline int asciiBlock(const unsigned char* s, char16_t* w)
{
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const int mask = _mm_movemask_epi8(v);
    if (w) {
        const __m128i zero = _mm_setzero_si128();
        // Interleaving with zero bytes turns ASCII bytes into little-endian 16-bit units.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(v, zero));
    }
    // mask has a bit for each byte of 0x80 or above, and the lowest set bit is the index of the
    // first one: mask 4 means two ASCII bytes lead. Zero is handled apart because __builtin_ctz(0)
    // is undefined.
    return mask == 0 ? 16 : __builtin_ctz(static_cast<unsigned>(mask));
#else
    int a = 0;
    while (a < 16 && s[a] < 0x80) ++a;
    if (w)
        for (int i = 0; i < 16; ++i) w[i] = s[i];
    return a;
#endif
}

bool decode1252(const unsigned char* s, size_t n, Out<char16_t>& o)
{
    // Every byte is defined (the five gaps map through), so the size is the byte count.
    if (!o.buf) {
        o.n += n;
        return true;
    }
    if (o.cap - o.n < n) {
        o.full = true;
        return false;
    }
    char16_t* w = o.buf + o.n;
    const char16_t* t = table1252.toWide;
    for (size_t i = 0; i < n; ++i) w[i] = t[s[i]];
    o.n += n;
    return true;
}

// UTF-8 with U+FFFD per maximal subpart. Counts only when Write is false.
template <bool Write, bool Checked>
bool decodeUtf8Core(const unsigned char* s, size_t len, bool strict, Out<char16_t>& o)
{
    char16_t* const w = Write ? o.buf : nullptr;
    const size_t cap = Write ? o.cap : 0;
    // A working copy of o.n, so each way out of this function has to store it back.
    size_t k = o.n;
    size_t i = 0;
    auto full = [&] {
        o.n = k;
        o.full = true;
        return false;
    };
    while (i < len) {
        unsigned c = s[i];
        // A block reads 16 bytes and stores 16 units whatever it finds, so both must be available.
        // c is ASCII here, so at least one byte is consumed and the loop moves on.
        if (c < 0x80 && i + 16 <= len && (!Checked || cap - k >= 16)) {
            int a = asciiBlock(s + i, Write ? w + k : nullptr);
            i += static_cast<size_t>(a);
            k += static_cast<size_t>(a);
            if (a == 16 || i >= len) continue;
            c = s[i];
        }
        if (c < 0x80) {
            if (Write) {
                if (Checked && k >= cap) return full();
                w[k] = static_cast<char16_t>(c);
            }
            ++k;
            ++i;
            continue;
        }
        // Well-formed sequences of two and three bytes first.
        if (c >= 0xC2 && c <= 0xDF && i + 1 < len && (s[i + 1] & 0xC0) == 0x80) {
            if (Write) {
                if (Checked && k >= cap) return full();
                w[k] = static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            }
            ++k;
            i += 2;
            continue;
        }
        if ((c & 0xF0) == 0xE0 && i + 2 < len) {
            const unsigned b1 = s[i + 1], b2 = s[i + 2];
            // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
            // would encode a surrogate. E2 82 AC passes and gives 0x2000 | 0x80 | 0x2C = 0x20AC.
            const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            if (b1 >= lo && b1 <= hi && (b2 & 0xC0) == 0x80) {
                if (Write) {
                    if (Checked && k >= cap) return full();
                    w[k] = static_cast<char16_t>(((c & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
                }
                ++k;
                i += 3;
                continue;
            }
        }
        char32_t cp;
        size_t subpart;
        // Four-byte forms, sequences cut off by the end and malformed bytes get this far.
        const size_t n = KyWide::utf8Sequence(s + i, s + len, cp, subpart);
        if (n == 0) {
            // One replacement for the maximal subpart; the byte that broke it starts afresh.
            if (strict) {
                o.n = k;
                return fail(ErrorNoUnicodeTranslation);
            }
            if (Write) {
                if (Checked && k >= cap) return full();
                w[k] = 0xFFFD;
            }
            ++k;
            i += subpart;
            continue;
        }
        i += n;
        if (cp >= 0x10000) {
            if (Write) {
                if (Checked && cap - k < 2) return full();
                // U+1F600 less 0x10000 is 0xF600; shifted right by ten it is 0x3D, giving D83D,
                // and the low ten bits, 0x200, give DE00. The test above asks for two units, so a
                // pair is not split.
                w[k] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                w[k + 1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            }
            k += 2;
        } else {
            if (Write) {
                if (Checked && k >= cap) return full();
                w[k] = static_cast<char16_t>(cp);
            }
            ++k;
        }
    }
    o.n = k;
    return true;
}

bool decodeUtf8(const unsigned char* s, size_t len, bool strict, Out<char16_t>& o)
{
    // No sequence gives more units than it has bytes: with room for len units nothing needs checking.
    if (!o.buf) return decodeUtf8Core<false, false>(s, len, strict, o);
    // The 16 extra units are slack for the whole blocks that asciiBlock stores. decode sizes its
    // buffer this way and so gets the unchecked version.
    if (o.cap - o.n >= len + 16) return decodeUtf8Core<true, false>(s, len, strict, o);
    return decodeUtf8Core<true, true>(s, len, strict, o);
}

bool decodeIconv(codepage_t cp, const char* bytes, size_t n, bool strict, Out<char16_t>& o)
{
    iconv_t cd = cdCache.get(cp, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) return fail(ErrorInvalidParameter);
    // Puts the cached descriptor back into its initial state, which an earlier conversion may have
    // left changed.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    size_t left = n;
    while (left) {
        int err = pump(cd, &in, &left, o);
        if (!err) break;
        if (err == E2BIG) return false;
        if (err != EILSEQ && err != EINVAL) return fail(ErrorInvalidParameter);
        // EILSEQ is an invalid sequence and EINVAL one cut off by the end of the input. Lenient
        // decoding writes U+FFFD for a single byte and tries again at the next, so one bad
        // sequence may yield several.
        if (strict) return fail(ErrorNoUnicodeTranslation);
        if (!o.put(0xFFFD)) return false;
        ++in;
        --left;
    }
    // Lets the converter hand over output it may still hold; this can fill the buffer too.
    return pump(cd, nullptr, nullptr, o) == 0;
}

// ---------------------------------------------------------------- encoders

struct EncodeArgs {
    bool strict;
    bool bestFit;
    const char* defaultChar;   // null: "?"
    bool* usedDefault;
};

// Next code point of text at i (a lone surrogate stands for itself); advances i.
uint32_t nextCodePoint(const char16_t* text, size_t n, size_t& i)
{
    // i must be below n. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    uint32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < n && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

bool isSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool putDefault(const EncodeArgs& a, Out<char>& o)
{
    // Set before anything is written, so a counting pass reports it too.
    if (a.usedDefault) *a.usedDefault = true;
    if (!a.defaultChar) return o.put('?');
    size_t k = std::strlen(a.defaultChar);
    // An empty default writes one zero byte; of a longer one at most two bytes are used.
    if (k == 0) return o.put('\0');
    if (k > 2) k = 2;
    for (size_t i = 0; i < k; ++i)
        if (!o.put(a.defaultChar[i])) return false;
    return true;
}

template <typename Map>
bool encodeSingleByte(const char16_t* text, size_t n, Map map, const EncodeArgs& a, Out<char>& o)
{
    size_t i = 0;
    while (i < n) {
        // Plain run: one byte per unit.
        if (o.buf) {
            // None of the byteOf maps accepts a surrogate, so a pair ends this run and is read
            // whole below, costing one default character instead of two. A full buffer ends the
            // run as well, and the put further down then records it.
            while (i < n && o.n < o.cap) {
                int b = map(text[i]);
                if (b < 0) break;
                o.buf[o.n++] = static_cast<char>(b);
                ++i;
            }
        } else {
            while (i < n && map(text[i]) >= 0) {
                ++o.n;
                ++i;
            }
        }
        if (i >= n) break;
        uint32_t c = nextCodePoint(text, n, i);
        int b = map(c);
        if (b >= 0) {
            if (!o.put(static_cast<char>(b))) return false;
            continue;
        }
        if (a.strict) return fail(ErrorNoUnicodeTranslation);
        if (a.bestFit && !isSurrogate(c)) {
            // The fit must be encodable itself: in ASCII U+00E9 becomes e, while a fit that map
            // refuses falls through to the default character.
            uint32_t fit = bestFitCandidate(c);
            int fb = fit ? map(fit) : -1;
            if (fb >= 0) {
                if (!o.put(static_cast<char>(fb))) return false;
                continue;
            }
        }
        if (!putDefault(a, o)) return false;
    }
    return true;
}

bool encodeUtf8(const char16_t* text, size_t n, bool strict, Out<char>& o)
{
    size_t i = 0;
    while (i < n) {
        if (o.buf) {
            while (i < n && text[i] < 0x80 && o.n < o.cap) o.buf[o.n++] = static_cast<char>(text[i++]);
        } else {
            while (i < n && text[i] < 0x80) {
                ++o.n;
                ++i;
            }
        }
        if (i >= n) break;
        uint32_t c = nextCodePoint(text, n, i);
        if (isSurrogate(c)) {
            if (strict) return fail(ErrorNoUnicodeTranslation);
            // A lone surrogate has no UTF-8 form, so it is written as U+FFFD, the bytes EF BF BD.
            c = 0xFFFD;
        }
        unsigned char b[4];
        const size_t k = KyWide::codePointToUtf8(c, b);
        // Tested for the whole sequence, so a full buffer does not end in part of a character and
        // the puts below cannot fail.
        if (!o.room(k)) {
            o.full = true;
            return false;
        }
        for (size_t j = 0; j < k; ++j) o.put(static_cast<char>(b[j]));
    }
    return true;
}

// Converts one code point through cd: 1 done, 0 not representable, -1 output full or other failure.
int encodeOne(iconv_t cd, uint32_t c, Out<char>& o)
{
    // Feeds one or two units through the caller's descriptor, so the shift state carries on from
    // the text before it.
    char16_t u[2];
    size_t k = 1;
    if (c >= 0x10000) {
        u[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        u[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        k = 2;
    } else {
        u[0] = static_cast<char16_t>(c);
    }
    char* in = reinterpret_cast<char*>(u);
    size_t left = k * sizeof(char16_t);
    int err = pump(cd, &in, &left, o);
    if (!err) return 1;
    return (err == EILSEQ || err == EINVAL) ? 0 : -1;
}

bool encodeIconv(codepage_t cp, const char16_t* text, size_t n, const EncodeArgs& a, Out<char>& o)
{
    iconv_t cd = cdCache.get(cp, false);
    if (cd == reinterpret_cast<iconv_t>(-1)) return fail(ErrorInvalidParameter);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t done = 0;
    while (done < n) {
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text + done));
        size_t left = (n - done) * sizeof(char16_t);
        int err = pump(cd, &in, &left, o);
        // left holds the bytes not consumed: with n = 5 and 4 bytes left, done is 3, the index of
        // the unit that failed.
        done = n - left / sizeof(char16_t);
        if (!err) break;
        if (err == E2BIG) return false;
        if (err != EILSEQ && err != EINVAL) return fail(ErrorInvalidParameter);
        // Moves done past the whole code point, so the next round starts after it whichever
        // replacement is written.
        uint32_t c = nextCodePoint(text, n, done);
        if (a.strict) return fail(ErrorNoUnicodeTranslation);
        if (a.bestFit && !isSurrogate(c)) {
            uint32_t fit = bestFitCandidate(c);
            if (fit) {
                int r = encodeOne(cd, fit, o);
                if (r < 0) return o.full ? false : fail(ErrorInvalidParameter);
                if (r > 0) continue;
            }
        }
        if (a.usedDefault) *a.usedDefault = true;
        if (!a.defaultChar) {
            // The question mark goes through iconv because in a stateful encoding a bare byte
            // could be read in the wrong mode.
            int r = encodeOne(cd, u'?', o);
            if (r <= 0) return o.full ? false : fail(ErrorInvalidParameter);
        } else {
            // Raw bytes: go back to the initial shift state first.
            if (pump(cd, nullptr, nullptr, o)) return false;
            EncodeArgs raw = a;
            // The flag was set above, so the copy does without it.
            raw.usedDefault = nullptr;
            if (!putDefault(raw, o)) return false;
        }
    }
    // Writes whatever returns the output to the initial shift state; those bytes count towards the
    // size, in a counting pass as well.
    return pump(cd, nullptr, nullptr, o) == 0;
}

}  // namespace

// ---------------------------------------------------------------- public

codepage_t resolve(codepage_t codePage)
{
    // Turns the alias values into real page numbers and passes other values through, so the checks
    // and switches that follow see concrete pages.
    switch (codePage) {
    case CP_ACP: case CP_THREAD_ACP: return AnsiCodePage;
    case CP_OEMCP: return OemCodePage;
    case CP_MACCP: return MacCodePage;
    default: return codePage;
    }
}

bool isValidCodePage(codepage_t codePage)
{
    codepage_t cp = resolve(codePage);
    switch (cp) {
    case 1252: case 28591: case 20127: case 65001: case CP_SYMBOL: return true;
    default: break;
    }
    // Being able to open the decoder is the test, and a descriptor opened here stays cached for
    // later conversions.
    return cdCache.get(cp, true) != reinterpret_cast<iconv_t>(-1);
}

uint32_t lastError() { return tlsError; }

size_t multiByteToWideChar(codepage_t codePage, uint32_t flags, const char* bytes, long long count,
                           char16_t* out, size_t capacity)
{
    tlsError = ErrorSuccess;
    // A capacity of 0 asks for the size alone, and out may then be null.
    if (!bytes || count == 0 || count < -1 || (capacity && !out)) return fail(ErrorInvalidParameter);
    // -1 means up to and including the terminator, so AB counts as 3 bytes and the terminator is
    // converted too.
    const size_t n = count == -1 ? std::strlen(bytes) + 1 : static_cast<size_t>(count);
    const codepage_t cp = resolve(codePage);
    if (isWideCodePage(cp) || cp < 0) return fail(ErrorInvalidParameter);
    if (!decodeFlagsOk(cp, flags)) return fail(ErrorInvalidFlags);
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    Out<char16_t> o{capacity ? out : nullptr, capacity};
    bool ok;
    switch (cp) {
    case 1252: ok = decode1252(s, n, o); break;
    case 28591: ok = decodeSingleByte(s, n, [](unsigned char b) { return static_cast<int>(b); }, strict, o); break;
    case 20127: ok = decodeSingleByte(s, n, [](unsigned char b) { return b < 0x80 ? static_cast<int>(b) : -1; }, strict, o); break;
    case CP_SYMBOL:
        ok = decodeSingleByte(s, n, [](unsigned char b) { return b < 0x20 ? static_cast<int>(b) : 0xF000 + b; }, strict, o);
        break;
    case CP_UTF8: ok = decodeUtf8(s, n, strict, o); break;
    default: ok = decodeIconv(cp, bytes, n, strict, o); break;
    }
    // A full buffer comes first, then the error a converter recorded. A failure that recorded
    // none, such as a failing final flush, becomes ErrorInvalidParameter.
    if (!ok) return o.full ? fail(ErrorInsufficientBuffer) : fail(tlsError ? tlsError : ErrorInvalidParameter);
    // Zero is the sign of failure, so input that converts to nothing, such as shift sequences
    // alone, has to count as an error.
    if (o.n == 0) return fail(ErrorNoUnicodeTranslation);
    return o.n;
}

size_t wideCharToMultiByte(codepage_t codePage, uint32_t flags, const char16_t* text, long long count,
                           char* out, size_t capacity, const char* defaultChar, bool* usedDefaultChar)
{
    tlsError = ErrorSuccess;
    if (usedDefaultChar) *usedDefaultChar = false;
    if (!text || count == 0 || count < -1 || (capacity && !out)) return fail(ErrorInvalidParameter);
    size_t n = 0;
    if (count == -1) {
        while (text[n]) ++n;
        ++n;
    } else {
        n = static_cast<size_t>(count);
    }
    const codepage_t cp = resolve(codePage);
    if (isWideCodePage(cp) || cp < 0) return fail(ErrorInvalidParameter);
    // The two UTF pages refuse both default-character arguments, even when the text would not need
    // them.
    if ((cp == CP_UTF7 || cp == CP_UTF8) && (defaultChar || usedDefaultChar)) return fail(ErrorInvalidParameter);
    if (!encodeFlagsOk(cp, flags)) return fail(ErrorInvalidFlags);
    EncodeArgs a{(flags & WC_ERR_INVALID_CHARS) != 0, (flags & WC_NO_BEST_FIT_CHARS) == 0, defaultChar,
                 usedDefaultChar};
    Out<char> o{capacity ? out : nullptr, capacity};
    bool ok;
    switch (cp) {
    case 1252: ok = encodeSingleByte(text, n, byteOf1252, a, o); break;
    case 28591: ok = encodeSingleByte(text, n, byteOfLatin1, a, o); break;
    case 20127: ok = encodeSingleByte(text, n, byteOfAscii, a, o); break;
    case CP_SYMBOL: ok = encodeSingleByte(text, n, byteOfSymbol, a, o); break;
    case CP_UTF8: ok = encodeUtf8(text, n, a.strict, o); break;
    default: ok = encodeIconv(cp, text, n, a, o); break;
    }
    if (!ok) return o.full ? fail(ErrorInsufficientBuffer) : fail(tlsError ? tlsError : ErrorInvalidParameter);
    if (o.n == 0) return fail(ErrorNoUnicodeTranslation);
    return o.n;
}

bool decode(codepage_t codePage, uint32_t flags, const char* bytes, size_t count, std::u16string& out)
{
    out.clear();
    tlsError = ErrorSuccess;
    // Empty input succeeds here, unlike in multiByteToWideChar, and neither the page nor the flags
    // are looked at.
    if (count == 0) return true;
    if (count > static_cast<size_t>(INT64_MAX)) return fail(ErrorInvalidParameter);
    const long long c = static_cast<long long>(count);
    // No decoder makes more units than bytes: one pass into a buffer of the byte count (and the
    // slack that lets the UTF-8 reader store whole blocks).
    if (count > SIZE_MAX / sizeof(char16_t) - 16) return fail(ErrorInvalidParameter);
    out.resize(count + 16);
    size_t n = multiByteToWideChar(codePage, flags, bytes, c, out.data(), out.size());
    // If the first size proves too small, the exact one is counted and the conversion run again.
    if (!n && lastError() == ErrorInsufficientBuffer) {
        n = multiByteToWideChar(codePage, flags, bytes, c, nullptr, 0);
        if (n) {
            out.resize(n);
            n = multiByteToWideChar(codePage, flags, bytes, c, out.data(), out.size());
        }
    }
    // Cuts off the slack; after a failure n is 0, so out ends up empty.
    out.resize(n);
    return n != 0;
}

bool encode(codepage_t codePage, uint32_t flags, const char16_t* text, size_t count, std::string& out,
            const char* defaultChar, bool* usedDefaultChar)
{
    out.clear();
    tlsError = ErrorSuccess;
    if (usedDefaultChar) *usedDefaultChar = false;
    if (count == 0) return true;
    if (count > static_cast<size_t>(INT64_MAX)) return fail(ErrorInvalidParameter);
    const long long c = static_cast<long long>(count);
    // The number of units does not bound the number of bytes, as U+20AC takes three in UTF-8, so
    // one pass counts and a second writes. Both need the same arguments to agree on the size, and
    // the second sets usedDefaultChar afresh.
    size_t n = wideCharToMultiByte(codePage, flags, text, c, nullptr, 0, defaultChar, usedDefaultChar);
    if (!n) return false;
    out.resize(n);
    n = wideCharToMultiByte(codePage, flags, text, c, out.data(), out.size(), defaultChar, usedDefaultChar);
    out.resize(n);
    return n != 0;
}

}  // namespace KyCodePage
