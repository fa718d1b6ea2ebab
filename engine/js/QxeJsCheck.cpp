// A script's check: its text decoded, parsed as its goal says, its early errors and the likely
// mistakes the rules find, as messages at their places.
#include "QxeJs.h"

#include "QxeJsGlobals.h"
#include "QxeJsKeywords.h"
#include "QxeJsLint.h"
#include "QxeJsParser.h"
#include "QxeText.h"
#include "QxeJsScopeTree.h"

#include <algorithm>
#include <memory>

namespace qxe::js {

// Decodes a script's UTF-8 to UTF-16, parses it, and turns encoding faults, early errors, a syntax
// fault and lint findings, in that order, into messages. Offsets count UTF-16 units of the decoded
// text; Places must be built from that same text to give their lines and columns. Lint runs only
// on a tree with neither a fault nor early errors. scriptNames takes the same path through
// decoding and parsing, but hands back names declared and used instead of messages.
Places::Places(std::u16string_view text, JsPlace s) : start(s)
{
    lineStarts.push_back(0);
    for (uint32_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029)
            lineStarts.push_back(i + 1);
    }
}

JsPlace Places::at(uint32_t offset) const
{
    // The entry before the first start past the offset is its line; lineStarts begins with 0, so
    // there is one for any offset and the subtraction stays at zero or above.
    const auto next = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    const size_t line = static_cast<size_t>(next - lineStarts.begin()) - 1;
    const int32_t column = static_cast<int32_t>(offset - lineStarts[line]) + 1;
    if (line == 0)
        return {start.line, start.column + column - 1};
    return {start.line + static_cast<int64_t>(line), column};
}

namespace {

// The text as UTF-16; each run of bytes that are not UTF-8 becomes U+FFFD and is said once.
std::u16string decodeScript(std::string_view utf8, std::vector<uint32_t>& badAt)
{
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        char32_t c = 0;
        size_t n = 0;
        if (b < 0x80) { c = b; n = 1; }
        else if (b >= 0xC2 && b <= 0xDF) { c = b & 0x1F; n = 2; }
        else if (b >= 0xE0 && b <= 0xEF) { c = b & 0x0F; n = 3; }
        else if (b >= 0xF0 && b <= 0xF4) { c = b & 0x07; n = 4; }
        // A stray continuation byte or an impossible lead leaves n at 0, and a sequence cut short
        // by the end fails here, so the loop below never reads past the input.
        bool ok = n > 0 && i + n <= utf8.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const unsigned char x = static_cast<unsigned char>(utf8[i + k]);
            ok = (x & 0xC0) == 0x80;
            c = (c << 6) | (x & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past U+10FFFF: E0 80 80 comes out as 0,
        // below 0x800. Two-byte overlong forms fail earlier, as C0 and C1 match no lead range.
        if (ok && ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF))))
            ok = false;
        if (!ok) {
            if (badAt.empty() || badAt.back() != out.size() - 1 || out.back() != 0xFFFD)
                badAt.push_back(static_cast<uint32_t>(out.size()));
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += n;
    }
    return out;
}

struct Outcome {
    Tree tree;
    std::vector<EarlyError> early;
    bool failed = false;
    SyntaxFault fault{0, {}, {}};
};

// Turns the parser's exception into o.failed. The parser lives outside the try, so its early
// errors and module flag are still read after a fault, and checkScript can decide on a second
// parse.
void parseAs(std::u16string_view text, Goal goal, Outcome& o, bool& wantsModule)
{
    Parser parser(text, goal, o.tree);
    try {
        parser.parse();
    } catch (const SyntaxFault& f) {
        o.failed = true;
        o.fault = f;
    }
    o.early = std::move(parser.early);
    wantsModule = parser.sawModuleSyntax;
}

}  // namespace

std::vector<JsMessage> checkScript(std::string_view utf8, const JsOptions& options)
{
    std::vector<JsMessage> out;
    std::vector<uint32_t> badBytes;
    const std::u16string text = decodeScript(utf8, badBytes);
    const Places places(text, options.start);
    auto add = [&](uint32_t at, bool error, std::string rule, std::string message, bool lint, uint32_t end = 0) {
        if (out.size() >= options.limit)
            return;
        JsMessage m;
        const JsPlace p = places.at(at);
        m.line = p.line;
        m.column = p.column;
        if (end > at) {
            const JsPlace e = places.at(end);
            m.endLine = e.line;
            m.endColumn = e.column;
        }
        m.error = error;
        m.text = templateText(std::move(message), rule);
        m.rule = std::move(rule);
        m.lint = lint;
        out.push_back(std::move(m));
    };
    for (uint32_t at : badBytes)
        add(at, true, "js.encoding", "The script's bytes here are not UTF-8.", false);
    auto o = std::make_unique<Outcome>();
    bool wantsModule = false;
    const Goal first = options.goal == Goal::Auto ? Goal::Script : options.goal;
    parseAs(text, first, *o, wantsModule);
    // Auto tries the script goal first; module syntax calls for a full second parse into a new
    // Outcome, so nothing found under the first goal is kept.
    if (options.goal == Goal::Auto && wantsModule) {
        o = std::make_unique<Outcome>();
        parseAs(text, Goal::Module, *o, wantsModule);
    }
    // The parser does not record errors in text order: an undeclared private name, for one, is
    // reported only when its outermost class ends.
    std::stable_sort(o->early.begin(), o->early.end(), [](const EarlyError& a, const EarlyError& b) { return a.at < b.at; });
    for (const EarlyError& e : o->early)
        if (!o->failed || e.at < o->fault.at)
            add(e.at, true, "js.early." + e.kind, e.text, false);
    if (o->failed) {
        add(o->fault.at, true, o->fault.rule, o->fault.text, false);
        return out;
    }
    const unsigned run = (options.lint ? LintJavaScript : 0) | (options.jshint ? LintJsHint : 0) |
                         (options.jslint ? LintJsLint : 0);
    if (!run || !o->early.empty())
        return out;
    std::vector<LintFinding> found;
    LintContext context;
    context.goal = options.goal;
    context.environments = EnvBuiltin | (options.commonJs ? EnvNode | EnvCommonJs : EnvBrowser);
    context.page = options.page;
    context.run = run;
    runLint(o->tree, text, context, found);
    std::stable_sort(found.begin(), found.end(), [](const LintFinding& a, const LintFinding& b) { return a.at < b.at; });
    for (const LintFinding& f : found) {
        // At the limit add drops the message, and out.back() would then be an earlier one or, with
        // a limit of 0, nothing at all.
        const size_t before = out.size();
        add(f.at, false, std::string("js.") + lintRule(f.rule).id, f.text, true, f.end);
        if (out.size() > before)
            out.back().group = lintRule(f.rule).group;
    }
    return out;
}

// Appends to both lists without clearing them; a syntax fault leaves them as they were, while
// early errors do not stop the collecting.
void scriptNames(std::string_view utf8, Goal goal, std::vector<std::u16string>& declared, std::vector<std::u16string>& used)
{
    std::vector<uint32_t> badBytes;
    const std::u16string text = decodeScript(utf8, badBytes);
    Outcome o;
    bool wantsModule = false;
    parseAs(text, goal, o, wantsModule);
    if (o.failed)
        return;
    ScopeTree scopes;
    analyseScopes(o.tree, scopes);
    if (goal == Goal::Script && !o.tree.module)
        for (const Variable& v : scopes.vars)
            if (v.scope == 0)
                declared.push_back(o.tree.atoms.text(v.atom));
    std::vector<bool> seen(o.tree.atoms.size(), false);
    for (const Reference& r : scopes.refs) {
        // A var of -1 marks a name that no scope here declares; seen, indexed by atom, lets only
        // its first use through.
        if (r.var != -1 || seen[r.id->atom])
            continue;
        seen[r.id->atom] = true;
        used.push_back(o.tree.atoms.text(r.id->atom));
    }
}

}  // namespace qxe::js
