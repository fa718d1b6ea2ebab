/*
 * Decides in two stages whether copied text opens as a document. A doctype anywhere in the text is
 * tried first, unless the text begins with a wrapper or the options accept wrappers only;
 * otherwise the name of the tag at the start of the text decides. A wrapper tag is then read for
 * its base address and cut off, so only what follows it opens. Every early return hands back the
 * result as filled so far, and its action is Ignore until a branch sets Open.
 */
#include "KyClipboardClassifier.h"

#include "KyWide.h"
#include "StrStore.h"
#include "prgconfigclass.h"

namespace {

constexpr const char16_t* NotDocument =
    u"Detected clipboard change but checkable document not detected in clipboard text.";
constexpr const char16_t* WrapperError = u"Detected clipboard change but error in \"qxeclip\" or \"qmvclip\" tag.";
constexpr const char16_t* NoSource = u"%html_source%";
constexpr size_t WrapperPrefixLength = 8;  // "<qxeclip", "<qmvclip"

bool isWatchSpace(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ';
}

char16_t lowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

bool containsIgnoringCase(const std::u16string& text, const std::u16string_view& needle)
{
    if (needle.size() > text.size()) return false;
    for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < needle.size() && lowerAscii(text[at + i]) == lowerAscii(needle[i]))
            ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

bool startsWithWrapper(const std::u16string& text)
{
    // compare clamps the count to the text's length, so a shorter or empty text compares unequal
    // and needs no length test.
    return text.compare(0, WrapperPrefixLength, u"<qxeclip") == 0
           || text.compare(0, WrapperPrefixLength, u"<qmvclip") == 0;
}

bool isWebAddress(const StrStore& value)
{
    return KyWide::nicmp(value.c_str(), u"http:", 5) == 0 || KyWide::nicmp(value.c_str(), u"https:", 6) == 0;
}

// Reads the wrapper's attributes from `cursor` (just after its name) to its ">"; false when the tag
// does not end properly (an unquoted or unclosed value, or the text ends inside the tag).
bool readWrapper(const char16_t*& cursor, KyClipboardClassification& result)
{
    StrStore name;
    StrStore value;
    unsigned int endOfTag = 0;
    while (StrStore::getAttributeNameAndValue(cursor, name, value, endOfTag)) {
        // When several "url" attributes hold web addresses, the last one read wins.
        if (KyWide::icmp(name.c_str(), u"url") == 0 && isWebAddress(value))
            result.baseAddress.assign(value.c_str(), value.getLength());
    }
    return endOfTag != 0;
}

}  // namespace

KyClipboardClassification KyClassifyClipboardText(const std::u16string& text, uint32_t editorOptions,
                                                  const std::function<bool(const StrStore& tag)>& isWatchedTag)
{
    KyClipboardClassification result;
    const bool wrappersOnly = (editorOptions & prgconfigclass::Flags40ClipboardOnlyQmvclip) != 0;

    if (!wrappersOnly && !startsWithWrapper(text) && containsIgnoringCase(text, u"<!DOCTYPE html")) {
        // Ignored silently, with an empty status: a bare "<!DOCTYPE html>" has 15 characters,
        // while "<!DOCTYPE html><p>" has 18 and passes.
        if (text.size() < KyClipboardShortestPage) return result;
        result.status = u"Found \"<!DOCTYPE html\" in clipboard text.";
        result.action = KyClipboardClassification::Action::Open;
        result.documentText = text;
        return result;
    }

    size_t at = 0;
    while (at < text.size() && isWatchSpace(text[at]))
        ++at;
    if (at >= text.size() || text[at] != u'<') {
        result.status = NotDocument;
        return result;
    }
    const size_t nameStart = at + 1;
    size_t nameEnd = nameStart;
    while (nameEnd < text.size() && !isWatchSpace(text[nameEnd]) && text[nameEnd] != u'>')
        ++nameEnd;
    // For "  <qmvclip url=..." the name runs from 3 up to, not including, 10; an end tag such as
    // "</p>" yields "/p".
    const std::u16string tag = text.substr(nameStart, nameEnd - nameStart);
    result.wrapper = tag == u"qxeclip" || tag == u"qmvclip";

    if (wrappersOnly && !result.wrapper) return result;
    // An empty function object tests false, so it is not called and no tag counts as watched.
    if (!result.wrapper && !(isWatchedTag && isWatchedTag(StrStore(tag.c_str())))) {
        result.status = NotDocument;
        return result;
    }
    result.status = u"Found \"" + tag + u"\" start tag in clipboard text.";
    if (!result.wrapper) {
        result.action = KyClipboardClassification::Action::Open;
        result.documentText = text;
        return result;
    }

    const char16_t* cursor = text.c_str() + nameEnd;
    if (!readWrapper(cursor, result)) {
        result.status = WrapperError;
        // An address read before the tag broke off must not reach the caller.
        result.baseAddress.clear();
        return result;
    }
    std::u16string rest(cursor, text.c_str() + text.size() - cursor);
    // Only the unreplaced placeholder follows the wrapper, so nothing opens, although the status
    // still names the tag found.
    if (rest == NoSource) {
        result.baseAddress.clear();
        return result;
    }
    result.action = KyClipboardClassification::Action::Open;
    result.documentText = std::move(rest);
    return result;
}
