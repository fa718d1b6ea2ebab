// KyURL: the system's URL record and parser, and KyIPv6Address, the IPv6 address of its hosts.
//
// parse() turns a URL text, optionally resolved against a base record, into its parts and records
// every problem it meets as a readable message in `errors` (each with ErrorStore2::TextOnly, so they
// print joined by "; "). The parser is a character-by-character state machine in the style of the
// WHATWG basic URL parser with a relative flag, a scheme-data state and a relative-scheme list
// (http, https, ftp, file, gopher, ws, wss). Recoverable problems set FlagParseError (and
// FlagSpaceError for spaces) and parsing goes on; only a missing base, a bad host or a bad port
// character make parse() answer false.
//
// Every text part is an owned StrStore pointer; null (absent) differs from an empty text. The scheme
// is interned in a process-wide pool and never owned by the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ErrorStore2.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"
#include "StringBase.h"

class KyIPv6Address {
public:
    // Each holds one 16-bit value, most significant piece first.
    uint32_t pieces[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    // Parses an address written without brackets (an IPv4 tail is allowed). Messages go to
    // *errors (created on the first one); a null errors records nothing.
    static bool parse(KyIPv6Address& address, const char16_t* text, ErrorStore2** errors);
    // Empties out and writes the compressed form (RFC 5952); IPv6Brackets encloses it in "[" and "]".
    static constexpr unsigned int IPv6Brackets = 0x1;
    static void serialize(StrStore& out, const KyIPv6Address& address, unsigned int flags);
    // Parses text (no messages) and serialises it; out is emptied when it does not parse.
    static void serialize(StrStore& out, const char16_t* text, unsigned int flags);
};

class KyURL {
public:
    // ---- flags ----
    static constexpr uint32_t FlagRelative = 0x01;      // the scheme is in the relative-scheme table
    static constexpr uint32_t FlagAt = 0x02;            // an "@" was met in the authority
    static constexpr uint32_t FlagInBrackets = 0x04;    // inside "[" ... "]" while reading a host
    static constexpr uint32_t FlagUpperScheme = 0x10;   // the scheme was written with upper case
    static constexpr uint32_t FlagParseError = 0x20;    // a recoverable error was recorded
    static constexpr uint32_t FlagSpaceError = 0x40;    // a space that must be encoded (with 0x20)

    // ---- parts, in this order ----
    uint32_t flags = 0;
    ErrorStore2* errors = nullptr;            // created on the first message
    StrStore* host = nullptr;                 // ASCII form of a domain, or "[...]" compressed IPv6
    StrStore* hostLower = nullptr;            // == host unless host has upper case: then an own copy
    KyStuff::String* port = nullptr;          // digits without leading zeros; absent/empty = default
    StrStore* schemeData = nullptr;           // after "scheme:" of a scheme that is not relative
    StrStore* username = nullptr;             // percent-encoded
    const StrStore* scheme = nullptr;         // lower case, pooled, not owned
    StrStore* fragment = nullptr;             // after "#", without it
    StrStore* password = nullptr;             // percent-encoded; present once ":" met in credentials
    StrStore* query = nullptr;                // after "?", without it
    PointerArrayManagerT<StrStore>* path = nullptr;   // owning; segments without "/"

    KyURL() = default;
    KyURL(const KyURL&) = delete;
    KyURL& operator=(const KyURL&) = delete;
    ~KyURL();

    // One row of the relative-scheme table; an empty name ends it.
    struct RelativeScheme {
        const char16_t* name;
        size_t length;
        const char16_t* defaultPort;   // null: none
    };
    static const RelativeScheme relativeSchemes[8];

    // ---- parsing ----
    // Resets, converts a Windows path ("C:\..." or "\\server\...") to a file URL, then parses.
    // False for a null text or a failed parse. A base holding any error is not used.
    bool parse(const char16_t* text, const KyURL* base);
    // An address a page may write as a live link: a path, or a URL read whole with a port a
    // connection can have (a report page that links "http://127.0.0.1:99999/" is itself invalid).
    static bool isLinkable(const char16_t* address);
    // The state machine: true = parsed (recoverable errors may be recorded), false = failure with
    // the reason in errors.
    bool parse_Main(const char16_t* text, const KyURL* base);
    // Frees fragment, errors, password, query and the path segments (keeping the array), empties
    // host, port, scheme data and user name (keeping their objects), makes hostLower host again,
    // forgets the scheme and clears the flags.
    void reset();

    bool isRelativeScheme() const;
    // The default port of the scheme, or null (no scheme, "file", or not in the table).
    const char16_t* getDefaultPort() const;

    // The non-alphanumeric URL code points ("!", "$", "&" ... "~", U+00A0 and up without the
    // non-characters and surrogates). Takes a whole code point: a surrogate unit is never one.
    static bool isURLcodepointAux(unsigned int c);
    // Appends c unchanged or percent-encoded as UTF-8 by the set of mode (0 default set, 1 simple
    // set; both encode "~"). c is a code point: one beyond U+FFFF is written as four bytes; a lone
    // surrogate is written as U+FFFD's bytes. A NUL is never appended.
    static void appendPercentEncoded(unsigned int c, StrStore& out, unsigned int mode);

    // ---- setting parts ----
    void appendPath(const char16_t* segment);
    void appendPath(const KyStuff::StringBase& segment);
    // Null deletes path and its segments; else path becomes a deep copy of source.
    void setPath(const PointerArrayManagerT<StrStore>* source);
    // Null deletes host and a separate hostLower; else copies into host and recomputes hostLower.
    void setHost(const KyStuff::StringBase* text);
    void setHostLowercase();
    void setPort(const KyStuff::StringBase& text);
    // Null deletes query; else copies into it.
    void setQuery(const KyStuff::StringBase* text);
    // Ignored for a null or empty text. kind bits 1 or 2 set FlagParseError, bit 4 sets
    // FlagParseError | FlagSpaceError.
    void addParseError(const char16_t* text, unsigned int kind);
    void shrink_to_fit();
    // Empties the scheme pool; no record may use its scheme afterwards.
    static void exiting();

    // ---- hosts ----
    // Host parsing: bracketed IPv6 (stored compressed in brackets) or a domain, percent-decoded
    // and converted to its ASCII form. out is emptied first and holds the host on success.
    static bool parse_host(StrStore& out, const char16_t* input, ErrorStore2** errors);
    // Without HostAppend out is emptied first. A host text that parses as IPv6 is written as "[", its
    // compressed form and "]"; any other host unchanged; a null host adds nothing.
    static constexpr unsigned int HostAppend = 0x1;
    static void serialize_host(StrStore& out, const KyStuff::StringBase* host, unsigned int flags);
    static bool domainToASCII(StrStore& out, const char16_t* domain, ErrorStore2** errors);

    // Stand-in for the platform's path-to-URL conversion: a Windows drive path ("C:\a b\f.htm" ->
    // "file:///C:/a%20b/f.htm"), a UNC path ("\\srv\share\f" -> "file://srv/share/f") or a POSIX
    // path ("/home/a b" -> "file:///home/a%20b"; a "\" there is part of a name: "%5C"). A byte of
    // a file name that is not UTF-8 (KyPath's escaped unit) becomes that byte percent-encoded.
    // Returns 0 (converted), 1 (text already a URL, copied unchanged) or -1 (not a path: out
    // emptied).
    static int urlCreateFromPathW(StrStore& out, const char16_t* path);

    // ---- serialisation, file URLs and web-address links ----
    static constexpr unsigned int SerializeNoFragment = 0x1;
    static constexpr unsigned int SerializeNoQuery = 0x2;
    static constexpr unsigned int SerializeHostAsWritten = 0x4;   // not hostLower
    StrStore& serialize(StrStore& out, unsigned int flags, unsigned int* outFlags) const;
    static bool serialize(StrStore& out, const KyStuff::StringBase& text);
    static bool isAbsolute(const KyStuff::StringBase& text);
    // A POSIX path's escaped bytes that are not UTF-8 come back as KyPath's escaped units.
    static bool createPathFromUrl(StrStore& text);
    static bool createUrlFromPath(StrStore& out, const char16_t* path);
    static long long getLinkStartIndex(const KyStuff::StringBase& text, unsigned long long from,
                                       const char16_t*& last);
    // Wraps every web address of text in an HTML link, the address escaped in the link and its
    // text. LinksNewWindow: the links open in a new window; LinksPlainText: text is plain text, the
    // rest is escaped too (quotes included, references as well), so that an address is found before
    // any escaping.
    static constexpr unsigned int LinksNewWindow = 0x2;
    static constexpr unsigned int LinksPlainText = 0x4;
    static void linkLinksEx(StrStore& text, unsigned int flags);

private:
    // Adds a message with ErrorStore2::TextOnly and sets bits of flags.
    void addMessage(const char16_t* text, uint32_t setFlags);
    // Copies host, port, path (and query with withQuery) from base; every absent part of base
    // becomes absent here.
    void copyFromBase(const KyURL& base, bool withPath, bool withQuery);
    void freeHostLower();
};
