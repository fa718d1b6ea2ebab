// The SEO group: what search engines read from a page's markup: its title and description,
// whether it may be indexed, links they can follow and whose text says where they go, canonical
// and language alternates, structured data.
#include "QxeA11yDom.h"
#include "QxeGroupRules.h"
#include "QxeLanguageTag.h"
#include "QxeText.h"
#include "qxeapi.h"

#include <string>
#include <vector>

namespace qxe {

namespace {

// Titles that name no page in particular (lower case).
constexpr const char* GenericTitles[] = {
    "untitled", "untitled document", "untitled page", "new page", "new document", "document", "page",
    "title", "index", "home", "welcome", "my website", "default", "test", "no title",
};

// Link texts that say nothing out of context, by language (lower case, without the punctuation
// around them). English is judged on every page, the others on pages in their language or of no
// stated language.
struct EmptyLinkText {
    // The primary language in lower case, without a region, as languageOf returns it.
    const char* language;
    // Compared with the whole link text after linkText has lowered it and cut its tail, so an
    // entry in capitals or with a full stop at its end would never match.
    const char* text;
};
// A text may stand under several languages: "hier" is listed for German and for Dutch, so that a
// page in either language is matched by its own row.
constexpr EmptyLinkText EmptyLinkTexts[] = {
    {"en", "click here"}, {"en", "click this"}, {"en", "here"}, {"en", "this"}, {"en", "go"}, {"en", "start"},
    {"en", "right here"}, {"en", "more"}, {"en", "learn more"}, {"en", "read more"}, {"en", "more info"},
    {"en", "more information"}, {"en", "link"}, {"en", "this link"}, {"en", "this page"}, {"en", "continue"},
    {"en", "details"},
    {"de", "hier"}, {"de", "hier klicken"}, {"de", "klicken sie hier"}, {"de", "mehr"}, {"de", "weiterlesen"},
    {"de", "mehr erfahren"},
    {"fr", "ici"}, {"fr", "cliquez ici"}, {"fr", "en savoir plus"}, {"fr", "lire la suite"}, {"fr", "plus"},
    {"es", "aquí"}, {"es", "haga clic aquí"}, {"es", "pulse aquí"}, {"es", "más"}, {"es", "leer más"},
    {"es", "más información"},
    {"it", "qui"}, {"it", "clicca qui"}, {"it", "di più"}, {"it", "leggi di più"}, {"it", "altro"},
    {"pt", "aqui"}, {"pt", "clique aqui"}, {"pt", "saiba mais"}, {"pt", "leia mais"},
    {"nl", "klik hier"}, {"nl", "hier"}, {"nl", "meer"}, {"nl", "lees meer"},
};

// The primary language an element is in (its own or its nearest ancestor's lang), lower case; ""
// when none is stated.
std::string languageOf(const GumboNode& n)
{
    // The nearest lang wins, even an empty one, which then counts as no stated language. The walk
    // ends at the document node, which is no element.
    for (const GumboNode* e = &n; e && isElement(*e); e = e->parent)
        if (const char* lang = attr(*e, "lang")) {
            const std::string tag = lowerAsciiCopy(trim(lang));
            // "de-CH" gives "de"; without a hyphen find returns npos and the whole tag is kept.
            return tag.substr(0, tag.find('-'));
        }
    return std::string();
}

const GumboNode* firstNamed(const GroupPage& page, GumboTag tag)
{
    for (const GumboNode* n : page.elements)
        if (n->v.element.tag == tag)
            return n;
    return nullptr;
}

// The meta elements with name (or http-equiv when `pragma`) `name`.
template <typename F>
void eachMeta(const GroupPage& page, std::string_view name, F&& f, bool pragma = false)
{
    page.each(GUMBO_TAG_META, [&](const GumboNode& n) {
        if (attrIs(n, pragma ? "http-equiv" : "name", name))
            f(n);
    });
}

// The place for a finding about something the page lacks: the head, else the html element, else
// the start of the text.
size_t headAt(const GroupPage& page)
{
    return page.head ? page.at(*page.head) : page.html ? page.at(*page.html) : 0;
}

void titleEmpty(GroupPage& page, const GroupRule& row)
{
    const GumboNode* title = firstNamed(page, GUMBO_TAG_TITLE);
    // No title at all is a markup error already; an empty one the accessibility checks may say.
    if (!title || !textOf(*title).empty())
        return;
    const size_t at = page.at(*title);
    // Three earlier findings can make this one needless: an accessibility finding at the title,
    // one at the head, or a content model error at the title. Any of them keeps the rule silent.
    if (!page.reported(at, {}) && !page.reported(headAt(page), {}) && !page.reported(at, {QXEMessageIdContentModel}))
        page.add(row, at);
}

void titleGeneric(GroupPage& page, const GroupRule& row)
{
    const GumboNode* title = firstNamed(page, GUMBO_TAG_TITLE);
    if (!title)
        return;
    const std::string text = textOf(*title);
    // The lowered copy is only for comparing; the message quotes the title as written.
    const std::string lower = lowerAsciiCopy(text);
    const size_t at = page.at(*title);
    if (page.reported(at, {}))  // the accessibility checks' placeholder title: one message
        return;
    // The whole title must match: "Home" is reported, "Home and garden" is not. An empty title
    // matches no entry and is left to titleEmpty.
    for (const char* generic : GenericTitles)
        if (lower == generic) {
            page.add(row, at, text);
            return;
        }
}

void descriptionMissing(GroupPage& page, const GroupRule& row)
{
    bool found = false;
    // Only the presence of the element counts here. One with empty content is descriptionEmpty's
    // case, so a page does not get both messages.
    eachMeta(page, "description", [&](const GumboNode&) { found = true; });
    if (!found)
        page.add(row, headAt(page));
}

void descriptionEmpty(GroupPage& page, const GroupRule& row)
{
    eachMeta(page, "description", [&](const GumboNode& n) {
        const char* content = attr(n, "content");
        // A missing content attribute counts as empty, and so does one of blanks only.
        if (!content || trim(content).empty())
            page.add(row, page.at(n));
    });
}

// A robots directive that keeps the page out of the index ("noindex", "none"), for all crawlers
// or one named.
void robotsNoindex(GroupPage& page, const GroupRule& row)
{
    // Commas become blanks so that the token walk splits at both: "noindex, nofollow" gives two
    // directives, of which the first is reported. Each matching directive gives a finding of its
    // own.
    auto judge = [&](const GumboNode& n) {
        const char* content = attr(n, "content");
        if (!content)
            return;
        std::string list = lowerAsciiCopy(content);
        for (char& c : list)
            if (c == ',')
                c = ' ';
        eachHtmlToken(list, [&](std::string_view directive) {
            if (directive == "noindex" || directive == "none")
                page.add(row, page.at(n), directive);
        });
    };
    // The response headers are read as well as the markup, since either can keep a page out of the
    // index. page.on must be set before this rule runs; it is used here without a test for null.
    for (const std::string& line : page.on->headers) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || !iequals(trim(std::string_view(line).substr(0, colon)), "x-robots-tag"))
            continue;
        // A value may name a crawler first: in "googlebot: noindex" the token "googlebot:" matches
        // nothing and "noindex" is reported.
        std::string list = lowerAsciiCopy(std::string_view(line).substr(colon + 1));
        for (char& c : list)
            if (c == ',')
                c = ' ';
        eachHtmlToken(list, [&](std::string_view directive) {
            if (directive == "noindex" || directive == "none")
                page.add(row, 0, "X-Robots-Tag: " + std::string(directive));
        });
    }
    page.each(GUMBO_TAG_META, [&](const GumboNode& n) {
        const std::string name = lowerAsciiCopy(trim(attr(n, "name") ? attr(n, "name") : ""));
        // The general name and these crawlers' own names count, compared whole after trimming and
        // lowering.
        const bool crawler = name == "robots" || name == "googlebot" || name == "bingbot" || name == "googlebot-news";
        if (crawler || attrIs(n, "http-equiv", "x-robots-tag"))
            judge(n);
    });
}

bool scriptUrl(std::string_view href)
{
    // The scheme comes back in lower case, so "JavaScript:" is caught too.
    return schemeOf(href) == "javascript";
}

void linkText(GroupPage& page, const GroupRule& row)
{
    page.each(GUMBO_TAG_A, [&](const GumboNode& n) {
        const char* href = attr(n, "href");
        // A link within the page (href="#...") leads crawlers nowhere new: its text is no signal.
        if (!href || scriptUrl(href) || trim(href).starts_with('#') ||
            (attr(n, "rel") && inWordList(lowerAsciiCopy(attr(n, "rel")), "nofollow")))
            return;
        std::string text = lowerAsciiCopy(textOf(n));
        // Cuts punctuation, blanks and arrows from the end until a pass finds nothing more. "Read
        // more >>" loses one ">" in the first pass, the other and the blank in the second, and
        // leaves "read more"; the third pass ends the loop. Each cut shortens the text, so the
        // loop must end.
        for (bool cut = true; cut;) {
            cut = false;
            // The escapes stand for an ellipsis, a closing guillemet and two arrows. They are
            // several bytes long in UTF-8 and are compared and cut whole, so no half character is
            // left behind.
            for (const std::string_view tail : {".", ":", "!", "?", ">", " ", "\u2026", "\u00bb", "\u203a", "\u2192"})
                if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
                    text.resize(text.size() - tail.size());
                    cut = true;
                }
        }
        // The text must equal an entry in full: "more" is reported, "more about bees" is not. A
        // Spanish entry applies on a Spanish page or one without a stated language, but not on a
        // French one. A link with no text matches nothing here.
        for (const EmptyLinkText& empty : EmptyLinkTexts)
            if (text == empty.text && (std::string_view(empty.language) == "en" || languageOf(n).empty() ||
                                       languageOf(n) == empty.language)) {
                // Quotes the text as it stands in the page, with its capitals and punctuation.
                page.add(row, page.at(n), textOf(n));
                return;
            }
    });
}

// An anchor crawlers cannot follow: a script URL, a file on the author's disk, or a click handler
// in place of an address.
void crawlableAnchor(GroupPage& page, const GroupRule& row)
{
    page.each(GUMBO_TAG_A, [&](const GumboNode& n) {
        const char* href = attr(n, "href");
        const size_t at = page.at(n);
        // With an href only its scheme is judged, whatever the click handler does. Without one,
        // onclick is what marks the anchor as a link in disguise; an anchor with neither is just a
        // target and passes.
        if (href ? scriptUrl(href) || schemeOf(href) == "file" : hasAttr(n, "onclick")) {
            // Any accessibility finding at the anchor silences this one, so the author gets one
            // message for it.
            if (!page.reported(at))
                page.add(row, at, href ? std::string_view(href) : std::string_view("onclick"));
        }
    });
}

// Visits links whose rel holds `type` among its words and which have an href; others are passed
// over. The address is handed over as a trimmed copy that lives only for the call, so f must copy
// it to keep it.
template <typename F>
void eachLinkOf(const GroupPage& page, std::string_view type, F&& f)
{
    page.each(GUMBO_TAG_LINK, [&](const GumboNode& n) {
        const char* rel = attr(n, "rel");
        const char* href = attr(n, "href");
        if (rel && href && inWordList(lowerAsciiCopy(rel), type))
            f(n, std::string(trim(href)));
    });
}

void canonicalRelative(GroupPage& page, const GroupRule& row)
{
    eachLinkOf(page, "canonical", [&](const GumboNode& n, const std::string& href) {
        if (schemeOf(href).empty())
            page.add(row, page.at(n), href);
    });
}

void canonicalConflict(GroupPage& page, const GroupRule& row)
{
    std::string first;
    eachLinkOf(page, "canonical", [&](const GumboNode& n, const std::string& href) {
        // The first address that is not empty becomes the one the rest are measured by. Repeating
        // it is accepted, but the comparison is by text, so a final slash in only one of them
        // makes a conflict. The message names the first address and stands at the later link.
        if (first.empty())
            first = href;
        else if (href != first)
            page.add(row, page.at(n), first);
    });
}

void hreflangValue(GroupPage& page, const GroupRule& row)
{
    eachLinkOf(page, "alternate", [&](const GumboNode& n, const std::string&) {
        const char* lang = attr(n, "hreflang");
        // "x-default" is a value of its own for search engines and no language tag, so it must
        // pass before the tag is checked.
        if (!lang || iequals(trim(lang), "x-default"))
            return;
        const size_t at = page.at(n);
        // An empty fault means a good tag. A bad one is left out when the markup checks already
        // reported the attribute's value at this link.
        if (!languageSubtagFault(trim(lang)).empty() && !page.reported(at, {QXEMessageIdBadAttributeValue}))
            page.add(row, at, lang);
    });
}

void hreflangRelative(GroupPage& page, const GroupRule& row)
{
    eachLinkOf(page, "alternate", [&](const GumboNode& n, const std::string& href) {
        // Only alternates with hreflang are language versions; a feed's relative address, for
        // example, is no concern here.
        if (hasAttr(n, "hreflang") && schemeOf(href).empty())
            page.add(row, page.at(n), href);
    });
}

// Why `s` is no JSON text ("" when it is): its tokens and their order, without recursion.
std::string jsonShapeFault(std::string_view s)
{
    // What may come next. KeyOrClose and ValueOrClose hold only right after an opening bracket, so
    // "{}" and "[]" pass; after a comma the wish is Key or Value, which refuses a closing bracket
    // and so finds the trailing comma in "[1,]".
    enum Want { Value, KeyOrClose, Key, Colon, CommaOrClose, ValueOrClose };
    // The brackets still open, innermost last. Keeping them in a string rather than in nested
    // calls means deeply nested input cannot exhaust the call stack.
    std::string open;
    Want want = Value;
    bool done = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (isHtmlSpace(c))
            continue;
        if (done)
            return "text after the JSON value";
        const bool valueWanted = want == Value || want == ValueOrClose;
        // A closing bracket must fit the innermost open one: "[1}" fails here and falls through to
        // the last branch.
        if ((c == '}' && (want == KeyOrClose || want == CommaOrClose) && !open.empty() && open.back() == '{') ||
            (c == ']' && (want == ValueOrClose || want == CommaOrClose) && !open.empty() && open.back() == '[')) {
            open.pop_back();
        } else if (c == ',' && want == CommaOrClose) {
            // open.back() is valid: CommaOrClose with nothing open means the value is done, and
            // then the test above has already returned.
            want = open.back() == '{' ? Key : Value;
            continue;
        } else if (c == ':' && want == Colon) {
            want = Value;
            continue;
        } else if ((c == '{' || c == '[') && valueWanted) {
            open.push_back(c);
            want = c == '{' ? KeyOrClose : ValueOrClose;
            continue;
        } else if (c == '"' && (valueWanted || want == KeyOrClose || want == Key)) {
            const bool key = want == KeyOrClose || want == Key;
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. The loop stops on the closing quote; running past the end means there was
            // none.
            for (++i; i < s.size() && s[i] != '"'; ++i)
                if (s[i] == '\\')
                    ++i;
            if (i >= s.size())
                return "a string that is never closed";
            // A key is not a finished value: it must be followed by a colon, so it skips the step
            // at the end of the loop.
            if (key) {
                want = Colon;
                continue;
            }
        } else if (valueWanted && (std::string_view("-0123456789tfn").find(c) != std::string_view::npos)) {
            // Takes the longest run of characters that numbers and the three JSON words are made
            // of. A run that starts with a letter must be one of those words: "nul" is named as no
            // JSON value.
            size_t k = i;
            while (k < s.size() && std::string_view("+-.0123456789eEtruefalsn").find(s[k]) != std::string_view::npos)
                ++k;
            const std::string_view word = s.substr(i, k - i);
            if (isAsciiAlpha(c) && word != "true" && word != "false" && word != "null")
                return "\"" + std::string(word) + "\", which is no JSON value";
            // The loop's own ++i then moves to the character after the word. k is at least i + 1,
            // because each character that can start a word is also in the run's set.
            i = k - 1;
        } else {
            return std::string("\"") + c + "\" where JSON has none";
        }
        // Reached when a value is complete: a closed bracket, a string, a number or a word. In
        // {"a":[1]} the 1, the "]" and the "}" each come here, and only the last leaves nothing
        // open and sets done.
        want = CommaOrClose;
        done = open.empty();
    }
    // Empty input ends here as well as input with brackets left open.
    return done ? std::string() : std::string("the JSON value is not complete");
}

void structuredData(GroupPage& page, const GroupRule& row)
{
    page.each(GUMBO_TAG_SCRIPT, [&](const GumboNode& n) {
        if (!attrIs(n, "type", "application/ld+json"))
            return;
        // An empty script gives an empty text, which is then reported as incomplete JSON.
        const std::string text = n.v.element.children.length ? textOf(n) : std::string();
        std::string fault = jsonShapeFault(text);
        // The names are looked for only in text that has the shape of JSON, and by plain search,
        // so they count at any depth. One fault is reported for each script, the first in this
        // order: shape, "@context", "@type".
        if (fault.empty() && text.find("\"@context\"") == std::string::npos)
            fault = "it has no \"@context\"";
        else if (fault.empty() && text.find("\"@type\"") == std::string::npos)
            fault = "it has no \"@type\"";
        if (!fault.empty())
            page.add(row, page.at(n), fault);
    });
}

// The base of this group's message ids; as each row's id is fixed, a new row takes the next number
// after the last.
constexpr int32_t SeoId = QXEMessageIdSeoFirst;

// Texts with "%s" need a check that gives a detail; titleEmpty, descriptionMissing and
// descriptionEmpty give none, and their texts have no place for one.
constexpr GroupRule SeoRows[] = {
    {"seo.title", SeoId + 0, QXETypeError,
     "The page's title is empty: write one that names this page; search results show it as the link.", titleEmpty},
    {"seo.title", SeoId + 1, QXETypeWarning,
     "The title \"%s\" names no page in particular: write one that says what this page holds.", titleGeneric},
    {"seo.meta-description", SeoId + 2, QXETypeWarning,
     "The page has no description: add <meta name=\"description\" content=\"...\"> with a sentence or two that "
     "sums it up; search results show it under the title.", descriptionMissing},
    {"seo.meta-description", SeoId + 3, QXETypeWarning,
     "The meta description is empty: give its content a sentence or two that sums up the page.", descriptionEmpty},
    {"seo.robots-noindex", SeoId + 4, QXETypeWarning,
     "The robots directive \"%s\" keeps this page out of search results: remove it when the page should be found.",
     robotsNoindex},
    {"seo.link-text", SeoId + 5, QXETypeWarning,
     "The link text \"%s\" does not say where the link goes: use words that name its target.", linkText},
    {"seo.crawlable-anchor", SeoId + 6, QXETypeWarning,
     "Search engines cannot follow this link (%s): give it an href with the address it leads to.", crawlableAnchor},
    {"seo.canonical", SeoId + 7, QXETypeWarning,
     "The canonical address \"%s\" is relative: write it in full, with its scheme and host.", canonicalRelative},
    {"seo.canonical", SeoId + 8, QXETypeWarning,
     "A second canonical link names another address than the first (\"%s\"): keep one canonical link.",
     canonicalConflict},
    {"seo.hreflang", SeoId + 9, QXETypeError,
     "The hreflang value \"%s\" is no language tag: use a tag such as \"en\" or \"de-CH\", or \"x-default\".",
     hreflangValue},
    {"seo.hreflang", SeoId + 10, QXETypeWarning,
     "The alternate address \"%s\" is relative: search engines want language alternates in full, with scheme and host.",
     hreflangRelative},
    {"seo.structured-data", SeoId + 11, QXETypeError,
     "The structured data cannot be read: %s. Give it JSON with its \"@context\" and \"@type\".", structuredData},
};

constexpr GroupTable SeoTable{"seo", "SEO", SeoRows};

}  // namespace

const GroupTable& seoRules()
{
    return SeoTable;
}

}  // namespace qxe
