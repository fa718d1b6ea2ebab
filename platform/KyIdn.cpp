/*
 * Turns international domain names into their prepared or ASCII forms, and code points to Punycode
 * and back, on top of GNU libidn. The domain and label functions first decode UTF-16 to code
 * points, which is where a lone surrogate ends the call. nameprep then splits at the dots itself
 * and prepares label by label, while the ToASCII functions leave preparation to the library.
 * Results are built aside and moved to out at the end, so a failed call leaves out as it was.
 */
#include "KyIdn.h"

#include <idn-free.h>
#include <idna.h>
#include <punycode.h>
#include <stringprep.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "KyWide.h"

namespace KyIdn {

namespace {

bool isDotLike(char32_t c) { return c == 0x2E || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

// UTF-16 to code points; false on a lone surrogate.
bool toCodePoints(std::u16string_view in, std::vector<uint32_t>& out)
{
    out.clear();
    out.reserve(in.size() + 1);
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return false;
            // Each half carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            out.push_back(0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(in[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        } else {
            out.push_back(u);
        }
    }
    return true;
}

bool isLdh(uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Nameprep of one label in place; false when refused.
bool prepareLabel(std::vector<uint32_t>& label, bool useStd3AsciiRules, bool allowUnassigned)
{
    // An empty label skips the library and passes, so nameprep keeps doubled and trailing dots.
    if (!label.empty()) {
        // Mappings can lengthen a label (case folding gives up to 4 code points for one).
        size_t length = label.size();
        label.resize(length * 4 + 16);
        // length goes in as the label's size and comes back as the prepared one, while
        // label.size() is the room available.
        if (stringprep_4i(label.data(), &length, label.size(),
                          allowUnassigned ? Stringprep_profile_flags(0) : STRINGPREP_NO_UNASSIGNED,
                          stringprep_nameprep) != STRINGPREP_OK)
            return false;
        label.resize(length);
    }
    // Checked after the mapping, which can turn other characters into ASCII ones: the fullwidth
    // solidus U+FF0F becomes "/" and is refused here. Code points from 0x80 up are not judged.
    if (useStd3AsciiRules) {
        for (uint32_t c : label)
            if (c < 0x80 && !isLdh(c)) return false;
        if (!label.empty() && (label.front() == '-' || label.back() == '-')) return false;
    }
    return true;
}

}  // namespace

bool nameprep(std::u16string_view domain, std::u16string& out, bool useStd3AsciiRules, bool allowUnassigned)
{
    std::vector<uint32_t> cps;
    if (!toCodePoints(domain, cps)) return false;
    std::u16string result;
    std::vector<uint32_t> label;
    size_t i = 0;
    for (;;) {
        label.clear();
        while (i < cps.size() && !isDotLike(cps[i])) label.push_back(cps[i++]);
        if (!prepareLabel(label, useStd3AsciiRules, allowUnassigned)) return false;
        for (uint32_t c : label) KyWide::appendUtf16(result, c);
        // Tested after the label is written, so "a." goes round once more with an empty label and
        // keeps its dot.
        if (i >= cps.size()) break;
        result.push_back(u'.');
        ++i;
    }
    out = std::move(result);
    return true;
}

bool labelToAscii(std::u16string_view label, std::u16string& out, bool useStd3AsciiRules, bool allowUnassigned)
{
    std::vector<uint32_t> cps;
    if (!toCodePoints(label, cps) || cps.empty()) return false;
    // The library call below takes a single label, so a text with any separator is refused.
    for (uint32_t c : cps)
        if (isDotLike(c)) return false;
    char ascii[64] = {};   // ToASCII never writes more than 63 characters and the NUL
    int flags = (useStd3AsciiRules ? IDNA_USE_STD3_ASCII_RULES : 0) | (allowUnassigned ? IDNA_ALLOW_UNASSIGNED : 0);
    if (idna_to_ascii_4i(cps.data(), cps.size(), ascii, flags) != IDNA_SUCCESS) return false;
    std::u16string result;
    for (const char* p = ascii; *p; ++p) result.push_back(char16_t(static_cast<unsigned char>(*p)));
    if (result.empty() || result.size() > 63) return false;
    out = std::move(result);
    return true;
}

bool domainToAscii(std::u16string_view domain, std::u16string& out, bool useStd3AsciiRules)
{
    std::vector<uint32_t> cps;
    if (!toCodePoints(domain, cps)) return false;
    // idna_to_ascii_4z takes no length and reads up to a zero.
    cps.push_back(0);
    char* ascii = nullptr;
    int flags = useStd3AsciiRules ? IDNA_USE_STD3_ASCII_RULES : 0;
    int rc = idna_to_ascii_4z(cps.data(), &ascii, flags);
    // Takes ownership before the result is tested, so every return frees the library's string.
    std::unique_ptr<char, decltype(&idn_free)> owner(ascii, &idn_free);
    if (rc != IDNA_SUCCESS || !ascii) return false;
    std::u16string result;
    for (const char* p = ascii; *p; ++p) result.push_back(char16_t(static_cast<unsigned char>(*p)));
    out = std::move(result);
    return true;
}

bool punycodeEncode(std::u32string_view codePoints, std::string& out)
{
    std::vector<punycode_uint> in(codePoints.begin(), codePoints.end());
    // Each code point takes at most a handful of digits; grow once if that is not enough.
    for (size_t room = in.size() * 8 + 64;; room *= 2) {
        std::string buffer(room, '\0');
        size_t length = room;
        int rc = punycode_encode(in.size(), in.data(), nullptr, &length, buffer.data());
        if (rc == PUNYCODE_SUCCESS) {
            buffer.resize(length);
            out = std::move(buffer);
            return true;
        }
        // Only a full buffer is worth another try with double the room; other errors, or a room
        // already past 2^24 bytes, end the attempt.
        if (rc != PUNYCODE_BIG_OUTPUT || room > (size_t(1) << 24)) return false;
    }
}

bool punycodeDecode(std::string_view text, std::u32string& out)
{
    // Each decoded code point uses up at least one input character, so the text's size is room
    // enough; the extra element keeps the buffer non-empty for an empty text.
    std::vector<punycode_uint> buffer(text.size() + 1);
    size_t length = buffer.size();
    if (punycode_decode(text.size(), text.data(), &length, buffer.data(), nullptr) != PUNYCODE_SUCCESS)
        return false;
    out.assign(buffer.begin(), buffer.begin() + length);
    return true;
}

}  // namespace KyIdn
