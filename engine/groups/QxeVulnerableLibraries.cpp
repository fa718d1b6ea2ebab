// Recognising a vulnerable library: each pattern of the table compiled once (as ECMAScript
// regular expressions; a pattern the C++ library cannot read is left out), its first group being
// the version, and the version held against the vulnerabilities' ranges.
#include "QxeVulnerableLibraries.h"

#include "QxeText.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <regex>
#include <vector>

namespace qxe {

namespace {

enum class PatternKind : uint8_t { Uri, FileName, Banner };

struct LibraryPattern {
    PatternKind kind;
    const char* regex;
    const char* literal;  // what every match holds; "" when not known
};

struct LibraryVulnerability {
    const char* atOrAbove;
    const char* below;
    const char* severity;
    const char* advisories;
};

struct VulnerableLibrary {
    const char* name;
    int firstPattern, endPattern, firstVulnerability, endVulnerability;
};

#include "QxeVulnerableLibraryTable.inc"

// Long inputs are cut: a pattern's backtracking stays within what a URL or a banner needs. A
// library's text is read as far as its version is written in the libraries people copy (lodash
// states it some 13 KB in), and a pattern is tried only around the places its literal stands.
constexpr size_t MostUrl = 2048;
constexpr size_t MostBanner = 512;
constexpr size_t MostText = 128 * 1024;
constexpr size_t AroundLiteral = 1024;

// A pattern is compiled the first time an input holds its literal: a page's scripts ask for few.
struct Compiled {
    std::once_flag once;
    std::optional<std::regex> re;  // none: the C++ library cannot read it
};

const std::regex* compiled(int pattern)
{
    static Compiled patterns[std::size(LibraryPatterns)];
    Compiled& c = patterns[pattern];
    std::call_once(c.once, [&] {
        try {
            c.re.emplace(LibraryPatterns[pattern].regex, std::regex::ECMAScript);
        } catch (const std::regex_error&) {
        }
    });
    return c.re ? &*c.re : nullptr;
}

// The advisories named in a message at most; the rest are counted.
constexpr size_t MostNamed = 4;

std::optional<VulnerableUse> judge(int library, const std::string& version)
{
    const VulnerableLibrary& l = VulnerableLibraries[library];
    VulnerableUse use{l.name, version, {}, {}};
    std::vector<std::string_view> named, unnamed;  // by CVE or GitHub id; by their summary
    for (int v = l.firstVulnerability; v < l.endVulnerability; ++v) {
        const LibraryVulnerability& x = LibraryVulnerabilities[v];
        if (compareVersions(version, x.atOrAbove) < 0 || compareVersions(version, x.below) >= 0)
            continue;
        const std::string_view names = x.advisories;
        std::vector<std::string_view>& list = names.rfind("CVE-", 0) == 0 || names.rfind("GHSA-", 0) == 0 ? named : unnamed;
        if (std::find(list.begin(), list.end(), names) == list.end())
            list.push_back(names);
        if (use.fixedIn.empty() || compareVersions(x.below, use.fixedIn) > 0)
            use.fixedIn = x.below;
    }
    named.insert(named.end(), unnamed.begin(), unnamed.end());
    if (named.empty())
        return std::nullopt;
    for (size_t i = 0; i < std::min(named.size(), MostNamed); ++i)
        use.advisories += (i ? ", " : "") + std::string(named[i]);
    if (named.size() > MostNamed)
        use.advisories += " and " + std::to_string(named.size() - MostNamed) + " more";
    return use;
}

using Match = std::match_results<std::string_view::const_iterator>;

// The pattern's first match in `input`: a banner's pattern is tried in a window around each place
// its literal stands (the whole banner when it has none), other kinds on the whole input.
bool search(const LibraryPattern& pattern, const std::regex& re, std::string_view input, Match& m)
{
    const std::string_view literal = pattern.literal;
    if (pattern.kind != PatternKind::Banner || input.size() <= MostBanner)
        return std::regex_search(input.begin(), input.end(), m, re);
    if (literal.empty())
        return std::regex_search(input.begin(), input.begin() + MostBanner, m, re);
    for (size_t at = input.find(literal); at != std::string_view::npos;) {
        const size_t from = at > AroundLiteral ? at - AroundLiteral : 0;
        const size_t to = std::min(input.size(), at + literal.size() + AroundLiteral);
        if (std::regex_search(input.begin() + from, input.begin() + to, m, re))
            return true;
        // Places up to here were inside this window with room on both sides.
        at = input.find(literal, std::max(at + 1, to > AroundLiteral ? to - AroundLiteral : 0));
    }
    return false;
}

std::optional<VulnerableUse> find(std::initializer_list<std::pair<PatternKind, std::string_view>> inputs)
{
    for (int l = 0; l < int(std::size(VulnerableLibraries)); ++l)
        for (int p = VulnerableLibraries[l].firstPattern; p < VulnerableLibraries[l].endPattern; ++p)
            for (const auto& [kind, input] : inputs) {
                const LibraryPattern& pattern = LibraryPatterns[p];
                if (pattern.kind != kind || input.empty() || input.find(pattern.literal) == std::string_view::npos)
                    continue;
                const std::regex* re = compiled(p);
                Match m;
                if (!re || !search(pattern, *re, input, m) || m.size() < 2)
                    continue;
                // The version's pattern also takes a file name's ".min" and a separator after it.
                std::string version = m[1].str();
                if (version.ends_with(".min"))
                    version.resize(version.size() - 4);
                while (!version.empty() && (version.back() == '.' || version.back() == '-'))
                    version.pop_back();
                if (std::optional<VulnerableUse> use = judge(l, version))
                    return use;
            }
    return std::nullopt;
}

// The parts of a version: numbers, and words (a pre-release) that come before any number.
std::vector<std::string_view> parts(std::string_view v)
{
    std::vector<std::string_view> out;
    size_t from = 0;
    for (size_t i = 0; i <= v.size(); ++i)
        if (i == v.size() || v[i] == '.' || v[i] == '-' || v[i] == '_' ||
            (i > from && isAsciiDigit(char16_t(v[i])) != isAsciiDigit(char16_t(v[i - 1])))) {
            if (i > from)
                out.push_back(v.substr(from, i - from));
            from = (i < v.size() && (v[i] == '.' || v[i] == '-' || v[i] == '_')) ? i + 1 : i;
        }
    return out;
}

}  // namespace

int compareVersions(std::string_view a, std::string_view b)
{
    const std::vector<std::string_view> x = parts(a), y = parts(b);
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const std::string_view p = i < x.size() ? x[i] : std::string_view("0");
        const std::string_view q = i < y.size() ? y[i] : std::string_view("0");
        const bool pn = isAsciiDigit(char16_t(p[0])), qn = isAsciiDigit(char16_t(q[0]));
        if (pn && qn) {
            const std::string_view ps = p.substr(std::min(p.find_first_not_of('0'), p.size() - 1));
            const std::string_view qs = q.substr(std::min(q.find_first_not_of('0'), q.size() - 1));
            if (ps.size() != qs.size())
                return ps.size() < qs.size() ? -1 : 1;
            if (ps != qs)
                return ps < qs ? -1 : 1;
        } else if (pn != qn) {
            return pn ? 1 : -1;  // a pre-release word comes before any number
        } else if (p != q) {
            return p < q ? -1 : 1;
        }
    }
    return 0;
}

std::optional<VulnerableUse> vulnerableLibraryAt(std::string_view url)
{
    url = trim(url).substr(0, MostUrl);
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    const std::string_view file = path.substr(path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1);
    return find({{PatternKind::Uri, url}, {PatternKind::FileName, file}});
}

std::optional<VulnerableUse> vulnerableLibraryIn(std::string_view text)
{
    return find({{PatternKind::Banner, text.substr(0, MostText)}});
}

}  // namespace qxe
