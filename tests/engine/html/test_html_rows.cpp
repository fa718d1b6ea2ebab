// Every row of the standard's tables, tried through the real engine: each keyword of every
// enumerated attribute (the empty one where its row allows it), each role of every row of the
// allowed roles, each obsolete element and each obsolete attribute on each element its row names.
// The cases are made from the rows themselves (html/QxeHtmlRows.h), so that a row added is tried
// too and a keyword, role or row dropped makes a valid page wrong or a fault unseen.
#include "EngineTestSupport.h"

#include "QxeHtmlRows.h"
#include "QxeNameLists.h"

#include <sstream>

using namespace enginetest;

namespace {

class HtmlRows : public ValidatorTest {};

// Where an element stands on a page of one line per use: "@" is where its attributes go.
// A frameset page has no body: its frames stand in a frameset.
enum class Where { Body, Head, HtmlTag, HeadTag, BodyTag, TitleTag, Frameset, FramesetTag };
struct Placing {
    const char* element;
    Where where;
    const char* markup;
};
constexpr Placing Placings[] = {
    {"a", Where::Body, "<p><a href=\"a.html\" @>x</a></p>"},
    {"area", Where::Body, "<map name=\"m\"><area href=\"a.html\" alt=\"a\" coords=\"0,0,1,1\" @></map>"},
    {"article", Where::Body, "<article @><p>x</p></article>"},
    {"aside", Where::Body, "<aside @><p>x</p></aside>"},
    {"audio", Where::Body, "<p><audio src=\"a.ogg\" controls @></audio></p>"},
    {"base", Where::Head, "<base href=\"/\" @>"},
    {"body", Where::BodyTag, "@"},
    {"br", Where::Body, "<p>a<br @>b</p>"},
    {"button", Where::Body, "<p><button @>x</button></p>"},
    {"button popover", Where::Body, "<p><button type=\"button\" popovertarget=\"pp\" @>x</button></p>"},
    {"caption", Where::Body, "<table><caption @>c</caption><tr><td>x</td></tr></table>"},
    {"col", Where::Body, "<table><colgroup><col @></colgroup><tr><td>x</td></tr></table>"},
    {"colgroup", Where::Body, "<table><colgroup @><col></colgroup><tr><td>x</td></tr></table>"},
    {"datalist", Where::Body, "<datalist @></datalist>"},
    {"dd", Where::Body, "<dl><dt>a</dt><dd @>b</dd></dl>"},
    {"details", Where::Body, "<details @><summary>s</summary>x</details>"},
    {"dialog", Where::Body, "<dialog @>x</dialog>"},
    {"div", Where::Body, "<div @>x</div>"},
    {"dl", Where::Body, "<dl @><dt>a</dt><dd>b</dd></dl>"},
    {"dt", Where::Body, "<dl><dt @>a</dt><dd>b</dd></dl>"},
    {"embed", Where::Body, "<p><embed src=\"a.svg\" type=\"image/svg+xml\" @></p>"},
    {"fieldset", Where::Body, "<fieldset @><legend>l</legend></fieldset>"},
    {"figcaption", Where::Body, "<figure><figcaption @>c</figcaption><p>x</p></figure>"},
    {"footer", Where::Body, "<footer @><p>f</p></footer>"},
    {"form", Where::Body, "<form action=\"a.html\" @><p>x</p></form>"},
    {"frame", Where::Frameset, "<frame src=\"a.html\" @>"},
    {"frameset", Where::FramesetTag, "@"},
    {"h1", Where::Body, "<h1 @>x</h1>"},
    {"h2", Where::Body, "<h2 @>x</h2>"},
    {"h3", Where::Body, "<h3 @>x</h3>"},
    {"h4", Where::Body, "<h4 @>x</h4>"},
    {"h5", Where::Body, "<h5 @>x</h5>"},
    {"h6", Where::Body, "<h6 @>x</h6>"},
    {"head", Where::HeadTag, "@"},
    {"header", Where::Body, "<header @><p>h</p></header>"},
    {"hr", Where::Body, "<hr @>"},
    {"html", Where::HtmlTag, "@"},
    {"iframe", Where::Body, "<p><iframe src=\"a.html\" title=\"a\" @></iframe></p>"},
    {"img", Where::Body, "<p><img src=\"a.png\" alt=\"a\" @></p>"},
    {"img alt=\"\"", Where::Body, "<p><img src=\"a.png\" alt=\"\" @></p>"},
    {"input", Where::Body, "<p><input name=\"i\" @></p>"},
    {"input form", Where::Body, "<p><input type=\"submit\" @></p>"},
    {"input popover", Where::Body, "<p><input type=\"button\" value=\"b\" popovertarget=\"pp\" @></p>"},
    {"label", Where::Body, "<p><label @>x</label></p>"},
    {"legend", Where::Body, "<fieldset><legend @>l</legend></fieldset>"},
    {"li", Where::Body, "<ul><li @>x</li></ul>"},
    {"link", Where::Head, "<link rel=\"stylesheet\" href=\"a.css\" @>"},
    {"main", Where::Body, "<main @><p>x</p></main>"},
    {"map", Where::Body, "<map name=\"n\" @></map>"},
    {"marquee", Where::Body, "<div><marquee @>x</marquee></div>"},
    {"menu", Where::Body, "<menu @><li>x</li></menu>"},
    {"meta", Where::Head, "<meta name=\"x\" content=\"y\" @>"},
    {"meter", Where::Body, "<p><meter value=\"1\" @>1</meter></p>"},
    {"nav", Where::Body, "<nav @><p>x</p></nav>"},
    {"noscript", Where::Body, "<noscript @><p>x</p></noscript>"},
    {"object", Where::Body, "<p><object data=\"a.pdf\" type=\"application/pdf\" @></object></p>"},
    {"ol", Where::Body, "<ol @><li>x</li></ol>"},
    {"optgroup", Where::Body, "<p><select name=\"s\"><optgroup label=\"g\" @><option>x</option></optgroup></select></p>"},
    {"option", Where::Body, "<p><select name=\"s\"><option @>x</option></select></p>"},
    {"p", Where::Body, "<p @>x</p>"},
    {"param", Where::Body, "<p><object data=\"a.pdf\" type=\"application/pdf\"><param name=\"a\" value=\"b\" @></object></p>"},
    {"picture", Where::Body, "<p><picture @><img src=\"a.png\" alt=\"a\"></picture></p>"},
    {"pre", Where::Body, "<pre @>x</pre>"},
    {"progress", Where::Body, "<p><progress value=\"1\" max=\"2\" @></progress></p>"},
    {"script", Where::Head, "<script src=\"a.js\" @></script>"},
    {"search", Where::Body, "<search @><p>x</p></search>"},
    {"section", Where::Body, "<section @><p>x</p></section>"},
    {"select", Where::Body, "<p><select name=\"s\" @><option>x</option></select></p>"},
    {"select multiple", Where::Body, "<p><select name=\"s\" multiple @><option>x</option></select></p>"},
    {"slot", Where::Body, "<p><slot @></slot></p>"},
    {"source", Where::Body, "<p><picture><source srcset=\"a.webp\" type=\"image/webp\" @><img src=\"a.png\" alt=\"a\"></picture></p>"},
    {"span", Where::Body, "<p><span @>x</span></p>"},
    {"style", Where::Head, "<style @></style>"},
    {"summary", Where::Body, "<details><summary @>s</summary>x</details>"},
    {"table", Where::Body, "<table @><tr><td>x</td></tr></table>"},
    {"tbody", Where::Body, "<table><tbody @><tr><td>x</td></tr></tbody></table>"},
    {"td", Where::Body, "<table><tr><td @>x</td></tr></table>"},
    {"template", Where::Body, "<template @></template>"},
    {"textarea", Where::Body, "<p><textarea name=\"t\" @></textarea></p>"},
    {"tfoot", Where::Body, "<table><tbody><tr><td>x</td></tr></tbody><tfoot @><tr><td>x</td></tr></tfoot></table>"},
    {"th", Where::Body, "<table><tr><th @>x</th></tr></table>"},
    {"thead", Where::Body, "<table><thead @><tr><th>x</th></tr></thead><tbody><tr><td>x</td></tr></tbody></table>"},
    {"title", Where::TitleTag, "@"},
    {"tr", Where::Body, "<table><tr @><td>x</td></tr></table>"},
    {"track", Where::Body, "<video src=\"a.webm\" controls><track src=\"a.vtt\" srclang=\"en\" @></video>"},
    {"ul", Where::Body, "<ul @><li>x</li></ul>"},
    {"video", Where::Body, "<p><video src=\"a.webm\" controls @></video></p>"},
};

const Placing* placing(const std::string& key)
{
    for (const Placing& p : Placings)
        if (key == p.element)
            return &p;
    return nullptr;
}

// Where an element takes an attribute: an input and a button by what the attribute asks of them.
std::string placingKey(const std::string& element, const std::string& attribute)
{
    if ((element == "input" || element == "button") && attribute.starts_with("popovertarget"))
        return element + " popover";
    if (element == "input" && attribute.starts_with("form"))
        return "input form";
    return element;
}

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// A page of uses, one a line; each use's line, from 1.
struct UsePage {
    std::string text;
    std::vector<int64_t> lines;
};

// The uses of `placing`, each with its attribute text in place of "@". Uses on the page's own tags
// (html, head, body, title) each make a page of their own: call with one use.
UsePage usePage(const Placing& placing, const std::vector<std::string>& attributes)
{
    const std::string at = attributes.empty() ? std::string() : attributes.front();
    std::vector<std::string> lines = {
        "<!DOCTYPE html>",
        placing.where == Where::HtmlTag ? "<html lang=\"en\" " + at + ">" : "<html lang=\"en\">",
        placing.where == Where::HeadTag ? "<head " + at + ">" : "<head>",
        "<meta charset=\"utf-8\">",
        placing.where == Where::TitleTag ? "<title " + at + ">Rows</title>" : "<title>Rows</title>"};
    UsePage page;
    const auto uses = [&](Where where) {
        if (placing.where != where)
            return;
        for (const std::string& a : attributes) {
            lines.push_back(replaced(placing.markup, "@", a));
            page.lines.push_back(int64_t(lines.size()));
        }
    };
    uses(Where::Head);
    lines.push_back("</head>");
    if (placing.where == Where::Frameset || placing.where == Where::FramesetTag) {
        lines.push_back(placing.where == Where::FramesetTag ? "<frameset " + at + ">" : "<frameset>");
        if (placing.where == Where::FramesetTag)
            page.lines.push_back(int64_t(lines.size()));
        uses(Where::Frameset);
        lines.push_back("<frame src=\"b.html\">");
        lines.push_back("</frameset>");
    } else {
        lines.push_back(placing.where == Where::BodyTag ? "<body " + at + ">" : "<body>");
        uses(Where::Body);
        lines.push_back("<div id=\"pp\" popover>p</div>");
        lines.push_back("</body>");
    }
    lines.push_back("</html>");
    if (placing.where == Where::HtmlTag || placing.where == Where::TitleTag)
        page.lines.push_back(placing.where == Where::HtmlTag ? 2 : 5);
    if (placing.where == Where::HeadTag)
        page.lines.push_back(3);
    if (placing.where == Where::BodyTag)
        page.lines.push_back(int64_t(lines.size()) - 3);
    for (const std::string& l : lines)
        page.text += l + "\n";
    return page;
}

bool ownTag(const Placing& p)
{
    return p.where == Where::HtmlTag || p.where == Where::HeadTag || p.where == Where::BodyTag ||
           p.where == Where::TitleTag || p.where == Where::FramesetTag;
}

// The errors of a page, by line.
std::map<int64_t, std::vector<std::string>> errorsOf(int64_t configuration, const std::string& text)
{
    std::map<int64_t, std::vector<std::string>> byLine;
    for (const Msg& m : messagesOfText(configuration, text, QXEModeErrorsOnly))
        if (m.type == QXETypeError)
            byLine[m.line].push_back(KyWide::toUtf8(m.text));
    return byLine;
}

bool anyHas(const std::vector<std::string>& texts, const std::string& fragment)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(fragment) != std::string::npos; });
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts)
        out += "\n  " + t;
    return out;
}

// Each use on its line gives no error naming `fragment`; `attributes` are the uses' texts.
void expectUsesValid(int64_t configuration, const Placing& p, const std::vector<std::string>& attributes,
                     const std::string& fragment)
{
    std::vector<std::vector<std::string>> groups;
    if (ownTag(p))
        for (const std::string& a : attributes)
            groups.push_back({a});
    else
        groups.push_back(attributes);
    for (const auto& group : groups) {
        const UsePage page = usePage(p, group);
        auto errors = errorsOf(configuration, page.text);
        for (size_t i = 0; i < group.size(); ++i)
            EXPECT_FALSE(anyHas(errors[page.lines[i]], fragment))
                << "<" << p.element << " " << group[i] << ">: an error names " << fragment << joined(errors[page.lines[i]]);
    }
}

// Each use on its line gives an error naming `fragment(use)`.
template <typename Fragment>
void expectUsesFaulty(int64_t configuration, const Placing& p, const std::vector<std::string>& attributes, Fragment fragment)
{
    std::vector<std::vector<std::string>> groups;
    if (ownTag(p))
        for (const std::string& a : attributes)
            groups.push_back({a});
    else
        groups.push_back(attributes);
    for (const auto& group : groups) {
        const UsePage page = usePage(p, group);
        auto errors = errorsOf(configuration, page.text);
        for (size_t i = 0; i < group.size(); ++i)
            EXPECT_TRUE(anyHas(errors[page.lines[i]], fragment(group[i])))
                << "<" << p.element << " " << group[i] << ">: no error naming " << fragment(group[i])
                << joined(errors[page.lines[i]]);
    }
}

std::vector<std::string> wordsOf(std::string_view list)
{
    std::vector<std::string> words;
    for (size_t at = 0; at <= list.size();) {
        const size_t end = std::min(list.find(' ', at), list.size());
        if (end > at)
            words.emplace_back(list.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// ---- the rows as the fixtures state them ----

// The lines of a fixture of rows/ as their tab-separated fields, comments left out.
std::vector<std::vector<std::string>> fixtureRows(const std::string& name)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(readFile(fixture("rows/" + name)));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        for (size_t at = 0; at <= line.size();) {
            const size_t tab = std::min(line.find('\t', at), line.size());
            fields.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

// A row's values: the words of the list, "" standing for the empty value.
std::vector<std::string> fixtureValues(const std::string& list)
{
    std::vector<std::string> values = wordsOf(list);
    for (std::string& v : values)
        if (v == "\"\"")
            v.clear();
    return values;
}

// Rows by a key, with the values both the engine's row and the fixture's give; `engine` and
// `stated` tell where a row comes from.
struct Row {
    std::vector<std::string> key;
    std::vector<std::string> values;
    bool engine = false, stated = false;
    const void* engineRow = nullptr;
};

void addValues(Row& row, const std::vector<std::string>& values)
{
    for (const std::string& v : values)
        if (std::find(row.values.begin(), row.values.end(), v) == row.values.end())
            row.values.push_back(v);
}

std::string rowName(const Row& r)
{
    std::string name;
    for (const std::string& k : r.key)
        name += (name.empty() ? "" : "_") + k;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name.substr(0, 70);
}

// A row both the engine and the fixture file of rows/ state.
void expectStatedByBoth(const Row& row, const char* fixture)
{
    EXPECT_TRUE(row.engine) << "the engine has no row of " << rowName(row);
    EXPECT_TRUE(row.stated) << "rows/" << fixture << " does not state the row of " << rowName(row);
}

void PrintTo(const Row& r, std::ostream* os)
{
    *os << rowName(r);
}

std::vector<Row> merged(std::vector<Row> rows, const std::vector<Row>& more)
{
    for (const Row& m : more) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.key == m.key; });
        if (it == rows.end()) {
            rows.push_back(m);
            continue;
        }
        addValues(*it, m.values);
        it->stated = it->stated || m.stated;
        it->engine = it->engine || m.engine;
    }
    return rows;
}

std::vector<std::string> engineKeywords(const qxe::ValueRule& r)
{
    std::vector<std::string> values = wordsOf(r.values);
    if (r.values[0] == ' ')
        values.insert(values.begin(), "");
    return values;
}

// ---- the keywords of enumerated attributes ----

std::vector<Row> keywordRows()
{
    std::vector<Row> engine, stated;
    for (const qxe::ValueRule& r : qxe::valueRuleRows())
        if (r.syntax == qxe::Syntax::Enumerated || r.syntax == qxe::Syntax::Tokens)
            engine.push_back({{r.attribute, r.elements.text()}, engineKeywords(r), true, false, &r});
    for (const auto& f : fixtureRows("keywords.txt"))
        stated.push_back({{f.at(0), f.at(1)}, fixtureValues(f.at(2)), false, true});
    return merged(engine, stated);
}

class KeywordRows : public HtmlRows, public ::testing::WithParamInterface<Row> {};

// Every keyword the row allows is taken on every element of the row (the empty value where the row
// allows it), and a word it does not allow is a bad value.
TEST_P(KeywordRows, TakeEachKeywordAndRefuseOthers)
{
    const Row& row = GetParam();
    expectStatedByBoth(row, "keywords.txt");
    const std::string attribute = row.key[0];
    ASSERT_FALSE(row.values.empty());
    const std::vector<std::string> elements =
        row.key[1] == "*" ? std::vector<std::string>{"span"} : wordsOf(row.key[1]);
    for (const std::string& element : elements) {
        SCOPED_TRACE(element);
        const Placing* p = placing(placingKey(element, attribute));
        ASSERT_NE(p, nullptr) << "no placing for " << element;
        std::vector<std::string> uses;
        for (const std::string& v : row.values)
            uses.push_back(attribute + "=\"" + v + "\"");
        expectUsesValid(configuration, *p, uses, "attribute \"" + attribute + "\"");
        expectUsesFaulty(configuration, *p, {attribute + "=\"x-not-a-keyword\""},
                         [&](const std::string&) { return "for attribute \"" + attribute + "\""; });
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, KeywordRows, ::testing::ValuesIn(keywordRows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return rowName(info.param) + "_" + std::to_string(info.index);
                         });

// ---- the roles each element may take ----

// An input of a type, standing where an input may.
Placing inputPlacing(const std::string& type, std::string& markup)
{
    markup = "<p><input type=\"" + type + "\" name=\"i\"" + (type == "image" ? " src=\"a.png\" alt=\"a\"" : "") +
             (type == "button" || type == "reset" || type == "submit" ? " value=\"v\"" : "") + " @></p>";
    return {"input", Where::Body, markup.c_str()};
}

constexpr std::pair<qxe::When, const char*> WhenNames[] = {
    {qxe::When::Always, "Always"},         {qxe::When::WithHref, "WithHref"},   {qxe::When::EmptyAlt, "EmptyAlt"},
    {qxe::When::NonEmptyAlt, "NonEmptyAlt"}, {qxe::When::InList, "InList"},     {qxe::When::InTable, "InTable"},
    {qxe::When::InputType, "InputType"},   {qxe::When::SingleSelect, "SingleSelect"},
    {qxe::When::MultiSelect, "MultiSelect"},
};

std::string whenName(qxe::When w)
{
    for (const auto& [when, name] : WhenNames)
        if (when == w)
            return name;
    return "?";
}

// The placing of a row of roles: element, case, input types.
std::string roleRowKey(const Row& row)
{
    if (row.key[1] == "EmptyAlt")
        return "img alt=\"\"";
    if (row.key[1] == "MultiSelect")
        return "select multiple";
    return row.key[0];
}

std::vector<Row> roleRows()
{
    std::vector<Row> engine, stated;
    for (const qxe::AllowedRoles& r : qxe::allowedRoleRows())
        engine.push_back({{r.element, whenName(r.when), r.types.given() ? r.types.text() : ""}, wordsOf(r.roles.text()), true,
                          false, &r});
    for (const auto& f : fixtureRows("roles.txt"))
        stated.push_back({{f.at(0), f.at(1), f.at(2)}, wordsOf(f.at(3)), false, true});
    return merged(engine, stated);
}

class RoleRows : public HtmlRows, public ::testing::WithParamInterface<Row> {};

// Every role of the row is taken by its element in each case the row is for (each input type of
// it), and a role it does not list is a bad value (any role, where the row allows none).
TEST_P(RoleRows, TakeEachRoleAndRefuseOthers)
{
    const Row& row = GetParam();
    expectStatedByBoth(row, "roles.txt");
    const std::vector<std::string>& roles = row.values;
    std::string refused;
    for (const char* candidate : {"heading", "button", "cell"})
        if (std::find(roles.begin(), roles.end(), candidate) == roles.end()) {
            refused = candidate;
            break;
        }
    const std::vector<std::string> types = row.key[2].empty() ? std::vector<std::string>{""} : wordsOf(row.key[2]);
    for (const std::string& type : types) {
        SCOPED_TRACE(roleRowKey(row) + " " + type);
        std::string markup;
        const Placing* p = placing(roleRowKey(row));
        Placing input;
        if (row.key[1] == "InputType") {
            input = inputPlacing(type, markup);
            p = &input;
        }
        ASSERT_NE(p, nullptr) << "no placing for the row of " << roleRowKey(row);
        std::vector<std::string> uses;
        for (const std::string& role : roles)
            uses.push_back("role=\"" + role + "\"");
        expectUsesValid(configuration, *p, uses, "for attribute \"role\"");
        expectUsesFaulty(configuration, *p, {"role=\"" + refused + "\""},
                         [&](const std::string&) { return "Bad value \"" + refused + "\" for attribute \"role\""; });
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RoleRows, ::testing::ValuesIn(roleRows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return rowName(info.param) + "_" + std::to_string(info.index);
                         });

// ---- obsolete elements and attributes ----

std::vector<Row> obsoleteElementRows()
{
    std::vector<Row> engine, stated;
    for (const qxe::ObsoleteElement& r : qxe::obsoleteElementRows())
        engine.push_back({{r.name}, {}, true, false, &r});
    for (const auto& f : fixtureRows("obsolete.txt"))
        if (f.at(0) == "element")
            stated.push_back({{f.at(1)}, {}, false, true});
    return merged(engine, stated);
}

class ObsoleteElementRows : public HtmlRows, public ::testing::WithParamInterface<Row> {};

TEST_P(ObsoleteElementRows, AreObsoleteWithTheirAdvice)
{
    const Row& row = GetParam();
    expectStatedByBoth(row, "obsolete.txt");
    const std::string name = row.key[0];
    const std::string advice = row.engineRow ? static_cast<const qxe::ObsoleteElement*>(row.engineRow)->advice : "";
    const std::string markup = std::string("<div><") + name + " @>" +
                               (qxe::htmlElementFlags(name) & qxe::VoidElement ? "" : "x</" + name + ">") + "</div>";
    const Placing* placed = placing(name);
    const Placing p = placed ? *placed : Placing{name.c_str(), Where::Body, markup.c_str()};
    expectUsesFaulty(configuration, p, {"title=\"t\""}, [&](const std::string&) {
        return "The \"" + name + "\" element is obsolete. " + advice;
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, ObsoleteElementRows, ::testing::ValuesIn(obsoleteElementRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return rowName(info.param); });

std::vector<Row> obsoleteAttributeRows()
{
    std::vector<Row> engine, stated;
    for (const qxe::ObsoleteAttribute& r : qxe::obsoleteAttributeRows())
        engine.push_back({{r.name, r.elements.text()}, {}, true, false, &r});
    for (const auto& f : fixtureRows("obsolete.txt"))
        if (f.at(0) == "attribute")
            stated.push_back({{f.at(1), f.at(2)}, {}, false, true});
    return merged(engine, stated);
}

class ObsoleteAttributeRows : public HtmlRows, public ::testing::WithParamInterface<Row> {};

// The attribute is obsolete on every element of its row, with the row's advice; its one
// conforming value, where it has one, is no error.
TEST_P(ObsoleteAttributeRows, AreObsoleteOnEachElementOfTheRow)
{
    const Row& row = GetParam();
    expectStatedByBoth(row, "obsolete.txt");
    const auto* engineRow = static_cast<const qxe::ObsoleteAttribute*>(row.engineRow);
    const std::string attribute = row.key[0];
    for (const std::string& element : wordsOf(row.key[1])) {
        SCOPED_TRACE(element);
        const Placing* p = placing(placingKey(element, attribute));
        ASSERT_NE(p, nullptr) << "no placing for " << element;
        expectUsesFaulty(configuration, *p, {attribute + "=\"x\""}, [&](const std::string&) {
            return "The \"" + attribute + "\" attribute on the \"" + element + "\" element is obsolete. " +
                   (engineRow ? engineRow->advice : "");
        });
        if (engineRow && engineRow->conforming)
            expectUsesValid(configuration, *p, {attribute + "=\"" + engineRow->conforming + "\""}, "\"" + attribute + "\"");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ObsoleteAttributeRows, ::testing::ValuesIn(obsoleteAttributeRows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return rowName(info.param) + "_" + std::to_string(info.index);
                         });

}  // namespace

namespace {

// ---- rows that no page could reach ----

// A value rule or id reference of an element is read only when the element takes the attribute;
// the row of an attribute its element lacks is never reached (the attribute is an error first).
TEST_F(HtmlRows, EveryValueRuleAndIdReferenceIsOfAnAttributeItsElementsTake)
{
    const auto check = [](const char* elements, const char* attribute) {
        if (std::string_view(elements) == "*")
            return;
        for (const std::string& element : wordsOf(elements))
            EXPECT_TRUE(qxe::elementTakes(element, attribute)) << attribute << " on " << element;
    };
    for (const qxe::ValueRule& r : qxe::valueRuleRows())
        check(r.elements.text(), r.attribute);
    for (const qxe::IdReference& r : qxe::idReferenceRows())
        check(r.elements.text(), r.attribute);
}

// ---- the rows' sets of names ----

// A row's set answers for every name of its list as the row's words do: a name is in it exactly
// when the row states it (past the first 64 names too), "*" is kept apart, and a name of no list
// is in none.
template <const auto& List>
void expectSetIsItsWords(const qxe::names::NameSet<List>& set, const std::string& row)
{
    const std::vector<std::string> words = wordsOf(set.text() ? set.text() : "");
    const auto stated = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    for (const auto& entry : List) {
        const std::string_view name = qxe::names::nameOf(entry);
        EXPECT_EQ(set.has(name), stated(name)) << row << ": " << name;
    }
    EXPECT_EQ(set.any(), stated("*")) << row;
    EXPECT_FALSE(set.has("")) << row;
    EXPECT_FALSE(set.has("x-no-such-name")) << row;
}

TEST_F(HtmlRows, EachRowsSetsHoldTheNamesItsWordsState)
{
    for (const qxe::HtmlElement& r : qxe::htmlElementRows()) {
        expectSetIsItsWords(r.attributes, std::string(r.name) + " attributes");
        expectSetIsItsWords(r.parents, std::string(r.name) + " parents");
    }
    for (const qxe::ValueRule& r : qxe::valueRuleRows())
        expectSetIsItsWords(r.elements, std::string(r.attribute) + " value rule");
    for (const qxe::IdReference& r : qxe::idReferenceRows())
        expectSetIsItsWords(r.elements, std::string(r.attribute) + " id reference");
    for (const qxe::RequiredAttribute& r : qxe::requiredAttributes())
        expectSetIsItsWords(r.attributes, std::string(r.element) + " required attributes");
    for (const qxe::ObsoleteAttribute& r : qxe::obsoleteAttributeRows())
        expectSetIsItsWords(r.elements, std::string(r.name) + " obsolete");
    for (const qxe::AllowedRoles& r : qxe::allowedRoleRows()) {
        expectSetIsItsWords(r.types, std::string(r.element) + " role types");
        expectSetIsItsWords(r.roles, std::string(r.element) + " roles");
    }
}

// ---- what callers are told of names ----

TEST_F(HtmlRows, KnownElementsAreTheStandardsAndThoseOfHtml4AndHtml5WithTheirEndTagsAndHelp)
{
    for (const qxe::names::Element& e : qxe::names::Elements) {
        const std::u16string name = KyWide::fromUtf8(std::string(e.name));
        SCOPED_TRACE(std::string(e.name));
        const bool known = e.status != qxe::names::Status::Obsolete;
        EXPECT_EQ(QXEGetInteger4EZW(configuration, QXENameKnownElement, name.c_str()), known ? 1 : 0);
        const bool empty = qxe::htmlElementFlags(e.name) & qxe::VoidElement;
        EXPECT_EQ(QXEGetInteger4EZW(configuration, QXENameHasEndTag, name.c_str()), known && !empty ? 1 : 0);
        if (known) {
            EXPECT_NE(QXEGetString5W(QXEElementDescription, name.c_str()), nullptr);
        }
    }
    // Names in capitals, as old pages write them.
    EXPECT_EQ(QXEGetInteger4EZW(configuration, QXENameKnownElement, u"CENTER"), 1);
    EXPECT_EQ(QXEGetInteger4EZW(configuration, QXENameHasEndTag, u"IsIndex"), 1) << "the parser gives it no void";
    EXPECT_EQ(QXEGetInteger4EZW(configuration, QXENameHasEndTag, u"keygen"), 0);
    EXPECT_EQ(QXEGetInteger4EZW(configuration, QXENameKnownElement, u"blink"), 0);
}

TEST_F(HtmlRows, EveryAriaAttributeIsKnownToTheHelp)
{
    for (std::string_view a : qxe::names::AriaAttributes)
        EXPECT_EQ(QXEGetInteger4EZW(configuration, QXENameAriaAttribute, KyWide::fromUtf8(std::string(a)).c_str()), 1) << a;
}

// The checks find every ARIA attribute of the list in their table (looked up by binary search, so a
// row out of order or missing would lose it); a name outside the list is no state or property.
TEST_F(HtmlRows, EveryAriaAttributeOfTheListIsAStateOrPropertyToTheChecks)
{
    const Placing span{"span", Where::Body, "<p><span @>x</span></p>"};
    std::vector<std::string> uses;
    for (std::string_view a : qxe::names::AriaAttributes)
        uses.push_back(std::string(a) + "=\"x\"");
    expectUsesValid(configuration, span, uses, "no ARIA state or property");
    expectUsesFaulty(configuration, span, {"aria-x-none=\"x\"", "aria-=\"x\"", "aria-valuetexts=\"x\""},
                     [](const std::string&) { return "no ARIA state or property"; });
}

// Each input type is one, and each labelable element may be named by a label; one list each.
TEST_F(HtmlRows, InputTypesAndLabelableElementsComeFromOneList)
{
    std::vector<std::string> types;
    for (std::string_view t : qxe::names::InputTypes)
        types.push_back("type=\"" + std::string(t) + "\"" + (t == "image" ? " src=\"a.png\" alt=\"a\"" : ""));
    const Placing input{"input", Where::Body, "<p><input name=\"i\" @></p>"};
    expectUsesValid(configuration, input, types, "attribute \"type\"");
    expectUsesFaulty(configuration, input, {"type=\"bogus\""}, [](const std::string&) { return "attribute \"type\""; });
    std::vector<std::string> controls;
    for (std::string_view e : qxe::names::LabelableElements)
        controls.push_back("<p><label for=\"c" + std::to_string(controls.size()) + "\">l</label><" + std::string(e) +
                           " id=\"c" + std::to_string(controls.size()) + "\"" + (e == "meter" ? " value=\"1\"" : "") +
                           (e == "input" || e == "select" || e == "textarea" ? " name=\"n\"" : "") + ">" +
                           (e == "input" ? "" : "</" + std::string(e) + ">") + "</p>");
    for (const std::string& markup : controls) {
        const Placing p{"label", Where::Body, markup.c_str()};
        expectUsesValid(configuration, p, {""}, "\"for\"");
    }
    const Placing div{"label", Where::Body, "<p><label for=\"d\">l</label><span id=\"d\" @>x</span></p>"};
    expectUsesFaulty(configuration, div, {""}, [](const std::string&) { return "\"for\""; });
}

// ---- names the tables once disagreed on ----

TEST_F(HtmlRows, NamesOnceInDisputeAreJudgedAsTheStandardSays)
{
    const struct {
        const char* element;
        const char* attribute;
        const char* error;   // a fragment of the one error the use gives; null: none naming the attribute
    } cases[] = {
        {"template", "shadowrootmode=\"open\" shadowrootcustomelementregistry", nullptr},
        {"video", "disablepictureinpicture", "\"disablepictureinpicture\""},
        {"video", "disableremoteplayback", "\"disableremoteplayback\""},
        {"audio", "disableremoteplayback", "\"disableremoteplayback\""},
        {"p", "xml:space=\"preserve\"", "\"xml:space\""},
        {"img", "form=\"f\"", "proprietary attribute \"form\""},   // not an id reference: not an attribute of img
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.attribute);
        const Placing* p = placing(c.element);
        ASSERT_NE(p, nullptr);
        const UsePage page = usePage(*p, {c.attribute});
        const std::vector<std::string> errors = errorsOf(configuration, page.text)[page.lines[0]];
        if (!c.error) {
            EXPECT_EQ(errors, std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(errors.size(), 1u) << joined(errors);
        EXPECT_TRUE(anyHas(errors, c.error)) << joined(errors);
    }
    // A select's button shows the selected option's copy: an element of HTML, not an unknown one.
    const Placing content{"selectedcontent", Where::Body, "<div><selectedcontent @></selectedcontent></div>"};
    expectUsesValid(configuration, content, {""}, "selectedcontent");
}

}  // namespace
