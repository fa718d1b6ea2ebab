// A site's robots.txt as a URL run obeys it: the group of rules for the run's agent (its product
// name, else "*"), Allow and Disallow lines matched against an address's path and query ("*" any
// run of characters, "$" the end), the longest match deciding and Allow winning a tie.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class BatchRobotsTxt {
public:
    // The file's text; agent is the run's User-Agent (its first word names it in the groups).
    BatchRobotsTxt(std::string_view text, std::u16string_view agent);
    // A file that allows everything (none was found, or it could not be read).
    BatchRobotsTxt() = default;

    struct Verdict {
        bool allowed = true;
        std::string rule;  // the deciding line, "Disallow: /private/"; empty when none matched
    };
    // pathAndQuery: the address's path with its query, percent-encoded as sent ("/a/b.html?x=1").
    Verdict judge(std::string_view pathAndQuery) const;
    // The path with its query of an absolute http or https address ("/" when it has none).
    static std::string pathOf(std::u16string_view url);

private:
    struct Rule {
        bool allow = false;
        std::string pattern;
    };
    std::vector<Rule> rules;
};
