// A small reader of the page's own style sheets for the contrast check: rules, their selectors and
// the few declarations contrast reads. What it cannot decide on the tree alone it says so (the
// selector is not decided), and the caller judges only what it can.
#include "QxeA11yStyles.h"

#include "QxeA11yDom.h"
#include "QxeText.h"

namespace qxe {

namespace {

constexpr std::string_view ReadProperties = "color background-color background background-image font-size font-weight";

std::string withoutComments(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos)
                break;
            i = end + 1;
            out += ' ';
            continue;
        }
        out += s[i];
    }
    return out;
}

// The index just past the block that opens at `open` ('{'), strings and nested blocks skipped.
size_t blockEnd(std::string_view s, size_t open)
{
    int depth = 0;
    char quote = 0;
    for (size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return s.size();
}

void readRules(std::string_view s, bool conditional, std::vector<StyleRule>& out, int depth)
{
    size_t i = 0;
    while (i < s.size()) {
        const size_t stop = s.find_first_of("{;}", i);
        if (stop == std::string_view::npos)
            return;
        const std::string prelude = std::string(trim(s.substr(i, stop - i)));
        if (s[stop] != '{') {
            i = stop + 1;
            continue;
        }
        const size_t end = blockEnd(s, stop);
        const std::string_view body = s.substr(stop + 1, end >= stop + 2 ? end - stop - 2 : 0);
        if (prelude.starts_with('@')) {
            const std::string at = lowerAsciiCopy(prelude);
            const bool grouping = at.starts_with("@media") || at.starts_with("@supports") || at.starts_with("@container") ||
                                  at.starts_with("@layer");
            const bool print = at.starts_with("@media") && at.find("print") != std::string::npos &&
                               at.find("screen") == std::string::npos && at.find("all") == std::string::npos;
            if (grouping && !print && depth < 8)
                readRules(body, conditional || !at.starts_with("@layer"), out, depth + 1);
        } else {
            std::vector<StyleDeclaration> declarations = readDeclarations(body);
            if (!declarations.empty()) {
                size_t from = 0;
                int parens = 0;
                for (size_t k = 0; k <= prelude.size(); ++k) {
                    const char c = k < prelude.size() ? prelude[k] : ',';
                    parens += c == '(' ? 1 : c == ')' ? -1 : 0;
                    if (c == ',' && parens == 0) {
                        out.push_back({std::string(trim(std::string_view(prelude).substr(from, k - from))), declarations, conditional});
                        from = k + 1;
                    }
                }
            }
        }
        i = end;
    }
}

}  // namespace

std::vector<StyleDeclaration> readDeclarations(std::string_view block)
{
    std::vector<StyleDeclaration> out;
    const std::string s = withoutComments(block);
    size_t i = 0;
    while (i < s.size()) {
        size_t end = i;
        char quote = 0;
        int parens = 0;
        for (; end < s.size(); ++end) {
            const char c = s[end];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '(') {
                ++parens;
            } else if (c == ')') {
                --parens;
            } else if (c == ';' && parens <= 0) {
                break;
            }
        }
        const std::string_view d = std::string_view(s).substr(i, end - i);
        i = end + 1;
        const size_t colon = d.find(':');
        if (colon == std::string_view::npos)
            continue;
        StyleDeclaration decl{lowerAsciiCopy(trim(d.substr(0, colon))), std::string(trim(d.substr(colon + 1))), false};
        if (!inWordList(ReadProperties, decl.property))
            continue;
        if (const size_t bang = decl.value.rfind('!'); bang != std::string::npos &&
                                                      lowerAsciiCopy(trim(std::string_view(decl.value).substr(bang + 1))) == "important") {
            decl.important = true;
            decl.value = std::string(trim(std::string_view(decl.value).substr(0, bang)));
        }
        out.push_back(std::move(decl));
    }
    return out;
}

std::vector<StyleRule> readStyleRules(std::string_view sheet)
{
    std::vector<StyleRule> out;
    readRules(withoutComments(sheet), false, out, 0);
    return out;
}

}  // namespace qxe
