// Read-only operations of KyNodeClass: attribute lookups and value reads, searches among children,
// descendants, ancestors and siblings, traversal in document order, text predicates, the text
// content of a subtree and the source location of a node.
#include <memory>

#include "FileStore.h"
#include "KyNodeClass.h"
#include "KyNodeRecords.h"
#include "KyWide.h"
#include "StringArrayStore.h"

namespace {

using Attributes = PointerArrayManagerT<KyNodeAttributeStore2>;

// Lookups go through this gate, so a null node, a text node or an element without a tag record has
// no attributes to search. `kind` is tested before `payload.tag` is read because `kind` tells
// which payload member is in use. The result can also be null for a real element, if its record
// holds no array.
const Attributes* attributesOf(const KyNodeClass* node)
{
    if (!node || !node->isElement || node->kind != KyNodeClass::KyNodeElement || !node->payload.tag) return nullptr;
    return node->payload.tag->attributes;
}

bool isElementNode(const KyNodeClass* node) { return tagRecord(node) != nullptr; }

// Lengths are compared first, which rejects most unequal names without touching the characters.
bool equalCase(const KyStuff::StringBase& a, const KyStuff::StringBase& b)
{
    return a.length == b.length && KyWide::cmp(a.c_str(), b.c_str()) == 0;
}

// A null `b` equals nothing, not even an empty string.
bool equalCase(const KyStuff::StringBase& a, const char16_t* b)
{
    return b && KyWide::cmp(a.c_str(), b) == 0;
}

bool equalNoCase(const KyStuff::StringBase& a, const char16_t* b)
{
    return b && KyWide::icmp(a.c_str(), b) == 0;
}

bool tagIsNoCase(const KyNodeClass* node, const char16_t* name)
{
    const KyNodeAttributeStore2* tag = tagRecord(node);
    return tag && equalNoCase(tag->name, name);
}

bool tagIsNoCase(const KyNodeClass* node, const KyStuff::StringBase& name)
{
    const KyNodeAttributeStore2* tag = tagRecord(node);
    return tag && tag->name.matchNoCase(name);
}

bool tagInList(const KyNodeClass* node, const char16_t** list)
{
    const KyNodeAttributeStore2* tag = tagRecord(node);
    return tag && tag->name.matchNoCase(list);
}


// `node->children` is dereferenced unchecked, so `i` must be below `childCount(node)`. The slot
// itself may hold null, and several callers test for that.
KyNodeClass* childAt(const KyNodeClass* node, size_t i) { return node->children->at_Fast(i); }

bool isTextKind(const KyNodeClass* node)
{
    return node->kind == KyNodeClass::KyNodeText || node->kind == KyNodeClass::KyNodeMultiLineText;
}

// Empty text passes as space only, so `hasText_NonWhitespace` reports no text for it.
bool isHtmlSpaceOnly(const char16_t* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (!KyWide::isSpaceHTML5(text[i])) return false;
    return true;
}

// The node's position in its parent's child array (its index when that is true, else a search
// by identity), or -1.
long long positionInParent(const KyNodeClass* node)
{
    const KyNodeClass* parent = node->parent;
    if (!parent || !parent->children) return -1;
    // The stored index is just a hint: it counts when that slot really holds this node. Otherwise
    // the linear search below finds the node by pointer, so a stale index costs time but does not
    // give a wrong position.
    if (node->index >= 0 && parent->children->at(node->index) == node) return node->index;
    for (size_t i = 0; i < parent->children->inarray; ++i)
        if (parent->children->at_Fast(i) == node) return static_cast<long long>(i);
    return -1;
}

// Plain value of the record, or null.
const StrStore* valueOf(const KyNodeAttributeStore2* record) { return record ? record->getPlainValue() : nullptr; }

bool isDigitsOnly(const StrStore* value) { return value && StrStore::containsCheck(value->c_str(), 2); }

// Where attribute lookups start: lookupFlags bit 0 passes over the first record.
size_t firstLookedAt(unsigned int lookupFlags) { return (lookupFlags & 1) ? 1 : 0; }

// The first attribute record from index first on that matches, or null.
template <class Match>
KyNodeAttributeStore2* findAttribute(const KyNodeClass* node, size_t first, Match matches)
{
    const Attributes* attributes = attributesOf(node);
    if (!attributes) return nullptr;
    for (size_t i = first; i < attributes->inarray; ++i) {
        KyNodeAttributeStore2* record = attributes->at_Fast(i);
        // Null slots are passed over, and the first match in array order wins. With duplicate
        // names the later records are not reached.
        if (record && matches(*record)) return record;
    }
    return nullptr;
}

// lookupFlags bit 3: a found attribute with an empty value counts as absent.
KyNodeAttributeStore2* emptyUnlessWanted(KyNodeAttributeStore2* record, unsigned int lookupFlags)
{
    // The conditional binds more loosely than `&&`, so a null record falls through to the last
    // operand and is returned as null. The test looks at the one record already found: if the
    // first of two same-named attributes is empty, the second is not tried.
    return record && (lookupFlags & 8) && !record->isAttValueNotEmpty() ? nullptr : record;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Attribute records

KyNodeAttributeStore2* KyNodeClass::getAttributeCase(const KyStuff::StringBase& name, unsigned int lookupFlags) const
{
    return findAttribute(this, firstLookedAt(lookupFlags),
                         [&](const KyNodeAttributeStore2& record) { return equalCase(record.name, name); });
}

KyNodeAttributeStore2* KyNodeClass::getAttributeCase(const char16_t* name, unsigned int lookupFlags) const
{
    // A null name is searched for as the empty name here, while the overload of
    // `getAttributeNoCase` that takes a pointer returns null at once.
    if (!name) name = u"";
    return findAttribute(this, firstLookedAt(lookupFlags),
                         [&](const KyNodeAttributeStore2& record) { return equalCase(record.name, name); });
}

KyNodeAttributeStore2* KyNodeClass::getAttributeNoCase(const KyStuff::StringBase& name, unsigned int lookupFlags) const
{
    KyNodeAttributeStore2* record = findAttribute(
        this, firstLookedAt(lookupFlags), [&](const KyNodeAttributeStore2& r) { return r.name.matchNoCase(name); });
    // The two `getAttributeNoCase` overloads apply bit 3 of the flags. The case-sensitive and the
    // length-taking lookups read bit 0 alone.
    return emptyUnlessWanted(record, lookupFlags);
}

KyNodeAttributeStore2* KyNodeClass::getAttributeNoCase(const char16_t* name, unsigned int lookupFlags) const
{
    if (!name) return nullptr;
    KyNodeAttributeStore2* record = findAttribute(
        this, firstLookedAt(lookupFlags), [&](const KyNodeAttributeStore2& r) { return r.name.matchNoCase(name); });
    return emptyUnlessWanted(record, lookupFlags);
}

KyNodeAttributeStore2* KyNodeClass::getAttributeWithLengthCase(const char16_t* name, unsigned long long length,
                                                               unsigned int lookupFlags) const
{
    if (!name || !*name) return nullptr;
    return findAttribute(this, firstLookedAt(lookupFlags), [&](const KyNodeAttributeStore2& record) {
        // `length` does not cut `name` short: the comparison runs to the terminator. With name
        // "href=x" and length 4, a record "href" passes the length test but fails the comparison,
        // so `name` must end exactly at `length`.
        return record.name.length == length && KyWide::cmp(record.name.c_str(), name) == 0;
    });
}

KyNodeAttributeStore2* KyNodeClass::getAttributeWithLengthNoCase(const char16_t* name, unsigned long long length,
                                                                 unsigned int lookupFlags) const
{
    if (!name || !*name) return nullptr;
    return findAttribute(this, firstLookedAt(lookupFlags), [&](const KyNodeAttributeStore2& record) {
        return record.name.length == length && KyWide::icmp(record.name.c_str(), name) == 0;
    });
}

KyNodeAttributeStore2* KyNodeClass::getAttributeOldTech(const char16_t* name, unsigned int lookupFlags) const
{
    if (!name || !*name) return nullptr;
    // Bit 1 of the flags picks the comparison once, before the search. Bit 3 has no effect in this
    // lookup.
    const bool noCase = lookupFlags & 2;
    return findAttribute(this, firstLookedAt(lookupFlags), [&](const KyNodeAttributeStore2& record) {
        return (noCase ? KyWide::icmp(record.name.c_str(), name) : KyWide::cmp(record.name.c_str(), name)) == 0;
    });
}

KyNodeAttributeStore2* KyNodeClass::getAttribute(const KyNodeAttributeStore2& other) const
{
    // The search starts at record 1 without a flag to change it, and the record's own `==` decides
    // what counts as equal.
    return findAttribute(this, 1, [&](const KyNodeAttributeStore2& record) { return record == other; });
}

// ---------------------------------------------------------------------------------------------
// Attribute indexes and flags

bool KyNodeClass::getAttributeIndex_NoCase(unsigned long long& index, const KyStuff::StringBase& name) const
{
    const Attributes* attributes = attributesOf(this);
    if (!attributes) return false;
    for (size_t i = 1; i < attributes->inarray; ++i) {
        const KyNodeAttributeStore2* record = attributes->at_Fast(i);
        if (record && record->name.matchNoCase(name)) {
            // The index is the slot in the record array, where searching starts at 1, so the first
            // attribute gives 1. On failure `index` keeps whatever the caller put there.
            index = i;
            return true;
        }
    }
    return false;
}

bool KyNodeClass::getAttributeIndex_NoCase(unsigned long long& index, const char16_t* name,
                                           unsigned long long length) const
{
    const Attributes* attributes = attributesOf(this);
    if (!attributes || !name) return false;
    // Length 0 asks for the name to be measured. An empty name stays at 0 and can then match just
    // a record whose name is empty.
    if (length == 0) length = KyWide::len(name);
    for (size_t i = 1; i < attributes->inarray; ++i) {
        const KyNodeAttributeStore2* record = attributes->at_Fast(i);
        if (record && record->name.length == length && KyWide::icmp(record->name.c_str(), name) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

bool KyNodeClass::hasAttValueWithStringNoCase(unsigned long long& index, const StrStore& text) const
{
    const Attributes* attributes = attributesOf(this);
    if (!attributes) return false;
    for (size_t i = 1; i < attributes->inarray; ++i) {
        const StrStore* value = valueOf(attributes->at_Fast(i));
        // A value shorter than the text cannot contain it, so the search is spared.
        if (!value || value->length < text.length) continue;
        if (value->getStringStartIndex(text.c_str(), KyStuff::StringBase::IndexIgnoreCase) >= 0) {
            // This index leaves slot 0 out of the count: a hit in slot 1 gives 0 and one in slot 3
            // gives 2. `getAttributeIndex_NoCase` would report 1 and 3 for the same records, so
            // the two results are not interchangeable.
            index = i - 1;
            return true;
        }
    }
    return false;
}

// `slot` is a raw array slot, with slot 0 included. A result of 0 means either that there is no
// record or that the record has no flag set; callers cannot tell these apart.
int32_t KyNodeClass::getAttributeFlags(unsigned long long slot) const
{
    const Attributes* attributes = attributesOf(this);
    if (!attributes || slot >= attributes->allocated) return 0;
    const KyNodeAttributeStore2* record = attributes->at_Fast(static_cast<size_t>(slot));
    return record ? record->flags : 0;
}

// ---------------------------------------------------------------------------------------------
// Attribute values

const StrStore* KyNodeClass::getAttributeValueString2(const char16_t* name, unsigned int lookupFlags) const
{
    // Bit 1 chooses the lookup, and the flags are passed on whole. Since just the case-insensitive
    // lookup reads bit 3, rejecting empty values takes both bits: flags 10 does it, flags 8 does
    // not.
    const KyNodeAttributeStore2* record =
        (lookupFlags & 2) ? getAttributeNoCase(name, lookupFlags) : getAttributeCase(name, lookupFlags);
    const StrStore* value = valueOf(record);
    // With bit 2 set, a value that fails the digit check is reported as if the attribute were
    // absent.
    if (value && (lookupFlags & 4) && !isDigitsOnly(value)) return nullptr;
    return value;
}

const char16_t* KyNodeClass::getAttributeValueStringOldTech(const char16_t* name, unsigned int lookupFlags) const
{
    const StrStore* value = getAttributeValueString2(name, lookupFlags);
    return value ? value->c_str() : nullptr;
}

int32_t KyNodeClass::getAttributeValueInt(const char16_t* name, unsigned int lookupFlags) const
{
    const char16_t* text = getAttributeValueStringOldTech(name, lookupFlags);
    // Absence gives -1, and so does a value that reads as -1. When bit 2 is set in the flags, a
    // value that fails the digit check also ends up here as -1.
    return text ? KyWide::toLong(text, nullptr, 10) : -1;
}

const StrStore* KyNodeClass::getAttributeValueStringWithLengthCase(const char16_t* name,
                                                                   unsigned long long length) const
{
    return valueOf(getAttributeWithLengthCase(name, length, LookupSkipTagName));
}

const StrStore* KyNodeClass::getAttributeValueStringWithLengthNoCase(const char16_t* name,
                                                                     unsigned long long length) const
{
    return valueOf(getAttributeWithLengthNoCase(name, length, LookupSkipTagName));
}

// ---------------------------------------------------------------------------------------------
// Children

KyNodeClass* KyNodeClass::getFirstChildNodeWithTagName(const char16_t* name, bool caseSensitive) const
{
    if (!name) return nullptr;
    for (size_t i = 0; i < childCount(this); ++i) {
        KyNodeClass* child = childAt(this, i);
        const KyNodeAttributeStore2* tag = tagRecord(child);
        if (!tag) continue;
        if (caseSensitive ? equalCase(tag->name, name) : equalNoCase(tag->name, name)) return child;
    }
    return nullptr;
}

// The index is the position among all children, text nodes included. For children text, br, p, a
// search for "p" gives 2, which can be used directly on the child array. On failure `index` is
// left untouched.
bool KyNodeClass::getChildElementIndex(unsigned long long& index, const StrStore& name) const
{
    for (size_t i = 0; i < childCount(this); ++i) {
        if (tagIsNoCase(childAt(this, i), name)) {
            index = i;
            return true;
        }
    }
    return false;
}

// Direct children are counted; deeper elements of the same name are not.
unsigned long long KyNodeClass::getNumChildElements(const KyStuff::StringBase& name) const
{
    unsigned long long count = 0;
    for (size_t i = 0; i < childCount(this); ++i)
        if (tagIsNoCase(childAt(this, i), name)) ++count;
    return count;
}

// `start` is itself examined, so a caller stepping through the children passes the last hit's
// position plus one. Bit 0 accepts elements and bit 1 text that is more than white space; with
// neither bit set the result is null.
KyNodeClass* KyNodeClass::getChildNodeEx(unsigned long long start, unsigned int childFlags) const
{
    for (unsigned long long i = start; i < childCount(this); ++i) {
        KyNodeClass* child = childAt(this, static_cast<size_t>(i));
        if (!child) continue;
        if ((childFlags & 1) && isElementNode(child)) return child;
        if ((childFlags & 2) && isTextKind(child) && child->hasText_NonWhitespace(WhitespaceServerSideCounts))
            return child;
    }
    return nullptr;
}

KyNodeClass* KyNodeClass::getLastChildNodeTag() const
{
    // Testing before decrementing lets an unsigned counter run down to 0: a count of 3 visits 2,
    // 1, 0, and a count of 0 skips the loop.
    for (size_t i = childCount(this); i-- > 0;) {
        KyNodeClass* child = childAt(this, i);
        if (isElementNode(child)) return child;
    }
    return nullptr;
}

// `index` is both input and output. The scan starts there and leaves it at the matching child, or
// at the child whose subtree holds the match. To go on, the caller must increase it first, or the
// same child is found again; that step also leaves the rest of the child's subtree behind.
KyNodeClass* KyNodeClass::getFirstChildNodeWithAttValueEx(const char16_t* tag, const char16_t* attribute,
                                                          const char16_t* value, unsigned long long& index,
                                                          unsigned int searchFlags) const
{
    if (!attribute || !*attribute || !value) return nullptr;
    const unsigned long long attributeLength = KyWide::len(attribute);
    for (; index < childCount(this); ++index) {
        KyNodeClass* child = childAt(this, static_cast<size_t>(index));
        const KyNodeAttributeStore2* name = tagRecord(child);
        if (!name) continue;
        bool matched = false;
        // A null tag accepts any element name, and bit 4 makes the name test ignore case. The case
        // of the attribute's name is governed separately, by bit 1.
        if (!tag || ((searchFlags & 0x10) ? KyWide::icmp(name->name.c_str(), tag) == 0 : equalCase(name->name, tag))) {
            const StrStore* found = (searchFlags & 2)
                                        ? child->getAttributeValueStringWithLengthNoCase(attribute, attributeLength)
                                        : child->getAttributeValueStringWithLengthCase(attribute, attributeLength);
            if (found) {
                // Bit 0 comes before bit 3 when both are set. It compares just as many characters
                // as the attribute's value has, so a wanted value of "text/css" matches an
                // attribute holding "text". With neither bit the whole values are compared without
                // regard to case.
                if (searchFlags & 1)
                    matched = KyWide::nicmp(value, found->c_str(), found->length) == 0;
                else if (searchFlags & 8)
                    matched = KyWide::cmp(value, found->c_str()) == 0;
                else
                    matched = KyWide::icmp(value, found->c_str()) == 0;
            }
        }
        if (matched) return child;
        // The child itself was tested first, so matches come in document order. The recursion gets
        // its own counter because the caller's `index` must keep naming the direct child.
        if ((searchFlags & 4) && childCount(child) > 0) {
            unsigned long long inner = 0;
            if (KyNodeClass* deeper = child->getFirstChildNodeWithAttValueEx(tag, attribute, value, inner, searchFlags))
                return deeper;
        }
    }
    return nullptr;
}

// `n` counts from 1 and counts elements alone. For children text, li, p, the call with n = 2 tests
// "p". The nth element settles the answer, whether or not a later one has the name.
bool KyNodeClass::isNChildTag(const StrStore& name, unsigned long long n) const
{
    if (n == 0) return false;
    unsigned long long counted = 0;
    for (size_t i = 0; i < childCount(this); ++i) {
        const KyNodeClass* child = childAt(this, i);
        if (!isElementNode(child)) continue;
        if (++counted == n) return tagIsNoCase(child, name);
    }
    return false;
}

bool KyNodeClass::isNChildTag(const KyNodeClass* node, unsigned long long n, unsigned int countFlags) const
{
    if (n == 0 || !node) return false;
    unsigned long long counted = 0;
    for (size_t i = 0; i < childCount(this); ++i) {
        const KyNodeClass* child = childAt(this, i);
        if (!child) continue;
        // Bit 0 lets text that is more than white space take a number too. A node that does not
        // count cannot be the answer: asking about a blank text node gives false for every `n`.
        const bool counts = isElementNode(child) || ((countFlags & 1) && child->hasText_NonWhitespace(0));
        if (!counts) continue;
        if (++counted == n) return child == node;
    }
    return false;
}

bool KyNodeClass::isFirstChildNodeTagNoCase(const char16_t* name, bool deep) const
{
    const KyNodeClass* node = this;
    for (;;) {
        if (childCount(node) == 0) return false;
        const KyNodeClass* first = childAt(node, 0);
        // The very first child must be an element. A blank text node in front of it is enough to
        // end the search with false, in deep mode too.
        if (!isElementNode(first)) return false;
        if (tagIsNoCase(first, name)) return true;
        if (!deep) return false;
        // Deep mode follows the chain of first children: for div > ul > li it tests ul, then li,
        // and ends where a node has no children or starts with something other than an element.
        node = first;
    }
}

bool KyNodeClass::isLastChildNodeTagNoCase(const char16_t* name, bool deep) const
{
    const KyNodeClass* node = this;
    for (;;) {
        const size_t count = childCount(node);
        // This test must come before `count - 1`, which would wrap around for an unsigned zero.
        if (count == 0) return false;
        const KyNodeClass* last = childAt(node, count - 1);
        if (!isElementNode(last)) return false;
        if (tagIsNoCase(last, name)) return true;
        if (!deep) return false;
        node = last;
    }
}

// ---------------------------------------------------------------------------------------------
// Descendants

namespace {

// Depth-first search in document order: a child, then its subtree, then the next child. The
// starting node is not tested itself. Recursion goes as deep as the tree does.
template <typename Match>
KyNodeClass* findDescendant(const KyNodeClass* node, const Match& match)
{
    for (size_t i = 0; i < childCount(node); ++i) {
        KyNodeClass* child = childAt(node, i);
        if (!child) continue;
        if (match(child)) return child;
        if (KyNodeClass* found = findDescendant(child, match)) return found;
    }
    return nullptr;
}

}  // namespace

KyNodeClass* KyNodeClass::getDescendentCase(const KyStuff::StringBase& name) const
{
    return findDescendant(this, [&name](const KyNodeClass* node) {
        const KyNodeAttributeStore2* tag = tagRecord(node);
        return tag && equalCase(tag->name, name);
    });
}

bool KyNodeClass::hasDescendent(const KyNodeClass* node) const
{
    // A node does not count as its own descendant.
    if (!node || node == this) return false;
    // Climbing from the node is cheap; the subtree is searched only when the parent links do not
    // lead here (a node detached by assignment still stands in its parent's array).
    for (const KyNodeClass* above = node->parent; above; above = above->parent)
        if (above == this) return true;
    // A negative answer costs a walk over the whole subtree, so calling this for many unrelated
    // nodes is expensive.
    return findDescendant(this, [node](const KyNodeClass* n) { return n == node; }) != nullptr;
}

// Follows the last child of the last child and so on, and asks whether the node lies on that path.
// For a body holding p and div, where div ends with span, div and span give true and p gives
// false, although p is a descendant. The starting node is not on its own path.
bool KyNodeClass::hasDescendent_StillOpened(const KyNodeClass* node) const
{
    if (!node) return false;
    for (const KyNodeClass* at = this;;) {
        const size_t count = childCount(at);
        if (count == 0) return false;
        const KyNodeClass* last = childAt(at, count - 1);
        if (!last) return false;
        if (last == node) return true;
        at = last;
    }
}

bool KyNodeClass::hasTextOrTag_NonWhitespace(const char16_t** list) const
{
    for (size_t i = 0; i < childCount(this); ++i) {
        const KyNodeClass* child = childAt(this, i);
        if (!child) continue;
        if (isElementNode(child)) {
            // With a null list a single element child is enough, even an empty one. With a list,
            // an element that is not in it still has its own contents searched below.
            if (!list || tagInList(child, list)) return true;
            if (child->hasTextOrTag_NonWhitespace(list)) return true;
        } else if (child->hasText_NonWhitespace(WhitespaceServerSideCounts)) {
            return true;
        }
    }
    return false;
}

// Mode 1 answers 1 when a "th" is found below this node outside any "td" met on the way. In other
// modes the answer is 0.
int KyNodeClass::checkNodeContents(int mode) const
{
    if (mode != 1) return 0;
    for (size_t i = 0; i < childCount(this); ++i) {
        const KyNodeClass* child = childAt(this, i);
        if (!isElementNode(child)) continue;
        if (tagIsNoCase(child, u"th")) return 1;
        // Skipping the cell's whole subtree keeps a "th" of a table nested inside a "td" from
        // counting for the outer one. Wrappers such as tbody and tr are entered by the recursion.
        if (tagIsNoCase(child, u"td")) continue;
        if (child->checkNodeContents(1) == 1) return 1;
    }
    return 0;
}

// Judges one child per call, for a loop run by the caller. `result` is written just when the
// answer is settled, so the caller must preset it: true for mode 1, which can but turn it false,
// and false for modes 2 and 3, which can but turn it true. `stop` then tells the loop to end and
// must start as false.
void KyNodeClass::checkChildrenAux(int mode, const KyNodeClass* child, bool& result, bool& stop,
                                   unsigned int options) const
{
    if (!child) return;
    switch (mode) {
    case 1:
        // The test names one kind, so a multi-line text node also turns the result false.
        if (child->kind != KyNodeText) {
            result = false;
            stop = true;
        }
        break;
    case 2:
        if (child->hasText_NonWhitespace(options & 1)) {
            result = true;
            stop = true;
        }
        break;
    case 3:
        if (child->isText_StartsWithNewLine()) {
            result = true;
            stop = true;
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Ancestors

KyNodeClass* KyNodeClass::getLastStillOpenTag(const KyStuff::StringBase& name, unsigned int searchFlags) const
{
    // Bit 0 starts the climb at the parent, which keeps this node from being its own answer. The
    // nearest match wins. The cast is needed because the walk runs on const pointers while the
    // result is not const.
    for (const KyNodeClass* node = (searchFlags & 1) ? parent : this; node; node = node->parent)
        if (tagIsNoCase(node, name)) return const_cast<KyNodeClass*>(node);
    return nullptr;
}

KyNodeClass* KyNodeClass::getLastStillOpenTag(const char16_t** list, unsigned int searchFlags) const
{
    // A null list accepts the nearest element whatever its name.
    for (const KyNodeClass* node = (searchFlags & 1) ? parent : this; node; node = node->parent)
        if (isElementNode(node) && (!list || tagInList(node, list))) return const_cast<KyNodeClass*>(node);
    return nullptr;
}

KyNodeClass* KyNodeClass::getLastStillOpenTag(const char16_t* name, unsigned int searchFlags) const
{
    // The element test matters for a null name: without it a node of another kind, such as the
    // text node the climb started from, would be returned.
    for (const KyNodeClass* node = (searchFlags & 1) ? parent : this; node; node = node->parent)
        if (isElementNode(node) && (!name || tagIsNoCase(node, name))) return const_cast<KyNodeClass*>(node);
    return nullptr;
}

// The climb starts at the parent, so this node's own name does not count.
bool KyNodeClass::hasAncestor(const char16_t* name) const
{
    if (!name || !*name) return false;
    for (const KyNodeClass* node = parent; node; node = node->parent)
        if (tagIsNoCase(node, name)) return true;
    return false;
}

bool KyNodeClass::hasAncestor(const char16_t** list) const
{
    for (const KyNodeClass* node = parent; node; node = node->parent)
        if (tagInList(node, list)) return true;
    return false;
}

// Each condition can be dropped by passing null: no `tags` accepts any element, no `attribute`
// asks for the tag alone, no `values` asks for the attribute's presence. The conditions must hold
// together on one ancestor; one that fails a condition is passed over and the climb goes on.
bool KyNodeClass::hasAncestor_WithAttValue(const char16_t** tags, const char16_t* attribute, const char16_t** values,
                                           unsigned int matchFlags) const
{
    for (const KyNodeClass* node = parent; node; node = node->parent) {
        if (!isElementNode(node)) continue;
        if (tags && !tagInList(node, tags)) continue;
        if (!attribute) return true;
        const KyNodeAttributeStore2* record = node->getAttributeNoCase(attribute, 0);
        if (!record) continue;
        if (!values) return true;
        const StrStore* value = record->getPlainValue();
        if (!value) continue;
        // The value belongs to the tree and must stay as it is, so trimming works on a copy.
        StrStore chopped(*value);
        chopped.chopSpaces(KyStuff::StringBase::ChopBoth);
        // Bit 0 treats the value as a list of words. For " main nav " and the wanted value "nav",
        // the split gives main and nav, and the second matches; without the bit "main nav" is
        // tested as a whole. Trimming first means that " nav " counts as one word and takes the
        // branch below. A value that is split is not also tried whole.
        if ((matchFlags & 1) && chopped.containsSpace_HTML5()) {
            StringArrayStore words;
            words.setArrayFromString_Append(chopped.c_str(), u' ',
                                            StringArrayStore::SplitSkipSeparatorRuns
                                                | StringArrayStore::SplitHtmlWhiteSpace);
            for (size_t i = 0; i < words.size(); ++i) {
                const StrStore* word = words.at(i);
                if (word && word->matchNoCaseEx(values)) return true;
            }
        } else if (chopped.matchNoCaseEx(values)) {
            return true;
        }
    }
    return false;
}

unsigned long long KyNodeClass::getNumAncestorElements(unsigned int countFlags) const
{
    unsigned long long count = 0;
    for (const KyNodeClass* node = parent; node; node = node->parent) {
        // Bit 0 leaves out ancestors flagged as implied, and bit 1 leaves out the topmost node,
        // the one without a parent. With three ancestors, none implied, the count is 3, or 2 with
        // bit 1 set. The kind of the ancestors is not looked at.
        if ((countFlags & 1) && (node->flags & FlagImplied)) continue;
        if ((countFlags & 2) && !node->parent) continue;
        ++count;
    }
    return count;
}

bool KyNodeClass::isInNamespace(const KyStuff::StringBase& prefix) const
{
    // This node's own declarations count, then those of its ancestors. The element test must
    // precede the read of `payload.tag`, which a text node does not have.
    for (const KyNodeClass* node = this; node; node = node->parent)
        if (isElementNode(node) && node->payload.tag->declaresNamespaceAux(prefix)) return true;
    return false;
}

bool KyNodeClass::isInTagBeginsWithNoCase(const char16_t* prefix, unsigned int searchFlags) const
{
    // This node must be an element even when bit 0 is clear and its own name is not tested.
    if (!isElementNode(this) || !prefix || !*prefix) return false;
    const size_t length = KyWide::len(prefix);
    for (const KyNodeClass* node = (searchFlags & 1) ? this : parent; node; node = node->parent) {
        const KyNodeAttributeStore2* tag = tagRecord(node);
        // The length test rules out names shorter than the prefix. With prefix "o:", the names
        // "o:p" and "O:P" both match, while "o" does not.
        if (tag && tag->name.length >= length && KyWide::nicmp(tag->name.c_str(), prefix, length) == 0) return true;
    }
    return false;
}

bool KyNodeClass::isNodeContainedIn(const void* names, unsigned int matchFlags) const
{
    if (!names) return false;
    for (const KyNodeClass* node = parent; node; node = node->parent) {
        const KyNodeAttributeStore2* tag = tagRecord(node);
        if (!tag) continue;
        // `names` carries no type, so bit 0 has to tell the truth about it: set for an array of
        // strings, clear for one string. Bit 1 makes the comparison case-sensitive in both forms.
        if (matchFlags & 1) {
            const auto* const* list = static_cast<const char16_t* const*>(names);
            // The array ends at a null pointer or at an empty string, so entries after an empty
            // string are not read.
            for (size_t i = 0; list[i] && list[i][0]; ++i) {
                const int difference = (matchFlags & 2) ? KyWide::cmp(tag->name.c_str(), list[i])
                                                        : KyWide::icmp(tag->name.c_str(), list[i]);
                if (difference == 0) return true;
            }
        } else {
            const auto* name = static_cast<const char16_t*>(names);
            const int difference =
                (matchFlags & 2) ? KyWide::cmp(tag->name.c_str(), name) : KyWide::icmp(tag->name.c_str(), name);
            if (difference == 0) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Siblings and document order

KyNodeClass* KyNodeClass::getSiblingNodeNext(unsigned int siblingFlags) const
{
    const long long position = positionInParent(this);
    // Past this point the parent and its child array are known to exist. A node without a parent,
    // or one its parent does not hold, has no next sibling.
    if (position < 0) return nullptr;
    for (size_t i = static_cast<size_t>(position) + 1; i < childCount(parent); ++i) {
        KyNodeClass* sibling = childAt(parent, i);
        if (!sibling) return nullptr;
        // Flags 0 returns the very next node whatever its kind. Bits 0 and 1 can be combined: the
        // first sibling that is an element, or text that is more than white space, is then
        // returned. An empty slot ends the search instead of being skipped.
        if (siblingFlags == 0) return sibling;
        if ((siblingFlags & 1) && isElementNode(sibling)) return sibling;
        if ((siblingFlags & 2) && isTextKind(sibling) && sibling->hasText_NonWhitespace(WhitespaceServerSideCounts))
            return sibling;
    }
    return nullptr;
}

KyNodeClass* KyNodeClass::getSiblingNodePrevious(unsigned int siblingFlags) const
{
    const long long position = positionInParent(this);
    // Position 0 is the first child, which has nothing before it; -1 means the node was not found
    // in its parent.
    if (position <= 0) return nullptr;
    if (!(siblingFlags & 1)) return childAt(parent, static_cast<size_t>(position - 1));
    // The counter starts at the node's own position, and the decrement in the condition makes the
    // first sibling visited the one just before it.
    for (size_t i = static_cast<size_t>(position); i-- > 0;) {
        KyNodeClass* sibling = childAt(parent, i);
        if (!sibling) return nullptr;
        if (isElementNode(sibling)) return sibling;
    }
    return nullptr;
}

KyNodeClass* KyNodeClass::getSiblingMatch() const
{
    for (size_t i = 0; i < childCount(parent); ++i) {
        KyNodeClass* sibling = childAt(parent, i);
        // Siblings are compared by content, so this node has to be excluded by address or it would
        // match itself. The first equal one in the array is returned, whether it stands before or
        // after this node.
        if (sibling && sibling != this && *sibling == *this) return sibling;
    }
    return nullptr;
}

// `name` is untyped and the flags say what it points to: an array of strings with bit 0, a string
// object with bit 3, otherwise a plain terminated string. Bit 0 is looked at first. A wrong flag
// makes the cast read the wrong kind of memory. A null name matches any element, while a node
// without a tag record does not match at all.
bool KyNodeClass::getNextMatchingNodeTest(const void* name, unsigned int matchFlags) const
{
    const KyNodeAttributeStore2* tag = tagRecord(this);
    if (!tag) return false;
    if (!name) return true;
    if (matchFlags & 1) return tag->name.matchNoCase(const_cast<const char16_t**>(static_cast<const char16_t* const*>(name)));
    if (matchFlags & 8) return tag->name.matchNoCase(*static_cast<const KyStuff::StringBase*>(name));
    return equalNoCase(tag->name, static_cast<const char16_t*>(name));
}

namespace {

// Holds the arguments of one search so that the recursion passes just the node. It borrows the
// pointers and must not outlive the call that built it.
struct MatchWalk {
    const void* name;
    const void* exclude;
    unsigned int flags;

    bool excluded(const KyNodeClass* node) const
    {
        const KyNodeAttributeStore2* tag = tagRecord(node);
        if (!tag || !exclude) return false;
        // Bit 2 says that `exclude` points to a `StringArrayStore` and not to a plain array of
        // strings. It is independent of bits 0 and 3, which describe `name`.
        if (flags & 4) return static_cast<const StringArrayStore*>(exclude)->isStringInArray(tag->name, 0) != 0;
        return tag->name.matchNoCase(const_cast<const char16_t**>(static_cast<const char16_t* const*>(exclude)));
    }

    // The children of node and their subtrees, in document order.
    KyNodeClass* descend(const KyNodeClass* node) const
    {
        for (size_t i = 0; i < childCount(node); ++i) {
            KyNodeClass* child = childAt(node, i);
            // Skipping the child here also skips everything below it, so a match inside an
            // excluded element is not found by this walk.
            if (!child || excluded(child)) continue;
            if (child->getNextMatchingNodeTest(name, flags)) return child;
            if (KyNodeClass* found = descend(child)) return found;
        }
        return nullptr;
    }

    // Reverse document order below node: each child (last first) before its own children.
    KyNodeClass* descendBackwards(const KyNodeClass* node) const
    {
        // For a(b), c(d) the order is c, d, a, b. Exclusion is not tested here: the reverse search
        // passes null for it.
        for (size_t i = childCount(node); i-- > 0;) {
            KyNodeClass* child = childAt(node, i);
            if (!child) continue;
            if (child->getNextMatchingNodeTest(name, flags)) return child;
            if (KyNodeClass* found = descendBackwards(child)) return found;
        }
        return nullptr;
    }
};

}  // namespace

KyNodeClass* KyNodeClass::getNextMatchingNode(const KyNodeClass* limit, const void* name, const void* exclude,
                                              unsigned int matchFlags) const
{
    const MatchWalk walk{name, exclude, matchFlags};
    // Bit 1 lets the starting node be its own answer. Neither this test nor the descent after it
    // asks whether the starting node is excluded; exclusion applies to the nodes reached from it.
    if ((matchFlags & 2) && getNextMatchingNodeTest(name, matchFlags)) return const_cast<KyNodeClass*>(this);
    if (KyNodeClass* found = walk.descend(this)) return found;
    // The following siblings of this node, then of each ancestor below the limit. An excluded
    // element is skipped wherever the walk meets it, also when it is reached by climbing.
    for (const KyNodeClass* at = this; at && at != limit; at = at->parent) {
        const long long position = positionInParent(at);
        // The root has no position; going on moves to its null parent and ends the loop.
        if (position < 0) continue;
        for (size_t i = static_cast<size_t>(position) + 1; i < childCount(at->parent); ++i) {
            KyNodeClass* sibling = childAt(at->parent, i);
            if (!sibling || walk.excluded(sibling)) continue;
            if (sibling->getNextMatchingNodeTest(name, matchFlags)) return sibling;
            if (KyNodeClass* found = walk.descend(sibling)) return found;
        }
    }
    return nullptr;
}

KyNodeClass* KyNodeClass::getNextMatchingNodeReverse(const void* name, const KyNodeClass* limit,
                                                     unsigned int matchFlags) const
{
    const MatchWalk walk{name, nullptr, matchFlags};
    if ((matchFlags & 2) && getNextMatchingNodeTest(name, matchFlags)) return const_cast<KyNodeClass*>(this);
    // The starting node's own contents are searched before its earlier siblings, so a match below
    // it wins over one in front of it.
    if (KyNodeClass* found = walk.descendBackwards(this)) return found;
    // When the start is the limit, its subtree was the whole range.
    if (this == limit) return nullptr;
    for (const KyNodeClass* at = this; at && at->parent; at = at->parent) {
        const long long position = positionInParent(at);
        // Both -1 and 0 become 0 here, so a node without earlier siblings goes straight on to the
        // climb.
        for (size_t i = position > 0 ? static_cast<size_t>(position) : 0; i-- > 0;) {
            KyNodeClass* sibling = childAt(at->parent, i);
            if (!sibling) continue;
            if (sibling->getNextMatchingNodeTest(name, matchFlags)) return sibling;
            if (KyNodeClass* found = walk.descendBackwards(sibling)) return found;
        }
        // Checked after the siblings under that parent, so the limit's children are covered while
        // the limit's own siblings are not. The parents passed on the way up are not tested
        // themselves.
        if (at->parent == limit) return nullptr;
    }
    return nullptr;
}

KyNodeClass* KyNodeClass::getLastTag(const KyStuff::StringBase& name, unsigned int searchFlags) const
{
    // Bit 3, which rejects implied elements, is kept for the recursion. Bit 0 is dropped, so that
    // the nested call does enter the children of its node.
    const unsigned int below = (searchFlags & 8) | 2 | 4;   // a subtree alone: no siblings, no ancestors
    for (const KyNodeClass* node = this; node; node = node->parent) {
        if (!(searchFlags & 1)) {
            // Children are searched from the last to the first and before the node itself, so the
            // match that starts latest in the document is found first.
            for (size_t i = childCount(node); i-- > 0;) {
                const KyNodeClass* child = childAt(node, i);
                if (!isElementNode(child)) continue;
                if (KyNodeClass* found = child->getLastTag(name, below)) return found;
            }
        }
        if (tagIsNoCase(node, name) && !((searchFlags & 8) && (node->flags & FlagImplied)))
            return const_cast<KyNodeClass*>(node);
        if (!(searchFlags & 2)) {
            // The sibling is searched with `below`, so the nested call covers its subtree and does
            // not climb back to the parent, which this loop does itself.
            if (const KyNodeClass* previous = node->getSiblingNodePrevious(FindElement))
                if (KyNodeClass* found = previous->getLastTag(name, below)) return found;
        }
        if (searchFlags & 4) return nullptr;
        // From the parent upward the children must be skipped: otherwise the search would go back
        // into the subtree it just left and into nodes that follow the starting one.
        searchFlags |= 1;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Text predicates

bool KyNodeClass::hasText_NonWhitespace(unsigned int options) const
{
    // This comes before the kind and comment tests, so with bit 0 a server-side node counts as
    // text even when it is empty or a comment.
    if ((options & 1) && (flags & FlagServerSide)) return true;
    if (kind == KyNodeElement) {
        for (size_t i = 0; i < childCount(this); ++i) {
            const KyNodeClass* child = childAt(this, i);
            // One child with text is enough, and the options go down with the recursion, so
            // server-side nodes at any depth are judged alike.
            if (child && child->hasText_NonWhitespace(options)) return true;
        }
        return false;
    }
    if (isTextKind(this) && (flags & FlagComment)) return false;
    // `kind` decides whether the payload is read as lines or as a single string. A missing payload
    // counts as no text.
    if (kind == KyNodeMultiLineText) return payload.fileStore && payload.fileStore->containsNonWhitespace_HTML5();
    if (kind == KyNodeText) return payload.text && !isHtmlSpaceOnly(payload.text->c_str(), payload.text->length);
    return false;
}

bool KyNodeClass::isText_StartsWithNewLine() const
{
    if (kind == KyNodeMultiLineText) {
        const FileStore* store = payload.fileStore;
        if (!store || store->lines.size() == 0) return false;
        const StrStore* first = store->lines.at(0);
        // An empty or missing first line means that the text breaks right at its start.
        return !first || first->length == 0;
    }
    if (kind == KyNodeText) {
        const StrStoreEx* text = payload.text;
        // A line break at the start can be stored here as one space, so the text alone does not
        // show it. Without location data there is nothing to tell it from a real space, and the
        // answer is false.
        if (!text || text->length == 0 || text->buffer[0] != u' ' || !text->hasLocationData()) return false;
        SpecificLocation at0, at1;
        text->getLocation(at0, static_cast<size_t>(0), StrStoreEx::LocationOnly);
        text->getLocation(at1, static_cast<size_t>(1), StrStoreEx::LocationOnly);
        return at0.line >= 0 && at1.line >= 0 && at0.line < at1.line;
    }
    return false;
}

bool KyNodeClass::isText_OnlyWhitespace() const
{
    if (kind == KyNodeText) {
        const StrStoreEx* text = payload.text;
        // Empty text is not "only whitespace" here, so an empty text node gets false both from
        // this method and from `hasText_NonWhitespace`. Do not treat one as the negation of the
        // other.
        if (!text || text->length == 0) return false;
        for (size_t i = 0; i < text->length; ++i)
            if (!KyWide::isSpace(text->buffer[i])) return false;
        return true;
    }
    if (kind == KyNodeMultiLineText) return payload.fileStore && payload.fileStore->containsOnlyWhitespace();
    return false;
}

bool KyNodeClass::evaluatesToText(const char16_t* text, unsigned int testFlags)
{
    if (!text) return false;
    // Bit 1 is tested first and returns, so bit 0 has no effect beside it. The text is expected
    // without its angle brackets, as in "% x %". The minimum length of 2 keeps a lone "%" from
    // serving as both the opening and the closing sign.
    if (testFlags & 2) {
        const size_t length = KyWide::len(text);
        return length >= 2 && text[0] == u'%' && text[length - 1] == u'%';
    }
    if (testFlags & 1) return KyWide::ncmp(text, u"!--#", 4) == 0;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Text content and location

namespace {

// Empty text gives true, which `getTextContent` relies on when nothing has been gathered yet.
bool isOnlyWhitespace(const StrStore& text)
{
    for (size_t i = 0; i < text.length; ++i)
        if (!KyWide::isSpace(text.buffer[i])) return false;
    return true;
}

// Appends text[first, last] (inclusive) to out, with its locations when it has them.
void appendRange(StrStoreEx& out, const StrStoreEx& text, size_t first, size_t last)
{
    // Both ends are inclusive, so first 3 and last 5 copy three characters. The first test also
    // keeps `last - first + 1` below from wrapping around.
    if (first > last || last >= text.length) return;
    StrStoreEx piece;
    if (text.hasLocationData())
        text.getStringWithLoc(piece, text.buffer + first, text.buffer + last, 0);
    else
        piece.setStringAndStringLength(text.buffer + first, static_cast<long long>(last - first + 1));
    out << piece;
}

}  // namespace

// The return value does not report success. It is true for a node without children; with bit 3 it
// says whether the contents begin with a comment; after a full walk it is false. The text goes to
// `out`, which may be null when just the answer or `state` is wanted.
bool KyNodeClass::getTextContent(StrStoreEx* out, unsigned int contentFlags, unsigned int* state) const
{
    if (state) *state = 0;
    // Bit 4 means append. The recursion sets it so that a nested element adds to the text gathered
    // so far instead of clearing it.
    if (out && !(contentFlags & 0x10)) out->reset(false);
    if (childCount(this) == 0) return true;

    for (size_t i = 0; i < childCount(this); ++i) {
        const KyNodeClass* child = childAt(this, i);
        // Other walks in this class skip an empty child slot; here it is an error and throws,
        // possibly after part of the text was written.
        if (!child) throw Exception(u"KyNodeClass::getTextContent(): node is nullptr");

        if (child->kind == KyNodeElement) {
            // The nested result is dropped and no `state` is passed, so the return value and
            // `state` depend on direct children.
            child->getTextContent(out, contentFlags | 0x10, nullptr);
            continue;
        }
        // Stands before the test of bit 0, so the placeholder is written even when plain text is
        // not asked for.
        if ((contentFlags & 0x20) && (child->flags & FlagServerSide)) {
            if (out) *out << u"{text}";
            continue;
        }

        const bool comment = (child->flags & FlagComment) != 0;
        const bool rawText = (child->flags & FlagRawText) != 0;
        // Without bit 0 no child gets past this point. Bit 2 takes comments out again, also those
        // stored in a text node.
        const bool counted = (contentFlags & 1)
                             && (isTextKind(child) || rawText || comment || (child->flags & FlagCData))
                             && !((contentFlags & 4) && comment);
        if (!counted) continue;

        // Bit 3 asks a question and gathers no text from these children. The first counted child
        // that is not blank decides: a flagged comment gives true, text gives true if it starts
        // with "!--". Blank ones are passed over.
        if (contentFlags & 8) {
            if (comment) return true;
            if (!rawText && !isTextKind(child)) return false;
            StrStore text;
            child->getNodeText_NoLoc(text);
            text.chopSpaces(KyStuff::StringBase::ChopBoth);
            if (text.length == 0) continue;
            return KyWide::ncmp(text.c_str(), u"!--", 3) == 0;
        }

        StrStoreEx text;
        child->getNodeText_WithLoc(text);
        if ((contentFlags & 2) && (comment || rawText)) {
            size_t start = 0;
            while (start < text.length && KyWide::isSpace(text.buffer[start])) ++start;
            // The length test comes first so that the comparison stays within the text. `start`
            // cannot exceed the length, so the subtraction does not wrap.
            if (text.length - start >= 3 && KyWide::ncmp(text.buffer + start, u"!--", 3) == 0) {
                // 1 means that nothing but white space was gathered before this comment, 2 that
                // real text came first. Once set it stays, so it describes the first comment
                // stripped. Text already in `out` before an appending call counts as coming first.
                if (state && !(*state & 3)) *state = (!out || isOnlyWhitespace(*out)) ? 1 : 2;
                size_t end = text.length;
                while (end > start + 3 && KyWide::isSpace(text.buffer[end - 1])) --end;
                // For "!--abc--", `end` goes from 8 to 6 and characters 3 to 5, "abc", are
                // appended. The minimum of 5 keeps the opening dashes from being taken for the
                // closing ones: "!--" has length 3 and is left alone, while "!----" shrinks to 3
                // and adds nothing.
                if (end >= start + 5 && text.buffer[end - 1] == u'-' && text.buffer[end - 2] == u'-') end -= 2;
                if (out && end > start + 3) appendRange(*out, text, start + 3, end - 1);
                continue;
            }
        }
        // Comments and raw text without the "!--" opening also arrive here and are appended whole.
        if (out) *out << text;
    }
    return false;
}

void KyNodeClass::getLocation(SpecificLocation& out) const
{
    // The early returns below rely on this: when no location is known, the caller gets a reset one
    // and not its old contents.
    out.reset();
    if (kind == KyNodeElement) {
        const KyNodeAttributeStore2* tag = tagRecord(this);
        if (tag && tag->location.line >= 0) out = tag->location;
        return;
    }
    if (!isTextKind(this)) return;
    StrStoreEx text;
    getNodeText_WithLoc(text);
    if (!text.hasLocationData()) return;
    // Text with visible content is located with the option that skips leading white space. Blank
    // text has no such character to find and is handled below from its first character.
    if (!isOnlyWhitespace(text)) {
        text.getLocation(out, static_cast<size_t>(0), StrStoreEx::SkipWhitespace);
        return;
    }
    if (text.locations && text.length != 0) {
        text.getLocation(out, static_cast<size_t>(0), StrStoreEx::LengthToLineEndTrimmed);
    } else if (text.hasStartLocation()) {
        out = text.startLocation;
        // The copied start location may lack a length, so the text's own is filled in: three
        // blanks give 3, empty text gives -1. This must follow the copy, which would overwrite it.
        if (out.offsetOrLength <= 0) out.offsetOrLength = text.length != 0 ? static_cast<int64_t>(text.length) : -1;
    }
}
