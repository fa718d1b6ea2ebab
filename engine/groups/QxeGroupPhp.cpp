// The PHP group: server blocks read as text, so that the markup around them is judged as a browser
// will get it; `php -l` on the page's code (no shell, a time limit), its errors at their lines.
#include "QxeGroupPhp.h"

#include "QxeGroupRules.h"
#include "QxeOwnMessages.h"
#include "QxeProgramRun.h"
#include "QxeText.h"
#include "qxeapi.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace qxe {

namespace {

constexpr const char* PhpExtensions[] = {"php", "phtml", "php3", "php4", "php5", "php7", "php8", "phps"};
constexpr const char* BlockExtensions[] = {"asp", "aspx", "ascx", "jsp", "jspx"};
// Elements where text is no content of theirs: a block there stands for markup, not text.
constexpr const char* NoTextElements =
    "colgroup datalist dl frameset head hgroup html menu ol optgroup picture script select style table tbody tfoot "
    "thead tr ul";
constexpr int PhpTimeLimitMs = 10000;

constexpr int32_t PhpId = QXEMessageIdPhpFirst;
constexpr GroupRule PhpRows[] = {
    {"php.syntax", PhpId + 0, QXETypeError, "PHP syntax error: %s. Correct the code at this line (php -l).", nullptr},
    {"php.unavailable", PhpId + 1, QXETypeMessage,
     "The PHP code is not checked: the php program is not installed (Debian's php-cli package).", nullptr},
    {"php.timeout", PhpId + 2, QXETypeWarning, "The PHP code is not checked: php -l did not finish within %s s.",
     nullptr},
};

// Where a block stands: inside a quoted attribute value, inside a tag, or in an element's content
// where text is allowed or not.
enum class Context { Value, Tag, Text, NoText };

// The markup read so far, one character at a time: whether a tag is open and a quote in it, and
// where the last tag began.
struct MarkupState {
    bool inTag = false;
    char quote = 0;
    size_t lastTag = std::string::npos;

    void take(std::string_view s, size_t at)
    {
        const char c = s[at];
        if (!inTag && c == '<') {
            inTag = true;
            quote = 0;
            lastTag = at;
        } else if (inTag && quote == 0 && c == '>') {
            inTag = false;
        } else if (inTag && (c == '"' || c == '\'') && (quote == 0 || quote == c)) {
            quote = quote ? 0 : c;
        }
    }

    Context context(std::string_view s) const
    {
        if (inTag)
            return quote ? Context::Value : Context::Tag;
        if (lastTag == std::string::npos || lastTag + 1 >= s.size() || !isAsciiAlpha(s[lastTag + 1]))
            return Context::NoText;  // after an end tag, a comment or nothing: text would be new content
        size_t end = lastTag + 1;
        while (end < s.size() && (isAsciiAlpha(s[end]) || (s[end] >= '0' && s[end] <= '9')))
            ++end;
        return inWordList(NoTextElements, lowerAsciiCopy(s.substr(lastTag + 1, end - lastTag - 1))) ? Context::NoText
                                                                                                    : Context::Text;
    }
};

// Where the PHP block starting at `at` ends (past its "?>"; the text's end when never closed):
// strings and comments hold no end.
size_t phpBlockEnd(std::string_view s, size_t at)
{
    for (size_t i = at + 2; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '?' && i + 1 < s.size() && s[i + 1] == '>')
            return i + 2;
        if (c == '\'' || c == '"') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\')
                    ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const size_t close = s.find("*/", i + 2);
            i = close == std::string_view::npos ? s.size() : close + 1;
        }
    }
    return s.size();
}

}  // namespace

ServerPage serverPageOf(std::u16string_view name)
{
    std::string lower = lowerAsciiCopy(toUtf8(name));
    // A page from a web server is what its code made: a block left in it is the server's fault.
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0)
        return ServerPage::None;
    lower = lower.substr(0, lower.find_first_of("?#"));
    const size_t dot = lower.rfind('.');
    if (dot == std::string::npos || lower.find('/', dot) != std::string::npos)
        return ServerPage::None;
    const std::string extension = lower.substr(dot + 1);
    for (const char* e : PhpExtensions)
        if (extension == e)
            return ServerPage::Php;
    for (const char* e : BlockExtensions)
        if (extension == e)
            return ServerPage::Blocks;
    return ServerPage::None;
}

std::string serverBlocksAsText(std::string_view utf8, ServerPage kind)
{
    std::string out(utf8);
    MarkupState markup;
    for (size_t at = 0; kind != ServerPage::None && at + 1 < out.size();) {
        const bool php = kind == ServerPage::Php && out[at] == '<' && out[at + 1] == '?' &&
                         !iequals(std::string_view(out).substr(at + 2, 4), "xml ");
        const bool asp = out[at] == '<' && out[at + 1] == '%';
        if (!php && !asp && out.compare(at, 4, "<!--") == 0) {
            // A comment's quotes and brackets are no markup.
            const size_t close = out.find("-->", at + 4);
            markup = MarkupState{false, 0, at};
            at = close == std::string::npos ? out.size() : close + 3;
            continue;
        }
        if (!php && !asp) {
            markup.take(out, at++);
            continue;
        }
        size_t end = php ? phpBlockEnd(out, at) : out.find("%>", at + 2);
        end = end == std::string::npos ? out.size() : asp ? end + 2 : end;
        const Context context = markup.context(out);
        const char fill = context == Context::Value || context == Context::Text ? 'x' : ' ';
        for (size_t i = at; i < end; ++i)
            if (out[i] != '\n' && out[i] != '\r')
                out[i] = fill;
        at = end;
    }
    return out;
}

void checkPhpSyntax(const Settings& s, int32_t mode, std::string_view code, Result& r)
{
    static std::atomic<bool> saidUnavailable{false};
    const ProgramRun run = runProgram({"php", "-n", "-d", "display_errors=stdout", "-d", "html_errors=0", "-d",
                                       "log_errors=0", "-d", "error_reporting=-1", "-l"},
                                      code, PhpTimeLimitMs);
    std::vector<Message> found;
    if (!run.started) {
        r.flags[QXEResultWordFlags] |= QXEResultPhpSyntax;
        if (!saidUnavailable.exchange(true))
            addOwnMessage(s, mode, PhpRows[1].id, 0, 0, 0, fromUtf8(PhpRows[1].text), found, PhpRows[1].type);
    } else if (run.timedOut) {
        std::string text = PhpRows[2].text;
        text.replace(text.find("%s"), 2, std::to_string(PhpTimeLimitMs / 1000));
        addOwnMessage(s, mode, PhpRows[2].id, 0, 0, 0, fromUtf8(text), found, PhpRows[2].type);
    } else {
        // "Parse error: syntax error, unexpected ... in Standard input code on line 3"
        for (size_t from = 0; from < run.output.size();) {
            size_t end = run.output.find('\n', from);
            end = end == std::string::npos ? run.output.size() : end;
            const std::string_view line = trim(std::string_view(run.output).substr(from, end - from));
            from = end + 1;
            const size_t on = line.rfind(" on line ");
            const size_t colon = line.find(": ");
            if (on == std::string_view::npos || colon == std::string_view::npos || line.find("error") > colon)
                continue;
            std::string_view what = line.substr(colon + 2, on - colon - 2);
            if (const size_t in = what.rfind(" in "); in != std::string_view::npos)
                what = what.substr(0, in);
            std::string text = PhpRows[0].text;
            text.replace(text.find("%s"), 2, std::string(what));
            addOwnMessage(s, mode, PhpRows[0].id, std::atoll(std::string(line.substr(on + 9)).c_str()), 1, 0,
                                   fromUtf8(text), found, PhpRows[0].type);
        }
    }
    for (Message& m : found) {
        m.rule = fromUtf8(m.id == PhpRows[0].id ? PhpRows[0].rule : m.id == PhpRows[1].id ? PhpRows[1].rule : PhpRows[2].rule);
        m.group = u"php";
        m.category = u"PHP";
        const auto before = std::find_if(r.messages.begin(), r.messages.end(), [&](const Message& o) { return o.line > m.line; });
        r.messages.insert(before, std::move(m));
    }
}

}  // namespace qxe
