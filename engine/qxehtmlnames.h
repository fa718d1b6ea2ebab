/* The names of HTML: its elements, the attributes of its elements, its global attributes and event
 * handlers, the obsolete attributes it lists, the types of an input, the labelable elements,
 * ARIA's states, properties and roles, and the SVG and MathML elements a page may hold. One list: the engine's tables of the standard
 * (engine/html/QxeNameLists.h makes their keys from it and checks every row against it), its
 * element lists for callers and the help's keys, and the HTML highlighter's keywords
 * (documents/KyHtmlKeywords.cpp) are all made from these rows, so that no two of them can
 * disagree on what is HTML.
 *
 * Rows are X-macro calls; a file defines X, expands the list and undefines X. Names are ASCII,
 * lower case and sorted (the engine checks the order when it compiles). C, so that it stays part
 * of the engine's interface like qxeencodings.h.
 */
#ifndef QXEHTMLNAMES_H
#define QXEHTMLNAMES_H

/* QXE_HTML_ELEMENTS(X): X(name, status). Every element of the standard's index (status Current)
 * and every element it lists as obsolete, which browsers still parse: those of HTML 4.01 and
 * HTML5 (Former), which callers still count as HTML elements (a known element for the editor's
 * help and end tags), and the rest (Obsolete), browsers' own inventions and names of other
 * drafts. */
#define QXE_HTML_ELEMENTS(X) \
    X("a", Current) \
    X("abbr", Current) \
    X("acronym", Former) \
    X("address", Current) \
    X("applet", Former) \
    X("area", Current) \
    X("article", Current) \
    X("aside", Current) \
    X("audio", Current) \
    X("b", Current) \
    X("base", Current) \
    X("basefont", Former) \
    X("bdi", Current) \
    X("bdo", Current) \
    X("bgsound", Obsolete) \
    X("big", Former) \
    X("blink", Obsolete) \
    X("blockquote", Current) \
    X("body", Current) \
    X("br", Current) \
    X("button", Current) \
    X("canvas", Current) \
    X("caption", Current) \
    X("center", Former) \
    X("cite", Current) \
    X("code", Current) \
    X("col", Current) \
    X("colgroup", Current) \
    X("data", Current) \
    X("datalist", Current) \
    X("dd", Current) \
    X("del", Current) \
    X("details", Current) \
    X("dfn", Current) \
    X("dialog", Current) \
    X("dir", Former) \
    X("div", Current) \
    X("dl", Current) \
    X("dt", Current) \
    X("em", Current) \
    X("embed", Current) \
    X("fieldset", Current) \
    X("figcaption", Current) \
    X("figure", Current) \
    X("font", Former) \
    X("footer", Current) \
    X("form", Current) \
    X("frame", Former) \
    X("frameset", Former) \
    X("h1", Current) \
    X("h2", Current) \
    X("h3", Current) \
    X("h4", Current) \
    X("h5", Current) \
    X("h6", Current) \
    X("head", Current) \
    X("header", Current) \
    X("hgroup", Current) \
    X("hr", Current) \
    X("html", Current) \
    X("i", Current) \
    X("iframe", Current) \
    X("img", Current) \
    X("input", Current) \
    X("ins", Current) \
    X("isindex", Former) \
    X("kbd", Current) \
    X("keygen", Former) \
    X("label", Current) \
    X("legend", Current) \
    X("li", Current) \
    X("link", Current) \
    X("listing", Obsolete) \
    X("main", Current) \
    X("map", Current) \
    X("mark", Current) \
    X("marquee", Obsolete) \
    X("menu", Current) \
    X("menuitem", Obsolete) \
    X("meta", Current) \
    X("meter", Current) \
    X("multicol", Obsolete) \
    X("nav", Current) \
    X("nextid", Obsolete) \
    X("nobr", Obsolete) \
    X("noembed", Obsolete) \
    X("noframes", Former) \
    X("noscript", Current) \
    X("object", Current) \
    X("ol", Current) \
    X("optgroup", Current) \
    X("option", Current) \
    X("output", Current) \
    X("p", Current) \
    X("param", Former) \
    X("picture", Current) \
    X("plaintext", Obsolete) \
    X("pre", Current) \
    X("progress", Current) \
    X("q", Current) \
    X("rb", Obsolete) \
    X("rp", Current) \
    X("rt", Current) \
    X("rtc", Obsolete) \
    X("ruby", Current) \
    X("s", Current) \
    X("samp", Current) \
    X("script", Current) \
    X("search", Current) \
    X("section", Current) \
    X("select", Current) \
    X("selectedcontent", Current) \
    X("slot", Current) \
    X("small", Current) \
    X("source", Current) \
    X("spacer", Obsolete) \
    X("span", Current) \
    X("strike", Former) \
    X("strong", Current) \
    X("style", Current) \
    X("sub", Current) \
    X("summary", Current) \
    X("sup", Current) \
    X("table", Current) \
    X("tbody", Current) \
    X("td", Current) \
    X("template", Current) \
    X("textarea", Current) \
    X("tfoot", Current) \
    X("th", Current) \
    X("thead", Current) \
    X("time", Current) \
    X("title", Current) \
    X("tr", Current) \
    X("track", Current) \
    X("tt", Former) \
    X("u", Current) \
    X("ul", Current) \
    X("var", Current) \
    X("video", Current) \
    X("wbr", Current) \
    X("xmp", Obsolete)

/* QXE_HTML_ATTRIBUTES(X): X(name). The attributes the elements of the standard take besides the
 * global ones (those obsolete but conforming among them: an image's border, a link's name, a
 * script's charset and language). */
#define QXE_HTML_ATTRIBUTES(X) \
    X("abbr") \
    X("accept") \
    X("accept-charset") \
    X("action") \
    X("allow") \
    X("allowfullscreen") \
    X("alpha") \
    X("alt") \
    X("as") \
    X("async") \
    X("autocomplete") \
    X("autoplay") \
    X("blocking") \
    X("border") \
    X("charset") \
    X("checked") \
    X("cite") \
    X("closedby") \
    X("color") \
    X("colorspace") \
    X("cols") \
    X("colspan") \
    X("command") \
    X("commandfor") \
    X("content") \
    X("controls") \
    X("coords") \
    X("crossorigin") \
    X("data") \
    X("datetime") \
    X("decoding") \
    X("default") \
    X("defer") \
    X("dirname") \
    X("disabled") \
    X("download") \
    X("enctype") \
    X("fetchpriority") \
    X("for") \
    X("form") \
    X("formaction") \
    X("formenctype") \
    X("formmethod") \
    X("formnovalidate") \
    X("formtarget") \
    X("headers") \
    X("height") \
    X("high") \
    X("href") \
    X("hreflang") \
    X("http-equiv") \
    X("imagesizes") \
    X("imagesrcset") \
    X("integrity") \
    X("ismap") \
    X("kind") \
    X("label") \
    X("language") \
    X("list") \
    X("loading") \
    X("loop") \
    X("low") \
    X("max") \
    X("maxlength") \
    X("media") \
    X("method") \
    X("min") \
    X("minlength") \
    X("multiple") \
    X("muted") \
    X("name") \
    X("nomodule") \
    X("novalidate") \
    X("open") \
    X("optimum") \
    X("pattern") \
    X("ping") \
    X("placeholder") \
    X("playsinline") \
    X("popovertarget") \
    X("popovertargetaction") \
    X("poster") \
    X("preload") \
    X("readonly") \
    X("referrerpolicy") \
    X("rel") \
    X("required") \
    X("reversed") \
    X("rows") \
    X("rowspan") \
    X("sandbox") \
    X("scope") \
    X("selected") \
    X("shadowrootclonable") \
    X("shadowrootcustomelementregistry") \
    X("shadowrootdelegatesfocus") \
    X("shadowrootmode") \
    X("shadowrootserializable") \
    X("shape") \
    X("size") \
    X("sizes") \
    X("span") \
    X("src") \
    X("srcdoc") \
    X("srclang") \
    X("srcset") \
    X("start") \
    X("step") \
    X("target") \
    X("type") \
    X("usemap") \
    X("value") \
    X("width") \
    X("wrap") \
    X("xmlns")

/* QXE_HTML_GLOBAL_ATTRIBUTES(X): X(name). The attributes every element takes: the standard's,
 * names a browser feature outside it adds to every element where pages use them widely, and
 * RDFa's, which HTML leaves to RDFa itself. */
#define QXE_HTML_GLOBAL_ATTRIBUTES(X) \
    X("about") \
    X("accesskey") \
    X("autocapitalize") \
    X("autocorrect") \
    X("autofocus") \
    X("class") \
    X("content") \
    X("contenteditable") \
    X("datatype") \
    X("dir") \
    X("draggable") \
    X("enterkeyhint") \
    X("exportparts") \
    X("hidden") \
    X("id") \
    X("inert") \
    X("inlist") \
    X("inputmode") \
    X("is") \
    X("itemid") \
    X("itemprop") \
    X("itemref") \
    X("itemscope") \
    X("itemtype") \
    X("lang") \
    X("nonce") \
    X("part") \
    X("popover") \
    X("prefix") \
    X("property") \
    X("rel") \
    X("resource") \
    X("rev") \
    X("role") \
    X("slot") \
    X("spellcheck") \
    X("style") \
    X("tabindex") \
    X("title") \
    X("translate") \
    X("typeof") \
    X("virtualkeyboardpolicy") \
    X("vocab") \
    X("writingsuggestions") \
    X("xml:lang") \
    X("xmlns")

/* QXE_HTML_EVENT_HANDLERS(X): X(name). The event handlers every element takes: the standard's and
 * those of pointer and touch events. */
#define QXE_HTML_EVENT_HANDLERS(X) \
    X("onabort") \
    X("onauxclick") \
    X("onbeforeinput") \
    X("onbeforematch") \
    X("onbeforetoggle") \
    X("onblur") \
    X("oncancel") \
    X("oncanplay") \
    X("oncanplaythrough") \
    X("onchange") \
    X("onclick") \
    X("onclose") \
    X("oncommand") \
    X("oncontextlost") \
    X("oncontextmenu") \
    X("oncontextrestored") \
    X("oncopy") \
    X("oncuechange") \
    X("oncut") \
    X("ondblclick") \
    X("ondrag") \
    X("ondragend") \
    X("ondragenter") \
    X("ondragleave") \
    X("ondragover") \
    X("ondragstart") \
    X("ondrop") \
    X("ondurationchange") \
    X("onemptied") \
    X("onended") \
    X("onerror") \
    X("onfocus") \
    X("onformdata") \
    X("ongotpointercapture") \
    X("oninput") \
    X("oninvalid") \
    X("onkeydown") \
    X("onkeypress") \
    X("onkeyup") \
    X("onload") \
    X("onloadeddata") \
    X("onloadedmetadata") \
    X("onloadstart") \
    X("onlostpointercapture") \
    X("onmousedown") \
    X("onmouseenter") \
    X("onmouseleave") \
    X("onmousemove") \
    X("onmouseout") \
    X("onmouseover") \
    X("onmouseup") \
    X("onpaste") \
    X("onpause") \
    X("onplay") \
    X("onplaying") \
    X("onpointercancel") \
    X("onpointerdown") \
    X("onpointerenter") \
    X("onpointerleave") \
    X("onpointermove") \
    X("onpointerout") \
    X("onpointerover") \
    X("onpointerup") \
    X("onprogress") \
    X("onratechange") \
    X("onreset") \
    X("onresize") \
    X("onscroll") \
    X("onscrollend") \
    X("onsecuritypolicyviolation") \
    X("onseeked") \
    X("onseeking") \
    X("onselect") \
    X("onselectionchange") \
    X("onselectstart") \
    X("onslotchange") \
    X("onstalled") \
    X("onsubmit") \
    X("onsuspend") \
    X("ontimeupdate") \
    X("ontoggle") \
    X("ontouchcancel") \
    X("ontouchend") \
    X("ontouchmove") \
    X("ontouchstart") \
    X("onvolumechange") \
    X("onwaiting") \
    X("onwebkitanimationend") \
    X("onwebkitanimationiteration") \
    X("onwebkitanimationstart") \
    X("onwebkittransitionend") \
    X("onwheel")

/* QXE_HTML_WINDOW_EVENT_HANDLERS(X): X(name). The window's event handlers, which body takes. */
#define QXE_HTML_WINDOW_EVENT_HANDLERS(X) \
    X("onafterprint") \
    X("onbeforeprint") \
    X("onbeforeunload") \
    X("onhashchange") \
    X("onlanguagechange") \
    X("onmessage") \
    X("onmessageerror") \
    X("onoffline") \
    X("ononline") \
    X("onpagehide") \
    X("onpagereveal") \
    X("onpageshow") \
    X("onpageswap") \
    X("onpopstate") \
    X("onrejectionhandled") \
    X("onstorage") \
    X("onunhandledrejection") \
    X("onunload")

/* QXE_HTML_OBSOLETE_ATTRIBUTES(X): X(name). The attribute names the standard lists as obsolete on
 * some element (which elements: engine/html/QxeHtmlObsolete.cpp). */
#define QXE_HTML_OBSOLETE_ATTRIBUTES(X) \
    X("abbr") \
    X("accept") \
    X("align") \
    X("alink") \
    X("allowtransparency") \
    X("archive") \
    X("axis") \
    X("background") \
    X("bgcolor") \
    X("border") \
    X("bottommargin") \
    X("cellpadding") \
    X("cellspacing") \
    X("char") \
    X("charoff") \
    X("charset") \
    X("classid") \
    X("clear") \
    X("code") \
    X("codebase") \
    X("codetype") \
    X("color") \
    X("compact") \
    X("coords") \
    X("datafld") \
    X("dataformatas") \
    X("datapagesize") \
    X("datasrc") \
    X("declare") \
    X("event") \
    X("for") \
    X("frame") \
    X("frameborder") \
    X("height") \
    X("hreflang") \
    X("hspace") \
    X("ismap") \
    X("label") \
    X("language") \
    X("leftmargin") \
    X("link") \
    X("longdesc") \
    X("lowsrc") \
    X("manifest") \
    X("marginheight") \
    X("marginwidth") \
    X("methods") \
    X("name") \
    X("nohref") \
    X("noshade") \
    X("nowrap") \
    X("profile") \
    X("rev") \
    X("rightmargin") \
    X("rules") \
    X("scheme") \
    X("scope") \
    X("scrolling") \
    X("shape") \
    X("size") \
    X("standby") \
    X("summary") \
    X("target") \
    X("text") \
    X("topmargin") \
    X("type") \
    X("typemustmatch") \
    X("urn") \
    X("usemap") \
    X("valign") \
    X("version") \
    X("vlink") \
    X("vspace") \
    X("width")

/* QXE_HTML_INPUT_TYPES(X): X(name). The states of an input's type attribute. */
#define QXE_HTML_INPUT_TYPES(X) \
    X("button") \
    X("checkbox") \
    X("color") \
    X("date") \
    X("datetime-local") \
    X("email") \
    X("file") \
    X("hidden") \
    X("image") \
    X("month") \
    X("number") \
    X("password") \
    X("radio") \
    X("range") \
    X("reset") \
    X("search") \
    X("submit") \
    X("tel") \
    X("text") \
    X("time") \
    X("url") \
    X("week")

/* QXE_HTML_LABELABLE_ELEMENTS(X): X(name). The elements a label may name (an input unless it is
 * hidden; form-associated custom elements too, which markup does not tell). */
#define QXE_HTML_LABELABLE_ELEMENTS(X) \
    X("button") \
    X("input") \
    X("meter") \
    X("output") \
    X("progress") \
    X("select") \
    X("textarea")

/* QXE_ARIA_ATTRIBUTES(X): X(name). The states and properties of WAI-ARIA 1.2 and its 1.3 additions
 * authors may give. */
#define QXE_ARIA_ATTRIBUTES(X) \
    X("aria-activedescendant") \
    X("aria-atomic") \
    X("aria-autocomplete") \
    X("aria-braillelabel") \
    X("aria-brailleroledescription") \
    X("aria-busy") \
    X("aria-checked") \
    X("aria-colcount") \
    X("aria-colindex") \
    X("aria-colindextext") \
    X("aria-colspan") \
    X("aria-controls") \
    X("aria-current") \
    X("aria-describedby") \
    X("aria-description") \
    X("aria-details") \
    X("aria-disabled") \
    X("aria-dropeffect") \
    X("aria-errormessage") \
    X("aria-expanded") \
    X("aria-flowto") \
    X("aria-grabbed") \
    X("aria-haspopup") \
    X("aria-hidden") \
    X("aria-invalid") \
    X("aria-keyshortcuts") \
    X("aria-label") \
    X("aria-labelledby") \
    X("aria-level") \
    X("aria-live") \
    X("aria-modal") \
    X("aria-multiline") \
    X("aria-multiselectable") \
    X("aria-orientation") \
    X("aria-owns") \
    X("aria-placeholder") \
    X("aria-posinset") \
    X("aria-pressed") \
    X("aria-readonly") \
    X("aria-relevant") \
    X("aria-required") \
    X("aria-roledescription") \
    X("aria-rowcount") \
    X("aria-rowindex") \
    X("aria-rowindextext") \
    X("aria-rowspan") \
    X("aria-selected") \
    X("aria-setsize") \
    X("aria-sort") \
    X("aria-valuemax") \
    X("aria-valuemin") \
    X("aria-valuenow") \
    X("aria-valuetext")

/* QXE_ARIA_ROLES(X): X(name). The roles authors may give (abstract roles aside): WAI-ARIA's with
 * its 1.3 additions and "image", the digital publishing and the graphics modules'. */
#define QXE_ARIA_ROLES(X) \
    X("alert") \
    X("alertdialog") \
    X("application") \
    X("article") \
    X("banner") \
    X("blockquote") \
    X("button") \
    X("caption") \
    X("cell") \
    X("checkbox") \
    X("code") \
    X("columnheader") \
    X("combobox") \
    X("comment") \
    X("complementary") \
    X("contentinfo") \
    X("definition") \
    X("deletion") \
    X("dialog") \
    X("directory") \
    X("doc-abstract") \
    X("doc-acknowledgments") \
    X("doc-afterword") \
    X("doc-appendix") \
    X("doc-backlink") \
    X("doc-biblioentry") \
    X("doc-bibliography") \
    X("doc-biblioref") \
    X("doc-chapter") \
    X("doc-colophon") \
    X("doc-conclusion") \
    X("doc-cover") \
    X("doc-credit") \
    X("doc-credits") \
    X("doc-dedication") \
    X("doc-endnote") \
    X("doc-endnotes") \
    X("doc-epigraph") \
    X("doc-epilogue") \
    X("doc-errata") \
    X("doc-example") \
    X("doc-footnote") \
    X("doc-foreword") \
    X("doc-glossary") \
    X("doc-glossref") \
    X("doc-index") \
    X("doc-introduction") \
    X("doc-noteref") \
    X("doc-notice") \
    X("doc-pagebreak") \
    X("doc-pagefooter") \
    X("doc-pageheader") \
    X("doc-pagelist") \
    X("doc-part") \
    X("doc-preface") \
    X("doc-prologue") \
    X("doc-pullquote") \
    X("doc-qna") \
    X("doc-subtitle") \
    X("doc-tip") \
    X("doc-toc") \
    X("document") \
    X("emphasis") \
    X("feed") \
    X("figure") \
    X("form") \
    X("generic") \
    X("graphics-document") \
    X("graphics-object") \
    X("graphics-symbol") \
    X("grid") \
    X("gridcell") \
    X("group") \
    X("heading") \
    X("image") \
    X("img") \
    X("insertion") \
    X("link") \
    X("list") \
    X("listbox") \
    X("listitem") \
    X("log") \
    X("main") \
    X("mark") \
    X("marquee") \
    X("math") \
    X("menu") \
    X("menubar") \
    X("menuitem") \
    X("menuitemcheckbox") \
    X("menuitemradio") \
    X("meter") \
    X("navigation") \
    X("none") \
    X("note") \
    X("option") \
    X("paragraph") \
    X("presentation") \
    X("progressbar") \
    X("radio") \
    X("radiogroup") \
    X("region") \
    X("row") \
    X("rowgroup") \
    X("rowheader") \
    X("scrollbar") \
    X("search") \
    X("searchbox") \
    X("separator") \
    X("slider") \
    X("spinbutton") \
    X("status") \
    X("strong") \
    X("subscript") \
    X("suggestion") \
    X("superscript") \
    X("switch") \
    X("tab") \
    X("table") \
    X("tablist") \
    X("tabpanel") \
    X("term") \
    X("textbox") \
    X("time") \
    X("timer") \
    X("toolbar") \
    X("tooltip") \
    X("tree") \
    X("treegrid") \
    X("treeitem")

/* QXE_SVG_ELEMENTS(X): X(name). The elements of SVG 2 and those of SVG 1.1 it keeps, as an HTML
 * page may hold them (lower case: the HTML parser folds their names). */
#define QXE_SVG_ELEMENTS(X) \
    X("a") \
    X("altglyph") \
    X("altglyphdef") \
    X("altglyphitem") \
    X("animate") \
    X("animatecolor") \
    X("animatemotion") \
    X("animatetransform") \
    X("circle") \
    X("clippath") \
    X("color-profile") \
    X("cursor") \
    X("definition-src") \
    X("defs") \
    X("desc") \
    X("discard") \
    X("ellipse") \
    X("feblend") \
    X("fecolormatrix") \
    X("fecomponenttransfer") \
    X("fecomposite") \
    X("feconvolvematrix") \
    X("fediffuselighting") \
    X("fedisplacementmap") \
    X("fedistantlight") \
    X("fedropshadow") \
    X("feflood") \
    X("fefunca") \
    X("fefuncb") \
    X("fefuncg") \
    X("fefuncr") \
    X("fegaussianblur") \
    X("feimage") \
    X("femerge") \
    X("femergenode") \
    X("femorphology") \
    X("feoffset") \
    X("fepointlight") \
    X("fespecularlighting") \
    X("fespotlight") \
    X("fetile") \
    X("feturbulence") \
    X("filter") \
    X("font") \
    X("font-face") \
    X("font-face-format") \
    X("font-face-name") \
    X("font-face-src") \
    X("font-face-uri") \
    X("foreignobject") \
    X("g") \
    X("glyph") \
    X("glyphref") \
    X("hkern") \
    X("image") \
    X("line") \
    X("lineargradient") \
    X("marker") \
    X("mask") \
    X("metadata") \
    X("missing-glyph") \
    X("mpath") \
    X("path") \
    X("pattern") \
    X("polygon") \
    X("polyline") \
    X("radialgradient") \
    X("rect") \
    X("script") \
    X("set") \
    X("stop") \
    X("style") \
    X("svg") \
    X("switch") \
    X("symbol") \
    X("text") \
    X("textpath") \
    X("title") \
    X("tref") \
    X("tspan") \
    X("use") \
    X("view") \
    X("vkern")

/* QXE_MATHML_ELEMENTS(X): X(name). The elements of MathML Core and of the presentation and content
 * markup of MathML 3, as an HTML page may hold them. */
#define QXE_MATHML_ELEMENTS(X) \
    X("annotation") \
    X("annotation-xml") \
    X("maction") \
    X("maligngroup") \
    X("malignmark") \
    X("math") \
    X("menclose") \
    X("merror") \
    X("mfenced") \
    X("mfrac") \
    X("mglyph") \
    X("mi") \
    X("mlabeledtr") \
    X("mlongdiv") \
    X("mmultiscripts") \
    X("mn") \
    X("mo") \
    X("mover") \
    X("mpadded") \
    X("mphantom") \
    X("mprescripts") \
    X("mroot") \
    X("mrow") \
    X("ms") \
    X("mscarries") \
    X("mscarry") \
    X("msgroup") \
    X("msline") \
    X("mspace") \
    X("msqrt") \
    X("msrow") \
    X("mstack") \
    X("mstyle") \
    X("msub") \
    X("msubsup") \
    X("msup") \
    X("mtable") \
    X("mtd") \
    X("mtext") \
    X("mtr") \
    X("munder") \
    X("munderover") \
    X("none") \
    X("semantics")

#endif
