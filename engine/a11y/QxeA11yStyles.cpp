// The reader of the page's style sheets for the contrast check, on the CSS room's tokenizer (so
// comments, strings, escapes and blocks are read as browsers read them): rules, their selectors and
// the few declarations contrast reads, and the sheets @import brings in. What it cannot decide on
// the tree alone it says so (the selector is not decided), and the caller judges only what it can.
#include "QxeA11yStyles.h"

#include "QxeA11yDom.h"
#include "QxeCssTokens.h"
#include "QxeText.h"

namespace qxe {

namespace {

using css::Token;
using css::TokenType;

// Deeper blocks are still pushed as frames, only marked skipped, so their closing braces keep
// pairing up. With eight blocks open, a ninth is not read.
constexpr size_t MaxNesting = 8;

// Calls `f` with each comma-separated item of `list` outside parentheses.
template <typename F>
void eachCommaItem(std::string_view list, F&& f)
{
    size_t from = 0;
    int parens = 0;
    // The loop runs one step past the end, where a made-up comma hands over the last item. So "h1,
    // h2" gives "h1" and " h2" (callers trim), and an empty list gives one empty item rather than
    // none.
    for (size_t k = 0; k <= list.size(); ++k) {
        const char c = k < list.size() ? list[k] : ',';
        parens += c == '(' ? 1 : c == ')' ? -1 : 0;
        // Commas inside parentheses, as in ":is(a, b)", do not split. A stray ")" takes the count
        // below zero, and splitting goes on.
        if (c == ',' && parens <= 0) {
            f(list.substr(from, k - from));
            from = k + 1;
        }
    }
}

bool blank(const Token& t)
{
    return t.type == TokenType::Whitespace;
}

// A declaration's tokens ("color : red !important") as contrast reads it, or nothing.
void readDeclaration(std::string_view sheet, const std::vector<Token>& d, std::string_view properties,
                     std::vector<StyleDeclaration>& out)
{
    size_t i = 0;
    while (i < d.size() && blank(d[i]))
        ++i;
    if (i >= d.size() || d[i].type != TokenType::Ident)
        return;
    std::string property = lowerAsciiCopy(d[i].value);
    if (!inWordList(properties, property))
        return;
    size_t colon = i + 1;
    while (colon < d.size() && blank(d[colon]))
        ++colon;
    if (colon >= d.size() || d[colon].type != TokenType::Colon)
        return;
    size_t last = d.size();
    while (last > colon + 1 && blank(d[last - 1]))
        --last;
    bool important = false;
    // At least two tokens must follow the colon, the "!" and the word. For "color : red
    // !important" the tokens are numbered 0 to 7: the word is 7 and the "!" is 6, so `last` drops
    // from 8 to 6, and the trimming below takes it to 5, just after "red".
    if (last >= colon + 3 && d[last - 1].type == TokenType::Ident && lowerAsciiCopy(d[last - 1].value) == "important") {
        size_t bang = last - 1;
        while (bang > colon + 1 && blank(d[bang - 1]))
            --bang;
        if (bang > colon + 1 && d[bang - 1].type == TokenType::Delim && d[bang - 1].delim == U'!') {
            important = true;
            last = bang - 1;
        }
    }
    size_t first = colon + 1;
    while (first < last && blank(d[first]))
        ++first;
    while (last > first && blank(d[last - 1]))
        --last;
    std::string value;
    // The value is cut from the source by token offsets, so `d` must hold tokens of this same
    // `sheet`. Quotes, functions and comments within it stay as written. With nothing after the
    // colon the value is empty, and the declaration is still recorded.
    if (first < last)
        value = sheet.substr(d[first].offset, d[last - 1].offset + d[last - 1].length - d[first].offset);
    out.push_back({std::move(property), std::move(value), important, d[i].offset});
}

// The URL an @import statement names, and whether its media may be a screen.
void readImport(std::string_view sheet, const std::vector<Token>& st, std::vector<std::string>& imports)
{
    // Token 0 is the @import keyword itself.
    size_t i = 1;
    while (i < st.size() && blank(st[i]))
        ++i;
    if (i >= st.size())
        return;
    std::string url;
    size_t after = i + 1;
    if (st[i].type == TokenType::Url || st[i].type == TokenType::String) {
        url = st[i].value;
    } else if (st[i].type == TokenType::Function && lowerAsciiCopy(st[i].value) == "url") {
        // `after` ends just past the closing parenthesis. For url("a.css") with the function at 1,
        // the string is 2 and the parenthesis 3; the step after the string makes `k` 3 and `after`
        // 4, where the media list starts.
        for (size_t k = i + 1; k < st.size() && st[k].type != TokenType::CloseParen; ++k, after = k + 1)
            if (st[k].type == TokenType::String)
                url = st[k].value;
    } else {
        return;
    }
    const std::string_view media =
        after < st.size() ? sheet.substr(st[after].offset, st.back().offset + st.back().length - st[after].offset) : "";
    if (!url.empty() && mediaMayBeScreen(media))
        imports.push_back(std::move(url));
}

// The statements of a sheet over a stack of open blocks: a style rule's declarations, grouping
// at-rules read inside (conditional but for @layer), other at-rules' blocks skipped.
class SheetReader {
public:
    SheetReader(std::string_view sheet, std::string_view properties, bool (*mediaKept)(std::string_view),
                StyleSheet& out)
        : sheet(sheet), properties(properties), mediaKept(mediaKept), out(out)
    {
    }
    void read();

private:
    // One open block. Both flags pass down to the blocks opened inside it, so a rule within a
    // skipped block is skipped too.
    struct Frame {
        bool skip, conditional;
        std::string selector;  // a style rule's; empty for an at-rule's block
        std::vector<StyleDeclaration> declarations;
    };
    void opens(size_t end);
    void statementEnds(bool top);
    void closes();

    std::string_view sheet, properties;
    bool (*mediaKept)(std::string_view);
    StyleSheet& out;
    std::vector<Frame> frames;
    // The tokens since the last semicolon or brace, without leading blanks, so its front tells an
    // at-rule from anything else.
    std::vector<Token> statement;
    // Set by the first block of any kind and not cleared again: an @import that comes after one is
    // ignored, as CSS demands.
    bool rulesSeen = false;
};

// `end` is the offset of the opening brace; the prelude is the source text from the statement's
// first token up to it. A brace with nothing before it gets an empty selector, so its declarations
// are not collected.
void SheetReader::opens(size_t end)
{
    const size_t from = statement.empty() ? end : statement.front().offset;
    const std::string prelude(trim(sheet.substr(from, end - from)));
    const bool skip = (!frames.empty() && frames.back().skip) || frames.size() >= MaxNesting;
    const bool conditional = !frames.empty() && frames.back().conditional;
    if (!statement.empty() && statement.front().type == TokenType::AtKeyword) {
        const std::string at = lowerAsciiCopy(statement.front().value);
        const bool grouping = at == "media" || at == "supports" || at == "container" || at == "layer" || at == "scope";
        // The extra 1 is the "@" sign: "@media screen" with `at` "media" is cut at 6, which leaves
        // "screen" after trimming.
        const std::string_view query = trim(std::string_view(prelude).substr(at.size() + 1));
        const bool screen = at != "media" || mediaKept(query);
        // A @layer block adds no condition but keeps an outer one: a rule in @layer inside
        // @supports is still conditional.
        frames.push_back({skip || !grouping || !screen, conditional || at != "layer", {}, {}});
    } else {
        frames.push_back({skip, conditional, prelude, {}});
    }
    rulesSeen = true;
    statement.clear();
}

// `top` says no block is open. With false there must be a frame on the stack, since its back is
// read without a check.
void SheetReader::statementEnds(bool top)
{
    if (top) {
        if (!statement.empty() && statement.front().type == TokenType::AtKeyword &&
            lowerAsciiCopy(statement.front().value) == "import" && !rulesSeen)
            readImport(sheet, statement, out.imports);
    } else if (!frames.back().skip && !frames.back().selector.empty()) {
        readDeclaration(sheet, statement, properties, frames.back().declarations);
    }
    statement.clear();
}

void SheetReader::closes()
{
    // The frame is moved out before the pop, which would destroy its selector and declarations.
    Frame f = std::move(frames.back());
    frames.pop_back();
    if (f.skip || f.selector.empty() || f.declarations.empty())
        return;
    // "h1, h2 { color: red }" becomes two rules, and both get their own copy of the declarations.
    eachCommaItem(f.selector, [&](std::string_view one) { out.rules.push_back({std::string(trim(one)), f.declarations, f.conditional}); });
}

void SheetReader::read()
{
    css::Tokenizer tokens(sheet);
    for (Token t = tokens.next(); t.type != TokenType::Eof; t = tokens.next()) {
        if (t.type == TokenType::OpenCurly) {
            opens(t.offset);
        } else if (t.type == TokenType::Semicolon) {
            statementEnds(frames.empty());
        } else if (t.type == TokenType::CloseCurly) {
            if (frames.empty()) {
                statement.clear();
                continue;
            }
            // The last declaration of a block may lack its semicolon, as in "p { color: red }". It
            // must be read before closes() takes away the frame it belongs to.
            statementEnds(false);
            closes();
        } else if (!blank(t) || !statement.empty()) {
            // Leading blanks are dropped to keep the statement's front a real token. The HTML
            // comment marks "<!--" and "-->" are passed over as well, or they would become part of
            // a selector.
            if (t.type == TokenType::Cdo || t.type == TokenType::Cdc)
                continue;
            statement.push_back(std::move(t));
        }
    }
    // A declaration cut off by the end of the sheet still counts for the innermost open block.
    if (!frames.empty())
        statementEnds(false);
    while (!frames.empty())  // blocks the end of the sheet closes
        closes();
}

}  // namespace

bool mediaMayBeScreen(std::string_view media)
{
    bool any = false, screen = false;
    eachCommaItem(media, [&](std::string_view item) {
        any = true;
        std::string q = lowerAsciiCopy(trim(item));
        bool negated = false;
        if (q.starts_with("only "))
            q = std::string(trim(std::string_view(q).substr(5)));
        else if (q.starts_with("not "))
            q = std::string(trim(std::string_view(q).substr(4))), negated = true;
        // The word that names the medium: "screen and (min-width: 40em)" gives "screen". "not
        // screen" alone rules a screen out, but "not screen and (min-width: 40em)" does not, as a
        // narrower screen meets it. For other types such as "print", only the negated form lets a
        // screen in.
        const std::string type = q.substr(0, q.find_first_of(" (\t"));
        if (q.empty() || q[0] == '(')
            screen = true;  // conditions only: a screen may meet them
        else if (type == "screen" || type == "all")
            screen = screen || !negated || q.find(" and ") != std::string::npos;
        else
            screen = screen || negated;
    });
    // One item that fits is enough for the whole list. An empty list has set `screen` already,
    // since it arrives as one empty item.
    return !any || screen;
}

std::vector<StyleDeclaration> readDeclarations(std::string_view block, std::string_view properties)
{
    std::vector<StyleDeclaration> out;
    std::vector<Token> declaration;
    css::Tokenizer tokens(block);
    int depth = 0;
    for (Token t = tokens.next(); t.type != TokenType::Eof; t = tokens.next()) {
        depth += t.type == TokenType::OpenCurly ? 1 : t.type == TokenType::CloseCurly ? -1 : 0;
        // A semicolon inside curly braces does not end the declaration. Repeated properties are
        // all kept, in source order.
        if (t.type == TokenType::Semicolon && depth <= 0) {
            readDeclaration(block, declaration, properties, out);
            declaration.clear();
        } else {
            declaration.push_back(std::move(t));
        }
    }
    // The last declaration needs no semicolon; when nothing is left over, readDeclaration adds
    // nothing.
    readDeclaration(block, declaration, properties, out);
    return out;
}

StyleSheet readStyleSheet(std::string_view sheet, std::string_view properties, bool (*mediaKept)(std::string_view))
{
    StyleSheet out;
    // The reader fills `out` through a reference. Imported sheets are not fetched here; their
    // addresses are handed back unresolved.
    SheetReader(sheet, properties, mediaKept, out).read();
    return out;
}

}  // namespace qxe
