// Math functions (calc() and its kin): their syntax, and the type of quantity each gives.
#include "QxeCssGrammar.h"

#include <algorithm>
#include <array>

namespace qxe::css {

namespace {

// Units are spelled in lower case because unitType lowers the text it looks up. The table is
// binary searched by byte order, so a new unit has to go in its sorted place or lookups can miss
// it and its neighbours.
struct UnitName {
    std::string_view unit;
    BaseType type;
};
// Sorted by unit.
const UnitName Units[] = {
    {"cap", BaseType::Length},   {"ch", BaseType::Length},    {"cm", BaseType::Length},
    {"cqb", BaseType::Length},   {"cqh", BaseType::Length},   {"cqi", BaseType::Length},
    {"cqmax", BaseType::Length}, {"cqmin", BaseType::Length}, {"cqw", BaseType::Length},
    {"deg", BaseType::Angle},    {"dpcm", BaseType::Resolution}, {"dpi", BaseType::Resolution},
    {"dppx", BaseType::Resolution}, {"dvb", BaseType::Length}, {"dvh", BaseType::Length},
    {"dvi", BaseType::Length},   {"dvmax", BaseType::Length}, {"dvmin", BaseType::Length},
    {"dvw", BaseType::Length},   {"em", BaseType::Length},    {"ex", BaseType::Length},
    {"fr", BaseType::Flex},      {"grad", BaseType::Angle},   {"hz", BaseType::Frequency},
    {"ic", BaseType::Length},    {"in", BaseType::Length},    {"khz", BaseType::Frequency},
    {"lh", BaseType::Length},    {"lvb", BaseType::Length},   {"lvh", BaseType::Length},
    {"lvi", BaseType::Length},   {"lvmax", BaseType::Length}, {"lvmin", BaseType::Length},
    {"lvw", BaseType::Length},   {"mm", BaseType::Length},    {"ms", BaseType::Time},
    {"pc", BaseType::Length},    {"pt", BaseType::Length},    {"px", BaseType::Length},
    {"q", BaseType::Length},     {"rad", BaseType::Angle},    {"rcap", BaseType::Length},
    {"rch", BaseType::Length},   {"rem", BaseType::Length},   {"rex", BaseType::Length},
    {"ric", BaseType::Length},   {"rlh", BaseType::Length},   {"s", BaseType::Time},
    {"svb", BaseType::Length},   {"svh", BaseType::Length},   {"svi", BaseType::Length},
    {"svmax", BaseType::Length}, {"svmin", BaseType::Length}, {"svw", BaseType::Length},
    {"turn", BaseType::Angle},   {"vb", BaseType::Length},    {"vh", BaseType::Length},
    {"vi", BaseType::Length},    {"vmax", BaseType::Length},  {"vmin", BaseType::Length},
    {"vw", BaseType::Length},    {"x", BaseType::Resolution},
};

// What a math function takes and gives.
enum class Shape : uint8_t { Same, SameList, Clamp, Round, Pair, Trig, InverseTrig, Atan2, NumberList, Sign, Progress, TreeCount };
// minArgs and maxArgs count every argument between the commas, including a rounding strategy or a
// clamp() "none" that yields no type. A maxArgs of 255 is worded as "or more" in the message.
struct MathFunction {
    std::string_view name;
    Shape shape;
    uint8_t minArgs, maxArgs;
};
// Sorted by name.
const MathFunction MathFunctions[] = {
    {"abs", Shape::Same, 1, 1},        {"acos", Shape::InverseTrig, 1, 1}, {"asin", Shape::InverseTrig, 1, 1},
    {"atan", Shape::InverseTrig, 1, 1}, {"atan2", Shape::Atan2, 2, 2},     {"calc", Shape::Same, 1, 1},
    {"clamp", Shape::Clamp, 3, 3},     {"cos", Shape::Trig, 1, 1},         {"exp", Shape::NumberList, 1, 1},
    {"hypot", Shape::SameList, 1, 255}, {"log", Shape::NumberList, 1, 2},  {"max", Shape::SameList, 1, 255},
    {"min", Shape::SameList, 1, 255},  {"mod", Shape::Pair, 2, 2},         {"pow", Shape::NumberList, 2, 2},
    {"progress", Shape::Progress, 3, 3}, {"rem", Shape::Pair, 2, 2},       {"round", Shape::Round, 1, 3},
    {"sibling-count", Shape::TreeCount, 0, 0}, {"sibling-index", Shape::TreeCount, 0, 0},
    {"sign", Shape::Sign, 1, 1},       {"sin", Shape::Trig, 1, 1},         {"sqrt", Shape::NumberList, 1, 1},
    {"tan", Shape::Trig, 1, 1},
};

// The name must already be in lower case. lower_bound only finds where the name would stand, hence
// the equality test: "cal" lands on "calc" and is turned down.
const MathFunction* findMath(std::string_view lower)
{
    const auto* end = std::end(MathFunctions);
    const auto* it = std::lower_bound(std::begin(MathFunctions), end, lower,
                                      [](const MathFunction& f, std::string_view k) { return f.name < k; });
    return it != end && it->name == lower ? it : nullptr;
}

// Bounds the recursion of MathParser. A bracket costs one level but a nested function costs two,
// one for itself and one for the sum in its argument, so calc() inside calc() runs at depths 0, 2,
// 4 up to 32, which is 17 functions deep.
constexpr int MathDepthLimit = 32;

// Number and Unknown both leave every power at zero, which reads as a plain number. An unknown
// unit therefore has to be caught before this call, as value() does.
MathType ofBase(BaseType b)
{
    MathType t;
    switch (b) {
    case BaseType::Length: t.length = 1; break;
    case BaseType::Angle: t.angle = 1; break;
    case BaseType::Time: t.time = 1; break;
    case BaseType::Frequency: t.frequency = 1; break;
    case BaseType::Resolution: t.resolution = 1; break;
    case BaseType::Flex: t.flex = 1; break;
    case BaseType::Percent: t.percent = 1; break;
    default: break;
    }
    return t;
}

// Puts the powers in one array so that types can be compared as a whole; the flags mixed and
// failed are left out and need their own test. A new base type must be added here, in ofBase, in
// the count of six in pureBase and in the arithmetic of product().
std::array<int, 7> powers(const MathType& t)
{
    return {t.length, t.angle, t.time, t.frequency, t.resolution, t.flex, t.percent};
}
bool isNumber(const MathType& t)
{
    const auto p = powers(t);
    return std::all_of(p.begin(), p.end(), [](int x) { return x == 0; });
}

// The wording for messages. Whatever is not a number or one base type to the first power falls
// through to the last line: 1px * 1px has length 2 and is "a product of units".
const char* typeName(const MathType& t)
{
    if (isNumber(t)) return "a number";
    if (mathTypeIs(t, BaseType::Length, false)) return "a length";
    if (mathTypeIs(t, BaseType::Angle, false)) return "an angle";
    if (mathTypeIs(t, BaseType::Time, false)) return "a time";
    if (mathTypeIs(t, BaseType::Frequency, false)) return "a frequency";
    if (mathTypeIs(t, BaseType::Resolution, false)) return "a resolution";
    if (mathTypeIs(t, BaseType::Flex, false)) return "a flexible length";
    if (mathTypeIs(t, BaseType::Percent, false)) return "a percentage";
    return "a product of units";
}

// A mixed type is excluded because its percentage already counts as part of another base type.
bool isPercent(const MathType& t)
{
    return !t.mixed && powers(t) == powers(ofBase(BaseType::Percent));
}
// Exactly one base type other than the percentage, to the first power.
bool pureBase(const MathType& t)
{
    // One power of 1 and six of 0 rule out every product: 1px * 1px has no 1, 1px * 1s has two,
    // and 1px / 1s has only five zeros.
    const auto p = powers(t);
    return t.percent == 0 && std::count(p.begin(), p.end(), 1) == 1 && std::count(p.begin(), p.end(), 0) == 6;
}

// Two types that may be added: the same, or a percentage and the type it resolves against.
bool addTypes(MathType& a, const MathType& b)
{
    // Folds b into a. Equal powers may be added whatever they are, squares included, and mixed
    // sticks once either side has it: (10px + 5%) + 2px stays a mixed length.
    if (powers(a) == powers(b)) {
        a.mixed = a.mixed || b.mixed;
        return true;
    }
    if (isPercent(b) && pureBase(a)) {
        a.mixed = true;
        return true;
    }
    // The percentage came first, so the other type takes over: 50% + 10px becomes length 1,
    // percent 0, mixed. When the types do not fit, a is left as it was, so the caller can still
    // name it in the message.
    if (isPercent(a) && pureBase(b)) {
        a = b;
        a.mixed = true;
        return true;
    }
    return false;
}

// A recursive descent over token ranges [from, end): function() splits arguments and hands each to
// sum(), which calls product(), which calls value(), which goes back to function() or sum() for
// nested blocks. A failed type is returned at once through every level. product() and value() move
// the caller's position past what they read, while sum() must use up its whole range.
class MathParser {
public:
    MathParser(const std::vector<Token>& t, std::string& reason) : t_(t), reason_(reason) {}

    MathType function(size_t at, int depth)
    {
        const std::string name = lowerAsciiCopy(t_[at].value);
        const MathFunction* f = findMath(name);
        // Clamped so that an opener whose match lies past the list is read up to the last token.
        const size_t close = std::min(t_[at].match, t_.size());
        if (!f || depth > MathDepthLimit)
            return fail(at, depth > MathDepthLimit ? "math functions nested too deeply" : "not a math function");
        // The arguments, split at top-level commas.
        std::vector<std::pair<size_t, size_t>> args;
        size_t from = at + 1;
        // next() jumps over nested blocks, so only this function's own commas split: min(1px,
        // max(2px, 3px)) has two arguments.
        for (size_t i = at + 1; i < close; i = next(i)) {
            if (t_[i].type == TokenType::Comma) {
                args.emplace_back(from, i);
                from = i + 1;
            }
        }
        // The last argument has no comma after it. Empty parentheses thus give one empty argument,
        // not none: calc() passes the count check below and is refused by sum() as an empty
        // expression.
        args.emplace_back(from, close);
        if (f->shape == Shape::TreeCount) {
            // A whole number counted in the document tree; the parentheses stay empty.
            if (args.size() > 1 || skip(from, close) < close)
                return fail(at, name + "() takes no argument");
            return MathType{};
        }
        if (args.size() < f->minArgs || args.size() > f->maxArgs)
            return fail(at, name + "() takes " + std::to_string(f->minArgs) +
                                (f->maxArgs == f->minArgs ? "" : f->maxArgs == 255 ? " or more" : " to " + std::to_string(f->maxArgs)) +
                                " argument" + (f->maxArgs == 1 ? "" : "s") + ", not " + std::to_string(args.size()));
        std::vector<MathType> types;
        size_t first = 0;
        if (f->shape == Shape::Round && args.size() > 0) {
            const size_t s = skip(args[0].first, args[0].second);
            static const std::string_view strategies[] = {"down", "nearest", "to-zero", "up"};
            if (s < args[0].second && t_[s].type == TokenType::Ident &&
                std::binary_search(std::begin(strategies), std::end(strategies), lowerAsciiCopy(t_[s].value))) {
                // Nothing but whitespace may follow the strategy before the comma. The strategy
                // gives no type, so the loop below starts after it: round(up, 7px, 2px) compares
                // only the two lengths.
                if (skip(s + 1, args[0].second) != args[0].second)
                    return fail(s, "a rounding strategy stands alone");
                first = 1;
            }
        }
        for (size_t i = first; i < args.size(); ++i) {
            const size_t s = skip(args[i].first, args[i].second);
            // "none" is taken as the first or last argument of clamp(), never the middle one, and
            // adds no type: clamp(none, 50%, 10px) is judged from 50% and 10px, a mixed length.
            if (f->shape == Shape::Clamp && i != 1 && s < args[i].second && t_[s].type == TokenType::Ident &&
                iequals(t_[s].value, "none") && skip(s + 1, args[i].second) == args[i].second)
                continue;
            MathType x = sum(args[i].first, args[i].second, depth + 1);
            if (x.failed)
                return x;
            types.push_back(x);
        }
        return combine(*f, types, at);
    }

private:
    size_t skip(size_t p, size_t end) const
    {
        while (p < end && t_[p].type == TokenType::Whitespace)
            ++p;
        return p;
    }
    // Steps over one token, or over a whole block when it opens one. The clamp keeps the result at
    // or below the token count, so an unclosed block ends the scan instead of running past the
    // list.
    size_t next(size_t p) const
    {
        const TokenType k = t_[p].type;
        if (k == TokenType::Function || k == TokenType::OpenParen || k == TokenType::OpenSquare || k == TokenType::OpenCurly)
            return std::min(t_[p].match, t_.size() - 1) + 1;
        return p + 1;
    }
    // Only the first reason is kept, so the fault found deepest is not overwritten on the way out.
    // This relies on the reason string being empty when parsing starts.
    MathType fail(size_t at, const std::string& why)
    {
        if (reason_.empty()) {
            reason_ = why;
            where_ = at;
        }
        MathType t;
        t.failed = true;
        return t;
    }

    // Folds the argument types into one with addTypes, then turns it into what the function gives.
    // Functions without a case of their own, such as max() and round(), give the folded type:
    // max(10px, 5%) is a mixed length.
    MathType combine(const MathFunction& f, const std::vector<MathType>& types, size_t at)
    {
        if (types.empty())
            return MathType{};
        MathType t = types[0];
        for (size_t i = 1; i < types.size(); ++i) {
            // These arguments are checked one by one in the switch instead, so pow(2px, 3) is told
            // that it takes numbers rather than that it mixes types.
            if (f.shape == Shape::NumberList) {
                continue;
            }
            if (!addTypes(t, types[i]))
                return fail(at, lowerAsciiCopy(t_[at].value) + "() mixes " + typeName(t) + " with " + typeName(types[i]));
        }
        switch (f.shape) {
        case Shape::Trig:
            if (!isNumber(t) && !mathTypeIs(t, BaseType::Angle, false))
                return fail(at, lowerAsciiCopy(t_[at].value) + "() takes a number or an angle, not " + typeName(t));
            return MathType{};
        case Shape::InverseTrig:
        case Shape::NumberList:
            for (const MathType& x : types)
                if (!isNumber(x))
                    return fail(at, lowerAsciiCopy(t_[at].value) + "() takes numbers, not " + typeName(x));
            return f.shape == Shape::InverseTrig ? ofBase(BaseType::Angle) : MathType{};
        // The two arguments only had to fit each other, which the fold has settled; their type
        // does not reach the result.
        case Shape::Atan2: return ofBase(BaseType::Angle);
        case Shape::Sign:
        case Shape::Progress: return MathType{};
        default: return t;
        }
    }

    MathType sum(size_t from, size_t end, int depth)
    {
        size_t p = skip(from, end);
        // Covers a range that is empty or only whitespace, such as the second argument of max(1px,
        // ).
        if (p >= end)
            return fail(from > 0 ? from - 1 : 0, "an empty expression");
        MathType total;
        bool firstTerm = true;
        while (p < end) {
            size_t q = p;
            MathType term = product(q, end, depth);
            if (term.failed)
                return term;
            // The first term is taken over as it is. A fresh total is a plain number, and adding a
            // length to it would be refused.
            if (firstTerm)
                total = term;
            else if (!addTypes(total, term))
                return fail(p, std::string("adds ") + typeName(term) + " to " + typeName(total));
            firstTerm = false;
            p = q;
            if (p >= end)
                break;
            // + and - between terms stand between spaces.
            const bool spaceBefore = t_[p].type == TokenType::Whitespace;
            p = skip(p, end);
            if (p >= end)
                break;
            if (t_[p].type == TokenType::Delim && (t_[p].delim == '+' || t_[p].delim == '-')) {
                // The space before was noted ahead of the skip, and the token right after the sign
                // must be whitespace too. "1px + 2px" passes; "1px+ 2px" and "1px +(2px)" do not.
                if (!spaceBefore || p + 1 >= end || t_[p + 1].type != TokenType::Whitespace)
                    return fail(p, "a + or - in a math expression needs a space on each side");
                p = skip(p + 1, end);
                if (p >= end)
                    return fail(p - 1, "an operator without a value after it");
                continue;
            }
            // In "1px +2px" the sign belongs to the number token, so no operator stands between
            // the terms. This test gives that case the message about spaces rather than the one
            // about a missing operator.
            if ((t_[p].type == TokenType::Number || t_[p].type == TokenType::Dimension ||
                 t_[p].type == TokenType::Percentage) && t_[p].signedNumber)
                return fail(p, "a + or - in a math expression needs a space on each side");
            return fail(p, "an operator (+, -, * or /) is missing");
        }
        return total;
    }

    // Reads operands joined by * and /, from left to right. Unlike + and -, these need no spaces
    // around them.
    MathType product(size_t& p, size_t end, int depth)
    {
        MathType t = value(p, end, depth);
        for (;;) {
            if (t.failed)
                return t;
            // Looks ahead with q and leaves p where it is unless an operator follows. sum()
            // depends on this: it must still see the whitespace after the term to check the
            // spacing of + and -.
            const size_t q = skip(p, end);
            if (q >= end || t_[q].type != TokenType::Delim || (t_[q].delim != '*' && t_[q].delim != '/'))
                return t;
            const bool divide = t_[q].delim == '/';
            p = skip(q + 1, end);
            if (p >= end)
                return fail(q, "an operator without a value after it");
            MathType r = value(p, end, depth);
            if (r.failed)
                return r;
            const int sign = divide ? -1 : 1;
            // A number times anything has the other side's type, its mixed flag included. Division
            // is kept out because 1 / 2px is not a length but length to the power -1.
            if (isNumber(t) && !t.mixed && !divide) {
                t = r;
                continue;
            }
            if (isNumber(r) && !r.mixed)
                continue;
            // Multiplying adds powers and dividing subtracts them. In 1 / 2px * 4px the length
            // goes from 0 to -1 and back to 0, which is a number again; 10px * 2s / 1s ends as a
            // length.
            t.mixed = t.mixed || r.mixed;
            t.length = int8_t(t.length + sign * r.length);
            t.angle = int8_t(t.angle + sign * r.angle);
            t.time = int8_t(t.time + sign * r.time);
            t.frequency = int8_t(t.frequency + sign * r.frequency);
            t.resolution = int8_t(t.resolution + sign * r.resolution);
            t.flex = int8_t(t.flex + sign * r.flex);
            t.percent = int8_t(t.percent + sign * r.percent);
        }
    }

    MathType value(size_t& p, size_t end, int depth)
    {
        const Token& x = t_[p];
        const size_t at = p;
        // Moves past the whole operand, nested block included, before it is judged; the cases
        // below work from at and x.
        p = next(p);
        switch (x.type) {
        case TokenType::Number: return MathType{};
        case TokenType::Percentage: return ofBase(BaseType::Percent);
        case TokenType::Dimension: {
            const BaseType b = unitType(x.value);
            if (b == BaseType::Unknown)
                return fail(at, "\"" + x.value + "\" is not a unit");
            return ofBase(b);
        }
        case TokenType::Ident: {
            static const std::string_view constants[] = {"-infinity", "e", "infinity", "nan", "pi"};
            // Both keyword arrays here are binary searched in lower case and must stay sorted.
            // Their words count as plain numbers.
            if (std::binary_search(std::begin(constants), std::end(constants), lowerAsciiCopy(x.value)))
                return MathType{};
            // the channels of a relative colour
            static const std::string_view channels[] = {"a", "alpha", "b", "c", "g", "h", "l", "r", "s", "w", "x", "y", "z"};
            if (std::binary_search(std::begin(channels), std::end(channels), lowerAsciiCopy(x.value)))
                return MathType{};
            return fail(at, "\"" + x.value + "\" is no value of a math expression");
        }
        case TokenType::OpenParen:
            // sum() does not check the depth itself, so brackets are stopped here, while nested
            // functions are stopped in function().
            if (depth > MathDepthLimit)
                return fail(at, "math functions nested too deeply");
            return sum(at + 1, std::min(x.match, t_.size()), depth + 1);
        case TokenType::Function:
            // A function outside the math table fails here, var() and env() among them, so values
            // that depend on their use have to be set aside before the math is checked.
            if (isMathFunction(lowerAsciiCopy(x.value)))
                return function(at, depth + 1);
            return fail(at, x.value + "() is no value of a math expression");
        default:
            (void)end;
            return fail(at, "this is no value of a math expression");
        }
    }

    // Both references belong to the caller and must outlive the parser.
    const std::vector<Token>& t_;
    std::string& reason_;
    size_t where_ = 0;
};

}  // namespace

bool isMathFunction(std::string_view lowerName)
{
    return findMath(lowerName) != nullptr;
}

// Lowers the unit itself, unlike isMathFunction, which expects a name already in lower case.
BaseType unitType(std::string_view unit)
{
    const std::string lower = lowerAsciiCopy(unit);
    const auto* end = std::end(Units);
    const auto* it = std::lower_bound(std::begin(Units), end, std::string_view(lower),
                                      [](const UnitName& u, std::string_view k) { return u.unit < k; });
    return it != end && it->unit == lower ? it->type : BaseType::Unknown;
}

// tokens[at] must be the function's opening token, and reason should come in empty. The outermost
// name is put before the fault: calc(1px + min(1s, 2s)) gives "calc(): adds a time to a length".
MathType mathFunctionType(const std::vector<Token>& tokens, size_t at, std::string& reason)
{
    MathParser parser(tokens, reason);
    MathType t = parser.function(at, 0);
    if (t.failed && !reason.empty())
        reason = lowerAsciiCopy(tokens[at].value) + "(): " + reason;
    return t;
}

bool mathTypeIs(const MathType& t, BaseType base, bool allowPercent)
{
    if (t.failed)
        return false;
    if (base == BaseType::Number)
        return isNumber(t) && !t.mixed;
    // allowPercent plays no part for a percentage or a number; a mixed type is neither.
    if (base == BaseType::Percent)
        return isPercent(t);
    // A mixed type such as 10px + 5% is a length only where percentages are allowed. There, a bare
    // percentage is accepted too, by the last line.
    if (powers(t) == powers(ofBase(base)))
        return !t.mixed || allowPercent;
    return allowPercent && isPercent(t);
}

}  // namespace qxe::css
