// The tokens of a style sheet (CSS Syntax Level 3) and the tokenizer that makes them one at a time.
//
// The tokenizer reads UTF-8 bytes; a byte that does not begin a UTF-8 character, and a NUL, stand
// for U+FFFD, and the first of each kind is said once (`Tokenizer::faults`). Every token keeps its
// line (from 1) and character (UTF-16 units from 1, as the engine's messages count) and its bytes
// in the source. Comments make no token; one never closed is a fault at its start, and so is a
// string that the end of the text closes. The tokenizer
// holds no more than the token it hands out, so a sheet of any size takes memory for its longest
// token only. One tokenizer per thread; it keeps a view of the bytes, which must outlive it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QxeText.h"

namespace qxe::css {

enum class TokenType : uint8_t {
    Ident, Function, AtKeyword, Hash, String, BadString, Url, BadUrl, Delim, Number, Percentage,
    Dimension, Whitespace, Cdo, Cdc, Colon, Semicolon, Comma, OpenSquare, CloseSquare, OpenParen,
    CloseParen, OpenCurly, CloseCurly, Eof
};

struct Token {
    TokenType type = TokenType::Eof;
    bool idHash = false;       // a hash token that could be an id
    bool integer = false;      // a number written without a point or exponent
    bool signedNumber = false; // a number written with + or -
    char32_t delim = 0;        // the character of a delim token
    double number = 0;         // number, percentage, dimension
    std::string value;         // name, string, URL or unit, escapes resolved (UTF-8)
    int64_t line = 1;
    int32_t column = 1;
    size_t offset = 0;         // bytes in the source
    size_t length = 0;
    size_t match = 0;          // in a token list: the index of the token closing this one's block
};

// Where something went wrong that the tokens alone show.
struct TokenFault {
    enum Kind : uint8_t { UnclosedComment, NulCharacter, NotUtf8, UnclosedString, BadUrl, BadEscape, StringAtEnd };
    Kind kind;
    int64_t line;
    int32_t column;
};

class Tokenizer {
public:
    // line and column say where the first byte stands (a style element's text in its page).
    explicit Tokenizer(std::string_view utf8, int64_t line = 1, int32_t column = 1);
    Token next();
    std::vector<TokenFault> faults;

private:
    struct Pos {
        size_t at;
        int64_t line;
        int32_t column;
    };
    char32_t peek(size_t ahead = 0) const;
    char32_t take();
    bool startsIdent(size_t ahead = 0) const;
    bool startsNumber(size_t ahead = 0) const;
    bool validEscape(size_t ahead = 0) const;
    void skipComments();
    void consumeName(std::string& out);
    char32_t consumeEscape();
    void consumeNumber(Token& t);
    void consumeNumeric(Token& t);
    void consumeIdentLike(Token& t);
    void consumeString(Token& t, char32_t quote);
    void consumeUrl(Token& t);
    void consumeHash(Token& t);
    void consumeMinus(Token& t);
    void consumeAtKeyword(Token& t);
    void consumeBackslash(Token& t);
    void consumeOther(Token& t);
    void fault(TokenFault::Kind kind, const Pos& where);
    char32_t decodeAt(size_t at, size_t& width) const;

    std::string_view s_;
    Pos p_;
    bool saidNul_ = false, saidNotUtf8_ = false;
};

}  // namespace qxe::css
