// SVG and MathML inside an HTML page. The HTML standard leaves their elements to SVG 2 and MathML:
// each language has its own global attributes (SVG's presentation attributes, MathML's
// mathcolor ...), each element its own besides them, and a few content models that are cheap to
// tell: SVG shapes hold only descriptions and animations, gradient stops sit in gradients, filter
// primitives in filters; MathML's scripts and fractions take a fixed number of children, a table
// its rows. Where a table here is in doubt it allows more, never less: markup a browser draws as
// its author meant gets no error from a list left short.
#include "QxeConformanceForeign.h"
#include "QxeHtmlRules.h"

#include "qxeapi.h"
#include "QxeNameLists.h"
#include "QxeText.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace qxe {

namespace {

// What an element may hold.
enum class Holds {
    // checkForeignElement skips the content check for this kind, so a children list or an arity in
    // such a row would have no effect.
    Anything,
    // Lets text through; child elements are still judged by the row's children list and arity, if
    // it has them.
    Text,               // text and elements
    // With no children list any known element passes as a child here, though the child's own
    // parents list may still refuse it.
    Elements,           // elements; text that is not white space is misplaced
    // The default for a row without a children list. Where there is one it takes over:
    // animatemotion is of this kind, but its list lets mpath in and keeps animate out.
    Descriptions,       // only descriptions and animations (SVG), nothing at all (MathML)
};

// One row of a language's table. The word lists are blank-separated and lower case, because the
// names they are compared with are put into lower case first.
struct ForeignElement {
    const char* name;        // lower case
    // "*" has to be the whole string, while "@" is looked for as the first character and may be
    // followed by further names, as in the row of math.
    const char* attributes;  // besides the language's global ones; "*": any; "@": any presentation attribute
    Holds holds;
    // Judged when the parent is checked, and reported at the child. A list here replaces what the
    // kind would allow.
    const char* children;    // the only elements it may hold (null: any its kind allows)
    // Judged when the child is checked, and just against a parent of the same language, so an
    // element at the root of its language passes.
    const char* parents;     // the only elements it may be a child of (null: any)
    // Counts element children, not text. Fewer gives one message at the element, more gives one at
    // each known child beyond the number.
    int arity;               // MathML: the exact number of child elements (0: any)
};

// What an SVG element of the Descriptions kind may hold when its row has no list of its own.
// MathML has no such list: there the kind takes no child elements.
constexpr const char* SvgDescriptions = "desc title metadata animate animatecolor animatemotion animatetransform set discard";
// Shared by the filter primitives that add nothing of their own. The other rows spell the same
// words out, since a constant, unlike a literal, cannot be joined to the text beside it.
constexpr const char* FilterPrimitive = "x y width height result in";

// SVG 2 and the elements of SVG 1.1 it keeps.
constexpr ForeignElement SvgElements[] = {
    {"svg", "x y width height viewbox preserveaspectratio zoomandpan version baseprofile contentscripttype "
            "contentstyletype playbackorder timelinebegin", Holds::Elements, nullptr, nullptr, 0},
    {"g", "", Holds::Elements, nullptr, nullptr, 0},
    {"defs", "", Holds::Elements, nullptr, nullptr, 0},
    {"symbol", "x y width height viewbox preserveaspectratio refx refy", Holds::Elements, nullptr, nullptr, 0},
    {"use", "x y width height href", Holds::Descriptions, nullptr, nullptr, 0},
    {"switch", "", Holds::Elements, nullptr, nullptr, 0},
    {"desc", "", Holds::Anything, nullptr, nullptr, 0},
    {"title", "", Holds::Anything, nullptr, nullptr, 0},
    {"metadata", "", Holds::Anything, nullptr, nullptr, 0},
    {"a", "href target download ping rel hreflang type referrerpolicy", Holds::Text, nullptr, nullptr, 0},
    {"image", "x y width height href preserveaspectratio crossorigin decoding", Holds::Descriptions, nullptr, nullptr, 0},
    {"foreignobject", "x y width height", Holds::Anything, nullptr, nullptr, 0},
    {"style", "type media title", Holds::Text, nullptr, nullptr, 0},
    {"script", "type href crossorigin", Holds::Text, nullptr, nullptr, 0},
    {"view", "viewbox preserveaspectratio zoomandpan viewtarget", Holds::Descriptions, nullptr, nullptr, 0},
    {"path", "d pathlength", Holds::Descriptions, nullptr, nullptr, 0},
    {"rect", "x y width height rx ry pathlength", Holds::Descriptions, nullptr, nullptr, 0},
    {"circle", "cx cy r pathlength", Holds::Descriptions, nullptr, nullptr, 0},
    {"ellipse", "cx cy rx ry pathlength", Holds::Descriptions, nullptr, nullptr, 0},
    {"line", "x1 y1 x2 y2 pathlength", Holds::Descriptions, nullptr, nullptr, 0},
    {"polyline", "points pathlength", Holds::Descriptions, nullptr, nullptr, 0},
    {"polygon", "points pathlength", Holds::Descriptions, nullptr, nullptr, 0},
    {"text", "x y dx dy rotate textlength lengthadjust", Holds::Text, nullptr, nullptr, 0},
    {"tspan", "x y dx dy rotate textlength lengthadjust", Holds::Text, nullptr, "text tspan textpath a altglyph tref", 0},
    {"textpath", "href startoffset method spacing side path textlength lengthadjust", Holds::Text, nullptr,
     "text tspan a", 0},
    {"tref", "href x y dx dy rotate textlength lengthadjust", Holds::Text, nullptr, "text tspan textpath a", 0},
    {"altglyph", "href x y dx dy rotate glyphref format", Holds::Text, nullptr, "text tspan textpath a", 0},
    {"marker", "viewbox preserveaspectratio refx refy markerunits markerwidth markerheight orient", Holds::Elements,
     nullptr, nullptr, 0},
    {"lineargradient", "x1 y1 x2 y2 gradientunits gradienttransform spreadmethod href", Holds::Elements,
     "stop animate animatetransform set desc title metadata", nullptr, 0},
    {"radialgradient", "cx cy r fx fy fr gradientunits gradienttransform spreadmethod href", Holds::Elements,
     "stop animate animatetransform set desc title metadata", nullptr, 0},
    {"stop", "offset", Holds::Descriptions, nullptr, "lineargradient radialgradient", 0},
    {"pattern", "x y width height patternunits patterncontentunits patterntransform viewbox preserveaspectratio href",
     Holds::Elements, nullptr, nullptr, 0},
    {"clippath", "clippathunits", Holds::Elements, nullptr, nullptr, 0},
    {"mask", "x y width height maskunits maskcontentunits", Holds::Elements, nullptr, nullptr, 0},
    {"filter", "x y width height filterunits primitiveunits filterres href", Holds::Elements, nullptr, nullptr, 0},
    {"feblend", "x y width height result in in2 mode", Holds::Descriptions, nullptr, "filter", 0},
    {"fecolormatrix", "x y width height result in type values", Holds::Descriptions, nullptr, "filter", 0},
    {"fecomponenttransfer", FilterPrimitive, Holds::Elements, nullptr, "filter", 0},
    {"fecomposite", "x y width height result in in2 operator k1 k2 k3 k4", Holds::Descriptions, nullptr, "filter", 0},
    {"feconvolvematrix", "x y width height result in order kernelmatrix divisor bias targetx targety edgemode "
                         "kernelunitlength preservealpha", Holds::Descriptions, nullptr, "filter", 0},
    {"fediffuselighting", "x y width height result in surfacescale diffuseconstant kernelunitlength", Holds::Elements,
     nullptr, "filter", 0},
    {"fedisplacementmap", "x y width height result in in2 scale xchannelselector ychannelselector",
     Holds::Descriptions, nullptr, "filter", 0},
    {"fedropshadow", "x y width height result in dx dy stddeviation", Holds::Descriptions, nullptr, "filter", 0},
    {"feflood", FilterPrimitive, Holds::Descriptions, nullptr, "filter", 0},
    {"fegaussianblur", "x y width height result in stddeviation edgemode", Holds::Descriptions, nullptr, "filter", 0},
    {"feimage", "x y width height result href preserveaspectratio crossorigin", Holds::Descriptions, nullptr,
     "filter", 0},
    {"femerge", FilterPrimitive, Holds::Elements, nullptr, "filter", 0},
    {"femergenode", "in", Holds::Descriptions, nullptr, "femerge", 0},
    {"femorphology", "x y width height result in operator radius", Holds::Descriptions, nullptr, "filter", 0},
    {"feoffset", "x y width height result in dx dy", Holds::Descriptions, nullptr, "filter", 0},
    {"fespecularlighting", "x y width height result in surfacescale specularconstant specularexponent "
                           "kernelunitlength", Holds::Elements, nullptr, "filter", 0},
    {"fetile", FilterPrimitive, Holds::Descriptions, nullptr, "filter", 0},
    {"feturbulence", "x y width height result basefrequency numoctaves seed stitchtiles type", Holds::Descriptions,
     nullptr, "filter", 0},
    {"fefunca", "type tablevalues slope intercept amplitude exponent offset", Holds::Descriptions, nullptr,
     "fecomponenttransfer", 0},
    {"fefuncb", "type tablevalues slope intercept amplitude exponent offset", Holds::Descriptions, nullptr,
     "fecomponenttransfer", 0},
    {"fefuncg", "type tablevalues slope intercept amplitude exponent offset", Holds::Descriptions, nullptr,
     "fecomponenttransfer", 0},
    {"fefuncr", "type tablevalues slope intercept amplitude exponent offset", Holds::Descriptions, nullptr,
     "fecomponenttransfer", 0},
    {"fedistantlight", "azimuth elevation", Holds::Descriptions, nullptr, "fediffuselighting fespecularlighting", 0},
    {"fepointlight", "x y z", Holds::Descriptions, nullptr, "fediffuselighting fespecularlighting", 0},
    {"fespotlight", "x y z pointsatx pointsaty pointsatz specularexponent limitingconeangle", Holds::Descriptions,
     nullptr, "fediffuselighting fespecularlighting", 0},
    {"animate", "*", Holds::Descriptions, nullptr, nullptr, 0},
    {"animatecolor", "*", Holds::Descriptions, nullptr, nullptr, 0},
    {"animatemotion", "*", Holds::Descriptions, "mpath desc title metadata", nullptr, 0},
    {"animatetransform", "*", Holds::Descriptions, nullptr, nullptr, 0},
    {"set", "*", Holds::Descriptions, nullptr, nullptr, 0},
    {"discard", "*", Holds::Descriptions, nullptr, nullptr, 0},
    {"mpath", "href", Holds::Descriptions, nullptr, "animatemotion", 0},
    {"cursor", "x y href", Holds::Descriptions, nullptr, nullptr, 0},
    // SVG 1.1's fonts and colour profiles: rare, any attribute.
    {"font", "*", Holds::Anything, nullptr, nullptr, 0},
    {"font-face", "*", Holds::Anything, nullptr, nullptr, 0},
    {"font-face-src", "*", Holds::Anything, nullptr, nullptr, 0},
    {"font-face-uri", "*", Holds::Anything, nullptr, nullptr, 0},
    {"font-face-format", "*", Holds::Anything, nullptr, nullptr, 0},
    {"font-face-name", "*", Holds::Anything, nullptr, nullptr, 0},
    {"glyph", "*", Holds::Anything, nullptr, nullptr, 0},
    {"missing-glyph", "*", Holds::Anything, nullptr, nullptr, 0},
    {"hkern", "*", Holds::Anything, nullptr, nullptr, 0},
    {"vkern", "*", Holds::Anything, nullptr, nullptr, 0},
    {"glyphref", "*", Holds::Anything, nullptr, nullptr, 0},
    {"altglyphdef", "*", Holds::Anything, nullptr, nullptr, 0},
    {"altglyphitem", "*", Holds::Anything, nullptr, nullptr, 0},
    {"color-profile", "*", Holds::Anything, nullptr, nullptr, 0},
    {"definition-src", "*", Holds::Anything, nullptr, nullptr, 0},
};

// Attributes of every SVG element: the core and conditional processing attributes, SVG 2's
// presentation attributes (and SVG 1.1's that SVG 2 keeps as properties), the transform.
constexpr const char* SvgGlobal =
    "id class style lang tabindex autofocus nonce role focusable requiredfeatures requiredextensions systemlanguage "
    "externalresourcesrequired transform "
    "alignment-baseline baseline-shift clip clip-path clip-rule color color-interpolation color-interpolation-filters "
    "color-profile color-rendering cursor direction display dominant-baseline enable-background fill fill-opacity "
    "fill-rule filter flood-color flood-opacity font font-family font-size font-size-adjust font-stretch font-style "
    "font-variant font-weight glyph-orientation-horizontal glyph-orientation-vertical image-rendering kerning "
    "letter-spacing lighting-color marker marker-end marker-mid marker-start mask opacity overflow paint-order "
    "pointer-events shape-rendering stop-color stop-opacity stroke stroke-dasharray stroke-dashoffset stroke-linecap "
    "stroke-linejoin stroke-miterlimit stroke-opacity stroke-width text-anchor text-decoration text-overflow "
    "text-rendering transform-box transform-origin unicode-bidi vector-effect visibility white-space word-spacing writing-mode";

// MathML (MathML Core, and the presentation and content markup of MathML 3).
constexpr ForeignElement MathElements[] = {
    {"math", "@ display alttext altimg altimg-width altimg-height altimg-valign maxwidth overflow macros mode cdgroup",
     Holds::Elements, nullptr, nullptr, 0},
    {"mstyle", "@", Holds::Elements, nullptr, nullptr, 0},
    {"mi", "", Holds::Text, nullptr, nullptr, 0},
    {"mn", "", Holds::Text, nullptr, nullptr, 0},
    {"mtext", "", Holds::Text, nullptr, nullptr, 0},
    {"mo", "form fence separator lspace rspace stretchy symmetric maxsize minsize largeop movablelimits accent "
           "linebreak lineleading linebreakstyle linebreakmultchar indentalign indentshift indenttarget "
           "indentalignfirst indentshiftfirst indentalignlast indentshiftlast", Holds::Text, nullptr, nullptr, 0},
    {"ms", "lquote rquote", Holds::Text, nullptr, nullptr, 0},
    {"mspace", "width height depth linebreak indentalign indentshift indenttarget indentalignfirst indentshiftfirst "
               "indentalignlast indentshiftlast", Holds::Descriptions, nullptr, nullptr, 0},
    {"mglyph", "src width height valign alt index", Holds::Descriptions, nullptr, nullptr, 0},
    {"mrow", "", Holds::Elements, nullptr, nullptr, 0},
    {"mfrac", "linethickness numalign denomalign bevelled", Holds::Elements, nullptr, nullptr, 2},
    {"msqrt", "", Holds::Elements, nullptr, nullptr, 0},
    {"mroot", "", Holds::Elements, nullptr, nullptr, 2},
    {"merror", "", Holds::Elements, nullptr, nullptr, 0},
    {"mpadded", "width height depth lspace voffset", Holds::Elements, nullptr, nullptr, 0},
    {"mphantom", "", Holds::Elements, nullptr, nullptr, 0},
    {"mfenced", "open close separators", Holds::Elements, nullptr, nullptr, 0},
    {"menclose", "notation", Holds::Elements, nullptr, nullptr, 0},
    {"msub", "subscriptshift", Holds::Elements, nullptr, nullptr, 2},
    {"msup", "superscriptshift", Holds::Elements, nullptr, nullptr, 2},
    {"msubsup", "subscriptshift superscriptshift", Holds::Elements, nullptr, nullptr, 3},
    {"munder", "accentunder align", Holds::Elements, nullptr, nullptr, 2},
    {"mover", "accent align", Holds::Elements, nullptr, nullptr, 2},
    {"munderover", "accent accentunder align", Holds::Elements, nullptr, nullptr, 3},
    {"mmultiscripts", "subscriptshift superscriptshift", Holds::Elements, nullptr, nullptr, 0},
    {"mprescripts", "", Holds::Descriptions, nullptr, "mmultiscripts", 0},
    {"none", "", Holds::Descriptions, nullptr, nullptr, 0},
    {"mtable", "align rowalign columnalign groupalign alignmentscope columnwidth width rowspacing columnspacing "
               "rowlines columnlines frame framespacing equalrows equalcolumns side minlabelspacing",
     Holds::Elements, "mtr mlabeledtr", nullptr, 0},
    {"mtr", "rowalign columnalign groupalign", Holds::Elements, "mtd", "mtable", 0},
    {"mlabeledtr", "rowalign columnalign groupalign", Holds::Elements, "mtd", "mtable", 0},
    {"mtd", "rowspan columnspan rowalign columnalign groupalign", Holds::Elements, nullptr, "mtr mlabeledtr", 0},
    {"maligngroup", "groupalign", Holds::Descriptions, nullptr, nullptr, 0},
    {"malignmark", "edge", Holds::Descriptions, nullptr, nullptr, 0},
    {"mstack", "align stackalign charalign charspacing", Holds::Elements, nullptr, nullptr, 0},
    {"mlongdiv", "align stackalign charalign charspacing longdivstyle position shift", Holds::Elements, nullptr, nullptr, 0},
    {"msgroup", "position shift", Holds::Elements, nullptr, nullptr, 0},
    {"msrow", "position", Holds::Elements, nullptr, nullptr, 0},
    {"mscarries", "position location crossout scriptsizemultiplier", Holds::Elements, nullptr, nullptr, 0},
    {"mscarry", "location crossout", Holds::Elements, nullptr, nullptr, 0},
    {"msline", "position length leftoverhang rightoverhang mslinethickness", Holds::Descriptions, nullptr, nullptr, 0},
    {"maction", "actiontype selection", Holds::Elements, nullptr, nullptr, 0},
    {"semantics", "definitionurl encoding cd name src", Holds::Elements, nullptr, nullptr, 0},
    {"annotation", "definitionurl encoding cd name src", Holds::Text, nullptr, nullptr, 0},
    {"annotation-xml", "definitionurl encoding cd name src", Holds::Anything, nullptr, nullptr, 0},
};

// What mstyle (and math) set for their descendants besides the attributes of the elements.
constexpr const char* MathStyleOnly =
    "scriptminsize scriptsizemultiplier decimalpoint infixlinebreakstyle veryverythinmathspace verythinmathspace "
    "thinmathspace mediummathspace thickmathspace verythickmathspace veryverythickmathspace";

// MathML 3's content markup: known names, any attribute, any content.
constexpr const char* MathContent =
    "abs and apply approx arccos arccosh arccot arccoth arccsc arccsch arcsec arcsech arcsin arcsinh arctan arctanh "
    "arg bind bvar card cartesianproduct cbytes ceiling cerror ci cn codomain complexes compose condition conjugate "
    "cos cosh cot coth cs csc csch csymbol curl declare degree determinant diff divergence divide domain "
    "domainofapplication emptyset eq equivalent eulergamma exists exp exponentiale factorial factorof false floor fn "
    "forall gcd geq grad gt ident image imaginary imaginaryi implies in infinity int integers intersect interval "
    "inverse lambda laplacian lcm leq limit list ln log logbase lowlimit lt matrix matrixrow max mean median min "
    "minus mode moment momentabout naturalnumbers neq not notanumber notin notprsubset notsubset or otherwise "
    "outerproduct partialdiff pi piece piecewise plus power primes product prsubset quotient rationals real reals "
    "reln rem root scalarproduct sdev sec sech selector sep semantics set setdiff share sin sinh subset sum tan tanh "
    "tendsto times transpose true union uplimit variance vector vectorproduct xor";

// Attributes of every MathML element (MathML Core's global attributes, MathML 3's common and token
// attributes, MathML 4's intent).
constexpr const char* MathGlobal =
    "id class style href xref mathbackground mathcolor mathsize mathvariant dir displaystyle scriptlevel tabindex "
    "autofocus nonce intent arg other fontfamily fontweight fontstyle fontsize color background";

// The name of an element as written, lower case.
std::string writtenNameOf(const GumboElement& e)
{
    // An element the parser made has no original tag; the empty view then gives an empty name,
    // which callers have to expect.
    std::string_view t(e.original_tag.data ? e.original_tag.data : "", e.original_tag.length);
    // Skips the opening bracket, and a slash after it, to reach the first letter of the name.
    size_t i = 0;
    while (i < t.size() && (t[i] == '<' || t[i] == '/'))
        ++i;
    // The name ends at white space, a slash or the closing bracket: "<linearGradient id=..." gives
    // lineargradient, "<path/>" gives path. The result is in lower case, so a caller wanting the
    // page's spelling takes the same number of characters from the source.
    size_t k = i;
    while (k < t.size() && t[k] != ' ' && t[k] != '\t' && t[k] != '\n' && t[k] != '\r' && t[k] != '\f' && t[k] != '>' &&
           t[k] != '/')
        ++k;
    return lowerAsciiCopy(t.substr(i, k - i));
}

using WordSet = std::unordered_set<std::string_view>;

// Splits a blank-separated list into the set without copying the words: the set's views point into
// the list, which must therefore outlive it. The lists passed here are string literals, which last
// as long as the program.
void addWords(WordSet& set, std::string_view list)
{
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && list[i] == ' ')
            ++i;
        size_t k = i;
        while (k < list.size() && list[k] != ' ')
            ++k;
        // Blanks at the end of the list leave nothing between i and k; without the test an empty
        // word would go into the set. An empty list adds nothing.
        if (k > i)
            set.insert(list.substr(i, k - i));
        // Goes on from the end of the word; the blank found there is skipped at the start of the
        // next round.
        i = k;
    }
}

// Each table has one row for each name of its list in qxehtmlnames.h, which the highlighter's
// keywords are made from too.
template <size_t N, size_t M>
constexpr bool rowForEachName(const ForeignElement (&rows)[N], const std::string_view (&list)[M])
{
    // With the sizes compared first, a row added without its name in the list, or a name added
    // without a row, fails the build.
    if (N != M)
        return false;
    // Equal sizes do not show that the names agree, so each row is looked up too: a misspelled one
    // fails here although the counts match.
    for (const ForeignElement& row : rows)
        if (!names::in(list, row.name))
            return false;
    return true;
}
// Evaluated by the compiler, which is why the tables are constexpr. A new SVG or MathML element
// needs a row here and a name in the shared list in the same change.
static_assert(rowForEachName(SvgElements, names::SvgElements) && rowForEachName(MathElements, names::MathElements),
              "a row for each SVG and MathML element of qxehtmlnames.h");

// The tables as sets, made once.
struct Index {
    // The keys are views of the rows' names and the values point at the rows themselves. Both stay
    // valid because the tables have static storage.
    std::unordered_map<std::string_view, const ForeignElement*> svg, math;
    // mathPresentation is gathered from the MathML rows, the others each from one list of words.
    WordSet svgGlobal, mathGlobal, mathPresentation, mathContent;
    Index()
    {
        // SVG attributes are not pooled as the MathML ones are below, since no SVG row uses "@".
        for (const ForeignElement& f : SvgElements)
            svg.emplace(f.name, &f);
        for (const ForeignElement& f : MathElements) {
            math.emplace(f.name, &f);
            // The rows of math and mstyle begin with "@" and are left out, so the pool holds what
            // the other elements take. An attribute of math itself, such as alttext, is thus not
            // allowed on mstyle.
            if (f.attributes[0] != '@')
                addWords(mathPresentation, f.attributes);  // mstyle and math take any of them
        }
        // Adds the names that no single element has but that math and mstyle may set for what is
        // inside them.
        addWords(mathPresentation, MathStyleOnly);
        addWords(svgGlobal, SvgGlobal);
        addWords(mathGlobal, MathGlobal);
        addWords(mathContent, MathContent);
    }
};

// Built at the first call, once even if several threads arrive together, as C++ guarantees for a
// local static. After that it is only read.
const Index& index()
{
    static const Index built;
    return built;
}

// Finds the row for a lower-case name in the table of its language, or null for a name the
// language does not have. An SVG name is not found in MathML: mi looked up as SVG gives null.
const ForeignElement* lookUp(GumboNamespaceEnum space, const std::string& name)
{
    // A namespace other than SVG is taken for MathML, so callers must have ruled out HTML first,
    // as checkForeignElement does.
    const auto& table = space == GUMBO_NAMESPACE_SVG ? index().svg : index().math;
    const auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

// Goes from the general to the particular: namespaced names, open-ended prefixes, the language's
// global names, the MathML pool, and last the element's own list. So cx on a rect fails each test
// in turn and is refused, while linethickness on mstyle passes by the pool, to which the row of
// mfrac gave it.
bool allowedAttribute(GumboNamespaceEnum space, const ForeignElement& f, const GumboAttribute& a)
{
    // gumbo keeps such an attribute as a namespace and a local name, so xlink:href would look like
    // a plain href to the tests below and be refused on elements that have none in their row.
    if (a.attr_namespace != GUMBO_ATTR_NAMESPACE_NONE)
        return true;  // xlink:href, xml:lang, xmlns, xmlns:xlink
    // The parser restores the mixed case of SVG names, as in viewBox, while the tables are in
    // lower case.
    const std::string name = lowerAsciiCopy(a.name);
    if (name.starts_with("data-") || name.starts_with("aria-") || name.starts_with("on"))
        return true;  // custom data, ARIA states and properties, event handlers
    // The "*" test comes first, so for such a row the index is not asked.
    if (std::string_view(f.attributes) == "*" ||
        (space == GUMBO_NAMESPACE_SVG ? index().svgGlobal : index().mathGlobal).count(name))
        return true;
    // Makes mstyle and math accept what their descendants take, without repeating those names in
    // their rows.
    if (f.attributes[0] == '@' && index().mathPresentation.count(name))
        return true;
    // A row with an empty list has no names to match, so an attribute that reached this point is
    // refused there.
    return inWordList(f.attributes, name);
}

// For the text of messages. Like lookUp it takes whatever is not SVG for MathML.
const char* language(GumboNamespaceEnum space)
{
    return space == GUMBO_NAMESPACE_SVG ? "SVG" : "MathML";
}

// True for an empty view as well. checkForeignContent uses it for a whole text node and, one
// character at a time, to find where the visible text starts.
bool blank(std::string_view text)
{
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return false;
    return true;
}

// Each attribute one the element takes; xmlns the language's namespace.
void checkForeignAttributes(const GumboElement& e, const ForeignElement& f, const std::string& written, size_t at,
                            std::vector<ConformanceFinding>& out)
{
    // The element's own namespace picks the global names and the expected xmlns value, so an svg
    // inside a math is judged as SVG.
    const GumboNamespaceEnum space = e.tag_namespace;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        // The message stands at the element, as at is its offset, and names the attribute as the
        // parser keeps it. A refused attribute does not reach the xmlns test.
        if (!allowedAttribute(space, f, *a))
            out.push_back(htmlFinding(HtmlRule::ContentModel, at, {},
                           "Attribute \"" + std::string(a->name) + "\" not allowed on element \"" + written +
                               "\" at this point."));
        else if (a->attr_namespace == GUMBO_ATTR_NAMESPACE_XMLNS && std::string_view(a->name) == "xmlns") {
            // Reached for xmlns itself: a prefix declaration such as xmlns:xlink has the same
            // attribute namespace but another local name, and its value is not judged.
            const char* expected = space == GUMBO_NAMESPACE_SVG ? "http://www.w3.org/2000/svg"
                                                                : "http://www.w3.org/1998/Math/MathML";
            // The comparison is exact, letter case included, since a namespace name is compared as
            // a string and not as an address.
            if (std::string_view(a->value) != expected)
                out.push_back({at, QXEMessageIdBadAttributeValue,
                               badValueText(a->value, "xmlns", written,
                                            std::string("Only \"") + expected + "\" is permitted here.")});
        }
    }
}

// The element's parent, when the language's table names the parents it may have.
void checkForeignParent(const GumboNode& node, const ForeignElement& f, const std::string& written, size_t at,
                        std::vector<ConformanceFinding>& out)
{
    const GumboNamespaceEnum space = node.v.element.tag_namespace;
    // No message when the row names no parents, or when the parent is not an element of the same
    // language; an svg in a div or in a MathML annotation ends here. The order matters: the parent
    // must be known to be an element before its namespace is read.
    if (!f.parents || !node.parent || node.parent->type != GUMBO_NODE_ELEMENT ||
        node.parent->v.element.tag_namespace != space)
        return;
    const std::string parent = writtenNameOf(node.parent->v.element);
    // A parent with an empty name was made by the parser, and one without a row is not known well
    // enough to judge by. A stop in a g is reported: g has a row but is not in the stop's list of
    // gradients.
    if (!parent.empty() && lookUp(space, parent) && !inWordList(f.parents, parent))
        out.push_back(htmlFinding(HtmlRule::ContentModel, at, {},
                       "Element \"" + written + "\" not allowed as child of element \"" +
                           std::string(node.parent->v.element.original_tag.data + 1, parent.size()) +
                           "\" in this context."));
}

// The content the element holds: text where it takes none, its children, their number.
void checkForeignContent(const GumboElement& e, const ForeignElement& f, const std::string& written,
                         std::string_view text, size_t at, std::vector<ConformanceFinding>& out)
{
    const GumboNamespaceEnum space = e.tag_namespace;
    // Counts child elements of whatever language, those the parser made included, because each of
    // them fills one of the places an arity asks for.
    int elements = 0;
    for (unsigned i = 0; i < e.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
        // Rows of the Anything kind do not get here, so what remains are the kinds that take no
        // text. White space between tags is another node type in gumbo and passes.
        if (c->type == GUMBO_NODE_TEXT && f.holds != Holds::Text && c->v.text.original_text.data) {
            const std::string_view t(c->v.text.original_text.data, c->v.text.original_text.length);
            if (blank(t))
                continue;
            // Moves the message to the first visible character: for a newline and two blanks
            // before the word, from ends at 3. The loop finds one, since a blank node was skipped
            // above.
            size_t from = 0;
            while (from < t.size() && blank(t.substr(from, 1)))
                ++from;
            // The node's text must lie in the same buffer as the page passed in, as its offset is
            // the difference of the two pointers.
            out.push_back(htmlFinding(HtmlRule::ContentModel, size_t(t.data() - text.data()) + from, {},
                           "Text not allowed in element \"" + written + "\" in this context."));
            continue;
        }
        if (c->type != GUMBO_NODE_ELEMENT)
            continue;
        const GumboElement& ce = c->v.element;
        // Counted before the next test leaves the loop: an HTML child of mfrac is not judged but
        // is still one of its two.
        ++elements;
        if (ce.tag_namespace != space || !ce.original_tag.data)
            continue;  // HTML in a text integration point, or an element the parser made
        const std::string child = writtenNameOf(ce);
        bool fits = true;
        // The row's own list goes first; the default of the Descriptions kind applies when there
        // is none. For MathML that default is false for each child, so an mi in an mspace does not
        // fit.
        if (f.children)
            fits = inWordList(f.children, child);
        else if (f.holds == Holds::Descriptions)
            fits = space == GUMBO_NAMESPACE_SVG && inWordList(SvgDescriptions, child);
        // Overrules the lists above: the third child of an mfrac gives 3 > 2 and does not fit,
        // even if its name would.
        if (f.arity > 0 && elements > f.arity)
            fits = false;
        // A child without a row gets no message about its place; whether its name is known at all
        // is settled when that child is checked itself.
        if (!fits && lookUp(space, child))
            out.push_back(htmlFinding(HtmlRule::ContentModel, size_t(ce.original_tag.data - text.data()), {},
                           "Element \"" + std::string(ce.original_tag.data + 1, child.size()) +
                               "\" not allowed as child of element \"" + written + "\" in this context."));
    }
    // After the loop, since the full number is needed: an mfrac with one child gives 1 < 2 and is
    // reported at its own tag. With arity 0 the number is free.
    if (f.arity > 0 && elements < f.arity)
        out.push_back(htmlFinding(HtmlRule::ContentModel, at, {},
                       "Element \"" + written + "\" is missing a required child element (it takes exactly " +
                           std::to_string(f.arity) + ")."));
}

}  // namespace

// Checks one SVG or MathML element and adds what it finds to out, without clearing what is there.
// It looks at the element, its parent and its direct children but does not descend, so the caller
// has to call it for each foreign element. Here text is the whole page, to which the tree's
// pointers refer, and at is the element's offset in it.
void checkForeignElement(const GumboNode& node, std::string_view text, size_t at, std::vector<ConformanceFinding>& out)
{
    const GumboElement& e = node.v.element;
    const GumboNamespaceEnum space = e.tag_namespace;
    // HTML elements leave here, which the helpers rely on: they take a namespace that is not SVG
    // for MathML.
    if (space != GUMBO_NAMESPACE_SVG && space != GUMBO_NAMESPACE_MATHML)
        return;
    const std::string name = writtenNameOf(e);
    // The name in the page's own spelling, for messages, so that linearGradient is not shown in
    // lower case. The 1 skips the opening bracket. The view is copied into a string of its own.
    const std::string written(e.original_tag.data ? std::string_view(e.original_tag.data + 1, name.size()) : name);
    const ForeignElement* f = lookUp(space, name);
    if (!f) {
        // Content markup such as apply is known by name but has no row, so neither its attributes
        // nor its content can be judged and it passes as it is. In SVG the same name is unknown
        // and is reported below.
        if (space == GUMBO_NAMESPACE_MATHML && index().mathContent.count(name))
            return;
        out.push_back(htmlFinding(HtmlRule::ContentModel, at, {},
                       "The \"" + written + "\" element is a completely-unknown element that is not allowed anywhere in any " +
                           language(space) + " content."));
        // Without a row there is nothing to check the attributes or the content against, so an
        // unknown element gets this one message.
        return;
    }
    checkForeignAttributes(e, *f, written, at, out);
    checkForeignParent(node, *f, written, at, out);
    // Attributes and parent are checked for each known element, the content not for those that may
    // hold anything, such as foreignObject, whose children are usually HTML.
    if (f->holds != Holds::Anything)
        checkForeignContent(e, *f, written, text, at, out);
}

}  // namespace qxe
