/*
 * Lookups and walks over an element tree are checked against one small document, mostly through
 * tables of input and expected result. The fixture parses the text before each of its tests, so
 * that the root element becomes doc itself and three pointers lead to its children; the tests then
 * compare node addresses, slots, indexes or collected text. Attribute tests rest on the tag name
 * being record 0 of an element, in front of the real attributes. The tests of text content build
 * their nodes by hand, because they need comments, placeholders and script data as separate
 * children. Many flags are given as plain numbers, and the same number means different things to
 * different methods.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileStore.h"
#include "KyNodeClass.h"
#include "KyWide.h"
#include "StringArrayStore.h"

namespace {

// Null becomes a visible word because some table rows have a null name or tag and the trace labels
// are put together from them.
std::string queryU8(const char16_t* s) { return s ? KyWide::toUtf8(s) : std::string("(null)"); }
std::string queryU8(const KyStuff::StringBase& s) { return KyWide::toUtf8(s.c_str()); }

// One line, so that no white-space text nodes stand between the elements.
const char16_t* const Document =
    u"<doc lang=\"en\" ID=\"d1\" count=\"12x\" empty=\"\" digits=\"42\" blank=\"  \" Num=\"7\" xmlns:q=\"urn:q\">"
    u"<section id=\"s1\" class=\" intro  main \"><p>one</p><p class=\"note\">two</p></section>"
    u"<aside><p>three</p></aside>"
    u"<section id=\"s2\"><p>four</p><table><tr><th>h</th></tr></table></section>"
    u"</doc>";

// GoogleTest makes a new fixture object for each test, so a test may change the tree, as
// AncestorsAndSiblings does with the flags of s1, without any effect on the others.
class XmlQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileStore store;
        store.loadString(StrStore(Document));
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs with the three child pointers still null.
        ASSERT_EQ(doc.loadNodeTree(store, KyNodeClass::ReadSkipDeclaration), 0);
        // The count is checked before the children are fetched by index. White space between the
        // elements of Document would add text nodes and shift these indexes.
        ASSERT_EQ(doc.children->inarray, 3u);
        s1 = doc.children->at(0);
        aside = doc.children->at(1);
        s2 = doc.children->at(2);
    }

    static std::string text(const KyNodeClass* node)
    {
        // A missing node gives a word of its own, so that it differs from a node whose text is
        // empty.
        if (!node) return "(none)";
        StrStoreEx out;
        node->getTextContent(&out, KyNodeClass::ContentTextNodes, nullptr);
        return queryU8(out);
    }

    // The slot of a record of doc, or -1.
    int slotOf(const KyNodeAttributeStore2* record) const
    {
        // Records are compared by address, not by name, so the result proves which record was
        // returned. -1 means that nothing was found; -100 means a record that does not belong to
        // doc, which no row expects.
        if (!record) return -1;
        const auto* attributes = doc.payload.tag->attributes;
        for (size_t i = 0; i < attributes->inarray; ++i)
            if (attributes->at(i) == record) return static_cast<int>(i);
        return -100;
    }

    KyNodeClass doc;
    // These three point into doc's child list and are not deleted here.
    KyNodeClass* s1 = nullptr;
    KyNodeClass* aside = nullptr;
    KyNodeClass* s2 = nullptr;
};

// ---- attributes ----

TEST_F(XmlQueries, AttributeLookupsInTheirCaseModes)
{
    // doc's slots: 0 doc, 1 lang, 2 ID, 3 count, 4 empty, 5 digits, 6 blank, 7 Num, 8 xmlns:q
    enum Kind { Case, NoCase, LengthCase, LengthNoCase, OldTech };
    // The length counts only for the two Length kinds, and it must cover the whole name: "lang"
    // with 2 finds nothing, and neither does "num" with 4. Flag 1 leaves out the tag-name record
    // in slot 0. Flag 8 passes over values that are empty or blank, so "blank" is slot 6 without
    // it and -1 with it. Flag 2 makes the OldTech lookup ignore case.
    struct Row {
        Kind kind;
        const char16_t* name;
        unsigned long long length;
        unsigned flags;
        int slot;
    } const rows[] = {
        {Case, u"doc", 0, 0, 0},         {Case, u"doc", 0, 1, -1},         {Case, u"id", 0, 0, -1},
        {Case, u"ID", 0, 0, 2},          {Case, nullptr, 0, 0, -1},        {NoCase, u"id", 0, 0, 2},
        {NoCase, u"DOC", 0, 0, 0},       {NoCase, u"DOC", 0, 1, -1},       {NoCase, u"LANG", 0, 8, 1},
        {NoCase, u"blank", 0, 8, -1},    {NoCase, u"empty", 0, 8, -1},     {NoCase, u"blank", 0, 0, 6},
        {LengthCase, u"lang", 4, 0, 1},  {LengthCase, u"lang", 2, 0, -1},  {LengthCase, u"LANG", 4, 0, -1},
        {LengthCase, u"", 0, 0, -1},     {LengthCase, u"doc", 3, 1, -1},   {LengthNoCase, u"LANG", 4, 0, 1},
        {LengthNoCase, u"num", 3, 1, 7}, {LengthNoCase, u"num", 4, 1, -1}, {OldTech, u"ID", 0, 0, 2},
        {OldTech, u"id", 0, 0, -1},      {OldTech, u"id", 0, 2, 2},        {OldTech, u"DOC", 0, 1 | 2, -1},
        {OldTech, u"", 0, 2, -1},
    };
    for (const Row& r : rows) {
        // The checks of all rows fail at the same source line, so the trace is what tells the rows
        // apart.
        SCOPED_TRACE(queryU8(r.name) + " kind " + std::to_string(r.kind) + " flags " + std::to_string(r.flags));
        const KyNodeAttributeStore2* found = nullptr;
        switch (r.kind) {
        case Case: found = doc.getAttributeCase(r.name, r.flags); break;
        case NoCase: found = doc.getAttributeNoCase(r.name, r.flags); break;
        case LengthCase: found = doc.getAttributeWithLengthCase(r.name, r.length, r.flags); break;
        case LengthNoCase: found = doc.getAttributeWithLengthNoCase(r.name, r.length, r.flags); break;
        case OldTech: found = doc.getAttributeOldTech(r.name, r.flags); break;
        }
        EXPECT_EQ(slotOf(found), r.slot);
    }
    // The string forms compare the same way.
    EXPECT_EQ(slotOf(doc.getAttributeCase(StrStore(u"ID"), KyNodeClass::LookupSkipTagName)), 2);
    EXPECT_EQ(slotOf(doc.getAttributeCase(StrStore(u"Id"), KyNodeClass::LookupSkipTagName)), -1);
    EXPECT_EQ(slotOf(doc.getAttributeNoCase(StrStore(u"Id"), KyNodeClass::LookupSkipTagName)), 2);

    // An equal record: same name and plain value.
    KyNodeAttributeStore2 probe;
    // The probe is a record outside doc, so a match can only come from its content. Changing the
    // value from "en" to "EN" is enough to lose it: values are compared with case here.
    probe.name.setString(u"lang");
    probe.plainValue = new StrStore(u"en");
    EXPECT_EQ(slotOf(doc.getAttribute(probe)), 1);
    probe.plainValue->setString(u"EN");
    EXPECT_EQ(doc.getAttribute(probe), nullptr);

    // Not an element: nothing.
    KyNodeClass textNode;
    // A text node has no tag record to search, and the lookup answers null instead of failing.
    textNode.setTextContent(nullptr, 0);
    EXPECT_EQ(textNode.getAttributeNoCase(u"lang", 0), nullptr);
}

// The index by name counts the tag-name record, so lang is 1. The index by value starts at the
// first real attribute, so the value of lang is 0 and that of count is 2. Add one before using the
// latter as a slot.
TEST_F(XmlQueries, AttributeIndexesCountDifferently)
{
    // A value that no lookup here returns shows up a call that reports success without writing the
    // index.
    unsigned long long index = 99;
    EXPECT_TRUE(doc.getAttributeIndex_NoCase(index, StrStore(u"LANG")));
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(doc.getAttributeIndex_NoCase(index, u"num", 0));
    EXPECT_EQ(index, 7u);
    // Flag 2 makes this lookup miss Num, while in getAttributeValueInt the same number is what
    // lets "num" find it.
    EXPECT_FALSE(doc.getAttributeIndex_NoCase(index, u"num", 2));
    EXPECT_FALSE(doc.getAttributeIndex_NoCase(index, StrStore(u"doc")));   // never the tag name
    index = 99;
    EXPECT_TRUE(doc.hasAttValueWithStringNoCase(index, StrStore(u"EN")));
    EXPECT_EQ(index, 0u);
    // Part of a value is enough: "2X" is found inside "12x". The reverse does not hold, as
    // "urn:qq" is longer than the stored "urn:q".
    EXPECT_TRUE(doc.hasAttValueWithStringNoCase(index, StrStore(u"2X")));
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(doc.hasAttValueWithStringNoCase(index, StrStore(u"urn:qq")));

    EXPECT_EQ(doc.getAttributeFlags(0), KyNodeAttributeStore2::FlagNameOnly);
    EXPECT_EQ(doc.getAttributeFlags(1), 0);
    // An index past the end answers 0, just like the plain attribute in slot 1, so 0 does not
    // prove that the slot exists.
    EXPECT_EQ(doc.getAttributeFlags(1000), 0);
}

TEST_F(XmlQueries, AttributeValueIntAndItsFlags)
{
    // -1 stands for no usable text, whatever the cause: a missing name, the wrong case, a value
    // refused by the digits test of flag 4, or the tag-name record. A value that is there but
    // holds no digits gives 0, as "blank" does. Flags combine: "NUM" with 2 | 4 ignores case and
    // still requires digits, giving 7.
    struct Row {
        const char16_t* name;
        unsigned flags;
        int value;
    } const rows[] = {
        {u"count", 0, 12},     // digits read up to the first other character
        {u"missing", 0, -1},
        {u"count", 4, -1},     // not digits only: no text
        {u"empty", 4, 0},      // an empty value passes the digits test
        {u"digits", 4, 42},
        {u"num", 0, -1},       // case matters without flag 2
        {u"num", 2, 7},
        {u"NUM", 2 | 4, 7},
        {u"blank", 0, 0},
        {u"doc", 0, -1},       // the tag-name record has no value
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(queryU8(r.name) + " flags " + std::to_string(r.flags));
        EXPECT_EQ(doc.getAttributeValueInt(r.name, r.flags), r.value);
    }
    EXPECT_EQ(doc.getAttributeValueString2(u"doc", KyNodeClass::LookupSkipTagName), nullptr);
    EXPECT_EQ(queryU8(doc.getAttributeValueStringOldTech(u"id", KyNodeClass::LookupIgnoreCase)), "d1");
    EXPECT_EQ(doc.getAttributeValueStringOldTech(u"count", KyNodeClass::LookupDigitsOnly), nullptr);
    ASSERT_NE(doc.getAttributeValueStringWithLengthNoCase(u"LANG", 4), nullptr);
    EXPECT_EQ(doc.getAttributeValueStringWithLengthCase(u"LANG", 4), nullptr);
    EXPECT_EQ(doc.getAttributeValueStringWithLengthCase(u"doc", 3), nullptr);   // after the tag name only
}

// ---- children ----

TEST_F(XmlQueries, ChildSearches)
{
    EXPECT_EQ(doc.getFirstChildNodeWithTagName(nullptr, true), nullptr);
    EXPECT_EQ(doc.getFirstChildNodeWithTagName(nullptr, false), nullptr);
    // The second argument asks for an exact match of case. Of the two sections the first in order
    // is returned.
    EXPECT_EQ(doc.getFirstChildNodeWithTagName(u"SECTION", false), s1);
    EXPECT_EQ(doc.getFirstChildNodeWithTagName(u"SECTION", true), nullptr);
    EXPECT_EQ(doc.getNumChildElements(StrStore(u"Section")), 2u);
    unsigned long long index = 0;
    EXPECT_TRUE(doc.getChildElementIndex(index, StrStore(u"ASIDE")));
    EXPECT_EQ(index, 1u);
    // Positions count from one here, while getChildElementIndex counts from zero: aside has index
    // 1 and position 2. Position 4 lies behind the last child and is simply false.
    EXPECT_TRUE(doc.isNChildTag(StrStore(u"aside"), 2));
    EXPECT_FALSE(doc.isNChildTag(StrStore(u"aside"), 4));
    EXPECT_TRUE(doc.isNChildTag(s2, 3, 0));
    EXPECT_EQ(doc.getLastChildNodeTag(), s2);
    EXPECT_EQ(doc.getChildNodeEx(1, KyNodeClass::FindElement), aside);
    // Without a kind flag nothing is found, although there is a child at index 1.
    EXPECT_EQ(doc.getChildNodeEx(1, 0), nullptr);
    EXPECT_EQ(doc.getChildNodeEx(3, KyNodeClass::FindElement), nullptr);
    EXPECT_TRUE(doc.isFirstChildNodeTagNoCase(u"P", true));    // doc > section > p
    EXPECT_FALSE(doc.isFirstChildNodeTagNoCase(u"P", false));
    // With true the search follows the last child downwards, doc > section > table. A match on the
    // way is enough; tr and th lie deeper still.
    EXPECT_TRUE(doc.isLastChildNodeTagNoCase(u"TABLE", true));

    // Flag 1 accepts a stored value that is only the beginning of the wanted one, so "s1-more"
    // finds s1. Flag 2 ignores case in the attribute name, 0x10 in the tag name, and 8 makes the
    // value exact. Flag 4 goes below the direct children, without which no p is reached from doc.
    // A null tag accepts any element, but an empty attribute name matches nothing.
    struct Row {
        const char16_t* tag;
        const char16_t* attribute;
        const char16_t* value;
        unsigned flags;
        const char* found;   // id or class of the match, or "(none)"
    } const rows[] = {
        {u"section", u"id", u"S2", 0, "s2"},
        {u"section", u"id", u"S2", 8, "(none)"},
        {u"section", u"id", u"s1-more", 1, "s1"},
        {u"section", u"ID", u"s2", 0, "(none)"},
        {u"section", u"ID", u"s2", 2, "s2"},
        {u"SECTION", u"id", u"s2", 0, "(none)"},
        {u"SECTION", u"id", u"s2", 0x10, "s2"},
        {u"p", u"class", u"NOTE", 0, "(none)"},
        {u"p", u"class", u"NOTE", 4, "note"},
        {nullptr, u"class", u"note", 4, "note"},
        {u"p", u"", u"note", 4, "(none)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(queryU8(r.tag) + "/" + queryU8(r.attribute) + "=" + queryU8(r.value) + " flags " + std::to_string(r.flags));
        // The search takes the start index by reference and changes it, so each row needs a fresh
        // 0.
        unsigned long long from = 0;
        const KyNodeClass* match = doc.getFirstChildNodeWithAttValueEx(r.tag, r.attribute, r.value, from, r.flags);
        std::string name = "(none)";
        if (match) {
            const StrStore* id = match->getAttributeValueString2(u"id", 0);
            // The paragraph with class "note" has no id, so its class names it. A row added to the
            // table must match an element that has one of the two, since the class is read without
            // a test for null.
            name = queryU8(id ? *id : *match->getAttributeValueString2(u"class", 0));
        }
        EXPECT_EQ(name, r.found);
    }
    unsigned long long from = 1;   // starting behind s1
    EXPECT_EQ(doc.getFirstChildNodeWithAttValueEx(u"section", u"id", u"s1", from, 0), nullptr);
    // A search that fails leaves the index at the number of children.
    EXPECT_EQ(from, 3u);
}

// ---- document order ----

TEST_F(XmlQueries, NextMatchingNodeStaysInsideItsLimit)
{
    // Flag 2 tests the start node itself, so it is removed after the first step; otherwise every
    // further call would return the node it started from. The limit of 20 ends a walk that does
    // not advance.
    auto walk = [](const KyNodeClass* start, const KyNodeClass* limit, const void* name, const void* exclude,
                   unsigned flags) {
        std::vector<std::string> found;
        for (const KyNodeClass* at = start->getNextMatchingNode(limit, name, exclude, flags); at && found.size() < 20;
             at = at->getNextMatchingNode(limit, name, exclude, flags & ~2u))
            found.push_back(text(at));
        return found;
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(walk(&doc, &doc, u"P", nullptr, 0), (List{"one", "two", "three", "four"}));
    EXPECT_EQ(walk(s1, s1, u"p", nullptr, 0), (List{"one", "two"}));
    // Without a limit the walk leaves s1 and goes on through the rest of the document, which adds
    // "three" and "four".
    EXPECT_EQ(walk(s1, nullptr, u"p", nullptr, 0), (List{"one", "two", "three", "four"}));
    EXPECT_EQ(walk(aside, &doc, u"p", nullptr, 0), (List{"three", "four"}));
    // From the first paragraph with the limit on its section: the walk never climbs out of it.
    const KyNodeClass* first = s1->children->at(0);
    EXPECT_EQ(walk(first, s1, u"p", nullptr, 0), (List{"two"}));
    EXPECT_EQ(walk(first, s1, u"p", nullptr, 2), (List{"one", "two"}));

    // Name lists end with an empty string. An excluded element is skipped with everything in it:
    // "three" is missing although its own tag is p.
    const char16_t* skipAside[] = {u"ASIDE", u""};
    EXPECT_EQ(walk(&doc, &doc, u"p", skipAside, 0), (List{"one", "two", "four"}));
    // The names are passed as untyped pointers, so the flags must tell what they point to: 4 for
    // an exclusion held in a StringArrayStore, 1 for a list of wanted names, 8 for a wanted name
    // in a StrStore. Without them a plain string and a plain list of exclusions are expected.
    StringArrayStore skipSection;
    skipSection.setArrayFromString_Append(u"Section", u',', 0);
    EXPECT_EQ(walk(&doc, &doc, u"p", &skipSection, 4), (List{"three"}));

    const char16_t* names[] = {u"th", u"ASIDE", u""};
    // Matches come in document order, not in the order of the list: aside stands before the th.
    EXPECT_EQ(walk(&doc, &doc, names, nullptr, 1), (List{"three", "h"}));
    const StrStore table(u"table");
    EXPECT_EQ(walk(&doc, &doc, &table, nullptr, 8), (List{"h"}));
    EXPECT_EQ(walk(s2, s2, nullptr, nullptr, 0), (List{"four", "h", "h", "h"}));   // any element: p table tr th
}

TEST_F(XmlQueries, ReverseWalkAndLastTag)
{
    const KyNodeClass* four = s2->children->at(0);
    std::vector<std::string> found;
    // The start node is left out unless MatchSelfFirst is given, so each step moves on to an
    // earlier paragraph, across the borders of the sections.
    for (const KyNodeClass* at = four->getNextMatchingNodeReverse(u"p", nullptr, 0); at && found.size() < 10;
         at = at->getNextMatchingNodeReverse(u"p", nullptr, 0))
        found.push_back(text(at));
    EXPECT_EQ(found, (std::vector<std::string>{"three", "two", "one"}));
    // four is the first child of s2, so with s2 as the limit there is nothing in front of it.
    EXPECT_EQ(four->getNextMatchingNodeReverse(u"p", s2, 0), nullptr);
    EXPECT_EQ(four->getNextMatchingNodeReverse(u"p", nullptr, KyNodeClass::MatchSelfFirst), four);
    EXPECT_EQ(doc.getNextMatchingNodeReverse(u"doc", nullptr, 0), nullptr);   // ancestors are never tested

    // getLastTag looks only at the nearest preceding element sibling of each level.
    KyNodeClass row;
    FileStore store;
    store.loadString(StrStore(u"<r><x/><y><x/></y><z/></r>"));
    ASSERT_EQ(row.loadNodeTree(store, KyNodeClass::ReadSkipDeclaration), 0);
    const KyNodeClass* x = row.children->at(0);
    const KyNodeClass* y = row.children->at(1);
    const KyNodeClass* z = row.children->at(2);
    // The nearest sibling before z is y, and its content is searched too. The x inside y is
    // therefore found, not the x that is the first child of r.
    EXPECT_EQ(z->getLastTag(StrStore(u"X"), 0), y->children->at(0));
    EXPECT_EQ(z->getLastTag(StrStore(u"y"), 0), y);
    EXPECT_EQ(z->getLastTag(StrStore(u"y"), KyNodeClass::LastTagNoPrecedingSibling), nullptr);
    EXPECT_EQ(z->getLastTag(StrStore(u"r"), 0), &row);
    EXPECT_EQ(z->getLastTag(StrStore(u"r"), KyNodeClass::LastTagNoAncestors), nullptr);
    // The new last child makes z the nearest preceding sibling, which pushes y out of reach.
    KyNodeClass* w = row.addChildNode(u"w", 0);
    EXPECT_EQ(w->getLastTag(StrStore(u"y"), 0), nullptr);   // second preceding sibling: not looked at
    // Asked of the root, the search goes into its own content and takes the last x in document
    // order, the one inside y.
    EXPECT_EQ(row.getLastTag(StrStore(u"x"), 0), y->children->at(0));
    EXPECT_NE(x, nullptr);
}

TEST_F(XmlQueries, AncestorsAndSiblings)
{
    const KyNodeClass* one = s1->children->at(0);
    const KyNodeClass* two = s1->children->at(1);
    const char16_t* sections[] = {u"SECTION", u""};
    const char16_t* asides[] = {u"aside", u""};
    // Value lists end with a null pointer, unlike the tag lists above, which end with an empty
    // string.
    const char16_t* main[] = {u"main", nullptr};
    const char16_t* whole[] = {u"INTRO  MAIN", nullptr};
    // The class of s1 is " intro  main ". AncestorAnyWord accepts one of its words; without it the
    // whole value must agree, where case and the outer blanks do not matter but the test keeps
    // both inner blanks.
    EXPECT_TRUE(one->hasAncestor_WithAttValue(sections, u"class", main, KyNodeClass::AncestorAnyWord));
    EXPECT_FALSE(one->hasAncestor_WithAttValue(sections, u"class", main, 0));
    EXPECT_TRUE(one->hasAncestor_WithAttValue(sections, u"class", whole, 0));
    // A null tag list admits every ancestor, and a null value list accepts whatever value the
    // attribute has.
    EXPECT_TRUE(one->hasAncestor_WithAttValue(nullptr, u"ID", nullptr, 0));
    EXPECT_FALSE(one->hasAncestor_WithAttValue(asides, nullptr, nullptr, 0));
    EXPECT_TRUE(one->hasAncestor(u"DOC"));
    EXPECT_FALSE(one->hasAncestor(u"p"));
    EXPECT_FALSE(one->hasAncestor(u""));
    EXPECT_TRUE(one->hasAncestor(sections));
    // The search begins with the node itself; OpenFromParent leaves it out, and no ancestor of one
    // is a p.
    EXPECT_EQ(one->getLastStillOpenTag(u"p", 0), one);
    EXPECT_EQ(one->getLastStillOpenTag(u"p", KyNodeClass::OpenFromParent), nullptr);
    EXPECT_EQ(one->getLastStillOpenTag(StrStore(u"DOC"), KyNodeClass::OpenFromParent), &doc);
    EXPECT_EQ(one->getNumAncestorElements(0), 2u);
    EXPECT_EQ(one->getNumAncestorElements(KyNodeClass::AncestorsNoTopMost), 1u);
    // From here on s1 counts as implied. The two results of 1 around this line stand for different
    // ancestors: the section without the topmost, then doc without the implied section.
    s1->flags |= KyNodeClass::FlagImplied;
    EXPECT_EQ(one->getNumAncestorElements(KyNodeClass::AncestorsNoImplied), 1u);
    // The prefix is declared by xmlns:q on doc, two levels above the paragraph.
    EXPECT_TRUE(one->isInNamespace(StrStore(u"q")));
    EXPECT_FALSE(one->isInNamespace(StrStore(u"r")));
    EXPECT_TRUE(one->isInTagBeginsWithNoCase(u"SEC", 0));
    EXPECT_FALSE(one->isInTagBeginsWithNoCase(u"P", 0));
    EXPECT_TRUE(one->isInTagBeginsWithNoCase(u"P", KyNodeClass::InTagFromSelf));
    EXPECT_TRUE(one->isNodeContainedIn(u"SECTION", 0));
    EXPECT_FALSE(one->isNodeContainedIn(u"SECTION", KyNodeClass::ContainedExact));
    EXPECT_TRUE(one->isNodeContainedIn(sections, KyNodeClass::ContainedList));
    EXPECT_TRUE(doc.hasDescendent(one));
    EXPECT_FALSE(s2->hasDescendent(one));
    // Only the path through the last children counts as still open, so one, which lies in the
    // first section, is a descendant of doc but not an open one.
    EXPECT_TRUE(doc.hasDescendent_StillOpened(s2->children->at(1)));   // doc > s2 > table
    EXPECT_FALSE(doc.hasDescendent_StillOpened(one));
    EXPECT_EQ(doc.checkNodeContents(1), 1);
    EXPECT_EQ(s1->checkNodeContents(1), 0);

    EXPECT_EQ(one->getSiblingNodeNext(0), two);
    EXPECT_EQ(two->getSiblingNodeNext(KyNodeClass::FindElement), nullptr);
    EXPECT_EQ(two->getSiblingNodePrevious(0), one);
    EXPECT_EQ(one->getSiblingNodePrevious(KyNodeClass::FindElement), nullptr);
    EXPECT_EQ(doc.getSiblingNodeNext(0), nullptr);
    EXPECT_EQ(s2->getSiblingNodePrevious(KyNodeClass::FindElement), aside);
    EXPECT_EQ(s1->children->at(0)->getSiblingMatch(), nullptr);
}

// ---- text ----

KyNodeClass* addText(KyNodeClass& parent, const char16_t* text, unsigned options = 0)
{
    // The child is created without a name and becomes a text node only through setTextContent,
    // whose options decide its kind: 0 for plain text, 1 for a comment, 0x20 for a server-side
    // placeholder.
    KyNodeClass* child = parent.addChildNode(nullptr, 0);
    StrStoreEx content(text);
    child->setTextContent(&content, options);
    return child;
}

TEST(XmlQueriesText, TextContentFlags)
{
    KyNodeClass div;
    // The first record added is the tag name. It has no value, and the null is typed as a
    // character pointer to say which form of the call is meant.
    div.addAttribute_NotRaw(u"div", static_cast<const char16_t*>(nullptr));
    addText(div, u"Hello ");
    addText(*div.addChildNode(u"b", 0), u"bold");
    addText(div, u" note ", 1);             // comment
    addText(div, u"!--#include x", 0x20);   // server-side placeholder
    addText(div, u" end");

    // Flag 1 collects the text, including that of the nested b, 4 leaves out comments, and 0x20
    // writes {text} in place of a server-side placeholder. With 0x20 alone only that mark remains,
    // and with 0 the result is empty.
    struct Row {
        unsigned flags;
        const char* content;
        bool result;
    } const rows[] = {
        {1, "Hello bold note !--#include x end", false},
        {1 | 4, "Hello bold!--#include x end", false},
        {1 | 4 | 0x20, "Hello bold{text} end", false},
        {0x20, "{text}", false},
        {0, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flags);
        // The old content must disappear in every row, even with flags 0; only ContentAppend,
        // tested below, keeps it.
        StrStoreEx out(u"old");
        EXPECT_EQ(div.getTextContent(&out, r.flags, nullptr), r.result);
        EXPECT_EQ(queryU8(out), r.content);
    }
    StrStoreEx out(u"[");
    div.getTextContent(&out,
                       KyNodeClass::ContentTextNodes | KyNodeClass::ContentNoComments | KyNodeClass::ContentAppend
                           | KyNodeClass::ContentPlaceholders,
                       nullptr);
    EXPECT_EQ(queryU8(out), "[Hello bold{text} end");

    KyNodeClass empty;
    out.setString(u"x");
    // True with an empty result is the answer for a node that has no content at all.
    EXPECT_TRUE(empty.getTextContent(&out, KyNodeClass::ContentTextNodes, nullptr));
    EXPECT_EQ(queryU8(out), "");

    KyNodeClass broken;
    broken.addChildNode(nullptr, 0);
    broken.children->add(nullptr);
    // A null entry in the child list raises an exception and is not passed over.
    EXPECT_THROW(broken.getTextContent(&out, KyNodeClass::ContentTextNodes, nullptr), Exception);
}

TEST(XmlQueriesText, TextContentOfHiddenScripts)
{
    // Test mode (8): the first counted child decides.
    struct Row {
        // White space in front of "!--" does not stop a script text from counting as hidden.
        // Ordinary code as the first child gives false at once.
        const char16_t* first;
        unsigned options;   // setTextContent options of the first child
        bool result;
    } const rows[] = {
        {u"  \n !-- hidden --\n", 4, true},
        {u"var x;", 4, false},
        {u"anything", 1, true},   // a comment
        {u"   ", 0, true},        // passed over; the next child decides
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(queryU8(r.first));
        KyNodeClass script;
        script.addAttribute_NotRaw(u"script", static_cast<const char16_t*>(nullptr));
        addText(script, r.first, r.options);
        // This child would give true if it were reached, so the false of the "var x;" row shows
        // that the search stopped at the first child, and the blank row shows that it went on.
        addText(script, u"!-- second", 4);
        StrStoreEx out;
        EXPECT_EQ(script.getTextContent(&out, KyNodeClass::ContentTextNodes | KyNodeClass::ContentTestWrapper, nullptr),
                  r.result);
    }

    // Flag 2: the "!--" wrapper is cut off, and the state tells whether text came before it.
    KyNodeClass script;
    script.addAttribute_NotRaw(u"script", static_cast<const char16_t*>(nullptr));
    addText(script, u" \t!-- code(); -- \n", 4);
    StrStoreEx out;
    // The state starts at a value that is never expected, so a call that leaves it alone is
    // noticed.
    unsigned state = 99;
    EXPECT_FALSE(
        script.getTextContent(&out, KyNodeClass::ContentTextNodes | KyNodeClass::ContentStripWrappers, &state));
    // The white space before "!--" and after the closing "--" goes with the wrapper, while the
    // blanks inside it stay.
    EXPECT_EQ(queryU8(out), " code(); ");
    EXPECT_EQ(state, 1u);
    EXPECT_FALSE(script.getTextContent(&out, KyNodeClass::ContentTextNodes, &state));
    EXPECT_EQ(queryU8(out), " \t!-- code(); -- \n");
    // Without ContentStripWrappers the text comes back whole, and the state is set back from 1 to
    // 0.
    EXPECT_EQ(state, 0u);

    KyNodeClass mixed;
    mixed.addAttribute_NotRaw(u"script", static_cast<const char16_t*>(nullptr));
    addText(mixed, u"a = 1;");
    addText(mixed, u"!--b--", 1);
    EXPECT_FALSE(mixed.getTextContent(&out, KyNodeClass::ContentTextNodes | KyNodeClass::ContentStripWrappers, &state));
    EXPECT_EQ(queryU8(out), "a = 1;b");
    // The plain "a = 1;" comes before the wrapped comment, which gives state 2 instead of 1.
    EXPECT_EQ(state, 2u);
}

TEST(XmlQueriesText, TextPredicatesAndLocations)
{
    KyNodeClass node;
    StrStoreEx none;
    node.setTextContent(&none, 0);
    // The two tests are not opposites: for an empty text both are false.
    EXPECT_FALSE(node.isText_OnlyWhitespace());   // empty
    EXPECT_FALSE(node.hasText_NonWhitespace(0));
    StrStoreEx blank(u" \t\r\n");
    node.setTextContent(&blank, 0);
    EXPECT_TRUE(node.isText_OnlyWhitespace());
    EXPECT_FALSE(node.hasText_NonWhitespace(0));

    KyNodeClass comment;
    StrStoreEx words(u"words");
    comment.setTextContent(&words, KyNodeClass::TextComment);
    // A comment does not count as text, even when it contains words.
    EXPECT_FALSE(comment.hasText_NonWhitespace(0));
    KyNodeClass placeholder;
    placeholder.setTextContent(&blank, KyNodeClass::TextServerSide);
    // With this flag a placeholder counts by its kind, although its content here is only white
    // space.
    EXPECT_TRUE(placeholder.hasText_NonWhitespace(KyNodeClass::WhitespaceServerSideCounts));
    EXPECT_FALSE(placeholder.hasText_NonWhitespace(0));

    KyNodeClass lines;
    lines.setFileStoreContents(u"\r\n  x\r\n");
    EXPECT_TRUE(lines.isText_StartsWithNewLine());
    EXPECT_TRUE(lines.hasText_NonWhitespace(0));
    EXPECT_FALSE(lines.isText_OnlyWhitespace());

    EXPECT_TRUE(KyNodeClass::evaluatesToText(u"%name%", KyNodeClass::EvaluatesPercent));
    // A lone percent sign is not enough.
    EXPECT_FALSE(KyNodeClass::evaluatesToText(u"%", KyNodeClass::EvaluatesPercent));
    EXPECT_TRUE(KyNodeClass::evaluatesToText(u"!--#echo", KyNodeClass::EvaluatesServerSide));
    EXPECT_FALSE(
        KyNodeClass::evaluatesToText(nullptr, KyNodeClass::EvaluatesServerSide | KyNodeClass::EvaluatesPercent));

    // Locations: an element's is its tag name's; a text's skips leading white space.
    KyNodeClass element;
    auto* name = new KyNodeAttributeStore2();
    name->name.setString(u"p");
    name->location = SpecificLocation(4, 2, 5);
    // As the first record this is the tag name, so its location becomes that of the element.
    element.addAttribute(name);
    SpecificLocation where;
    element.getLocation(where);
    EXPECT_EQ(where, SpecificLocation(4, 2, 5));

    StrStoreEx located;
    const char16_t* source = u"  ab";
    located.appendStringWithStartLoc(source, source + 3, SpecificLocation(0, 7, 10));
    KyNodeClass text;
    text.setTextContent(&located, 0);
    text.getLocation(where);
    EXPECT_EQ(where.line, 7);
    // The text starts at column 10, and its two leading blanks are skipped: 10 + 2 = 12.
    EXPECT_EQ(where.column, 12);

    KyNodeClass plain;
    plain.setTextContent(&words, 0);
    plain.getLocation(where);
    EXPECT_EQ(where, SpecificLocation());
}

}  // namespace
