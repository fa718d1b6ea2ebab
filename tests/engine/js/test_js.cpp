// The script checker on its own: the grammar's verdicts and places, early errors, regular
// expression patterns, each likely-mistake rule's table of valid and invalid snippets, and scripts
// no real reader finishes (deep nesting, a large generated file, bytes that are not UTF-8).
#include "QxeJs.h"
#include "QxeJsLint.h"
#include "QxeJsRegExp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <vector>

using namespace qxe::js;

namespace {

std::string jsMessages(const std::vector<JsMessage>& found)
{
    std::string out;
    for (const JsMessage& m : found)
        out += std::to_string(m.line) + ":" + std::to_string(m.column) + " " + m.rule + "\n";
    return out;
}

// The first error as "line:column rule", or "" when there is none.
std::string firstError(std::string_view text, Goal goal)
{
    JsOptions options;
    options.goal = goal;
    options.lint = false;
    for (const JsMessage& m : checkScript(text, options))
        if (m.error)
            return std::to_string(m.line) + ":" + std::to_string(m.column) + " " + m.rule;
    return "";
}

}  // namespace

// ---- grammar ----

TEST(JsSyntax, ValidScriptsAndModulesGiveNoError)
{
    const struct {
        Goal goal;
        const char* text;
    } cases[] = {
        {Goal::Script, "#!/usr/bin/env node\nvar a = 1_000, b = 0x1F, c = 10n, d = .5e3, e = 0b1, f = 0o7;"},
        {Goal::Script, "var x = a / b / c; y = a++ / 2; z = /=/g.test(s) ? /[/]/u : /(?<y>a)\\k<y>/v;"},
        {Goal::Script, "var t = `x${a + `y${b}`}z`; tag`\\unicode and \\u{`;"},
        {Goal::Script, "a\n++b\nreturnx\nvar c = d\n(e)"},
        {Goal::Script, "class A extends B { #x = 1; static #y; static { this.z = A.#y; } get x() { return this.#x; }"
                       " constructor() { super(); new.target; } has(o) { return #x in o; } static async *[k]() {} }"},
        {Goal::Script, "async function* g() { yield* h(); await x; for await (const z of y) ; }"},
        {Goal::Script, "const { p, q: [r, s = 2], ...rest } = o; [a, b] = [b, a]; ({ a, b: c.d } = e);"},
        {Goal::Script, "const f = async (a, {b}, ...c) => a?.b?.[c]?.(d) ?? e; x ||= 1; y &&= 2; z \?\?= 3;"},
        {Goal::Script, "l: for (const k in o) { if (k) continue l; else break l; } switch (a) { case 1: break; default: }"},
        {Goal::Script, "var let = 1, yield = 2, await = 3, async = 4; async\nfunction f() {} with (o) {} 010; '\\08';"},
        {Goal::Script, "<!-- an HTML comment\nx = 1;\n--> another\n"},
        {Goal::Script, "function f(a, a) {} if (a) function g() {} try {} catch { } finally { }"},
        {Goal::Script, "import('x').then(m => m); a = { __proto__: null, get b() { return 1; }, set b(v) {}, *c() {} };"},
        {Goal::Module, "import a, * as ns from 'm'; import { b as c, 'd e' as f } from 'n' with { type: 'json' };"
                       " export { a, c as default }; export * as g from 'h'; await import.meta.x; export function h() {}"},
        {Goal::Handler, "if (!event.ok) return false; this.x = 1;"},
        {Goal::Script, "\"use strict\"; var \\u{61}bc = 1, \xC3\xA9t\xC3\xA9 = 2, \\u0061 = 3;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(firstError(c.text, c.goal), "");
    }
}

// Each fault at the line and column (UTF-16 units) where it begins, by its rule.
TEST(JsSyntax, FaultsAreFoundAtTheirPlaces)
{
    const struct {
        Goal goal;
        const char* text;
        const char* error;
    } cases[] = {
        {Goal::Script, "var total = Math.max(1, 2;", "1:26 js.syntax"},
        {Goal::Script, "go((", "1:4 js.syntax"},
        {Goal::Script, "a = 1\nb = [1, 2\n", "3:1 js.syntax"},
        {Goal::Script, "var s = 'abc\n';", "1:9 js.syntax"},
        {Goal::Script, "/* open", "1:1 js.syntax"},
        {Goal::Script, "x = `a${b`;", "1:10 js.syntax"},
        {Goal::Script, "1_", "1:2 js.syntax"},
        {Goal::Script, "3in x", "1:2 js.syntax"},
        {Goal::Script, "a ?? b || c", "1:1 js.syntax"},
        {Goal::Script, "-x ** 2", "1:4 js.syntax"},
        {Goal::Script, "a?.b = 1", "1:1 js.syntax"},
        {Goal::Script, "({a = 1});", "1:5 js.syntax"},
        {Goal::Script, "return 1", "1:1 js.syntax"},
        {Goal::Script, "break;", "1:1 js.syntax"},
        {Goal::Script, "x: while (1) { (() => { continue x; })(); }", "1:25 js.syntax"},
        {Goal::Script, "\xC3\xA9\xC3\xA9 = \xF0\x9F\x98\x80;", "1:6 js.syntax"},
        {Goal::Script, "import x from 'y';", "1:1 js.syntax"},
        {Goal::Module, "var await;", "1:5 js.syntax"},
        {Goal::Script, "let a; let a;", "1:12 js.early.redeclaration"},
        {Goal::Script, "var b; { let b; var b; }", "1:21 js.early.redeclaration"},
        {Goal::Script, "try {} catch (e) { let e; }", "1:24 js.early.redeclaration"},
        {Goal::Script, "'use strict'; with (a) {}", "1:15 js.early.strict"},
        {Goal::Script, "function f(a, b = 1) { 'use strict'; }", "1:1 js.early.strict"},
        {Goal::Script, "'use strict'; var x = 010;", "1:23 js.early.strict"},
        {Goal::Script, "'use strict'; delete x;", "1:15 js.early.strict"},
        {Goal::Script, "'use strict'; eval = 1;", "1:15 js.early.strict"},
        {Goal::Script, "x = { __proto__: 1, __proto__: 2 };", "1:21 js.early.proto"},
        {Goal::Script, "class A { constructor() {} constructor() {} }", "1:28 js.early.class"},
        {Goal::Script, "class A { m() { super(); } }", "1:17 js.early.super"},
        {Goal::Script, "class A { #a; #a; }", "1:15 js.early.private"},
        {Goal::Script, "class A { m() { this.#b; } }", "1:22 js.early.private"},
        {Goal::Script, "l: l: ;", "1:4 js.early.label"},
        {Goal::Script, "new.target", "1:1 js.early.new-target"},
        {Goal::Module, "export { a }; export { b as a }; var a, b;", "1:29 js.early.export"},
        {Goal::Module, "export { missing };", "1:10 js.early.export"},
        {Goal::Script, "x = /a(/;", "1:7 js.early.regexp"},
        {Goal::Script, "x = /\\p{Letter}/;\ny = /\\p{Lettr}/u;", "2:9 js.early.regexp"},
        {Goal::Script, "x = /(?<n>a)|(?<n>b)/; y = /(?<n>a)(?<n>b)/;", "1:39 js.early.regexp"},
        {Goal::Script, "x = /a/gg;", "1:8 js.syntax"},
        {Goal::Script, "var a\xFF = 1;", "1:6 js.encoding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(firstError(c.text, c.goal), c.error);
    }
}

// A .js text is a module when it imports or exports; then module rules (strict, await) hold.
TEST(JsSyntax, AnAutoGoalIsAModuleOnlyWhenTheTextImportsOrExports)
{
    EXPECT_EQ(firstError("with (a) {}\nvar await = 1;", Goal::Auto), "");
    EXPECT_EQ(firstError("export const a = 1;\nwith (a) {}", Goal::Auto), "2:1 js.early.strict");
    EXPECT_EQ(firstError("import('x');\nvar await = 1;", Goal::Auto), "");
}

// A script in a page is counted from where it begins there: its first line from its column.
TEST(JsSyntax, PlacesCountFromTheStartGiven)
{
    JsOptions options;
    options.start = {5, 20};
    options.lint = false;
    EXPECT_EQ(jsMessages(checkScript("x(;", options)), "5:22 js.syntax\n");
    EXPECT_EQ(jsMessages(checkScript("\n\tx(;", options)), "6:4 js.syntax\n");
}

// ---- regular expressions ----

TEST(JsRegExp, PatternsByTheirMode)
{
    const struct {
        const char* pattern;
        const char16_t* flags;
        bool valid;
    } cases[] = {
        {"a{2,1}", u"", false},  {"a{,5}", u"", true},     {"a{,5}", u"u", false},   {"]", u"", true},
        {"]", u"u", false},      {"\\1(a)", u"u", true},   {"\\2(a)", u"u", false},  {"\\2(a)", u"", true},
        {"[b-a]", u"", false},   {"[\\d-z]", u"", true},   {"[\\d-z]", u"u", false}, {"(?i:a)", u"", true},
        {"(?-:a)", u"", false},  {"(?ii:a)", u"", false},  {"(?i-i:a)", u"", false}, {"[a&&b]", u"v", true},
        {"[a&&&b]", u"v", false}, {"[a--b&&c]", u"v", false}, {"[(]", u"v", false},  {"[\\q{abc|d}]", u"v", true},
        {"\\p{RGI_Emoji}", u"v", true}, {"\\P{RGI_Emoji}", u"v", false}, {"\\p{Script=Greek}", u"u", true},
        {"(?<a>x)|(?<a>y)", u"", true}, {"(?<a>x)(?<a>y)", u"", false}, {"\\k<a>", u"u", false},
        {"\\k", u"", true},      {"(?=a)*", u"", true},    {"(?=a)*", u"u", false},  {"*", u"", false},
        {"\\c", u"", true},      {"\\c", u"u", false},     {"\\u{110000}", u"u", false}, {"(", u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string p = c.pattern;
        const RegExpFault fault = checkRegExpPattern(std::u16string(p.begin(), p.end()), c.flags);
        EXPECT_EQ(!fault.found, c.valid) << fault.text;
    }
}

// ---- likely mistakes ----

namespace {

// A rule's row: the snippet and where the rule finds it ("" for a snippet it must let pass).
struct LintCase {
    const char* rule;
    const char* code;
    const char* at;
    bool commonJs = false;  // checked as a .cjs document
};

const LintCase LintCases[] = {
    {"no-dupe-keys", "x = { a: 1, b: 2, 'a': 3 };", "1:19"},
    {"no-dupe-keys", "x = { get a() { return 1; }, set a(v) {}, [a]: 1, a0: 2 };", ""},
    {"no-dupe-keys", "x = { 1: 1, 1.0: 2 };", "1:13"},
    {"no-duplicate-case", "switch (a) { case f(1): break; case f( 1 ): break; }", "1:37"},
    {"no-duplicate-case", "switch (a) { case 1: break; case 2: break; }", ""},
    {"no-dupe-args", "function f(a, b, a) {}", "1:18"},
    {"no-dupe-args", "function f(a, b) {}", ""},
    {"no-dupe-class-members", "class A { m() {} static m() {} m() {} }", "1:32"},
    {"no-dupe-class-members", "class A { get a() { return 1; } set a(v) {} }", ""},
    {"no-empty", "if (a) {\n}", "1:8"},
    {"no-empty", "if (a) { /* nothing yet */ } function f() {} switch (a) { default: }", ""},
    {"no-empty", "switch (a) {}", "1:1"},
    {"no-empty-pattern", "var {} = a; function f([]) {}", "1:5"},
    {"no-empty-pattern", "var { a = {} } = b;", ""},
    {"no-sparse-arrays", "x = [1, , 2];", "1:5"},
    {"no-sparse-arrays", "x = [1, 2,];", ""},
    {"no-compare-neg-zero", "if (x === -0) f();", "1:5"},
    {"no-compare-neg-zero", "if (Object.is(x, -0)) f(); y = x - 0 === 1;", ""},
    {"use-isnan", "if (x == NaN) f();", "1:5"},
    {"use-isnan", "switch (y) { case Number.NaN: break; }", "1:19"},
    {"use-isnan", "if (Number.isNaN(x)) f();", ""},
    {"valid-typeof", "if (typeof x === 'strnig') f();", "1:18"},
    {"valid-typeof", "if (typeof x === 'bigint' || typeof y != typeof z) f();", ""},
    {"valid-typeof", "if (typeof x !== undefined) f();", "1:18"},
    {"no-unsafe-negation", "if (!key in obj) f();", "1:5"},
    {"no-unsafe-negation", "if (!(key in obj) || !(a instanceof B)) f();", ""},
    {"no-unsafe-finally", "function f() { try { g(); } finally { return 1; } }", "1:39"},
    {"no-unsafe-finally", "function f() { try { g(); } finally { for (;;) { break; } h(() => { return 1; }); } }", ""},
    {"no-cond-assign", "while (x = next()) f(x);", "1:8"},
    {"no-cond-assign", "while ((x = next())) f(x); if (x === 1) f();", ""},
    {"no-cond-assign", "y = (x = next()) ? x : 0;", "1:6"},
    {"no-cond-assign", "y = ((x = next())) ? x : 0; for (; (x = next()); ) f(x);", ""},
    {"no-constant-condition", "if ('yes') f();", "1:5"},
    {"no-constant-condition", "while (true) { if (done) break; } if (x) f();", ""},
    {"no-constant-condition", "if (typeof x === 'object' && !y) f();", ""},
    {"no-constant-condition", "x = typeof y ? 1 : 2;", "1:5"},
    {"no-self-assign", "a.b = a.b;", "1:7"},
    {"no-self-assign", "[a, b] = [b, a]; a = -a; f().x = f().x;", ""},
    {"for-direction", "for (var i = 0; i < 10; i--) f();", "1:25"},
    {"for-direction", "for (var i = 10; i >= 0; i -= 1) f(); for (var j = 0; j < n; j += 2) f();", ""},
    {"no-unreachable", "function f() {\n  return 1;\n  g();\n}", "3:3"},
    {"no-unreachable", "function f() { return g(); function g() {} var x; }", ""},
    {"no-fallthrough", "switch (a) {\ncase 1:\n  f();\ncase 2:\n  g();\n}", "4:1"},
    {"no-fallthrough", "switch (a) { case 1: f(); // falls through\ncase 2: case 3: g(); break; default: }", ""},
    {"no-fallthrough", "switch (a) {\ncase 1:\n  // one is two\ncase 2:\n  g();\n}", "4:1"},
    {"no-fallthrough", "switch (a) {\ncase 1:\ncase 2:\n  g();\n  break;\ncase 3:\n  // falls through\ncase 4:\n}", ""},
    {"no-loss-of-precision", "x = 9007199254740993;", "1:5"},
    {"no-loss-of-precision", "x = 0x20000000000001;", "1:5"},
    {"no-loss-of-precision", "x = [9007199254740992, 0.1, 1e21, 1.50e2, 0x1F, 123_456, 5e-324];", ""},
    {"getter-return", "x = { get a() { if (b) return 1; } };", "1:11"},
    {"getter-return", "class A { get a() { if (b) return 1; else throw e; } }", ""},
    {"no-setter-return", "x = { set a(v) { return v; } };", "1:18"},
    {"no-setter-return", "x = { set a(v) { if (!v) return; this.v = v; } };", ""},
    {"no-async-promise-executor", "new Promise(async (resolve) => resolve());", "1:13"},
    {"no-async-promise-executor", "new Promise((resolve) => resolve());", ""},
    {"no-invalid-regexp", "RegExp('[');", "1:8"},
    {"no-invalid-regexp", "new RegExp('a', 'gg');", "1:17"},
    {"no-invalid-regexp", "new RegExp('[a-z]+', 'giu'); RegExp(pattern);", ""},
    {"no-obj-calls", "var m = Math();", "1:9"},
    {"no-obj-calls", "var m = Math.max(JSON.parse(s));", ""},
    // The JSHint and JSLint groups' habits (their rows share checks where the tools agree).
    {"jshint.eqeqeq", "if (a == b || c != null) f();", "1:5"},
    {"jshint.eqeqeq", "if (a === b || c !== null) f();", ""},
    {"jslint.eqeq", "if (a.b != 0) f();", "1:5"},
    {"jslint.eqeq", "if (a.b !== 0) f();", ""},
    {"jshint.undef", "function f() {\n  totl = 1;\n}\nvar total;", "2:3"},
    {"jshint.undef", "var a, b; function f(c) { [a, b] = [c, a]; g = h; function g() {} } onload = f; x.y = 1;", ""},
    {"jslint.undeclared", "for (k in o) ;", "1:6"},
    {"jslint.undeclared", "for (var k in o) k++; try {} catch (e) { e = 1; } x = class y { m() { y = 1; } };", "1:51"},
    {"jslint.undeclared", "var k; for (k in o) ; let z; ({ a: z, ...k } = o); (function (f) { f = 1; }());", ""},
    {"jshint.with", "with (o) { a = 1; }", "1:1"},
    {"jshint.with", "var w = o.with;", ""},
    {"jslint.with", "function f() { with (o) ; }", "1:16"},
    {"jslint.with", "let x = { with: 1 };", ""},
    {"jshint.evil", "var r = eval('1 + 1');", "1:9"},
    {"jshint.evil", "var r = o.eval('1'), g = evaluate('1');", ""},
    {"jslint.eval", "var f = new Function('a', 'return a');", "1:13"},
    {"jslint.eval", "var f = new Func('a');", ""},
    {"jshint.unused", "function f(a, b, c) { return a; }", "1:15"},
    {"jshint.unused", "function f(a, b) { return b; } g(function (x) { return arguments; }, (y = 1) => y, (z) => o.z ? z : 0);", ""},
    {"jslint.unused", "x = (a, { b }, c) => b;", "1:16"},
    {"jslint.unused", "x = { m(a) { return { a }; } };", ""},
    {"jshint.shadow", "var e = 1;\nfunction f(e) {}", "2:12"},
    {"jshint.shadow", "function f(e) {} function g(e) { var x; } function h() { var e; try {} catch (e) {} }", ""},
    {"jslint.shadow", "function f(a) {\n  return () => { let a = 2; return a; };\n}", "2:22"},
    {"jslint.shadow", "{ let a; } function f() { let a; return a; } var o = { a: function a() {} };", ""},
    {"jshint.asi", "var a = 1\nvar b = 2;", "1:10"},
    {"jshint.asi", "var a = 1; if (a) { f(); } function g() { return; } do {} while (a)", ""},
    {"jslint.semicolon", "function f() { return 1 }", "1:24"},
    {"jslint.semicolon", "for (;;) { break; } class A { x = 1; }", ""},
    {"jshint.nonew", "new Widget(el);", "1:1"},
    {"jshint.nonew", "var w = new Widget(el); (new Widget(el)).show();", ""},
    {"jslint.new", "if (a) new Thing();", "1:8"},
    {"jslint.new", "throw new Error('x');", ""},
    {"jslint.forin", "for (var k in o) { f(o[k]); }", "1:1"},
    {"jslint.forin", "for (var k in o) { if (!Object.hasOwn(o, k)) continue; f(o[k]); } for (const v of a) f(v);", ""},
    {"jslint.var", "let a = 1; var b = 2;", "1:12"},
    {"jslint.var", "let a = 1; const b = 2; for (let i of a) ;", ""},
    {"jslint.plusplus", "for (let i = 0; i < n; i++) ;", "1:24"},
    {"jslint.plusplus", "for (let i = 0; i < n; i += 1) x = +y + +z;", ""},
    {"no-undef", "function f() {\n  return count + 1;\n}\nf();", "2:10"},
    {"no-undef", "total = 0;", "1:1"},
    {"no-undef", "if (typeof jQuery === 'undefined') document.title = String(window.innerWidth);", ""},
    {"no-undef", "/* global app, lib:writable */ /* eslint-env jquery */ app.go(lib, $);", ""},
    {"no-undef", "f(); function f() { return arguments.length + g(); var g = () => h; let h; }", ""},
    {"no-undef", "class A { m() { return A; } } new A(); try { A.x(); } catch ({ message }) { alert(message); }", ""},
    {"no-undef", "{ let inner = 1; alert(inner); } alert(inner);", "1:40"},
    {"no-undef", "var x = require('x');", "1:9"},
    {"no-undef", "var x = require('x'); process.exit(x(document));", "1:38", true},
    {"no-undef", "module.exports = require('x') + __dirname + Buffer.from('a') + arguments.length;", "", true},
    {"no-undef", "// eslint-disable-next-line no-undef\nmissing();\n/* eslint-disable no-undef */ other(); /* eslint-enable */\nthird();", "4:1"},
    {"no-unused-vars", "var a = 1;\nvar b = 2;\nalert(a);", "2:5"},
    {"no-unused-vars", "function f(a, b) { return a; }\nf();", "1:15"},
    {"no-unused-vars", "function f(a, b) { return b; } f(); try { f(); } catch (e) {}", "1:57"},
    {"no-unused-vars", "var n = 0;\nn++;\nn += 1;\nn = n + 1;", "4:1"},
    {"no-unused-vars", "function loop() { loop(); }", "1:10"},
    {"no-unused-vars", "var ok = 1; alert(ok); let { x, ...rest } = ok; alert(x, rest); f(); function f() {}", ""},
    {"no-unused-vars", "/* exported init */ function init() {} (function named() {})(); var c = class K {}; alert(c);", ""},
    {"no-unused-vars", "var a; // eslint-disable-line no-unused-vars -- kept for later\nvar b; // eslint-disable-line no-undef", "2:5"},
    {"no-unused-vars", "(function (a, b = 1) {})(); function g(n) { for (var i = 0, j = n; ; i++, j--) ; } g();", "1:15"},
    {"no-unused-vars", "(function (b, b) {})(); function g(a, a) { return a; } g();", "1:12"},
    {"no-unused-vars", "function f(a, b = a, ...rest) { return rest; } f();", "1:15"},
    {"no-unused-vars", "var o = { set v(value) {} }; class A { set w(x) {} } alert(o, A);", ""},
    {"no-unused-vars", "function isEmpty(o) { for (var k in o) return false; return true; } isEmpty();", ""},
    {"no-unused-vars", "var i = 0; while (i < 3) i++; for (const k in window) alert(k); alert(i);", ""},
    {"no-const-assign", "const a = 1;\na = 2;", "2:1"},
    {"no-const-assign", "const b = {}; b.x = 1; for (const k of [b]) alert(k);", ""},
    {"no-const-assign", "const c = 0; [c] = [1]; alert(c);", "1:15"},
    {"no-func-assign", "function f() {}\nf = 1;", "2:1"},
    {"no-func-assign", "var g = function h() { h = 1; }; g();", "1:24"},
    {"no-func-assign", "var f = function () {}; f = 2; function g(f) { f = 1; return f; } g();", ""},
    {"no-class-assign", "class A {}\nA = 0;", "2:1"},
    {"no-class-assign", "class B { m() { B = 0; } } new B().m();", "1:17"},
    {"no-class-assign", "let C = class {}; C = 0; class D { m(D) { D = 1; return D; } } new D().m(C);", ""},
    {"no-import-assign", "import a from 'a';\na = 1;", "2:1"},
    {"no-import-assign", "import * as ns from 'ns';\nns.x = 1;", "2:1"},
    {"no-import-assign", "import { b } from 'b';\nb.x = 1; export { b };", ""},
    {"constructor-super", "class A extends B {\n  constructor() {}\n}", "2:3"},
    {"constructor-super", "class A extends B { constructor(a) { if (a) super(); } }", "1:21"},
    {"constructor-super", "class A extends null { constructor() { super(); } }", "1:40"},
    {"constructor-super", "class A extends B { constructor(a) { if (a) { super(1); } else { super(2); } } }", ""},
    {"constructor-super", "class A extends B { constructor(a) { if (!a) return {}; super(); } } class C { constructor() {} }", ""},
    {"no-this-before-super", "class A extends B {\n  constructor() {\n    this.a = 1;\n    super();\n  }\n}", "3:5"},
    {"no-this-before-super", "class A extends B { constructor() { super(this.x); } }", "1:43"},
    {"no-this-before-super", "class A extends B { constructor() { super(); this.a = () => this; } } class C { constructor() { this.c = 1; } }", ""},
    {"no-dupe-else-if", "if (a) f();\nelse if (b) g();\nelse if (a) h();", "3:10"},
    {"no-dupe-else-if", "if (a || b) f(); else if (a) g();", "1:27"},
    {"no-dupe-else-if", "if (a && b) f(); else if (a) g(); else if (b) h();", ""},
    {"no-dupe-else-if", "if (a) f(); else if (b && a) g();", "1:22"},
    {"no-constant-binary-expression", "x = a + b ?? c;", "1:5"},
    {"no-constant-binary-expression", "if (x === []) f();", "1:11"},
    {"no-constant-binary-expression", "if (!foo == null) f();", "1:5"},
    {"no-constant-binary-expression", "x = a ?? b; y = a || {}; if (z === null || w == undefined) f();", ""},
    {"no-constant-binary-expression", "if (typeof /./ != 'function' && x) f();", "1:5"},
    {"no-constant-binary-expression", "if ((p = new RegExp(s)) && p.test(t)) f();", "1:6"},
    {"no-constant-binary-expression", "if (x === new Set()) f(); function g(Set) { return x === new Set(); }", "1:11"},
};

}  // namespace

TEST(JsLint, EachRuleFindsItsMistakeAndLetsCorrectCodePass)
{
    for (const LintCase& c : LintCases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.code);
        JsOptions options;
        options.goal = Goal::Auto;
        options.commonJs = c.commonJs;
        options.jshint = std::string_view(c.rule).substr(0, 7) == "jshint.";
        options.jslint = std::string_view(c.rule).substr(0, 7) == "jslint.";
        // A habit's own verdict: with JavaScript Lint on, a fault both name is said by its rule.
        options.lint = !options.jshint && !options.jslint;
        std::string found;
        for (const JsMessage& m : checkScript(c.code, options)) {
            EXPECT_FALSE(m.error) << m.text;
            if (m.rule == std::string("js.") + c.rule && found.empty()) {
                found = std::to_string(m.line) + ":" + std::to_string(m.column);
                EXPECT_TRUE(m.lint);
                EXPECT_NE(m.text.find(std::string("(") + c.rule + ")"), std::string::npos) << "the text names its rule";
            }
        }
        EXPECT_EQ(found, c.at);
    }
}

// Every rule of the table has cases of both kinds, and every case names a rule of the table.
TEST(JsLint, EveryRuleOfTheTableHasCases)
{
    std::set<std::string> invalid, valid, rules;
    for (const LintCase& c : LintCases) {
        (*c.at ? invalid : valid).insert(c.rule);
        EXPECT_GE(lintRuleRow(c.rule), 3) << c.rule;
    }
    for (int row = 3; row < lintRuleCount(); ++row) {
        EXPECT_TRUE(invalid.count(lintRule(row).id)) << lintRule(row).id;
        EXPECT_TRUE(valid.count(lintRule(row).id)) << lintRule(row).id;
        EXPECT_TRUE(rules.insert(std::to_string(lintRule(row).messageId)).second) << "message ids are the rows'";
    }
}

// Without the lint, or with an error, only the errors.
TEST(JsLint, NoLintMessagesWithoutTheGroupOrBesideAnError)
{
    JsOptions options;
    options.lint = false;
    EXPECT_EQ(jsMessages(checkScript("x = { a: 1, a: 2 };", options)), "");
    options.lint = true;
    EXPECT_EQ(jsMessages(checkScript("x = { a: 1, a: 2 }; let b; let b;", options)), "1:32 js.early.redeclaration\n");
}

// ---- input no reader finishes ----

// Nesting is refused with one clear message, never by exhausting the stack; large generated input
// is checked in linear time (the bound is a hang guard, far above the need).
TEST(JsLimits, DeepNestingAndLargeInputEndWithAnAnswer)
{
    const struct {
        std::string text;
        const char* rule;
    } cases[] = {
        {std::string(100000, '(') + "1" + std::string(100000, ')'), "js.syntax.nesting"},
        {std::string(100000, '[') + std::string(100000, ']'), "js.syntax.nesting"},
        {"x = " + std::string(100000, '!') + "y;", "js.syntax.nesting"},
        {std::string(50000, '{'), "js.syntax.nesting"},
        {"x = /" + std::string(100000, '(') + "/;", "js.early.regexp"},
        {"a" + std::string(1, '\0') + "b", "js.syntax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        auto run = std::async(std::launch::async, [&] { return checkScript(c.text, JsOptions{}); });
        ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const std::vector<JsMessage> found = run.get();
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.back().rule, c.rule);
    }
    // A long chain of operators and members, one megabyte on a line, and a large bundle.
    std::string chain = "var a = {}; console.log(a";
    for (int i = 0; i < 100000; ++i)
        chain += i % 2 ? " + a" : ".b";
    chain += ");";
    std::string bundle;
    while (bundle.size() < (size_t{8} << 20))
        bundle += "window.f" + std::to_string(bundle.size()) + " = function (a, b) { if (a < b) { return [a, b].map(x => x * 2); } return {a, b}; };\n";
    for (const std::string* text : {&chain, &bundle}) {
        auto run = std::async(std::launch::async, [&] { return checkScript(*text, JsOptions{}); });
        ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready);
        EXPECT_EQ(jsMessages(run.get()), "");
    }
}
