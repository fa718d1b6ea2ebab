// The security group: subresources fetched without encryption on an https page, password forms
// that send in the clear, cross-origin scripts and style sheets without integrity metadata,
// libraries with published vulnerabilities, the page's Content Security Policy (its syntax,
// what it allows that it should not, what of the page it blocks), windows opened with access to
// the opener, paste refused in password fields, sandboxes that undo themselves.
#include "QxeA11yDom.h"
#include "QxeContentPolicy.h"
#include "QxeGroupRules.h"
#include "QxeNameLists.h"
#include "QxeText.h"
#include "QxeVulnerableLibraries.h"
#include "qxeapi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qxe {

namespace {

// The rel value is taken as a list of words and lowered first, so rel="Icon StyleSheet" matches
// "stylesheet". The caller must give `type` in lower case; an element without rel has no type.
bool hasRel(const GumboNode& n, std::string_view type)
{
    const char* rel = attr(n, "rel");
    return rel && inWordList(lowerAsciiCopy(rel), type);
}

// The addresses an element fetches as part of the page (not those it links to).
template <typename F>
void eachSubresource(const GroupPage& page, F&& f)
{
    // An element may call f several times: once for its main address, once for each srcset
    // candidate and once for a poster. An img with a src and two candidates gives three calls. The
    // views point into the tree's attribute values, so f must copy what it keeps longer than the
    // tree.
    for (const GumboNode* n : page.elements) {
        const GumboTag tag = n->v.element.tag;
        const char* name = nullptr;
        switch (tag) {
        case GUMBO_TAG_SCRIPT: case GUMBO_TAG_IMG: case GUMBO_TAG_IFRAME: case GUMBO_TAG_AUDIO: case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK: case GUMBO_TAG_EMBED: case GUMBO_TAG_FRAME:
            name = "src";
            break;
        case GUMBO_TAG_INPUT:
            // Other input types ignore src, so only an image button counts as a fetch.
            name = attrIs(*n, "type", "image") ? "src" : nullptr;
            break;
        case GUMBO_TAG_OBJECT:
            name = "data";
            break;
        case GUMBO_TAG_LINK:
            // Only the link types that make the browser fetch something count; rel="canonical",
            // for example, merely names an address and must not be reported as loaded content.
            name = hasRel(*n, "stylesheet") || hasRel(*n, "icon") || hasRel(*n, "preload") ||
                           hasRel(*n, "modulepreload") || hasRel(*n, "manifest")
                       ? "href" : nullptr;
            break;
        default:
            break;
        }
        if (const char* url = name ? attr(*n, name) : nullptr)
            f(*n, std::string_view(url));
        if (const char* set = (tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_SOURCE) ? attr(*n, "srcset") : nullptr) {
            // The candidates are split at commas and each is cut at its first blank, which drops
            // the width or density. "a.png 1x, b.png 2x" gives "a.png", then "b.png".
            for (std::string_view rest = set; !rest.empty();) {
                const size_t comma = rest.find(',');
                const std::string_view candidate = trim(rest.substr(0, comma));
                f(*n, candidate.substr(0, candidate.find_first_of(" \t\n\f\r")));
                // The last candidate has no comma after it; emptying `rest` there ends the loop.
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        }
        if (const char* poster = tag == GUMBO_TAG_VIDEO ? attr(*n, "poster") : nullptr)
            f(*n, std::string_view(poster));
    }
}

void mixedContent(GroupPage& page, const GroupRule& row)
{
    // Only an https page has protection to lose, so an http page gets no message here.
    if (!page.https)
        return;
    eachSubresource(page, [&](const GumboNode& n, std::string_view url) {
        // A relative address has no scheme of its own and is loaded over the page's https, so only
        // a written-out http counts.
        if (schemeOf(url) == "http")
            page.add(row, page.at(n), trim(url));
    });
}

// The form an input belongs to: its form attribute's, else its nearest form ancestor.
const GumboNode* formOf(const GroupPage& page, const GumboNode& input)
{
    // The form attribute wins over nesting, as in HTML: if its id names no form, the input belongs
    // to none, even when a form encloses it. The first form with the id is taken.
    if (const char* id = attr(input, "form")) {
        for (const GumboNode* n : page.elements)
            if (n->v.element.tag == GUMBO_TAG_FORM && attr(*n, "id") && std::string_view(attr(*n, "id")) == id)
                return n;
        return nullptr;
    }
    for (const GumboNode* p = input.parent; p; p = p->parent)
        if (isHtmlElement(*p, GUMBO_TAG_FORM))
            return p;
    return nullptr;
}

// Goes from each password input to its form by formOf, so a field outside the form but tied to it
// by id is found too. Unlike formInClear it does not ask whether the page is https: a password
// sent to an http address is an error on either kind of page.
void passwordForm(GroupPage& page, const GroupRule& row)
{
    // The forms already reported. A form with a "new password" and a "repeat password" field is
    // met twice but gets one message.
    std::vector<const GumboNode*> said;
    page.each(GUMBO_TAG_INPUT, [&](const GumboNode& n) {
        const GumboNode* form = attrIs(n, "type", "password") ? formOf(page, n) : nullptr;
        const char* action = form ? attr(*form, "action") : nullptr;
        // A form without an action sends to the page's own address, so there is no other address
        // to judge.
        if (!action || schemeOf(action) != "http" || std::find(said.begin(), said.end(), form) != said.end())
            return;
        said.push_back(form);
        page.add(row, page.at(*form), trim(action));
    });
}

// Works in two passes, since a form's password field may come later in the page or lie outside the
// form: first the forms that own a password field are gathered, then each form with an http action
// that is not among them is reported.
void formInClear(GroupPage& page, const GroupRule& row)
{
    if (!page.https)
        return;
    std::vector<const GumboNode*> withPassword;  // the password form's own row says those
    page.each(GUMBO_TAG_INPUT, [&](const GumboNode& i) {
        if (attrIs(i, "type", "password"))
            withPassword.push_back(formOf(page, i));
    });
    page.each(GUMBO_TAG_FORM, [&](const GumboNode& n) {
        const char* action = attr(n, "action");
        if (action && schemeOf(action) == "http" && std::find(withPassword.begin(), withPassword.end(), &n) == withPassword.end())
            page.add(row, page.at(n), trim(action));
    });
}

// Compares the origin of each script and style sheet with the page's. A scheme-relative address
// takes the page's scheme before the comparison, so "//" before the page's own host counts as the
// same origin on both http and https pages. When the page has no address, page.origin is empty and
// each absolute address counts as foreign.
void integrity(GroupPage& page, const GroupRule& row)
{
    auto judge = [&](const GumboNode& n, const char* url) {
        // Inline scripts have no address and are passed over. The presence of integrity is enough;
        // its hash is not compared with anything.
        if (!url || hasAttr(n, "integrity"))
            return;
        const std::string origin = originOf(url, page.https ? "https" : "http");
        // An empty origin means a relative address, which stays on the page's own host.
        if (!origin.empty() && origin != page.origin)
            page.add(row, page.at(n), trim(url));
    };
    for (const GumboNode* n : page.elements) {
        if (n->v.element.tag == GUMBO_TAG_SCRIPT)
            judge(*n, attr(*n, "src"));
        else if (n->v.element.tag == GUMBO_TAG_LINK && hasRel(*n, "stylesheet"))
            judge(*n, attr(*n, "href"));
    }
}

void vulnerableLibrary(GroupPage& page, const GroupRule& row)
{
    // A script with a src is judged by its address alone, since browsers ignore the text inside
    // such an element. Otherwise the text of the inline script is searched.
    page.each(GUMBO_TAG_SCRIPT, [&](const GumboNode& n) {
        const char* src = attr(n, "src");
        std::optional<VulnerableUse> use;
        // The parser keeps a script's content as one text node, so a single child can be read as
        // text; an empty script has no child and is skipped.
        if (src)
            use = vulnerableLibraryAt(src);
        else if (n.v.element.children.length == 1)
            use = vulnerableLibraryIn(static_cast<const GumboNode*>(n.v.element.children.data[0])->v.text.text);
        // The row's template is just "%s.", so the whole sentence but its full stop is put
        // together here.
        if (use)
            page.add(row, page.at(n), use->library + " " + use->version + " has published vulnerabilities (" +
                                          use->advisories + "): update it to " + use->fixedIn + " or later");
    });
}

// Parses the policy of each meta element that carries one and hands it to f with the element, so
// findings can be placed there. Policies are parsed anew for each rule and passed as temporaries:
// f may take one by value and keep it, as policyBlocks does, but must not keep a reference.
template <typename F>
void eachPolicy(const GroupPage& page, F&& f)
{
    page.each(GUMBO_TAG_META, [&](const GumboNode& n) {
        const char* content = attr(n, "content");
        if (content && attrIs(n, "http-equiv", "content-security-policy"))
            f(n, parseContentPolicy(content));
    });
}

void policySyntax(GroupPage& page, const GroupRule& row)
{
    // A policy with three faults gives three findings, all at the same meta element.
    eachPolicy(page, [&](const GumboNode& n, const ContentPolicy& policy) {
        for (const std::string& fault : policy.faults)
            page.add(row, page.at(n), fault);
    });
}

void policyIgnored(GroupPage& page, const GroupRule& row)
{
    eachPolicy(page, [&](const GumboNode& n, const ContentPolicy& policy) {
        for (const std::string& name : policy.ignoredInMeta)
            page.add(row, page.at(n), name);
    });
}

void policyUnsafeInline(GroupPage& page, const GroupRule& row)
{
    eachPolicy(page, [&](const GumboNode& n, const ContentPolicy& policy) {
        const ContentPolicy::Sources* s = policy.scriptSources(ContentPolicy::Element);
        // Browsers ignore 'unsafe-inline' once the same source list has a nonce or hash; authors
        // leave it in for older browsers, so that combination is not reported. A policy that gives
        // no script sources is left alone.
        if (s && s->unsafeInline && !s->nonceOrHash)
            page.add(row, page.at(n));
    });
}

void policyUnsafeEval(GroupPage& page, const GroupRule& row)
{
    eachPolicy(page, [&](const GumboNode& n, const ContentPolicy& policy) {
        const ContentPolicy::Sources* s = policy.scriptSources(ContentPolicy::Element);
        // Unlike 'unsafe-inline', a nonce or hash does not cancel 'unsafe-eval', so the flag alone
        // decides.
        if (s && s->unsafeEval)
            page.add(row, page.at(n));
    });
}

// The name must be in lower case, and both lists must stay sorted in the order of string
// comparison: with an entry out of place the binary search can miss names that are listed.
bool isEventHandler(std::string_view name)
{
    return std::binary_search(std::begin(names::EventHandlers), std::end(names::EventHandlers), name) ||
           std::binary_search(std::begin(names::WindowEventHandlers), std::end(names::WindowEventHandlers), name);
}

bool isInlineScript(const GumboNode& n)
{
    // A script with a src is fetched, not inline, and one without content has nothing to run;
    // neither can be blocked as inline code.
    if (hasAttr(n, "src") || !n.v.element.children.length)
        return false;
    const char* type = attr(n, "type");
    const std::string t = lowerAsciiCopy(trim(type ? type : ""));
    // A missing or empty type means JavaScript. Data blocks such as application/ld+json are never
    // run, so a policy that refuses inline scripts takes nothing from them.
    return t.empty() || t == "module" || t == "text/javascript" || t == "application/javascript";
}

// What of the page its own policies keep from running: event handler attributes, script URLs of
// links, inline scripts without the policy's nonce.
void policyBlocks(GroupPage& page, const GroupRule& row)
{
    // All policies are gathered before any element is judged, because code runs only if each of
    // them allows it.
    std::vector<ContentPolicy> policies;
    eachPolicy(page, [&](const GumboNode&, ContentPolicy policy) { policies.push_back(std::move(policy)); });
    if (policies.empty())
        return;
    // One refusing policy is enough to block. A null nonce becomes an empty view, since a
    // string_view must not be built from a null pointer.
    auto blocked = [&](ContentPolicy::Use use, const char* nonce) {
        for (const ContentPolicy& p : policies)
            if (!p.allowsInline(use, nonce ? std::string_view(nonce) : std::string_view()))
                return true;
        return false;
    };
    for (const GumboNode* n : page.elements) {
        const GumboVector& attributes = n->v.element.attributes;
        for (unsigned i = 0; i < attributes.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
            const std::string name = lowerAsciiCopy(a->name);
            // A nonce cannot be given to an event handler attribute, so none is passed, even when
            // the element has one.
            if (isEventHandler(name) && blocked(ContentPolicy::Handler, nullptr)) {
                page.add(row, page.at(*n), "the " + name + " handler");
                // One message for each element's handlers: the first blocked one stands for the
                // rest.
                break;
            }
        }
        const char* href = n->v.element.tag == GUMBO_TAG_A || n->v.element.tag == GUMBO_TAG_AREA ? attr(*n, "href") : nullptr;
        // A javascript: address is judged as an inline script without a nonce, for a link has no
        // way to give one.
        if (href && schemeOf(href) == "javascript" && blocked(ContentPolicy::Element, nullptr))
            page.add(row, page.at(*n), "the link's javascript: address");
        // Here the element's own nonce counts, so a script whose nonce the policy names passes
        // while one without it is reported.
        if (n->v.element.tag == GUMBO_TAG_SCRIPT && isInlineScript(*n) && blocked(ContentPolicy::Element, attr(*n, "nonce")))
            page.add(row, page.at(*n), "the inline script");
    }
}

void opener(GroupPage& page, const GroupRule& row)
{
    // Browsers already cut the opener for target="_blank" unless rel asks for it, so a link
    // without any rel is fine and only an explicit "opener" is reported.
    for (const GumboNode* n : page.elements) {
        const GumboTag tag = n->v.element.tag;
        // noopener and noreferrer win over opener.
        if ((tag == GUMBO_TAG_A || tag == GUMBO_TAG_AREA || tag == GUMBO_TAG_FORM) && attrIs(*n, "target", "_blank") &&
            hasRel(*n, "opener") && !hasRel(*n, "noopener") && !hasRel(*n, "noreferrer"))
            page.add(row, page.at(*n));
    }
}

void refusedPaste(GroupPage& page, const GroupRule& row)
{
    page.each(GUMBO_TAG_INPUT, [&](const GumboNode& n) {
        const char* handler = attr(n, "onpaste");
        // The handler's text is searched, not run. It is lowered first, which is why the search is
        // for "preventdefault": it finds event.preventDefault(). Listeners added by scripts are
        // not looked at.
        const std::string code = lowerAsciiCopy(handler ? handler : "");
        if (attrIs(n, "type", "password") &&
            (code.find("return false") != std::string::npos || code.find("preventdefault") != std::string::npos))
            page.add(row, page.at(n));
    });
}

void sandbox(GroupPage& page, const GroupRule& row)
{
    page.each(GUMBO_TAG_IFRAME, [&](const GumboNode& n) {
        const char* tokens = attr(n, "sandbox");
        // Without the attribute there is no sandbox to undo. An empty one sets the strictest
        // sandbox and holds neither word, so it passes.
        if (!tokens)
            return;
        const std::string list = lowerAsciiCopy(tokens);
        if (inWordList(list, "allow-scripts") && inWordList(list, "allow-same-origin"))
            page.add(row, page.at(n));
    });
}

// The message ids are counted from this base. A row's id stays with it, so a new row takes the
// next free number instead of moving the others.
constexpr int32_t SecurityId = QXEMessageIdSecurityFirst;

// A row's text and its check belong together: where the text has "%s", the check must pass a
// detail to page.add, and where it has none, as for opener or sandbox, the check passes only the
// place. Rows that share a rule id still have message ids of their own.
constexpr GroupRule SecurityRows[] = {
    {"security.mixed-content", SecurityId + 0, QXETypeError,
     "The https page loads \"%s\" over http: browsers block or warn about it; load it over https.", mixedContent},
    {"security.password-form", SecurityId + 1, QXETypeError,
     "The form sends a password unencrypted to \"%s\": send it to an https address.", passwordForm},
    {"security.password-form", SecurityId + 2, QXETypeWarning,
     "The https page's form sends its data unencrypted to \"%s\": send it to an https address.", formInClear},
    {"security.sri", SecurityId + 3, QXETypeWarning,
     "\"%s\" comes from another origin without integrity metadata: add an integrity attribute (and crossorigin) "
     "with its hash so that a changed file is not run.", integrity},
    {"security.vulnerable-library", SecurityId + 4, QXETypeError, "%s.", vulnerableLibrary},
    {"security.csp", SecurityId + 5, QXETypeError, "Bad Content Security Policy: %s.", policySyntax},
    {"security.csp", SecurityId + 6, QXETypeWarning,
     "The Content Security Policy's %s directive has no effect in a meta element: send it as an HTTP header.",
     policyIgnored},
    {"security.csp-unsafe", SecurityId + 7, QXETypeWarning,
     "The Content Security Policy lets inline scripts run ('unsafe-inline' without a nonce or hash), which is what "
     "it should stop: give the page's scripts a nonce or hash.", policyUnsafeInline},
    {"security.csp-unsafe", SecurityId + 8, QXETypeWarning,
     "The Content Security Policy allows 'unsafe-eval': scripts can run text as code; remove it when the page's "
     "scripts can do without eval.", policyUnsafeEval},
    {"security.csp-blocks", SecurityId + 9, QXETypeError,
     "The page's own Content Security Policy blocks %s, so it will not run: move the code to a script with the "
     "policy's nonce, or allow it in the policy.", policyBlocks},
    {"security.opener", SecurityId + 10, QXETypeWarning,
     "rel=\"opener\" lets the page opened in a new window control this one: remove it unless that page is yours.",
     opener},
    {"security.paste", SecurityId + 11, QXETypeWarning,
     "The password field refuses paste, which keeps password managers out: let users paste.", refusedPaste},
    {"security.sandbox", SecurityId + 12, QXETypeWarning,
     "The sandbox allows both scripts and the same origin, so the framed page can remove its own sandbox: drop one "
     "of them.", sandbox},
};

// The table only views the rows, which is sound because both are constants that last as long as
// the program.
constexpr GroupTable SecurityTable{"security", "Security", SecurityRows};

}  // namespace

const GroupTable& securityRules()
{
    return SecurityTable;
}

}  // namespace qxe
