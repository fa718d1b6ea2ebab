// Style sheets in the engine's runs: .css documents, and the style sheets inside a page.
#include "QxeCssRun.h"

#include "QxeCss.h"
#include "QxeCssCheck.h"
#include "QxeFiles.h"
#include "QxeText.h"

#include <algorithm>
#include <string_view>

namespace qxe {

namespace {

// How many errors a check may still report, and what a message must be to be kept.
// The rule each category of the style sheet checker's messages stands for.
struct CssRule {
    std::string_view category;
    const char16_t* rule;
};
constexpr CssRule CssRules[] = {
    {css::CategorySyntax, u"css.syntax"},       {css::CategorySelectors, u"css.selector"},
    {css::CategoryConditions, u"css.condition"}, {css::CategoryAtRules, u"css.at-rule"},
    {css::CategoryValues, u"css.value"},         {css::CategoryVendor, u"css.vendor"},
};

const char16_t* cssRule(std::string_view category)
{
    for (const CssRule& r : CssRules)
        if (r.category == category)
            return r.rule;
    return u"css.syntax";
}

struct CssFilter {
    const Settings& s;
    int32_t mode;
    int64_t errorsLeft;

    bool keep(const css::CssMessage& c, Message& m)
    {
        if (auto it = s.idEnabled.find(QXEMessageIdStyleSheet); it != s.idEnabled.end() && it->second == 0)
            return false;
        m.type = c.error ? QXETypeError : QXETypeWarning;
        if (auto it = s.typeOverride.find(QXEMessageIdStyleSheet);
            it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
            m.type = it->second;
        if ((mode == QXEModeErrorsOnly && m.type != QXETypeError) || (mode == QXEModeErrorsWarnings && m.type > QXETypeWarning))
            return false;
        if (m.type == QXETypeError && errorsLeft-- <= 0)
            return false;
        m.id = QXEMessageIdStyleSheet;
        m.flags = QXEMessageStyle;
        m.line = c.line;
        m.character = c.column;
        m.text = fromUtf8(c.text);
        m.category = fromUtf8(c.category);
        m.rule = cssRule(c.category);
        m.group = u"css";
        if (!s.disabledTexts.empty() && s.disabledTexts.count(lowerAsciiCopy(m.text)))
            return false;
        return true;
    }
};

void append(CssFilter& filter, const std::vector<css::CssMessage>& found, std::vector<Message>& out)
{
    for (const css::CssMessage& c : found) {
        Message m;
        if (filter.keep(c, m))
            out.push_back(std::move(m));
    }
}

size_t messageLimit(const Settings& s)
{
    return size_t(std::clamp<int64_t>(s.integer(QXEConfigIntMaxErrors, DefaultMaxErrors), 0, 1000000)) * 4 + 64;
}

}  // namespace

bool cssCheckingOn(const Settings& s)
{
    return (s.flag(QXEConfigWordCSS) & QXEConfigGroupOn) != 0;
}

void styleSheetMessages(const Settings& s, const JobData& job, const Source& src, std::vector<Message>& out)
{
    if (!cssCheckingOn(s))
        return;
    CssFilter filter{s, int32_t(job.integer(QXEJobIntMode, QXEModeFull)),
                     std::max<int64_t>(0, s.integer(QXEConfigIntMaxErrors, DefaultMaxErrors))};
    // A sheet's encoding is its own (its byte-order mark, @charset, else UTF-8): its bytes are
    // checked as they are.
    std::string bytes;
    const bool raw = src.fromFile && readFileBytes(src.path, bytes);
    append(filter, css::checkStyleSheet(raw ? std::string_view(bytes) : std::string_view(src.utf8), {}, messageLimit(s)), out);
}

void pageStyleMessages(const Settings& s, int32_t mode, const Source& src, const std::vector<PageStyle>& styles, std::vector<Message>& out)
{
    if (!cssCheckingOn(s) || styles.empty())
        return;
    CssFilter filter{s, mode, std::max<int64_t>(0, s.integer(QXEConfigIntMaxErrors, DefaultMaxErrors))};
    // The styles come in the order of the page.
    SourcePlaces places(src);
    for (const PageStyle& style : styles) {
        int64_t line = 0;
        int32_t character = 0;
        if (!places.place(style.offset, line, character))
            continue;
        const css::CssPlace place{line, character};
        const size_t limit = messageLimit(s);
        append(filter, style.attribute ? css::checkStyleAttribute(style.text, place, limit) : css::checkStyleSheet(style.text, place, limit), out);
    }
}

}  // namespace qxe
