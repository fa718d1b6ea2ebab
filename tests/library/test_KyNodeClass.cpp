/*
 * Checks a tree node that is empty, an element or text, along with its attributes, children,
 * errors and flags. The attributes of an element sit in slots, and slot 0 is the record of the tag
 * name, so real attributes begin at slot 1. Children carry a parent pointer and their index in the
 * parent's list, which adding, deleting, copying and resetting have to keep right. Attribute
 * values may be held raw, with entities, or plain, and are decoded on demand. Most tests build a
 * small tree, call one operation and then read the fields directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestText.h"
#include "FileStore.h"
#include "KyErrorNumbers.h"
#include "KyNodeClass.h"
#include "KyWide.h"

namespace {

using librarytest::u8;
std::string u8(const KyStuff::StringBase* s) { return s ? u8(*s) : std::string("(none)"); }

// The tests run from left to right, so payload.tag is read only once the node is known to be an
// element. Slot 0 is the tag name and slot 1 the first real attribute.
KyNodeAttributeStore2* attributeAt(const KyNodeClass& node, size_t slot)
{
    if (!node.isElement || !node.payload.tag || !node.payload.tag->attributes) return nullptr;
    return node.payload.tag->attributes->at(slot);
}

size_t namespaceCount(const KyNodeClass& node)
{
    return node.isElement && node.payload.tag && node.payload.tag->namespaces ? node.payload.tag->namespaces->inarray
                                                                             : 0;
}

// The first named attribute given to an empty node becomes its tag name, so this one call makes an
// element without further attributes.
KyNodeClass element(const char16_t* name)
{
    KyNodeClass node;
    node.addAttribute_NotRaw(name, static_cast<const char16_t*>(nullptr));
    return node;
}

TEST(KyNodeClass, ConstructedNodeIsEmpty)
{
    // An index of -1 means that the node has no known place in a parent's list.
    KyNodeClass node;
    EXPECT_EQ(node.kind, KyNodeClass::KyNodeEmpty);
    EXPECT_FALSE(node.isElement);
    EXPECT_EQ(node.index, -1);
    EXPECT_EQ(node.flags, 0u);
    EXPECT_EQ(node.children, nullptr);
    EXPECT_EQ(node.parent, nullptr);
    EXPECT_EQ(node.errors, nullptr);
}

TEST(KyNodeClass, AttributeWithEmptyNameIsDroppedAndNodeStaysEmpty)
{
    KyNodeClass node;
    auto* record = new KyNodeAttributeStore2();
    node.addAttribute(record);
    EXPECT_FALSE(node.isElement);
    EXPECT_EQ(node.kind, KyNodeClass::KyNodeEmpty);
}

TEST(KyNodeClass, FirstAttributeBecomesTagName)
{
    KyNodeClass node;
    // Makes the node a text node first, so the next call also has to turn text into an element.
    node.setTextContent(nullptr, 0);
    node.addAttribute_NotRaw(u"item", u"ignored");
    node.addAttribute_NotRaw(u"id", u"7");
    ASSERT_TRUE(node.isElement);
    EXPECT_EQ(node.kind, KyNodeClass::KyNodeElement);
    ASSERT_NE(node.payload.tag->tagName, nullptr);
    // The tag name is not a copy but the same record as slot 0, so the two pointers must be kept
    // in step.
    EXPECT_EQ(node.payload.tag->tagName, attributeAt(node, 0));
    EXPECT_EQ(u8(node.payload.tag->tagName->name), "item");
    EXPECT_EQ(u8(attributeAt(node, 1)->getPlainValue()), "7");
}

struct NamespaceCase {
    const char16_t* name;
    bool declares;
    const char16_t* prefix;
};

// The rows set the limits of a declaration: a bare xmlns declares the empty prefix, but a colon
// with nothing after it declares nothing. xMLns is accepted and XMLNS is not, so the leading x
// must be lower case while the other letters may be capitals.
TEST(KyNodeClass, NamespaceDeclarations)
{
    const NamespaceCase cases[] = {
        {u"xmlns:p", true, u"p"}, {u"xmlns", true, u""},     {u"xmlns:", false, nullptr},
        {u"xmlnsfoo", false, nullptr}, {u"XMLNS", false, nullptr}, {u"xMLns", true, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.name));
        KyNodeClass node = element(u"root");
        node.addAttribute_Raw(StrStore(c.name), StrStore(u"urn:x"));
        ASSERT_EQ(namespaceCount(node), c.declares ? 1u : 0u);
        // Rows that declare nothing have no namespace record to read and a null prefix, so they
        // must stop here.
        if (!c.declares) continue;
        const KyNodeNamespace* ns = node.payload.tag->namespaces->at(0);
        EXPECT_EQ(u8(ns->prefix), u8(c.prefix));
        EXPECT_EQ(u8(ns->namespaceName), "urn:x");
        // The declaration stays an ordinary attribute as well; the namespace record points at it
        // in slot 1, after the tag name.
        EXPECT_EQ(ns->attribute, attributeAt(node, 1));
        EXPECT_TRUE(node.payload.tag->declaresNamespaceAux(StrStore(c.prefix)));
        EXPECT_FALSE(node.payload.tag->declaresNamespaceAux(StrStore(u"other")));
    }
}

// The first request for the plain value decodes the raw text and keeps the result. If decoding
// changes nothing, rawIsPlain is set and the raw string itself is returned, so a null plainValue
// does not mean that there is no value.
TEST(KyNodeClass, RawValueDecodesOnceAndIsCached)
{
    KyNodeClass node = element(u"a");
    node.addAttribute_Raw(StrStore(u"t"), StrStore(u"a&amp;b"));
    node.addAttribute_Raw(StrStore(u"u"), StrStore(u"ab"));
    KyNodeAttributeStore2* t = attributeAt(node, 1);
    KyNodeAttributeStore2* u = attributeAt(node, 2);

    EXPECT_EQ(u8(t->rawValue), "a&amp;b");
    EXPECT_EQ(t->plainValue, nullptr);
    EXPECT_EQ(u8(t->getPlainValue()), "a&b");
    EXPECT_NE(t->plainValue, nullptr);   // kept
    EXPECT_FALSE(t->rawIsPlain);
    EXPECT_EQ(t->getPlainValue(), t->plainValue);

    EXPECT_EQ(u8(u->getPlainValue()), "ab");
    EXPECT_TRUE(u->rawIsPlain);
    EXPECT_EQ(u->plainValue, nullptr);
    EXPECT_EQ(u->getPlainValue(), u->rawValue);

    StrStore out(u"old");
    t->getAttValueAux(out);
    EXPECT_EQ(u8(out), "a&b");
    // A record without any value must still empty the output, or the "a&b" from the call before
    // would remain.
    KyNodeAttributeStore2 bare;
    bare.getAttValueAux(out);
    EXPECT_EQ(out.length, 0u);
}

TEST(KyNodeClass, IntValueAndNotEmptyTest)
{
    KyNodeClass node = element(u"a");
    // The number lies outside the 32-bit range, so a narrower type on the way would change it.
    node.addAttribute_WithIntValue(u"n", -9000000000LL);
    // Blanks and tabs alone count as empty.
    node.addAttribute_NotRaw(u"blank", u" \t ");
    EXPECT_EQ(u8(attributeAt(node, 1)->rawValue), "-9000000000");
    EXPECT_TRUE(attributeAt(node, 1)->isAttValueNotEmpty());
    EXPECT_FALSE(attributeAt(node, 2)->isAttValueNotEmpty());
}

TEST(KyNodeClass, SetAttributeValueNeverMatchesTagName)
{
    KyNodeClass node = element(u"id");
    // Without SetAddWhenMissing a missing attribute is not added. The tag name is also "id" but is
    // passed over, so the count stays at 1, the tag name's own slot.
    node.setAttributeValue_NotRaw(u"id", u"x", 0);
    EXPECT_EQ(node.payload.tag->attributeCount(), 1u);
    node.setAttributeValue_NotRaw(u"id", u"x", KyNodeClass::SetAddWhenMissing);
    ASSERT_EQ(node.payload.tag->attributeCount(), 2u);
    EXPECT_EQ(u8(attributeAt(node, 1)->getPlainValue()), "x");

    node.addAttribute_Raw(StrStore(u"r"), StrStore(u"a&amp;b"));
    // Setting a plain value has to drop the raw one; otherwise the old a&amp;b would still be
    // there to be decoded.
    node.setAttributeValue_NotRaw(u"r", u"plain", 0);
    KyNodeAttributeStore2* r = attributeAt(node, 2);
    EXPECT_EQ(r->rawValue, nullptr);
    EXPECT_EQ(u8(r->getPlainValue()), "plain");
}

TEST(KyNodeClass, AddChildNodeFindsOrMakes)
{
    KyNodeClass root = element(u"root");
    // With this flag an existing child of that name is returned and one is made only if there is
    // none. With 0 a new child is made even when the name is taken.
    KyNodeClass* a = root.addChildNode(u"item", KyNodeClass::AddChildFirstOfName);
    EXPECT_EQ(root.addChildNode(u"item", KyNodeClass::AddChildFirstOfName), a);
    KyNodeClass* b = root.addChildNode(u"item", 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(root.children->inarray, 2u);
    EXPECT_EQ(a->parent, &root);
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(b->index, 1);
    EXPECT_TRUE(b->isElement);
    EXPECT_EQ(b->payload.tag->tagName->flags, KyNodeAttributeStore2::FlagNameOnly);
    // Without a name the child is made but left empty, ready to take text.
    KyNodeClass* empty = root.addChildNode(nullptr, 0);
    EXPECT_EQ(empty->kind, KyNodeClass::KyNodeEmpty);
}

// The children after the deleted one move down, so c goes from index 2 to 1. A stale index would
// make a later deletion look in the wrong place.
TEST(KyNodeClass, DeletingMiddleChildRenumbers)
{
    KyNodeClass root = element(u"root");
    root.addChildNode(u"a", 0);
    KyNodeClass* b = root.addChildNode(u"b", 0);
    KyNodeClass* c = root.addChildNode(u"c", 0);
    root.deleteChildNode(b);
    ASSERT_EQ(root.children->inarray, 2u);
    EXPECT_EQ(root.children->at(0)->index, 0);
    EXPECT_EQ(root.children->at(1), c);
    EXPECT_EQ(c->index, 1);
    // A slot past the end gives null.
    EXPECT_EQ(root.children->at(2), nullptr);

    c->index = -1;   // unknown: found by identity
    root.deleteChildNode(c);
    EXPECT_EQ(root.children->inarray, 1u);

    // This node is not in the list and lives on the stack, so the call must leave both the list
    // and the node alone.
    KyNodeClass stranger;
    root.deleteChildNode(&stranger);
    EXPECT_EQ(root.children->inarray, 1u);
}

// With DeleteKeepWithAttributes the element with two attributes stays and the one with a single
// attribute goes. The tag name's record takes up a slot too, so two has three slots and one has
// two.
TEST(KyNodeClass, DeleteNodeWithFlagKeepsRichElements)
{
    KyNodeClass root = element(u"root");
    KyNodeClass* two = root.addChildNode(u"two", 0);
    two->addAttribute_NotRaw(u"x", u"1");
    two->addAttribute_NotRaw(u"y", u"2");
    KyNodeClass* one = root.addChildNode(u"one", 0);
    one->addAttribute_NotRaw(u"x", u"1");
    KyNodeClass::deleteNode(two, KyNodeClass::DeleteKeepWithAttributes);
    KyNodeClass::deleteNode(one, KyNodeClass::DeleteKeepWithAttributes);
    ASSERT_EQ(root.children->inarray, 1u);
    EXPECT_EQ(root.children->at(0), two);
    KyNodeClass::deleteNode(&root, 0);   // no parent: nothing
    KyNodeClass::deleteNode(nullptr, 0);

    root.addChildNode(u"z", 0);
    // There are now two children named "two", the one kept above and this one, and the deletion by
    // name must remove both.
    root.addChildNode(u"two", 0);
    root.deleteChildNodesWithTagName(u"two");
    ASSERT_EQ(root.children->inarray, 1u);
    EXPECT_EQ(u8(root.children->at(0)->payload.tag->tagName->name), "z");
}

// Assignment copies attributes, children, flags and errors into objects of the target's own, and
// sets the target's parent and index back to their constructed values. The list of namespaces is
// not carried over, although the xmlns:p attribute itself is.
TEST(KyNodeClass, AssignmentCopiesDeeplyAndDetaches)
{
    KyNodeClass source = element(u"b");
    source.addAttribute_Raw(StrStore(u"xmlns:p"), StrStore(u"urn:p"));
    source.addAttribute_Raw(StrStore(u"v"), StrStore(u"1&amp;2"));
    KyNodeClass* child = source.addChildNode(u"c", 0);
    child->addChildNode(u"d", 0);
    source.addNodeError(5, u"boom");
    source.flags = KyNodeClass::FlagKeepFormatting;

    // The target starts with a parent, a name and a child, so the old contents have to be replaced
    // rather than added to.
    KyNodeClass holder = element(u"holder");
    KyNodeClass* target = holder.addChildNode(u"old", 0);
    target->addChildNode(u"gone", 0);
    *target = source;
    EXPECT_EQ(target->parent, nullptr);
    EXPECT_EQ(target->index, -1);
    EXPECT_EQ(namespaceCount(*target), 0u);
    EXPECT_EQ(target->flags, KyNodeClass::FlagKeepFormatting);
    ASSERT_NE(target->errors, nullptr);
    EXPECT_EQ(target->errors->number, 5);
    EXPECT_TRUE(*target == source);
    EXPECT_NE(attributeAt(*target, 1), attributeAt(source, 1));
    EXPECT_EQ(u8(attributeAt(*target, 2)->getPlainValue()), "1&2");
    // The tag name must point into the target's own slots. A pointer copied from the source would
    // dangle once the source is gone.
    EXPECT_EQ(target->payload.tag->tagName, attributeAt(*target, 0));
    ASSERT_EQ(target->children->inarray, 1u);
    KyNodeClass* copied = target->children->at(0);
    EXPECT_NE(copied, child);
    // Copied children are linked to their new parent at each level, as the check on the grandchild
    // below shows.
    EXPECT_EQ(copied->parent, target);
    EXPECT_EQ(copied->index, 0);
    ASSERT_NE(copied->children, nullptr);
    EXPECT_EQ(copied->children->at(0)->parent, copied);

    *target = *target;   // self: unchanged
    // Clearing the target before copying would lose the child when source and target are the same
    // node.
    EXPECT_EQ(target->children->inarray, 1u);
}

// Two elements are equal when their tag names and their sets of attributes match. The order
// differs here, and a has a child that b lacks. Values compare in decoded form, so the raw &lt;
// equals the plain <.
TEST(KyNodeClass, EqualityIgnoresAttributeOrderAndChildren)
{
    KyNodeClass a = element(u"e");
    a.addAttribute_NotRaw(u"x", u"1");
    a.addAttribute_Raw(StrStore(u"y"), StrStore(u"&lt;"));
    a.addChildNode(u"only-in-a", 0);
    KyNodeClass b = element(u"e");
    b.addAttribute_NotRaw(u"y", u"<");
    b.addAttribute_NotRaw(u"x", u"1");
    EXPECT_TRUE(a == b);
    b.setAttributeValue_NotRaw(u"x", u"2", 0);
    EXPECT_FALSE(a == b);

    KyNodeClass c = element(u"E");
    c.addAttribute_NotRaw(u"x", u"1");
    c.addAttribute_NotRaw(u"y", u"<");
    EXPECT_FALSE(a == c);   // tag names compare exactly

    KyNodeClass t1, t2;
    StrStoreEx text(u"same");
    t1.setTextContent(&text, 0);
    // The comment flag does not count either: text nodes compare by their text.
    t2.setTextContent(&text, KyNodeClass::TextComment);
    EXPECT_TRUE(t1 == t2);
    KyNodeClass t3;
    t3.setNodeTypeAux(KyNodeClass::KyNodeText);   // no text: compares as empty
    KyNodeClass t4;
    t4.setTextContent(nullptr, 0);
    EXPECT_TRUE(t3 == t4);
    EXPECT_FALSE(t1 == t3);
}

// Each option sets its own flag, with one case that depends on the text: a comment that is also a
// declaration and starts with !--# is marked as server side. The same text without TextDeclaration
// is not.
TEST(KyNodeClass, TextContentOptionsSetFlags)
{
    struct Case {
        unsigned options;
        const char16_t* text;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, u"x", 0},
        {KyNodeClass::TextComment, u"x", KyNodeClass::FlagComment},
        {KyNodeClass::TextComment | KyNodeClass::TextDeclaration, u"x",
         KyNodeClass::FlagComment | KyNodeClass::FlagDeclaration},
        {KyNodeClass::TextComment | KyNodeClass::TextDeclaration, u"!--#include",
         KyNodeClass::FlagComment | KyNodeClass::FlagDeclaration | KyNodeClass::FlagServerSide},
        {KyNodeClass::TextComment, u"!--#include", KyNodeClass::FlagComment},
        {KyNodeClass::TextServerSide, u"x", KyNodeClass::FlagServerSide},
        {KyNodeClass::TextRaw, u"x", KyNodeClass::FlagRawText},
        {KyNodeClass::TextCData, u"x", KyNodeClass::FlagCData},
        {KyNodeClass::TextCData | KyNodeClass::TextBracketed, u"x",
         KyNodeClass::FlagCData | KyNodeClass::FlagBracketed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // Starts as an element, so setTextContent also has to give up the tag.
        KyNodeClass node = element(u"was-element");
        StrStoreEx text(c.text);
        node.setTextContent(&text, c.options);
        EXPECT_EQ(node.kind, KyNodeClass::KyNodeText);
        EXPECT_FALSE(node.isElement);
        // Compares the whole flag word, so a bit set by mistake fails as well.
        EXPECT_EQ(node.flags, c.flags);
        StrStore out;
        node.getNodeText_NoLoc(out);
        EXPECT_EQ(u8(out), u8(c.text));
    }
}

// The input is split at line feeds and the lines are joined again with CR LF, so the text read
// back can be longer than the text put in.
TEST(KyNodeClass, MultiLineTextJoinsWithCrLf)
{
    KyNodeClass node;
    node.setFileStoreContents(u"one\ntwo");
    ASSERT_EQ(node.kind, KyNodeClass::KyNodeMultiLineText);
    StrStore out;
    node.getNodeText_NoLoc(out);
    EXPECT_EQ(u8(out), "one\r\ntwo");   // open last line: no final line end
    node.setFileStoreContents(u"one\ntwo\n");
    node.getNodeText_NoLoc(out);
    EXPECT_EQ(u8(out), "one\r\ntwo\r\n");

    KyNodeClass copy;
    copy = node;
    EXPECT_TRUE(copy == node);
    // Only the second line differs, so equality has to look beyond the first.
    copy.setFileStoreContents(u"one\nthree\n");
    EXPECT_FALSE(copy == node);

    KyNodeClass element;
    element.addAttribute_NotRaw(u"e", u"");
    // An element has no text of its own, and the output still holds the lines from before, so it
    // has to be emptied.
    element.getNodeText_NoLoc(out);
    EXPECT_EQ(out.length, 0u);
}

TEST(KyNodeClass, ResetModes)
{
    KyNodeClass root = element(u"root");
    KyNodeClass* child = root.addChildNode(u"c", 0);
    child->addChildNode(u"d", 0);
    child->addNodeError(1, u"e");
    child->flags = 0x3;
    // Contents, children, errors and flags go, but parent and index stay, so the node can be
    // refilled in its place in the tree.
    child->reset(0);   // as 2: parent link kept
    EXPECT_EQ(child->kind, KyNodeClass::KyNodeEmpty);
    EXPECT_EQ(child->children, nullptr);
    EXPECT_EQ(child->errors, nullptr);
    EXPECT_EQ(child->flags, 0u);
    EXPECT_EQ(child->parent, &root);
    EXPECT_EQ(child->index, 0);
    child->reset(KyNodeClass::ResetToConstructed);
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(child->index, -1);
}

TEST(KyNodeClass, ErrorsChainAndAppend)
{
    KyNodeClass a, b;
    // Appending null must not create an error record.
    a.appendNodeError(nullptr);
    EXPECT_EQ(a.errors, nullptr);
    b.addNodeError(KyErr::XmlChildFailed, u"inner");
    a.addNodeError(7, StrStore(u"first"));
    a.appendNodeError(b.errors);
    ASSERT_NE(a.errors, nullptr);
    // After the append the number is XmlChildFailed, and the earlier 7 lives on only in the text,
    // in front of its own message: "7: first", then "; " and "inner".
    EXPECT_EQ(a.errors->number, KyErr::XmlChildFailed);
    EXPECT_EQ(u8(a.errors->text), "7: first; inner");
}

// The search climbs from the node through its parents until a tag name matches, so from the text
// node it passes p and reaches Body. The location is made with new and handed over with the call;
// on a match with an end tag the found element keeps it.
TEST(KyNodeClass, CloseTagFindsAncestorIgnoringCase)
{
    KyNodeClass root = element(u"Body");
    KyNodeClass* p = root.addChildNode(u"p", 0);
    KyNodeClass* text = p->addChildNode(nullptr, 0);
    KyNodeClass* found =
        text->closeTag_TakesLoc(StrStore(u"BODY"), new SpecificLocation(0, 3, 4), KyNodeClass::CloseEndTagPresent);
    EXPECT_EQ(found, &root);
    EXPECT_EQ(root.flags & KyNodeClass::FlagEndTagPresent, KyNodeClass::FlagEndTagPresent);
    ASSERT_NE(root.payload.tag->endTagLocation, nullptr);
    EXPECT_EQ(root.payload.tag->endTagLocation->line, 3);
    // The search begins at the node itself, so p can close itself. Without an end tag a different
    // flag is set, and FlagEndTagPresent stays clear.
    EXPECT_EQ(p->closeTag_TakesLoc(StrStore(u"p"), new SpecificLocation(), KyNodeClass::CloseWithoutEndTag), p);
    EXPECT_EQ(p->flags, KyNodeClass::FlagClosedWithoutEndTag);
    EXPECT_EQ(p->closeTag_TakesLoc(StrStore(u"table"), new SpecificLocation(), KyNodeClass::CloseEndTagPresent),
              nullptr);  // freed
}

TEST(KyNodeClass, LocatedNameGivesRecordLocation)
{
    StrStoreEx name;
    const char16_t text[] = u"tag";
    name.appendStringWithStartLoc(text, text + 2, SpecificLocation(-1, 4, 9));
    KyNodeClass root = element(u"r");
    KyNodeClass* child = root.addChildNode(name);
    EXPECT_EQ(child->payload.tag->tagName->location.line, 4);
    EXPECT_EQ(child->payload.tag->tagName->location.column, 9);
    // The value carries no location, so the 4 checked below can only come from the name.
    StrStoreEx value(u"v");
    child->addAttribute_Raw(name, value);
    EXPECT_EQ(attributeAt(*child, 1)->location.line, 4);
}

// No count is passed, so the null entry is what ends the list, and a list without one would be
// read past its end.
TEST(StringBaseMatchNoCaseEx, NullEndedList)
{
    const char16_t* list[] = {u"alpha", u"Beta", nullptr};
    EXPECT_TRUE(StrStore(u"BETA").matchNoCaseEx(list));
    EXPECT_FALSE(StrStore(u"gamma").matchNoCaseEx(list));
}

}  // namespace
