// The HTML standard's encoding prescan of a page's first bytes.
#include "KyEncodingPrescan.h"

#include <string>
#include <vector>

#include "KyCharset.h"
#include "KyWide.h"

namespace KyEncodingPrescan {

namespace {

bool isSpaceByte(unsigned char c)
{
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

bool isLetterByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

unsigned char lowerByte(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 0x20) : c;
}

struct Attribute {
    std::string name;
    std::string value;
};

// The bytes and a read position; running past the end ends the whole prescan without an answer.
class Scanner {
public:
    Scanner(const char* data, size_t size) : bytes(reinterpret_cast<const unsigned char*>(data)), end(size) {}

    bool atEnd() const { return pos >= end; }
    unsigned char at() const { return bytes[pos]; }
    bool startsWith(const char* what, bool noCase) const
    {
        size_t i = pos;
        for (; *what; ++what, ++i) {
            if (i >= end) return false;
            const unsigned char c = noCase ? lowerByte(bytes[i]) : bytes[i];
            if (c != static_cast<unsigned char>(*what)) return false;
        }
        return true;
    }
    // Moves just past the next occurrence of what at or after from; false when there is none.
    bool skipPast(size_t from, const char* what)
    {
        const std::string needle(what);
        for (size_t i = from; i + needle.size() <= end; ++i)
            if (std::string_view(reinterpret_cast<const char*>(bytes) + i, needle.size()) == needle) {
                pos = i + needle.size();
                return true;
            }
        pos = end;
        return false;
    }
    // The standard's "get an attribute": false when there is none (at ">" or at the end).
    bool getAttribute(Attribute& out)
    {
        out = Attribute();
        while (!atEnd() && (isSpaceByte(at()) || at() == '/')) ++pos;
        if (atEnd() || at() == '>') return false;
        for (;;) {
            if (atEnd()) return false;
            const unsigned char c = at();
            if (c == '=' && !out.name.empty()) {
                ++pos;
                break;
            }
            if (isSpaceByte(c)) {
                while (!atEnd() && isSpaceByte(at())) ++pos;
                if (atEnd()) return false;
                if (at() != '=') return true;
                ++pos;
                break;
            }
            if (c == '/' || c == '>') return true;
            out.name.push_back(static_cast<char>(lowerByte(c)));
            ++pos;
        }
        while (!atEnd() && isSpaceByte(at())) ++pos;
        if (atEnd()) return false;
        const unsigned char first = at();
        if (first == '"' || first == '\'') {
            for (++pos;; ++pos) {
                if (atEnd()) return false;
                if (at() == first) {
                    ++pos;
                    return true;
                }
                out.value.push_back(static_cast<char>(lowerByte(at())));
            }
        }
        if (first == '>') return true;
        for (;; ++pos) {
            if (atEnd()) return false;
            if (isSpaceByte(at()) || at() == '>') return true;
            out.value.push_back(static_cast<char>(lowerByte(at())));
        }
    }

    const unsigned char* bytes;
    size_t end;
    size_t pos = 0;
};

codepage_t codePageOfLabel(const std::string& label)
{
    const std::u16string name = KyWide::fromLatin1(label);
    return KyCharset::getCodePageFromLabel(name.c_str(), name.size());
}

// The standard's "extract a character encoding from a meta element" on a content value: the
// label after "charset" and "=", quoted or up to white space or ";"; empty when there is none.
std::string labelInContent(const std::string& content)
{
    size_t pos = 0;
    for (;;) {
        const size_t found = content.find("charset", pos);
        if (found == std::string::npos) return {};
        pos = found + 7;
        while (pos < content.size() && isSpaceByte(static_cast<unsigned char>(content[pos]))) ++pos;
        if (pos >= content.size() || content[pos] != '=') continue;
        ++pos;
        while (pos < content.size() && isSpaceByte(static_cast<unsigned char>(content[pos]))) ++pos;
        if (pos >= content.size()) return {};
        const char first = content[pos];
        if (first == '"' || first == '\'') {
            const size_t close = content.find(first, pos + 1);
            return close == std::string::npos ? std::string() : content.substr(pos + 1, close - pos - 1);
        }
        size_t stop = pos;
        while (stop < content.size() && !isSpaceByte(static_cast<unsigned char>(content[stop])) && content[stop] != ';')
            ++stop;
        return content.substr(pos, stop - pos);
    }
}

// The attributes of a meta element from the scanner's position on; the declared code page, or -1.
// The scanner is left past the element, or at the end.
codepage_t metaDeclaration(Scanner& scan)
{
    std::vector<std::string> seen;
    bool gotPragma = false;
    enum class Need { Unknown, Pragma, NoPragma } need = Need::Unknown;
    bool haveCharset = false;   // a charset was named (a charset attribute's name may be unknown)
    codepage_t charset = -1;
    Attribute attribute;
    while (scan.getAttribute(attribute)) {
        bool repeated = false;
        for (const std::string& name : seen) repeated = repeated || name == attribute.name;
        if (repeated) continue;
        seen.push_back(attribute.name);
        if (attribute.name == "http-equiv") {
            gotPragma = gotPragma || attribute.value == "content-type";
        } else if (attribute.name == "content" && !haveCharset) {
            // An unknown name here leaves a later charset attribute free to decide.
            const codepage_t cp = codePageOfLabel(labelInContent(attribute.value));
            if (cp >= 0) {
                haveCharset = true;
                charset = cp;
                need = Need::Pragma;
            }
        } else if (attribute.name == "charset" && !haveCharset) {
            haveCharset = true;
            charset = codePageOfLabel(attribute.value);
            need = Need::NoPragma;
        }
    }
    if (scan.atEnd() || need == Need::Unknown || (need == Need::Pragma && !gotPragma) || charset < 0) return -1;
    if (charset == 1200 || charset == 1201 || charset == 12000 || charset == 12001) return KyCodePage::CP_UTF8;
    return charset;
}

}  // namespace

codepage_t prescan(const char* data, size_t size)
{
    if (!data) return -1;
    Scanner scan(data, size < PrescanWindow ? size : PrescanWindow);
    while (!scan.atEnd()) {
        if (scan.startsWith("<!--", false)) {
            // "<!-->" closes itself: the "--" of the opening counts.
            if (!scan.skipPast(scan.pos + 2, "-->")) return -1;
        } else if (scan.startsWith("<meta", true) && scan.pos + 5 < scan.end
                   && (isSpaceByte(scan.bytes[scan.pos + 5]) || scan.bytes[scan.pos + 5] == '/')) {
            scan.pos += 5;
            const codepage_t cp = metaDeclaration(scan);
            if (cp >= 0) return cp;
            if (!scan.atEnd()) ++scan.pos;
        } else if (scan.pos + 1 < scan.end && scan.at() == '<'
                   && (isLetterByte(scan.bytes[scan.pos + 1])
                       || (scan.bytes[scan.pos + 1] == '/' && scan.pos + 2 < scan.end
                           && isLetterByte(scan.bytes[scan.pos + 2])))) {
            // Another tag: its attributes are read so that a ">" inside a quoted value ends nothing.
            while (!scan.atEnd() && !isSpaceByte(scan.at()) && scan.at() != '>') ++scan.pos;
            Attribute ignored;
            while (scan.getAttribute(ignored)) {
            }
            if (!scan.atEnd()) ++scan.pos;
        } else if (scan.startsWith("<!", false) || scan.startsWith("</", false) || scan.startsWith("<?", false)) {
            if (!scan.skipPast(scan.pos + 2, ">")) return -1;
        } else {
            ++scan.pos;
        }
    }
    return -1;
}

}  // namespace KyEncodingPrescan
