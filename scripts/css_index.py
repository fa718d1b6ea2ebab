"""What CSS allows, read from the CSS standards' machine-readable definitions (the css.json of
`npm install @webref/css`): the data the generated benchmark of scripts/bench-css builds its sheets
from. Written from the definitions as an independent reading, apart from the engine's own tables,
so that a row the engine has wrong is found, not copied.

load(path) reads css.json; then PROPERTIES (name -> syntax), TYPES (name -> syntax), PSEUDOS and
the hand tables of selector and at-rule forms below. sample(syntax, rnd) makes a value the syntax
matches; closure(syntax) the set of value types a syntax reaches.
"""
import json
import re

PROPERTIES, TYPES, FUNCTIONS, PSEUDOS = {}, {}, {}, []

# A value of each type the definitions leave to prose (CSS Values and Units and its neighbours).
PRIMITIVE = {
    "length": "2px", "length-percentage": "10%", "percentage": "50%", "number": "1.5", "integer": "2",
    "angle": "45deg", "time": "1s", "frequency": "1Hz", "resolution": "2dppx", "flex": "1fr",
    "string": '"a"', "url": "url(a.png)", "custom-ident": "foo", "dashed-ident": "--foo", "ident": "foo",
    "color": "red", "image": "url(a.png)", "hex-color": "#0a0", "named-color": "navy", "position": "center",
    "zero": "0", "declaration-value": "x", "any-value": "x", "ratio": "16 / 9", "hash-token": "#a",
    "number-token": "1", "ident-token": "foo", "string-token": '"a"', "dimension-token": "2px",
    "percentage-token": "5%", "urange": "U+0-7F", "an+b": "2n+1", "unicode-range-token": "U+0-7F",
}
# Types whose standard takes less in prose than their grammar says: a value that fits both.
PROSE_SAMPLES = {"opentype-tag": '"wght"'}
# Types whose values any identifier matches: a wrong keyword says nothing on properties reaching them.
ANY_IDENT = {"custom-ident", "ident", "ident-token", "any-value", "declaration-value", "family-name",
             "generic-family", "string", "counter-style-name", "x"}
UNIT = {"length": "px", "length-percentage": "px", "number": "", "integer": "", "time": "s",
        "percentage": "%", "angle": "deg", "flex": "fr", "resolution": "dppx"}


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    for p in data["properties"]:
        if p.get("syntax") and not p["name"].startswith("-") and not p.get("legacyAliasOf") and p["name"] != "--*":
            PROPERTIES.setdefault(p["name"], p["syntax"])
    for t in data["types"]:
        if t.get("syntax"):
            TYPES.setdefault(re.sub(r"^<|>$|\(\)$", "", t["name"]), t["syntax"])
    for fn in data["functions"]:
        if fn.get("syntax"):
            FUNCTIONS.setdefault(fn["name"].rstrip("()"), fn["syntax"])
    for s in data["selectors"]:
        if not s["name"].startswith((":-", "::-")) and s["name"].startswith(":"):
            PSEUDOS.append((s["name"], s.get("syntax", "")))


TOKEN = re.compile(r"\s*(<[^>]+>|\[|\]|\|\||\||&&|\{\d+(?:,\d*)?\}|[?*+#!]|[A-Za-z_-][\w-]*\(|\)|'[^']*'|"
                   r"[A-Za-z_-][\w-]*|,|/|:|;|=|[0-9.]+|\S)")


def tokens(syntax):
    return [m.group(1) for m in TOKEN.finditer(syntax)]


class Parser:
    """The value definition syntax as a tree: ("alt", sep, [parts]) with sep "|", "||", "&&" or " ",
    ("mult", node, mult), ("type", name, range), ("kw", word), ("lit", text), ("fn", name, node)."""

    def __init__(self, syntax):
        self.t, self.i = tokens(syntax), 0

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else None

    def parse(self, level=0):
        seps = ["|", "||", "&&", " "]
        if level == len(seps):
            return self.term()
        parts = [self.parse(level + 1)]
        while seps[level] != " " and self.peek() == seps[level]:
            self.i += 1
            parts.append(self.parse(level + 1))
        if seps[level] == " ":
            while self.peek() not in (None, "]", ")", "|", "||", "&&"):
                parts.append(self.term())
        return parts[0] if len(parts) == 1 else ("alt", seps[level], parts)

    def term(self):
        tok = self.peek()
        self.i += 1
        if tok == "[":
            node = self.parse()
            self.i += 1  # ]
        elif tok.endswith("("):
            node = ("fn", tok[:-1], self.parse() if self.peek() != ")" else ("lit", ""))
            self.i += 1
        elif tok.startswith("<"):
            name, _, rng = tok[1:-1].partition(" ")
            node = ("type", name.strip("'") if not name.startswith("'") else name, rng)
        elif re.match(r"[A-Za-z_-]", tok):
            node = ("kw", tok)
        else:
            node = ("lit", tok.strip("'"))
        while self.peek() and (self.peek() in "?*+#!" or self.peek().startswith("{")):
            node = ("mult", node, self.t[self.i])
            self.i += 1
        return node


def tree(syntax):
    return Parser(syntax).parse()


def reference(name):
    """The syntax a type reference stands for, or None for a primitive or unknown type."""
    if name.startswith("'"):
        return PROPERTIES.get(name.strip("'"))
    if name in PRIMITIVE:
        return None
    return TYPES.get(name) or TYPES.get(name + "()") or None


def sample(node, rnd, depth=0):
    """A text the node matches, or None."""
    if isinstance(node, str):
        node = tree(node)
    if depth > 14:
        return None
    kind = node[0]
    if kind == "kw":
        return node[1]
    if kind == "lit":
        return node[1]
    if kind == "type":
        name, rng = node[1], node[2]
        if name in PROSE_SAMPLES:
            return PROSE_SAMPLES[name]
        if name in PRIMITIVE and not reference(name):
            value = PRIMITIVE[name]
            if rng and name in UNIT and re.match(r"\[\s*[0-9]", rng):
                low = float(re.match(r"\[\s*([0-9.]+)", rng).group(1))
                value = f"{int(low) + 1}{UNIT[name] if name not in ('number', 'integer') else ''}"
            return value
        syntax = reference(name)
        return sample(syntax, rnd, depth + 1) if syntax else PRIMITIVE.get(name)
    if kind == "fn":
        inner = sample(node[2], rnd, depth + 1)
        return None if inner is None else f"{node[1]}({inner})"
    if kind == "mult":
        mult = node[2]
        if mult in "?*":
            return ""
        count = 1
        m = re.match(r"\{(\d+)", mult)
        if m:
            count = max(1, int(m.group(1)))
        one = sample(node[1], rnd, depth + 1)
        if one is None:
            return None
        return (", " if mult.startswith("#") else " ").join([one] * count)
    sep, parts = node[1], node[2]
    if sep == "|":
        order = list(parts)
        rnd.shuffle(order)
        for part in order:
            got = sample(part, rnd, depth + 1)
            if got:
                return got
        return None
    got = [sample(p, rnd, depth + 1) for p in (parts[:1] if sep == "||" else parts)]
    if any(g is None for g in got):
        return None
    text = " ".join(g for g in got if g)
    text = re.sub(r"^\s*[,/]\s*|\s*[,/]\s*$", "", re.sub(r",\s*,", ",", text))
    return re.sub(r" ([,)])", r"\1", text)


def closure(syntax, seen=None):
    """The type names and keywords a syntax reaches."""
    seen = set() if seen is None else seen
    for tok in tokens(syntax):
        if tok.startswith("<"):
            name = tok[1:-1].split(" ")[0]
            if name in seen:
                continue
            seen.add(name)
            ref = reference(name)
            if ref:
                closure(ref, seen)
            elif name not in PRIMITIVE:
                seen.add("?unknown")
    return seen


def top_alternatives(syntax):
    node = tree(syntax)
    return node[2] if node[0] == "alt" and node[1] == "|" else [node]


def single_token(node):
    """Whether every text the node matches is one component value."""
    if node[0] == "kw":
        return True
    if node[0] == "type":
        return node[1] in ("length", "length-percentage", "percentage", "number", "integer", "angle", "time",
                           "color", "url", "string", "custom-ident", "image") or (
            node[1] in TYPES and all(single_token(a) for a in top_alternatives(TYPES[node[1]])))
    if node[0] == "alt" and node[1] == "|":
        return all(single_token(p) for p in node[2])
    return False


# Broken selectors: (rule, valid selector, broken selector).
SELECTOR_FAULTS = [
    ("unknown pseudo-class", "a:hover", "a:hovr"),
    ("unknown pseudo-element", "p::before", "p::befor"),
    ("pseudo-class argument wrong", "li:nth-child(2n+1)", "li:nth-child(2n+)"),
    ("empty functional pseudo-class", "a:not(.b)", "a:not()"),
    ("two combinators in a row", "ul > li", "ul > > li"),
    ("empty selector in a list", "h1, h2", "h1, , h2"),
    ("id starting with a digit", "#main", "#1main"),
    ("attribute selector without value", "a[href='x']", "a[href=]"),
    ("attribute selector operator unknown", "a[href^='x']", "a[href%='x']"),
    ("class without a name", "p.note", "p."),
    ("pseudo-element not last", "p::first-line", "p::first-line.b"),
    ("selector ending in a combinator", "ul > li", "ul >"),
    ("attribute after a pseudo-element", "p::before", "p::before[title]"),
    ("page selector outside @page", "p:first-child", "p:first"),
    ("old name of :is()", "a:is(.b, .c)", "a:matches(.b, .c)"),
]

# Declarations against rules the CSS standards state in prose or in types they define there, and
# features browsers ship: (rule, valid declaration, broken declaration).
DECLARATION_FAULTS = [
    ("var() without a custom property's name", "width: var(--w, 10px)", "width: var(w)"),
    ("var() empty", "margin: var(--m,)", "margin: var()"),
    ("var() with two names", "color: var(--a, var(--b))", "color: var(--a --b)"),
    ("cursor image without a keyword", "cursor: url(x.cur), pointer", "cursor: url(x.cur)"),
    ("cursor keyword unknown", "cursor: pointer", "cursor: hand"),
    ("timeline range name unknown", "animation-range-start: entry 10%", "animation-range-start: foo 10%"),
    ("steps() without an interval", "transition-timing-function: steps(4, jump-end)",
     "transition-timing-function: steps(0)"),
    ("circle gradient of two lengths", "background-image: radial-gradient(circle 10px, red, blue)",
     "background-image: radial-gradient(circle 10px 20px, red, blue)"),
    ("none in a transition list", "transition: opacity 1s, color 2s", "transition: none, opacity 1s"),
    ("none in a box-shadow list", "box-shadow: 1px 1px red, inset 0 0 2px blue", "box-shadow: none, 1px 1px red"),
    ("OpenType tag not four characters", 'font-feature-settings: "liga" 1', 'font-feature-settings: "ligaa"'),
    ("negative blur()", "filter: blur(2px)", "filter: blur(-2px)"),
    ("negative brightness()", "filter: brightness(1.2)", "filter: brightness(-1)"),
    ("missing semicolon", "color: red; background: blue", "color: red background: blue"),
    ("sibling-index() with an argument", "width: calc(sibling-index() * 10px)", "width: calc(sibling-index(2) * 10px)"),
    ("contrast-color() of two colours", "color: contrast-color(navy)", "color: contrast-color(navy, white)"),
    ("progress() of two values", "opacity: progress(50vw, 10px, 100px)", "opacity: progress(50vw, 10px)"),
    ("string not closed", 'content: "a"', 'content: "a'),
    ("url() with a space", "background-image: url(a.png)", "background-image: url(a b.png)"),
]

# At-rules: (rule, valid text, broken text, line of the fault within it from 0). Placed at the
# start of a sheet when the rule says "first".
AT_RULE_FAULTS = [
    ("@media query broken", "@media (min-width: 30em) {\n.a { color: red }\n}",
     "@media (min-width: ) {\n.a { color: red }\n}", 0),
    ("@media unknown feature", "@media (orientation: landscape) {\n.a { color: red }\n}",
     "@media (orientaton: landscape) {\n.a { color: red }\n}", 0),
    ("@supports condition broken", "@supports (display: grid) {\n.a { display: grid }\n}",
     "@supports display: grid {\n.a { display: grid }\n}", 0),
    ("@container query broken", ".c { container-type: inline-size }\n@container (width > 40em) {\n.a { color: red }\n}",
     ".c { container-type: inline-size }\n@container (width >> 40em) {\n.a { color: red }\n}", 1),
    ("@layer names broken", "@layer base, theme;", "@layer base,, theme;", 0),
    ("@import after a rule", "@import url(a.css);\n.a { color: red }", ".a { color: red }\n@import url(a.css);", 1),
    ("@charset not first", '@charset "utf-8";\n.a { color: red }', '.a { color: red }\n@charset "utf-8";', 1),
    ("@namespace after a rule", "@namespace svg url(http://www.w3.org/2000/svg);\n.a { color: red }",
     ".a { color: red }\n@namespace svg url(http://www.w3.org/2000/svg);", 1),
    ("@keyframes selector out of range", "@keyframes spin {\nfrom { opacity: 0 }\n50% { opacity: 1 }\n}",
     "@keyframes spin {\nfrom { opacity: 0 }\n150% { opacity: 1 }\n}", 2),
    ("@font-face unknown descriptor", '@font-face {\nfont-family: "A";\nsrc: url(a.woff2);\n}',
     '@font-face {\nfont-family: "A";\nsorc: url(a.woff2);\n}', 2),
    ("@page unknown page selector", "@page :left {\nmargin: 2cm;\n}", "@page :lft {\nmargin: 2cm;\n}", 0),
    ("@property without syntax", '@property --w {\nsyntax: "<length>";\ninherits: false;\ninitial-value: 0px;\n}',
     '@property --w {\ninherits: false;\ninitial-value: 0px;\n}', 0),
    ("@counter-style wrong system", "@counter-style thumbs {\nsystem: cyclic;\nsymbols: \"*\";\n}",
     "@counter-style thumbs {\nsystem: cyclical;\nsymbols: \"*\";\n}", 1),
    ("unknown at-rule", "@media print {\n.a { color: red }\n}", "@medai print {\n.a { color: red }\n}", 0),
    ("@scope prelude broken", "@scope (.card) to (.body) {\n.a { color: red }\n}",
     "@scope (.card) too (.body) {\n.a { color: red }\n}", 0),
    ("@starting-style with a prelude", ".a { opacity: 1 }\n@starting-style {\n.a { opacity: 0 }\n}",
     ".a { opacity: 1 }\n@starting-style x {\n.a { opacity: 0 }\n}", 1),
    ("unclosed comment", ".a { color: red }\n.b { color: blue }", ".a { color: red }\n/* .b { color: blue }", 1),
    ("unclosed block", ".a { color: red }\n.b { color: blue }", ".a { color: red }\n.b { color: blue", 1),
    ("!important in @keyframes", "@keyframes fade {\nfrom { opacity: 0 }\nto { opacity: 1 }\n}",
     "@keyframes fade {\nfrom { opacity: 0 }\nto { opacity: 1 !important }\n}", 2),
    ("descending unicode-range", '@font-face {\nfont-family: "A";\nsrc: url(a.woff2);\nunicode-range: U+0-7F;\n}',
     '@font-face {\nfont-family: "A";\nsrc: url(a.woff2);\nunicode-range: U+7F-0;\n}', 3),
    ("grid-template-areas not rectangular", '.g {\ngrid-template-areas: "a a" "b b";\n}',
     '.g {\ngrid-template-areas: "a a" "b";\n}', 1),
    ("negative transition-duration", ".a {\ntransition-duration: 1s;\n}", ".a {\ntransition-duration: -1s;\n}", 1),
    ("@counter-style too few symbols", "@counter-style abc {\nsystem: alphabetic;\nsymbols: a b c;\n}",
     "@counter-style abc {\nsystem: alphabetic;\nsymbols: a;\n}", 2),
    ("@font-face empty format()", '@font-face {\nfont-family: "A";\nsrc: url(a.woff2) format("woff2");\n}',
     '@font-face {\nfont-family: "A";\nsrc: url(a.woff2) format();\n}', 2),
    ("@font-face font-stretch out of its syntax", '@font-face {\nfont-family: "A";\nsrc: url(a.woff2);\nfont-stretch: 75% 125%;\n}',
     '@font-face {\nfont-family: "A";\nsrc: url(a.woff2);\nfont-stretch: 75px;\n}', 3),
    ("@function parameter without dashes", "@function --twice(--x) {\nresult: calc(var(--x) * 2);\n}",
     "@function --twice(x) {\nresult: calc(var(--x) * 2);\n}", 0),
]
