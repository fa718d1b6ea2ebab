// Values several groups of the engine's entry points give: the results' messages and tag counts,
// the day's number, the program's description, a result's link base.
#include "QxeEntryHelpers.h"

#include "QxeHelpTables.h"
#include "QxeText.h"

#include <tidy/tidy.h>

#include <atomic>
#include <ctime>
#include <set>

namespace qxe::entry {

// A CSS name written before "(" or after a colon: a function, a pseudo-element or -class, a media
// feature.
const char16_t* cssNameDescription(std::u16string_view name)
{
    for (HelpKind kind :
         {HelpKind::CssFunction, HelpKind::PseudoElement, HelpKind::PseudoClass, HelpKind::MediaFeature})
        if (const char16_t* d = helpDescription(kind, name))
            return d;
    return nullptr;
}

int32_t dayNumberToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return int32_t((tm.tm_year + 1900) * 365.24 + (tm.tm_mon + 1) * 30.44 + tm.tm_mday + 0.5);
}

bool knownJobType(int64_t type)
{
    static const std::set<int64_t> types = {
        QXEJobTypeLowercase, QXEJobTypeUppercase, QXEJobTypeStrip,     QXEJobTypeTemplate,   QXEJobTypeConvert,
        QXEJobTypeValidate,  QXEJobTypeLinkCheck, QXEJobTypeLinksOnly, QXEJobTypeSpelling,   QXEJobTypeCss,
        QXEJobTypeQuote,     QXEJobTypeTidyAsk,   QXEJobTypeTidy,      QXEJobTypeJavaScript, QXEJobTypeMapLinks,
        QXEJobTypeJson,      QXEJobTypeJsonVariant, QXEJobTypeJsonLines, QXEJobTypeNdjson};
    return types.count(type) != 0;
}

const Message* messageAt(const Result& r, int64_t index)
{
    if (index < 1 || index > int64_t(r.messages.size()))
        return nullptr;
    return &r.messages[size_t(index - 1)];
}

// A result's messages are complete before its handle is given out, and only a message's line changes
// after that (QXESetInteger2): its fields are read without the result's lock, the line atomically.
int64_t messageLine(const Message& m)
{
    return std::atomic_ref<int64_t>(const_cast<int64_t&>(m.line)).load(std::memory_order_relaxed);
}

const std::vector<TagCount>& tagsOf(Result& r)
{
    if (!r.tags)
        r.tags = countTags(r.sourceUtf8, r.tagUses);
    return *r.tags;
}

std::u16string programInformation()
{
    return u"Validator engine 22.0300 (HTML and XHTML checks by libtidy " + fromUtf8(tidyLibraryVersion()) + u")";
}

// Where relative links of a result are resolved from.
std::u16string linkBase(Result& r, std::u16string& reason)
{
    std::u16string base = r.texts[QXEResultTextLinkBase];
    if (base.empty()) {
        base = r.baseForLinks;
        const int64_t v = r.variableIndex(u"basehref");
        if (v >= 0 && !r.variables[size_t(v)].texts.empty()) {
            const std::u16string href(trim(r.variables[size_t(v)].texts[0]));
            const std::u16string resolved = resolveUrl(base, href);
            if (!resolved.empty())
                base = resolved;
            else if (hasScheme(href))
                base = href;
        }
    }
    if (base.empty())
        reason = u"No base address is known for this document, so relative links cannot be made absolute.";
    return base;
}

}  // namespace qxe::entry
