// The robots.txt rules a URL run obeys: the group for the run's agent (else "*"), the longest
// matching rule deciding, Allow winning a tie, "*" and "$" in patterns, comments and blank values.
#include <gtest/gtest.h>

#include "BatchRobotsTxt.h"

namespace {

TEST(BatchRobotsTxt, TheLongestRuleOfTheAgentsGroupDecides)
{
    // The two adjacent User-agent lines near the end share one group, so its single Disallow
    // applies to quillmark as well as Other. The blank "Disallow:" forbids nothing.
    const std::string file = "# the site's rules\n"
                             "User-agent: *\n"
                             "Disallow: /private/\n"
                             "Allow: /private/open\n"
                             "Disallow: /*.pdf$\n"
                             "Disallow: /tmp # trailing comment\n"
                             "Disallow:\n"
                             "\n"
                             "User-agent: Other\n"
                             "User-Agent: quillmark\n"
                             "Disallow: /only-for-quillmark/\n";
    // The rule column holds the text of the deciding line without its trailing comment, or "" when
    // no rule matched and the path is allowed by default. For example, "/private/open.html"
    // matches both "/private/" (9 characters) and "/private/open" (13), so the longer Allow
    // decides.
    const struct {
        const char* agent;
        const char* path;
        bool allowed;
        const char* rule;
    } cases[] = {
        {"Mozilla/5.0 (X11)", "/private/a.html", false, "Disallow: /private/"},
        {"Mozilla/5.0 (X11)", "/private/open.html", true, "Allow: /private/open"},
        {"Mozilla/5.0 (X11)", "/public/b.html", true, ""},
        {"Mozilla/5.0 (X11)", "/", true, ""},
        {"Mozilla/5.0 (X11)", "/docs/a.pdf", false, "Disallow: /*.pdf$"},
        {"Mozilla/5.0 (X11)", "/docs/a.pdf?x=1", true, ""},
        {"Mozilla/5.0 (X11)", "/tmpfile", false, "Disallow: /tmp"},
        {"Mozilla/5.0 (X11)", "/only-for-quillmark/x", true, ""},
        // The run's own group replaces "*": its rules only.
        {"Quillmark/4.0 (Linux)", "/only-for-quillmark/x", false, "Disallow: /only-for-quillmark/"},
        {"Quillmark/4.0 (Linux)", "/private/a.html", true, ""},
    };
    for (const auto& c : cases) {
        // All cases share the same two checks, so the trace tells which agent and path failed.
        SCOPED_TRACE(std::string(c.agent) + " " + c.path);
        std::u16string agent;
        // Widening one char at a time is correct only while the agent strings stay ASCII.
        for (const char* p = c.agent; *p; ++p) agent += static_cast<char16_t>(*p);
        // The parsed object is a temporary destroyed at the end of this statement, so the verdict
        // must not refer to anything inside it.
        const BatchRobotsTxt::Verdict v = BatchRobotsTxt(file, agent).judge(c.path);
        EXPECT_EQ(v.allowed, c.allowed);
        EXPECT_EQ(v.rule, c.rule);
    }
}

TEST(BatchRobotsTxt, ATieGoesToAllowAndAnEmptyFileAllowsEverything)
{
    // Disallow comes first and both patterns have equal length, so neither file order nor length
    // can produce the expected Allow.
    const BatchRobotsTxt tie("User-agent: *\nDisallow: /a\nAllow: /a\n", u"x");
    EXPECT_TRUE(tie.judge("/a/b").allowed);
    EXPECT_TRUE(BatchRobotsTxt("", u"x").judge("/anything").allowed);
    EXPECT_TRUE(BatchRobotsTxt().judge("/anything").allowed);
    // Field names match in any case, and the "\r" must not stay in the pattern, or "/" would no
    // longer match "/x".
    EXPECT_FALSE(BatchRobotsTxt("user-agent: *\r\ndisallow: /\r\n", u"x").judge("/x").allowed);
    // A pattern of many stars against a long path that never matches ends at once.
    const BatchRobotsTxt stars("User-agent: *\nDisallow: /" + std::string(40, '*') + "b$\n", u"x");
    EXPECT_TRUE(stars.judge("/" + std::string(5000, 'a')).allowed);
    // Here the stars must absorb all 5000 letters so that "b" lands at the end, where "$" requires
    // it.
    EXPECT_FALSE(stars.judge("/" + std::string(5000, 'a') + "b").allowed);
}

TEST(BatchRobotsTxt, TheAddressGivesItsPathAndQuery)
{
    // Scheme, host, port and fragment are dropped while the query stays; an address without a path
    // gets "/", even directly before a "?".
    const struct {
        const char16_t* url;
        const char* path;
    } cases[] = {
        {u"http://127.0.0.1:8080/private/a.html", "/private/a.html"},
        {u"https://example.org", "/"},
        {u"https://example.org?q=1", "/?q=1"},
        {u"http://example.org/a/b?x=1#part", "/a/b?x=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(BatchRobotsTxt::pathOf(c.url), c.path);
}

}  // namespace
