// The placeholder language of inserter items: each placeholder, its errors, the existence check,
// and program parameters that stay one argument each whatever a placeholder yields.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../core/CoreTestSupport.h"
#include "KyInserterPlaceholders.h"
#include "KyWide.h"

namespace {

using coretest::u8;

// Checks how inserter text is expanded against a KyPlaceholderSource, a record of document data
// plus callbacks for URLs, environment, clock and file existence. This helper fills the record
// with fixed answers, so results depend on neither the machine nor the time. A test takes a fresh
// record, changes the fields it cares about, and passes it to KyExpandPlaceholders or
// KyExpandArguments. Both report problems through an error string, which the tests compare along
// with the expanded text.
KyPlaceholderSource documentSource()
{
    KyPlaceholderSource source;
    source.hasDocument = true;
    source.fullTarget = u"/home/ann/site/pages/index.html";
    source.fileName = u"index.html";
    source.selectionAvailable = true;
    // The second line must not reach the result: %2 uses the first line and resolves it against
    // the folder of fullTarget, so ../img/logo.png from /home/ann/site/pages becomes
    // /home/ann/site/img/logo.png.
    source.selection = u"../img/logo.png\nmore";
    source.appData = u"/home/ann/.local/share/Brightfold/Quillmark";
    source.mapToUrl = [](const std::u16string& target) -> std::optional<std::u16string> {
        // 15 is the length of the prefix just tested, so pages/index.html remains to be appended
        // to the URL. Keep the two in step.
        if (target.rfind(u"/home/ann/site/", 0) == 0) return u"https://example.org/" + target.substr(15);
        return std::nullopt;
    };
    source.environment = [](const std::u16string& name) -> std::optional<std::u16string> {
        if (name == u"EDITOR_TEST_VAR") return u"value";
        return std::nullopt;
    };
    // Echoes the picture it is given, so the test sees what was parsed out of the placeholder:
    // %qmv_time% carries no picture and gives T[].
    source.now = [](const std::u16string& picture, bool time) { return (time ? u"T[" : u"D[") + picture + u"]"; };
    source.fileExists = [](const std::u16string& path) { return path == u"/home/ann/site/pages/index.html"; };
    return source;
}

struct PlaceholderCase {
    const char16_t* text;
    const char* result;
    const char* errors;
};

TEST(InserterPlaceholders, ExpandEachPlaceholder)
{
    // An unset variable and an unknown qmv_ name both expand to nothing without an error. A
    // percent sign with no partner drops the rest of the text, so "a %b" leaves "a ", and the
    // error quotes the dropped part.
    const PlaceholderCase cases[] = {
        {u"100%% sure", "100% sure", ""},
        {u"<a href=\"%1\">%4</a>", "<a href=\"/home/ann/site/pages/index.html\">index.html</a>", ""},
        {u"%3", "https://example.org/pages/index.html", ""},
        {u"%2", "/home/ann/site/img/logo.png", ""},
        {u"[%EDITOR_TEST_VAR%][%NOT_SET_ANYWHERE%]", "[value][]", ""},
        {u"%qmv_date_yyyy-MM-dd% %qmv_time% %qmv_version% %qmv_other%.", "D[yyyy-MM-dd] T[] 22.0300 .", ""},
        {u"%appdata_qmv%/x", "/home/ann/.local/share/Brightfold/Quillmark/x", ""},
        {u"a %b", "a ", "missing end '%' for start '%' at \"%b\""},
        {u"end %", "end ", "missing end '%' for start '%' at \"%\""},
    };
    for (const PlaceholderCase& c : cases) {
        // The old text is there to show that expansion replaces the result instead of appending to
        // it.
        std::u16string result = u"old", errors;
        KyExpandPlaceholders(documentSource(), c.text, result, errors);
        EXPECT_EQ(u8(result), c.result) << u8(c.text);
        EXPECT_EQ(u8(errors), c.errors) << u8(c.text);
    }
}

TEST(InserterPlaceholders, DocumentPlaceholdersNeedADocument)
{
    KyPlaceholderSource source;
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"%1", "used %1 but no current document"},
        {u"%3", "used %3 but no current document"},
        {u"%4", "used %4 but no current document"},
        {u"%2", "used %2 but no current document to get selected text from"},
        // A later error replaces an earlier one; a missing end is added to it.
        {u"%1 %4 %x", "used %4 but no current document; missing end '%' for start '%' at \"%x\""},
    };
    for (const auto& [text, errors] : cases) {
        std::u16string result, found;
        KyExpandPlaceholders(source, text, result, found);
        EXPECT_EQ(u8(found), errors) << u8(text);
    }
}

TEST(InserterPlaceholders, PathsMustExistWhenTheItemAsks)
{
    KyPlaceholderSource source = documentSource();
    source.checkExists = true;
    std::u16string result, errors;
    KyExpandPlaceholders(source, u"%1", result, errors);
    EXPECT_EQ(errors, u"");
    // This path differs from the one that fileExists accepts, and at 81 characters it is also long
    // enough to be shortened in the error.
    source.fullTarget = u"/home/ann/a-folder-with-a-rather-long-name/and-another-long-one/missing-page.html";
    KyExpandPlaceholders(source, u"%1", result, errors);
    EXPECT_EQ(u8(result), u8(source.fullTarget)) << "the path is kept all the same";
    ASSERT_EQ(errors.rfind(u"file does not exist: ", 0), 0u) << u8(errors);
    // The message holds 60 characters of the 81-character path, and the next check requires the
    // file name to be among them.
    EXPECT_EQ(errors.size(), std::u16string(u"file does not exist: ").size() + 60);
    EXPECT_NE(u8(errors).find("missing-page.html"), std::string::npos);
}

TEST(InserterPlaceholders, ASelectionNeedsABaseToResolveAgainst)
{
    KyPlaceholderSource source = documentSource();
    source.selection = u"https://example.org/x";
    std::u16string result, errors;
    KyExpandPlaceholders(source, u"%2", result, errors);
    EXPECT_EQ(u8(result), "https://example.org/x");
    // hasDocument stays true, so the error concerns the missing base path and not a missing
    // document. An absolute URL, as above, needs no base.
    source.fullTarget.clear();
    source.selection = u"img/a.png";
    KyExpandPlaceholders(source, u"%2", result, errors);
    EXPECT_EQ(u8(errors), "used %2 but can't calculate full path");
}

TEST(InserterPlaceholders, ArgumentsAreSplitBeforeTheyAreExpanded)
{
    KyPlaceholderSource source = documentSource();
    // Spaces, quotes and a semicolon in the value would break it into several arguments if
    // splitting came after expansion.
    source.fullTarget = u"/tmp/my \"quoted\" page; rm -rf x.html";
    std::u16string errors;
    const std::vector<std::u16string> arguments =
        KyExpandArguments(source, u"--open \"%1\" -title=%4 \"two words\"", errors);
    EXPECT_EQ(errors, u"");
    // The quotes of the template group words and are removed, while those inside the path survive.
    // Text joined to a placeholder stays in the same argument, as in -title=index.html.
    const std::vector<std::u16string> expected = {u"--open", u"/tmp/my \"quoted\" page; rm -rf x.html",
                                                  u"-title=index.html", u"two words"};
    EXPECT_EQ(arguments, expected);
}

}  // namespace
