// The interface settings record: the file-dialog filter list built over what is stored (order,
// indexes, a user's edited entry kept, the cut to 20, stored back), the filter to preselect per
// document kind, and the results tree's item height.
#include "ProgramTestSupport.h"
#include "interfaceclass.h"

#include <algorithm>

using namespace coretest;

namespace {

// The tests share one course: a filter list may be put into the settings, a record is constructed
// over the registry, and its fields are read. Constructing the record is what merges the stored
// filters with the built-in ones and writes the result back, so store() has to run before it and
// storedBack() after it. GoogleTest makes a new fixture for each test, and with it a new sandbox.
class InterfaceRecord : public ::testing::Test {
protected:
    // A filter list as the settings hold it before the record is made.
    void store(const std::vector<std::u16string>& filters)
    {
        StringArrayStore list;
        list.setArray(filters);
        KyRegistryExW registry;
        ASSERT_TRUE(list.writeToRegistry(&registry, HKEY_CURRENT_USER, interfaceclass::FileFiltersKey, -2, 0));
    }
    StringArrayStore storedBack()
    {
        StringArrayStore list;
        KyRegistryExW registry;
        list.readFromRegistry(&registry, HKEY_CURRENT_USER, interfaceclass::FileFiltersKey, -2, 0);
        return list;
    }
    ProgramSandbox sandbox;
};

TEST_F(InterfaceRecord, AnEmptyStoreGivesTheBuiltInFiltersInAlphabeticalOrder)
{
    KyRegistryExW registry;
    interfaceclass record(&registry, nullptr);
    const std::vector<std::string> filters = texts(record.fileFilters);
    ASSERT_EQ(filters.size(), 15u);
    EXPECT_EQ(filters[0], "All Files (*.*)");
    EXPECT_EQ(filters[1], "C/C++ Files (*.c;*.cpp;*.h;*.hpp)");
    EXPECT_EQ(filters[14], "XML Files (*.xml,*.xsd)");
    // The index fields count from 1 while the vector counts from 0: "XML Files" is filters[14] and
    // has index 15.
    EXPECT_EQ(record.filterIndexCSS, 3);
    EXPECT_EQ(record.filterIndexCSV, 4);
    EXPECT_EQ(record.filterIndexHTML, 6);
    EXPECT_EQ(record.filterIndexJavaScript, 7);
    EXPECT_EQ(record.filterIndexJSON, 8);
    EXPECT_EQ(record.filterIndexPHP, 11);
    EXPECT_EQ(record.filterIndexText, 12);
    EXPECT_EQ(record.filterIndexWeb, 14);
    EXPECT_EQ(record.filterIndexXML, 15);
    EXPECT_EQ(texts(storedBack()), filters) << "the list is stored back";
}

TEST_F(InterfaceRecord, AUsersEditedEntryKeepsItsPatterns)
{
    store({u"Text Files (*.txt;*.log)", u"HTML Files (*.htm;*.custom)"});
    KyRegistryExW registry;
    interfaceclass record(&registry, nullptr);
    const std::vector<std::string> filters = texts(record.fileFilters);
    ASSERT_EQ(filters.size(), 15u);
    // HTML was stored after Text but still comes out at its alphabetical place, recognised by the
    // name before its patterns.
    EXPECT_EQ(filters[5], "HTML Files (*.htm;*.custom)");
    EXPECT_EQ(filters[11], "Text Files (*.txt;*.log)");
    // The user's entry takes the place of the built-in one; were it added beside it, two would
    // begin with this name.
    EXPECT_EQ(std::count_if(filters.begin(), filters.end(),
                            [](const std::string& f) { return f.rfind("HTML Files", 0) == 0; }),
              1);
    EXPECT_EQ(record.filterIndexHTML, 6);
}

TEST_F(InterfaceRecord, CustomFiltersAreCutToTwenty)
{
    store({u"One (*.1)", u"Two (*.2)", u"Three (*.3)", u"Four (*.4)", u"Five (*.5)", u"Six (*.6)"});
    KyRegistryExW registry;
    interfaceclass record(&registry, nullptr);
    const std::vector<std::string> filters = texts(record.fileFilters);
    // 15 built-in and 6 custom filters make 21, one too many, so "Six" is dropped. The custom ones
    // follow the built-in ones in stored order: sorted, "Five" would stand at 15 instead of "One".
    ASSERT_EQ(filters.size(), 20u);
    EXPECT_EQ(filters[15], "One (*.1)");
    EXPECT_EQ(filters[19], "Five (*.5)");
    EXPECT_EQ(texts(storedBack()).size(), 20u);
}

TEST_F(InterfaceRecord, FilterToPreselectPerDocumentKind)
{
    KyRegistryExW registry;
    interfaceclass record(&registry, nullptr);
    struct Case {
        int kind;
        const char16_t* name;
        // A pointer to the field, not a number, so the cases hold even if a new filter shifts the
        // indexes.
        int32_t interfaceclass::*expected;
    };
    // The kind and the name decide together: kind 13 gives JavaScript without a name, but app.ts
    // falls back to the Web filter. Extensions match without case, as page.HTML does.
    const Case cases[] = {
        {1, u"page.HTML", &interfaceclass::filterIndexHTML},
        {1, u"", &interfaceclass::filterIndexWeb},
        {1, u"notes.txt", &interfaceclass::filterIndexWeb},
        {8, u"", &interfaceclass::filterIndexText},
        {11, u"site.css", &interfaceclass::filterIndexCSS},
        {13, u"", &interfaceclass::filterIndexJavaScript},
        {13, u"app.ts", &interfaceclass::filterIndexWeb},
        {22, u"feed.xml", &interfaceclass::filterIndexXML},
        {42, u"log.jsonl", &interfaceclass::filterIndexJSON},
        {43, u"", &interfaceclass::filterIndexJSON},
        {40, u"table.csv", &interfaceclass::filterIndexCSV},
        {2, u"index.PHP", &interfaceclass::filterIndexPHP},
        {2, u"index.html", &interfaceclass::filterIndexWeb},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record.getDialogFilterIndex(c.kind, StrStore(c.name)), record.*c.expected)
            << c.kind << " " << u8(std::u16string(c.name));
}

TEST_F(InterfaceRecord, ResultsTreeItemHeight)
{
    interfaceclass record(nullptr, nullptr);
    EXPECT_EQ(record.getResultsWindow_TreeViewItemHeight(96), 19);
    EXPECT_EQ(record.getResultsWindow_TreeViewItemHeight(192), 17);
    // The font name in lower case gives the same height as the default, 19.
    record.resultsWindowFontName.setString(u"segoe ui");
    EXPECT_EQ(record.getResultsWindow_TreeViewItemHeight(96), 19);
    record.resultsWindowFontName.setString(u"Arial");
    record.flags4 |= interfaceclass::Flags4LargerResultsFont;
    // Font name and flag have both changed by now, so 20 is the result of the two together.
    EXPECT_EQ(record.getResultsWindow_TreeViewItemHeight(96), 20);
}

TEST_F(InterfaceRecord, DefaultsBuiltInTwoSteps)
{
    interfaceclass record(nullptr, nullptr);
    EXPECT_EQ(record.flags3, 0x35FEEBF1u);
    EXPECT_EQ(record.flags4, 0x3EFFFF00u);
    EXPECT_EQ(record.textInserterFlags, 0xFFDu);
    // The default folder comes from the sandbox, which must therefore exist before the record is
    // constructed.
    EXPECT_EQ(u8(record.selectedFolder), sandbox.sandbox.path("home"));
}

}  // namespace
