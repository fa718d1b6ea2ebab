// System libraries bound on first use: names after the headers' renaming, binding, and the reason
// given when a library or a name is missing; the platform's features load their library only when
// they are used.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "KyDynLib.h"
#include "KyNormalize.h"
#include "KyWide.h"

namespace {

#define TEST_RENAMED_FUNCTION cos

// Whether the process has a library of that file name mapped.
bool isLoaded(const std::string& soname)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/" + soname) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(KyLazyLib, TheExportedNameIsTheOneAfterTheHeadersMacros)
{
    EXPECT_STREQ(KY_EXPORTED_NAME(TEST_RENAMED_FUNCTION), "cos");
    EXPECT_STREQ(KY_EXPORTED_NAME(plain_name), "plain_name");
}

TEST(KyLazyLib, BindsAFunctionOfTheLibraryOnFirstUse)
{
    KyLazyLib library("libm.so.6");
    double (*function)(double) = nullptr;
    ASSERT_TRUE(KY_LAZY_BIND(library, function, TEST_RENAMED_FUNCTION)) << library.error();
    EXPECT_DOUBLE_EQ(function(0.0), 1.0);
    EXPECT_EQ(library.error(), "");
}

TEST(KyLazyLib, AMissingLibraryOrNameSaysWhy)
{
    KyLazyLib missing("libqm-no-such-library.so.7");
    void (*function)() = nullptr;
    EXPECT_FALSE(missing.bind(function, "anything"));
    EXPECT_EQ(function, nullptr);
    EXPECT_NE(missing.error().find("libqm-no-such-library.so.7"), std::string::npos) << missing.error();

    KyLazyLib library("libm.so.6");
    EXPECT_FALSE(library.bind(function, "qm_no_such_function"));
    EXPECT_NE(library.error().find("qm_no_such_function"), std::string::npos) << library.error();
}

// ASCII text needs no Unicode data; case mapping beyond it and normalising load ICU.
TEST(KyLazyLib, UnicodeDataIsLoadedOnlyWhenTextNeedsIt)
{
    ASSERT_FALSE(isLoaded("libicuuc.so")) << "this program loaded ICU at start";
    EXPECT_EQ(KyWide::toUpper(u'q'), u'Q');
    EXPECT_TRUE(KyWide::isSpace(u' '));
    EXPECT_TRUE(KyWide::isAlpha(u'\u00e9')) << "Latin-1 letters are known without ICU";
    EXPECT_FALSE(isLoaded("libicuuc.so"));
    EXPECT_EQ(KyWide::toUpper(u'\u03b1'), u'\u0391');
    EXPECT_TRUE(isLoaded("libicuuc.so"));
    std::u16string out;
    ASSERT_TRUE(KyNormalize::normalize(u"e\u0301", KyNormalize::FormC, out));
    EXPECT_EQ(out, u"\u00e9");
}

TEST(KyLazyLib, NoSecretStoreCryptographyOrRegularExpressionsAtStart)
{
    for (const char* soname : {"libsecret-1.so", "libcrypto.so", "libpcre2-16.so", "libglib-2.0.so", "libicuuc.so"})
        EXPECT_FALSE(isLoaded(soname)) << soname;
}

// The engine is loaded as a library that brings all it needs: it loads by path and gives its
// functions as any library does, and a library that cannot be loaded says why.
TEST(KyDynLib, ASelfContainedLibraryLoadsAndGivesItsFunctions)
{
    KyDynLib::Handle library = KyDynLib::loadSelfContained(u"libm.so.6");
    ASSERT_NE(library, nullptr) << KyDynLib::lastError();
    auto* function = reinterpret_cast<double (*)(double)>(KyDynLib::symbol(library, "sqrt"));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function(16.0), 4.0);
    EXPECT_TRUE(KyDynLib::unload(library));

    EXPECT_EQ(KyDynLib::loadSelfContained(u"/nonexistent/qxevalidator-x64.so"), nullptr);
    EXPECT_NE(KyDynLib::lastError().find("/nonexistent/qxevalidator-x64.so"), std::string::npos)
        << KyDynLib::lastError();
}
