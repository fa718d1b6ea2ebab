// The checks of the likely-mistake rules that need no scopes: each a function of one node, named
// after its rule, run by the walk for every node (QxeJsLintRules.cpp's table names them).
#include "QxeJsLintChecks.h"

#include "QxeJsKeywords.h"
#include "QxeJsRegExp.h"
#include "QxeText.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

namespace qxe::js {

namespace {

// Lets pieces of source be compared whatever their layout: "a . b" and "a.b" give the same text.
std::u16string squeezed(std::u16string_view s)
{
    std::u16string out;
    for (char16_t c : s)
        if (!isJsSpace(c) && !isLineBreak(c))
            out.push_back(c);
    return out;
}

// Whether the text between two offsets holds anything but spaces (a comment).
bool holdsComment(const Lint& lint, uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to && i < lint.src.size(); ++i)
        if (!isJsSpace(lint.src[i]) && !isLineBreak(lint.src[i]))
            return true;
    return false;
}

// Duplicate names among properties or class members: a getter beside a setter is fine.
template <typename KeyOf>
void duplicateNames(Lint& lint, const Node* first, KeyOf keyOf)
{
    std::map<std::string, int> seen;  // 1 a value, 2 a getter, 4 a setter
    for (const Node* p = first; p; p = p->next) {
        const std::string key = keyOf(p);
        if (key.empty())
            continue;
        const int kind = (p->flags & FlGetter) ? 2 : (p->flags & FlSetter) ? 4 : 1;
        int& have = seen[key];
        // An earlier entry clashes when either side is a plain value or both are the same
        // accessor. A getter then a setter gives have 2 and kind 4, which passes; a value of that
        // name after them is reported.
        if (have && (kind == 1 || (have & 1) || (have & kind)))
            lint.report(p->a, key.front() == '\x01' ? key.substr(1) : key);
        have |= kind;
    }
}

bool isNaN(const Lint& lint, const Node* n)
{
    n = unparen(n);
    if (lint.isName(n, u"NaN"))
        return true;
    // Number.NaN is recognised only when written with a dot.
    return n->kind == K::Member && !(n->flags & FlComputed) && lint.isName(n->a, u"Number") && lint.name(n->b) == u"NaN";
}

// Whether the expression has one value whatever runs before it; `typeof x` is constant only
// where its truth is asked (it is never empty), not where it is compared.
bool isConstant(const Lint& lint, const Node* n, bool inBoolean, int depth = 0)
{
    // Bounds the recursion. Past the limit the answer is "not constant", which reports nothing.
    if (depth > 64)
        return false;
    n = unparen(n);
    switch (n->kind) {
    // Objects, arrays, functions and classes count because each is truthy whatever it holds, and a
    // fresh one is equal to no other object.
    case K::Num: case K::Str: case K::Bool: case K::Null: case K::Regex: case K::BigInt: case K::Object:
    case K::Array: case K::Function: case K::Class:
        return true;
    // A template is constant only when it has no substitutions.
    case K::Template: return n->b == nullptr;
    case K::Ident: return lint.name(n) == u"undefined";
    case K::Unary:
        if (n->op == Op::Void || (n->op == Op::TypeOf && inBoolean))
            return true;
        if (n->op == Op::Delete || n->op == Op::TypeOf)
            return false;
        // Below a `!` only the operand's truth matters, so `!typeof x` is constant though `-typeof
        // x` is not.
        return isConstant(lint, n->a, n->op == Op::Not, depth + 1);
    case K::Binary:
        return n->op != Op::In && isConstant(lint, n->a, false, depth + 1) && isConstant(lint, n->b, false, depth + 1);
    case K::Logical: return isConstant(lint, n->a, inBoolean, depth + 1) && isConstant(lint, n->b, inBoolean, depth + 1);
    // A plain assignment has the value of its right side; compound ones also depend on the old
    // value of the target.
    case K::Assign: return n->op == Op::Assign && isConstant(lint, n->b, inBoolean, depth + 1);
    // A comma expression has the value of its last part, so the earlier ones are not looked at.
    case K::Sequence: {
        const Node* last = n->a;
        while (last->next)
            last = last->next;
        return isConstant(lint, last, inBoolean, depth + 1);
    }
    default: return false;
    }
}

// Null for other kinds of node and also for a `for` without a test, so callers must check the
// result before using it.
const Node* testOf(const Node* n)
{
    switch (n->kind) {
    case K::If: case K::While: case K::DoWhile: case K::Conditional: return n->a;
    case K::For: return n->b;
    default: return nullptr;
    }
}

bool sameReference(const Lint& lint, const Node* a, const Node* b)
{
    a = unparen(a);
    b = unparen(b);
    if (a->kind == K::Ident && b->kind == K::Ident)
        return a->atom == b->atom;
    if (a->kind == K::Member && b->kind == K::Member && !(a->flags & FlOptional) && !(b->flags & FlOptional)) {
        // Only a's key needs looking at, since the texts must match as well. `a[0]` can equal
        // `a[0]`, but `a[i]` is passed over, as its key is an expression.
        const bool literalKeys = !(a->flags & FlComputed) || (a->b->kind == K::Str || a->b->kind == K::Num);
        // A call in the chain may give another object each time.
        const std::u16string written = squeezed(lint.text(a));
        return literalKeys && written.find('(') == std::u16string::npos && written == squeezed(lint.text(b)) &&
               (a->a->kind == K::Ident || a->a->kind == K::Member || a->a->kind == K::This);
    }
    return false;
}

}  // namespace

void checkNoDupeKeys(Lint& lint, const Node* n)
{
    if (n->kind != K::Object)
        return;
    duplicateNames(lint, n->a, [&](const Node* p) -> std::string {
        if (p->kind != K::Property)
            return {};
        const std::string k = keyName(lint, p);
        // `__proto__: v` sets the prototype and makes no property, so it gets no name here. The
        // shorthand and method forms do make an ordinary property and are counted.
        return k == "__proto__" && !(p->flags & (FlShorthand | FlMethod)) ? std::string() : k;
    });
}

void checkNoDupeClassMembers(Lint& lint, const Node* n)
{
    if (n->kind != K::ClassBody)
        return;
    duplicateNames(lint, n->a, [&](const Node* m) -> std::string {
        if (m->kind != K::Method && m->kind != K::Field)
            return {};
        const std::string k = keyName(lint, m);
        if (k.empty())
            return k;
        // Static and instance members may share a name. The leading \x01 keeps a static x apart
        // from an instance member whose quoted key is "static x"; duplicateNames strips it before
        // reporting.
        return (m->flags & FlStatic) ? "\x01static " + k : k;
    });
}

void checkNoDuplicateCase(Lint& lint, const Node* n)
{
    if (n->kind != K::Switch)
        return;
    std::set<std::u16string> seen;
    // Tests are compared by their text without spaces, so `case a+b` repeats `case a + b`. The
    // default clause has no test and is passed over. The later of two equal cases is the one
    // reported.
    for (const Node* c = n->b; c; c = c->next)
        if (c->a && !seen.insert(squeezed(lint.text(c->a))).second)
            lint.report(c->a, utf8Of(lint.text(c->a)));
}

void checkNoDupeArgs(Lint& lint, const Node* n)
{
    // Arrow functions are left out because the language itself refuses repeated parameter names
    // there.
    if (n->kind != K::Function || (n->flags & FlArrow))
        return;
    std::set<uint32_t> seen;
    for (const Node* p = n->b; p; p = p->next)
        if (p->kind == K::Ident && !seen.insert(p->atom).second)
            lint.report(p, utf8Of(lint.name(p)));
}

void checkNoEmpty(Lint& lint, const Node* n)
{
    const Node* parent = lint.parent();
    // An empty function body is accepted, as is a block with a comment in it. The range starts
    // after the opening brace and stops before the closing one, or the braces would count as
    // content.
    if (n->kind == K::Block && !n->a && !(parent && parent->kind == K::Function) && !holdsComment(lint, n->start + 1, n->end - 1))
        lint.report(n, "block");
    if (n->kind == K::Switch && !n->b)
        lint.report(n, "switch");
}

void checkNoEmptyPattern(Lint& lint, const Node* n)
{
    // Such a pattern binds nothing: `let {} = x` declares no name.
    if ((n->kind == K::ObjectPattern || n->kind == K::ArrayPattern) && !n->a)
        lint.report(n, n->kind == K::ObjectPattern ? "object" : "array");
}

void checkNoSparseArrays(Lint& lint, const Node* n)
{
    if (n->kind != K::Array)
        return;
    for (const Node* e = n->a; e; e = e->next)
        if (e->kind == K::Hole) {
            // One finding for the whole array, however many holes it has.
            lint.report(n);
            return;
        }
}

void checkNoCompareNegZero(Lint& lint, const Node* n)
{
    if (n->kind != K::Binary || !isComparison(n->op))
        return;
    for (const Node* side : {n->a, n->b}) {
        const Node* s = unparen(side);
        // The literal -0 is parsed as a minus applied to the number 0. Comparing with it tells
        // nothing about the sign, since 0 === -0 is true.
        if (s->kind == K::Unary && s->op == Op::Minus && s->a->kind == K::Num && s->a->number == 0) {
            lint.report(n, utf8Of(lint.text(n)));
            // Stops at the first side, so `-0 == -0` is reported once.
            return;
        }
    }
}

void checkUseIsNaN(Lint& lint, const Node* n)
{
    // NaN is equal to nothing, itself included, so a comparison with it has a fixed result, a
    // switch on it matches no case and a case of NaN is never taken.
    if (n->kind == K::Binary && isComparison(n->op) && (isNaN(lint, n->a) || isNaN(lint, n->b)))
        lint.report(n, "a comparison");
    else if (n->kind == K::Switch && isNaN(lint, n->a))
        lint.report(n->a, "a switch");
    else if (n->kind == K::Case && n->a && isNaN(lint, n->a))
        lint.report(n->a, "a case");
}

void checkValidTypeof(Lint& lint, const Node* n)
{
    if (n->kind != K::Binary || !(n->op == Op::Eq || n->op == Op::Ne || n->op == Op::StrictEq || n->op == Op::StrictNe))
        return;
    static const std::set<std::u16string> valid{u"undefined", u"object", u"boolean", u"number", u"string",
                                                u"function", u"symbol", u"bigint"};
    // Both orders are tried below, so `"strng" == typeof x` is caught as well. An operand that is
    // neither a string literal nor undefined is left alone, its value being unknown here.
    const Node* a = unparen(n->a);
    const Node* b = unparen(n->b);
    // The value undefined is never a result either: typeof gives the string.
    for (auto [t, other] : {std::pair{a, b}, std::pair{b, a}})
        if (t->kind == K::Unary && t->op == Op::TypeOf &&
            ((other->kind == K::Str && !valid.count(lint.name(other))) || lint.isName(other, u"undefined")))
            lint.report(other, other->kind == K::Str ? "\"" + utf8Of(lint.name(other)) + "\""
                                                     : std::string("undefined (not the string \"undefined\")"));
}

void checkNoUnsafeNegation(Lint& lint, const Node* n)
{
    // `!a in b` means `(!a) in b`. The left side is deliberately not unwrapped: written with its
    // own parentheses it is a Paren node and passes as meant.
    if (n->kind == K::Binary && (n->op == Op::In || n->op == Op::InstanceOf) && n->a->kind == K::Unary && n->a->op == Op::Not)
        lint.report(n, n->op == Op::In ? "in" : "instanceof");
}

void checkNoCondAssign(Lint& lint, const Node* n)
{
    // if, while and for give the test parentheses of their own, so one more pair says the assignment
    // is meant; a conditional's test needs two.
    const Node* test = testOf(n);
    // Thus `(a = b) ? x : y` is reported, while `((a = b)) ? x : y` still has a Paren left and
    // passes. So does `if ((a = b))`, where nothing is removed.
    if (test && n->kind == K::Conditional && test->kind == K::Paren)
        test = test->a;
    if (test && test->kind == K::Assign)
        lint.report(test);
}

void checkNoConstantCondition(Lint& lint, const Node* n)
{
    const Node* test = testOf(n);
    if (!test)
        return;
    // `while (true)` is accepted as the usual endless loop. `while (1)`, `do … while (true)` and a
    // `for` with a constant test still go on to the check below.
    if (n->kind == K::While && unparen(test)->kind == K::Bool && unparen(test)->number == 1)
        return;
    if (isConstant(lint, test, true))
        lint.report(test);
}

void checkNoSelfAssign(Lint& lint, const Node* n)
{
    // Only operators that can store the right side unchanged count: `a = a` and `a ||= a` do
    // nothing, but `a += a` changes the value.
    if (n->kind != K::Assign || !(n->op == Op::Assign || n->op == Op::LogAndAssign || n->op == Op::LogOrAssign ||
                                  n->op == Op::CoalesceAssign))
        return;
    // Array destructuring is compared place by place up to the end of the shorter list: in `[a, b]
    // = [c, b]` the first pair differs and the second is reported.
    if (n->a->kind == K::ArrayPattern && unparen(n->b)->kind == K::Array) {
        const Node* r = unparen(n->b)->a;
        for (const Node* l = n->a->a; l && r; l = l->next, r = r->next)
            if (l->kind != K::Hole && r->kind != K::Hole && l->kind != K::Rest && r->kind != K::Spread && sameReference(lint, l, r))
                lint.report(r, utf8Of(lint.text(r)));
        return;
    }
    if (sameReference(lint, n->a, n->b))
        lint.report(n->b, utf8Of(lint.text(n->b)));
}

void checkForDirection(Lint& lint, const Node* n)
{
    if (n->kind != K::For || !n->b || !n->c)
        return;
    const Node* test = unparen(n->b);
    if (test->kind != K::Binary || !(test->op == Op::Lt || test->op == Op::Le || test->op == Op::Gt || test->op == Op::Ge))
        return;
    // When both sides are names, as in `i < n`, the left one is taken as the counter.
    const bool counterLeft = test->a->kind == K::Ident;
    const Node* counter = counterLeft ? test->a : test->b;
    if (counter->kind != K::Ident)
        return;
    // The direction that brings the loop to its end: up for < and <=, down for > and >=. With the
    // counter on the right it is turned round, so `10 > i` gives -1 and then 1.
    int wanted = (test->op == Op::Lt || test->op == Op::Le) ? 1 : -1;
    if (!counterLeft)
        wanted = -wanted;
    const Node* update = unparen(n->c);
    int step = 0;
    if (update->kind == K::Update && update->a->kind == K::Ident && update->a->atom == counter->atom) {
        step = update->op == Op::Inc ? 1 : -1;
    } else if (update->kind == K::Assign && update->a->kind == K::Ident && update->a->atom == counter->atom &&
               (update->op == Op::AddAssign || update->op == Op::SubAssign)) {
        // Only a literal amount has a known sign; for anything else the check gives up. In `i -=
        // -1`, v is -1 and so is step, and the subtraction turns it into 1.
        const Node* by = unparen(update->b);
        double v = 0;
        if (by->kind == K::Num)
            v = by->number;
        else if (by->kind == K::Unary && by->op == Op::Minus && by->a->kind == K::Num)
            v = -by->a->number;
        else
            return;
        step = v > 0 ? 1 : v < 0 ? -1 : 0;
        if (update->op == Op::SubAssign)
            step = -step;
    }
    // A step of 0 means that the update leaves the counter alone or adds zero, and is not
    // reported. `for (i = 0; i < 10; i--)` has wanted 1 and step -1, so it is.
    if (step && step != wanted)
        lint.report(n->c);
}

void checkNoUnreachable(Lint& lint, const Node* n)
{
    const Node* first = nullptr;
    if (n->kind == K::Program || n->kind == K::Block || n->kind == K::StaticBlock)
        first = n->a;
    else if (n->kind == K::Case)
        first = n->b;
    bool dead = false;
    for (const Node* s = first; s; s = s->next) {
        // Function declarations and `var` without a value take effect before the code runs, and an
        // empty statement does nothing, so they may stand after a return.
        const bool hoisted = (s->kind == K::Function) ||
                             (s->kind == K::VarDecl && !(s->flags & (FlLet | FlConst)) && [s] {
                                 for (const Node* d = s->a; d; d = d->next)
                                     if (d->b)
                                         return false;
                                 return true;
                             }()) || s->kind == K::Empty;
        // Only the first dead statement of a list is reported; one finding stands for the rest.
        if (dead && !hoisted) {
            lint.report(s);
            return;
        }
        // Set after the test above, so the return or throw itself is not taken for dead code.
        dead = dead || terminates(s);
    }
}

void checkNoFallthrough(Lint& lint, const Node* n)
{
    if (n->kind != K::Switch)
        return;
    // The last case has nothing to fall into, so the loop stops before it.
    for (const Node* c = n->b; c && c->next; c = c->next) {
        const Node* last = c;  // an empty case ends where its test does
        for (const Node* s = c->b; s; s = s->next)
            last = s;
        bool ends = false;
        for (const Node* s = c->b; s && !ends; s = s->next)
            ends = terminates(s);
        if (ends)
            continue;
        // A comment saying so makes the fall through meant. An empty case falls through as meant
        // when the next case stands on the next line.
        std::u16string between(lint.src.substr(last->end, c->next->start - last->end));
        // `case 1:` directly above `case 2:` has one line feed between them and passes. A blank
        // line makes two, and then the case needs a comment like any other.
        if (!c->b && std::count(between.begin(), between.end(), u'\n') < 2)
            continue;
        for (char16_t& ch : between)
            ch = lowerAscii(ch);
        // Matches "falls through", "fall-through" and "FALLTHROUGH" alike, since the text was put
        // in lower case and anything may stand between the two words.
        const size_t falls = between.find(u"fall");
        if (falls != std::u16string::npos && between.find(u"through", falls) != std::u16string::npos)
            continue;
        lint.report(c->next, (c->next->flags & FlDefault) ? "default" : "case");
    }
}

namespace {

// The digits of a decimal literal as written (no separators, no leading or trailing zeros) and its
// exponent, so that "1.50e2" and "150" are the same.
std::pair<std::string, long> decimalDigits(std::u16string_view raw)
{
    std::string digits;
    long exponent = 0;
    bool fraction = false;
    size_t i = 0;
    for (; i < raw.size() && raw[i] != 'e' && raw[i] != 'E'; ++i) {
        if (raw[i] == '.') {
            fraction = true;
        } else if (raw[i] >= '0' && raw[i] <= '9') {
            digits.push_back(static_cast<char>(raw[i]));
            // Each digit after the point lowers the power of ten that the last digit stands for.
            if (fraction)
                --exponent;
        }
    }
    if (i < raw.size())
        exponent += std::strtol(std::string(raw.begin() + static_cast<long>(i) + 1, raw.end()).c_str(), nullptr, 10);
    const size_t lead = digits.find_first_not_of('0');
    // Zero has one form however it is written, so 0.00 and 0e5 agree.
    if (lead == std::string::npos)
        return {"0", 0};
    digits.erase(0, lead);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // The exponent returned is that of the first digit. "1.50e2" gives digits 150 and exponent 0,
    // then 15 and 1, and so 1 + 2 - 1 = 2; "150" comes to 15 and 2 as well.
    return {digits, exponent + static_cast<long>(digits.size()) - 1};
}

}  // namespace

void checkNoLossOfPrecision(Lint& lint, const Node* n)
{
    if (n->kind != K::Num)
        return;
    std::u16string raw;
    for (char16_t c : lint.text(n))
        if (c != '_')
            raw.push_back(c);
    const bool radix = raw.size() > 2 && raw[0] == '0' && std::u16string_view(u"xXoObB").find(raw[1]) != std::u16string::npos;
    if (radix) {
        // Exact when the bits from the highest set one to the lowest set one fit a double's 53.
        const int bitsPerDigit = (raw[1] | 0x20) == 'x' ? 4 : (raw[1] | 0x20) == 'o' ? 3 : 1;
        int64_t position = 0, highest = -1, lowest = -1;
        // Goes from the last digit to the first, with position the bit number of the digit's
        // lowest bit; the index stops at 2 to leave out the prefix.
        for (size_t i = raw.size(); i-- > 2; position += bitsPerDigit) {
            const int digit = hexDigit(raw[i]);
            for (int bit = 0; bit < bitsPerDigit; ++bit)
                if (digit & (1 << bit)) {
                    highest = position + bit;
                    if (lowest < 0)
                        lowest = position + bit;
                }
        }
        // 0x20000000000001 has bits 53 and 0 set, a distance of 53, and is reported.
        // 0x20000000000002 has 53 and 1, a distance of 52, and fits. A bit above 1023 is beyond a
        // double's range.
        if (highest >= 0 && (highest - lowest >= 53 || highest > 1023))
            lint.report(n, utf8Of(lint.text(n)));
        return;
    }
    if (raw.size() > 1 && raw[0] == '0' && raw[1] >= '0' && raw[1] <= '9')
        return;  // legacy octal
    const auto [digits, exponent] = decimalDigits(raw);
    // Infinity minus itself is NaN, so the subtraction picks out literals too large for a double,
    // such as 1e999. A written zero is exact and ends here.
    if (digits == "0" || !(n->number - n->number == 0)) {
        if (!(n->number - n->number == 0))
            lint.report(n, utf8Of(lint.text(n)));
        return;
    }
    char buffer[1100];
    // Prints the stored value with as many significant digits as were written and compares.
    // 9007199254740993 comes back as 9007199254740992 and is reported, while 0.1 is printed with
    // one digit and agrees. The limit of 1000 digits keeps the output within the buffer.
    std::snprintf(buffer, sizeof buffer, "%.*e", static_cast<int>(std::min<size_t>(digits.size(), 1000)) - 1, n->number);
    const auto [printed, printedExponent] = decimalDigits(std::u16string(buffer, buffer + std::char_traits<char>::length(buffer)));
    if (printed != digits || printedExponent != exponent)
        lint.report(n, utf8Of(lint.text(n)));
}

namespace {

// The getter or setter whose body holds the node: its Property or Method, or null.
const Node* enclosingAccessor(const Lint& lint, uint16_t flag)
{
    // The nearest function decides, as a return belongs to it alone. An arrow function or a plain
    // one nested in an accessor therefore gives null.
    for (size_t i = lint.ancestors.size(); i-- > 0;) {
        const Node* a = lint.ancestors[i];
        if (a->kind == K::Function) {
            if (a->flags & FlArrow)
                return nullptr;
            const Node* owner = i > 0 ? lint.ancestors[i - 1] : nullptr;
            return owner && (owner->kind == K::Property || owner->kind == K::Method) && (owner->flags & flag) ? owner : nullptr;
        }
        if (a->kind == K::Class)
            return nullptr;
    }
    return nullptr;
}

}  // namespace

void checkGetterReturn(Lint& lint, const Node* n)
{
    // n->b is the accessor's function and n->b->c its body; without both there is nothing to
    // judge.
    if ((n->kind != K::Property && n->kind != K::Method) || !(n->flags & FlGetter) || !n->b || !n->b->c)
        return;
    // `get a() { if (x) return 1; }` is reported, because an `if` without an else does not return
    // on both ways.
    if (!returnsValue(n->b->c))
        lint.report(n->a, keyName(lint, n));
}

void checkNoSetterReturn(Lint& lint, const Node* n)
{
    // A bare return is fine in a setter, as it only ends it early.
    if (n->kind == K::Return && n->a && enclosingAccessor(lint, FlSetter))
        lint.report(n);
}

void checkNoUnsafeFinally(Lint& lint, const Node* n)
{
    if (n->kind != K::Return && n->kind != K::Throw && n->kind != K::Break && n->kind != K::Continue)
        return;
    // Walks outward until the jump's target or a finally block is met. Whichever comes first
    // decides: a target inside the finally block keeps the jump within it, while a jump out
    // discards a pending exception or return value.
    for (size_t i = lint.ancestors.size(); i-- > 0;) {
        const Node* a = lint.ancestors[i];
        if (a->kind == K::Function || a->kind == K::Class)
            return;
        const bool loop = a->kind == K::For || a->kind == K::ForIn || a->kind == K::ForOf || a->kind == K::While ||
                          a->kind == K::DoWhile;
        // An unlabelled break ends at the nearest loop or switch, an unlabelled continue only at a
        // loop. The node's a is the label of these two, but the value of a return or throw.
        if (!n->a && ((n->kind == K::Break && (loop || a->kind == K::Switch)) || (n->kind == K::Continue && loop)))
            return;
        if (n->a && (n->kind == K::Break || n->kind == K::Continue) && a->kind == K::Labeled && a->a->atom == n->a->atom)
            return;
        // The ancestor is a finally block when the one above it is a Try holding it as c; the try
        // block and the catch do not stop the walk.
        if (i > 0 && lint.ancestors[i - 1]->kind == K::Try && lint.ancestors[i - 1]->c == a) {
            lint.report(n, n->kind == K::Return ? "return" : n->kind == K::Throw ? "throw" : n->kind == K::Break ? "break" : "continue");
            return;
        }
    }
}

void checkNoAsyncPromiseExecutor(Lint& lint, const Node* n)
{
    // An error thrown in an async executor rejects the executor's own promise, which nobody sees,
    // and the new Promise stays pending.
    if (n->kind == K::New && lint.isName(n->a, u"Promise") && n->b && unparen(n->b)->kind == K::Function &&
        (unparen(n->b)->flags & FlAsync))
        lint.report(n->b);
}

void checkNoInvalidRegexp(Lint& lint, const Node* n)
{
    // Only a pattern given as a string literal can be checked. The same holds for the flags: when
    // they are an expression the check gives up, because u and v change what a pattern may
    // contain.
    if ((n->kind != K::New && n->kind != K::Call) || !lint.isName(n->a, u"RegExp") || !n->b || n->b->kind != K::Str)
        return;
    std::u16string flags;
    if (n->b->next) {
        if (n->b->next->kind != K::Str)
            return;
        flags = lint.name(n->b->next);
        // A flag must be known and must not occur again further on, so "gg" fails at its first
        // letter.
        for (size_t i = 0; i < flags.size(); ++i)
            if (std::u16string_view(u"dgimsuyv").find(flags[i]) == std::u16string_view::npos ||
                flags.find(flags[i], i + 1) != std::u16string::npos) {
                lint.report(n->b->next, "Invalid flags supplied to RegExp constructor '" + utf8Of(flags) + "'");
                return;
            }
        if (flags.find('u') != std::u16string::npos && flags.find('v') != std::u16string::npos) {
            lint.report(n->b->next, "The \"u\" and \"v\" flags may not be given together");
            return;
        }
    }
    const RegExpFault fault = checkRegExpPattern(lint.name(n->b), flags);
    // The comparison counts as 1 or 0, so that a closing full stop is cut from the fault's text
    // and nothing else is.
    if (fault.found)
        lint.report(n->b, fault.text.substr(0, fault.text.size() - (!fault.text.empty() && fault.text.back() == '.')));
}

void checkNoObjCalls(Lint& lint, const Node* n)
{
    if (n->kind != K::Call && n->kind != K::New)
        return;
    // These are plain objects and not functions, so calling them or using them with `new` throws a
    // TypeError.
    for (std::u16string_view name : {u"Math", u"JSON", u"Reflect", u"Atomics", u"Intl"})
        if (lint.isName(n->a, name)) {
            lint.report(n, utf8Of(name));
            return;
        }
}

}  // namespace qxe::js
