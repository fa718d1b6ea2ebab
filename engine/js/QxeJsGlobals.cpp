// The environments' globals and the comments that name more.
#include "QxeJsGlobals.h"

#include "QxeJsKeywords.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qxe::js {

namespace {

struct GlobalName {
    const char* name;
    uint32_t environments;
};

#include "QxeJsGlobals.inc"

// The name as ASCII, or empty when it holds anything else (no global does).
std::string asciiName(std::u16string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (char16_t c : name) {
        if (c >= 0x80)
            return {};
        out.push_back(char(c));
    }
    return out;
}

bool isDirectiveSpace(char16_t c)
{
    return isJsSpace(c) || isLineBreak(c);
}

// The words of a comment's body after its keyword: separated by spaces or commas, each name up to
// a colon (a:writable).
void commentWords(std::u16string_view body, std::vector<std::u16string>& out)
{
    size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && (isDirectiveSpace(body[i]) || body[i] == ','))
            ++i;
        const size_t start = i;
        while (i < body.size() && !isDirectiveSpace(body[i]) && body[i] != ',' && body[i] != ':')
            ++i;
        if (i > start)
            out.emplace_back(body.substr(start, i - start));
        if (i < body.size() && body[i] == ':') {
            while (i < body.size() && !isDirectiveSpace(body[i]) && body[i] != ',')
                ++i;
        }
    }
}

void readComment(std::u16string_view body, CommentNames& out)
{
    size_t i = 0;
    while (i < body.size() && isDirectiveSpace(body[i]))
        ++i;
    size_t end = i;
    while (end < body.size() && !isDirectiveSpace(body[end]))
        ++end;
    const std::u16string_view word = body.substr(i, end - i);
    const std::u16string_view rest = body.substr(end);
    if (word == u"global" || word == u"globals") {
        commentWords(rest, out.globals);
    } else if (word == u"exported") {
        commentWords(rest, out.exported);
    } else if (word == u"eslint-env") {
        std::vector<std::u16string> names;
        commentWords(rest, names);
        for (const std::u16string& name : names)
            out.environments |= environmentBit(name);
    }
}

size_t lineStartAt(std::u16string_view src, size_t at)
{
    while (at > 0 && !isLineBreak(src[at - 1]))
        --at;
    return at;
}

size_t lineEndAt(std::u16string_view src, size_t at)
{
    while (at < src.size() && !isLineBreak(src[at]))
        ++at;
    return at;
}

// An eslint-disable or eslint-enable comment at `at` (where "eslint-" begins), when it opens its
// comment: the places it silences, or the silences it ends.
void readDirective(std::u16string_view src, size_t at, std::vector<Silence>& out, std::vector<size_t>& open)
{
    size_t start = at;
    while (start > 0 && isDirectiveSpace(src[start - 1]) && !isLineBreak(src[start - 1]))
        --start;
    if (start < 2 || src[start - 2] != '/' || (src[start - 1] != '/' && src[start - 1] != '*'))
        return;
    const bool block = src[start - 1] == '*';
    const size_t close = block ? src.find(u"*/", at) : lineEndAt(src, at);
    if (close == std::u16string_view::npos)
        return;
    size_t word = at + 7;
    while (word < close && !isDirectiveSpace(src[word]))
        ++word;
    const std::u16string_view kind = src.substr(at + 7, word - at - 7);
    std::u16string_view body = src.substr(word, close - word);
    body = body.substr(0, body.find(u"--"));  // a reason follows
    Silence s{0, 0, {}};
    commentWords(body, s.rules);
    if (kind == u"disable-line") {
        s.from = uint32_t(lineStartAt(src, start));
        s.to = uint32_t(lineEndAt(src, start));
    } else if (kind == u"disable-next-line") {
        const size_t next = lineEndAt(src, close);
        s.from = uint32_t(std::min(next + 1, src.size()));
        s.to = uint32_t(lineEndAt(src, s.from));
    } else if (kind == u"disable") {
        s.from = uint32_t(close);
        s.to = uint32_t(src.size());
        open.push_back(out.size());
    } else if (kind == u"enable") {
        for (size_t i = open.size(); i-- > 0;) {
            Silence& o = out[open[i]];
            const bool named = std::all_of(o.rules.begin(), o.rules.end(), [&](const std::u16string& r) {
                return std::find(s.rules.begin(), s.rules.end(), r) != s.rules.end();
            });
            if (s.rules.empty() || (!o.rules.empty() && named)) {
                o.to = uint32_t(start);
                open.erase(open.begin() + std::ptrdiff_t(i));
            }
        }
        return;
    } else {
        return;
    }
    out.push_back(std::move(s));
}

}  // namespace

bool CommentNames::silences(uint32_t at, std::string_view rule) const
{
    for (const Silence& s : silenced) {
        if (at < s.from || at > s.to)
            continue;
        if (s.rules.empty())
            return true;
        for (const std::u16string& r : s.rules)
            if (r.size() == rule.size() && std::equal(r.begin(), r.end(), rule.begin()))
                return true;
    }
    return false;
}

uint32_t environmentBit(std::u16string_view name)
{
    const std::string key = asciiName(name);
    for (size_t i = 0; i < std::size(GlobalEnvironments); ++i)
        if (key == GlobalEnvironments[i])
            return 1u << i;
    // the language's editions need nothing: their names are all built in
    return 0;
}

bool isGlobalName(std::u16string_view name, uint32_t environments)
{
    const std::string key = asciiName(name);
    if (key.empty())
        return false;
    const auto it = std::lower_bound(std::begin(GlobalNames), std::end(GlobalNames), key,
                                     [](const GlobalName& g, const std::string& k) { return std::strcmp(g.name, k.c_str()) < 0; });
    return it != std::end(GlobalNames) && key == it->name && (it->environments & environments);
}

// Block comments found by a scan of the text: a "/*" inside a string is rare enough to be taken
// for a comment, and only a comment starting with one of the keywords counts.
void readNameComments(std::u16string_view src, CommentNames& out)
{
    size_t i = 0;
    while ((i = src.find(u"/*", i)) != std::u16string_view::npos) {
        const size_t end = src.find(u"*/", i + 2);
        if (end == std::u16string_view::npos)
            return;
        readComment(src.substr(i + 2, end - i - 2), out);
        i = end + 2;
    }
    std::vector<size_t> open;
    for (size_t at = 0; (at = src.find(u"eslint-", at)) != std::u16string_view::npos; at += 7)
        readDirective(src, at, out.silenced, open);
}

}  // namespace qxe::js
