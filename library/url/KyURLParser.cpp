// The URL record and its parser: a character-by-character state machine that resolves against a
// base record and records every problem as a readable message.
#include "KyURL.h"

#include <cstring>
#include <string>

#include "KyPath.h"
#include "KyWide.h"
#include "StringArrayStoreEx.h"

namespace {

// Scheme names are interned here for the whole process; records point into it.
StringArrayStoreEx& schemePool()
{
    // Built on first use. Records hold plain pointers to the names in it and do not own them,
    // which is why neither the destructor nor reset() deletes scheme.
    static StringArrayStoreEx pool;
    return pool;
}

const StrStore* pooledScheme(const KyStuff::StringBase& name)
{
    return schemePool().getOrAdd(name);
}

bool isTabOrNewline(char16_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D;
}

// The terminator counts as an end, so the states that use this test finish their part in the same
// branch at the end of the text as at a delimiter.
bool isPathEnd(char16_t c)
{
    return c == 0 || c == u'/' || c == u'\\' || c == u'?' || c == u'#';
}

// "%" not followed by two hexadecimal digits; at points at the "%".
bool isBadEscape(const char16_t* at)
{
    // For a "%" at the very end at[1] is the terminator, which is no hexadecimal digit, so at[2]
    // beyond it is not read.
    return !(KyWide::isXDigit(at[1]) && KyWide::isXDigit(at[2]));
}

// The code point at text[pos]: a surrogate pair is combined (units = 2); a lone surrogate is
// returned as its unit value.
unsigned int codePointAt(const char16_t* text, size_t pos, size_t& units)
{
    const char16_t c = text[pos];
    // Reading one unit ahead stays inside the text, because a high surrogate is not the
    // terminator. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (KyWide::isHighSurrogate(c) && KyWide::isLowSurrogate(text[pos + 1])) {
        units = 2;
        return 0x10000u + ((static_cast<unsigned>(c) - 0xD800u) << 10) + (static_cast<unsigned>(text[pos + 1]) - 0xDC00u);
    }
    units = 1;
    return c;
}

// "%" is not accepted here. The parser tests it separately, since it is valid only at the head of
// an escape.
bool isURLCodePoint(unsigned int c)
{
    return (c < 0x80 && (KyWide::isAsciiAlpha(static_cast<char16_t>(c)) || KyWide::isDigit(static_cast<char16_t>(c))))
        || KyURL::isURLcodepointAux(c);
}

// The comparison is case-sensitive, which suits scheme names because the parser lower-cases them
// before interning. A null text equals nothing, not even an empty one.
bool equalsText(const KyStuff::StringBase* text, const char16_t* what, size_t whatLength)
{
    return text && text->length == whatLength && (whatLength == 0 || KyWide::ncmp(text->buffer, what, whatLength) == 0);
}

bool isFileScheme(const StrStore* scheme)
{
    return equalsText(scheme, u"file", 4);
}

size_t utf8Encode(unsigned int c, unsigned char* out)
{
    // A lone surrogate has no UTF-8 form: it is written as the replacement character.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    return KyWide::codePointToUtf8(c, out);
}

void setEmpty(StrStore*& part)
{
    if (part) part->reset();
    else part = new StrStore();
}

// Messages that a parse run reports at most once.
struct ReportedOnce {
    // One set lives for one run of parse_Main. Bad "%" sequences have no field here, so they are
    // passed to addMessage at each occurrence.
    bool schemeDataLess = false;
    bool schemeDataGreater = false;
    bool schemeDataSpace = false;
    bool schemeDataOther = false;
    bool pathSpace = false;
    bool querySpace = false;
    bool queryOther = false;
    bool fragmentNewline = false;
    bool fragmentOther = false;
};

enum class State {
    SchemeStart,
    Scheme,
    SchemeData,
    NoScheme,
    RelativeOrAuthority,
    Relative,
    RelativeSlash,
    AuthorityFirstSlash,
    AuthoritySecondSlash,
    AuthorityIgnoreSlashes,
    Authority,
    Host,
    FileHost,
    Port,
    RelativePathStart,
    RelativePath,
    Query,
    Fragment,
};

}  // namespace

// ---- StrStore helpers ----

void StrStore::append_Byte_PercentEncode(unsigned char byte)
{
    // Upper-case digits: byte 0x2F is written as "%2F".
    static const char16_t hex[] = u"0123456789ABCDEF";
    const char16_t escape[3] = {u'%', hex[byte >> 4], hex[byte & 0xF]};
    append(escape, 3);
}

StrStore* StrStore::copyStrStoreW(const StrStore* source)
{
    // The copy belongs to the caller, and a null source gives null, so an absent part stays
    // absent.
    return source ? new StrStore(*source) : nullptr;
}

// ---- the relative-scheme table ----

const KyURL::RelativeScheme KyURL::relativeSchemes[8] = {
    {u"http", 4, u"80"}, {u"https", 5, u"443"}, {u"ftp", 3, u"21"},  {u"file", 4, nullptr},
    {u"gopher", 6, u"70"}, {u"ws", 2, u"80"},  {u"wss", 3, u"443"}, {u"", 0, nullptr},
};

// The table ends with a row of length 0, where the loops here and in getDefaultPort() stop. A new
// scheme has to go before that row, and the array size has to grow with it.
bool KyURL::isRelativeScheme() const
{
    if (!scheme || scheme->length == 0) return false;
    for (const RelativeScheme* row = relativeSchemes; row->length; ++row)
        if (equalsText(scheme, row->name, row->length)) return true;
    return false;
}

// Null means either that the scheme is not in the table or, as for "file", that its row has no
// port. Callers that need to tell these apart have to ask isRelativeScheme().
const char16_t* KyURL::getDefaultPort() const
{
    if (!scheme) return nullptr;
    for (const RelativeScheme* row = relativeSchemes; row->length; ++row)
        if (equalsText(scheme, row->name, row->length)) return row->defaultPort;
    return nullptr;
}

// Covers the ASCII punctuation and everything beyond ASCII; letters and digits are tested by
// isURLCodePoint().
bool KyURL::isURLcodepointAux(unsigned int c)
{
    switch (c) {
    case u'!': case u'$': case u'&': case u'\'': case u'(': case u')': case u'*': case u'+': case u',':
    case u'-': case u'.': case u'/': case u':': case u';': case u'=': case u'?': case u'@': case u'_':
    case u'~':
        return true;
    default:
        break;
    }
    if (c < 0xA0) return false;
    // The gaps in these ranges are the surrogates D800 to DFFF and the non-characters FDD0 to
    // FDEF, FFFE and FFFF.
    if (c <= 0xFFFF) return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
    if (c > 0x10FFFF) return false;
    // Every supplementary plane up to its last two non-characters; plane 14 starts at U+E1000.
    if ((c & 0xFFFF) > 0xFFFD) return false;
    return !(c >= 0xE0000 && c < 0xE1000);
}

// Mode 1 serves scheme data and fragments and leaves spaces and quotes as they are; the other mode
// serves user names, passwords and path segments and escapes them, along with "#", "<", ">", "?"
// and "`". Both keep "%", so an escape already in the text is not escaped twice: "%20" stays
// "%20".
void KyURL::appendPercentEncoded(unsigned int c, StrStore& out, unsigned int mode)
{
    if (c == 0) return;
    bool keep;
    if (mode == 1) {
        keep = c >= 0x20 && c <= 0x7D;
    } else {
        keep = c == 0x21 || (c >= 0x24 && c <= 0x3B) || c == 0x3D || (c >= 0x40 && c <= 0x5F)
            || (c >= 0x61 && c <= 0x7D);
    }
    if (keep) {
        out << static_cast<char16_t>(c);
        return;
    }
    // One escape is written for each UTF-8 byte, so U+00E9 becomes "%C3%A9".
    unsigned char bytes[4];
    const size_t count = utf8Encode(c, bytes);
    for (size_t i = 0; i < count; ++i) out.append_Byte_PercentEncode(bytes[i]);
}

// ---- life cycle and setters ----

KyURL::~KyURL()
{
    // This goes first because it compares hostLower with host, and the two may be the same object.
    freeHostLower();
    delete errors;
    delete host;
    delete port;
    delete schemeData;
    delete username;
    delete fragment;
    delete password;
    delete query;
    delete path;
}

// hostLower either points at host itself or owns a separate lower-cased copy, and only the copy
// may be deleted here. Code that replaces or deletes host has to deal with this pointer as well.
void KyURL::freeHostLower()
{
    if (hostLower != host) delete hostLower;
    hostLower = nullptr;
}

void KyURL::reset()
{
    // Fragment, password and query are deleted because null has a meaning for them. The authority
    // state, for one, takes a null password as the sign that no ":" has been seen yet.
    delete fragment;
    fragment = nullptr;
    delete errors;
    errors = nullptr;
    delete password;
    password = nullptr;
    delete query;
    query = nullptr;
    // These objects are emptied but kept, so a record that parses many URLs can use them again.
    if (path) path->clear();
    if (host) host->reset();
    if (port) port->setStringAndStringLength(u"", 0);
    if (schemeData) schemeData->reset();
    if (username) username->reset();
    freeHostLower();
    // Restores the rule that hostLower is host when there is nothing to lower-case; both may be
    // null.
    hostLower = host;
    scheme = nullptr;
    flags = 0;
}

void KyURL::appendPath(const char16_t* segment)
{
    if (!path) path = new PointerArrayManagerT<StrStore>(true);
    // A null segment is added as an empty one.
    path->add(new StrStore(segment ? segment : u"", StrStore::FlagExactCapacity));
}

void KyURL::appendPath(const KyStuff::StringBase& segment)
{
    if (!path) path = new PointerArrayManagerT<StrStore>(true);
    // The path gets a copy of its own, so the parser can pass its working buffer and clear it
    // straight afterwards.
    auto* copy = new StrStore(0, segment.length + 1);
    copy->setStringAndStringLength(segment.c_str(), static_cast<long long>(segment.length));
    path->add(copy);
}

void KyURL::setPath(const PointerArrayManagerT<StrStore>* source)
{
    // Without this test clear() would empty the very list about to be copied.
    if (source == path) return;
    if (!source) {
        delete path;
        path = nullptr;
        return;
    }
    if (!path) path = new PointerArrayManagerT<StrStore>(true);
    else path->clear();
    path->reserve(source->inarray);
    // The segments are copied one by one, so the two records share no strings. A null entry stays
    // null.
    for (size_t i = 0; i < source->inarray; ++i) path->add(StrStore::copyStrStoreW(source->at_Fast(i)));
}

void KyURL::setHost(const KyStuff::StringBase* text)
{
    if (!text) {
        // As in the destructor, the lower-case copy is dealt with while host is still there to
        // compare with.
        freeHostLower();
        delete host;
        host = nullptr;
        return;
    }
    // The text is already in place, so only the lower-case form needs to be brought up to date.
    if (text == host) {
        setHostLowercase();
        return;
    }
    if (!host) host = new StrStore(0, text->length + 1);
    host->setStringAndStringLength(text->c_str(), static_cast<long long>(text->length));
    setHostLowercase();
}

// Has to run after any change to the text of host, or hostLower would keep the old name. A host
// without capitals shares one object; "Example.com" gets a second one holding "example.com".
void KyURL::setHostLowercase()
{
    freeHostLower();
    if (host && host->containsUpper()) {
        hostLower = new StrStore(*host);
        KyWide::lowerInPlace(hostLower->buffer, hostLower->length);
    } else {
        hostLower = host;
    }
}

// Takes a reference, so it can empty the port but not remove it. copyFromBase() deletes the object
// itself when the base has no port.
void KyURL::setPort(const KyStuff::StringBase& text)
{
    if (&text == port) return;
    if (!port) port = new KyStuff::String();
    port->setStringAndStringLength(text.c_str(), static_cast<long long>(text.length));
}

void KyURL::setQuery(const KyStuff::StringBase* text)
{
    if (text == query) return;
    // A null text removes the query, while an empty text leaves a query that is present and empty.
    if (!text) {
        delete query;
        query = nullptr;
        return;
    }
    if (!query) query = new StrStore(0, text->length + 1);
    query->setStringAndStringLength(text->c_str(), static_cast<long long>(text->length));
}

void KyURL::addParseError(const char16_t* text, unsigned int kind)
{
    // Empty text is ignored together with its kind, so no flag is set without a message.
    if (!text || !*text) return;
    ErrorStore2::add(&errors, text);
    // Bits 1 and 2 mark a parse error, and bit 4 marks a space error as well. A kind with none of
    // these bits records the message only.
    if (kind & 0x3) flags |= FlagParseError;
    if (kind & 0x4) flags |= FlagParseError | FlagSpaceError;
}

// The parser passes 0 for notes that should not set a flag, such as a missing "//". The message is
// stored all the same, and parse() looks at stored messages when it decides whether a record can
// serve as a base.
void KyURL::addMessage(const char16_t* text, uint32_t setFlags)
{
    ErrorStore2::add(&errors, text);
    flags |= setFlags;
}

void KyURL::shrink_to_fit()
{
    for (StrStore* part : {host, schemeData, username, fragment, password, query})
        if (part) part->shrink_to_fit2();
    // A shared hostLower was already handled as host in the loop above.
    if (hostLower && hostLower != host) hostLower->shrink_to_fit2();
    if (port) port->shrink_to_fit2();
    if (path) {
        for (size_t i = 0; i < path->inarray; ++i)
            if (StrStore* segment = path->at_Fast(i)) segment->shrink_to_fit2();
        path->shrinkArrayLength();
    }
}

// Scheme pointers taken from the pool before this call must not be relied on after it, so it
// belongs after the last use of any record.
void KyURL::exiting()
{
    schemePool().reset_Full();
}

// Host and port are copied in every case, including their absence. User name, password and
// fragment are not taken over, and the scheme is left to the caller.
void KyURL::copyFromBase(const KyURL& base, bool withPath, bool withQuery)
{
    setHost(base.host);
    if (base.port) {
        setPort(*base.port);
    } else {
        delete port;
        port = nullptr;
    }
    if (withPath) setPath(base.path);
    if (withQuery) setQuery(base.query);
}

// ---- Windows paths ----

int KyURL::urlCreateFromPathW(StrStore& out, const char16_t* path)
{
    // Returns 0 after a conversion, 1 when the text already was a URL and is copied as it is, and
    // -1, with out empty, when it is neither.
    out.reset();
    if (!path || !*path) return -1;

    // Already a URL: a scheme of two or more characters and ":".
    if (KyWide::isAsciiAlpha(path[0])) {
        size_t i = 1;
        while (KyWide::isAsciiAlnum(path[i]) || path[i] == u'+' || path[i] == u'-' || path[i] == u'.')
            ++i;
        // Requiring two characters keeps the drive letter of "C:\a" from passing as a scheme.
        if (i >= 2 && path[i] == u':') {
            out.setString(path);
            return 1;
        }
    }

    const char16_t* rest;
    // In a POSIX path "\\" is part of a name, not a separator.
    const bool posix = path[0] == u'/';
    if (KyWide::isAsciiAlpha(path[0]) && path[1] == u':') {
        out << u"file:///";
        rest = path;
    } else if (path[0] == u'\\' && path[1] == u'\\') {
        out << u"file://";
        rest = path + 2;
    } else if (path[0] == u'/') {
        out << u"file://";
        rest = path;
    } else {
        return -1;
    }

    for (const char16_t* p = rest; *p; ++p) {
        const char16_t c = *p;
        // After this test a backslash can only come from a POSIX path, and it is escaped below as
        // "%5C" so that the URL parser does not read it as a separator.
        if (c == u'\\' && !posix) {
            out << u'/';
        } else if (KyPath::escapedByte(c) >= 0) {
            // A byte of a name that is not UTF-8 stands in the URL as itself, escaped.
            out.append_Byte_PercentEncode(static_cast<unsigned char>(KyPath::escapedByte(c)));
        } else if (c == u'\\' || c < 0x21 || c == 0x7F || c == u'"' || c == u'#' || c == u'%' || c == u'<' || c == u'>'
                   || c == u'?' || c == u'`' || c == u'{' || c == u'}') {
            // The characters that get here are below 0x80, so the cast loses nothing. "%" is among
            // them because a file name is literal text: "a%41" has to become "a%2541", or it would
            // later decode to "aA".
            out.append_Byte_PercentEncode(static_cast<unsigned char>(c));
        } else {
            // Characters beyond ASCII pass unchanged; when parse() goes on with the result,
            // parse_Main escapes them.
            out << c;
        }
    }
    return 0;
}

// ---- parsing ----

bool KyURL::parse(const char16_t* text, const KyURL* base)
{
    reset();
    if (!text) return false;
    // A base with any recorded problem is not trusted for resolution; a record cannot resolve
    // against itself because resetting it has just emptied it.
    if (base && ((base->errors && base->errors->hasError()) || base == this)) base = nullptr;

    // A drive letter counts as a path only if a backslash occurs somewhere, so "c:/x" is parsed as
    // a URL with the scheme "c". Testing text[0] first keeps text[1] within the string.
    const bool windowsPath = (text[0] != 0 && text[1] == u':' && KyWide::chr(text, u'\\'))
        || (text[0] == u'\\' && text[1] == u'\\');
    if (windowsPath) {
        StrStore converted;
        // If the text is no path after all, as with "1:\x", the original goes to the parser below.
        if (urlCreateFromPathW(converted, text) >= 0) return parse_Main(converted.c_str(), base);
    }
    return parse_Main(text, base);
}

bool KyURL::parse_Main(const char16_t* text, const KyURL* base)
{
    if (!text) return false;
    // For data URLs only the scheme is recorded. The content is neither checked nor stored, which
    // spares a walk through what can be a very long text.
    if (KyWide::nicmp(text, u"data:", 5) == 0) {
        scheme = pooledScheme(StrStore(u"data"));
        return true;
    }

    // Holds the part being read. A state that completes a part stores it and clears the buffer,
    // except for a drive letter, which FileHost leaves in it for RelativePath.
    StrStore buffer(0, size_t{128});
    ReportedOnce once;
    State state = State::SchemeStart;
    // Signed because a state hands its character on by stepping back: at the first character pos
    // becomes -1 until the increment at the foot of the loop.
    long long pos = 0;

    // Fail with a message (it never sets flags of its own).
    auto failWith = [this](const char16_t* message, uint32_t setFlags) {
        addMessage(message, setFlags);
        return false;
    };
    // The host is parsed into a temporary, so a failure leaves the record's host alone.
    // setHostLowercase() is needed because the text changes here without going through setHost().
    auto parseHostInto = [this, &buffer]() {
        StrStore parsed;
        if (!parse_host(parsed, buffer.c_str(), &errors)) return false;
        if (!host) host = new StrStore(std::move(parsed));
        else *host = std::move(parsed);
        setHostLowercase();
        buffer.reset();
        return true;
    };
    // Does nothing on an empty path, so ".." segments cannot climb above the root.
    auto lastSegmentRemoved = [this]() {
        if (path && path->inarray > 0) path->removePointerAtIndex(path->inarray - 1);
    };

    // Each turn reads one character. A state that steps back and then breaks makes the next state
    // see the same character; reread is for jumps where pos is already right and the end-of-text
    // test must be skipped.
    for (;;) {
        const char16_t c = text[pos];
        bool reread = false;

        switch (state) {
        case State::SchemeStart:
            if (c >= u'a' && c <= u'z') {
                buffer << c;
                state = State::Scheme;
            } else if (c >= u'A' && c <= u'Z') {
                buffer << static_cast<char16_t>(c + 0x20);
                flags |= FlagUpperScheme;
                state = State::Scheme;
            } else {
                state = State::NoScheme;
                --pos;
            }
            break;

        case State::Scheme:
            // Digits are not accepted, so "h2:x" is treated as a reference without a scheme.
            if (KyWide::isAsciiAlpha(c) || c == u'+' || c == u'-' || c == u'.') {
                if (c >= u'A' && c <= u'Z') {
                    buffer << static_cast<char16_t>(c + 0x20);
                    flags |= FlagUpperScheme;
                } else {
                    buffer << c;
                }
            } else if (c == u':') {
                scheme = pooledScheme(buffer);
                buffer.reset();
                if (isRelativeScheme()) flags |= FlagRelative;
                // The order matters. "file:" needs no base and goes to Relative first; "http:a"
                // against an http base may be relative; any other scheme of the table needs an
                // authority; the rest, such as "mailto:", is taken as scheme data.
                if (isFileScheme(scheme)) state = State::Relative;
                else if (base && (flags & FlagRelative) && base->scheme
                         && equalsText(base->scheme, scheme->c_str(), scheme->length))
                    state = State::RelativeOrAuthority;
                else if (flags & FlagRelative) state = State::AuthorityFirstSlash;
                else state = State::SchemeData;
            } else {
                // Not a scheme (a digit too): start again as a reference without one.
                buffer.reset();
                pos = 0;
                state = State::NoScheme;
                // The jump must also skip the end test: "page" consists of scheme letters up to
                // its terminator and would otherwise end the parse unresolved.
                reread = true;
            }
            break;

        case State::SchemeData:
            if (c == 0) break;
            if (c == u'?') {
                setEmpty(query);
                state = State::Query;
            } else if (c == u'#') {
                setEmpty(fragment);
                state = State::Fragment;
            } else {
                size_t units;
                // Decoding the whole code point keeps a surrogate pair together, so it is judged
                // and escaped as one character.
                const unsigned int cp = codePointAt(text, static_cast<size_t>(pos), units);
                if (cp != u'%' && !isURLCodePoint(cp)) {
                    if (cp == u'<' || cp == u'>') {
                        bool& reported = cp == u'<' ? once.schemeDataLess : once.schemeDataGreater;
                        if (!reported) {
                            reported = true;
                            addMessage(cp == u'<' ? u"invalid '<' character in scheme data section"
                                                  : u"invalid '>' character in scheme data section",
                                       FlagParseError);
                        }
                    } else if (cp == u' ') {
                        if (!once.schemeDataSpace) {
                            once.schemeDataSpace = true;
                            addMessage(u"invalid space character(s) in scheme data section (use %20 for a space character)",
                                       FlagParseError | FlagSpaceError);
                        }
                    } else if (!once.schemeDataOther) {
                        once.schemeDataOther = true;
                        addMessage(u"invalid character(s) in scheme data section", FlagParseError);
                    }
                }
                // A bad "%" is only reported; appendPercentEncoded() writes it as it is.
                if (cp == u'%' && isBadEscape(text + pos))
                    addMessage(u"bad '%' encoding sequence in scheme data section", FlagParseError);
                // Tabs and line breaks were reported above as other invalid characters and are
                // dropped here.
                if (!isTabOrNewline(c)) {
                    if (!schemeData) schemeData = new StrStore();
                    appendPercentEncoded(cp, *schemeData, 1);
                }
                // The loop adds one itself, so a surrogate pair moves two units in all.
                pos += static_cast<long long>(units) - 1;
            }
            break;

        case State::NoScheme:
            // Without a scheme everything depends on the base, so these failures are final. They
            // set no flag and leave only a message and the false result.
            if (!base) return failWith(u"base URL not available so can't compute URL", 0);
            if (!base->isRelativeScheme()) {
                return failWith(base->scheme && base->scheme->length
                                    ? u"base URL is not a relative scheme so can't compute URL"
                                    : u"base URL not available so can't compute URL",
                                0);
            }
            state = State::Relative;
            --pos;
            break;

        case State::RelativeOrAuthority:
            if (c == u'/' && text[pos + 1] == u'/') {
                // Together with the loop's increment this skips both slashes.
                ++pos;
                state = State::AuthorityIgnoreSlashes;
            } else {
                // "http:page" against an http base resolves like "page". The message is recorded
                // without a flag.
                addMessage(u"missing //", 0);
                state = State::Relative;
                --pos;
            }
            break;

        case State::Relative: {
            // Every row leaves this state, so its entry actions run here.
            flags |= FlagRelative;
            const bool file = isFileScheme(scheme);
            if (!file) {
                if (!base) return failWith(u"base URL not available", 0);
                // Copying the pointer is enough, because both records refer to the same pooled
                // name.
                scheme = base->scheme;
            }
            if (c == u'/' || c == u'\\') {
                if (c == u'\\') addMessage(u"invalid backslash ('\\') character (should be '/')", FlagParseError);
                state = State::RelativeSlash;
                break;
            }
            // A file URL without a base has nothing to take from one.
            if (!base) return failWith(u"base URL not available", 0);
            // Nothing follows, so the result is the base with its path and query but without its
            // fragment.
            if (c == 0) {
                copyFromBase(*base, true, true);
            } else if (c == u'?') {
                copyFromBase(*base, true, false);
                setEmpty(query);
                state = State::Query;
            } else if (c == u'#') {
                copyFromBase(*base, true, true);
                setEmpty(fragment);
                state = State::Fragment;
            } else {
                // The reference replaces the last segment of the base: "b" against "/a/c" copies
                // the segments a and c, drops c and goes on to give "/a/b". The query of the base
                // is not taken.
                copyFromBase(*base, true, false);
                lastSegmentRemoved();
                state = State::RelativePath;
                --pos;
            }
            break;
        }

        case State::RelativeSlash:
            if (c == u'/' || c == u'\\') {
                if (c == u'\\') addMessage(u"invalid backslash ('\\') character (should be '/')", FlagParseError);
                // Two slashes start a new host, as in "//other/x". For file URLs the host may be
                // empty or turn out to be a drive letter, hence the separate state.
                state = isFileScheme(scheme) ? State::FileHost : State::AuthorityIgnoreSlashes;
            } else {
                // "/x" keeps the host and port of the base and replaces its path. A file URL takes
                // nothing from the base here.
                if (!isFileScheme(scheme)) copyFromBase(*base, false, false);
                state = State::RelativePath;
                --pos;
            }
            break;

        case State::AuthorityFirstSlash:
            if (c == u'/') {
                state = State::AuthoritySecondSlash;
            } else {
                addMessage(u"missing first '/' in authority", 0);
                state = State::AuthorityIgnoreSlashes;
                --pos;
            }
            break;

        case State::AuthoritySecondSlash:
            if (c == u'/') {
                state = State::AuthorityIgnoreSlashes;
            } else {
                addMessage(u"missing second '/' in authority", 0);
                state = State::AuthorityIgnoreSlashes;
                --pos;
            }
            break;

        case State::AuthorityIgnoreSlashes:
            if (c == u'/' || c == u'\\') {
                addMessage(u"encountered bad '/' or '\\' character in authority", FlagParseError);
            } else {
                state = State::Authority;
                --pos;
            }
            break;

        case State::Authority:
            if (c == u'@') {
                // An earlier "@" turned out to belong to the user information, so it is put back
                // in escaped form. "a@b@h" first stores "a", then adds "%40b", giving the user
                // name "a%40b" and the host "h".
                if (flags & FlagAt) {
                    addMessage(u"extra '@' in authority", FlagParseError);
                    buffer.prepend(u"%40");
                }
                flags |= FlagAt;
                if (!username) username = new StrStore();
                const char16_t* b = buffer.c_str();
                for (size_t i = 0; i < buffer.length;) {
                    const char16_t u = b[i];
                    if (isTabOrNewline(u)) {
                        addMessage(u"invalid TAB, LF, or CR character in authority", FlagParseError);
                        ++i;
                        continue;
                    }
                    size_t units;
                    const unsigned int cp = codePointAt(b, i, units);
                    if (cp != u'%' && !isURLCodePoint(cp)) addMessage(u"invalid character", FlagParseError);
                    // The first ":" ends the user name. Later ones are part of the password, so
                    // "u:p:q" gives the password "p:q".
                    if (cp == u':' && !password) {
                        password = new StrStore();
                        ++i;
                        continue;
                    }
                    if (cp == u'%' && isBadEscape(b + i))
                        addMessage(u"bad '%' encoding sequence in authority", FlagParseError);
                    appendPercentEncoded(cp, password ? *password : *username, 0);
                    i += units;
                }
                buffer.reset();
            } else if (isPathEnd(c)) {
                // Read the text since the last "@" again, as the host.
                pos -= static_cast<long long>(buffer.length);
                buffer.reset();
                state = State::Host;
                reread = true;
            } else {
                buffer << c;
            }
            break;

        case State::Host:
            // Inside brackets a colon belongs to the IPv6 address, so in "[::1]:80" only the last
            // one starts the port.
            if (c == u':' && !(flags & FlagInBrackets)) {
                if (!parseHostInto()) return false;
                state = State::Port;
            } else if (isPathEnd(c)) {
                if (!parseHostInto()) return false;
                state = State::RelativePathStart;
                --pos;
            } else if (isTabOrNewline(c)) {
                addMessage(u"invalid TAB, LF, or CR character in hostname", FlagParseError);
            } else {
                if (c == u'[') flags |= FlagInBrackets;
                else if (c == u']') flags &= ~FlagInBrackets;
                buffer << c;
            }
            break;

        case State::FileHost:
            if (isPathEnd(c)) {
                --pos;
                if (buffer.length == 2 && KyWide::isAsciiAlpha(buffer.buffer[0])
                    && (buffer.buffer[1] == u':' || buffer.buffer[1] == u'|')) {
                    state = State::RelativePath;   // the drive letter becomes the first segment
                } else {
                    if (buffer.length != 0 && !parseHostInto()) return false;
                    state = State::RelativePathStart;
                }
            } else if (isTabOrNewline(c)) {
                addMessage(u"invalid TAB, LF, or CR character in file host", FlagParseError);
            } else {
                buffer << c;
            }
            break;

        case State::Port:
            if (KyWide::isDigit(c)) {
                buffer << c;
            } else if (isPathEnd(c)) {
                // Stops with one character left, so "0080" becomes "80" and "000" becomes "0".
                size_t zeros = 0;
                while (buffer.length - zeros > 1 && buffer.buffer[zeros] == u'0') ++zeros;
                if (zeros) {
                    // The ranges overlap, so memcpy would not do. The extra unit moves the
                    // terminator along.
                    std::memmove(buffer.buffer, buffer.buffer + zeros, (buffer.length - zeros + 1) * sizeof(char16_t));
                    buffer.length -= zeros;
                }
                const char16_t* defaultPort = getDefaultPort();
                if (defaultPort && KyWide::cmp(buffer.c_str(), defaultPort) == 0) buffer.reset();
                setPort(buffer);
                buffer.reset();
                state = State::RelativePathStart;
                --pos;
            } else if (isTabOrNewline(c)) {
                addMessage(u"invalid TAB, LF, or CR character in port", FlagParseError);
            } else {
                // Unlike odd characters in the path or query, one in the port stops the parse.
                return failWith(u"invalid character in port; fatal error", FlagParseError);
            }
            break;

        case State::RelativePathStart:
            if (c == u'\\')
                addMessage(u"invalid '\\' character at start of relative path (should be '/')", FlagParseError);
            if (c != u'/' && c != u'\\') --pos;
            state = State::RelativePath;
            break;

        case State::RelativePath:
            if (isPathEnd(c)) {
                if (c == u'\\')
                    addMessage(u"invalid backslash ('\\') character in path (should be '/')", FlagParseError);
                // "%2e" counts as "." in a dot segment.
                if (buffer.length && (buffer.buffer[0] == u'.' || buffer.buffer[0] == u'%')) {
                    const char16_t* b = buffer.buffer;
                    if (KyWide::icmp(b, u"%2e") == 0) buffer.setString(u".");
                    else if (KyWide::icmp(b, u".%2e") == 0 || KyWide::icmp(b, u"%2e.") == 0
                             || KyWide::icmp(b, u"%2e%2e") == 0)
                        buffer.setString(u"..");
                }
                const bool slash = c == u'/' || c == u'\\';
                if (equalsText(&buffer, u"..", 2)) {
                    // A dot segment at the end leaves an empty last segment, so that the path
                    // keeps its closing slash: "/a/b/.." becomes "/a/" and "/a/." does too.
                    lastSegmentRemoved();
                    if (!slash) appendPath(u"");
                } else if (equalsText(&buffer, u".", 1)) {
                    if (!slash) appendPath(u"");
                } else {
                    if (isFileScheme(scheme) && (!path || path->inarray == 0) && buffer.length == 2
                        && KyWide::isAsciiAlpha(buffer.buffer[0]) && buffer.buffer[1] == u'|')
                        buffer.buffer[1] = u':';
                    appendPath(buffer);
                }
                buffer.reset();
                if (c == u'?') {
                    setEmpty(query);
                    state = State::Query;
                } else if (c == u'#') {
                    setEmpty(fragment);
                    state = State::Fragment;
                }
            } else if (isTabOrNewline(c)) {
                addMessage(u"invalid TAB, LF, or CR character in path", FlagParseError);
            } else {
                size_t units;
                const unsigned int cp = codePointAt(text, static_cast<size_t>(pos), units);
                if (cp != u'%' && !isURLCodePoint(cp)) {
                    if (cp > 0x3E) {
                        addMessage(u"invalid URL character in path", FlagParseError);
                    } else if (cp == u'<' || cp == u'>') {
                        addMessage(cp == u'<' ? u"invalid '<' character in path" : u"invalid '>' character in path",
                                   FlagParseError);
                    } else if (cp == u' ') {
                        if (!once.pathSpace) {
                            once.pathSpace = true;
                            addMessage(u"invalid space character(s) in path (use %20 for a space character)",
                                       FlagParseError | FlagSpaceError);
                        }
                    } else {
                        addMessage(u"invalid URL character in path", FlagParseError);
                    }
                }
                if (cp == u'%' && isBadEscape(text + pos))
                    addMessage(u"bad '%' encoding sequence in path", FlagParseError);
                // The segment is escaped while it is collected, so what appendPath() receives
                // needs no further work.
                appendPercentEncoded(cp, buffer, 0);
                pos += static_cast<long long>(units) - 1;
            }
            break;

        case State::Query:
            if (c == 0 || c == u'#') {
                // The query is written as UTF-8 bytes, the unsafe ones escaped.
                const std::string bytes = KyWide::toUtf8(std::u16string_view(buffer.c_str(), buffer.length));
                if (!query) query = new StrStore();
                // "%" is not in the test, so escapes already present survive; U+00E9 becomes
                // "%C3%A9". "~" stays plain here, whereas appendPercentEncoded() escapes it.
                for (unsigned char byte : bytes) {
                    if (byte < 0x21 || byte > 0x7E || byte == 0x22 || byte == 0x23 || byte == 0x3C || byte == 0x3E
                        || byte == 0x60)
                        query->append_Byte_PercentEncode(byte);
                    else
                        *query << static_cast<char16_t>(byte);
                }
                buffer.reset();
                if (c == u'#') {
                    setEmpty(fragment);
                    state = State::Fragment;
                }
            } else if (isTabOrNewline(c)) {
                addMessage(u"invalid TAB, LF, or CR character in query", FlagParseError);
            } else {
                size_t units;
                const unsigned int cp = codePointAt(text, static_cast<size_t>(pos), units);
                if (cp != u'%' && !isURLCodePoint(cp)) {
                    if (cp == u' ') {
                        if (!once.querySpace) {
                            once.querySpace = true;
                            // In a mailto query "+" is a literal plus sign, so the advice for that
                            // scheme leaves it out.
                            addMessage(equalsText(scheme, u"mailto", 6)
                                           ? u"invalid space character(s) in query (encode space characters as %20)"
                                           : u"invalid space character(s) in query (encode space characters as %20 or '+')",
                                       FlagParseError | FlagSpaceError);
                        }
                    } else if (!once.queryOther) {
                        once.queryOther = true;
                        addMessage(u"invalid URL character(s) in query", FlagParseError);
                    }
                }
                if (cp == u'%' && isBadEscape(text + pos))
                    addMessage(u"bad '%' encoding sequence in query", FlagParseError);
                // The units are kept raw, and the escaping is done in one go when "#" or the end
                // of the text is reached.
                buffer.append(text + pos, static_cast<long long>(units));
                pos += static_cast<long long>(units) - 1;
            }
            break;

        case State::Fragment:
            // Leaves the switch, and the end test below finishes the parse.
            if (c == 0) break;
            if (isTabOrNewline(c)) {
                if (!once.fragmentNewline) {
                    once.fragmentNewline = true;
                    addMessage(u"invalid TAB, LF, or CR character(s) in fragment", FlagParseError);
                }
            } else {
                size_t units;
                const unsigned int cp = codePointAt(text, static_cast<size_t>(pos), units);
                if (cp != u'%' && !isURLCodePoint(cp) && !once.fragmentOther) {
                    once.fragmentOther = true;
                    addMessage(u"invalid URL character(s) in fragment", FlagParseError);
                }
                if (cp == u'%' && isBadEscape(text + pos))
                    addMessage(u"bad '%' encoding sequence in fragment", FlagParseError);
                if (!fragment) fragment = new StrStore();
                // The last part goes straight into the record without the buffer. A further "#" is
                // reported as invalid but kept, since mode 1 lets it through.
                appendPercentEncoded(cp, *fragment, 1);
                pos += static_cast<long long>(units) - 1;
            }
            break;
        }

        if (reread) continue;
        if (c == 0) return true;
        ++pos;
    }
}
