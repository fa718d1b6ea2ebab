// The end-tag list: its names, and lookups by length and without case.
#include <gtest/gtest.h>

#include <string>

#include "etcclass.h"

namespace {

// The length goes in beside the pointer because the lookup goes by length, so an empty name is
// asked for with length 0.
etcclass* find(const PointerArrayManagerT<etcclass>& list, const std::u16string& name)
{
    return etcclass::isInArray(list, name.c_str(), name.size());
}

TEST(EndTagList, LooksNamesUpByLengthWithoutCase)
{
    PointerArrayManagerT<etcclass> list(true);
    etcclass::reset(list);
    // The second reset must replace the entries, not add to them: appending would give 222.
    etcclass::reset(list);
    ASSERT_EQ(list.size(), 111u);
    EXPECT_EQ(std::u16string(list.at(0)->name.c_str()), u"a");
    EXPECT_EQ(std::u16string(list.at(110)->name.c_str()), u"xmp");
    for (const char16_t* name : {u"div", u"DIV", u"dIv", u"h6", u"script", u"Ul"})
        EXPECT_NE(find(list, name), nullptr) << std::string(name, name + std::char_traits<char16_t>::length(name));
    // Neither a longer name (divx) nor a shorter one (di) may match div.
    for (const char16_t* name : {u"divx", u"di", u"", u"br", u"img", u"hr", u"input", u"meta"})
        EXPECT_EQ(find(list, name), nullptr);
    EXPECT_EQ(etcclass::isInArray(list, nullptr, 3), nullptr);
    // The name's length counts, not its terminator.
    EXPECT_EQ(etcclass::isInArray(list, u"divx", 3), find(list, u"div"));
}

}  // namespace
