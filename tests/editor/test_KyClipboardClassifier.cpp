// The clipboard watch's decision on a copied text: page source found by its document type or a
// watched start tag, the wrapper tags with their address and their empty-source mark, and the
// option that accepts only wrappers.
#include "KyClipboardClassifier.h"
#include "KyWide.h"
#include "StrStore.h"
#include "prgconfigclass.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Action = KyClipboardClassification::Action;

constexpr const char16_t* NotDocument =
    u"Detected clipboard change but checkable document not detected in clipboard text.";
constexpr const char16_t* WrapperError = u"Detected clipboard change but error in \"qxeclip\" or \"qmvclip\" tag.";
constexpr const char16_t* FoundDoctype = u"Found \"<!DOCTYPE html\" in clipboard text.";

// Turns the results into UTF-8 so that a failing comparison prints readable text. The conversion
// goes through c_str(), so it ends at the first null character.
std::string clipU8(const std::u16string& text)
{
    return KyWide::toUtf8(text.c_str());
}

// One copied text and everything the classifier must return for it. Only document may be null;
// status and base are turned into strings unconditionally, so a row without them needs an empty
// literal.
struct Case {
    const char* name;
    const char16_t* text;
    uint32_t options;
    Action action;
    const char16_t* status;
    const char16_t* document;  // null: the whole text
    const char16_t* base;
};

// Wrappers are judged before the document type: a qxeclip text containing a doctype opens without
// the wrapper tag and reports the tag. White space before a watched tag is skipped, but other text
// in front, as in "x <html>", rules the tag out. An address counts only with http or https in any
// case and is kept as written; an ftp one leaves the base empty, yet the source still opens.
TEST(ClipboardClassifier, DecidesWhatACopiedTextOpens)
{
    const uint32_t only = prgconfigclass::Flags40ClipboardOnlyQmvclip;
    // The doctype rule has a length limit: the bare 15-character declaration is ignored, and with
    // three more characters, 18 in all, it opens. An empty status marks texts that are ignored
    // silently, unlike the rows that expect NotDocument or WrapperError.
    const Case cases[] = {
        {"doctype of 15 characters is too short", u"<!DOCTYPE html>", 0, Action::Ignore, u"", u"", u""},
        {"doctype and three more opens", u"<!DOCTYPE html>\n<p", 0, Action::Open, FoundDoctype, nullptr, u""},
        {"doctype in any case, anywhere", u"text before <!doctype HTML><html>", 0, Action::Open, FoundDoctype, nullptr,
         u""},
        {"doctype refused with wrappers only", u"<!DOCTYPE html><html><body></body></html>", only, Action::Ignore, u"",
         u"", u""},
        {"watched start tag", u" \t\r\n\f<html lang=en>", 0, Action::Open,
         u"Found \"html\" start tag in clipboard text.", nullptr, u""},
        {"watched tag in other case", u"<BODY>", 0, Action::Open, u"Found \"BODY\" start tag in clipboard text.",
         nullptr, u""},
        {"unwatched tag", u"<title>x</title>", 0, Action::Ignore, NotDocument, u"", u""},
        {"no tag first", u"x <html>", 0, Action::Ignore, NotDocument, u"", u""},
        {"empty text", u"", 0, Action::Ignore, NotDocument, u"", u""},
        {"watched tag silent with wrappers only", u"<html>", only, Action::Ignore, u"", u"", u""},
        {"wrapper closed at once opens the source", u"<qmvclip><!DOCTYPE html><p>", only, Action::Open,
         u"Found \"qmvclip\" start tag in clipboard text.", u"<!DOCTYPE html><p>", u""},
        {"wrapper with an https address", u"<qxeclip url=\"HTTPS://example.org/a\" x='1'><p>", 0, Action::Open,
         u"Found \"qxeclip\" start tag in clipboard text.", u"<p>", u"HTTPS://example.org/a"},
        {"wrapper address of another scheme is ignored", u"<qxeclip url='ftp://example.org/'><p>", 0, Action::Open,
         u"Found \"qxeclip\" start tag in clipboard text.", u"<p>", u""},
        {"attribute without a value is skipped", u"<qmvclip flag url=\"http://h/\">src", 0, Action::Open,
         u"Found \"qmvclip\" start tag in clipboard text.", u"src", u"http://h/"},
        {"unquoted attribute value", u"<qmvclip url=http://h/>src", 0, Action::Ignore, WrapperError, u"", u""},
        {"tag never closed", u"<qmvclip url=\"http://h/\"", 0, Action::Ignore, WrapperError, u"", u""},
        {"no source", u"<qmvclip url=\"http://h/\">%html_source%", 0, Action::Ignore,
         u"Found \"qmvclip\" start tag in clipboard text.", u"", u""},
        {"wrapper text with a doctype is still a wrapper", u"<qxeclip><!DOCTYPE html>", 0, Action::Open,
         u"Found \"qxeclip\" start tag in clipboard text.", u"<!DOCTYPE html>", u""},
        {"wrapper names are exact", u"<QMVCLIP>", 0, Action::Ignore, NotDocument, u"", u""},
    };
    prgconfigclass config;  // watches body, head and html
    // Holds config by reference, so config must outlive every call that uses this lambda.
    const auto watched = [&config](const StrStore& tag) { return config.isInClipboardWatchArray(tag); };
    for (const Case& c : cases) {
        const KyClipboardClassification result = KyClassifyClipboardText(c.text, c.options, watched);
        EXPECT_EQ(result.action, c.action) << c.name;
        EXPECT_EQ(clipU8(result.status), clipU8(c.status)) << c.name;
        // Ignored rows give an empty document, not null, so they also check that no text is handed
        // on when nothing is to be opened.
        EXPECT_EQ(clipU8(result.documentText), clipU8(c.document ? c.document : c.text)) << c.name;
        EXPECT_EQ(clipU8(result.baseAddress), clipU8(c.base)) << c.name;
    }
}

// A null predicate means that no tag is watched. Wrappers do not depend on it, so "<qmvclip>x"
// still opens.
TEST(ClipboardClassifier, WithoutWatchedTagsOnlyDoctypeAndWrappersOpen)
{
    EXPECT_EQ(KyClassifyClipboardText(u"<html>", 0, nullptr).action, Action::Ignore);
    EXPECT_EQ(KyClassifyClipboardText(u"<qmvclip>x", 0, nullptr).action, Action::Open);
}

}  // namespace
