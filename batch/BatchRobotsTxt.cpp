// The robots exclusion rules of a site, read from its robots.txt.
#include "BatchRobotsTxt.h"

#include "KyWide.h"

namespace robotsfile {

// Without the blanks of a robots.txt line around it (spaces, tabs, a CR of a CRLF end).
std::string_view stripBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Whether the pattern matches the start of the path ("*": any run; "$" at its end: the path ends
// there). Backtracks to the last "*" only, so that a hostile file's patterns cost at most the product
// of the two lengths.
bool matches(std::string_view pattern, std::string_view path)
{
    const bool anchored = !pattern.empty() && pattern.back() == '$';
    if (anchored) pattern.remove_suffix(1);
    size_t p = 0, s = 0, star = std::string_view::npos, mark = 0;
    while (true) {
        if (p == pattern.size()) {
            if (!anchored || s == path.size()) return true;
        } else if (pattern[p] == '*') {
            star = p++;
            mark = s;
            continue;
        } else if (s < path.size() && pattern[p] == path[s]) {
            ++p;
            ++s;
            continue;
        }
        if (star == std::string_view::npos || mark >= path.size()) return false;
        p = star + 1;
        s = ++mark;
    }
}

}  // namespace robotsfile

BatchRobotsTxt::BatchRobotsTxt(std::string_view text, std::u16string_view agent)
{
    // The agent's product name, "Quillmark" of "Quillmark/4.0 (...)".
    std::string name = KyWide::lowerAsciiCopy(KyWide::toUtf8(std::u16string(agent)));
    name = name.substr(0, name.find_first_of(" /"));
    std::vector<Rule> own, anyone;
    bool ownGroup = false, anyGroup = false, inAgents = false;
    bool sawOwn = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = robotsfile::stripBlanks(line.substr(0, line.find('#')));
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string field = KyWide::lowerAsciiCopy(robotsfile::stripBlanks(line.substr(0, colon)));
        const std::string_view value = robotsfile::stripBlanks(line.substr(colon + 1));
        if (field == "user-agent") {
            // Agent lines in a row name one group.
            if (!inAgents) ownGroup = anyGroup = false;
            inAgents = true;
            const std::string who = KyWide::lowerAsciiCopy(value);
            if (who == "*") anyGroup = true;
            else if (!who.empty() && !name.empty() && name.rfind(who, 0) == 0) ownGroup = sawOwn = true;
            continue;
        }
        inAgents = false;
        if (field != "allow" && field != "disallow") continue;
        // An empty Disallow allows everything: no rule.
        if (value.empty()) continue;
        const Rule rule{field == "allow", std::string(value)};
        if (ownGroup) own.push_back(rule);
        if (anyGroup) anyone.push_back(rule);
    }
    rules = sawOwn ? std::move(own) : std::move(anyone);
}

BatchRobotsTxt::Verdict BatchRobotsTxt::judge(std::string_view pathAndQuery) const
{
    Verdict verdict;
    size_t longest = 0;
    for (const Rule& rule : rules) {
        if (!robotsfile::matches(rule.pattern, pathAndQuery)) continue;
        const bool longer = rule.pattern.size() > longest || verdict.rule.empty();
        const bool tieAllows = rule.pattern.size() == longest && rule.allow && !verdict.allowed;
        if (!longer && !tieAllows) continue;
        longest = rule.pattern.size();
        verdict.allowed = rule.allow;
        verdict.rule = (rule.allow ? "Allow: " : "Disallow: ") + rule.pattern;
    }
    return verdict;
}

std::string BatchRobotsTxt::pathOf(std::u16string_view url)
{
    const size_t scheme = url.find(u"://");
    if (scheme == std::u16string_view::npos) return "/";
    const size_t path = url.find_first_of(u"/?#", scheme + 3);
    if (path == std::u16string_view::npos) return "/";
    std::u16string rest(url.substr(path));
    rest = rest.substr(0, rest.find(u'#'));
    if (rest.empty() || rest.front() != u'/') rest = u"/" + rest;
    return KyWide::toUtf8(rest);
}
