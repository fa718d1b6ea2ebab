// The names the HTML highlighter draws as known: every name of qxehtmlnames.h (HTML's elements and
// attributes, those it lists as obsolete, which are still HTML, only no longer conforming, the
// event handlers, the global attributes, every aria-* and data-* name), and names the engine does
// not judge as HTML but a page may hold: older drafts' elements and attributes still met in old
// pages, XHTML's xml:space, the SVG and MathML elements of qxehtmlnames.h and their attributes in
// common use inline.
// Lower case: the control's HTML lexer compares names folded to lower case. A name starting with
// "^" is a prefix: every name that starts with the rest is known.
#include "KyHtmlKeywords.h"

#include "qxehtmlnames.h"

#include <string>

namespace {

// Names known here that are none of qxehtmlnames.h's, each group with its reason.
constexpr const char* ExtraNames[] = {
    // Older drafts' elements, which pages still carry.
    "command image",
    // Older drafts' attributes and those of obsolete elements the standard lists no further.
    "autosave bordercolor challenge contextmenu dropzone face icon keytype mediagroup noresize object prompt "
    "pubdate radiogroup scoped seamless valuetype",
    // XML's whitespace attribute: XHTML documents may carry it, the text/html syntax cannot.
    "xml:space",
    // Every custom data attribute and ARIA attribute.
    "^aria- ^data-",
    // SVG and MathML attributes in common use inline.
    "baseprofile clip-path clip-rule cx cy d display dominant-baseline dx dy fill fill-opacity fill-rule "
    "filter focusable font-family font-size font-style font-weight gradienttransform gradientunits "
    "lengthadjust marker-end marker-mid marker-start markerheight markerunits markerwidth mask offset opacity "
    "overflow paint-order pathlength patterncontentunits patterntransform patternunits points "
    "preserveaspectratio r refx refy rotate rx ry spreadmethod stop-color stop-opacity stroke "
    "stroke-dasharray stroke-dashoffset stroke-linecap stroke-linejoin stroke-miterlimit stroke-opacity "
    "stroke-width text-anchor textlength transform vector-effect viewbox visibility x x1 x2 xlink:href "
    "xmlns:xlink y y1 y2 accent accentunder columnalign columnspan definitionurl displaystyle encoding fence "
    "form largeop linethickness lspace mathbackground mathcolor mathsize mathvariant maxsize minsize "
    "movablelimits rowalign rspace scriptlevel separator stretchy symmetric",
};

std::string joinedHtmlKeywords()
{
    std::string out;
    const auto add = [&](const char* names) {
        if (!out.empty())
            out += ' ';
        out += names;
    };
#define QXE_ELEMENT(name, status) add(name);
#define QXE_NAME(name) add(name);
    QXE_HTML_ELEMENTS(QXE_ELEMENT)
    QXE_HTML_ATTRIBUTES(QXE_NAME)
    QXE_HTML_GLOBAL_ATTRIBUTES(QXE_NAME)
    QXE_HTML_EVENT_HANDLERS(QXE_NAME)
    QXE_HTML_WINDOW_EVENT_HANDLERS(QXE_NAME)
    QXE_HTML_OBSOLETE_ATTRIBUTES(QXE_NAME)
    QXE_SVG_ELEMENTS(QXE_NAME)  // the control folds their mixed-case names
    QXE_MATHML_ELEMENTS(QXE_NAME)
#undef QXE_NAME
#undef QXE_ELEMENT
    for (const char* names : ExtraNames)
        add(names);
    return out;
}

}  // namespace

const char* KyHtmlKeywords::list()
{
    static const std::string all = joinedHtmlKeywords();
    return all.c_str();
}
