// URLs as the URL standard reads them: the standard's own test table through the engine's parser
// (each URL it calls a failure fails, each other one parses), and the faults a page's URLs get
// through the real engine, with the component each fault is in.
#include "EngineTestSupport.h"
#include "QxeUrlParser.h"

#include <sstream>

using namespace enginetest;

namespace {

// One row of the table: input, base (none: no base) and whether the URL fails.
struct UrlRow {
    std::string input;
    std::optional<std::string> base;
    bool failure = false;
};

// Reads the table's JSON: an array of notes (strings) and rows ([input, base] or [input, base, true]).
class TableReader {
public:
    explicit TableReader(std::string text) : text(std::move(text)) {}

    std::vector<UrlRow> rows()
    {
        std::vector<UrlRow> out;
        expect('[');
        while (peek() != ']') {
            if (peek() == '"') {
                string();  // a note
            } else {
                expect('[');
                UrlRow row;
                row.input = string();
                expect(',');
                if (peek() == 'n')
                    word("null");
                else
                    row.base = string();
                if (peek() == ',') {
                    expect(',');
                    word("true");
                    row.failure = true;
                }
                expect(']');
                out.push_back(row);
            }
            if (peek() == ',')
                expect(',');
        }
        return out;
    }

private:
    std::string text;
    size_t at = 0;

    char peek()
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        return at < text.size() ? text[at] : '\0';
    }
    void expect(char c)
    {
        if (peek() != c)
            throw std::runtime_error("table: expected " + std::string(1, c) + " at " + std::to_string(at));
        ++at;
    }
    void word(const std::string& w)
    {
        peek();
        if (text.compare(at, w.size(), w) != 0)
            throw std::runtime_error("table: expected " + w + " at " + std::to_string(at));
        at += w.size();
    }
    unsigned hex4()
    {
        const unsigned v = unsigned(std::stoul(text.substr(at, 4), nullptr, 16));
        at += 4;
        return v;
    }
    // A JSON string as UTF-8; a lone surrogate reads as U+FFFD, as a browser's URL string has it.
    std::string string()
    {
        expect('"');
        std::u16string units;
        std::string out;
        auto flush = [&] {
            for (size_t k = 0; k < units.size(); ++k) {
                const bool pair = k + 1 < units.size() && units[k] >= 0xD800 && units[k] < 0xDC00 &&
                                  units[k + 1] >= 0xDC00 && units[k + 1] < 0xE000;
                const bool lone = !pair && units[k] >= 0xD800 && units[k] < 0xE000;
                const std::u16string one = lone ? std::u16string(1, u'\uFFFD') : units.substr(k, pair ? 2 : 1);
                out += KyWide::toUtf8(one);
                k += pair ? 1 : 0;
            }
            units.clear();
        };
        for (;;) {
            const char c = text.at(at++);
            if (c == '"')
                break;
            if (c != '\\') {
                flush();
                out += c;
                continue;
            }
            const char e = text.at(at++);
            if (e == 'u') {
                units += char16_t(hex4());
                continue;
            }
            flush();
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
        }
        flush();
        return out;
    }
};

class Urls : public ValidatorTest {};

}  // namespace

// Every row of the standard's table: a failure fails, whatever the parser met on the way; every
// other URL parses against its base.
TEST(UrlParser, TheStandardsTestTableParsesAsTheStandardSays)
{
    const std::vector<UrlRow> rows = TableReader(readFile(fixture("url/urltestdata.json"))).rows();
    ASSERT_GE(rows.size(), 600u);
    size_t failures = 0;
    for (const UrlRow& row : rows) {
        SCOPED_TRACE("input \"" + row.input + "\" base " + (row.base ? "\"" + *row.base + "\"" : "none"));
        std::optional<qxe::UrlParse> base;
        if (row.base) {
            base = qxe::parseUrl(*row.base, nullptr);
            ASSERT_FALSE(base->failed) << base->fault;
        }
        const qxe::UrlParse parse = qxe::parseUrl(row.input, base ? &base->url : nullptr);
        EXPECT_EQ(parse.failed, row.failure) << parse.fault;
        if (row.failure) {
            ++failures;
            EXPECT_FALSE(parse.fault.empty());
        }
    }
    EXPECT_GE(failures, 200u);
}

// A valid URL meets no validation error; each fault is named with the component it is in.
TEST(UrlParser, ValidationErrorsNameTheirComponent)
{
    const struct {
        const char* url;
        const char* fault;  // a fragment of the fault; empty: none
    } cases[] = {
        {"a.html", ""},
        {"/x/y?z=1&w=%20#frag", ""},
        {"https://example.org:443/a(1)/b;c?d=e#f/g?h", ""},
        {"http://[::1]:8080/", ""},
        {"mailto:a@b.example", ""},
        {"data:image/png;base64,iVBORw0KGgo=", ""},
        {"https://例え.jp/パス?é#ü", ""},
        {"//cdn.example.org/x.js", ""},
        {"?q=1", ""},
        {"#top", ""},
        {"tel:+1-555-0100", ""},
        {"javascript:void(0)", ""},
        {"file:///C:/docs/a.html", ""},
        {"x[1].html", "Illegal character in path segment: \"[\" is not allowed."},
        {"?a=[1]", "Illegal character in query: \"[\" is not allowed."},
        {"#a[b]", "Illegal character in fragment: \"[\" is not allowed."},
        {"#a#b", "Illegal character in fragment: \"#\" is not allowed."},
        {"a b.html", "Illegal character in path segment: space is not allowed."},
        {"data:text/plain,a b", "Illegal character in scheme data: space is not allowed."},
        {"a%zz.html", "Percentage (\"%\") is not followed by two hexadecimal digits."},
        {"a\\b.html", "Backslash"},
        {"a\nb.html", "Tab, new line or carriage return found."},
        {"https:example.com", "Expected \"//\""},
        {"http:///x", "Expected \"//\""},
        {"http://", "empty host"},
        {"https://", "empty host"},
        {"http://example.com:80a/", "Illegal character in port: \"a\" is not allowed."},
        {"http://example.com:99999/", "Port number out of range"},
        {"http://[:::1]/", "not an IPv6 address"},
        {"http://[::1/", "not closed"},
        {"http://1.2.3.256/", "IPv4 address is out of range"},
        {"http://1.2.3.4.5/", "more than four parts"},
        {"http://0x7f.1/", "IPv4 address"},
        {"http://exa mple.com/", "Illegal character in host: space is not allowed."},
        {"http://a<b/", "Illegal character in host: \"<\" is not allowed."},
        {"http://xn--a/", "Punycode"},
        {"http://user name@example.com/", "Illegal character in user or password"},
        {"http://user:pass@example.com/", "a valid URL has no credentials"},
        {"http://user@example.com/", "a valid URL has no credentials"},
        {"http://@example.com/", "a valid URL has no credentials"},
        {"mailto:user@example.com", ""},
        {"a\x7F.html", "Illegal character in path segment: U+007F is not allowed."},
        {"?q=\x7F", "Illegal character in query"},
        {"a\xEF\xB7\x90.html", "Illegal character in path segment: U+FDD0 is not allowed."},
        {"#x\xEF\xBF\xBF", "Illegal character in fragment: U+FFFF is not allowed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string fault = qxe::urlValueFault(c.url);
        if (*c.fault == '\0')
            EXPECT_EQ(fault, "");
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}

// The attributes whose value is a URL, srcset's candidates among them, get the parser's faults
// in the page's messages, each on one line.
TEST_F(Urls, EachUrlAttributeIsParsed)
{
    const struct {
        const char* body;
        const char16_t* error;
    } cases[] = {
        {"<p><a href=\"x[1].html\">x</a></p>",
         u"Bad value \"x[1].html\" for attribute \"href\" on element \"a\": Illegal character in path segment: \"[\" is not "
         u"allowed."},
        {"<p><a href=\"http://example.com:80a/\">x</a></p>",
         u"Bad value \"http://example.com:80a/\" for attribute \"href\" on element \"a\": Illegal character in port: \"a\" is "
         u"not allowed."},
        {"<p><img src=\"https:example.com/a.png\" alt=\"a\"></p>",
         u"Bad value \"https:example.com/a.png\" for attribute \"src\" on element \"img\": Expected \"//\" after the scheme of "
         u"a special URL."},
        {"<p><img src=\"a.png\" srcset=\"a[1].png 2x\" alt=\"a\"></p>",
         u"Bad value \"a[1].png 2x\" for attribute \"srcset\" on element \"img\": Bad image-candidate URL \"a[1].png\": "
         u"Illegal character in path segment: \"[\" is not allowed."},
        {"<form action=\"http://[::1\"><p>x</p></form>",
         u"Bad value \"http://[::1\" for attribute \"action\" on element \"form\": Invalid host: an IPv6 address in brackets "
         u"is not closed."},
        {"<p><a href=\"a\\b.html\">x</a></p>",
         u"Bad value \"a\\b.html\" for attribute \"href\" on element \"a\": Backslash (\"\\\") used as path segment "
         u"delimiter."},
        {"<p><a href=\"#a\nb[1]\">x</a></p>",
         u"Bad value \"#a\u21A9b[1]\" for attribute \"href\" on element \"a\": Tab, new line or carriage return found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>U</title>\n"
                                 "</head>\n<body>\n" + std::string(c.body) + "\n</body>\n</html>\n";
        const int64_t job = QXEGetNewHandle(QXEKindJob);
        ASSERT_EQ(QXESetStringW(job, QXEJobTextAppendLines, KyWide::fromUtf8(page).c_str()), 0);
        ASSERT_EQ(QXESetInteger(job, QXEJobIntMode, QXEModeErrorsOnly), 0);
        const int64_t results = QXERunJob(0, configuration, job, 0);
        QXEFreeHandle(job, QXEFreeOne);
        ASSERT_GE(results, 0);
        const std::vector<Msg> messages = readMessages(results);
        ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
        EXPECT_EQ(messages[0].type, QXETypeError);
        EXPECT_EQ(messages[0].line, 8);
        EXPECT_EQ(KyWide::toUtf8(messages[0].text), KyWide::toUtf8(c.error));
        QXEFreeHandle(results, QXEFreeOne);
    }
}
