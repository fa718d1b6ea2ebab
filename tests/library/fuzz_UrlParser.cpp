// libFuzzer target for the URL parser and its host parsers. An input whose first byte is 0x01 is
// read as raw UTF-16 units (so lone surrogates reach the parser), any other input as UTF-8. The
// text is parsed alone, against a fixed base and against its own first result, and the parts are
// checked for what the parser promises. Built by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KyURL.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

void require(bool condition)
{
    if (!condition) __builtin_trap();
}

// Every stored part is percent-encoded ASCII; spaces survive only in the simple set's parts.
void checkAscii(const StrStore* part, bool spacesAllowed)
{
    if (!part) return;
    for (size_t i = 0; i < part->length; ++i) {
        const char16_t c = part->buffer[i];
        require(c >= 0x20 && c < 0x7F);
        require(spacesAllowed || c != u' ');
    }
}

// A host is ASCII without the characters that would end it; the IDNA layer may leave controls in.
void checkHost(const StrStore* host)
{
    if (!host) return;
    for (size_t i = 0; i < host->length; ++i) {
        const char16_t c = host->buffer[i];
        require(c != 0 && c < 0x80 && c != u' ' && c != u'#' && c != u'%' && c != u'/' && c != u'?' && c != u'@'
                && c != u'\\');
    }
}

void checkRecord(const KyURL& url, bool ok)
{
    if (url.flags & KyURL::FlagSpaceError) require(url.flags & KyURL::FlagParseError);
    if (url.flags & KyURL::FlagParseError) require(url.errors && url.errors->hasError());
    if (!ok) require(url.errors && url.errors->hasError());
    if (url.hostLower != url.host) require(url.host && url.hostLower && !url.hostLower->containsUpper());
    checkHost(url.host);
    checkAscii(url.username, false);
    checkAscii(url.password, false);
    checkAscii(url.query, false);
    checkAscii(url.schemeData, true);
    checkAscii(url.fragment, true);
    if (url.port)
        for (size_t i = 0; i < url.port->length; ++i) require(url.port->buffer[i] >= u'0' && url.port->buffer[i] <= u'9');
    if (url.path)
        for (size_t i = 0; i < url.path->inarray; ++i) checkAscii(url.path->at(i), false);
    if (ok && url.host && url.host->length && url.host->buffer[0] == u'[') {
        // A bracketed host is stored compressed: serialising it again changes nothing.
        StrStore inner, again;
        inner.setStringAndStringLength(url.host->buffer + 1, static_cast<long long>(url.host->length - 2));
        KyIPv6Address::serialize(again, inner.c_str(), 1);
        require(again.length == url.host->length
                && KyWide::ncmp(again.buffer, url.host->buffer, url.host->length) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192) return 0;
    std::u16string text;
    if (size && data[0] == 0x01) {
        for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        text = KyWide::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    // The parser reads up to the first NUL, as its callers pass it.
    text = text.substr(0, text.find(u'\0'));

    KyURL alone;
    const bool ok = alone.parse(text.c_str(), nullptr);
    checkRecord(alone, ok);

    KyURL base;
    require(base.parse(u"http://u:p@a.example:81/b/c?x#y", nullptr));
    KyURL resolved;
    checkRecord(resolved, resolved.parse(text.c_str(), &base));

    KyURL again;
    checkRecord(again, again.parse(text.c_str(), &alone));
    // A record reused for a second parse holds nothing of the first.
    checkRecord(alone, alone.parse(u"file:x", &resolved));

    StrStore host;
    ErrorStore2* errors = nullptr;
    if (KyURL::parse_host(host, text.c_str(), &errors)) checkHost(&host);
    delete errors;
    KyIPv6Address address;
    if (KyIPv6Address::parse(address, text.c_str(), nullptr)) {
        StrStore out;
        KyIPv6Address::serialize(out, address, 0);
        KyIPv6Address back;
        require(KyIPv6Address::parse(back, out.c_str(), nullptr));
        for (int i = 0; i < 8; ++i) require(back.pieces[i] == address.pieces[i] && address.pieces[i] <= 0xFFFF);
    }
    return 0;
}
