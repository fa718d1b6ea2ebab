"""What HTML allows, read from the HTML standard's Index ("Elements", "Element content
categories", "Attributes") and its list of non-conforming features: the data the generated
benchmark of scripts/bench-conformance builds its pages from. Written from the standard as an
independent reading: it is kept apart from the engine's own tables on purpose, so that a row the
engine has wrong is found, not copied.

ELEMENTS: name -> Element. `cats` are the content categories; `where` the context the element may
stand in ("phrasing": inside a p, "flow": inside a div, "head", or markup around "{}"); `base`
the attributes every valid page of it carries (the required ones among them in `req`); `inner`
its content ("" for void elements); `attrs` its own attributes with their value class (VALUES).
"""
import collections

Element = collections.namedtuple("Element", "cats where base req inner attrs void needs")


def E(cats, where, attrs="", base="", req="", inner="x", void=False, needs=""):
    """attrs and base are "name:class" and "name=value" words ("~" a space in a value); needs lists children the content
    model requires, each "name=markup-without-it" (the element's markup once that child is gone)."""
    parsed = collections.OrderedDict()
    for word in attrs.split():
        name, _, cls = word.partition(":")
        parsed[name] = cls or "text"
    based = collections.OrderedDict()
    for word in base.split():
        name, _, value = word.partition("=")
        based[name] = value.replace("~", " ")
    need = []
    for item in needs.split("|") if needs else []:
        what, _, markup = item.partition("=")
        need.append((what, markup))
    return Element(set(cats.split()), where, based, set(req.split()), "" if void else inner, parsed, void,
                   need)


FLOW = "flow palpable"
PHR = "flow phrasing palpable"

ELEMENTS = {
    "a": E(PHR + " interactive", "phrasing",
           "href:url target:target download:text ping:urls rel:rel-a hreflang:lang type:mime "
           "referrerpolicy:referrerpolicy", base="href=a.html"),
    "abbr": E(PHR, "phrasing"),
    "address": E(FLOW, "flow"),
    "area": E("flow phrasing", '<map name="mp">\n{}\n</map>',
              "coords:coords-rect shape:shape target:target download:text ping:urls rel:rel-a "
              "referrerpolicy:referrerpolicy", base="href=a.html alt=a shape=rect coords=0,0,9,9",
              req="alt", void=True),
    "article": E(FLOW + " sectioning", "flow"),
    "aside": E(FLOW + " sectioning", "flow"),
    "audio": E(PHR + " embedded interactive", "phrasing",
               "src:url crossorigin:crossorigin preload:preload autoplay:bool loop:bool muted:bool controls:bool",
               base="src=a.ogg controls", inner=""),
    "b": E(PHR, "phrasing"),
    "base": E("metadata", "head", "target:target", base="href=/", req="href", void=True),
    "bdi": E(PHR, "phrasing"),
    "bdo": E(PHR, "phrasing", base="dir=rtl", req="dir"),
    "blockquote": E(FLOW, "flow", "cite:url"),
    "br": E("flow phrasing", "phrasing", void=True),
    "button": E(PHR + " interactive", "phrasing",
                "disabled:bool form:form-id formaction:url formenctype:enctype formmethod:method "
                "formnovalidate:bool formtarget:target name:text popovertarget:popover-id "
                "popovertargetaction:popovertargetaction type:button-type value:text",
                base="type=submit"),
    "canvas": E(PHR + " embedded", "phrasing", "width:int height:int"),
    "caption": E("", "<table>\n{}\n<tr><td>x</td></tr>\n</table>"),
    "cite": E(PHR, "phrasing"),
    "code": E(PHR, "phrasing"),
    "col": E("", "<table>\n<colgroup>\n{}\n</colgroup>\n<tr><td>x</td></tr>\n</table>", "span:colspan", void=True),
    "colgroup": E("", "<table>\n{}\n<tr><td>x</td></tr>\n</table>", "span:colspan", inner=""),
    "data": E(PHR, "phrasing", base="value=7", req="value"),
    "datalist": E("flow phrasing", "phrasing", inner='<option value="a">'),
    "dd": E("", "<dl>\n<dt>t</dt>\n{}\n</dl>"),
    "del": E("flow phrasing", "phrasing", "cite:url datetime:datetime-mod"),
    "details": E(FLOW + " interactive", "flow", "name:text open:bool", inner="<summary>s</summary>x",
                 needs="summary=x"),
    "dfn": E(PHR, "phrasing"),
    "dialog": E("flow", "flow", "open:bool closedby:closedby"),
    "div": E(FLOW, "flow"),
    "dl": E(FLOW, "flow", inner="<dt>t</dt><dd>d</dd>"),
    "dt": E("", "<dl>\n{}\n<dd>d</dd>\n</dl>"),
    "em": E(PHR, "phrasing"),
    "embed": E(PHR + " embedded interactive", "phrasing", "src:url type:mime width:int height:int",
               base="src=a.swf", void=True),
    "fieldset": E(FLOW, "flow", "disabled:bool form:form-id name:text", inner="<legend>l</legend>x"),
    "figcaption": E("", "<figure>\n{}\n<p>x</p>\n</figure>"),
    "figure": E(FLOW, "flow", inner="<figcaption>c</figcaption>x"),
    "footer": E(FLOW, "flow"),
    "form": E(FLOW, "flow", "accept-charset:charset action:url autocomplete:onoff enctype:enctype "
              "method:method name:text novalidate:bool target:target rel:rel-form", base="action=s.html"),
    "h1": E(FLOW + " heading", "flow"),
    "h2": E(FLOW + " heading", "flow"),
    "h3": E(FLOW + " heading", "flow"),
    "h4": E(FLOW + " heading", "flow"),
    "h5": E(FLOW + " heading", "flow"),
    "h6": E(FLOW + " heading", "flow"),
    "header": E(FLOW, "flow"),
    "hgroup": E(FLOW + " heading", "flow", inner="<h2>h</h2><p>s</p>", needs="heading=<p>s</p>"),
    "hr": E("flow", "flow", void=True),
    "i": E(PHR, "phrasing"),
    "iframe": E(PHR + " embedded interactive", "phrasing",
                "src:url srcdoc:text name:navname sandbox:sandbox allow:text allowfullscreen:bool width:int "
                "height:int referrerpolicy:referrerpolicy loading:loading", base="src=a.html title=a", inner=""),
    "img": E(PHR + " embedded", "phrasing",
             "srcset:srcset-x sizes:sizes crossorigin:crossorigin usemap:usemap width:int height:int "
             "referrerpolicy:referrerpolicy decoding:decoding loading:loading fetchpriority:fetchpriority",
             base="src=a.png alt=a", req="src", void=True),
    "ins": E("flow phrasing", "phrasing", "cite:url datetime:datetime-mod"),
    "kbd": E(PHR, "phrasing"),
    "label": E(PHR + " interactive", "phrasing", "for:label-id"),
    "legend": E("", "<fieldset>\n{}\n<p>x</p>\n</fieldset>"),
    "li": E("", "<ol>\n{}\n</ol>", "value:int-signed"),
    "link": E("metadata flow phrasing", "head",
              "crossorigin:crossorigin media:media hreflang:lang type:mime referrerpolicy:referrerpolicy "
              "blocking:blocking disabled:bool fetchpriority:fetchpriority rel:rel-link",
              base="rel=stylesheet href=a.css", req="href rel", void=True),
    "main": E(FLOW, "flow"),
    "map": E(PHR, "phrasing", base="name=mq", req="name", inner=""),
    "mark": E(PHR, "phrasing"),
    "menu": E(FLOW, "flow", inner="<li>x</li>"),
    "meta": E("metadata", "head", "media:media", base="name=theme-color content=#ffffff", req="content",
              void=True),
    "meter": E(PHR, "phrasing", "min:meter-min max:meter-max low:fraction high:fraction optimum:fraction",
               base="value=0.5", req="value"),
    "nav": E(FLOW + " sectioning", "flow"),
    "noscript": E("flow phrasing metadata", "phrasing"),
    "object": E(PHR + " embedded", "phrasing", "type:mime name:navname form:form-id width:int height:int",
                base="data=a.swf", req="data", inner=""),
    "ol": E(FLOW, "flow", "reversed:bool start:int-signed type:ol-type", inner="<li>x</li>"),
    "optgroup": E("", '<select name="sg">\n{}\n</select>', "disabled:bool", base="label=g", req="label",
                  inner="<option>x</option>"),
    "option": E("", '<select name="so">\n{}\n</select>', "disabled:bool label:nonempty selected:bool value:text"),
    "output": E(PHR, "phrasing", "for:ids form:form-id name:text"),
    "p": E(FLOW, "flow"),
    "picture": E(PHR + " embedded", "phrasing", inner='<source srcset="a.webp" type="image/webp"><img src="a.png" alt="a">',
                 needs='img=<source srcset="a.webp" type="image/webp">'),
    "pre": E(FLOW, "flow"),
    "progress": E(PHR, "phrasing", "value:fraction max:posfloat", inner=""),
    "q": E(PHR, "phrasing", "cite:url"),
    "rp": E("", "<p><ruby>\nb{}<rt>r</rt><rp>)</rp>\n</ruby></p>", inner="("),
    "rt": E("", "<p><ruby>\nb{}\n</ruby></p>"),
    "ruby": E(PHR, "phrasing", inner="b<rt>r</rt>", needs="rt=b"),
    "s": E(PHR, "phrasing"),
    "samp": E(PHR, "phrasing"),
    "search": E(FLOW, "flow"),
    "script": E("metadata flow phrasing", "head",
                "type:script-type nomodule:bool async:bool defer:bool crossorigin:crossorigin integrity:integrity "
                "referrerpolicy:referrerpolicy blocking:blocking fetchpriority:fetchpriority",
                base="src=a.js", inner=""),
    "section": E(FLOW + " sectioning", "flow"),
    "select": E(PHR + " interactive", "phrasing",
                "autocomplete:autofill disabled:bool form:form-id multiple:bool required:bool size:posint",
                base="name=s", inner='<option value="">Choose</option><option>x</option>'),
    "slot": E("flow phrasing", "phrasing", "name:text"),
    "small": E(PHR, "phrasing"),
    "source": E("", '<video controls>\n{}\n</video>', "type:mime", base="src=a.webm", req="src", void=True),
    "source (in picture)": E("", '<picture>\n{}\n<img src="a.png" alt="a">\n</picture>',
                             "sizes:sizes media:media type:mime width:int height:int", base="srcset=b.png~100w sizes=100vw",
                             req="srcset", void=True),
    "span": E(PHR, "phrasing"),
    "strong": E(PHR, "phrasing"),
    "style": E("metadata", "head", "media:media blocking:blocking", inner="p{}"),
    "sub": E(PHR, "phrasing"),
    "summary": E("", "<details>\n{}\n<p>x</p>\n</details>"),
    "sup": E(PHR, "phrasing"),
    "table": E(FLOW, "flow", inner="<tr><td>x</td></tr>"),
    "tbody": E("", "<table>\n{}\n</table>", inner="<tr><td>x</td></tr>"),
    "td": E("", '<table>\n<tr><th id="h1">h</th></tr>\n<tr>\n{}\n</tr>\n</table>', "colspan:colspan rowspan:rowspan headers:th-ids"),
    "template": E("metadata flow phrasing", "flow",
                  "shadowrootmode:shadowrootmode shadowrootdelegatesfocus:bool shadowrootclonable:bool "
                  "shadowrootserializable:bool"),
    "textarea": E(PHR + " interactive", "phrasing",
                  "autocomplete:autofill cols:posint dirname:nonempty disabled:bool form:form-id maxlength:int "
                  "minlength:int placeholder:text readonly:bool required:bool rows:posint wrap:wrap",
                  base="name=t", inner=""),
    "tfoot": E("", "<table>\n<tbody><tr><td>x</td></tr></tbody>\n{}\n</table>", inner="<tr><td>x</td></tr>"),
    "th": E("", '<table>\n<tr><th id="h1">h</th></tr>\n<tr>\n{}\n</tr>\n</table>', "colspan:colspan rowspan:rowspan headers:th-ids scope:scope abbr:text"),
    "thead": E("", "<table>\n{}\n<tbody><tr><td>x</td></tr></tbody>\n</table>", inner="<tr><th>x</th></tr>"),
    "time": E(PHR, "phrasing", "datetime:datetime", base="datetime=2026-01-31"),
    "title": E("metadata", None),
    "tr": E("", "<table>\n{}\n</table>", inner="<td>x</td>"),
    "track": E("", '<video controls src="a.webm">\n{}\n</video>', "kind:track-kind srclang:lang label:nonempty default:bool",
               base="src=a.vtt srclang=en", req="src", void=True),
    "u": E(PHR, "phrasing"),
    "ul": E(FLOW, "flow", inner="<li>x</li>"),
    "var": E(PHR, "phrasing"),
    "video": E(PHR + " embedded interactive", "phrasing",
               "src:url crossorigin:crossorigin poster:url preload:preload autoplay:bool playsinline:bool "
               "loop:bool muted:bool controls:bool width:int height:int", base="src=a.webm controls", inner=""),
    "wbr": E("flow phrasing", "phrasing", void=True),
}

# input, by the type it takes: the attributes that apply to each (the input element's table of
# which attributes apply to which state).
_TEXTLIKE = "autocomplete:autofill-input list:list-id maxlength:int minlength:int pattern:regex placeholder:text readonly:bool required:bool size:posint"
_DATELIKE = "autocomplete:autofill-input list:list-id readonly:bool required:bool step:step"
INPUT_COMMON = "disabled:bool form:form-id name:text"
INPUT_TYPES = {
    "hidden": ("autocomplete:autofill-hidden", "value=v"),
    "text": (_TEXTLIKE + " dirname:nonempty", "value=v"),
    "search": (_TEXTLIKE + " dirname:nonempty", "value=v"),
    "url": (_TEXTLIKE + " value:absurl", "value=https://example.org/"),
    "tel": (_TEXTLIKE, "value=123"),
    "email": (_TEXTLIKE + " multiple:bool value:email", "value=a@example.org"),
    "password": (_TEXTLIKE.replace(" list:list-id", ""), "value=v"),
    "date": (_DATELIKE + " min:date max:date value:date", "value=2026-01-31"),
    "month": (_DATELIKE + " min:month max:month value:month", "value=2026-01"),
    "week": (_DATELIKE + " min:week max:week value:week", "value=2026-W05"),
    "time": (_DATELIKE + " min:time max:time value:time", "value=12:30"),
    "datetime-local": (_DATELIKE + " min:datetime-local max:datetime-local value:datetime-local", "value=2026-01-31T12:30"),
    "number": (_DATELIKE + " min:float max:float placeholder:text value:float", "value=5"),
    "range": ("autocomplete:autofill-input list:list-id step:step min:float max:float value:float", "value=5"),
    "color": ("autocomplete:autofill-input list:list-id value:color", "value=#aabbcc"),
    "checkbox": ("checked:bool required:bool", "value=on"),
    "radio": ("checked:bool required:bool", "value=on"),
    "file": ("accept:accept multiple:bool required:bool", ""),
    "submit": ("formaction:url formenctype:enctype formmethod:method formnovalidate:bool formtarget:target "
               "popovertarget:popover-id popovertargetaction:popovertargetaction", "value=Go"),
    "image": ("alt:nonempty src:url formaction:url formenctype:enctype formmethod:method formnovalidate:bool "
              "formtarget:target width:int height:int popovertarget:popover-id "
              "popovertargetaction:popovertargetaction", "src=go.png alt=Go"),
    "reset": ("popovertarget:popover-id popovertargetaction:popovertargetaction", "value=Reset"),
    "button": ("popovertarget:popover-id popovertargetaction:popovertargetaction", "value=Do"),
}
for _type, (_attrs, _base) in INPUT_TYPES.items():
    _interactive = "" if _type == "hidden" else " interactive"
    ELEMENTS["input type=" + _type] = E(PHR + _interactive, "phrasing", INPUT_COMMON + " " + _attrs,
                                        base=("type=" + _type + " name=i " + _base).strip(),
                                        req="alt src" if _type == "image" else "", void=True)

# Global attributes (any HTML element) and a few event handler content attributes.
GLOBALS = {
    "accesskey": "accesskey", "autocapitalize": "autocapitalize", "autofocus": "bool", "class": "text",
    "contenteditable": "contenteditable", "dir": "dir", "draggable": "truefalse", "enterkeyhint": "enterkeyhint",
    "hidden": "hidden", "id": "id", "inert": "bool", "inputmode": "inputmode", "is": "customname", "itemid": "url",
    "itemref": "ids", "itemscope": "bool", "itemtype": "absurl", "lang": "lang",
    "nonce": "text", "popover": "popover", "slot": "text", "spellcheck": "truefalse-empty", "style": "css",
    "tabindex": "int-signed", "title": "text", "translate": "yesno", "writingsuggestions": "truefalse-empty",
    "onclick": "script", "onload": "script", "oninput": "script", "onkeydown": "script",
}

# Value classes: valid examples and values made wrong (each a class of fault).
VALUES = {
    "text": (["x", "two words"], []),
    # An event handler's value is a function body: text that is no script is a fault.
    "script": (["go()", "return false;"], []),
    "nonempty": (["x"], [""]),
    "url": (["a.html", "https://example.org/p?q=1", "#top", "/x/y.html"], ["a b.html", "http://exa mple.org/"]),
    "absurl": (["https://schema.org/Thing"], ["Thing"]),
    "urls": (["https://example.org/p"], ["http://[x"]),
    "target": (["_blank", "_self", "frame1"], ["_foo"]),
    "rel-a": (["next", "nofollow noopener", "license"], ["bogus-rel"]),
    "rel-form": (["noopener", "nofollow"], ["stylesheet"]),
    "lang": (["en", "de-CH", "zh-Hant"], ["en_US", "english"]),
    "mime": (["text/html", "image/png"], ["html", "text/"]),
    "referrerpolicy": (["no-referrer", "origin", "strict-origin-when-cross-origin"], ["sometimes"]),
    "int": (["0", "10"], ["-1", "ten", "50%"]),
    "int-signed": (["0", "-1", "3"], ["one", "1.5"]),
    "posint": (["1", "2"], ["0", "x"]),
    "float": (["0.5", "1e2", "-3"], ["x", "1,5"]),
    "posfloat": (["1", "2.5"], ["0", "x"]),
    "bool": ([""], ["false", "no"]),
    "truefalse": (["true", "false"], ["yes"]),
    "truefalse-empty": (["true", "false", ""], ["yes"]),
    "yesno": (["yes", "no"], ["maybe"]),
    "dir": (["ltr", "rtl", "auto"], ["up"]),
    "hidden": (["", "hidden", "until-found"], ["no"]),
    "popover": (["", "auto", "manual", "hint"], ["always"]),
    "popovertargetaction": (["toggle", "show", "hide"], ["flip"]),
    "contenteditable": (["true", "false", "", "plaintext-only"], ["yes"]),
    "enterkeyhint": (["enter", "done", "go", "next", "previous", "search", "send"], ["submit"]),
    "inputmode": (["none", "text", "decimal", "numeric", "tel", "search", "email", "url"], ["number"]),
    "autocapitalize": (["off", "none", "on", "sentences", "words", "characters"], ["all"]),
    "crossorigin": (["anonymous", "use-credentials", ""], ["yes"]),
    "preload": (["none", "metadata", "auto", ""], ["all"]),
    "loading": (["lazy", "eager"], ["soon"]),
    "decoding": (["sync", "async", "auto"], ["fast"]),
    "fetchpriority": (["high", "low", "auto"], ["urgent"]),
    "shape": (["rect"], ["square"]),
    "coords-rect": (["0,0,9,9"], ["0,0,9"]),
    "method": (["get", "post", "dialog"], ["put"]),
    "enctype": (["application/x-www-form-urlencoded", "multipart/form-data", "text/plain"], ["text/html"]),
    "onoff": (["on", "off"], ["email"]),
    "autofill": (["off", "on", "name", "shipping postal-code", "section-a email"], ["shoe-size"]),
    "autofill-input": (["on", "off"], ["shoe-size"]),
    "navname": (["frame1"], ["_foo"]),
    "datetime-mod": (["2026-01-31", "2026-01-31T12:30Z"], ["12:30", "yesterday"]),
    "tristate": (["true", "false", "mixed"], ["yes"]),
    "aria-current": (["page", "step", "location", "true", "false"], ["yes"]),
    "aria-hidden": (["true", "false"], ["yes"]),
    "aria-live": (["off", "polite", "assertive"], ["loud"]),
    "aria-relevant": (["additions text", "all", "removals"], ["changes"]),
    "aria-orientation": (["horizontal", "vertical", "undefined"], ["diagonal"]),
    "aria-autocomplete": (["inline", "list", "both", "none"], ["yes"]),
    "aria-haspopup": (["false", "true", "menu", "listbox", "tree", "grid", "dialog"], ["popup"]),
    "accesskey": (["k", "a b"], ["ab"]),
    "regex": (["[a-z]+", "[0-9]{4}"], ["(", "[a-"]),
    "email": (["a@example.org"], ["a@", "a b@example.org"]),
    "color": (["#aabbcc", "#000000"], ["red", "#abc"]),
    "rel-link": (["stylesheet"], ["stylesheets"]),
    "sizes": (["100vw", "(min-width: 40em) 50vw, 100vw"], ["50%", "100vw, 50vw"]),
    "autofill-hidden": (["name", "shipping postal-code"], ["on", "off"]),
    "colspan": (["1"], ["0", "x"]),
    "rowspan": (["1", "0"], ["-1", "x"]),
    "fraction": (["0.25", "0.5"], ["x", "1,5"]),
    "meter-min": (["0", "-3"], ["x"]),
    "meter-max": (["1", "1e2"], ["x"]),
    "customname": (["my-div"], ["Div"]),
    "css": (["color: red"], ["color red;"]),
    "integrity": (["sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="], []),
    "charset": (["utf-8", "UTF-8"], ["latin1"]),
    "button-type": (["submit", "reset", "button"], ["link"]),
    "ol-type": (["1", "a", "A", "i", "I"], ["x"]),
    "scope": (["row", "col", "rowgroup", "colgroup"], ["all"]),
    "sandbox": (["", "allow-scripts", "allow-forms allow-popups"], ["allow-foo"]),
    "track-kind": (["subtitles", "captions", "descriptions", "chapters", "metadata"], ["lyrics"]),
    "wrap": (["soft"], ["off"]),
    "shadowrootmode": (["open", "closed"], ["none"]),
    "closedby": (["any", "closerequest", "none"], ["click"]),
    "blocking": (["render"], ["paint"]),
    "media": (["screen", "(min-width: 40em)", "print and (orientation: landscape)"], ["screen and ("]),
    "datetime": (["2026-01-31", "2026-01-31T12:30Z", "12:30", "2026"], ["yesterday", "2026-13-01"]),
    "date": (["2026-01-31"], ["2026-13-01", "31.01.2026"]),
    "month": (["2026-01"], ["2026-13"]),
    "week": (["2026-W05"], ["2026-W60"]),
    "time": (["12:30", "08:00:15"], ["25:00"]),
    "datetime-local": (["2026-01-31T12:30"], ["2026-01-31 25:30"]),
    "step": (["1", "any"], ["0", "x"]),
    "accept": (["image/*", ".pdf", "image/png,.png"], ["pdf"]),
    "srcset-x": (["b.png 2x, c.png 3x", "b.png 2x"], ["b.png 1q", "b.png 2x, c.png 2x"]),
    "script-type": (["module"], ["text/plain"]),
    "id": (["i1", "sec-2"], ["", "a b"]),
    "ids": (["inp1"], ["nowhere"]),
    "th-ids": (["h1"], ["nowhere"]),
    "form-id": (["frm"], ["nowhere"]),
    "label-id": (["inp1"], ["nowhere"]),
    "list-id": (["dl1"], ["nowhere"]),
    "popover-id": (["pop1"], ["nowhere"]),
    "usemap": (["#mp1"], ["mp1", "#nowhere"]),
}

# Attributes that need another beside them to be valid (the value is added with them).
COMPANIONS = {
    "sizes": "srcset=b.png~100w",
    "popovertargetaction": "popovertarget=pop1", "itemref": "itemscope", "itemtype": "itemscope",
    "itemid": "itemscope itemtype=https://schema.org/Thing",
    "shadowrootdelegatesfocus": "shadowrootmode=open", "shadowrootclonable": "shadowrootmode=open",
    "shadowrootserializable": "shadowrootmode=open",
}

# Elements the page carries in every case, so that id references have something to name.
FURNITURE = [  # (markup, what names it)
    ('<form id="frm" action="s.html"></form>', '"frm"'),
    ('<p><input id="inp1" name="f1"></p>', '"inp1"'),
    ('<datalist id="dl1"><option value="a"></option></datalist>', '"dl1"'),
    ('<div id="pop1" popover>p</div>', '"pop1"'),
    ('<p><map name="mp1"><area shape="rect" coords="0,0,9,9" href="a.html" alt="a"></map></p>', '"#mp1" "mp1"'),
]

# Content models by the kind of parent: what each accepts (by category, or named elements).
WRONG_PARENTS = {
    # kind: (variants of the wrapper, accepted categories, accepted elements)
    "phrasing parent": ([("<div><span>", "</span></div>"), ("<div><em>", "</em></div>"),
                         ("<div><code>", "</code></div>"), ("<div><small>", "</small></div>"),
                         # (an object ends the scope in which a block closes the paragraph)
                         ('<p><object data="a.swf">', "</object></p>")],
                        {"phrasing"}, set()),
    "flow parent": ([("<div>", "</div>"), ("<section>", "</section>"), ("<blockquote>", "</blockquote>")],
                    {"flow"}, set()),
    "list": ([("<ul>", "</ul>"), ("<ol>", "</ol>"), ("<menu>", "</menu>")], set(), {"li", "script", "template"}),
    "definition list": ([("<dl>", "</dl>")], set(), {"dt", "dd", "div", "script", "template"}),
    # (a col straight in a table gets a colgroup from the parser)
    "table": ([("<table>", "<tr><td>x</td></tr></table>")], set(),
              {"caption", "colgroup", "col", "thead", "tbody", "tfoot", "tr", "script", "template"}),
    "table row": ([("<table><tr>", "</tr></table>")], set(), {"td", "th", "script", "template"}),
    "interactive": ([('<p><button type="button">', "</button></p>"), ('<p><a href="#x">', "</a></p>")],
                    {"phrasing"}, set()),
    "head": ([], {"metadata"}, set()),
}
# Elements that are phrasing only in some contexts: kept out of the phrasing-parent kind.
PHRASING_WHEN = {"area", "link", "meta"}

# Non-conforming features: elements, and attributes on the elements that once took them.
OBSOLETE_ELEMENTS = {
    "applet": '<applet code="a.class">x</applet>', "acronym": "<acronym>x</acronym>",
    "basefont": "<basefont>", "bgsound": '<bgsound src="a.wav">', "big": "<big>x</big>",
    "blink": "<blink>x</blink>", "center": "<center>x</center>", "dir": "<dir><li>x</li></dir>",
    "font": '<font color="red">x</font>', "frame": '<frame src="a.html">', "frameset": "<frameset></frameset>",
    "isindex": "<isindex>", "keygen": '<keygen name="k">', "listing": "<listing>x</listing>",
    "marquee": "<marquee>x</marquee>", "menuitem": "<menuitem>x</menuitem>", "multicol": "<multicol>x</multicol>",
    "nextid": "<nextid>", "nobr": "<nobr>x</nobr>", "noembed": "<noembed>x</noembed>",
    "noframes": "<noframes>x</noframes>", "param": '<object data="a.swf"><param name="a" value="b"></object>',
    "plaintext": "<plaintext>x", "rb": "<ruby><rb>b</rb><rt>r</rt></ruby>",
    "rtc": "<ruby>b<rtc><rt>r</rt></rtc></ruby>", "spacer": "<spacer>", "strike": "<strike>x</strike>",
    "tt": "<tt>x</tt>", "xmp": "<xmp>x</xmp>", "image": '<image src="a.png" alt="a">',
}
# (element markup with {a} for the attribute, attribute=value)
OBSOLETE_ATTRIBUTES = [
    ('<a href="a.html"{a}>x</a>', "charset=utf-8"), ('<a href="a.html"{a}>x</a>', "coords=0,0,1,1"),
    ('<a href="a.html"{a}>x</a>', "shape=rect"), ('<a href="a.html"{a}>x</a>', "methods=get"),
    ('<a href="a.html"{a}>x</a>', "rev=made"), ('<a href="a.html"{a}>x</a>', "urn=x"),
    ('<link rel="stylesheet" href="a.css"{a}>', "charset=utf-8"), ('<link rel="stylesheet" href="a.css"{a}>', "rev=made"),
    ('<link rel="stylesheet" href="a.css"{a}>', "target=_blank"), ('<link rel="stylesheet" href="a.css"{a}>', "methods=get"),
    ('<link rel="stylesheet" href="a.css"{a}>', "urn=x"),
    ('<img src="a.png" alt="a"{a}>', "name=n"), ('<img src="a.png" alt="a"{a}>', "longdesc=d.html"),
    ('<img src="a.png" alt="a"{a}>', "lowsrc=b.png"), ('<img src="a.png" alt="a"{a}>', "align=left"),
    ('<img src="a.png" alt="a"{a}>', "hspace=2"), ('<img src="a.png" alt="a"{a}>', "vspace=2"),
    ('<img src="a.png" alt="a"{a}>', "border=2"),
    ('<embed src="a.swf"{a}>', "name=n"), ('<embed src="a.swf"{a}>', "align=left"), ('<embed src="a.swf"{a}>', "hspace=2"),
    ('<select name="s"><option{a}>x</option></select>', "name=n"),
    ('<form action="s.html"{a}></form>', "accept=text/html"),
    ('<map name="m2"><area href="a.html" alt="a"{a}></map>', "nohref"),
    ('<map name="m3"><area href="a.html" alt="a"{a}></map>', "hreflang=en"),
    ('<map name="m4"><area href="a.html" alt="a"{a}></map>', "type=text/html"),
    ('<input name="q"{a}>', "align=left"), ('<input name="q"{a}>', "hspace=2"),
    ('<input type="image" src="a.png" alt="a"{a}>', "ismap"), ('<input type="image" src="a.png" alt="a"{a}>', "usemap=#mp1"),
    ('<iframe src="a.html" title="a"{a}></iframe>', "longdesc=d.html"), ('<iframe src="a.html" title="a"{a}></iframe>', "frameborder=0"),
    ('<iframe src="a.html" title="a"{a}></iframe>', "scrolling=no"), ('<iframe src="a.html" title="a"{a}></iframe>', "marginwidth=0"),
    ('<iframe src="a.html" title="a"{a}></iframe>', "marginheight=0"), ('<iframe src="a.html" title="a"{a}></iframe>', "align=left"),
    ('<iframe src="a.html" title="a"{a}></iframe>', "allowtransparency=true"),
    ('<object data="a.swf"{a}></object>', "archive=a.jar"), ('<object data="a.swf"{a}></object>', "classid=x"),
    ('<object data="a.swf"{a}></object>', "code=a.class"), ('<object data="a.swf"{a}></object>', "codebase=/"),
    ('<object data="a.swf"{a}></object>', "codetype=application/java"), ('<object data="a.swf"{a}></object>', "declare"),
    ('<object data="a.swf"{a}></object>', "standby=wait"), ('<object data="a.swf"{a}></object>', "border=1"),
    ('<object data="a.swf"{a}></object>', "typemustmatch"),
    ('<br{a}>', "clear=all"),
    ('<hr{a}>', "align=left"), ('<hr{a}>', "noshade"), ('<hr{a}>', "size=3"), ('<hr{a}>', "width=50"),
    ('<hr{a}>', "color=red"),
    ('<p{a}>x</p>', "align=center"), ('<div{a}>x</div>', "align=center"), ('<h2{a}>x</h2>', "align=center"),
    ('<pre{a}>x</pre>', "width=80"),
    ('<ul{a}><li>x</li></ul>', "type=disc"), ('<ul{a}><li>x</li></ul>', "compact"), ('<ol{a}><li>x</li></ol>', "compact"),
    ('<dl{a}><dt>t</dt><dd>d</dd></dl>', "compact"),
    ('<table{a}><tr><td>x</td></tr></table>', "align=center"), ('<table{a}><tr><td>x</td></tr></table>', "bgcolor=red"),
    ('<table{a}><tr><td>x</td></tr></table>', "border=1"), ('<table{a}><tr><td>x</td></tr></table>', "cellpadding=2"),
    ('<table{a}><tr><td>x</td></tr></table>', "cellspacing=2"), ('<table{a}><tr><td>x</td></tr></table>', "frame=box"),
    ('<table{a}><tr><td>x</td></tr></table>', "rules=all"), ('<table{a}><tr><td>x</td></tr></table>', "summary=s"),
    ('<table{a}><tr><td>x</td></tr></table>', "width=100"), ('<table{a}><tr><td>x</td></tr></table>', "height=100"),
    ('<table{a}><tr><td>x</td></tr></table>', "datapagesize=5"),
    ('<table><caption{a}>c</caption><tr><td>x</td></tr></table>', "align=top"),
    ('<table><col{a}><tr><td>x</td></tr></table>', "width=10"), ('<table><col{a}><tr><td>x</td></tr></table>', "align=left"),
    ('<table><col{a}><tr><td>x</td></tr></table>', "char=."), ('<table><col{a}><tr><td>x</td></tr></table>', "charoff=1"),
    ('<table><col{a}><tr><td>x</td></tr></table>', "valign=top"),
    ('<table><colgroup{a}></colgroup><tr><td>x</td></tr></table>', "width=10"),
    ('<table><tbody{a}><tr><td>x</td></tr></tbody></table>', "valign=top"),
    ('<table><tbody{a}><tr><td>x</td></tr></tbody></table>', "align=left"),
    ('<table><thead{a}><tr><th>x</th></tr></thead></table>', "valign=top"),
    ('<table><tr{a}><td>x</td></tr></table>', "bgcolor=red"), ('<table><tr{a}><td>x</td></tr></table>', "valign=top"),
    ('<table><tr{a}><td>x</td></tr></table>', "align=left"), ('<table><tr{a}><td>x</td></tr></table>', "height=10"),
    ('<table><tr><td{a}>x</td></tr></table>', "align=left"), ('<table><tr><td{a}>x</td></tr></table>', "valign=top"),
    ('<table><tr><td{a}>x</td></tr></table>', "bgcolor=red"), ('<table><tr><td{a}>x</td></tr></table>', "width=10"),
    ('<table><tr><td{a}>x</td></tr></table>', "height=10"), ('<table><tr><td{a}>x</td></tr></table>', "nowrap"),
    ('<table><tr><td{a}>x</td></tr></table>', "abbr=a"), ('<table><tr><td{a}>x</td></tr></table>', "axis=a"),
    ('<table><tr><td{a}>x</td></tr></table>', "scope=row"), ('<table><tr><td{a}>x</td></tr></table>', "char=."),
    ('<table><tr><th{a}>x</th></tr></table>', "nowrap"), ('<table><tr><th{a}>x</th></tr></table>', "width=10"),
    ('<table><tr><th{a}>x</th></tr></table>', "bgcolor=red"), ('<table><tr><th{a}>x</th></tr></table>', "axis=a"),
    ('<fieldset><legend{a}>l</legend></fieldset>', "align=left"),
    ('<table><thead{a}><tr><th>x</th></tr></thead></table>', "align=left"),
    ('<table><tfoot{a}><tr><td>x</td></tr></tfoot></table>', "align=left"),
    ('<table><tfoot{a}><tr><td>x</td></tr></tfoot></table>', "valign=top"),
    ('<table><tr><th{a}>x</th></tr></table>', "align=left"), ('<table><tr><th{a}>x</th></tr></table>', "valign=top"),
    ('<table><tr><th{a}>x</th></tr></table>', "height=10"), ('<table><tr><th{a}>x</th></tr></table>', "char=."),
    ('<table><colgroup{a}></colgroup><tr><td>x</td></tr></table>', "align=left"),
    ('<table><colgroup{a}></colgroup><tr><td>x</td></tr></table>', "valign=top"),
    ('<table><colgroup{a}></colgroup><tr><td>x</td></tr></table>', "char=."),
    ('<table><tbody{a}><tr><td>x</td></tr></tbody></table>', "char=."),
    ('<table><tr{a}><td>x</td></tr></table>', "char=."), ('<table><tr><td{a}>x</td></tr></table>', "charoff=1"),
    ('<table{a}><tr><td>x</td></tr></table>', "background=a.png"), ('<table><tr{a}><td>x</td></tr></table>', "background=a.png"),
    ('<table><tr><td{a}>x</td></tr></table>', "background=a.png"), ('<table><tr><th{a}>x</th></tr></table>', "background=a.png"),
    ('<menu{a}><li>x</li></menu>', "compact"),
    ('<iframe src="a.html" title="a"{a}></iframe>', "hspace=2"), ('<object data="a.swf"{a}></object>', "hspace=2"),
    ('<object data="a.swf"{a}></object>', "vspace=2"), ('<embed src="a.swf"{a}>', "vspace=2"),
    ('<object data="a.swf"{a}></object>', "align=left"), ('<input name="q"{a}>', "datafld=f"),
    ('<img src="a.png" alt="a"{a}>', "datasrc=#d"), ('<table{a}><tr><td>x</td></tr></table>', "datasrc=#d"),
    ('<div{a}>x</div>', "datasrc=#d"), ('<span{a}>x</span>', "datafld=f"), ('<div{a}>x</div>', "dataformatas=html"),
    ('<script src="a.js"{a}></script>', "event=onload"), ('<script src="a.js"{a}></script>', "for=w"),
    ('<script src="a.js"{a}></script>', "language=vbscript"),
    ('<meta name="description" content="x"{a}>', "scheme=x"),
]
# Obsolete attributes of elements the page itself carries (the body's and the html element's).
OBSOLETE_PAGE_ATTRIBUTES = [
    ("body", "bgcolor=white"), ("body", "text=black"), ("body", "link=blue"), ("body", "vlink=purple"),
    ("body", "alink=red"), ("body", "background=a.png"), ("body", "marginheight=0"), ("body", "marginwidth=0"),
    ("body", "leftmargin=0"), ("body", "topmargin=0"), ("body", "rightmargin=0"), ("body", "bottommargin=0"),
    ("html", "version=-//W3C//DTD HTML 4.01//EN"), ("html", "manifest=a.appcache"), ("head", "profile=https://example.org/p"),
]

LEGACY_DOCTYPES = [
    '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" "http://www.w3.org/TR/html4/loose.dtd">',
    '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">',
    '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">',
]

# ARIA in HTML: attributes any element may take (value class), roles with the states they
# require and the attributes they support, and roles an element may not take.
ARIA_GLOBAL = {
    "aria-atomic": "truefalse", "aria-busy": "truefalse", "aria-controls": "ids", "aria-current": "aria-current",
    "aria-describedby": "ids", "aria-hidden": "aria-hidden", "aria-keyshortcuts": "text", "aria-live": "aria-live",
    "aria-owns": "ids", "aria-relevant": "aria-relevant",
}
ARIA_ROLES = {
    # role: (markup with {a}, required "name=value" words, supported attributes with their class)
    "checkbox": ('<div role="checkbox" tabindex="0"{a}>x</div>', "aria-checked=false",
                 {"aria-checked": "tristate", "aria-required": "truefalse", "aria-readonly": "truefalse"}),
    "switch": ('<div role="switch" tabindex="0"{a}>x</div>', "aria-checked=false", {"aria-checked": "tristate"}),
    "radio": ('<div role="radiogroup" aria-label="g"><div role="radio" tabindex="0"{a}>x</div></div>', "aria-checked=false",
              {"aria-posinset": "posint", "aria-setsize": "int-signed"}),
    "slider": ('<div role="slider" tabindex="0" aria-label="s"{a}>x</div>', "aria-valuenow=5",
               {"aria-valuemin": "float", "aria-valuemax": "float", "aria-valuetext": "text",
                "aria-orientation": "aria-orientation"}),
    "heading": ('<div role="heading"{a}>x</div>', "aria-level=2", {"aria-level": "posint"}),
    "combobox": ('<input name="cb" role="combobox"{a}>', "aria-expanded=false",
                 {"aria-autocomplete": "aria-autocomplete", "aria-haspopup": "aria-haspopup"}),
    "button": ('<div role="button" tabindex="0"{a}>x</div>', "",
               {"aria-pressed": "tristate", "aria-expanded": "truefalse", "aria-haspopup": "aria-haspopup"}),
    "textbox": ('<div role="textbox" tabindex="0" aria-label="t"{a}>x</div>', "",
                {"aria-multiline": "truefalse", "aria-placeholder": "text", "aria-required": "truefalse"}),
}
# (markup with {r}, a role that element may not take)
ARIA_ROLE_NOT_ALLOWED = [
    ('<button type="button" role="{r}">x</button>', "heading"), ('<ul role="{r}"><li>x</li></ul>', "button"),
    ('<nav role="{r}"><p>x</p></nav>', "main"), ('<main role="{r}"><p>x</p></main>', "navigation"),
    ('<h2 role="{r}">x</h2>', "main"), ('<footer role="{r}"><p>x</p></footer>', "banner"),
    ('<select name="s" role="{r}"><option>x</option></select>', "button"),
    ('<textarea name="t" role="{r}"></textarea>', "button"), ('<header role="{r}"><p>x</p></header>', "main"),
    ('<p><input type="text" name="t" role="{r}"></p>', "button"),
]
ARIA_MISSPELLED = ["aria-lable", "aria-hiden", "aria-describeby", "aria-role"]

# Conditions across attributes and elements (head metadata, scripts, forms, media, tables, lists,
# microdata): (rule, valid markup, the same made wrong, "head" or "body").
CONDITIONS = [
    ("meta refresh", '<meta http-equiv="refresh" content="5; url=a.html">', '<meta http-equiv="refresh" content="5;url=a.html x">', "head"),
    ("meta refresh", '<meta http-equiv="refresh" content="30">', '<meta http-equiv="refresh" content="soon">', "head"),
    ("meta http-equiv value", '<meta http-equiv="default-style" content="Main">', '<meta http-equiv="expires" content="0">', "head"),
    ("meta http-equiv value", '<meta http-equiv="x-ua-compatible" content="IE=edge">', '<meta http-equiv="x-ua-compatible" content="IE=9">', "head"),
    ("meta content-type beside charset", '<meta name="author" content="A">', '<meta http-equiv="content-type" content="text/html; charset=utf-8">', "head"),
    ("meta name and http-equiv together", '<meta name="author" content="A">', '<meta name="author" http-equiv="refresh" content="5">', "head"),
    ("meta without name, http-equiv, charset or itemprop", '<meta name="generator" content="x">', '<meta content="x">', "head"),
    ("import map", '<script type="importmap">{"imports": {"a": "/a.js"}}</script>', '<script type="importmap" src="map.json"></script>', "head"),
    ("import map", '<script type="importmap">{"imports": {"a": "/a.js"}}</script>', '<script type="importmap">imports: a</script>', "head"),
    ("script attributes", '<script type="module">import "/a.js";</script>', '<script type="module" defer>import "/a.js";</script>', "head"),
    ("script attributes", '<script src="a.js" async></script>', '<script async>let a = 1;</script>', "head"),
    ("script attributes", '<script src="a.js" integrity="sha384-abc"></script>', '<script integrity="sha384-abc">let a = 1;</script>', "head"),
    ("link attributes", '<link rel="icon" href="i.png" sizes="16x16 32x32">', '<link rel="icon" href="i.png" sizes="16">', "head"),
    ("link attributes", '<link rel="stylesheet" href="a.css">', '<link href="a.css">', "head"),
    ("link attributes", '<link rel="preload" href="a.woff2" as="font" crossorigin>', '<link rel="preload" href="a.woff2" as="fonts" crossorigin>', "head"),
    ("base after a URL", '<base href="/">', '<link rel="stylesheet" href="a.css"><base href="/">', "head"),
    ("title in body", "<p>x</p>", "<title>t</title>", "body"),
    ("dl groups", "<dl><dt>a</dt><dd>b</dd></dl>", "<dl><dt>a</dt></dl>", "body"),
    ("dl groups", "<dl><dt>a</dt><dd>b</dd></dl>", "<dl><dd>b</dd></dl>", "body"),
    ("legend first", "<fieldset><legend>l</legend><p>x</p></fieldset>", "<fieldset><p>x</p><legend>l</legend></fieldset>", "body"),
    ("option content", '<select name="s"><option>a</option></select>', '<select name="s"><option><p>a</p></option></select>', "body"),
    ("ismap inside a link", '<p><a href="a.html"><img src="a.png" alt="a" ismap></a></p>', '<p><img src="a.png" alt="a" ismap></p>', "body"),
    ("label for a control", '<p><label for="inp1">L</label></p>', '<p id="np"><label for="np">L</label></p>', "body"),
    ("input value", '<p><input type="text" name="f" value="a"></p>', '<p><input type="file" name="f" value="a"></p>', "body"),
    ("two default tracks", '<video src="v.webm" controls><track src="a.vtt" srclang="en" default><track src="b.vtt" srclang="de"></video>',
     '<video src="v.webm" controls><track src="a.vtt" srclang="en" default><track src="b.vtt" srclang="de" default></video>', "body"),
    ("microdata", '<div itemscope itemtype="https://schema.org/Thing"><p itemprop="name">n</p></div>',
     '<div itemtype="https://schema.org/Thing"><p>n</p></div>', "body"),
    ("a without href", '<p><a href="a.html" rel="next">x</a></p>', '<p><a rel="next">x</a></p>', "body"),
    ("a without href", '<p><a href="a.html" target="_blank">x</a></p>', '<p><a target="_blank">x</a></p>', "body"),
    ("data attribute name", '<p data-x="1">x</p>', '<p data-="1">x</p>', "body"),
    ("data attribute name", '<p data-x="1">x</p>', '<p data-X:y="1">x</p>', "body"),
    ("meter and progress ranges", '<p><meter value="0.5">x</meter></p>', '<p><meter value="2" max="1">x</meter></p>', "body"),
    ("meter and progress ranges", '<p><meter value="0.5">x</meter></p>', '<p><meter value="0.5" min="1" max="0">x</meter></p>', "body"),
    ("table model", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
     '<table><tr><td>a</td><td>b</td></tr><tr><td colspan="3">c</td></tr></table>', "body"),
    ("table model", '<table><tr><th id="h2">h</th></tr><tr><td headers="h2">a</td></tr></table>',
     '<table><tr><td id="h3">h</td></tr><tr><td headers="h3">a</td></tr></table>', "body"),
    ("interactive content", "<p><a href=\"a.html\">x</a></p>", '<p><a href="a.html"><span tabindex="0">x</span></a></p>', "body"),
    ("interactive content", "<p><label>L <input name=\"l\"></label></p>", '<p><label>L <label>M</label></label></p>', "body"),
    ("img alt", '<p><img src="a.png" alt=""></p>', '<p><img src="a.png" alt="" title="t" role="img"></p>', "body"),
    ("autocomplete on a form control", '<p><textarea name="a" autocomplete="street-address"></textarea></p>',
     '<p><input name="a" autocomplete="street-address"></p>', "body"),
    ("dialog", "<dialog><p>x</p></dialog>", '<dialog tabindex="0"><p>x</p></dialog>', "body"),
    ("popover", '<div popover id="pp1">x</div>', '<div popover id="">x</div>', "body"),
    ("srcdoc and sandbox", '<p><iframe srcdoc="&lt;p&gt;x" title="t"></iframe></p>', '<p><iframe sandbox="allow-scripts allow-scripts" src="a.html" title="t"></iframe></p>', "body"),
    ("heading content", "<h2>x</h2>", "<h2><p>x</p></h2>", "body"),
    ("main hierarchy", "<main><p>x</p></main>", "<article><main><p>x</p></main></article>", "body"),
]
