// A Content Security Policy read by Level 3's grammar: the directives as a table with the kind of
// value each takes, source expressions (keywords, nonces, hashes, schemes, hosts) and the other
// values; an unknown directive or keyword is a fault, as a misspelt one silently allows nothing.
#include "QxeContentPolicy.h"

#include "QxeText.h"

#include <algorithm>
#include <cstdint>

namespace qxe {

namespace {

// Splits a policy at its semicolons, looks each directive's name up in a table and checks the
// words after it by the kind the table gives. Source lists are kept with the flags and nonces
// found in them; the other kinds only leave faults behind. Parsing does not stop at a fault, so
// one pass gathers them for the whole text. The queries at the end work on the parsed result
// alone: they choose the list that governs a script and decide from its flags whether inline code
// runs.
enum class ValueKind : uint8_t { SourceList, Sandbox, Nothing, RequireTrustedTypes, TrustedTypes, Reporting, Webrtc };

// One row of the table: the name a directive is matched by, and the kind that picks the branch of
// readValue.
struct DirectiveRow {
    const char* name;
    ValueKind kind;
    bool inMeta;  // false: a meta element's policy ignores it
};

// Names stand in lower case, because the parser lowers the page's spelling and then compares
// exactly. The search is linear, so the order of rows carries no meaning.
constexpr DirectiveRow Directives[] = {
    {"base-uri", ValueKind::SourceList, true},          {"child-src", ValueKind::SourceList, true},
    {"connect-src", ValueKind::SourceList, true},       {"default-src", ValueKind::SourceList, true},
    {"fenced-frame-src", ValueKind::SourceList, true},  {"font-src", ValueKind::SourceList, true},
    {"form-action", ValueKind::SourceList, true},       {"frame-ancestors", ValueKind::SourceList, false},
    {"frame-src", ValueKind::SourceList, true},         {"img-src", ValueKind::SourceList, true},
    {"manifest-src", ValueKind::SourceList, true},      {"media-src", ValueKind::SourceList, true},
    {"object-src", ValueKind::SourceList, true},        {"script-src", ValueKind::SourceList, true},
    {"script-src-attr", ValueKind::SourceList, true},   {"script-src-elem", ValueKind::SourceList, true},
    {"style-src", ValueKind::SourceList, true},         {"style-src-attr", ValueKind::SourceList, true},
    {"style-src-elem", ValueKind::SourceList, true},    {"worker-src", ValueKind::SourceList, true},
    {"sandbox", ValueKind::Sandbox, false},             {"upgrade-insecure-requests", ValueKind::Nothing, true},
    {"block-all-mixed-content", ValueKind::Nothing, true},
    {"require-trusted-types-for", ValueKind::RequireTrustedTypes, true},
    {"trusted-types", ValueKind::TrustedTypes, true},   {"report-uri", ValueKind::Reporting, false},
    {"report-to", ValueKind::Reporting, false},         {"webrtc", ValueKind::Webrtc, true},
};

// Written without their quotes and in lower case, as readSource compares them. Nonces and hashes
// are absent because they carry a value and are told by their prefix.
constexpr const char* SourceKeywords[] = {
    "self", "none", "unsafe-inline", "unsafe-eval", "strict-dynamic", "unsafe-hashes", "report-sample",
    "unsafe-allow-redirects", "wasm-unsafe-eval", "inline-speculation-rules", "trusted-types-eval", "report-sha256",
    "report-sha384", "report-sha512",
};

// One word list split over several literals: each piece but the last must end in a space, or two
// tokens would run together into one.
constexpr const char* SandboxTokens =
    "allow-downloads allow-forms allow-modals allow-orientation-lock allow-pointer-lock allow-popups "
    "allow-popups-to-escape-sandbox allow-presentation allow-same-origin allow-scripts allow-top-navigation "
    "allow-top-navigation-by-user-activation allow-top-navigation-to-custom-protocols "
    "allow-storage-access-by-user-activation";

bool isBase64Value(std::string_view v)
{
    // At most two padding signs come off the end, so "YWI=" leaves "YWI", while "ab===" keeps one
    // "=" and is refused below. A value of padding alone ends up empty and is refused too.
    size_t padding = 0;
    while (padding < 2 && padding < v.size() && v[v.size() - 1 - padding] == '=')
        ++padding;
    v.remove_suffix(padding);
    return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) {
        return isAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '-' || c == '_';
    });
}

// Takes the scheme with its colon, as in "https:": a letter first, then letters, digits, "+", "-"
// or ".".
bool isSchemeSource(std::string_view v)
{
    if (v.size() < 2 || v.back() != ':' || !isAsciiAlpha(v[0]))
        return false;
    v.remove_suffix(1);
    return std::all_of(v.begin(), v.end(), [](char c) {
        return isAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

// [scheme "://"] host [":" port] [path]; host "*", or labels of letters, digits and hyphens, the
// first of which may be "*".
bool isHostSource(std::string_view v)
{
    if (const size_t sep = v.find("://"); sep != std::string_view::npos) {
        if (!isSchemeSource(v.substr(0, sep + 1)))
            return false;
        v.remove_prefix(sep + 3);
    }
    // Without a port or path the search finds nothing, and min turns that into the full length.
    // "a.org:443/js" splits into "a.org" and ":443/js".
    const size_t hostEnd = std::min(v.find_first_of(":/"), v.size());
    std::string_view host = v.substr(0, hostEnd), rest = v.substr(hostEnd);
    if (host != "*") {
        // Only a leading "*." is taken off; a star in a later label fails the character test.
        if (host.rfind("*.", 0) == 0)
            host.remove_prefix(2);
        size_t from = 0;
        // The bound is inclusive so that the empty label after a final dot is still seen: "a."
        // gives "a" and then "", which is refused. An empty host fails in the same way.
        for (size_t dot; from <= host.size(); from = dot + 1) {
            dot = std::min(host.find('.', from), host.size());
            const std::string_view label = host.substr(from, dot - from);
            if (label.empty() || !std::all_of(label.begin(), label.end(), [](char c) {
                    return isAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '-';
                }))
                return false;
        }
    }
    if (!rest.empty() && rest[0] == ':') {
        const size_t portEnd = std::min(rest.find('/'), rest.size());
        // For ":443/js" the slash is at 4, so three characters from 1 give "443". A colon with
        // nothing after it is refused.
        const std::string_view port = rest.substr(1, portEnd - 1);
        if (port != "*" && (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })))
            return false;
        rest.remove_prefix(portEnd);
    }
    // The path: a URL's characters, percent signs only before two hexadecimal digits.
    if (!rest.empty() && rest[0] != '/')
        return false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '%' && (i + 2 >= rest.size() || hexDigit(rest[i + 1]) < 0 || hexDigit(rest[i + 2]) < 0))
            return false;
        // "?" and "#" are not in the set, so a source with a query or fragment is refused.
        if (!isAsciiAlpha(c) && !(c >= '0' && c <= '9') && std::string_view("-._~!$&'()*+=:@/%").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

// Judges one expression of a source list and records in `s` what allowsInline needs later. Flags
// are only ever raised, so the order of the expressions does not matter.
void readSource(std::string_view name, std::string_view expression, ContentPolicy::Sources& s,
                std::vector<std::string>& faults)
{
    const std::string lower = lowerAsciiCopy(expression);
    const auto keyword = [&](std::string_view word) {
        return std::any_of(std::begin(SourceKeywords), std::end(SourceKeywords), [&](const char* k) { return word == k; });
    };
    // The length test keeps a lone quote, which is both first and last character, out of this
    // branch.
    if (lower.size() >= 2 && lower.front() == '\'' && lower.back() == '\'') {
        const std::string_view inner = std::string_view(lower).substr(1, lower.size() - 2);
        const bool nonce = inner.rfind("nonce-", 0) == 0;
        const bool hash = inner.rfind("sha256-", 0) == 0 || inner.rfind("sha384-", 0) == 0 || inner.rfind("sha512-", 0) == 0;
        if (nonce || hash) {
            // Cut from the original spelling, not the lowered copy, because base64 and nonces are
            // case-sensitive. For 'nonce-abc' with its quotes, 11 characters long, this takes 3
            // from position 7: "abc".
            const std::string_view value = expression.substr(nonce ? 7 : 8, expression.size() - (nonce ? 8 : 9));
            if (!isBase64Value(value))
                faults.push_back("in " + std::string(name) + ", " + std::string(expression) + " has no base64 value");
            s.nonceOrHash = true;
            s.hash = s.hash || hash;
            if (nonce)
                s.nonces.emplace_back(value);
        } else if (!keyword(inner)) {
            faults.push_back("in " + std::string(name) + ", " + std::string(expression) + " is no source keyword");
        }
        s.unsafeInline = s.unsafeInline || inner == "unsafe-inline";
        s.unsafeEval = s.unsafeEval || inner == "unsafe-eval";
        s.unsafeHashes = s.unsafeHashes || inner == "unsafe-hashes";
    } else if (keyword(lower)) {
        // Tested before the host grammar: a bare self is a well-formed host of one label and would
        // otherwise pass unnoticed.
        faults.push_back("in " + std::string(name) + ", \"" + std::string(expression) + "\" needs single quotes ('" + lower + "')");
    } else if (!isSchemeSource(lower) && !isHostSource(lower)) {
        faults.push_back("in " + std::string(name) + ", \"" + std::string(expression) + "\" is no source expression");
    }
}

// `words` holds the value without the directive's name, and may be empty.
void readValue(const DirectiveRow& d, const std::vector<std::string_view>& words, ContentPolicy& p)
{
    const std::string name = d.name;
    auto bad = [&](std::string_view word) { p.faults.push_back(name + " does not take \"" + std::string(word) + "\""); };
    switch (d.kind) {
    case ValueKind::SourceList: {
        // An empty list is stored as well, with all flags down, so it governs scripts and allows
        // no inline code, just as 'none' does.
        ContentPolicy::Sources s;
        for (const std::string_view w : words)
            readSource(name, w, s, p.faults);
        if (words.size() > 1 && std::any_of(words.begin(), words.end(), [](std::string_view w) { return iequals(w, "'none'"); }))
            p.faults.push_back("in " + name + ", 'none' stands alone");
        p.directives.emplace_back(name, std::move(s));
        break;
    }
    case ValueKind::Sandbox:
        for (const std::string_view w : words)
            if (!inWordList(SandboxTokens, lowerAsciiCopy(w)))
                bad(w);
        break;
    case ValueKind::Nothing:
        for (const std::string_view w : words)
            bad(w);
        break;
    case ValueKind::RequireTrustedTypes:
        if (words.size() != 1 || !iequals(words[0], "'script'"))
            p.faults.push_back(name + " takes 'script'");
        break;
    case ValueKind::Webrtc:
        if (words.size() != 1 || (!iequals(words[0], "'allow'") && !iequals(words[0], "'block'")))
            p.faults.push_back(name + " takes 'allow' or 'block'");
        break;
    case ValueKind::Reporting:
        // Only presence is checked; the addresses or group names themselves are not judged.
        if (words.empty())
            p.faults.push_back(name + " needs a value");
        break;
    case ValueKind::TrustedTypes:
        break;
    }
}

}  // namespace

ContentPolicy parseContentPolicy(std::string_view text)
{
    ContentPolicy p;
    std::vector<std::string> seen;
    for (std::string_view rest = text; !rest.empty();) {
        const size_t semicolon = rest.find(';');
        // With no semicolon left, the count is npos and substr takes the whole remainder.
        const std::string_view directive = trim(rest.substr(0, semicolon));
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        // Passes over the gaps left by a trailing or doubled semicolon, which have no first word
        // to read as a name.
        if (directive.empty())
            continue;
        std::vector<std::string_view> words;
        eachHtmlToken(directive, [&](std::string_view w) { words.push_back(w); });
        const std::string name = lowerAsciiCopy(words[0]);
        words.erase(words.begin());
        const auto row = std::find_if(std::begin(Directives), std::end(Directives),
                                      [&](const DirectiveRow& d) { return name == d.name; });
        if (row == std::end(Directives)) {
            p.faults.push_back("\"" + name + "\" is no directive");
        } else if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            // A repeated directive is not read at all, so its values raise no faults and
            // `directives` holds a name at most once.
            p.faults.push_back(name + " is given twice, and browsers ignore all but the first");
        } else {
            seen.push_back(name);
            // Such a directive is noted but still read, so faults in its value are reported too.
            if (!row->inMeta)
                p.ignoredInMeta.push_back(name);
            readValue(*row, words, p);
        }
    }
    return p;
}

// The pointer leads into `directives`, so it lasts only as long as the policy lives and that
// vector is unchanged.
const ContentPolicy::Sources* ContentPolicy::scriptSources(Use use) const
{
    // Names form the outer loop, so the most specific list wins wherever it stands in the policy.
    // With "default-src 'self'; script-src 'unsafe-inline'" the second governs alone; lists are
    // not merged.
    for (const char* name : {use == Element ? "script-src-elem" : "script-src-attr", "script-src", "default-src"})
        for (const auto& [directive, sources] : directives)
            if (directive == name)
                return &sources;
    return nullptr;
}

bool ContentPolicy::allowsInline(Use use, std::string_view nonce) const
{
    const Sources* s = scriptSources(use);
    if (!s)
        return true;
    // Compared exactly, case included. Handlers skip this step, as an attribute has no nonce of
    // its own.
    if (use == Element && !nonce.empty() && std::find(s->nonces.begin(), s->nonces.end(), nonce) != s->nonces.end())
        return true;
    // A hash may match the code; without computing it, the page is given the benefit.
    if (s->hash && (use == Element || s->unsafeHashes))
        return true;
    // A nonce or hash in the list switches 'unsafe-inline' off: with both 'unsafe-inline' and
    // 'nonce-abc', a script element without that nonce is refused, and so is an event handler.
    return !s->nonceOrHash && s->unsafeInline;
}

}  // namespace qxe
