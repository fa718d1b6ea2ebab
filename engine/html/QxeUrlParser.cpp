// The URL standard's basic URL parser: its states, one function each, and the validation errors
// a conformance checker reports.
#include "QxeUrlParser.h"

#include "QxeUrlHost.h"

#include <algorithm>

namespace qxe {

namespace urlparse {

// Turns URL text into its components with a state machine, and writes components back as text.
// Parser::run trims the input, then calls step with the current state; that state looks at the
// code point under pointer, adds to buffer or url, and returns the next state. Since run moves
// pointer on after each turn, a state that hands its code point to another one steps pointer back
// first. One turn is also taken at EndOfInput, just past the last code point, where pending text
// in buffer is used up; the value lies above U+10FFFF, so no character equals it. A problem that
// does not stop parsing sets result.fault but not result.failed.
constexpr char32_t EndOfInput = 0xFFFFFFFF;
constexpr const char* SpecialSchemes[] = {"ftp", "file", "http", "https", "ws", "wss"};
constexpr const char* MissingSlashes = "Expected \"//\" after the scheme of a special URL.";
constexpr const char* Backslash = "Backslash (\"\\\") used as path segment delimiter.";
constexpr const char* BadPercent = "Percentage (\"%\") is not followed by two hexadecimal digits.";

bool asciiAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool asciiHex(char32_t c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
char32_t lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : c; }

std::string utf8(std::u32string_view s)
{
    std::string out;
    for (char32_t c : s)
        appendUtf8(out, c);
    return out;
}

// With `normalized`, only the "C:" form counts; without it "C|" does too, which path() then
// rewrites with a colon.
bool windowsDriveLetter(std::string_view s, bool normalized)
{
    return s.size() == 2 && asciiAlpha(char32_t(s[0])) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

// Segments are kept as written, without percent-decoding, so the encoded spelling of a dot has to
// be matched here, in either case.
bool singleDot(const std::string& s) { return s == "." || lowerAsciiCopy(s) == "%2e"; }
bool doubleDot(const std::string& s)
{
    const std::string l = lowerAsciiCopy(s);
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Failed has no function of its own: run leaves its loop on it before taking another step.
enum class State {
    SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative, RelativeSlash,
    SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Port, File, FileSlash, FileHost,
    PathStart, Path, OpaquePath, Query, Fragment, Failed,
};

// Good for one run only, as pointer, buffer and the flags are not reset. The base is not owned,
// may be null and must outlive the run.
class Parser {
public:
    Parser(std::u32string in, const ParsedUrl* base) : input(std::move(in)), base(base) {}
    UrlParse run();

private:
    std::u32string input;
    const ParsedUrl* base;
    UrlParse result;
    // An alias into result, so result must be declared before it. A copied Parser would still
    // write to the first one's result.
    ParsedUrl& url = result.url;
    // Text gathered for the component being read. A state clears it before moving on, or the next
    // component would start with leftovers; fileHost() leaves it filled on purpose for a drive
    // letter.
    std::u32string buffer;
    // Signed, because stepping back from the first code point gives -1. The cast in c() then
    // yields a huge index, which reads as EndOfInput until run adds one.
    long pointer = 0;
    bool atSignSeen = false, insideBrackets = false, passwordSeen = false;

    char32_t c() const { return size_t(pointer) < input.size() ? input[size_t(pointer)] : EndOfInput; }
    char32_t next(size_t k = 1) const
    {
        return size_t(pointer) + k < input.size() ? input[size_t(pointer) + k] : EndOfInput;
    }
    bool special() const { return url.special(); }
    // A backslash ends the authority only in special URLs; in others it is gathered as part of it.
    bool endOfAuthority() const
    {
        return c() == EndOfInput || c() == '/' || c() == '?' || c() == '#' || (special() && c() == '\\');
    }
    // The letter must be a whole segment: "C|/x" and "C|" match, "C|x" does not.
    bool startsWithDriveLetter(size_t from) const
    {
        const auto at = [&](size_t k) { return from + k < input.size() ? input[from + k] : EndOfInput; };
        return asciiAlpha(at(0)) && (at(1) == ':' || at(1) == '|') &&
               (at(2) == EndOfInput || at(2) == '/' || at(2) == '\\' || at(2) == '?' || at(2) == '#');
    }
    // The first problem wins; later ones are dropped.
    void note(const std::string& why)
    {
        if (result.fault.empty())
            result.fault = why;
    }
    // Unlike note(), this replaces an earlier message, so the fault of a failed parse is the
    // reason it failed.
    State fail(std::string why)
    {
        result.failed = true;
        result.fault = std::move(why);
        return State::Failed;
    }
    // A code point of a path, query, fragment or opaque path: a URL code point or a percent-encoding.
    void unit(const char* component)
    {
        // A percent sign is judged with the two code points after it: "%4g" is noted, "%4f" is
        // not. This only reports; the caller stores the code point either way.
        if (c() == '%' && !(asciiHex(next()) && asciiHex(next(2))))
            note(BadPercent);
        else if (c() != '%' && !urlCodePoint(c()))
            note(std::string("Illegal character in ") + component + ": " + urlCodePointName(c()) + " is not allowed.");
    }
    void shortenPath()
    {
        if (url.scheme == "file" && url.path.size() == 1 && windowsDriveLetter(url.path[0], true))
            return;
        if (!url.path.empty())
            url.path.pop_back();
    }
    bool host(const std::u32string& text)
    {
        std::string why, hostNote;
        const std::optional<std::u32string> parsed = parseUrlHost(text, special(), why, hostNote);
        if (!parsed) {
            // The state returned by fail() is dropped here, so a caller that gets false must
            // return State::Failed itself.
            fail(why);
            return false;
        }
        if (!hostNote.empty())
            note(hostNote);
        url.host = utf8(*parsed);
        return true;
    }

    // At "?" or "#": the query or the fragment starts, empty; nothing at any other code point.
    std::optional<State> queryOrFragmentStarts()
    {
        if (c() == '?') {
            // Set to an empty string rather than left unset: query() appends through the optional,
            // and serializeUrl then keeps a bare "?".
            url.query = std::string();
            return State::Query;
        }
        if (c() == '#') {
            url.fragment = std::string();
            return State::Fragment;
        }
        return std::nullopt;
    }

    State step(State state);
    State schemeStart();
    State scheme();
    State noScheme();
    State relative();
    State relativeSlash();
    State authority();
    State hostState();
    State port();
    State file();
    State fileSlash();
    State fileHost();
    State pathStart();
    State path();
    State opaquePath();
    State query();
    State fragment();
};

State Parser::step(State state)
{
    switch (state) {
    case State::SchemeStart: return schemeStart();
    case State::Scheme: return scheme();
    case State::NoScheme: return noScheme();
    case State::SpecialRelativeOrAuthority:
        // Both slashes are consumed, one by this increment and one by run's.
        if (c() == '/' && next() == '/')
            return ++pointer, State::SpecialAuthorityIgnoreSlashes;
        // With a base of the same scheme, "http:a" is read as the relative path "a"; stepping back
        // lets relative() see the "a".
        note(MissingSlashes);
        return --pointer, State::Relative;
    case State::PathOrAuthority:
        if (c() == '/')
            return State::Authority;
        return --pointer, State::Path;
    case State::Relative: return relative();
    case State::RelativeSlash: return relativeSlash();
    case State::SpecialAuthoritySlashes:
        if (c() == '/' && next() == '/')
            return ++pointer, State::SpecialAuthorityIgnoreSlashes;
        note(MissingSlashes);
        return --pointer, State::SpecialAuthorityIgnoreSlashes;
    case State::SpecialAuthorityIgnoreSlashes:
        if (c() != '/' && c() != '\\')
            return --pointer, State::Authority;
        note(MissingSlashes);
        return State::SpecialAuthorityIgnoreSlashes;
    case State::Authority: return authority();
    case State::Host: return hostState();
    case State::Port: return port();
    case State::File: return file();
    case State::FileSlash: return fileSlash();
    case State::FileHost: return fileHost();
    case State::PathStart: return pathStart();
    case State::Path: return path();
    case State::OpaquePath: return opaquePath();
    case State::Query: return query();
    case State::Fragment: return fragment();
    case State::Failed: break;
    }
    return State::Failed;
}

State Parser::schemeStart()
{
    if (asciiAlpha(c())) {
        buffer += lower(c());
        return State::Scheme;
    }
    return --pointer, State::NoScheme;
}

State Parser::scheme()
{
    const char32_t ch = c();
    if (asciiAlpha(ch) || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.') {
        buffer += lower(ch);
        return State::Scheme;
    }
    if (ch != ':') {
        buffer.clear();
        // Not a scheme after all, as in "dir/page": run's increment brings pointer to 0 and the
        // text is read again from its start.
        pointer = -1;
        return State::NoScheme;
    }
    url.scheme = utf8(buffer);
    buffer.clear();
    if (url.scheme == "file") {
        // Only a look ahead: file() and fileSlash() consume the slashes themselves.
        if (!(next() == '/' && next(2) == '/'))
            note(MissingSlashes);
        return State::File;
    }
    if (special())
        return base && base->scheme == url.scheme ? State::SpecialRelativeOrAuthority : State::SpecialAuthoritySlashes;
    if (next() == '/')
        return ++pointer, State::PathOrAuthority;
    url.opaquePath = true;
    // opaquePath() appends to path[0], so that one element must exist before the first code point
    // arrives.
    url.path = {std::string()};
    return State::OpaquePath;
}

State Parser::noScheme()
{
    // An opaque path has no segments to resolve against, so a base with one accepts nothing but a
    // fragment.
    if (!base || (base->opaquePath && c() != '#'))
        return fail(base ? "A relative URL cannot be resolved against a base URL with an opaque path."
                         : "The URL has no scheme and no base URL to resolve it against.");
    if (base->opaquePath) {
        url = *base;
        url.fragment = std::string();
        return State::Fragment;
    }
    return --pointer, base->scheme == "file" ? State::File : State::Relative;
}

State Parser::relative()
{
    url.scheme = base->scheme;
    if (c() == '/')
        return State::RelativeSlash;
    if (special() && c() == '\\') {
        note(Backslash);
        return State::RelativeSlash;
    }
    url.username = base->username;
    url.password = base->password;
    url.host = base->host;
    url.port = base->port;
    url.path = base->path;
    url.query = base->query;
    if (const std::optional<State> next = queryOrFragmentStarts())
        return *next;
    // Only the last segment of the base gives way: "x" against "/dir/page" pops "page", and path()
    // adds "x" for "/dir/x". When the input ends here, the base's path and query stay.
    if (c() != EndOfInput) {
        url.query.reset();
        shortenPath();
        return --pointer, State::Path;
    }
    return State::Relative;
}

State Parser::relativeSlash()
{
    if (special() && (c() == '/' || c() == '\\')) {
        if (c() == '\\')
            note(Backslash);
        return State::SpecialAuthorityIgnoreSlashes;
    }
    if (c() == '/')
        return State::Authority;
    // The base's path is not copied, so "/x" replaces all of it while user, host and port stay.
    url.username = base->username;
    url.password = base->password;
    url.host = base->host;
    url.port = base->port;
    return --pointer, State::Path;
}

State Parser::authority()
{
    if (c() == '@') {
        // The previous "@" turned out to belong to the credentials. In "a@b@h" the second one
        // makes buffer "%40b", and the username becomes "a%40b".
        if (atSignSeen)
            buffer.insert(0, U"%40");
        atSignSeen = true;
        for (char32_t u : buffer)
            if (u != '%' && u != ':' && !urlCodePoint(u))
                note("Illegal character in user or password: " + urlCodePointName(u) + " is not allowed.");
        // a URL that parses with a user or password is still no valid URL string
        note("User or password found before \"@\": a valid URL has no credentials. Remove them.");
        // Only the first ":" separates; later ones go into the password. The flag outlives this
        // loop, so text before a further "@" continues the same part.
        for (char32_t u : buffer)
            if (u == ':' && !passwordSeen)
                passwordSeen = true;
            else
                appendUtf8(passwordSeen ? url.password : url.username, u);
        buffer.clear();
        return State::Authority;
    }
    if (endOfAuthority()) {
        if (atSignSeen && buffer.empty())
            return fail("Invalid host: empty host.");
        pointer -= long(buffer.size()) + 1;
        buffer.clear();
        return State::Host;
    }
    buffer += c();
    return State::Authority;
}

State Parser::hostState()
{
    // Colons within brackets belong to an IPv6 address: "[::1]:80" splits only at the last one.
    if (c() == ':' && !insideBrackets) {
        if (buffer.empty())
            return fail("Invalid host: empty host.");
        if (!host(buffer))
            return State::Failed;
        buffer.clear();
        return State::Port;
    }
    if (endOfAuthority()) {
        // The delimiter is handed back so that pathStart() can tell a path from a query or
        // fragment.
        --pointer;
        if (special() && buffer.empty())
            return fail("Invalid host: empty host.");
        if (!host(buffer))
            return State::Failed;
        buffer.clear();
        return State::PathStart;
    }
    if (c() == '[')
        insideBrackets = true;
    else if (c() == ']')
        insideBrackets = false;
    buffer += c();
    return State::Host;
}

State Parser::port()
{
    if (c() >= '0' && c() <= '9') {
        buffer += c();
        return State::Port;
    }
    if (!endOfAuthority())
        return fail("Illegal character in port: " + urlCodePointName(c()) + " is not allowed.");
    if (!buffer.empty()) {
        long value = 0;
        for (char32_t d : buffer)
            value = std::min(value * 10 + long(d - '0'), 65536L);
        if (value > 65535)
            return fail("Port number out of range: a port is at most 65535.");
        url.port = int(value);
        buffer.clear();
    }
    return --pointer, State::PathStart;
}

State Parser::file()
{
    url.scheme = "file";
    url.host = std::string();
    if (c() == '/' || c() == '\\') {
        if (c() == '\\')
            note(Backslash);
        return State::FileSlash;
    }
    if (base && base->scheme == "file") {
        url.host = base->host;
        url.path = base->path;
        url.query = base->query;
        if (const std::optional<State> next = queryOrFragmentStarts())
            return *next;
        if (c() != EndOfInput) {
            url.query.reset();
            // A drive letter replaces the base's whole path; otherwise only its last segment is
            // dropped.
            if (!startsWithDriveLetter(size_t(pointer)))
                shortenPath();
            else
                url.path.clear();
        }
    }
    return --pointer, State::Path;
}

State Parser::fileSlash()
{
    if (c() == '/' || c() == '\\') {
        if (c() == '\\')
            note(Backslash);
        return State::FileHost;
    }
    if (base && base->scheme == "file") {
        url.host = base->host;
        if (!startsWithDriveLetter(size_t(pointer)) && !base->path.empty() && windowsDriveLetter(base->path[0], true))
            url.path.push_back(base->path[0]);
    }
    return --pointer, State::Path;
}

State Parser::fileHost()
{
    if (!(c() == EndOfInput || c() == '/' || c() == '\\' || c() == '?' || c() == '#')) {
        buffer += c();
        return State::FileHost;
    }
    --pointer;
    if (windowsDriveLetter(utf8(buffer), false)) {
        note("A file URL's host is a drive letter.");
        return State::Path;
    }
    if (buffer.empty()) {
        url.host = std::string();
        return State::PathStart;
    }
    if (!host(buffer))
        return State::Failed;
    if (url.host == "localhost")
        url.host = std::string();
    buffer.clear();
    return State::PathStart;
}

State Parser::pathStart()
{
    if (special()) {
        if (c() == '\\')
            note(Backslash);
        if (c() != '/' && c() != '\\')
            --pointer;
        return State::Path;
    }
    if (const std::optional<State> next = queryOrFragmentStarts())
        return *next;
    if (c() != EndOfInput && c() != '/')
        --pointer;
    return c() == EndOfInput ? State::PathStart : State::Path;
}

State Parser::path()
{
    const bool slash = c() == '/' || (special() && c() == '\\');
    if (!(c() == EndOfInput || slash || c() == '?' || c() == '#')) {
        unit("path segment");
        buffer += c();
        return State::Path;
    }
    if (special() && c() == '\\')
        note(Backslash);
    const std::string segment = utf8(buffer);
    if (doubleDot(segment)) {
        shortenPath();
        // A dot segment that ends the path leaves a trailing slash: "/a/b/.." pops "b" and adds an
        // empty segment, giving "/a/". Before a slash nothing is added, as the next segment
        // follows.
        if (!slash)
            url.path.emplace_back();
    } else if (singleDot(segment)) {
        if (!slash)
            url.path.emplace_back();
    } else {
        std::string kept = segment;
        // Only a first segment can be a drive letter; "|" becomes ":" so that shortenPath() and
        // fileSlash() recognize it later.
        if (url.scheme == "file" && url.path.empty() && windowsDriveLetter(kept, false))
            kept[1] = ':';
        url.path.push_back(kept);
    }
    buffer.clear();
    if (const std::optional<State> next = queryOrFragmentStarts())
        return *next;
    return State::Path;
}

State Parser::opaquePath()
{
    if (const std::optional<State> next = queryOrFragmentStarts())
        return *next;
    if (c() != EndOfInput) {
        unit("scheme data");
        appendUtf8(url.path[0], c());
    }
    return State::OpaquePath;
}

State Parser::query()
{
    if (c() == '#') {
        url.fragment = std::string();
        return State::Fragment;
    }
    if (c() != EndOfInput) {
        unit("query");
        appendUtf8(*url.query, c());
    }
    return State::Query;
}

State Parser::fragment()
{
    if (c() != EndOfInput) {
        unit("fragment");
        appendUtf8(*url.fragment, c());
    }
    return State::Fragment;
}

UrlParse Parser::run()
{
    // Leading and trailing C0 controls and spaces, then tabs and new lines anywhere, are dropped.
    const auto c0OrSpace = [](char32_t ch) { return ch <= 0x20; };
    const size_t first = size_t(std::find_if_not(input.begin(), input.end(), c0OrSpace) - input.begin());
    size_t last = input.size();
    // The bound on first keeps input made only of spaces from being trimmed twice; it ends up
    // empty.
    while (last > first && c0OrSpace(input[last - 1]))
        --last;
    if (first > 0 || last < input.size())
        note("Illegal character in URL: a leading or trailing space or control character.");
    input = input.substr(first, last - first);
    if (std::any_of(input.begin(), input.end(), [](char32_t ch) { return ch == '\t' || ch == '\n' || ch == '\r'; })) {
        note("Tab, new line or carriage return found.");
        std::erase_if(input, [](char32_t ch) { return ch == '\t' || ch == '\n' || ch == '\r'; });
    }
    State state = State::SchemeStart;
    for (;;) {
        state = step(state);
        // Tested after the step, so the turn at EndOfInput takes place. A state that stepped back
        // from there is below the size again, and the next state gets its own turn at the end.
        if (state == State::Failed || pointer >= long(input.size()))
            break;
        ++pointer;
    }
    return std::move(result);
}

}  // namespace urlparse

bool ParsedUrl::special() const
{
    return std::any_of(std::begin(urlparse::SpecialSchemes), std::end(urlparse::SpecialSchemes),
                       [&](const char* s) { return scheme == s; });
}

UrlParse parseUrl(std::string_view input, const ParsedUrl* base)
{
    return urlparse::Parser(decodeUtf8(input), base).run();
}

std::string serializeUrl(const ParsedUrl& url)
{
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        // A password without a username is still written, as ":pw@".
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty())
                out += ":" + url.password;
            out += '@';
        }
        out += *url.host;
        if (url.port >= 0)
            out += ":" + std::to_string(url.port);
    } else if (!url.opaquePath && url.path.size() > 1 && url.path[0].empty()) {
        // Without a host, the segments "" and "p" would come out as "//p", and "p" would be read
        // back as a host; "/.//p" parses to the same two segments.
        out += "/.";  // a path that would read as a host
    }
    if (url.opaquePath)
        out += url.path.empty() ? std::string() : url.path[0];
    else
        for (const std::string& segment : url.path)
            out += "/" + segment;
    if (url.query)
        out += "?" + *url.query;
    if (url.fragment)
        out += "#" + *url.fragment;
    return out;
}

std::string urlValueFault(std::string_view url)
{
    // Stands in for the document's address, so relative values can be resolved. It is parsed once,
    // on the first call.
    static const ParsedUrl page = parseUrl("https://example.org/dir/page", nullptr).url;
    // Such values are reported as having no fault, without being parsed.
    if (lowerAsciiCopy(url.substr(0, 11)) == "javascript:")
        return std::string();
    return parseUrl(url, &page).fault;
}

}  // namespace qxe
