// The names the HTML highlighter draws as known: the elements and attributes of the current HTML
// standard, those it lists as obsolete (still drawn as known: they are HTML, only no longer
// conforming), the event handler attributes, and the SVG and MathML names a page may hold inline.
// Lower case: the control's HTML lexer compares names folded to lower case. A name starting with
// "^" is a prefix: every name that starts with the rest is known.
#include "KyHtmlKeywords.h"

#include <string>

namespace {

constexpr const char* HtmlElementNames[] = {
    // The current standard.
    "a abbr address area article aside audio b base bdi bdo blockquote body br button canvas caption cite code "
    "col colgroup data datalist dd del details dfn dialog div dl dt em embed fieldset figcaption figure footer "
    "form h1 h2 h3 h4 h5 h6 head header hgroup hr html i iframe img input ins kbd label legend li link main map "
    "mark math menu meta meter nav noscript object ol optgroup option output p picture pre progress q rp rt "
    "ruby s samp script search section select selectedcontent slot small source span strong style sub summary "
    "sup svg table tbody td template textarea tfoot th thead time title tr track u ul var video wbr",
    // Obsolete, and the older drafts' names pages still carry.
    "acronym applet basefont bgsound big blink center command dir font frame frameset image isindex keygen "
    "listing marquee menuitem multicol nextid nobr noembed noframes param plaintext rb rtc spacer strike tt xmp",
    // SVG inside HTML (the control folds its mixed-case names).
    "animate animatemotion animatetransform circle clippath defs desc discard ellipse feblend fecolormatrix "
    "fecomponenttransfer fecomposite feconvolvematrix fediffuselighting fedisplacementmap fedistantlight "
    "fedropshadow feflood fefunca fefuncb fefuncg fefuncr fegaussianblur feimage femerge femergenode "
    "femorphology feoffset fepointlight fespecularlighting fespotlight fetile feturbulence filter foreignobject "
    "g line lineargradient marker mask metadata mpath path pattern polygon polyline radialgradient rect set "
    "stop switch symbol text textpath tspan use view",
    // MathML inside HTML.
    "annotation annotation-xml maction maligngroup malignmark menclose merror mfenced mfrac mglyph mi "
    "mlabeledtr mmultiscripts mn mo mover mpadded mphantom mprescripts mroot mrow ms mspace msqrt mstyle msub "
    "msubsup msup mtable mtd mtext mtr munder munderover none semantics",
};

constexpr const char* HtmlAttributeNames[] = {
    // The current standard, global and element attributes.
    "abbr accept accept-charset accesskey action allow allowfullscreen alpha alt as async autocapitalize "
    "autocomplete autocorrect autofocus autoplay blocking charset checked cite class closedby color colorspace "
    "cols colspan command commandfor content contenteditable controls coords crossorigin data datetime decoding "
    "default defer dir dirname disabled disablepictureinpicture disableremoteplayback download draggable "
    "enctype enterkeyhint exportparts fetchpriority for form formaction formenctype formmethod formnovalidate "
    "formtarget headers height hidden high href hreflang http-equiv id imagesizes imagesrcset inert inputmode "
    "integrity is ismap itemid itemprop itemref itemscope itemtype kind label lang list loading loop low max "
    "maxlength media method min minlength multiple muted name nomodule nonce novalidate open optimum part "
    "pattern ping placeholder playsinline popover popovertarget popovertargetaction poster preload readonly "
    "referrerpolicy rel required reversed role rows rowspan sandbox scope selected shadowrootclonable "
    "shadowrootcustomelementregistry shadowrootdelegatesfocus shadowrootmode shadowrootserializable shape size "
    "sizes slot span spellcheck src srcdoc srclang srcset start step style tabindex target title translate type "
    "usemap value virtualkeyboardpolicy width wrap writingsuggestions xmlns xml:lang xml:space ^aria- ^data-",
    // Event handler content attributes.
    "onabort onafterprint onauxclick onbeforeinput onbeforematch onbeforeprint onbeforetoggle onbeforeunload "
    "onblur oncancel oncanplay oncanplaythrough onchange onclick onclose oncommand oncontextlost oncontextmenu "
    "oncontextrestored oncopy oncuechange oncut ondblclick ondrag ondragend ondragenter ondragleave ondragover "
    "ondragstart ondrop ondurationchange onemptied onended onerror onfocus onformdata onhashchange oninput "
    "oninvalid onkeydown onkeypress onkeyup onlanguagechange onload onloadeddata onloadedmetadata onloadstart "
    "onmessage onmessageerror onmousedown onmouseenter onmouseleave onmousemove onmouseout onmouseover "
    "onmouseup onoffline ononline onpagehide onpagereveal onpageshow onpageswap onpaste onpause onplay "
    "onplaying onpopstate onprogress onratechange onrejectionhandled onreset onresize onscroll onscrollend "
    "onsecuritypolicyviolation onseeked onseeking onselect onselectionchange onselectstart onslotchange "
    "onstalled onstorage onsubmit onsuspend ontimeupdate ontoggle onunhandledrejection onunload "
    "onvolumechange onwaiting onwheel",
    // Obsolete attributes, and those of the obsolete elements.
    "align alink archive autosave axis background bgcolor border bordercolor bottommargin cellpadding "
    "cellspacing challenge char charoff classid clear code codebase codetype compact contextmenu datafld "
    "dataformatas datapagesize datasrc declare dropzone event face frame frameborder hspace icon keytype "
    "language leftmargin link longdesc lowsrc manifest marginheight marginwidth mediagroup methods nohref "
    "noresize noshade nowrap object profile prompt pubdate radiogroup rev rightmargin rules scheme scoped "
    "scrolling seamless standby summary text topmargin typemustmatch urn valign valuetype version vlink vspace",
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
    for (const auto* group : {&HtmlElementNames, &HtmlAttributeNames})
        for (const char* names : *group) {
            if (!out.empty()) out += ' ';
            out += names;
        }
    return out;
}

}  // namespace

const char* KyHtmlKeywords::list()
{
    static const std::string all = joinedHtmlKeywords();
    return all.c_str();
}
