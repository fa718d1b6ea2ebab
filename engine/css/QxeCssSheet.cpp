// The parser of style sheets: CSS Syntax Level 3's rules and declarations with nesting, one
// statement at a time, with a stack of open blocks in place of recursion.
#include "QxeCssCheck.h"
#include "QxeText.h"

#include <algorithm>

namespace qxe::css {

// Once full() holds, further messages are dropped in silence, so the checks can report without
// counting for themselves. The position comes from the line and column of the token alone.
void Report::add(bool error, const Token& at, std::string text)
{
    if (full())
        return;
    out->push_back({error, at.line, at.column, templateText(std::move(text), category), category});
}

// Gives end when only white space is left, so callers must compare the result with end before they
// index with it.
size_t skipSpace(const Tokens& t, size_t p, size_t end)
{
    while (p < end && t[p].type == TokenType::Whitespace)
        ++p;
    return p;
}

// Steps over a whole bracketed value at once by its match index. An opener that was never closed
// has match equal to the token count, so the clamp matters: with 5 tokens and an open ( at 2,
// min(5, 4) + 1 gives 5, the end. p itself must be a valid index.
size_t afterValue(const Tokens& t, size_t p)
{
    const TokenType k = t[p].type;
    if (k == TokenType::Function || k == TokenType::OpenParen || k == TokenType::OpenSquare || k == TokenType::OpenCurly)
        return std::min(t[p].match, t.size() - 1) + 1;
    return p + 1;
}

// Cuts the text out of the source by the offsets of the first and last token, so a message shows
// the spelling of the sheet and not a text put together from token values. White space at both
// ends is left out, and an empty range gives a pair of quotes.
std::string quoted(const Report& r, const Tokens& t, size_t b, size_t e)
{
    b = skipSpace(t, b, e);
    while (e > b && t[e - 1].type == TokenType::Whitespace)
        --e;
    if (b >= e)
        return "\"\"";
    const size_t from = t[b].offset, to = t[e - 1].offset + t[e - 1].length;
    std::string text(r.source.substr(from, std::min<size_t>(to - from, 80)));
    // Line breaks and tabs become spaces one for one, which keeps the message on one line.
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t' || c == '\f')
            c = ' ';
    // The cut at 80 bytes can split a UTF-8 character, so trailing continuation bytes go first and
    // then their lead byte. With 79 ASCII letters before a two-byte é, byte 80 is its lead byte
    // C3, which is dropped, leaving 79 bytes and the dots. A multi-byte character that ends
    // exactly at the cut goes too.
    if (to - from > 80) {
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
            text.pop_back();
        text += "...";
    }
    return "\"" + text + "\"";
}

namespace {

bool isOpener(TokenType k)
{
    return k == TokenType::Function || k == TokenType::OpenParen || k == TokenType::OpenSquare || k == TokenType::OpenCurly;
}
// Function shares the default with OpenParen, since a function token already holds its ( and ends
// at a ).
TokenType closerOf(TokenType k)
{
    switch (k) {
    case TokenType::OpenSquare: return TokenType::CloseSquare;
    case TokenType::OpenCurly: return TokenType::CloseCurly;
    default: return TokenType::CloseParen;
    }
}

bool validUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence. 0 marks bytes that start no UTF-8
        // character: continuation bytes, C0, C1 and everything from F5 up. For C3 A9 n is 2, A9
        // passes the mask test, and i moves on by 2.
        const size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// What ended a statement. The ending token is not in buf_; for all but Eof it is kept in
// stopToken_.
enum class Stop : uint8_t { Semicolon, OpenCurly, CloseCurly, Eof };

// One open block. The bottom frame stands for the sheet or the style attribute itself and is never
// popped. run() and push() fill it by position, so the order of the members matters to them.
struct Frame {
    Body body;
    const AtRule* rule = nullptr;
    // Starts with the @, as in "@counter-style"; empty when no at-rule known to findAtRule()
    // opened the block.
    std::string atRule;              // the at-rule whose block this is, lower case
    Token opener;                    // the { of the block
    // Lower case, added by declaration() and read by pop() when the block closes.
    std::vector<std::string> seen;   // descriptors given (for the required ones)
    CounterStyleSymbols counter;     // in a @counter-style block
};

// collect() asks this to decide whether a ; ends a statement that is not an at-rule.
bool allowsDeclarations(Body b)
{
    return b != Body::Sheet && b != Body::Rules && b != Body::Keyframes && b != Body::Skip;
}
bool allowsNestedRules(Body b)
{
    return b == Body::Style;
}

// Works in a loop: collect() reads one statement into buf_ and says what stopped it, then handle()
// judges it by the innermost frame and opens or closes frames. The checks get buf_ with its
// brackets already paired through match. An object serves one run, as the flags and the phase are
// not reset.
class Parser {
public:
    // r_ keeps the address of out, so the list must outlive the parser.
    Parser(std::string_view src, CssPlace start, size_t limit, std::vector<CssMessage>& out, bool attribute)
        : tz_(src, start.line, start.column), attribute_(attribute)
    {
        r_.out = &out;
        r_.limit = limit;
        r_.source = src;
    }

    // The end of the text is handled like any other stop before the loop ends, so a last
    // declaration without a ; is still checked. The tokenizer's faults come last, when all the
    // text has been read and it is known whether @charset named another encoding.
    void run()
    {
        frames_.push_back({attribute_ ? Body::Attribute : Body::Sheet, nullptr, {}, {}, {}, {}});
        for (;;) {
            Stop stop = collect();
            // handle() takes stop by reference because a custom property's value may read on past
            // its { and end at something else, even at the end of the text. The test below must
            // see that later stop.
            handle(stop);
            if (stop == Stop::Eof)
                break;
        }
        tokenFaults();
    }

private:
    Token pull() { return tz_.next(); }

    // Reads one statement's tokens into buf_, up to a ; { or } outside brackets (a ; does not end
    // a rule's prelude in a rule list: there it is part of the selector, as browsers read it).
    Stop collect()
    {
        // The match values and the entries of open_ are indexes into buf_, so both start afresh
        // with each statement.
        buf_.clear();
        open_.clear();
        bool first = true, atRule = false;
        const bool declarations = allowsDeclarations(frames_.back().body);
        for (;;) {
            Token t = pull();
            if (t.type == TokenType::Eof) {
                eof_ = t;
                closeOpen();
                return Stop::Eof;
            }
            // <!-- and --> between a style sheet's rules are passed over (old pages hid sheets so).
            if (first && (t.type == TokenType::Cdo || t.type == TokenType::Cdc) && frames_.size() == 1 &&
                frames_.back().body == Body::Sheet)
                continue;
            // White space does not count as the first token, so <!-- is still passed over after
            // blank lines. Knowing that the statement is an at-rule lets a ; end it in a rule
            // list: "@import url(a.css);" stops there, while "a; b {" runs on to the {.
            if (first && t.type != TokenType::Whitespace) {
                first = false;
                atRule = t.type == TokenType::AtKeyword;
            }
            // Inside brackets a ; { or } is ordinary content, as in an unclosed ( or a bracketed
            // block, and goes to take().
            if (open_.empty()) {
                if (t.type == TokenType::OpenCurly) {
                    stopToken_ = t;
                    return Stop::OpenCurly;
                }
                if (t.type == TokenType::CloseCurly) {
                    stopToken_ = t;
                    return Stop::CloseCurly;
                }
                if (t.type == TokenType::Semicolon && (declarations || atRule)) {
                    stopToken_ = t;
                    return Stop::Semicolon;
                }
            }
            take(std::move(t));
        }
    }

    // Appends a token and pairs brackets as they come. Each token first matches itself; a closer
    // then sets the match of its opener. For "f(x)" the tokens f( x ) have the match values 2, 1
    // and 2.
    void take(Token t)
    {
        // The type is read first because t is moved from on the next line.
        const TokenType k = t.type;
        buf_.push_back(std::move(t));
        const size_t i = buf_.size() - 1;
        buf_[i].match = i;
        if (isOpener(k)) {
            open_.push_back(i);
            return;
        }
        // Only the closer of the innermost open bracket closes anything. Another closer, such as a
        // ] inside a (, stays in buf_ as a plain token.
        if (!open_.empty() && k == closerOf(buf_[open_.back()].type)) {
            buf_[open_.back()].match = i;
            open_.pop_back();
        } else if (k == TokenType::CloseCurly && !open_.empty() && !saidUnclosed_) {
            // A } inside a ( or [ does not end the block it was meant to end.
            saidUnclosed_ = true;
            r_.error(buf_[open_.back()], "This " + bracket(buf_[open_.back()]) +
                                             " is not closed before the } at line " + std::to_string(buf_[i].line) +
                                             ": everything up to its closing bracket is read as inside it.");
        }
    }

    static std::string bracket(const Token& t)
    {
        switch (t.type) {
        case TokenType::Function: return "\"" + t.value + "(\"";
        case TokenType::OpenSquare: return "\"[\"";
        case TokenType::OpenCurly: return "\"{\"";
        default: return "\"(\"";
        }
    }

    // Called at the end of the text. Only the outermost open bracket is reported, since the others
    // are inside it. All of them get a match one past the last token, which afterValue() relies on
    // to end at the last token.
    void closeOpen()
    {
        if (!open_.empty()) {
            const Token& o = buf_[open_.front()];
            if (!saidUnclosed_)
                r_.error(o, "This " + bracket(o) + " is never closed: the rest of the sheet is swallowed.");
            saidUnclosed_ = true;
        }
        for (size_t i : open_)
            buf_[i].match = buf_.size();
        open_.clear();
    }

    // The rest of a custom property's value after a { block in it.
    Stop continueValue()
    {
        // The { that stopped collect() belongs to the value, so it goes into buf_ and is open from
        // here on. In "--x: { a; b } c;" the first ; is inside it, and the second one ends the
        // value. A later { is taken in the same way.
        Token brace = stopToken_;
        take(std::move(brace));
        for (;;) {
            Token t = pull();
            if (t.type == TokenType::Eof) {
                eof_ = t;
                closeOpen();
                return Stop::Eof;
            }
            if (open_.empty() && (t.type == TokenType::Semicolon || t.type == TokenType::CloseCurly)) {
                stopToken_ = t;
                return t.type == TokenType::Semicolon ? Stop::Semicolon : Stop::CloseCurly;
            }
            take(std::move(t));
        }
    }

    // Equals buf_.size() for a statement that is empty or only white space.
    size_t firstToken() const { return skipSpace(buf_, 0, buf_.size()); }

    // At-rules are tried first, whatever the block; then the body of the innermost frame decides.
    // A blank statement matters only before a {. The stop is acted on after the statement has been
    // judged, so in "a{color:red}" the declaration is checked while its block is still the
    // innermost one.
    void handle(Stop& stop)
    {
        const size_t first = firstToken();
        // A push may move the frames in memory, so f must not be used after one.
        Frame& f = frames_.back();
        if (first < buf_.size() && buf_[first].type == TokenType::AtKeyword) {
            atRule(first, stop);
        } else if (first < buf_.size() && f.body == Body::Skip) {
            // In a skipped block the statement itself is not checked, but an inner { still gets a
            // frame, or its } would close the wrong block.
            if (stop == Stop::OpenCurly)
                push(Body::Skip, nullptr, "");
        } else if (first < buf_.size() && (f.body == Body::Sheet || f.body == Body::Rules)) {
            qualifiedRule(first, stop);
        } else if (first < buf_.size() && f.body == Body::Keyframes) {
            if (stop == Stop::OpenCurly) {
                checkKeyframeSelectors(r_, buf_, first, buf_.size());
                push(Body::Keyframe, nullptr, "");
            } else {
                r_.error(buf_[first], "A keyframe needs its selector (a percentage, from or to) and a { } block.");
            }
        } else if (first < buf_.size()) {
            declarationOrRule(first, stop);
        } else if (stop == Stop::OpenCurly) {
            // The frame is pushed even after an error so that the } to come finds its partner.
            r_.error(stopToken_, "A { } block without a selector or at-rule before it.");
            push(Body::Skip, nullptr, "");
            return;
        }
        if (stop == Stop::CloseCurly)
            pop();
        if (stop == Stop::Eof)
            unclosedBlocks();
    }

    // Takes stopToken_ as the opener, so it must be called while that is still the { of the new
    // block.
    void push(Body body, const AtRule* rule, std::string name)
    {
        frames_.push_back({body, rule, std::move(name), stopToken_, {}, {}});
    }

    // The bottom frame stays whatever the input, so frames_.back() is valid throughout the run.
    void pop()
    {
        if (frames_.size() == 1) {
            r_.error(stopToken_, "A } that closes no block.");
            return;
        }
        const Frame& f = frames_.back();
        // What is missing can only be told when the block closes. A block still open at the end of
        // the sheet does not get here and is reported by unclosedBlocks() instead.
        if (f.body == Body::Descriptors) {
            const std::string missing = missingDescriptors(f.atRule, f.seen);
            if (!missing.empty())
                r_.error(f.opener, missing);
            if (f.atRule == "@counter-style")
                checkCounterStyleSymbols(r_, f.counter, f.opener);
        }
        frames_.pop_back();
    }

    void unclosedBlocks()
    {
        // Points at the outermost open block. "@media print { a { color: red" leaves 3 frames, so
        // the message stands at the { of @media and counts 2 blocks.
        if (frames_.size() > 1) {
            const Token& o = frames_[1].opener;
            r_.error(o, "This block is never closed: the rest of the sheet is swallowed into it" +
                            std::string(frames_.size() > 2 ? " (" + std::to_string(frames_.size() - 1) + " blocks are open at the end)." : "."));
        }
    }

    // A statement in a rule list that is not an at-rule. It moves the phase on, so an @import
    // after it is late even if the rule itself is faulty.
    void qualifiedRule(size_t first, Stop stop)
    {
        const Frame& f = frames_.back();
        noteRule(false);
        const size_t colon = skipSpace(buf_, first + 1, buf_.size());
        const bool declaration = buf_[first].type == TokenType::Ident && colon < buf_.size() && buf_[colon].type == TokenType::Colon;
        // A name and a colon alone prove nothing here, as "a:hover {" begins so too. The ; tells
        // them apart: "color: red; a {" has one in its prelude because a ; does not end a
        // statement in a rule list.
        if (stop == Stop::OpenCurly && declaration &&
            std::any_of(buf_.begin(), buf_.end(), [](const Token& t) { return t.type == TokenType::Semicolon; })) {
            r_.error(buf_[first], "A declaration outside of a style rule: " + quoted(r_, buf_, first, first + 1) +
                                      " and what follows up to the next { are read as one invalid selector, and that rule is dropped.");
            // Opened as a style rule and not skipped, so the declarations in it are still checked.
            push(Body::Style, nullptr, "");
            return;
        }
        if (stop == Stop::OpenCurly) {
            checkSelectorList(r_, buf_, first, buf_.size(), f.body == Body::Sheet || f.body == Body::Rules ? SelectorPlace::Top : SelectorPlace::Nested);
            push(Body::Style, nullptr, "");
            return;
        }
        if (declaration)
            r_.error(buf_[first], "A declaration outside of a rule: it needs a selector and { } around it.");
        else
            r_.error(buf_[first], stop == Stop::Eof ? "A selector without a { } block at the end of the sheet."
                                                    : "A selector without a { } block: " + quoted(r_, buf_, first, buf_.size()) + ".");
    }

    // In a block of declarations: a declaration, or a nested rule when a { block follows.
    void declarationOrRule(size_t first, Stop& stop)
    {
        Frame& f = frames_.back();
        size_t name = first;
        bool starHack = false;
        // In "*width: 1px" the name is the second token, so the index moves on before the colon is
        // looked for.
        if (buf_[name].type == TokenType::Delim && buf_[name].delim == '*' && name + 1 < buf_.size() &&
            buf_[name + 1].type == TokenType::Ident) {
            starHack = true;
            ++name;
        }
        const size_t colon = skipSpace(buf_, name + 1, buf_.size());
        const bool looksLikeDeclaration = buf_[name].type == TokenType::Ident && colon < buf_.size() &&
                                          buf_[colon].type == TokenType::Colon;
        // Both "--x: {" and "a:hover {" look like a declaration before a block. Only the name with
        // -- in front takes the block as part of its value; the other is read as a nested rule.
        const bool custom = looksLikeDeclaration && buf_[name].value.rfind("--", 0) == 0;
        if (stop == Stop::OpenCurly && looksLikeDeclaration && custom) {
            // Writes the new stop back to handle(), which then closes the block or ends the run
            // accordingly.
            stop = continueValue();
        } else if (stop == Stop::OpenCurly) {
            if (allowsNestedRules(f.body)) {
                checkSelectorList(r_, buf_, first, buf_.size(), SelectorPlace::Nested);
                push(Body::Style, nullptr, "");
            } else {
                r_.error(buf_[first], "A nested rule is not allowed here: " + quoted(r_, buf_, first, buf_.size()) + ".");
                push(Body::Skip, nullptr, "");
            }
            return;
        }
        if (!looksLikeDeclaration) {
            r_.error(buf_[first], buf_[first].type == TokenType::Ident
                                      ? "A declaration needs a colon after its name: " + quoted(r_, buf_, first, buf_.size()) + "."
                                      : "This is not a declaration: " + quoted(r_, buf_, first, buf_.size()) + ".");
            return;
        }
        const Category vendor(r_, CategoryVendor);
        // The hack gets the warning only: its value is not checked and it does not count as a
        // descriptor given.
        if (starHack)
            r_.warning(buf_[first], "\"*" + buf_[name].value + "\": a * before a property is a hack for Internet Explorer 7 and older; other browsers drop the declaration.");
        else
            declaration(f, name, colon);
    }

    // name and colon are indexes into buf_, and the value runs from colon + 1 to end. White space
    // and !important are taken off the end before the value is checked.
    void declaration(Frame& f, size_t name, size_t colon)
    {
        size_t end = buf_.size();
        while (end > colon + 1 && buf_[end - 1].type == TokenType::Whitespace)
            --end;
        bool important = false;
        // !important, and the words that look like it.
        if (end > colon + 1 && buf_[end - 1].type == TokenType::Ident) {
            // Finds the ! before the last word, with white space allowed between. 0 can mean none
            // because a real one stands after the colon. In "color: red ! important" the word is
            // token 7, the ! is token 5, and end then goes from 8 to 5 and, past the space, to 4.
            const size_t bang = [&] {
                size_t b = end - 1;
                while (b > colon + 1 && buf_[b - 1].type == TokenType::Whitespace)
                    --b;
                return b > colon + 1 && buf_[b - 1].type == TokenType::Delim && buf_[b - 1].delim == '!' ? b - 1 : size_t(0);
            }();
            if (bang) {
                if (iequals(buf_[end - 1].value, "important")) {
                    important = true;
                } else {
                    r_.error(buf_[bang], "\"!" + buf_[end - 1].value + "\" is not \"!important\": the declaration is dropped.");
                    return;
                }
                end = bang;
                while (end > colon + 1 && buf_[end - 1].type == TokenType::Whitespace)
                    --end;
            }
        }
        const Category category(r_, CategoryValues);
        const std::string lower = lowerAsciiCopy(buf_[name].value);
        // Noted before the value is checked, so a descriptor with a faulty value is not reported
        // as missing as well.
        if (f.body == Body::Descriptors)
            f.seen.push_back(lower);
        if (f.body == Body::Keyframe && important) {
            r_.error(buf_[name], "\"!important\" in a keyframe: the declaration is ignored.");
            return;
        }
        DeclarationPlace place;
        place.body = f.body;
        place.atRule = f.atRule;
        // The size before the check shows afterwards whether it added a message. Only a descriptor
        // without one is noted for the check of the symbols in pop().
        const size_t said = r_.out->size();
        checkDeclaration(r_, place, buf_, name, colon + 1, end, important);
        if (f.body == Body::Descriptors && f.atRule == "@counter-style") {
            if (r_.out->size() == said)
                noteCounterStyleDescriptor(f.counter, buf_, name, colon + 1, end);
            else
                f.counter.faulty = true;  // one fault, one message
        }
    }

    // Only rules at the top level of a sheet count for the order of @import and @namespace.
    void noteRule(bool statementLayer)
    {
        if (frames_.size() != 1 || attribute_)
            return;
        if (phase_ <= 1 && statementLayer)
            return;
        phase_ = 3;
    }

    // The tests run from the most general fault to the particular ones, and the early ones return
    // so that one at-rule does not get several of these messages. Each path pushes exactly one
    // frame when a { follows, which keeps the closing braces paired.
    void atRule(size_t first, Stop stop)
    {
        const Token& at = buf_[first];
        const std::string name = lowerAsciiCopy(at.value);
        Frame& f = frames_.back();
        const bool block = stop == Stop::OpenCurly;
        const bool top = frames_.size() == 1 && !attribute_;
        const Category category(r_, CategoryAtRules);
        // Comes before the table and the attribute test, since charset() has its own message for
        // any wrong place.
        if (name == "charset") {
            charset(first, top);
            if (block)
                push(Body::Skip, nullptr, "");
            return;
        }
        if (f.body == Body::Attribute) {
            r_.error(at, "An at-rule in a style attribute: only declarations may stand there.");
            if (block)
                push(Body::Skip, nullptr, "");
            return;
        }
        const AtRule* a = findAtRule(name);
        if (!a) {
            if (name.size() > 1 && name[0] == '-')
                r_.warning(at, "\"@" + at.value + "\" is a vendor-prefixed at-rule: other browsers ignore it.");
            else
                r_.error(at, "\"@" + at.value + "\" is not a CSS at-rule: it is ignored.");
            // A name such as -webkit-keyframes still gets its keyframes checked; blocks of other
            // unknown at-rules are skipped.
            if (block)
                push(name.find("keyframes") != std::string::npos ? Body::Keyframes : Body::Skip, nullptr, "");
            return;
        }
        // Allowed either by the body of the block itself or, in a style rule, because the at-rule
        // may be nested.
        if (!atRuleAllowedIn(a, f.body) && !(allowsNestedRules(f.body) && atRuleNestable(a))) {
            r_.error(at, "\"@" + at.value + "\" is not allowed here" +
                             (f.body == Body::Style ? " (inside a style rule)." : "."));
            if (block)
                push(Body::Skip, nullptr, "");
            return;
        }
        if (top)
            order(at, name, block);
        const Block b = atRuleBlock(a);
        if (b == Block::Required && !block)
            r_.error(at, "\"@" + at.value + "\" needs a { } block.");
        else if (b == Block::None && block)
            r_.error(at, "\"@" + at.value + "\" takes no { } block: it ends with a semicolon.");
        checkAtRulePrelude(r_, a, buf_, first, buf_.size(), block);
        // A block on an at-rule that takes none is skipped, as there is no body to check it by.
        if (block)
            push(b == Block::None ? Body::Skip : atRuleBody(a, f.body), a, "@" + name);
    }

    // @charset, @import, @namespace and @layer statements: in that order before everything else.
    void order(const Token& at, const std::string& name, bool block)
    {
        // A misplaced @import or @namespace leaves the phase alone. A @layer statement does so too
        // before any @namespace, so "@import, @layer a;, @import" passes; after @namespace it sets
        // phase 3, and another @namespace is then reported. A @layer with a block counts as any
        // other rule.
        if (name == "import") {
            if (phase_ > 1)
                r_.error(at, "\"@import\" must come before all other rules but @charset and @layer statements: it is ignored.");
            else
                phase_ = 1;
        } else if (name == "namespace") {
            if (phase_ > 2)
                r_.error(at, "\"@namespace\" must come before all other rules but @charset, @import and @layer statements: it is ignored.");
            else
                phase_ = 2;
        } else if (name == "layer" && !block) {
            if (phase_ == 2)
                phase_ = 3;
        } else {
            phase_ = 3;
        }
    }

    void charset(size_t first, bool top)
    {
        const Token& at = buf_[first];
        // The first thing means byte 0, or byte 3 after a UTF-8 byte order mark. Even one space
        // before it moves the offset.
        if (!top || at.offset != (r_.source.substr(0, 3) == "\xEF\xBB\xBF" ? 3u : 0u)) {
            r_.error(at, "\"@charset\" is only read as the very first thing of a style sheet file: here it is ignored.");
            return;
        }
        // Compares the source bytes, not the tokens, because single quotes or a second space would
        // make the same kinds of tokens. In @charset "utf-8"; the fixed start is 10 bytes, the
        // closing quote is at 15, and the label is the 5 bytes between.
        const std::string_view text = r_.source.substr(at.offset);
        const size_t close = text.find("\";");
        if (text.substr(0, 10) != "@charset \"" || close == std::string_view::npos) {
            r_.error(at, "\"@charset\" must be written exactly as @charset \"name\"; (one space, double quotes).");
            return;
        }
        const std::string label = lowerAsciiCopy(text.substr(10, close - 10));
        // A sheet of ASCII bytes alone gives neither message, whatever the label says.
        const bool nonAscii = std::any_of(r_.source.begin(), r_.source.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        const bool utf8 = validUtf8(r_.source);
        const bool saysUtf8 = label == "utf-8" || label == "utf8";
        // Makes tokenFaults() keep quiet about bytes that are not UTF-8. It is set only by an
        // @charset in the right place and form.
        declaredOther_ = !saysUtf8;
        if (saysUtf8 && nonAscii && !utf8)
            r_.error(at, "\"@charset\" says UTF-8, but the sheet's bytes are not UTF-8.");
        else if (!saysUtf8 && nonAscii && utf8)
            r_.error(at, "\"@charset\" says \"" + label + "\", but the sheet's bytes are UTF-8: a browser reads them as " + label + ".");
    }

    // Turns the tokenizer's faults into messages. The token made for each carries only the
    // position, which is all that Report::add() reads from it.
    void tokenFaults()
    {
        for (const TokenFault& f : tz_.faults) {
            Token at;
            at.line = f.line;
            at.column = f.column;
            switch (f.kind) {
            case TokenFault::UnclosedComment: r_.error(at, "This comment is never closed: the rest of the sheet is swallowed."); break;
            case TokenFault::NulCharacter: r_.error(at, "A NUL character in the sheet: it is read as U+FFFD (the replacement character)."); break;
            case TokenFault::NotUtf8:
                if (declaredOther_)
                    break;  // the bytes of the encoding the sheet declares
                r_.error(at, "Bytes that are not UTF-8: they are read as U+FFFD (the replacement character).");
                break;
            case TokenFault::UnclosedString: r_.error(at, "This string is not closed before the end of its line: the declaration is dropped."); break;
            case TokenFault::BadUrl: r_.error(at, "A quote, parenthesis, space or control character inside an unquoted url(): put the address in quotes."); break;
            case TokenFault::BadEscape: r_.error(at, "A backslash before a line end is no escape."); break;
            case TokenFault::StringAtEnd:
                r_.error(at, attribute_ ? "This string is never closed: it runs to the end of the style attribute."
                                        : "This string is never closed: it runs to the end of the sheet.");
                break;
            }
        }
        // The faults were added after all other messages, so the list is put in order of position
        // here. The stable sort keeps messages at the same place in the order they were reported.
        std::stable_sort(r_.out->begin(), r_.out->end(), [](const CssMessage& a, const CssMessage& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
    }

    Tokenizer tz_;
    Report r_;
    bool attribute_;
    std::vector<Frame> frames_;
    // The current statement without the token that stopped it, except a { that continueValue()
    // took into a value.
    Tokens buf_;
    // Indexes into buf_ of the brackets not yet closed, the innermost last.
    std::vector<size_t> open_;
    Token stopToken_, eof_;
    // Set once for the whole run, so one missing bracket does not bring a message at each later }
    // and again at the end.
    bool saidUnclosed_ = false;
    bool declaredOther_ = false;  // @charset names an encoding other than UTF-8
    int phase_ = 0;  // 0 start, 1 imports and layer statements, 2 namespaces, 3 anything else
};

}  // namespace

// start is the line and column given to the tokenizer for the beginning of the text, and messages
// come back ordered by position.
std::vector<CssMessage> checkStyleSheet(std::string_view utf8, CssPlace start, size_t limit)
{
    std::vector<CssMessage> out;
    Parser(utf8, start, limit, out, false).run();
    return out;
}

// Same parser, but the bottom frame takes declarations: a ; ends a statement at the outermost
// level, at-rules are refused, and a nested rule is reported and its block skipped.
std::vector<CssMessage> checkStyleAttribute(std::string_view utf8, CssPlace start, size_t limit)
{
    std::vector<CssMessage> out;
    Parser(utf8, start, limit, out, true).run();
    return out;
}

}  // namespace qxe::css
