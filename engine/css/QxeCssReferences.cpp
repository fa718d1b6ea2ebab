#include "QxeCssReferences.h"

#include "QxeCssTokens.h"
#include "QxeText.h"

namespace qxe {

namespace {

// Where a token's bytes start in the UTF-16 text they were made from, for tokens in order.
class Utf16Offsets {
public:
    explicit Utf16Offsets(std::string_view utf8) : s_(utf8) {}
    size_t at(size_t byte)
    {
        for (; byte_ < byte && byte_ < s_.size(); ++byte_) {
            const auto b = static_cast<unsigned char>(s_[byte_]);
            if ((b & 0xC0) != 0x80)
                units_ += b >= 0xF0 ? 2 : 1;
        }
        return units_;
    }

private:
    std::string_view s_;
    size_t byte_ = 0, units_ = 0;
};

}  // namespace

// The sheet read by the style sheet checker's tokenizer, as browsers read it: comments and strings
// are no references, a url() is a url token or a url function with a string, and an @import names
// the string or url() right after it.
std::vector<CssReference> cssReferences(std::u16string_view css)
{
    std::vector<CssReference> found;
    const std::string utf8 = toUtf8(css);
    css::Tokenizer tokens(utf8);
    Utf16Offsets offsets(utf8);
    const auto add = [&](const std::string& value, size_t byte, bool import) {
        if (!value.empty() && !istartsWith(value, "data:"))
            found.push_back({fromUtf8(value), offsets.at(byte), import});
    };
    bool importNext = false;  // after "@import": the next string or url() is the sheet it names
    size_t importAt = 0;
    for (css::Token t = tokens.next(); t.type != css::TokenType::Eof; t = tokens.next()) {
        if (t.type == css::TokenType::Whitespace)
            continue;
        const size_t at = importNext ? importAt : t.offset;
        if (t.type == css::TokenType::String && importNext) {
            add(t.value, at, true);
        } else if (t.type == css::TokenType::Url) {
            add(t.value, at, importNext);
        } else if (t.type == css::TokenType::Function && iequals(t.value, "url")) {
            css::Token inner = tokens.next();
            while (inner.type == css::TokenType::Whitespace)
                inner = tokens.next();
            if (inner.type == css::TokenType::String)
                add(inner.value, at, importNext);
        } else if (t.type == css::TokenType::AtKeyword && iequals(t.value, "import")) {
            importNext = true;
            importAt = t.offset;
            continue;
        }
        importNext = false;
    }
    return found;
}

int64_t lineAt(std::u16string_view text, size_t offset, int64_t firstLine)
{
    int64_t line = firstLine;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == u'\n')
            ++line;
    return line;
}

}  // namespace qxe
