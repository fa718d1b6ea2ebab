// Server pages through the real engine: their blocks are not markup, and the markup around them
// is judged as if each were text; the PHP group's `php -l` errors at their lines; without a php
// program the group says so once and marks the result. The syntax test uses Debian's php-cli where
// it is installed, else a stand-in `php` script on PATH that answers as `php -l` does.
#include "EngineTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

using namespace enginetest;

namespace phppages {

class PhpPages : public ValidatorTest {};

struct Said {
    int64_t type, line;
    std::string text, rule, group, category;
};

struct Checked {
    std::vector<Said> messages;
    bool phpFlag = false;
};

Checked validate(int64_t configuration, const std::string& name, const std::string& text)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    EXPECT_EQ(QXESetStringW(job, QXEJobTextFile, KyWide::fromUtf8(name).c_str()), 0);
    EXPECT_EQ(QXESetStringW(job, QXEJobTextAppendLines, KyWide::fromUtf8(text).c_str()), 0);
    const int64_t results = QXERunJob(0, configuration, job, 0);
    QXEFreeHandle(job, QXEFreeOne);
    EXPECT_GE(results, 0);
    Checked run;
    for (int64_t i = 1; i <= QXEGetIntegerEZ(results, QXEResultIntMessages); ++i)
        run.messages.push_back({QXEGetInteger2EZ(results, QXEMessageType, i), QXEGetInteger2EZ(results, QXEMessageLine, i),
                                u8(QXEGetString2W(results, QXEMessageText, i)), u8(QXEGetString2W(results, QXEMessageRule, i)),
                                u8(QXEGetString2W(results, QXEMessageGroup, i)),
                                u8(QXEGetString2W(results, QXEMessageCategory, i))});
    run.phpFlag = QXEGetFlag(results, QXEResultWordFlags, QXEResultPhpSyntax) == 1;
    QXEFreeHandle(results, QXEFreeOne);
    return run;
}

std::string listed(const std::vector<Said>& said)
{
    std::string text;
    for (const Said& s : said)
        text += std::to_string(s.line) + " " + s.rule + " (" + std::to_string(s.type) + "): " + s.text + "\n";
    return text;
}

// PATH for the test's length, restored after.
class PathFor {
public:
    explicit PathFor(const std::string& path) : old_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", path.c_str(), 1);
    }
    ~PathFor() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(std::string(rest.substr(0, colon))) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

// A page whose PHP blocks stand in the title, an attribute's value, inside a tag, between table
// rows and around a list: valid markup once each block is text.
constexpr const char* ServerPageText =
    "<?php require 'header.php'; $rows = load(); ?>\n"
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<!-- Don't edit: the site's \"build\" > makes it -->\n"
    "<title><?= htmlspecialchars($title) ?></title>\n"
    "</head>\n"
    "<body>\n"
    "<p><a href=\"<?= $base ?>/plan.html\" <?php if ($new) echo 'class=\"new\"'; ?>>The plan</a></p>\n"
    "<table>\n"
    "<?php foreach ($rows as $r): ?>\n"
    "<tr><td><?= $r['name'] ?></td></tr>\n"
    "<?php endforeach; ?>\n"
    "</table>\n"
    "<ul><% for (Item i : items) { %><li><%= i.name %></li><% } %></ul>\n"
    "</body>\n"
    "</html>\n";

TEST_F(PhpPages, ServerBlocksAreTextAndTheMarkupAroundThemIsJudged)
{
    const std::string jsp = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title><%= title %></title></head>\n"
                            "<body>\n<ul><% for (Item i : items) { %><li><%= i.name %></li><% } %></ul>\n</body>\n</html>\n";
    const std::pair<const char*, std::string> pages[] = {
        {"report.php", ServerPageText}, {"report.phtml", ServerPageText}, {"list.jsp", jsp}};
    for (const auto& [name, text] : pages) {
        const Checked run = validate(configuration, name, text);
        EXPECT_TRUE(run.messages.empty()) << name << "\n" << listed(run.messages);
    }
    for (const char* name : {"report.html", "https://example.org/report.php"}) {
        const Checked served = validate(configuration, name, ServerPageText);
        EXPECT_FALSE(served.messages.empty()) << name << ": \"<?\" is markup in an HTML page and in what a server sent";
    }
    // The markup's own faults around the blocks are still found, at their lines.
    const Checked faulty = validate(configuration, "bad.php",
                                "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title><?= $t ?></title></head>\n"
                                "<body>\n<p><?= $a ?></span></p>\n</body>\n</html>\n");
    ASSERT_EQ(faulty.messages.size(), 1u) << listed(faulty.messages);
    EXPECT_EQ(faulty.messages[0].line, 5);
}

TEST_F(PhpPages, PhpSyntaxErrorsAreFoundAtTheirLines)
{
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordPHP, QXEConfigGroupOn, 1), 0);
    std::unique_ptr<PathFor> path;
    const std::filesystem::path folder = std::filesystem::path(config.dir.path()) / "fake-php";
    if (!onPath("php")) {
        // Answers as `php -l` does: the first line that assigns nothing is the error.
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "php") << "#!/bin/sh\n"
                                         "line=$(grep -n '= ;' | head -n 1 | cut -d: -f1)\n"
                                         "[ -z \"$line\" ] && { echo 'No syntax errors detected in Standard input code'; exit 0; }\n"
                                         "echo \"Parse error: syntax error, unexpected token \\\";\\\" in Standard input code on line $line\"\n"
                                         "exit 255\n";
        std::filesystem::permissions(folder / "php", std::filesystem::perms::owner_all);
        path = std::make_unique<PathFor>(folder.string() + ":/usr/bin:/bin");
    }
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Sums</title></head>\n"
                             "<body>\n<?php\n$total = 0;\n$x = ;\necho $total;\n?>\n</body>\n</html>\n";
    const Checked bad = validate(configuration, "sums.php", page);
    ASSERT_EQ(bad.messages.size(), 1u) << listed(bad.messages);
    EXPECT_EQ(bad.messages[0].line, 7);
    EXPECT_EQ(bad.messages[0].type, QXETypeError);
    EXPECT_EQ(bad.messages[0].rule, "php.syntax");
    EXPECT_EQ(bad.messages[0].group, "php");
    EXPECT_EQ(bad.messages[0].category, "PHP");
    EXPECT_NE(bad.messages[0].text.find("unexpected"), std::string::npos) << bad.messages[0].text;
    EXPECT_FALSE(bad.phpFlag);
    std::string good = page;
    good.replace(good.find("$x = ;"), 6, "$x = 1;");
    EXPECT_TRUE(validate(configuration, "sums.php", good).messages.empty());
}

// A `php -l` that never ends is stopped at its time limit: the page's markup is judged as ever and
// the PHP group says its code was not checked.
TEST_F(PhpPages, APhpThatNeverFinishesIsStoppedAndSaidSo)
{
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordPHP, QXEConfigGroupOn, 1), 0);
    const std::filesystem::path folder = std::filesystem::path(config.dir.path()) / "stuck-php";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "php") << "#!/bin/sh\nexec sleep 600\n";
    std::filesystem::permissions(folder / "php", std::filesystem::perms::owner_all);
    PathFor path(folder.string() + ":/usr/bin:/bin");
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Sums</title></head>\n"
                             "<body>\n<p><?= 1 + 1 ?></p>\n<p>Stray</li>\n</body>\n</html>\n";
    const Checked stuck = validate(configuration, "sums.php", page);
    ASSERT_EQ(stuck.messages.size(), 2u) << listed(stuck.messages);
    const auto timeout = std::find_if(stuck.messages.begin(), stuck.messages.end(),
                                      [](const Said& s) { return s.rule == "php.timeout"; });
    ASSERT_NE(timeout, stuck.messages.end()) << listed(stuck.messages);
    EXPECT_EQ(timeout->type, QXETypeWarning);
    EXPECT_EQ(timeout->group, "php");
    EXPECT_NE(timeout->text.find("did not finish"), std::string::npos) << timeout->text;
    EXPECT_FALSE(stuck.phpFlag) << "php is there; it was only slow";
}

TEST_F(PhpPages, WithoutPhpTheGroupSaysSoOnceAndMarksTheResult)
{
    const std::filesystem::path empty = std::filesystem::path(config.dir.path()) / "no-programs";
    std::filesystem::create_directories(empty);
    PathFor path(empty.string());
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Sums</title></head>\n"
                             "<body>\n<p><?= 1 + 1 ?></p>\n</body>\n</html>\n";
    const Checked off = validate(configuration, "sums.php", page);
    EXPECT_TRUE(off.messages.empty()) << listed(off.messages);
    EXPECT_FALSE(off.phpFlag) << "the group is off";
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordPHP, QXEConfigGroupOn, 1), 0);
    const Checked first = validate(configuration, "sums.php", page);
    ASSERT_EQ(first.messages.size(), 1u) << listed(first.messages);
    EXPECT_EQ(first.messages[0].rule, "php.unavailable");
    EXPECT_NE(first.messages[0].text.find("php-cli"), std::string::npos);
    EXPECT_TRUE(first.phpFlag);
    const Checked second = validate(configuration, "more.php", page);
    EXPECT_TRUE(second.messages.empty()) << "said once: " << listed(second.messages);
    EXPECT_TRUE(second.phpFlag);
    EXPECT_FALSE(validate(configuration, "sums.html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
                                                      "<title>Sums</title></head>\n<body><p>2</p></body>\n</html>\n").phpFlag);
}

}  // namespace phppages
