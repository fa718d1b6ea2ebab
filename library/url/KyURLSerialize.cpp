// The output side of the URL record: serialisation back to text, file URLs to local paths and
// back, the absolute-URL test, and turning plain web addresses in a message text into HTML links.
#include "KyURL.h"

#include <string>
#include <string_view>

#include "KyPath.h"
#include "KyWide.h"

namespace {

// Longest text the path and URL conversions produce, as the platform's conversions allow.
constexpr size_t MaxConvertedLength = 2084;

// ---- file URLs ----

// A drive letter followed by ":" or "|", then a separator or the end.
bool startsWithDrive(const std::u16string_view s)
{
    return s.size() >= 2 && KyWide::isAsciiAlpha(s[0]) && (s[1] == u':' || s[1] == u'|')
        && (s.size() == 2 || s[2] == u'/' || s[2] == u'\\');
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
bool isValidUtf8(const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        size_t more;
        unsigned int lowest, cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1, lowest = 0x80, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2, lowest = 0x800, cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3, lowest = 0x10000, cp = b & 0x07;
        } else {
            return false;
        }
        if (i + more >= bytes.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto t = static_cast<unsigned char>(bytes[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// Decodes the percent escapes of a path as UTF-8. False for a bad escape, an escaped NUL or
// bytes that are no UTF-8: a path made of them would name some other file. With fileBytes (a
// POSIX path, whose names are bytes) such bytes are kept as KyPath's escaped units instead.
bool percentDecodePath(std::u16string& out, const std::u16string_view in, bool fileBytes = false)
{
    bool escaped = false;
    for (const char16_t c : in)
        if (c == u'%') escaped = true;
    if (!escaped) {
        out.assign(in);
        return true;
    }
    std::string bytes;
    bytes.reserve(in.size() + 8);
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'%') {
            if (i + 2 >= in.size()) return false;
            const int high = KyWide::hexValue(in[i + 1]);
            const int low = KyWide::hexValue(in[i + 2]);
            if (high < 0 || low < 0) return false;
            const int value = high << 4 | low;
            if (value == 0) return false;
            bytes.push_back(static_cast<char>(value));
            i += 2;
            continue;
        }
        // Unescaped text is taken as it stands: back to UTF-8 with it.
        size_t units = 1;
        if (fileBytes && KyPath::escapedByte(in[i]) >= 0) {
            bytes.push_back(static_cast<char>(KyPath::escapedByte(in[i])));
            continue;
        }
        if (KyWide::isHighSurrogate(in[i]) && i + 1 < in.size() && KyWide::isLowSurrogate(in[i + 1])) units = 2;
        else if (KyWide::isHighSurrogate(in[i]) || KyWide::isLowSurrogate(in[i])) return false;
        bytes += KyWide::toUtf8(in.substr(i, units));
        i += units - 1;
    }
    if (fileBytes) {
        out = KyPath::fromBytes(bytes);
        return true;
    }
    if (!isValidUtf8(bytes)) return false;
    out = KyWide::fromUtf8(bytes);
    return true;
}

// The local path of a file URL: a drive path ("file:///C:/a%20b" -> "C:\a b"), a server path
// ("file://srv/share/f" -> "\\srv\share\f") or a POSIX path ("file:///home/a%20b" ->
// "/home/a b"). The query and the fragment name no part of the file and are left out.
bool pathFromFileUrl(std::u16string& out, const char16_t* url, size_t length)
{
    if (length < 5 || KyWide::nicmp(url, u"file:", 5) != 0) return false;
    std::u16string_view rest(url + 5, length - 5);
    const size_t end = rest.find_first_of(u"?#");
    if (end != std::u16string_view::npos) rest = rest.substr(0, end);

    std::u16string_view server;
    if (rest.size() >= 2 && (rest[0] == u'/' || rest[0] == u'\\') && (rest[1] == u'/' || rest[1] == u'\\')) {
        rest.remove_prefix(2);
        const size_t slash = rest.find_first_of(u"/\\");
        std::u16string_view authority = rest.substr(0, slash);
        if (startsWithDrive(authority)) {
            // "file://C:/dir": the drive stands where the server would.
        } else {
            rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash);
            if (!authority.empty() && !KyWide::sameNoCase(std::u16string_view(authority.data(), authority.size()), u"localhost")) server = authority;
        }
    }

    std::u16string decoded;
    if (!server.empty()) {
        if (!percentDecodePath(decoded, server)) return false;
        out = u"\\\\" + decoded;
        if (!percentDecodePath(decoded, rest)) return false;
        for (char16_t& c : decoded)
            if (c == u'/') c = u'\\';
        out += decoded;
        return true;
    }

    if (!rest.empty() && (rest[0] == u'/' || rest[0] == u'\\') && startsWithDrive(rest.substr(1))) rest.remove_prefix(1);
    if (startsWithDrive(rest)) {
        if (!percentDecodePath(decoded, rest)) return false;
        decoded[1] = u':';
        for (char16_t& c : decoded)
            if (c == u'/') c = u'\\';
        if (decoded.size() == 2) decoded += u'\\';
        out = std::move(decoded);
        return true;
    }
    if (rest.empty() || rest[0] != u'/') return false;
    if (!percentDecodePath(decoded, rest, true)) return false;
    out = std::move(decoded);
    return true;
}

// ---- web addresses in text ----

// Index of the first "http://" or "https://" at or after from, ignoring case; -1 when none.
long long findWebAddress(const char16_t* text, size_t length, size_t from)
{
    for (size_t i = from; i + 7 <= length; ++i) {
        if ((text[i] | 0x20) != u'h' || KyWide::nicmp(text + i, u"http", 4) != 0) continue;
        if (KyWide::ncmp(text + i + 4, u"://", 3) == 0) return static_cast<long long>(i);
        if (i + 8 <= length && (text[i + 4] | 0x20) == u's' && KyWide::ncmp(text + i + 5, u"://", 3) == 0)
            return static_cast<long long>(i);
    }
    return -1;
}

// "&" followed by a name, "#" and digits or "#x" and hex digits, then ";".
bool startsReference(const char16_t* amp, const char16_t* end)
{
    const char16_t* p = amp + 1;
    if (p < end && *p == u'#') {
        ++p;
        const bool hex = p < end && (*p == u'x' || *p == u'X');
        if (hex) ++p;
        const char16_t* digits = p;
        while (p < end && (hex ? KyWide::hexValue(*p) >= 0 : (*p >= u'0' && *p <= u'9'))) ++p;
        return p > digits && p < end && *p == u';';
    }
    if (p >= end || !KyWide::isAsciiAlpha(*p)) return false;
    while (p < end && KyWide::isAsciiAlnum(*p)) ++p;
    return p < end && *p == u';';
}

// A piece of the text as HTML text or as a quoted attribute value. Unless plain, a reference
// already in it (the caller escaped the message text first) is kept, so it is not escaped twice;
// textEnd lets a reference whose ";" was left out of the address still count as one.
void appendHtmlEscaped(StrStore& out, const char16_t* text, size_t length, const char16_t* textEnd, bool plain)
{
    const char16_t* const end = text + length;
    const char16_t* run = text;
    for (const char16_t* p = text; p < end; ++p) {
        const char16_t* replacement;
        switch (*p) {
        case u'&': replacement = !plain && startsReference(p, textEnd) ? nullptr : u"&amp;"; break;
        case u'<': replacement = u"&lt;"; break;
        case u'>': replacement = u"&gt;"; break;
        case u'"': replacement = u"&quot;"; break;
        default: replacement = nullptr; break;
        }
        if (!replacement) continue;
        if (p > run) out.append(run, p - run);
        out << replacement;
        run = p + 1;
    }
    if (end > run) out.append(run, end - run);
}

}  // namespace

// ---- serialisation ----

StrStore& KyURL::serialize(StrStore& out, unsigned int flags, unsigned int* outFlags) const
{
    if (outFlags) *outFlags = 0;
    out.reset();
    if (scheme && scheme->length == 4 && KyWide::ncmp(scheme->c_str(), u"data", 4) == 0) {
        // A data URL is never taken apart, so there is nothing to write back.
        if (outFlags) *outFlags |= 3;
        return out;
    }

    const StrStore* hostShown = (flags & 4) ? host : (hostLower ? hostLower : host);
    // One allocation for the common case; the host may still grow by brackets.
    size_t needed = out.length + 16;
    for (const KyStuff::StringBase* part : {static_cast<const KyStuff::StringBase*>(scheme),
                                            static_cast<const KyStuff::StringBase*>(username),
                                            static_cast<const KyStuff::StringBase*>(password),
                                            static_cast<const KyStuff::StringBase*>(hostShown),
                                            static_cast<const KyStuff::StringBase*>(port),
                                            static_cast<const KyStuff::StringBase*>(schemeData),
                                            static_cast<const KyStuff::StringBase*>(query),
                                            static_cast<const KyStuff::StringBase*>(fragment)})
        if (part) needed += part->length;
    if (path)
        for (size_t i = 0; i < path->inarray; ++i)
            if (const StrStore* segment = path->at_Fast(i)) needed += segment->length + 1;
    out.reserve(needed);

    if (scheme) out << *scheme;
    out << u':';
    if (this->flags & FlagRelative) {
        out << u"//";
        if ((username && username->length != 0) || password) {
            if (username) out << *username;
            if (password) out << u':' << *password;
            out << u'@';
        }
        serialize_host(out, hostShown, KyURL::HostAppend);
        if (port && port->length != 0) out << u':' << *port;
        out << u'/';
        if (path)
            for (size_t i = 0; i < path->inarray; ++i) {
                if (i) out << u'/';
                if (const StrStore* segment = path->at_Fast(i)) out << *segment;
            }
    } else if (schemeData) {
        out << *schemeData;
    }
    if (!(flags & 2) && query) out << u'?' << *query;
    if (!(flags & 1) && fragment) out << u'#' << *fragment;
    return out;
}

bool KyURL::serialize(StrStore& out, const KyStuff::StringBase& text)
{
    KyURL url;
    if (!url.parse(text.c_str(), nullptr)) return false;
    unsigned int outFlags = 0;
    url.serialize(out, 0, &outFlags);
    return !(outFlags & 1);
}

// ---- absolute URLs ----

bool KyURL::isAbsolute(const KyStuff::StringBase& text)
{
    if (text.length == 0 || !KyWide::isAsciiAlpha(text.buffer[0])) return false;
    for (const RelativeScheme* row = relativeSchemes; row->length; ++row)
        if (text.length > row->length && text.buffer[row->length] == u':'
            && KyWide::nicmp(text.buffer, row->name, row->length) == 0)
            return true;
    return false;
}

// ---- file URLs ----

bool KyURL::createPathFromUrl(StrStore& text)
{
    std::u16string converted;
    if (!pathFromFileUrl(converted, text.c_str(), text.length) || converted.size() >= MaxConvertedLength) return false;
    text.setStringAndStringLength(converted.c_str(), static_cast<long long>(converted.size()));
    return true;
}

bool KyURL::createUrlFromPath(StrStore& out, const char16_t* path)
{
    if (urlCreateFromPathW(out, path) < 0 || out.length >= MaxConvertedLength) {
        out.reset();
        return false;
    }
    return true;
}

// ---- web addresses in text ----

long long KyURL::getLinkStartIndex(const KyStuff::StringBase& text, unsigned long long from, const char16_t*& last)
{
    if (!text.buffer || from >= text.length) return -1;
    const char16_t* const s = text.buffer;
    const size_t length = text.length;
    const long long start = findWebAddress(s, length, static_cast<size_t>(from));
    if (start < 0) return -1;

    bool hashSeen = false;
    size_t pos = static_cast<size_t>(start) + 7;
    while (pos < length) {
        const char16_t c = s[pos];
        if (KyWide::isAsciiAlnum(c)) {
            ++pos;
        } else if (c == u'#') {
            if (hashSeen) break;
            hashSeen = true;
            ++pos;
        } else if (c == u'%') {
            if (pos + 2 >= length || KyWide::hexValue(s[pos + 1]) < 0 || KyWide::hexValue(s[pos + 2]) < 0) break;
            pos += 3;
        } else if (KyWide::isHighSurrogate(c) && pos + 1 < length && KyWide::isLowSurrogate(s[pos + 1])) {
            const unsigned int cp = 0x10000u + ((static_cast<unsigned>(c) - 0xD800u) << 10)
                + (static_cast<unsigned>(s[pos + 1]) - 0xDC00u);
            if (!isURLcodepointAux(cp)) break;
            pos += 2;
        } else if (isURLcodepointAux(c)) {
            ++pos;
        } else {
            break;
        }
    }
    last = s + pos - 1;
    switch (*last) {
    case u')': case u',': case u'.': case u':': case u';':
        --last;
        break;
    default:
        break;
    }
    return start;
}

bool KyURL::isLinkable(const char16_t* address)
{
    if (address && address[0] == u'/') return true;
    KyURL url;
    if (!address || !url.parse(address, nullptr)) return false;
    // The parser keeps a port as its digits, leading zeros taken off.
    constexpr unsigned long PortMost = 65535;
    unsigned long port = 0;
    for (size_t i = 0; url.port && i < url.port->length && port <= PortMost; ++i)
        port = port * 10 + static_cast<unsigned long>(url.port->buffer[i] - u'0');
    return port <= PortMost;
}

void KyURL::linkLinksEx(StrStore& text, unsigned int flags)
{
    const bool plain = flags & 4;
    const char16_t* last = nullptr;
    long long start = -1;
    if (text.buffer && text.length >= 4 && KyStuff::getStringStartIndexNoCase(text.buffer, u"http") >= 0)
        start = getLinkStartIndex(text, 0, last);
    if (start < 0 && !plain) return;

    // Flag 1 asked for an escaped address; the address and its text are now always escaped.
    StrStore result(0, text.length + 512);
    const char16_t* const s = text.c_str();
    const char16_t* const end = s + text.length;
    auto appendOutside = [&](size_t from, size_t to) {
        if (plain)
            appendHtmlEscaped(result, s + from, to - from, end, true);
        else
            result.append(s + from, static_cast<long long>(to) - static_cast<long long>(from));
    };
    size_t copied = 0;
    while (start >= 0) {
        const char16_t* link = s + start;
        const size_t linkLength = static_cast<size_t>(last - link) + 1;
        const std::u16string_view whole(link, linkLength);
        if (!KyWide::sameNoCase(whole, u"http://") && !KyWide::sameNoCase(whole, u"https://")
            && isLinkable(std::u16string(whole).c_str())) {
            appendOutside(copied, static_cast<size_t>(start));
            result << u"<a href=\"";
            appendHtmlEscaped(result, link, linkLength, end, plain);
            result << u'"';
            if (flags & 2) result << u" title=\"Opens in new window\" target=\"_blank\"";
            result << u'>';
            appendHtmlEscaped(result, link, linkLength, end, plain);
            result << u"</a>";
            copied = static_cast<size_t>(start) + linkLength;
        }
        start = getLinkStartIndex(text, static_cast<size_t>(start) + linkLength, last);
    }
    if (copied == 0 && !plain) return;
    appendOutside(copied, text.length);
    text = std::move(result);
}
