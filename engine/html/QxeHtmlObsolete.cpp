// The non-conforming features of the HTML standard, as its list of them gives them: each obsolete
// element, and each obsolete attribute with the elements it is obsolete on. Looked up by binary
// search in the rows sorted by name once.
#include "QxeHtmlObsolete.h"
#include "QxeHtmlRows.h"

#include "QxeText.h"

#include <algorithm>
#include <array>

namespace qxe {

namespace {

// Shared wording for the purely presentational features, so rows of both the element table and the
// attribute table give the same advice and a change here reaches them all.
constexpr const char* UseCss = "Use CSS instead.";

// Rows must stay in ascending byte order of the lower-case name, because obsoleteElementAdvice
// finds them by binary search; a new row put in the wrong place stops the build at the
// static_assert below. That check accepts equal neighbours, though, and the lookup reads only the
// first row of a name, so each element needs exactly one row holding its whole advice.
constexpr ObsoleteElement ObsoleteElements[] = {
    {"acronym", "Use the \"abbr\" element instead."},
    {"applet", "Use the \"embed\" or \"object\" element instead."},
    {"basefont", UseCss},
    {"bgsound", "Use the \"audio\" element instead."},
    {"big", UseCss},
    {"blink", UseCss},
    {"center", UseCss},
    {"dir", "Use the \"ul\" element instead."},
    {"font", UseCss},
    {"frame", "Use the \"iframe\" element and CSS instead, or server-side includes."},
    {"frameset", "Use the \"iframe\" element and CSS instead, or server-side includes."},
    {"isindex", "Use an explicit \"form\" and a text control instead."},
    {"keygen", "Use a key management outside the browser instead."},
    {"listing", "Use the \"pre\" and \"code\" elements instead."},
    {"marquee", "Use CSS or script instead."},
    {"menuitem", "Handle the \"contextmenu\" event with script instead."},
    {"multicol", UseCss},
    {"nextid", "Use unique identifiers (GUIDs) instead."},
    {"nobr", UseCss},
    {"noembed", "Use the \"object\" element instead of \"embed\" where fallback content is needed."},
    {"noframes", "Use the \"iframe\" element and CSS instead, or server-side includes."},
    {"param", "Use the \"data\" attribute of the \"object\" element to give the resource's URL."},
    {"plaintext", "Use the \"text/plain\" MIME type instead."},
    {"rb", "Give the ruby base directly inside the \"ruby\" element instead."},
    {"rtc", "Give the ruby text directly inside the \"ruby\" element, or nest \"ruby\" elements, instead."},
    {"spacer", UseCss},
    {"strike", "Use the \"del\" element where it marks an edit, the \"s\" element otherwise."},
    {"tt", "Use the \"code\", \"kbd\", \"samp\" or \"var\" element, or CSS, instead."},
    {"xmp", "Use the \"pre\" and \"code\" elements instead, escaping \"<\" and \"&\"."},
};

// Common advice of the rows for datafld, dataformatas and datasrc.
constexpr const char* DataBinding = "Populate the page with script instead.";
// For attributes that can be deleted without a replacement; "It" in the sentence is the attribute
// the finding is about.
constexpr const char* OmitIt = "It does nothing: omit it.";

// Sorted by attribute name like the elements, but a name may fill several neighbouring rows when
// its advice or its conforming value differs by element: "type" has one row for area, one for li
// and ul, and one for menu. An element should stand in only one row of a name, since the first row
// holding it decides. The fourth field, left out in most rows, is null and means that no value is
// excused; where given it must be lower case, as the lookup lowers only the value it is asked
// about.
constexpr ObsoleteAttribute ObsoleteAttributes[] = {
    {"abbr", "td", "Begin the cell's text unambiguously and tersely instead, or use the \"title\" attribute."},
    {"accept", "form", "Use the \"accept\" attribute on the \"input\" elements instead."},
    {"align", "caption col div embed h1 h2 h3 h4 h5 h6 hr iframe img input legend object p table tbody td tfoot th "
              "thead tr",
     UseCss},
    {"alink", "body", UseCss},
    {"allowtransparency", "iframe", UseCss},
    {"archive", "object", "Use the \"data\" and \"type\" attributes instead."},
    {"axis", "td th", "Use the \"scope\" attribute on the relevant \"th\" element instead."},
    {"background", "body table tbody td tfoot th thead tr", UseCss},
    {"bgcolor", "body table td th tr", UseCss},
    {"border", "img", UseCss, "0"},
    {"border", "object table", UseCss},
    {"bottommargin", "body", UseCss},
    {"cellpadding", "table", UseCss},
    {"cellspacing", "table", UseCss},
    {"char", "col tbody td tfoot th thead tr", UseCss},
    {"charoff", "col tbody td tfoot th thead tr", UseCss},
    {"charset", "a link", "Give the linked resource an HTTP Content-Type header instead."},
    {"charset", "script", "Serve the script as UTF-8 and leave the attribute out.", "utf-8"},
    {"classid", "object", "Use the \"data\" and \"type\" attributes instead."},
    {"clear", "br", UseCss},
    {"code", "object", "Use the \"data\" and \"type\" attributes instead."},
    {"codebase", "object", "Use the \"data\" and \"type\" attributes instead."},
    {"codetype", "object", "Use the \"data\" and \"type\" attributes instead."},
    {"color", "hr", UseCss},
    {"compact", "dl menu ol ul", UseCss},
    {"coords", "a", "Use the \"area\" element instead of \"a\" for image maps."},
    {"datafld", "a button div fieldset frame iframe img input label legend marquee object param select span textarea",
     DataBinding},
    {"dataformatas", "button div input label legend marquee object option select span table", DataBinding},
    {"datapagesize", "table", OmitIt},
    {"datasrc", "a button div frame iframe img input label legend marquee object option span table", DataBinding},
    {"declare", "object", "Repeat the \"object\" element wherever the resource is used instead."},
    {"event", "script", "Register event listeners with script instead."},
    {"for", "script", "Register event listeners with script instead."},
    {"frame", "table", UseCss},
    {"frameborder", "iframe", UseCss},
    {"height", "td th", UseCss},
    {"hreflang", "area", OmitIt},
    {"hspace", "embed iframe img input object", UseCss},
    {"ismap", "input", OmitIt},
    {"label", "menu", OmitIt},
    {"language", "script", "Leave it out, or use the \"type\" attribute.", "javascript"},
    {"leftmargin", "body", UseCss},
    {"link", "body", UseCss},
    {"longdesc", "iframe img", "Link to the description with an \"a\" element instead."},
    {"lowsrc", "img", "Use a progressive JPEG image instead."},
    {"manifest", "html", "Use a service worker instead."},
    {"marginheight", "body iframe", UseCss},
    {"marginwidth", "body iframe", UseCss},
    {"methods", "a link", "Use the HTTP OPTIONS method instead."},
    {"name", "embed img option", "Use the \"id\" attribute instead."},
    {"nohref", "area", "Leaving out the \"href\" attribute is enough."},
    {"noshade", "hr", UseCss},
    {"nowrap", "td th", UseCss},
    {"profile", "head", OmitIt},
    {"rev", "a link", "Use the \"rel\" attribute instead, with a word of the opposite meaning."},
    {"rightmargin", "body", UseCss},
    {"rules", "table", UseCss},
    {"scheme", "meta", "Use one scheme per property, or make the scheme part of the value."},
    {"scope", "td", "Use a \"th\" element for a heading cell instead."},
    {"scrolling", "iframe", UseCss},
    {"shape", "a", "Use the \"area\" element instead of \"a\" for image maps."},
    {"size", "hr", UseCss},
    {"standby", "object", "Make the resource load quickly, or incrementally, instead."},
    {"summary", "table", "Describe the table in its \"caption\" or around it instead."},
    {"target", "link", OmitIt},
    {"text", "body", UseCss},
    {"topmargin", "body", UseCss},
    {"type", "area", OmitIt},
    {"type", "li ul", UseCss},
    {"type", "menu", OmitIt},
    {"typemustmatch", "object", "Avoid \"object\" elements with resources that are not trusted."},
    {"urn", "a link", "Give the persistent identifier in the \"href\" attribute instead."},
    {"usemap", "input", "Use the \"img\" element instead of \"input\" for image maps."},
    {"valign", "col tbody td tfoot th thead tr", UseCss},
    {"version", "html", OmitIt},
    {"vlink", "body", UseCss},
    {"vspace", "embed iframe img input object", UseCss},
    {"width", "col hr pre table td th", UseCss},
};

// Works for both tables, as it needs nothing of a row but its name. The names are compared as
// string views because comparing the bare pointers would order addresses, not text. Equal
// neighbours count as sorted, which the attribute table relies on for its repeated names.
template <typename Row, size_t N>
constexpr bool sortedByName(const Row (&rows)[N])
{
    return std::is_sorted(std::begin(rows), std::end(rows),
                          [](const Row& a, const Row& b) { return std::string_view(a.name) < std::string_view(b.name); });
}
// Checked while compiling, since a misplaced row would otherwise go unnoticed: the binary search
// would just miss some names and report them as not obsolete.
static_assert(sortedByName(ObsoleteElements) && sortedByName(ObsoleteAttributes), "rows are looked up by binary search");

}  // namespace

// The element must already be lower case: "FONT" sorts before "acronym", matches no row and gives
// null, just as an element that is not obsolete does. The returned text is a string literal, so
// the caller may keep the pointer and must not free it.
const char* obsoleteElementAdvice(std::string_view element)
{
    // Finds the first row whose name is not less than the element, which need not be a match:
    // "blob" falls between "blink" and "center" and lands on "center".
    const auto* it = std::lower_bound(std::begin(ObsoleteElements), std::end(ObsoleteElements), element,
                                      [](const ObsoleteElement& r, std::string_view n) { return r.name < n; });
    // The end test has to come first, because a name sorting after "xmp" leaves the iterator past
    // the last row, where there is no name to read.
    return it != std::end(ObsoleteElements) && it->name == element ? it->advice : nullptr;
}

// The first row of the attribute that holds the element settles the answer, even when that answer
// is null. For border on img, the value "0" equals the row's conforming value and gives null,
// while "1" gives the CSS advice. For border on table the img row is passed over and the next one
// answers with the advice whatever the value, having no conforming value.
const char* obsoleteAttributeAdvice(std::string_view element, std::string_view attribute, std::string_view value)
{
    // The search lands on the first row of the attribute's name, and the loop walks on through its
    // neighbours of the same name until the name changes or the table ends. For "type" on menu it
    // passes the area row and the li and ul row before the third matches. The conforming pointer
    // is tested before the comparison because a string must not be compared with a null pointer.
    // Lowering the value lets a script's charset "UTF-8" match "utf-8".
    for (const auto* it = std::lower_bound(std::begin(ObsoleteAttributes), std::end(ObsoleteAttributes), attribute,
                                           [](const ObsoleteAttribute& r, std::string_view n) { return r.name < n; });
         it != std::end(ObsoleteAttributes) && it->name == attribute; ++it)
        if (it->elements.has(element))
            return it->conforming && lowerAsciiCopy(value) == it->conforming ? nullptr : it->advice;
    // Reached when the attribute has no row at all, or when none of its rows holds this element; a
    // conforming value has already returned null from inside the loop.
    return nullptr;
}

// Gives code outside this file a view of a table that is otherwise local to it. The array has
// static storage, so the span stays valid for the whole run.
std::span<const ObsoleteElement> obsoleteElementRows()
{
    return ObsoleteElements;
}

// One entry per row, not per attribute name: border, charset and type come up more than once, so a
// caller must look at the elements of a row as well as its name.
std::span<const ObsoleteAttribute> obsoleteAttributeRows()
{
    return ObsoleteAttributes;
}

}  // namespace qxe
