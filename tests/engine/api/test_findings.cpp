// Findings as data: the accessibility rules' message ids stay what users stored, and no verdict
// hangs on a message's wording (the checks of the built tree, and the engine's whole run over
// pages, style sheets, scripts and JSON, run with every template replaced by its rule id and find
// the same faults, at the same places, of the same kinds).
#include "EngineTestSupport.h"

#include "QxeA11y.h"
#include "QxeA11yRules.h"
#include "QxeConformance.h"
#include "QxeHtmlRules.h"
#include "QxeImpl.h"
#include "QxeTidyOwnMessages.h"
#include "qxeapi.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

using namespace enginetest;

namespace {

// Every accessibility rule and its message id. Users keep lists of hidden message ids: a rule's id
// never changes, and a new rule takes a new one.
TEST(Findings, EveryAccessibilityRuleKeepsItsMessageId)
{
    // The ids are pinned as offsets from First, 0 to 69 without a gap. They are written out and
    // not taken from the order of the engine's table, so moving a row there changes nothing here,
    // while renumbering one fails.
    constexpr int32_t First = QXEMessageIdAccessibilityFirst;
    const std::map<std::string, int32_t> pinned = {
        {"wcag.3.1.1.html-has-lang", First + 0},
        {"wcag.3.1.1.html-lang-valid", First + 1},
        {"wcag.3.1.2.valid-lang", First + 2},
        {"wcag.2.4.2.document-title", First + 3},
        {"wcag.1.1.1.image-alt", First + 4},
        {"wcag.1.1.1.image-alt-file-name", First + 5},
        {"wcag.1.1.1.input-image-alt", First + 6},
        {"wcag.1.1.1.area-alt", First + 7},
        {"wcag.1.1.1.object-alt", First + 8},
        {"wcag.1.1.1.svg-img-alt", First + 9},
        {"wcag.1.1.1.role-img-alt", First + 10},
        {"wcag.2.1.1.server-side-image-map", First + 11},
        {"wcag.4.1.2.label", First + 12},
        {"wcag.4.1.2.select-name", First + 13},
        {"wcag.3.3.2.placeholder-label", First + 14},
        {"wcag.4.1.2.button-name", First + 15},
        {"wcag.2.4.4.link-name", First + 16},
        {"wcag.4.1.2.summary-name", First + 17},
        {"wcag.4.1.2.aria-widget-name", First + 18},
        {"wcag.4.1.2.frame-title", First + 19},
        {"wcag.4.1.2.aria-dialog-name", First + 20},
        {"wcag.1.4.4.meta-viewport", First + 21},
        {"wcag.2.2.1.meta-refresh", First + 22},
        {"wcag.2.2.1.meta-refresh-redirect", First + 23},
        {"wcag.2.4.3.tabindex", First + 24},
        {"wcag.4.1.2.aria-hidden-focus", First + 25},
        {"wcag.4.1.2.aria-hidden-body", First + 26},
        {"wcag.2.4.6.empty-heading", First + 27},
        {"wcag.1.3.1.listitem", First + 28},
        {"wcag.1.3.1.list", First + 29},
        {"wcag.1.3.1.th-has-scope", First + 30},
        {"wcag.1.3.1.empty-table-header", First + 31},
        {"wcag.1.2.2.video-caption", First + 32},
        {"wcag.4.1.2.duplicate-id-aria", First + 33},
        {"wcag.2.2.2.marquee", First + 34},
        {"wcag.1.3.1.landmark-one-main", First + 35},
        {"wcag.1.3.1.landmark-no-duplicate-main", First + 36},
        {"wcag.1.4.3.color-contrast", First + 37},
        {"wcag.1.4.3.color-contrast-undecided", First + 38},
        {"wcag.4.1.2.aria-roles", First + 39},
        {"wcag.4.1.2.aria-allowed-role", First + 40},
        {"wcag.4.1.2.aria-valid-attr", First + 41},
        {"wcag.4.1.2.aria-valid-attr-value", First + 42},
        {"wcag.4.1.2.aria-allowed-attr", First + 43},
        {"wcag.4.1.2.aria-prohibited-attr", First + 44},
        {"wcag.4.1.2.aria-conditional-attr", First + 45},
        {"wcag.4.1.2.aria-required-attr", First + 46},
        {"wcag.1.3.1.aria-required-parent", First + 47},
        {"wcag.1.3.1.aria-required-children", First + 48},
        {"wcag.1.3.5.autocomplete-valid", First + 49},
        {"wcag.1.3.1.heading-order", First + 50},
        {"wcag.4.1.2.nested-interactive", First + 51},
        {"wcag.1.3.1.definition-list", First + 52},
        {"wcag.1.3.1.dlitem", First + 53},
        {"wcag.1.3.1.td-headers-attr", First + 54},
        {"wcag.1.3.1.th-has-data-cells", First + 55},
        {"wcag.1.4.12.avoid-inline-spacing", First + 56},
        {"wcag.1.3.1.definition-list-term", First + 57},
        {"wcag.1.1.1.image-alt-placeholder", First + 58},
        {"wcag.2.4.2.document-title-placeholder", First + 59},
        {"wcag.2.1.1.click-without-keyboard", First + 60},
        {"wcag.2.1.1.pointer-only-events", First + 61},
        {"wcag.3.2.2.select-change-navigates", First + 62},
        {"wcag.2.4.7.focus-outline-removed", First + 63},
        {"wcag.1.3.5.autocomplete-type-mismatch", First + 64},
        {"wcag.2.5.8.target-size", First + 65},
        {"wcag.2.5.3.label-content-name-mismatch", First + 66},
        {"wcag.2.1.1.scrollable-region-focusable", First + 67},
        {"wcag.1.4.1.link-in-text-block", First + 68},
        {"wcag.1.3.1.layout-table-headers", First + 69},
    };
    // The loop catches a new rule or a changed id, and this set lets the size check after it catch
    // a rule that has gone.
    std::set<std::string> seen;
    for (const qxe::A11yRuleRow& row : qxe::a11yRuleRows()) {
        SCOPED_TRACE(row.ruleId);
        const auto it = pinned.find(row.ruleId);
        // This must stop the test and not merely record a failure, because the next line reads
        // through the iterator.
        ASSERT_NE(it, pinned.end()) << "a new rule: pin its id here";
        EXPECT_EQ(row.id, it->second);
        // Addresses are compared, not contents: the lookup must return this very row. If two rows
        // shared an id, at least one of them would fail here. The loop therefore has to bind the
        // row by reference, as a copy would have another address.
        EXPECT_EQ(qxe::a11yRuleById(row.id), &row);
        EXPECT_EQ(qxe::a11yFinding(row.rule, 0).id, row.id) << "the finding's id is its row's";
        seen.insert(row.ruleId);
    }
    // Each seen rule was found in the pinned table, so equal sizes mean that the two sets are
    // equal.
    EXPECT_EQ(seen.size(), pinned.size()) << "a pinned rule is gone: its id must not be reused";
}

// Each markup rule paired with an accessibility rule names a rule the checks have: a row of the
// markup's table or the rule of one of the engine's own message ids. Rule ids are unique.
TEST(Findings, SameFaultPairsNameKnownRules)
{
    // Gathers the names a pair may use, from two sources: the markup's table first, then the rules
    // of the engine's own messages.
    std::set<std::string> markup;
    for (const qxe::HtmlRuleRow& row : qxe::htmlRuleRows()) {
        EXPECT_TRUE(std::string_view(row.ruleId).starts_with("html.")) << row.ruleId;
        // The insert reports false when the name is already in the set, which is how a rule id
        // used by two rows shows up.
        EXPECT_TRUE(markup.insert(row.ruleId).second) << "a rule id twice: " << row.ruleId;
    }
    // The range runs up to the first accessibility id but leaves it out. Repeats are not checked
    // here, so ids in this range may share a rule name.
    for (int32_t id = QXEMessageIdDeclaredUtf8; id < QXEMessageIdAccessibilityFirst; ++id)
        markup.insert(qxe::tidyrun::ownRule(id));
    for (const qxe::SameFault& f : qxe::sameFaults()) {
        SCOPED_TRACE(std::string(f.markupRule));
        EXPECT_TRUE(markup.count(std::string(f.markupRule)));
        // The pair holds the accessibility rule as an enum value while the lookup wants its
        // message id, so the id is fetched from the rule's row.
        EXPECT_TRUE(qxe::sameFault(f.markupRule, qxe::a11yRuleRow(f.a11y).id));
    }
    // The opposite case: a lookup that said yes to everything would pass the loop above, but not
    // this line.
    EXPECT_FALSE(qxe::sameFault("html.attr.bad-value", qxe::a11yRuleRow(qxe::A11yRule::ImageAlt).id));
}

// A template's fields are the finding's; the detail goes where the template says.
TEST(Findings, TemplatesAreFilledFromTheFields)
{
    // The 7 is the finding's offset, the braces hold its element, attribute, value and role in
    // that order, and the last argument is the detail.
    const qxe::ConformanceFinding f =
        qxe::htmlFinding(qxe::HtmlRule::AriaNotTaken, 7, {"button", "aria-checked", "true", "button"}, ".");
    EXPECT_EQ(f.text, "Attribute \"aria-checked\" not allowed on element \"button\" at this point: its role \"button\" "
                      "does not take it.");
    EXPECT_EQ(f.offset, 7u);
    // This message id is shared by several markup rules, so the id alone does not tell which rule
    // was broken; the rule name checked next does.
    EXPECT_EQ(f.id, QXEMessageIdContentModel);
    EXPECT_STREQ(f.rule, "html.aria.attribute-not-taken");
    EXPECT_EQ(f.element, "button");
    EXPECT_EQ(f.role, "button");
    // A line break inside a value is shown as the sign U+21A9, which keeps the message on one
    // line. With an empty detail the sentence still ends in its full stop.
    EXPECT_EQ(qxe::badValueText("a\nb", "step", "input", ""), "Bad value \"a\u21A9b\" for attribute \"step\" on element \"input\".");
}

// A missing required attribute is one rule made from one template, whichever check finds it: the
// element and the attribute are the finding's fields, the text says the same as before.
TEST(Findings, AMissingRequiredAttributeNamesItsElementAndAttribute)
{
    // Each row is a fragment that lacks one attribute its element needs. In the third the need
    // comes from another attribute: an "a" without "href" is reported here because it has
    // "target", and the text goes on to say so.
    const struct {
        const char* markup;
        const char* element;
        const char* attribute;
        const char* text;
    } cases[] = {
        {"<input type=\"image\" src=\"go.png\">", "input", "alt", "Element \"input\" is missing required attribute \"alt\"."},
        {"<textarea wrap=\"hard\"></textarea>", "textarea", "cols", "Element \"textarea\" is missing required attribute \"cols\"."},
        {"<a target=\"_blank\">x</a>", "a", "href",
         "Element \"a\" is missing required attribute \"href\": its \"target\" attribute needs one."},
        {"<bdo>x</bdo>", "bdo", "dir", "Element \"bdo\" is missing required attribute \"dir\"."},
        {"<map name=\"m\"><area shape=\"rect\" href=\"a.html\" alt=\"A\"></map>", "area", "coords",
         "Element \"area\" is missing required attribute \"coords\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        // The fragment is put into a page with a doctype, a language and a title, so that it is
        // the part of the page at fault.
        const std::string page = std::string("<!DOCTYPE html><html lang=\"en\"><head><title>t</title></head><body><p>") +
                                 c.markup + "</p></body></html>";
        const qxe::Conformance found = qxe::checkConformance(page, 512);
        // Takes the first finding with this message id and passes over the others, so further
        // findings on the same page do not disturb the case. The alt-missing rule for images has
        // the same id, which is why the rule name is checked as well.
        const auto f = std::find_if(found.findings.begin(), found.findings.end(),
                                    [](const qxe::ConformanceFinding& x) { return x.id == QXEMessageIdMissingAttribute; });
        // The lines below read through the iterator, so a page without such a finding has to end
        // the test here.
        ASSERT_NE(f, found.findings.end());
        EXPECT_STREQ(f->rule, "html.attr.missing-required");
        EXPECT_EQ(f->element, c.element);
        EXPECT_EQ(f->attribute, c.attribute);
        EXPECT_EQ(f->text, c.text);
    }
}

// Every markup rule and its message id, pinned as the accessibility rules' are.
TEST(Findings, EveryMarkupRuleKeepsItsMessageId)
{
    // Unlike the accessibility rules, several markup rules share one message id: both role rules,
    // for example, have QXEMessageIdBadRole. The rule name is therefore the key, and the test does
    // not look a row up by its id.
    const std::map<std::string, int32_t> pinned = {
        {"html.attr.bad-value", QXEMessageIdBadAttributeValue},
        {"html.aria.role-unknown", QXEMessageIdBadRole},
        {"html.aria.role-not-allowed", QXEMessageIdBadRole},
        {"html.aria.attribute-unknown", QXEMessageIdContentModel},
        {"html.aria.value", QXEMessageIdBadAttributeValue},
        {"html.aria.name-prohibited", QXEMessageIdContentModel},
        {"html.aria.attribute-not-taken", QXEMessageIdContentModel},
        {"html.aria.attribute-on-summary", QXEMessageIdContentModel},
        {"html.aria.native-conflict", QXEMessageIdContentModel},
        {"html.aria.required-state", QXEMessageIdMissingAttribute},
        {"html.aria.required-context", QXEMessageIdContentModel},
        {"html.img.alt-missing", QXEMessageIdMissingAttribute},
        {"html.attr.not-allowed", QXEMessageIdUnknownAttribute},
        {"html.attr.autocomplete-context", QXEMessageIdBadAttributeValue},
        {"html.attr.pattern-invalid", QXEMessageIdBadAttributeValue},
        {"html.attr.missing-required", QXEMessageIdMissingAttribute},
        {"html.content-model", QXEMessageIdContentModel},
        {"html.obsolete", QXEMessageIdObsolete},
    };
    std::set<std::string> seen;
    for (const qxe::HtmlRuleRow& row : qxe::htmlRuleRows()) {
        SCOPED_TRACE(row.ruleId);
        const auto it = pinned.find(row.ruleId);
        ASSERT_NE(it, pinned.end()) << "a new rule: pin its id here";
        EXPECT_EQ(row.id, it->second);
        // The field values are mere fillers: only the id and the rule name that the finding takes
        // from its row are checked.
        const qxe::ConformanceFinding f = qxe::htmlFinding(row.rule, 0, {"p", "a", "v", "r"}, "w");
        EXPECT_EQ(f.id, row.id);
        EXPECT_STREQ(f.rule, row.ruleId);
        seen.insert(row.ruleId);
    }
    EXPECT_EQ(seen.size(), pinned.size()) << "a pinned rule is gone";
}

// Content-model and obsolete findings take their rule from their rows, wherever the check that
// finds them is: every one of them, not only those a message id would name.
TEST(Findings, ContentModelAndObsoleteFindingsCarryTheirRowsRule)
{
    // The faults are of different kinds, to reach different checks: a wrong child, a "dt" with no
    // "dd", text inside an SVG shape, table rows of unequal width (two columns, then one), and
    // obsolete elements and attributes.
    const struct {
        const char* markup;
        int32_t id;
        const char* rule;
    } cases[] = {
        {"<ul><li>a</li><div>b</div></ul>", QXEMessageIdContentModel, "html.content-model"},
        {"<dl><dt>T</dt></dl>", QXEMessageIdContentModel, "html.content-model"},
        {"<svg><circle r=\"1\">x</circle></svg>", QXEMessageIdContentModel, "html.content-model"},
        {"<table><tr><td colspan=\"2\">a</td></tr><tr><td>b</td></tr></table>", QXEMessageIdContentModel,
         "html.content-model"},
        {"<marquee>News</marquee>", QXEMessageIdObsolete, "html.obsolete"},
        {"<p><img src=\"a.png\" alt=\"a\" longdesc=\"d.html\"></p>", QXEMessageIdObsolete, "html.obsolete"},
        {"<script language=\"vbscript\" type=\"text/vbscript\"></script>", QXEMessageIdObsolete, "html.obsolete"},
        {"<isindex>", QXEMessageIdObsolete, "html.obsolete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        // The fragment stands directly in the body, not in a paragraph as in the test above, since
        // a list or table start tag would close an open "p" and leave a stray end tag.
        const std::string page = std::string("<!DOCTYPE html><html lang=\"en\"><head><title>t</title></head><body>") +
                                 c.markup + "</body></html>";
        const qxe::Conformance found = qxe::checkConformance(page, 512);
        // Counts the findings with the expected id. The loop checks each of them but would pass
        // without a word if there were none, so the count must end above zero.
        size_t n = 0;
        for (const qxe::ConformanceFinding& f : found.findings)
            if (f.id == c.id) {
                ++n;
                // A finding with no rule is compared as an empty string. As no expected name is
                // empty, it fails and its text is printed.
                EXPECT_STREQ(f.rule ? f.rule : "", c.rule) << f.text;
            }
        EXPECT_GT(n, 0u);
    }
}

// ---- every template reworded ----

using Verdict = std::tuple<size_t, int32_t, std::string, int32_t, uint32_t>;  // place, id, rule, type, flags

// The accessibility checks on the built tree, as a validation with them on runs them.
const qxe::BuiltTreeCheck withAccessibility = [](const GumboNode& document, std::string_view text, qxe::Conformance& c) {
    // The accessibility checks get the same findings list that the conformance result carries, so
    // verdicts() covers both kinds of finding.
    qxe::checkAccessibility(document, text, c.findings, {});
};

// Reduces a result to what must not depend on wording, so the text is left out. Sorting makes the
// order of findings irrelevant, and a vector keeps repeats, so a finding lost or doubled still
// shows. A null rule becomes an empty string because a std::string cannot be built from a null
// pointer.
std::vector<Verdict> verdicts(const qxe::Conformance& c)
{
    std::vector<Verdict> out;
    for (const qxe::ConformanceFinding& f : c.findings)
        out.emplace_back(f.offset, f.id, f.rule ? f.rule : "", f.type, f.flags);
    std::sort(out.begin(), out.end());
    return out;
}

// The rewording switch stays as it was last set, beyond the call that set it. Turning it off in
// TearDown works even when an ASSERT leaves the test early, so tests that expect the real texts
// are not upset by one that ran before them.
class Reworded : public ::testing::Test {
protected:
    void TearDown() override { qxe::rewordTemplatesForTests(false); }
};

// The generated one-fault pages of the fixed sample, the rejected pages, and the accessible app
// pages with one accessibility fault each: findings with and without the templates' wording.
std::vector<std::pair<std::string, std::string>> faultPages()
{
    // Pairs of a name, used only to trace failures, and the page's text.
    std::vector<std::pair<std::string, std::string>> pages;
    std::ifstream sample(fixture("generated/pages.txt"));
    std::string line, name, text;
    // Stores the page gathered so far and starts an empty one. Before the first heading the name
    // is still empty, so the first call stores nothing.
    const auto flush = [&] {
        if (!name.empty())
            pages.emplace_back(name, text);
        text.clear();
    };
    while (std::getline(sample, line)) {
        // A line such as "=== p12" ends the page before it and names the next one "p12".
        if (line.rfind("=== ", 0) == 0) {
            flush();
            name = line.substr(4);
            continue;
        }
        // getline drops the line break, so it is put back to keep the line structure of the page.
        text += line + "\n";
    }
    // No heading follows the last page, so it has to be stored here or it would be lost.
    flush();
    // The directory is listed in no fixed order. That does no harm, as each page is compared only
    // with itself.
    for (const auto& entry : std::filesystem::directory_iterator(fixture("conformance/rejected")))
        if (entry.path().extension() == ".html") {
            std::ifstream in(entry.path());
            std::stringstream all;
            all << in.rdbuf();
            pages.emplace_back(entry.path().filename().string(), all.str());
        }
    std::ifstream cleanFile(fixture("a11y/clean/05-cards.html"));
    std::stringstream clean;
    clean << cleanFile.rdbuf();
    const std::string page = clean.str();
    // Each fault goes in just before this end tag, inside the main part. The fixture must contain
    // the tag: without it the position would be npos and the substr call in the loop would throw.
    const size_t end = page.find("</main>");
    // Each fault gets its own copy of the page and doubles as the page's name, so a failure shows
    // the markup at once.
    for (const char* fault : {
             "<p><img src=\"a.png\"></p>", "<p><input type=\"image\" src=\"go.png\"></p>",
             "<ul><li>a</li><div>b</div></ul>", "<dl><dt>T</dt><dd>M</dd><p>S</p></dl>", "<div><dd>M</dd></div>",
             "<p lang=\"english\">x</p>", "<marquee>News</marquee>", "<h6>Deep</h6>", "<div role=\"buton\">x</div>",
             "<h3 role=\"button\">Open</h3>", "<div aria-labeledby=\"x\">Text</div>",
             "<div role=\"checkbox\" aria-checked=\"maybe\" tabindex=\"0\">Agree</div>",
             "<button type=\"button\" aria-checked=\"true\">Save</button>",
             "<p><span aria-label=\"Warning\"></span> Low disk</p>",
             "<p><label><input type=\"checkbox\" aria-checked=\"mixed\"> Agree</label></p>",
             "<div role=\"slider\" tabindex=\"0\" aria-label=\"Volume\">5</div>", "<div role=\"tab\" tabindex=\"0\">One</div>",
             "<p><label>Email <input type=\"email\" autocomplete=\"emali\"></label></p>",
             "<p><label for=\"d9\">A</label><input id=\"d9\"><input id=\"d9\" aria-label=\"B\"></p>",
             "<table><tr><th id=\"h\">A</th></tr><tr><td headers=\"h8\">1</td></tr></table>",
             "<div role=\"tablist\"><button type=\"button\">One</button></div>", "<p style=\"color: #999\">Faint</p>",
         })
        pages.emplace_back(fault, page.substr(0, end) + fault + "\n" + page.substr(end));
    return pages;
}

TEST_F(Reworded, NoVerdictHangsOnAMessagesWording)
{
    const auto pages = faultPages();
    // A sample file that cannot be opened gives no lines and no error. The few pages left would
    // then pass easily, so the test insists on a fair number first.
    ASSERT_GT(pages.size(), 100u);
    size_t findings = 0, reworded = 0;
    for (const auto& [name, text] : pages) {
        SCOPED_TRACE(name);
        // The round before left the rewording on, so it has to be turned off again before the
        // plain run.
        qxe::rewordTemplatesForTests(false);
        const qxe::Conformance plain = qxe::checkConformance(text, 512, withAccessibility);
        qxe::rewordTemplatesForTests(true);
        const qxe::Conformance other = qxe::checkConformance(text, 512, withAccessibility);
        EXPECT_EQ(verdicts(plain), verdicts(other));
        findings += plain.findings.size();
        for (const qxe::ConformanceFinding& f : other.findings) {
            // The first words of a common real template must be gone from a reworded text. If they
            // are still there, some check has put the sentence together by itself.
            EXPECT_EQ(f.text.find("Bad value"), std::string::npos) << "a text not made from a template: " << f.text;
            // The comparison adds 1 when the text begins with its own rule name, as a reworded
            // template does, and 0 otherwise.
            reworded += f.rule && f.text.rfind(f.rule, 0) == 0;
        }
    }
    // Guards against an empty success: with no findings, the two runs would agree on every page.
    EXPECT_GT(findings, pages.size() / 2) << "the pages have faults";
    EXPECT_GT(reworded, 50u) << "the templates are reworded";
}


// ---- every room's templates reworded, through the engine's whole run ----

using EngineVerdict = std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, std::u16string, std::u16string,
                                 std::u16string>;  // line, character, end line, end, id, type and flags; rule, group, category

// The two lists run in step: texts[i] belongs to verdicts[i]. The texts are kept apart so that the
// verdicts can be compared as a whole. They are not sorted, so here the order of the messages must
// agree too.
struct EngineRun {
    std::vector<EngineVerdict> verdicts;
    std::vector<std::u16string> texts;
};

// Copies the string, so the text can be used after the results handle is freed. A null pointer
// becomes an empty string.
std::u16string textOf(int64_t results, int32_t id, int64_t i)
{
    const char16_t* t = qxe::impl_QXEGetString2W(results, id, i);
    return t ? std::u16string(t) : std::u16string();
}

// Sets up a job, runs it under the caller's configuration, copies out each message and frees both
// the job and the results. The configuration stays the caller's to free. The checks are EXPECT and
// not ASSERT, because ASSERT can't be used in a function that returns a value.
EngineRun engineRun(int64_t configuration, int32_t type, const std::string& text)
{
    const int64_t job = qxe::impl_QXEGetNewHandle(QXEKindJob);
    EXPECT_EQ(qxe::impl_QXESetInteger(job, QXEJobIntType, type), 0);
    EXPECT_EQ(qxe::impl_QXESetStringW(job, QXEJobTextAppendLines, KyWide::fromUtf8(text).c_str()), 0);
    EXPECT_EQ(qxe::impl_QXESetStringW(job, QXEJobTextAddress, u"https://example.org/garden/report.html"), 0);
    const int64_t results = qxe::impl_QXERunJob(0, configuration, job, 0);
    qxe::impl_QXEFreeHandle(job, QXEFreeOne);
    EngineRun run;
    EXPECT_GT(results, 0);
    // Messages are numbered from 1, so the loop includes the count itself.
    for (int64_t i = 1; i <= qxe::impl_QXEGetIntegerEZ(results, QXEResultIntMessages); ++i) {
        const auto integer = [&](int32_t id) { return qxe::impl_QXEGetInteger2EZ(results, id, i); };
        // Type and flags share one number, with the type above the low 32 bits: type 2 with flags
        // 5 gives 0x200000005. The rule comes after six numbers, so it is element 6 of the tuple,
        // which the test below relies on.
        run.verdicts.emplace_back(integer(QXEMessageLine), integer(QXEMessageCharacter), integer(QXEMessageEndLine),
                                  integer(QXEMessageEndCharacter), integer(QXEMessageId),
                                  integer(QXEMessageType) * 0x100000000LL + integer(QXEMessageFlags),
                                  textOf(results, QXEMessageRule, i), textOf(results, QXEMessageGroup, i),
                                  textOf(results, QXEMessageCategory, i));
        run.texts.push_back(textOf(results, QXEMessageText, i));
    }
    qxe::impl_QXEFreeHandle(results, QXEFreeOne);
    return run;
}

// Pages, style sheets, scripts and JSON texts with faults of every room, each run with every group
// on: the same findings (place, end, id, type, flags, rule, group, category) whatever the wording.
TEST_F(Reworded, NoRoomsVerdictHangsOnAMessagesWording)
{
    // One configuration serves all the runs, so the plain and the reworded run of an input differ
    // in nothing but the wording.
    const int64_t configuration = qxe::impl_QXEGetNewHandle(QXEKindCommandLineConfiguration);
    ASSERT_GT(configuration, 0);
    // Each pair is a configuration word and the bit to set in it. A group left off would report
    // nothing and so go unchecked, hence the ASSERT.
    for (const auto& [word, bit] : std::initializer_list<std::pair<int32_t, int32_t>>{
             {QXEConfigWordExtended, QXEConfigExtendedOn}, {QXEConfigWordAccessibility, QXEConfigAccessibilityOn},
             {QXEConfigWordCSS, QXEConfigGroupOn}, {QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn},
             {QXEConfigWordJavaScriptLint, QXEConfigJavaScriptLintOn}, {QXEConfigWordSEO, QXEConfigSEOOn},
             {QXEConfigWordJSLint, QXEConfigGroupOn}, {QXEConfigWordMobile, QXEConfigMobileOn},
             {QXEConfigWordJSHint, QXEConfigGroupOn}, {QXEConfigWordSecurity, QXEConfigSecurityOn}})
        ASSERT_EQ(qxe::impl_QXESetFlag(configuration, word, bit, 1), 0);
    // Name, job type and text of each input.
    std::vector<std::tuple<std::string, int32_t, std::string>> inputs;
    for (const auto& [name, text] : faultPages())
        inputs.emplace_back(name, QXEJobTypeValidate, text);
    std::ifstream sheets(fixture("css-generated/sheets.txt"));
    std::string line, name, text;
    int32_t type = 0;
    size_t taken = 0;
    const auto flush = [&] {
        // The type is 0 until the first heading, so nothing is stored or counted before it. After
        // that sheets 0, 7, 14 and so on are kept: 15 sheets would give 3 inputs.
        if (type && taken++ % 7 == 0)  // a seventh of the generated sheets: every kind of fault
            inputs.emplace_back(name, type, text);
        text.clear();
    };
    while (std::getline(sheets, line)) {
        if (line.rfind("=== ", 0) == 0) {
            flush();
            // The heading holds a name and a kind: "=== s4 css" gives a style sheet job named
            // "s4", and any other kind is run as a page.
            std::istringstream head(line.substr(4));
            std::string kind;
            head >> name >> kind;
            type = kind == "css" ? QXEJobTypeCss : QXEJobTypeValidate;
            continue;
        }
        text += line + "\n";
    }
    flush();
    // In turn: a repeated key, an assignment as a condition and a repeated case; a repeated
    // parameter, a misspelt type name and a hole in an array; a syntax error; and "with" in strict
    // code.
    for (const char* script : {"var o = {a: 1, a: 2};\nif (x = 1) {}\nswitch (y) { case 1: case 1: }\n",
                               "function f(a, a) { return typeof a == \"strnig\"; }\nlet z = [1,,2];\n",
                               "let = ;\n", "'use strict'; with (o) {}\n"})
        inputs.emplace_back(script, QXEJobTypeJavaScript, script);
    // In turn: a repeated key with a number too large for a double, a cut-off literal, a trailing
    // comma, and an escape for half of a surrogate pair.
    for (const char* json : {"{\"a\": 1, \"a\": 2, \"n\": 1e400}", "{\"a\": tru}", "[1, 2,]", "\"\\ud800\""})
        inputs.emplace_back(json, QXEJobTypeJson, json);
    // One page with faults in a style block, a JSON block, a script block, a style attribute and
    // an event attribute, so that code embedded in markup is covered as well as whole files.
    inputs.emplace_back("page blocks", QXEJobTypeValidate,
                        "<!DOCTYPE html><html lang=\"en\"><head><title>T</title>\n"
                        "<style>p { colr: red; width: 10 }</style>\n"
                        "<script type=\"application/ld+json\">{\"@type\": \"Thing\",}</script>\n"
                        "<script>var o = {a: 1, a: 2}; eval('1');</script></head>\n"
                        "<body><p style=\"margin: x\" onclick=\"if (a = 1) {}\">x</p>"
                        "<a href=\"http://user:pw@example.org/\">l</a></body></html>\n");
    size_t messages = 0, reworded = 0;
    std::set<std::string> rooms;
    for (const auto& [what, kind, input] : inputs) {
        SCOPED_TRACE(what);
        qxe::rewordTemplatesForTests(false);
        const EngineRun plain = engineRun(configuration, kind, input);
        qxe::rewordTemplatesForTests(true);
        const EngineRun other = engineRun(configuration, kind, input);
        EXPECT_EQ(plain.verdicts, other.verdicts);
        messages += plain.verdicts.size();
        for (const EngineVerdict& v : plain.verdicts) {
            const std::string rule = KyWide::toUtf8(std::get<6>(v));
            // The room is the part of the rule name before its first dot: "html.obsolete" counts
            // for "html".
            rooms.insert(rule.substr(0, rule.find('.')));
        }
        // Texts are compared by position, up to the shorter list, so a run with a message too few
        // is not read past its end; the comparison of verdicts has failed by then. A text that is
        // the same in both runs did not come from a template and is printed.
        for (size_t i = 0; i < other.texts.size() && i < plain.texts.size(); ++i)
            if (other.texts[i] != plain.texts[i])
                ++reworded;
            else
                ADD_FAILURE() << "a message not made from a template: " << KyWide::toUtf8(plain.texts[i]);
    }
    // Freed only now, since each run in the loop used it.
    qxe::impl_QXEFreeHandle(configuration, QXEFreeOne);
    EXPECT_GT(messages, inputs.size()) << "the inputs have faults";
    // Each room must have reported something, or the comparison would have proved nothing about
    // its messages.
    for (const char* room : {"html", "wcag", "css", "tidy", "js", "json", "seo", "mobile", "security"})
        EXPECT_TRUE(rooms.count(room)) << "no finding of " << room;
    // The total comes from the plain runs, so equality means that each of their messages had a
    // counterpart with another text.
    EXPECT_EQ(reworded, messages) << "every message is made from a template";
}

}  // namespace
