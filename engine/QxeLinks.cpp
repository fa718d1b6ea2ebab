// Addresses (making links absolute), media-type tests, the cookie store and small name tables.
#include "QxeEngine.h"

#include "QxeText.h"

#include <mutex>

namespace qxe {

namespace {

// The pieces of an address as parseUrl cuts them. The fragment is dropped, and the authority still
// holds any user name and port.
struct Url {
    std::u16string scheme;     // without ':'
    bool hasAuthority = false;
    std::u16string authority;
    std::u16string path;
    std::u16string query;      // with '?', or empty
};

Url parseUrl(std::u16string_view s)
{
    Url u;
    const size_t colon = s.find(u':');
    u.scheme = lowerAsciiCopy(s.substr(0, colon));
    std::u16string_view rest = s.substr(colon + 1);
    const size_t hash = rest.find(u'#');
    if (hash != std::u16string_view::npos)
        rest = rest.substr(0, hash);
    // The authority ends at the first '/' or '?', so "//h?x" has an empty path. Without "//", as
    // in "mailto:me", everything before the '?' is path.
    if (rest.substr(0, 2) == u"//") {
        u.hasAuthority = true;
        const size_t end = rest.find_first_of(u"/?", 2);
        u.authority = std::u16string(rest.substr(2, end == std::u16string_view::npos ? std::u16string_view::npos : end - 2));
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end);
    }
    const size_t q = rest.find(u'?');
    u.path = std::u16string(rest.substr(0, q));
    if (q != std::u16string_view::npos)
        u.query = std::u16string(rest.substr(q));
    return u;
}

// Moves the path from input to output one segment at a time and resolves "." and ".." on the way.
// For "/a/b/../c" the output grows to "/a/b", the "/../" takes "/b" off again, and "/c" follows,
// which gives "/a/c".
std::u16string removeDotSegments(std::u16string_view path)
{
    std::u16string input(path), output;
    auto startsWith = [&input](std::u16string_view p) { return input.compare(0, p.size(), p) == 0; };
    // With no slash left in the output everything is erased, so surplus ".." segments stop at the
    // root: "/../x" becomes "/x".
    auto dropLastSegment = [&output]() {
        const size_t slash = output.rfind(u'/');
        output.erase(slash == std::u16string::npos ? 0 : slash);
    };
    while (!input.empty()) {
        // Leading "../" and "./" occur only in a path that does not start with a slash, where
        // there is nothing to go up from.
        if (startsWith(u"../")) {
            input.erase(0, 3);
        } else if (startsWith(u"./")) {
            input.erase(0, 2);
        } else if (startsWith(u"/./")) {
            input.replace(0, 3, u"/");
        } else if (input == u"/.") {
            input = u"/";
        } else if (startsWith(u"/../")) {
            // One slash must stay in the input, because it starts the segment that follows.
            input.replace(0, 4, u"/");
            dropLastSegment();
        } else if (input == u"/..") {
            input = u"/";
            dropLastSegment();
        } else if (input == u"." || input == u"..") {
            input.clear();
        } else {
            // The search skips a leading slash, so each pass moves at least one character and the
            // loop ends. From "/a/b" it moves "/a"; the last segment has no slash after it and
            // moves whole.
            const size_t next = input.find(u'/', input[0] == u'/' ? 1 : 0);
            output.append(input, 0, next);
            input.erase(0, next);
        }
    }
    return output;
}

// Takes only scheme and authority from the Url; the path and the tail come from the caller, so the
// tail must bring its own '?' or '#'.
std::u16string compose(const Url& u, std::u16string_view path, std::u16string_view queryAndFragment)
{
    std::u16string out = u.scheme + u":";
    if (u.hasAuthority)
        out += u"//" + u.authority;
    out += path;
    out += queryAndFragment;
    return out;
}

std::u16string hostOf(const Url& u)
{
    std::u16string_view a = u.authority;
    const size_t at = a.rfind(u'@');
    if (at != std::u16string_view::npos)
        a = a.substr(at + 1);
    // The colons of a bracketed IPv6 address are part of the address, so an authority with a ']'
    // is left as it is.
    const size_t colon = a.rfind(u':');
    if (colon != std::u16string_view::npos && a.find(u']') == std::u16string_view::npos)
        a = a.substr(0, colon);
    return lowerAsciiCopy(a);
}

// Drops parameters, so " Text/HTML; charset=utf-8" becomes "text/html". With no semicolon the
// whole text is used.
std::u16string normalisedType(std::u16string_view type)
{
    const size_t semi = type.find(u';');
    return lowerAsciiCopy(trim(type.substr(0, semi)));
}

bool endsWith(std::u16string_view s, std::u16string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The domain is stored in lower case without a leading dot. hostOnly stays true unless the cookie
// named a domain itself, and then only that exact host gets the cookie back.
struct Cookie {
    std::u16string name, value, domain, path;
    bool secure = false, hostOnly = true;
};

// One lock for the one jar of the process; hold it for as long as a reference or iterator into
// cookieJar is in use. Both are statics inside functions, so they are made on first use, whichever
// thread comes first.
std::mutex& cookieMutex()
{
    static std::mutex m;
    return m;
}

std::vector<Cookie>& cookieJar()
{
    static std::vector<Cookie> jar;
    return jar;
}

}  // namespace

// Tells an absolute address from a relative one. The colon must stand at index 2 or later, after a
// letter and then letters, digits, '+', '-' or '.', so "a/b:c" is relative because of its slash.
bool hasScheme(std::u16string_view ref)
{
    const size_t colon = ref.find(u':');
    if (colon == std::u16string_view::npos || colon < 2 || !isAsciiAlpha(ref[0]))
        return false;  // one letter before ':' is a drive
    for (size_t i = 1; i < colon; ++i)
        if (!isAsciiAlpha(ref[i]) && !isAsciiDigit(ref[i]) && ref[i] != u'+' && ref[i] != u'-' && ref[i] != u'.')
            return false;
    return true;
}

std::u16string fileUrlFromPath(std::u16string_view path)
{
    if (hasScheme(path))
        return std::u16string(path);
    std::u16string p(path);
    for (auto& c : p)
        if (c == u'\\')
            c = u'/';
    if (p.size() >= 2 && isAsciiAlpha(p[0]) && p[1] == u':')
        p = u"/" + p;
    if (p.empty() || p[0] != u'/')
        return std::u16string();  // a relative path has no address
    std::u16string out = u"file://";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char b : pathBytes(p)) {
        // Works on bytes, so a character outside ASCII yields one escape for each of its bytes.
        // '%', '#' and '?' are legal in file names but would be read as syntax in an address.
        if (b <= 0x20 || b >= 0x7F || b == '%' || b == '#' || b == '?' || b == '"') {
            out += u'%';
            out += char16_t(hex[b >> 4]);
            out += char16_t(hex[b & 15]);
        } else {
            out += char16_t(b);
        }
    }
    return out;
}

// Returns an empty text when no absolute address can be made, that is when a relative reference
// meets a base without a scheme; callers must test for it.
std::u16string resolveUrl(std::u16string_view base, std::u16string_view ref)
{
    if (hasScheme(ref))
        return std::u16string(ref);
    if (base.empty() || !hasScheme(base))
        return std::u16string();
    const Url b = parseUrl(base);
    if (ref.empty())
        return compose(b, b.path, b.query);
    // Such a reference brings its own host and takes only the scheme from the base.
    if (ref.substr(0, 2) == u"//")
        return b.scheme + u":" + std::u16string(ref);
    // Dot segments are resolved in the path alone; a "../" inside a query or fragment must stay as
    // written.
    const size_t split = ref.find_first_of(u"?#");
    const std::u16string_view refPath = ref.substr(0, split);
    const std::u16string_view tail = split == std::u16string_view::npos ? std::u16string_view() : ref.substr(split);
    if (refPath.empty()) {
        // "?query" keeps the path; "#fragment" keeps path and query.
        return compose(b, b.path, tail[0] == u'#' ? b.query + std::u16string(tail) : std::u16string(tail));
    }
    if (refPath[0] == u'/')
        return compose(b, removeDotSegments(refPath), tail);
    std::u16string merged;
    if (b.hasAuthority && b.path.empty())
        merged = u"/" + std::u16string(refPath);
    else
        merged = b.path.substr(0, b.path.rfind(u'/') + 1) + std::u16string(refPath);
    return compose(b, removeDotSegments(merged), tail);
}

// The type is normalised once, so the exact comparisons below may assume lower case and no
// parameters. An id without a case gives 0.
int64_t mediaTypeTest(int32_t id, std::u16string_view type)
{
    const std::u16string t = normalisedType(type);
    const std::u16string_view v = t;
    auto any = [&v](std::initializer_list<const char16_t*> list) {
        for (const char16_t* s : list)
            if (v == s)
                return true;
        return false;
    };
    switch (id) {
    case QXEMediaIsJavaScript:
        return any({u"text/javascript", u"application/javascript", u"application/x-javascript",
                    u"application/ecmascript", u"text/ecmascript", u"text/x-javascript"});
    case QXEMediaIsCss: return v == u"text/css";
    case QXEMediaIsHtml: return any({u"text/html", u"application/xhtml+xml"});
    case QXEMediaIsPlainText: return v == u"text/plain";
    case QXEMediaIsImage: return istartsWith(v, u"image/");
    // An Ogg container can hold sound or pictures, so this type passes both the audio and the
    // video test.
    case QXEMediaIsAudio: return istartsWith(v, u"audio/") || v == u"application/ogg";
    case QXEMediaIsVideo: return istartsWith(v, u"video/") || v == u"application/ogg";
    // The suffix covers types built on JSON, such as application/ld+json; XML below does the same
    // with "+xml", which takes in image/svg+xml.
    case QXEMediaIsJson: return any({u"application/json", u"text/json"}) || endsWith(v, u"+json");
    case QXEMediaIsXml: return any({u"application/xml", u"text/xml"}) || endsWith(v, u"+xml");
    case QXEMediaIsPng: return v == u"image/png";
    // A missing type counts as binary.
    case QXEMediaIsBinary: return v.empty() || any({u"application/octet-stream", u"binary/octet-stream"});
    case QXEMediaIsFont:
        return istartsWith(v, u"font/") || istartsWith(v, u"application/font-") ||
               istartsWith(v, u"application/x-font-") || v == u"application/vnd.ms-fontobject";
    default: return 0;
    }
}

int64_t scriptTextTest(std::u16string_view text)
{
    return istartsWith(trim(text), u"javascript:") ? 1 : 0;
}

// Takes one cookie in the form of a Set-Cookie header value, with the address it came from.
// Anything that returns early leaves the jar as it was. Attributes not tested for below are
// ignored.
void setCookie(std::u16string_view text, std::u16string_view url)
{
    std::lock_guard<std::mutex> lock(cookieMutex());
    auto& jar = cookieJar();
    // An empty text is a command, not a cookie: with "*" as the address it empties the jar,
    // otherwise it does nothing. This comes before the scheme test, which "*" would fail.
    if (text.empty()) {
        if (url == u"*")
            jar.clear();
        return;
    }
    if (!hasScheme(url))
        return;
    const Url u = parseUrl(url);
    Cookie c;
    bool remove = false;
    size_t i = 0;
    bool first = true;
    // The last part has no semicolon after it; semi is then the text's size and i moves one past
    // it, which ends the loop.
    while (i <= text.size()) {
        size_t semi = text.find(u';', i);
        if (semi == std::u16string_view::npos)
            semi = text.size();
        const std::u16string_view part = trim(text.substr(i, semi - i));
        const size_t eq = part.find(u'=');
        const std::u16string_view key = trim(part.substr(0, eq));
        const std::u16string_view value = eq == std::u16string_view::npos ? std::u16string_view() : trim(part.substr(eq + 1));
        if (first) {
            // The first part must be name=value with a name; the value may be empty.
            if (eq == std::u16string_view::npos || key.empty())
                return;  // not a cookie
            c.name = key;
            c.value = value;
            first = false;
        } else if (iequals(key, u"domain") && !value.empty()) {
            std::u16string d = lowerAsciiCopy(value);
            if (d[0] == u'.')
                d.erase(0, 1);
            const std::u16string host = hostOf(u);
            if (host != d && !endsWith(host, u"." + d))
                return;  // a site may not set cookies for another
            c.domain = d;
            c.hostOnly = false;
        } else if (iequals(key, u"path") && !value.empty() && value[0] == u'/') {
            c.path = value;
        } else if (iequals(key, u"secure")) {
            c.secure = true;
        } else if (iequals(key, u"max-age")) {
            int64_t age = 0;
            // A lifetime of zero or less asks for the cookie's deletion. The parts still have to
            // be read to the end, since a later Domain or Path decides which cookie is meant.
            if (parseInt64(value, age) && age <= 0)
                remove = true;
        }
        i = semi + 1;
    }
    if (c.domain.empty())
        c.domain = hostOf(u);
    // The default path is the folder of the address: "/shop/cart" gives "/shop", while "/cart" and
    // an empty path give "/".
    if (c.path.empty()) {
        const size_t slash = u.path.rfind(u'/');
        c.path = (slash == std::u16string::npos || slash == 0) ? u"/" : u.path.substr(0, slash);
    }
    // Name, domain and path together identify a cookie. The old entry goes first in either case,
    // so a deletion just adds nothing back, and a new value moves to the end of the jar. At most
    // one entry can match, because every insertion passes through here.
    for (auto it = jar.begin(); it != jar.end(); ++it) {
        if (it->name == c.name && it->domain == c.domain && it->path == c.path) {
            jar.erase(it);
            break;
        }
    }
    if (!remove)
        jar.push_back(std::move(c));
}

// Builds the value of a Cookie header, such as "a=1; b=2", in the order of the jar. It is empty if
// nothing matches.
std::u16string cookiesFor(std::u16string_view url)
{
    if (!hasScheme(url))
        return std::u16string();
    const Url u = parseUrl(url);
    const std::u16string host = hostOf(u);
    const std::u16string path = u.path.empty() ? std::u16string(u"/") : u.path;
    std::lock_guard<std::mutex> lock(cookieMutex());
    std::u16string out;
    for (const Cookie& c : cookieJar()) {
        const bool hostOk = c.hostOnly ? host == c.domain : (host == c.domain || endsWith(host, u"." + c.domain));
        // A prefix counts only at a segment border: a cookie for "/docs" goes to "/docs" and
        // "/docs/a" but not to "/docsx". setCookie stores no empty path, so back() is valid, and
        // the index is in range because the address's path is longer by then.
        const bool pathOk = path.compare(0, c.path.size(), c.path) == 0 &&
                            (path.size() == c.path.size() || c.path.back() == u'/' || path[c.path.size()] == u'/');
        if (!hostOk || !pathOk || (c.secure && u.scheme != u"https"))
            continue;
        if (!out.empty())
            out += u"; ";
        out += c.name + u"=" + c.value;
    }
    return out;
}

// Looks names up regardless of case and returns null for what is not in the table, including
// values already written as "#rrggbb".
const char16_t* colourValue(std::u16string_view name)
{
    static const struct {
        const char16_t* name;
        const char16_t* value;
    } colours[] = {
        {u"black", u"#000000"}, {u"silver", u"#c0c0c0"}, {u"gray", u"#808080"},   {u"grey", u"#808080"},
        {u"white", u"#ffffff"}, {u"maroon", u"#800000"}, {u"red", u"#ff0000"},    {u"purple", u"#800080"},
        {u"fuchsia", u"#ff00ff"}, {u"magenta", u"#ff00ff"}, {u"green", u"#008000"}, {u"lime", u"#00ff00"},
        {u"olive", u"#808000"}, {u"yellow", u"#ffff00"}, {u"navy", u"#000080"},   {u"blue", u"#0000ff"},
        {u"teal", u"#008080"},  {u"aqua", u"#00ffff"},   {u"cyan", u"#00ffff"},   {u"orange", u"#ffa500"},
    };
    for (const auto& c : colours)
        if (iequals(name, c.name))
            return giveText(c.value);
    return nullptr;
}

bool isVoidElement(std::u16string_view name)
{
    for (const char16_t* e : {u"area", u"base", u"basefont", u"br", u"col", u"embed", u"frame", u"hr", u"img",
                              u"input", u"isindex", u"keygen", u"link", u"meta", u"param", u"source", u"track", u"wbr"})
        if (iequals(name, e))
            return true;
    return false;
}

// Covers HTML names, obsolete ones included. The names svg and math are not in the list, so
// callers have to deal with them separately.
bool isKnownElement(std::u16string_view name)
{
    static const char16_t* const elements[] = {
        u"a", u"abbr", u"acronym", u"address", u"applet", u"area", u"article", u"aside", u"audio", u"b", u"base",
        u"basefont", u"bdi", u"bdo", u"big", u"blockquote", u"body", u"br", u"button", u"canvas", u"caption",
        u"center", u"cite", u"code", u"col", u"colgroup", u"data", u"datalist", u"dd", u"del", u"details", u"dfn",
        u"dialog", u"dir", u"div", u"dl", u"dt", u"em", u"embed", u"fieldset", u"figcaption", u"figure", u"font",
        u"footer", u"form", u"frame", u"frameset", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"head", u"header",
        u"hgroup", u"hr", u"html", u"i", u"iframe", u"img", u"input", u"ins", u"isindex", u"kbd", u"keygen",
        u"label", u"legend", u"li", u"link", u"main", u"map", u"mark", u"menu", u"meta", u"meter", u"nav",
        u"noframes", u"noscript", u"object", u"ol", u"optgroup", u"option", u"output", u"p", u"param", u"picture",
        u"pre", u"progress", u"q", u"rp", u"rt", u"ruby", u"s", u"samp", u"script", u"search", u"section",
        u"select", u"slot", u"small", u"source", u"span", u"strike", u"strong", u"style", u"sub", u"summary",
        u"sup", u"table", u"tbody", u"td", u"template", u"textarea", u"tfoot", u"th", u"thead", u"time",
        u"title", u"tr", u"track", u"tt", u"u", u"ul", u"var", u"video", u"wbr"};
    for (const char16_t* e : elements)
        if (iequals(name, e))
            return true;
    return false;
}

}  // namespace qxe
