// The value-definition syntax: compiling the definitions' grammars and matching values to them.
#include "QxeCssGrammar.h"

#include "QxeCssTables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <mutex>

namespace qxe::css {

enum class NodeKind : uint8_t { Keyword, KeywordSet, Literal, Type, Property, Function, Seq, OneOf, AllOf, AnyOf, Repeat };

struct Node {
    NodeKind kind = NodeKind::Seq;
    uint32_t min = 1, max = 1;      // Repeat
    bool comma = false;             // Repeat: items separated by commas (#)
    std::string name;               // keyword (lower case), literal, type, property or function name
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    bool ranged = false;
    std::vector<const Node*> kids;
    std::vector<std::string> words; // KeywordSet, sorted
    // Type and Property: the grammar named, found on first use.
    mutable std::atomic<const Node*> target{nullptr};
    mutable std::atomic<bool> resolved{false};
    uint8_t native = 0;             // Type: a type the matcher knows itself (Native)
};

namespace {

constexpr uint32_t Many = 0xFFFFFFFF;
constexpr size_t StepLimit = 200000;
constexpr int MatchDepthLimit = 1000;

// Properties whose definition leaves out what browsers must still read: clip's rect() of CSS 2
// with commas.
const Definition PropertyOverrides[] = {
    {"clip", "rect( <top> , <right> , <bottom> , <left> ) | rect( <top> <right> <bottom> <left> ) | auto"},
};

// Types the matcher knows itself.
enum class Native : uint8_t {
    None, Number, Integer, Percentage, Length, Angle, Time, Frequency, Resolution, Flex, Dimension, Zero,
    LengthPercentage, AnglePercentage, TimePercentage, FrequencyPercentage, Ident, CustomIdent, DashedIdent,
    String, Url, HexColor, DeclarationValue, FamilyName, GenericFamily, UnicodeRange, Decibel, Semitones, Hash,
    AnyFunction, OpenTypeTag, Unknown
};

struct NativeName {
    std::string_view name;
    Native type;
};
// Sorted by name (the binary search below misses names otherwise); scripts/gen_css_tables.py's
// MATCHER_TYPES names the same.
constexpr NativeName Natives[] = {
    {"angle", Native::Angle}, {"angle-percentage", Native::AnglePercentage}, {"any-value", Native::DeclarationValue},
    {"custom-ident", Native::CustomIdent}, {"custom-property-name", Native::DashedIdent},
    {"dashed-ident", Native::DashedIdent}, {"decibel", Native::Decibel}, {"declaration-value", Native::DeclarationValue},
    {"dimension", Native::Dimension}, {"dimension-token", Native::Dimension}, {"family-name", Native::FamilyName},
    {"flex", Native::Flex}, {"frequency", Native::Frequency}, {"frequency-percentage", Native::FrequencyPercentage},
    {"function-token", Native::AnyFunction}, {"generic-family", Native::GenericFamily},
    {"hash-token", Native::Hash}, {"hex-color", Native::HexColor}, {"ident", Native::Ident},
    {"ident-token", Native::Ident}, {"integer", Native::Integer}, {"length", Native::Length},
    {"length-percentage", Native::LengthPercentage}, {"number", Native::Number}, {"number-token", Native::Number},
    {"opentype-tag", Native::OpenTypeTag}, {"percentage", Native::Percentage},
    {"percentage-token", Native::Percentage}, {"resolution", Native::Resolution}, {"semitones", Native::Semitones},
    {"string", Native::String}, {"string-token", Native::String}, {"time", Native::Time},
    {"time-percentage", Native::TimePercentage}, {"unicode-range-token", Native::UnicodeRange},
    {"urange", Native::UnicodeRange}, {"uri", Native::Url}, {"url", Native::Url}, {"url-token", Native::Url},
    {"zero", Native::Zero},
};
static_assert(std::is_sorted(std::begin(Natives), std::end(Natives),
                             [](const NativeName& a, const NativeName& b) { return a.name < b.name; }));

Native nativeType(std::string_view name)
{
    const auto* end = std::end(Natives);
    const auto* it = std::lower_bound(std::begin(Natives), end, name,
                                      [](const NativeName& n, std::string_view k) { return n.name < k; });
    return it != end && it->name == name ? it->type : Native::None;
}

const std::string_view GenericFamilies[] = {"cursive", "emoji", "fangsong", "fantasy", "math", "monospace",
                                            "sans-serif", "serif", "system-ui", "ui-monospace", "ui-rounded",
                                            "ui-sans-serif", "ui-serif"};
const std::string_view GrammarWideKeywords[] = {"default", "inherit", "initial", "revert", "revert-layer", "unset"};

bool inSorted(const std::string_view* b, const std::string_view* e, std::string_view lower)
{
    return std::binary_search(b, e, lower);
}

// ---- compiling ----

struct Registry {
    std::mutex m;
    std::deque<Node> nodes;
    std::map<std::string, const Node*, std::less<>> compiled;  // "p:name", "t:name", "d:@rule/name"
};

Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

class Compiler {
public:
    Compiler(std::deque<Node>& nodes, std::string_view text) : nodes_(nodes), s_(text) {}

    const Node* run()
    {
        const Node* n = alternatives();
        return n;
    }

private:
    Node* make(NodeKind kind)
    {
        nodes_.emplace_back();
        nodes_.back().kind = kind;
        return &nodes_.back();
    }
    void space()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t'))
            ++i_;
    }
    bool at(std::string_view w)
    {
        space();
        return s_.substr(i_, w.size()) == w;
    }
    bool endOfGroup()
    {
        space();
        return i_ >= s_.size() || s_[i_] == ']' || s_[i_] == ')';
    }

    const Node* joined(NodeKind kind, std::vector<const Node*> kids)
    {
        if (kids.size() == 1)
            return kids[0];
        if (kind == NodeKind::OneOf && std::all_of(kids.begin(), kids.end(), [](const Node* k) { return k->kind == NodeKind::Keyword; })) {
            Node* set = make(NodeKind::KeywordSet);
            for (const Node* k : kids)
                set->words.push_back(k->name);
            std::sort(set->words.begin(), set->words.end());
            return set;
        }
        Node* n = make(kind);
        n->kids = std::move(kids);
        return n;
    }

    const Node* alternatives()
    {
        std::vector<const Node*> kids{anyOf()};
        while (at("|") && !at("||")) {
            ++i_;
            kids.push_back(anyOf());
        }
        return joined(NodeKind::OneOf, std::move(kids));
    }
    const Node* anyOf()
    {
        std::vector<const Node*> kids{allOf()};
        while (at("||")) {
            i_ += 2;
            kids.push_back(allOf());
        }
        return joined(NodeKind::AnyOf, std::move(kids));
    }
    const Node* allOf()
    {
        std::vector<const Node*> kids{sequence()};
        while (at("&&")) {
            i_ += 2;
            kids.push_back(sequence());
        }
        return joined(NodeKind::AllOf, std::move(kids));
    }
    const Node* sequence()
    {
        std::vector<const Node*> kids;
        while (!endOfGroup() && !at("|") && !at("&&")) {
            const size_t before = i_;
            kids.push_back(multiplied(term()));
            if (i_ == before)
                ++i_;  // a character the syntax does not have: passed over
        }
        if (kids.empty())
            return make(NodeKind::Seq);
        return joined(NodeKind::Seq, std::move(kids));
    }

    uint32_t count()
    {
        uint32_t n = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
            n = n * 10 + uint32_t(s_[i_++] - '0');
        return n;
    }

    const Node* multiplied(const Node* n)
    {
        for (;;) {
            if (i_ >= s_.size())
                return n;
            const char c = s_[i_];
            uint32_t lo, hi;
            bool comma = false;
            if (c == '?') {
                lo = 0, hi = 1;
                ++i_;
            } else if (c == '*') {
                lo = 0, hi = Many;
                ++i_;
            } else if (c == '+') {
                lo = 1, hi = Many;
                ++i_;
            } else if (c == '#') {
                lo = 1, hi = Many, comma = true;
                ++i_;
                if (i_ < s_.size() && s_[i_] == '{') {
                    ++i_;
                    lo = count();
                    hi = lo;
                    if (i_ < s_.size() && s_[i_] == ',') {
                        ++i_;
                        hi = i_ < s_.size() && s_[i_] == '}' ? Many : count();
                    }
                    ++i_;
                }
            } else if (c == '{') {
                ++i_;
                lo = count();
                hi = lo;
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    hi = i_ < s_.size() && s_[i_] == '}' ? Many : count();
                }
                ++i_;
            } else if (c == '!') {
                ++i_;  // a group that must not be empty: its items say so already
                continue;
            } else {
                return n;
            }
            Node* r = make(NodeKind::Repeat);
            r->min = lo;
            r->max = hi;
            r->comma = comma;
            r->kids = {n};
            n = r;
        }
    }

    static double bound(std::string_view b)
    {
        while (!b.empty() && b.front() == ' ')
            b.remove_prefix(1);
        if (b.find("inf") != std::string_view::npos)
            return b.front() == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return std::strtod(std::string(b).c_str(), nullptr);
    }

    const Node* angle()
    {
        const size_t close = s_.find('>', i_);
        std::string_view inside = s_.substr(i_ + 1, (close == std::string_view::npos ? s_.size() : close) - i_ - 1);
        i_ = close == std::string_view::npos ? s_.size() : close + 1;
        if (inside.size() >= 2 && inside.front() == '\'') {
            Node* p = make(NodeKind::Property);
            p->name = std::string(inside.substr(1, inside.size() - 2));
            return p;
        }
        Node* t = make(NodeKind::Type);
        const size_t bracket = inside.find('[');
        t->name = std::string(inside.substr(0, std::min(inside.find(' '), bracket)));
        t->native = uint8_t(nativeType(t->name));
        if (bracket != std::string_view::npos) {
            const std::string_view range = inside.substr(bracket + 1, inside.find(']') - bracket - 1);
            const size_t comma = range.find(',');
            t->lo = bound(range.substr(0, comma));
            t->hi = bound(range.substr(comma + 1));
            t->ranged = true;
        }
        return t;
    }

    const Node* term()
    {
        space();
        const char c = s_[i_];
        if (c == '[') {
            ++i_;
            const Node* inner = alternatives();
            space();
            if (i_ < s_.size() && s_[i_] == ']')
                ++i_;
            return inner;
        }
        if (c == '(') {
            // A parenthesized group of the value: its own block in the tokens, closed by its ).
            ++i_;
            Node* open = make(NodeKind::Literal);
            open->name = "(";
            const Node* inner = alternatives();
            space();
            if (i_ < s_.size() && s_[i_] == ')')
                ++i_;
            Node* close = make(NodeKind::Literal);
            close->name = ")";
            return joined(NodeKind::Seq, {open, inner, close});
        }
        if (c == '<')
            return angle();
        if (c == '\'') {
            const size_t close = s_.find('\'', i_ + 1);
            Node* l = make(NodeKind::Literal);
            l->name = std::string(s_.substr(i_ + 1, close - i_ - 1));
            i_ = close == std::string_view::npos ? s_.size() : close + 1;
            return l;
        }
        const size_t from = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' || s_[i_] == '_'))
            ++i_;
        if (i_ > from) {
            const std::string word = lowerAsciiCopy(s_.substr(from, i_ - from));
            if (i_ < s_.size() && s_[i_] == '(') {
                ++i_;
                Node* f = make(NodeKind::Function);
                f->name = word;
                f->kids = {alternatives()};
                space();
                if (i_ < s_.size() && s_[i_] == ')')
                    ++i_;
                return f;
            }
            Node* k = make(NodeKind::Keyword);
            k->name = word;
            return k;
        }
        Node* l = make(NodeKind::Literal);
        l->name = std::string(1, c);
        ++i_;
        return l;
    }

    std::deque<Node>& nodes_;
    std::string_view s_;
    size_t i_ = 0;
};

const Node* compiled(std::string key, std::string_view syntax)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    auto it = r.compiled.find(key);
    if (it != r.compiled.end())
        return it->second;
    const Node* n = syntax.empty() ? nullptr : Compiler(r.nodes, syntax).run();
    r.compiled.emplace(std::move(key), n);
    return n;
}

// ---- matching ----

struct Cont {
    const void* self;
    bool (*fn)(const void*, size_t);
    bool operator()(size_t p) const { return fn(self, p); }
};
template <class F>
Cont cont(const F& f)
{
    return Cont{&f, [](const void* s, size_t p) { return (*static_cast<const F*>(s))(p); }};
}

class Matcher {
public:
    Matcher(const std::vector<Token>& t, std::string_view src) : t_(t), src_(src) {}

    ValueVerdict run(const Node* n, size_t begin, size_t end)
    {
        begin_ = begin;
        ValueVerdict v;
        const bool ok = match(n, begin, end, cont([&](size_t q) { return skip(q, end) == end; }));
        if (ok)
            return v;
        if (aborted_ || unknown_) {
            v.verdict = Verdict::Unjudged;
            return v;
        }
        v.verdict = Verdict::Invalid;
        v.at = skip(std::max(farthest_, begin), end);
        v.reason = mathReason_;
        return v;
    }

private:
    size_t skip(size_t p, size_t end) const
    {
        while (p < end && t_[p].type == TokenType::Whitespace)
            ++p;
        return p;
    }
    size_t after(size_t p) const
    {
        const TokenType k = t_[p].type;
        if (k == TokenType::Function || k == TokenType::OpenParen || k == TokenType::OpenSquare || k == TokenType::OpenCurly)
            return std::min(t_[p].match, t_.size() - 1) + 1;
        return p + 1;
    }
    // A comma of the grammar is left out at the start or end of its list, and beside another comma.
    bool commaOmissible(size_t p, size_t end) const
    {
        if (skip(p, end) >= end)
            return true;
        size_t q = p;
        while (q > begin_ && t_[q - 1].type == TokenType::Whitespace)
            --q;
        if (q == begin_)
            return true;
        const Token& before = t_[q - 1];
        return before.type == TokenType::Comma ||
               ((before.type == TokenType::Function || before.type == TokenType::OpenParen) && before.match >= p);
    }
    // In a relative colour (a colour function beginning with from), the channels' names are numbers.
    bool channel(size_t p) const
    {
        static const std::string_view names[] = {"a", "alpha", "b", "c", "g", "h", "l", "r", "s", "w", "x", "y", "z"};
        if (!std::binary_search(std::begin(names), std::end(names), lowerAsciiCopy(t_[p].value)))
            return false;
        for (size_t q = p; q-- > begin_;) {
            if (t_[q].type == TokenType::Function && t_[q].match > p) {
                const size_t f = skip(q + 1, t_[q].match);
                return f < t_[q].match && t_[f].type == TokenType::Ident && iequals(t_[f].value, "from");
            }
        }
        return false;
    }

    bool took(size_t p, size_t q, Cont k)
    {
        farthest_ = std::max(farthest_, q);
        (void)p;
        return k(q);
    }

    bool match(const Node* n, size_t p, size_t end, Cont k);
    bool matchType(const Node* n, size_t p, size_t end, Cont k);
    bool matchNative(Native type, const Node* n, size_t p, size_t end, Cont k);
    bool sequence(const Node* n, size_t i, size_t p, size_t end, Cont k);
    bool some(const Node* n, uint32_t used, size_t p, size_t end, Cont k);
    bool repeat(const Node* n, uint32_t count, size_t p, size_t end, Cont k);
    bool numeric(const Node* n, size_t p, BaseType base, bool allowPercent, bool integer);

    const std::vector<Token>& t_;
    std::string_view src_;
    size_t steps_ = 0;
    int depth_ = 0;
    bool aborted_ = false, unknown_ = false;
    size_t farthest_ = 0, begin_ = 0;
    std::string mathReason_;
    std::map<size_t, MathType> math_;
};

// The grammar a type or property node names, looked up once.
const Node* resolve(const Node* n, bool property)
{
    if (n->resolved.load(std::memory_order_acquire))
        return n->target.load(std::memory_order_relaxed);
    const Node* g = property ? propertyGrammar(n->name) : typeGrammar(n->name);
    n->target.store(g, std::memory_order_relaxed);
    n->resolved.store(true, std::memory_order_release);
    return g;
}

bool inRange(const Node* n, double v) { return !n->ranged || (v >= n->lo && v <= n->hi); }

bool Matcher::numeric(const Node* n, size_t p, BaseType base, bool allowPercent, bool integer)
{
    const Token& x = t_[p];
    switch (x.type) {
    case TokenType::Ident:
        return base != BaseType::Length && base != BaseType::Time && channel(p);
    case TokenType::Number:
        if (base == BaseType::Number)
            return (!integer || x.integer) && inRange(n, x.number);
        return base == BaseType::Length && x.number == 0;  // a length of zero needs no unit
    case TokenType::Percentage:
        return (base == BaseType::Percent || allowPercent) && inRange(n, x.number);
    case TokenType::Dimension:
        return base != BaseType::Number && base != BaseType::Percent && unitType(x.value) == base && inRange(n, x.number);
    case TokenType::Function: {
        const std::string lower = lowerAsciiCopy(x.value);
        if (!isMathFunction(lower))
            return false;
        auto it = math_.find(p);
        if (it == math_.end()) {
            std::string reason;
            it = math_.emplace(p, mathFunctionType(t_, p, reason)).first;
            if (it->second.failed && mathReason_.empty())
                mathReason_ = reason;
        }
        if (it->second.failed)
            return false;
        if (!mathTypeIs(it->second, base, allowPercent))
            return false;
        return !integer || base == BaseType::Number;
    }
    default:
        return false;
    }
}

bool Matcher::matchNative(Native type, const Node* n, size_t p, size_t end, Cont k)
{
    if (p >= end)
        return type == Native::DeclarationValue ? false : false;
    const Token& x = t_[p];
    auto one = [&](bool ok) { return ok && took(p, after(p), k); };
    switch (type) {
    case Native::Number: return one(numeric(n, p, BaseType::Number, false, false));
    case Native::Integer: return one(numeric(n, p, BaseType::Number, false, true));
    case Native::Percentage: return one(numeric(n, p, BaseType::Percent, false, false));
    case Native::Length: return one(numeric(n, p, BaseType::Length, false, false));
    case Native::Angle: return one(numeric(n, p, BaseType::Angle, false, false));
    case Native::Time: return one(numeric(n, p, BaseType::Time, false, false));
    case Native::Frequency: return one(numeric(n, p, BaseType::Frequency, false, false));
    case Native::Resolution: return one(numeric(n, p, BaseType::Resolution, false, false));
    case Native::Flex: return one(numeric(n, p, BaseType::Flex, false, false));
    case Native::LengthPercentage: return one(numeric(n, p, BaseType::Length, true, false));
    case Native::AnglePercentage: return one(numeric(n, p, BaseType::Angle, true, false));
    case Native::TimePercentage: return one(numeric(n, p, BaseType::Time, true, false));
    case Native::FrequencyPercentage: return one(numeric(n, p, BaseType::Frequency, true, false));
    case Native::Dimension: return one(x.type == TokenType::Dimension);
    case Native::Zero: return one(x.type == TokenType::Number && x.number == 0);
    case Native::Ident: return one(x.type == TokenType::Ident);
    case Native::CustomIdent:
        return one(x.type == TokenType::Ident &&
                   !inSorted(std::begin(GrammarWideKeywords), std::end(GrammarWideKeywords), lowerAsciiCopy(x.value)));
    case Native::DashedIdent: return one(x.type == TokenType::Ident && x.value.rfind("--", 0) == 0);
    case Native::String: return one(x.type == TokenType::String);
    case Native::Url:
        return one(x.type == TokenType::Url ||
                   (x.type == TokenType::Function && (iequals(x.value, "url") || iequals(x.value, "src"))));
    case Native::HexColor: {
        const size_t len = x.value.size();
        return one(x.type == TokenType::Hash && (len == 3 || len == 4 || len == 6 || len == 8) &&
                   std::all_of(x.value.begin(), x.value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));
    }
    case Native::GenericFamily:
        return one(x.type == TokenType::Ident &&
                   inSorted(std::begin(GenericFamilies), std::end(GenericFamilies), lowerAsciiCopy(x.value)));
    case Native::FamilyName: {
        if (x.type == TokenType::String)
            return took(p, p + 1, k);
        size_t q = p;
        while (q < end && t_[q].type == TokenType::Ident) {
            if (inSorted(std::begin(GrammarWideKeywords), std::end(GrammarWideKeywords), lowerAsciiCopy(t_[q].value)))
                return false;
            q = skip(q + 1, end);
        }
        return q > p && took(p, q, k);
    }
    case Native::DeclarationValue:
        for (size_t q = end; q > p; --q) {
            if (t_[q - 1].type == TokenType::Whitespace)
                continue;
            if (took(p, q, k))
                return true;
        }
        return false;
    case Native::UnicodeRange: {
        // u+0-7F and the like are several tokens: the source's characters, up to a space or comma.
        if (x.type != TokenType::Ident || (x.value != "u" && x.value != "U" && x.value.rfind("u+", 0) != 0 && x.value.rfind("U+", 0) != 0))
            return false;
        size_t q = p + 1;
        while (q < end && t_[q].type != TokenType::Whitespace && t_[q].type != TokenType::Comma)
            ++q;
        return took(p, q, k);
    }
    case Native::Decibel: return one(x.type == TokenType::Dimension && iequals(x.value, "db"));
    case Native::Semitones: return one(x.type == TokenType::Dimension && iequals(x.value, "st"));
    case Native::Hash: return one(x.type == TokenType::Hash);
    case Native::AnyFunction: return one(x.type == TokenType::Function);
    case Native::OpenTypeTag: return one(x.type == TokenType::String);  // its length: isOpenTypeTag
    case Native::Unknown:
    case Native::None:
        unknown_ = true;
        return took(p, after(p), k);
    }
    return false;
}

bool Matcher::matchType(const Node* n, size_t p, size_t end, Cont k)
{
    const auto native = Native(n->native);
    if (native != Native::None)
        return matchNative(native, n, p, end, k);
    const Node* g = resolve(n, false);
    if (!g) {
        unknown_ = true;
        return p < end && took(p, after(p), k);
    }
    return match(g, p, end, k);
}

bool Matcher::sequence(const Node* n, size_t i, size_t p, size_t end, Cont k)
{
    if (i == n->kids.size())
        return k(p);
    return match(n->kids[i], p, end, cont([&](size_t q) { return sequence(n, i + 1, q, end, k); }));
}

bool Matcher::some(const Node* n, uint32_t used, size_t p, size_t end, Cont k)
{
    const size_t count = std::min<size_t>(n->kids.size(), 32);
    for (size_t i = 0; i < count; ++i) {
        if (used & (1u << i))
            continue;
        if (match(n->kids[i], p, end, cont([&](size_t q) { return some(n, used | (1u << i), q, end, k); })))
            return true;
        if (aborted_)
            return false;
    }
    const bool all = used == (count == 32 ? 0xFFFFFFFFu : (1u << count) - 1);
    if (n->kind == NodeKind::AllOf && !all)
        return false;
    if (n->kind == NodeKind::AnyOf && used == 0)
        return false;
    return k(p);
}

bool Matcher::repeat(const Node* n, uint32_t count, size_t p, size_t end, Cont k)
{
    if (count < n->max) {
        size_t q = p;
        bool may = true;
        if (count > 0 && n->comma) {
            q = skip(q, end);
            may = q < end && t_[q].type == TokenType::Comma;
            ++q;
            if (may)
                farthest_ = std::max(farthest_, q);
        }
        if (may && match(n->kids[0], q, end, cont([&](size_t r) { return r != p && repeat(n, count + 1, r, end, k); })))
            return true;
        if (aborted_)
            return false;
    }
    return count >= n->min && k(p);
}

bool Matcher::match(const Node* n, size_t p, size_t end, Cont k)
{
    if (++steps_ > StepLimit || depth_ > MatchDepthLimit) {
        aborted_ = true;
        return false;
    }
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(++x) {}
        ~Depth() { --d; }
    } depth(depth_);
    p = skip(p, end);
    switch (n->kind) {
    case NodeKind::Keyword:
        return p < end && t_[p].type == TokenType::Ident && iequals(t_[p].value, n->name) && took(p, p + 1, k);
    case NodeKind::KeywordSet:
        return p < end && t_[p].type == TokenType::Ident &&
               std::binary_search(n->words.begin(), n->words.end(), lowerAsciiCopy(t_[p].value)) && took(p, p + 1, k);
    case NodeKind::Literal: {
        if (n->name == "," && commaOmissible(p, end) && (p >= end || t_[p].type != TokenType::Comma) && k(p))
            return true;
        if (p >= end)
            return false;
        const Token& x = t_[p];
        // A bracket of the grammar is a block's opener or closer: the block's tokens follow in turn.
        const bool ok = n->name == "," ? x.type == TokenType::Comma
                        : n->name == ";" ? x.type == TokenType::Semicolon
                        : n->name == ":" ? x.type == TokenType::Colon
                        : n->name == "[" ? x.type == TokenType::OpenSquare
                        : n->name == "]" ? x.type == TokenType::CloseSquare
                        : n->name == "(" ? x.type == TokenType::OpenParen
                        : n->name == ")" ? x.type == TokenType::CloseParen
                        : n->name == "{" ? x.type == TokenType::OpenCurly
                        : n->name == "}" ? x.type == TokenType::CloseCurly
                        : x.type == TokenType::Delim && n->name.size() == 1 && x.delim == char32_t(n->name[0]);
        return ok && took(p, p + 1, k);
    }
    case NodeKind::Type: return matchType(n, p, end, k);
    case NodeKind::Property: {
        const Node* g = resolve(n, true);
        if (!g) {
            unknown_ = true;
            return false;
        }
        return match(g, p, end, k);
    }
    case NodeKind::Function: {
        if (p >= end || t_[p].type != TokenType::Function || !iequals(t_[p].value, n->name))
            return false;
        const size_t close = std::min(t_[p].match, t_.size());
        farthest_ = std::max(farthest_, p + 1);
        return match(n->kids[0], p + 1, close, cont([&](size_t q) { return skip(q, close) == close && took(p, close + 1, k); }));
    }
    case NodeKind::Seq: return sequence(n, 0, p, end, k);
    case NodeKind::OneOf:
        for (const Node* kid : n->kids) {
            if (match(kid, p, end, k))
                return true;
            if (aborted_)
                return false;
        }
        return false;
    case NodeKind::AllOf:
    case NodeKind::AnyOf: return some(n, 0, p, end, k);
    case NodeKind::Repeat: return repeat(n, 0, p, end, k);
    }
    return false;
}

// A grammar written out for a message: past the budget the rest is one "...", and every bracket
// opened is closed.
struct GrammarText {
    std::string out;
    bool cut = false;
    static constexpr size_t Budget = 120;

    bool group(const Node* k) const { return k->kind >= NodeKind::Seq && k->kind <= NodeKind::AnyOf; }

    void item(const Node* k, int depth)
    {
        const bool bracket = group(k);
        if (bracket)
            out += "[ ";
        describe(k, depth + 1);
        if (bracket)
            out += " ]";
    }

    void list(const Node* n, std::string_view sep, int depth)
    {
        for (size_t i = 0; i < n->kids.size() && !cut; ++i) {
            if (i && out.size() > Budget) {
                out += std::string(sep) + "...";
                cut = true;
                return;
            }
            if (i)
                out += sep;
            item(n->kids[i], depth);
        }
    }

    void describe(const Node* n, int depth)
    {
        if (cut)
            return;
        if (out.size() > Budget || depth > 6) {
            out += "...";
            cut = out.size() > Budget;
            return;
        }
        switch (n->kind) {
        case NodeKind::Keyword: out += n->name; break;
        case NodeKind::KeywordSet:
            for (size_t i = 0; i < n->words.size(); ++i) {
                if (i && out.size() > Budget) {
                    out += " | ...";
                    cut = true;
                    break;
                }
                out += (i ? " | " : "") + n->words[i];
            }
            break;
        case NodeKind::Literal: out += n->name; break;
        case NodeKind::Type: {
            out += "<" + n->name;
            if (n->ranged) {
                auto bound = [](double v) {
                    if (std::isinf(v))
                        return std::string(v < 0 ? "-inf" : "inf");
                    std::string s = std::to_string(v);
                    s.erase(s.find_last_not_of('0') + 1);
                    if (!s.empty() && s.back() == '.')
                        s.pop_back();
                    return s;
                };
                out += " [" + bound(n->lo) + "," + bound(n->hi) + "]";
            }
            out += ">";
            break;
        }
        case NodeKind::Property: out += "<'" + n->name + "'>"; break;
        case NodeKind::Function:
            out += n->name + "( ";
            describe(n->kids[0], depth + 1);
            out += " )";
            break;
        case NodeKind::Seq: list(n, " ", depth); break;
        case NodeKind::OneOf: list(n, " | ", depth); break;
        case NodeKind::AllOf: list(n, " && ", depth); break;
        case NodeKind::AnyOf: list(n, " || ", depth); break;
        case NodeKind::Repeat: {
            item(n->kids[0], depth);
            if (n->comma)
                out += "#";
            else if (n->min == 0 && n->max == 1)
                out += "?";
            else if (n->min == 0 && n->max == Many)
                out += "*";
            else if (n->min == 1 && n->max == Many)
                out += "+";
            else
                out += "{" + std::to_string(n->min) + (n->max == n->min ? "" : n->max == Many ? "," : "," + std::to_string(n->max)) + "}";
            break;
        }
        }
    }
};

}  // namespace

const Node* propertyGrammar(std::string_view lowerName)
{
    const Definition* d = findDefinition(PropertyOverrides, std::size(PropertyOverrides), lowerName);
    if (!d)
        d = findDefinition(Properties, PropertiesCount, lowerName);
    return d ? compiled("p:" + std::string(lowerName), d->syntax) : nullptr;
}

const Node* descriptorGrammar(std::string_view atRule, std::string_view lowerName)
{
    const std::string key = std::string(atRule) + "/" + std::string(lowerName);
    const Definition* d = findDefinition(Descriptors, DescriptorsCount, key);
    return d ? compiled("d:" + key, d->syntax) : nullptr;
}

const Node* typeGrammar(std::string_view name)
{
    const Definition* d = findDefinition(name.size() > 2 && name.substr(name.size() - 2) == "()" ? Functions : Types,
                           name.size() > 2 && name.substr(name.size() - 2) == "()" ? FunctionsCount : TypesCount, name);
    return d ? compiled("t:" + std::string(name), d->syntax) : nullptr;
}

const Node* compileGrammar(std::string_view syntax)
{
    return compiled("g:" + std::string(syntax), syntax);
}

ValueVerdict matchValue(const Node* grammar, const std::vector<Token>& tokens, size_t begin, size_t end,
                        std::string_view source)
{
    if (!grammar)
        return {Verdict::Unjudged, 0, {}};
    return Matcher(tokens, source).run(grammar, begin, end);
}

std::string grammarText(const Node* grammar)
{
    GrammarText text;
    if (grammar)
        text.describe(grammar, 0);
    return text.out;
}

namespace {

void findUndefined(const Node* n, std::vector<const Node*>& seen, std::string& out)
{
    if (!n || !out.empty() || std::find(seen.begin(), seen.end(), n) != seen.end())
        return;
    seen.push_back(n);
    if (n->kind == NodeKind::Type && Native(n->native) == Native::None) {
        const Node* g = resolve(n, false);
        if (!g)
            out = "<" + n->name + ">";
        findUndefined(g, seen, out);
    } else if (n->kind == NodeKind::Property) {
        const Node* g = resolve(n, true);
        if (!g)
            out = "<'" + n->name + "'>";
        findUndefined(g, seen, out);
    }
    for (const Node* k : n->kids)
        findUndefined(k, seen, out);
}

}  // namespace

std::string undefinedType(const Node* grammar)
{
    std::vector<const Node*> seen;
    std::string out;
    findUndefined(grammar, seen, out);
    return out;
}

bool isOpenTypeTag(std::string_view text)
{
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool dependsOnUse(const std::vector<Token>& tokens, size_t begin, size_t end)
{
    for (size_t i = begin; i < end && i < tokens.size(); ++i) {
        if (tokens[i].type != TokenType::Function)
            continue;
        const std::string& v = tokens[i].value;
        if (iequals(v, "var") || iequals(v, "env") || iequals(v, "attr") ||
            iequals(v, "if") || iequals(v, "inherit") || v.rfind("--", 0) == 0)
            return true;
    }
    return false;
}

}  // namespace qxe::css
