/*
 * Builds, copies, compares and frees the nodes of an XML tree. The kind of a node selects which
 * payload pointer is live, so each change of kind first frees the payload under the old kind.
 * Adding a first attribute record turns a node into an element, and that record becomes its tag
 * name; later ones are its real attributes, and xmlns ones also get a namespace record pointing
 * back at them. Children hang in an owning array, while their parent link and index are set on
 * appending and kept up on deletion. New objects stay in a unique_ptr until their owner has them,
 * so an exception on the way leaks nothing.
 */
#include "KyNodeClass.h"

#include <memory>

#include "FileStore.h"
#include "KyWide.h"

namespace {

bool equalTexts(const KyStuff::StringBase& a, const KyStuff::StringBase& b)
{
    return a.length == b.length && KyWide::cmp(a.c_str(), b.c_str()) == 0;
}

// A null b equals nothing, not even an empty text.
bool equalTexts(const KyStuff::StringBase& a, const char16_t* b)
{
    return b && a.length == KyWide::len(b) && KyWide::cmp(a.c_str(), b) == 0;
}

// Where a located name begins: its first character's location, else its start location (an
// offset of 0 or less then holds the name's length), else none.
SpecificLocation locationOfName(const StrStoreEx& name)
{
    SpecificLocation loc;
    if (name.locations && name.length != 0) {
        name.getLocation(loc, static_cast<size_t>(0), StrStoreEx::LocationOnly);
    } else if (name.hasStartLocation()) {
        loc = name.startLocation;
        // An offset of 0 with a name of 4 characters becomes 4; with an empty name it becomes -1.
        if (loc.offsetOrLength <= 0) loc.offsetOrLength = name.length != 0 ? static_cast<int64_t>(name.length) : -1;
    }
    return loc;
}

// The element test comes first because payload is a union: tag may be read only when the node is
// an element.
bool isTagNamed(const KyNodeClass* node, const char16_t* name)
{
    return node && node->isElement && node->payload.tag && node->payload.tag->tagName
        && equalTexts(node->payload.tag->tagName->name, name);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// KyNodeAttributeStore2

KyNodeAttributeStore2::KyNodeAttributeStore2(const KyNodeAttributeStore2& other)
    : name(other.name), rawIsPlain(other.rawIsPlain), flags(other.flags), location(other.location)
{
    // The destructor does not run for a half-built object, so the first copy is held by a
    // unique_ptr while the second allocation can still throw.
    std::unique_ptr<StrStore> plain(other.plainValue ? new StrStore(*other.plainValue) : nullptr);
    rawValue = other.rawValue ? new StrStoreEx(*other.rawValue) : nullptr;
    plainValue = plain.release();
}

KyNodeAttributeStore2::~KyNodeAttributeStore2()
{
    delete plainValue;
    delete rawValue;
}

// The flag has to go along with the raw value. Left set, it would make getPlainValue return the
// null rawValue even after a new plainValue is stored.
void KyNodeAttributeStore2::dropValues()
{
    delete plainValue;
    plainValue = nullptr;
    delete rawValue;
    rawValue = nullptr;
    rawIsPlain = false;
}

// Tries the cheapest source first: a raw value known to need no decoding, then the cached text,
// then decoding. Either way the result belongs to this record and ends with dropValues or the
// record itself, so callers must not delete or keep it beyond that.
const StrStore* KyNodeAttributeStore2::getPlainValue() const
{
    if (rawIsPlain) return rawValue;
    if (plainValue) return plainValue;
    if (!rawValue) return nullptr;
    if (rawValue->containsChar(u'&')) {
        auto decoded = std::make_unique<StrStore>(static_cast<const KyStuff::StringBase&>(*rawValue));
        decoded->replaceCharacterReferences(0);
        plainValue = decoded.release();
        return plainValue;
    }
    // Without "&" there is nothing to decode, so the raw text is shared instead of copied and the
    // flag spares the next call the scan.
    rawIsPlain = true;
    return rawValue;
}

// Values are compared decoded, so two spellings of one value are equal. A missing value differs
// from an empty one, and location and flags do not count.
bool KyNodeAttributeStore2::operator==(const KyNodeAttributeStore2& other) const
{
    if (!equalTexts(name, other.name)) return false;
    const StrStore* mine = getPlainValue();
    const StrStore* theirs = other.getPlainValue();
    if (!mine || !theirs) return !mine && !theirs;
    return equalTexts(*mine, *theirs);
}

// False for a missing, empty or all-white-space value. The test runs on the decoded text, so a
// reference counts as the character it stands for.
bool KyNodeAttributeStore2::isAttValueNotEmpty() const
{
    const StrStore* value = getPlainValue();
    if (!value) return false;
    for (size_t i = 0; i < value->length; ++i)
        if (!KyWide::isSpace(value->buffer[i])) return true;
    return false;
}

// Decodes afresh into out and leaves the record's cache alone. It does not look at plainValue, so
// a value that was set as text gives an empty result here; getPlainValue covers both.
void KyNodeAttributeStore2::getAttValueAux(StrStore& out) const
{
    if (!rawValue) {
        out.reset();
        return;
    }
    out = static_cast<const KyStuff::StringBase&>(*rawValue);
    if (out.containsChar(u'&')) out.replaceCharacterReferences(0);
}

// ---------------------------------------------------------------------------------------------
// KyNodeStuff_Tag

KyNodeClass::KyNodeStuff_Tag::~KyNodeStuff_Tag()
{
    delete namespaces;   // before the records they point at
    delete attributes;
    delete endTagLocation;
}

// Looks at the declarations of this element only, not at its ancestors. An empty prefix asks for
// the default namespace, which is stored with an empty prefix.
bool KyNodeClass::KyNodeStuff_Tag::declaresNamespaceAux(const KyStuff::StringBase& prefix) const
{
    if (!namespaces) return false;
    for (size_t i = 0; i < namespaces->inarray; ++i) {
        const KyNodeNamespace* ns = namespaces->at_Fast(i);
        if (ns && equalTexts(ns->prefix, prefix)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

KyNodeClass::KyNodeClass(const KyNodeClass& other)
{
    *this = other;
}

// The child array owns its nodes, so deleting it runs this destructor down the whole subtree.
KyNodeClass::~KyNodeClass()
{
    delete children;
    delete errors;
    reset_UnionStuff();
}

// Overwrites the pointers without freeing them. Call it only when children, errors and payload are
// already released, as reset does.
void KyNodeClass::reset_ForConstructor()
{
    isElement = false;
    kind = KyNodeEmpty;
    index = -1;
    flags = 0;
    children = nullptr;
    parent = nullptr;
    payload.none = nullptr;
    errors = nullptr;
}

void KyNodeClass::reset(unsigned int resetFlags)
{
    // A flag word with neither bit, such as 1, does nothing at all, while 0 means the payload
    // reset. That reset keeps parent and index, so the node can stay where it is in its tree.
    if (resetFlags == 0) resetFlags = ResetPayload;
    if (!(resetFlags & (ResetPayload | ResetToConstructed))) return;
    // Must run before kind is cleared, since kind tells it which type to delete.
    reset_UnionStuff();
    kind = KyNodeEmpty;
    isElement = false;
    flags = 0;
    delete children;
    children = nullptr;
    delete errors;
    errors = nullptr;
    if (resetFlags & ResetToConstructed) reset_ForConstructor();
}

// Leaves kind as it is. The null pointer afterwards makes a second call harmless, and other code
// reads it as a payload without content.
void KyNodeClass::reset_UnionStuff()
{
    switch (kind) {
    case KyNodeText:
        delete payload.text;
        break;
    case KyNodeMultiLineText:
        delete payload.fileStore;
        break;
    case KyNodeElement:
        delete payload.tag;
        break;
    default:
        break;
    }
    payload.none = nullptr;
}

// Children, flags, errors and the parent link survive the change. An element gets its empty tag
// payload at once, whereas the text kinds start with a null pointer that the caller fills.
void KyNodeClass::setNodeTypeAux(KyNodeType newKind)
{
    reset_UnionStuff();
    kind = newKind;
    isElement = newKind == KyNodeElement;
    if (newKind == KyNodeElement) payload.tag = new KyNodeStuff_Tag();
}

KyNodeClass& KyNodeClass::operator=(const KyNodeClass& other)
{
    if (&other == this) return *this;
    reset(ResetToConstructed);  // detached: no parent, index -1
    if (other.children) {
        for (size_t i = 0; i < other.children->inarray; ++i) {
            const KyNodeClass* child = other.children->at_Fast(i);
            // The copy constructor comes back here for each child, so the subtree is copied
            // recursively. appendChild gives every copy its new parent and index, and null slots
            // are left out, so later positions can move up.
            if (child) appendChild(new KyNodeClass(*child));
        }
    }
    if (other.errors) errors = new ErrorStore2(*other.errors);
    flags = other.flags;
    // Creates the tag payload that the element case below fills in.
    setNodeTypeAux(other.kind);
    switch (kind) {
    case KyNodeText:
        if (other.payload.text) payload.text = new StrStoreEx(*other.payload.text);
        break;
    case KyNodeMultiLineText:
        if (other.payload.fileStore) payload.fileStore = new FileStore(*other.payload.fileStore);
        break;
    case KyNodeElement:
        if (other.payload.tag && other.payload.tag->attributes) {
            const auto* source = other.payload.tag->attributes;
            auto* copy = new PointerArrayManagerT<KyNodeAttributeStore2>(true);
            payload.tag->attributes = copy;
            for (size_t i = 0; i < source->inarray; ++i) {
                const KyNodeAttributeStore2* record = source->at_Fast(i);
                if (record) copy->add(new KyNodeAttributeStore2(*record));
            }
            // Must point into the copied array; the source's pointer would dangle once the source
            // is gone.
            payload.tag->tagName = copy->at(0);
        }
        break;
    default:
        break;
    }
    return *this;
}

// Compares this node's own content only: children, flags, errors and locations are not looked at.
// Two nodes of kind KyNodeEmpty are equal.
bool KyNodeClass::operator==(const KyNodeClass& other) const
{
    if (&other == this) return true;
    if (kind != other.kind) return false;
    switch (kind) {
    case KyNodeText: {
        // A text node without text compares as the empty text.
        static const StrStore empty(0, 0, 0);
        const StrStore& a = payload.text ? *payload.text : empty;
        const StrStore& b = other.payload.text ? *other.payload.text : empty;
        return equalTexts(a, b);
    }
    case KyNodeMultiLineText: {
        const FileStore* a = payload.fileStore;
        const FileStore* b = other.payload.fileStore;
        if (a && b) return *a == *b;
        if (!a && !b) return true;
        // One side has no store: they are equal when the other store has no lines.
        return (a ? a : b)->getLineCount() == 0;
    }
    case KyNodeElement: {
        const KyNodeStuff_Tag* a = payload.tag;
        const KyNodeStuff_Tag* b = other.payload.tag;
        const size_t countA = a ? a->attributeCount() : 0;
        const size_t countB = b ? b->attributeCount() : 0;
        if (countA != countB) return false;
        const KyNodeAttributeStore2* nameA = a ? a->tagName : nullptr;
        const KyNodeAttributeStore2* nameB = b ? b->tagName : nullptr;
        if (!nameA || !nameB) {
            if (nameA || nameB) return false;
        } else if (!equalTexts(nameA->name, nameB->name)) {
            return false;
        }
        // Slot 0 was compared above by name. The others are searched for in the whole of the other
        // list, so the order of attributes does not matter.
        for (size_t i = 1; i < countA; ++i) {
            const KyNodeAttributeStore2* mine = a->attributes->at_Fast(i);
            if (!mine) continue;
            bool found = false;
            for (size_t j = 1; j < countB && !found; ++j) {
                const KyNodeAttributeStore2* theirs = b->attributes->at_Fast(j);
                found = theirs && *mine == *theirs;
            }
            if (!found) return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// Covers the whole subtree, children before the node itself, and passes over null slots and null
// payloads.
void KyNodeClass::shrink_to_fit()
{
    if (children) {
        for (size_t i = 0; i < children->inarray; ++i)
            if (KyNodeClass* child = children->at_Fast(i)) child->shrink_to_fit();
        children->shrinkArrayLength();
    }
    if (errors && errors->text) errors->text->shrink_to_fit2();
    switch (kind) {
    case KyNodeText:
        if (payload.text) payload.text->shrink_to_fit();
        break;
    case KyNodeMultiLineText:
        if (payload.fileStore) payload.fileStore->shrink_to_fit();
        break;
    case KyNodeElement:
        if (payload.tag && payload.tag->attributes) {
            auto* attributes = payload.tag->attributes;
            for (size_t i = 0; i < attributes->inarray; ++i) {
                KyNodeAttributeStore2* record = attributes->at_Fast(i);
                if (!record) continue;
                record->name.shrink_to_fit2();
                if (record->plainValue) record->plainValue->shrink_to_fit2();
                if (record->rawValue) record->rawValue->shrink_to_fit();
            }
            attributes->shrinkArrayLength();
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Attributes and namespaces

void KyNodeClass::addAttribute(KyNodeAttributeStore2* record)
{
    if (!record) return;
    // The record belongs to this method from the call on, even when it is refused. A caller must
    // not touch it afterwards, as a nameless one is already deleted.
    if (record->name.length == 0) {
        delete record;
        return;
    }
    std::unique_ptr<KyNodeAttributeStore2> owned(record);
    // Any other kind of node becomes an element here and loses its text payload.
    if (!isElement || kind != KyNodeElement || !payload.tag) setNodeTypeAux(KyNodeElement);
    KyNodeStuff_Tag* tag = payload.tag;
    if (!tag->attributes) tag->attributes = new PointerArrayManagerT<KyNodeAttributeStore2>(true);
    tag->attributes->add(owned.get());
    owned.release();
    // For an element "a" with "href", the first call puts "a" in slot 0 as the tag name and the
    // second puts "href" in slot 1. That is why attribute loops start at 1.
    if (tag->attributes->inarray == 1) tag->tagName = record;
    const char16_t* name = record->name.c_str();
    // Comes after the record is in the array, because the namespace record keeps a pointer to it.
    if (name[0] == u'x' && record->name.length >= 5 && KyWide::nicmp(name, u"xmlns", 5) == 0) addNamespace(*record);
}

void KyNodeClass::addAttribute_NotRaw(const char16_t* name, const char16_t* value)
{
    auto record = std::make_unique<KyNodeAttributeStore2>();
    // A null name becomes the empty one, for which addAttribute drops the record, so nothing is
    // added.
    record->name.setString(name ? name : u"");
    // Stored as plain text, so an "&" in value stays as it is and is not decoded later. A null
    // value leaves the attribute without one.
    if (value) record->plainValue = new StrStore(value);
    addAttribute(record.release());
}

void KyNodeClass::addAttribute_NotRaw(const char16_t* name, const KyStuff::StringBase& value)
{
    auto record = std::make_unique<KyNodeAttributeStore2>();
    record->name.setString(name ? name : u"");
    record->plainValue = new StrStore(value);
    addAttribute(record.release());
}

void KyNodeClass::addAttribute_NotRaw(const char16_t* name, const StrStoreEx& value)
{
    // The cast selects the StringBase overload; without it this method would call itself without
    // end.
    addAttribute_NotRaw(name, static_cast<const KyStuff::StringBase&>(value));
}

void KyNodeClass::addAttribute_WithIntValue(const char16_t* name, long long value)
{
    auto record = std::make_unique<KyNodeAttributeStore2>();
    record->name.setString(name ? name : u"");
    // A number contains no "&", so the raw text will also serve as the plain value without
    // decoding.
    record->rawValue = new StrStoreEx(KyWide::format(u"%I64d", value).c_str());
    addAttribute(record.release());
}

void KyNodeClass::addAttribute_Raw(const KyStuff::StringBase& name, const KyStuff::StringBase& value)
{
    auto record = std::make_unique<KyNodeAttributeStore2>();
    record->name = name;
    // References in value stay undecoded until getPlainValue is first asked for them.
    record->rawValue = new StrStoreEx();
    record->rawValue->setStringAndStringLength(value.c_str(), static_cast<long long>(value.length));
    addAttribute(record.release());
}

void KyNodeClass::addAttribute_Raw(const StrStoreEx& name, const StrStoreEx& value)
{
    auto record = std::make_unique<KyNodeAttributeStore2>();
    record->name = static_cast<const KyStuff::StringBase&>(name);
    record->location = locationOfName(name);
    record->rawValue = new StrStoreEx(value);
    addAttribute(record.release());
}

void KyNodeClass::setAttributeValue_NotRaw(const char16_t* name, const char16_t* value, unsigned int setFlags)
{
    if (isElement && payload.tag && payload.tag->attributes && name) {
        auto* attributes = payload.tag->attributes;
        // Starts behind the tag name, so an element cannot be renamed by this. Only the first
        // attribute of that name is changed.
        for (size_t i = 1; i < attributes->inarray; ++i) {
            KyNodeAttributeStore2* record = attributes->at_Fast(i);
            if (!record || !equalTexts(record->name, name)) continue;
            // Both old values must go, or a raw value already marked as plain would hide the new
            // text.
            record->dropValues();
            // A null value empties an existing attribute, whereas an attribute added below with
            // null has no value at all.
            record->plainValue = new StrStore(value ? value : u"");
            return;
        }
    }
    if (setFlags & 1) addAttribute_NotRaw(name, value);
}

bool KyNodeClass::removeAttributeCase(const char16_t* name)
{
    if (!isElement || !payload.tag || !payload.tag->attributes || !name) return false;
    auto* attributes = payload.tag->attributes;
    bool removed = false;
    // Runs from the end so that a removal shifts only slots already visited. With 4 slots it
    // visits 3, 2 and 1 and stops before the tag name.
    for (size_t i = attributes->inarray; i > 1; --i) {
        KyNodeAttributeStore2* record = attributes->at_Fast(i - 1);
        // The removal stands left of || so that it is carried out for each match, not just the
        // first.
        if (record && equalTexts(record->name, name)) removed = attributes->removePointerAtIndex(i - 1) || removed;
    }
    return removed;
}

// "xmlns" declares the default namespace and "xmlns:a" the prefix "a" (7 characters less 6 leaves
// 1). "xmlns:" without a prefix and names such as "xmlnsx" declare nothing.
void KyNodeClass::addNamespace(const KyNodeAttributeStore2& record)
{
    if (!isElement || !payload.tag) return;
    const char16_t* name = record.name.c_str();
    if (record.name.length < 5 || KyWide::nicmp(name, u"xmlns", 5) != 0) return;
    auto ns = std::make_unique<KyNodeNamespace>();
    if (record.name.length == 5) {
        // default namespace: empty prefix
    } else if (name[5] == u':' && record.name.length > 6) {
        ns->prefix.setStringAndStringLength(name + 6, static_cast<long long>(record.name.length - 6));
    } else {
        return;
    }
    // Not owned, so the record has to be one held in this element's attribute array. The tag
    // destructor deletes the namespace records first for the same reason.
    ns->attribute = const_cast<KyNodeAttributeStore2*>(&record);
    if (const StrStore* value = record.getPlainValue())
        ns->namespaceName.setStringAndStringLength(value->c_str(), static_cast<long long>(value->length));
    KyNodeStuff_Tag* tag = payload.tag;
    if (!tag->namespaces) tag->namespaces = new PointerArrayManagerT<KyNodeNamespace>(true);
    tag->namespaces->add(ns.get());
    ns.release();
}

// ---------------------------------------------------------------------------------------------
// Children

void KyNodeClass::appendChild(KyNodeClass* child)
{
    // Takes over child, which must not be null, and deletes it if growing the array throws.
    std::unique_ptr<KyNodeClass> owned(child);
    if (!children) children = new PointerArrayManagerT<KyNodeClass>(true);
    children->add(child);
    owned.release();
    child->parent = this;
    // Counted after the add: the third child gets 3 - 1 = 2.
    child->index = static_cast<int32_t>(children->inarray - 1);
}

// The stored index is only a hint. It is believed when the array holds the child at that place;
// otherwise a scan finds the child and corrects its index. -1 means that it is not a child of this
// node.
long long KyNodeClass::findChildPosition(KyNodeClass* child)
{
    if (!children || !child) return -1;
    if (child->index >= 0 && children->at(child->index) == child) return child->index;
    for (size_t i = 0; i < children->inarray; ++i) {
        if (children->at_Fast(i) == child) {
            child->index = static_cast<int32_t>(i);
            return static_cast<long long>(i);
        }
    }
    return -1;
}

KyNodeClass* KyNodeClass::addChildNode(const char16_t* name, unsigned int addFlags)
{
    // Reuse needs both the flag and a name, compares case exactly and looks at direct children
    // only.
    if (name && (addFlags & 1) && children) {
        for (size_t i = 0; i < children->inarray; ++i) {
            KyNodeClass* child = children->at_Fast(i);
            if (isTagNamed(child, name)) return child;
        }
    }
    auto node = std::make_unique<KyNodeClass>();
    if (name) {
        auto record = std::make_unique<KyNodeAttributeStore2>();
        record->name.setString(name);
        record->flags = KyNodeAttributeStore2::FlagNameOnly;
        // This makes the node an element. With a null or empty name no record is stored, and the
        // new child stays of kind KyNodeEmpty.
        node->addAttribute(record.release());
    }
    // Released first because appendChild takes ownership at once; two owners would delete the node
    // twice if it threw.
    KyNodeClass* result = node.release();
    appendChild(result);
    return result;
}

KyNodeClass* KyNodeClass::addChildNodeCopy(const KyNodeClass& source)
{
    // The copy is complete before the child list changes, so source may be this node or one of its
    // ancestors.
    auto node = std::make_unique<KyNodeClass>(source);
    KyNodeClass* result = node.release();
    appendChild(result);
    return result;
}

KyNodeClass* KyNodeClass::addChildNode(const StrStoreEx& name)
{
    auto node = std::make_unique<KyNodeClass>();
    auto record = std::make_unique<KyNodeAttributeStore2>();
    record->name = static_cast<const KyStuff::StringBase&>(name);
    record->flags = KyNodeAttributeStore2::FlagNameOnly;
    // Unlike the overload for plain names, this one remembers where the name stood in the source.
    record->location = locationOfName(name);
    node->addAttribute(record.release());
    KyNodeClass* result = node.release();
    appendChild(result);
    return result;
}

// Deletes the child with its subtree, so pointers into it end here. A node that is not a child of
// this one is ignored.
void KyNodeClass::deleteChildNode(KyNodeClass* child)
{
    const long long position = findChildPosition(child);
    if (position < 0 || static_cast<size_t>(position) >= children->inarray) return;
    children->removePointerAtIndex(static_cast<size_t>(position));
    // Keeps the later indexes in step: after child 1 of 4 is removed, 2 and 3 become 1 and 2. An
    // unknown -1 stays as it is.
    for (size_t i = static_cast<size_t>(position); i < children->inarray; ++i) {
        KyNodeClass* next = children->at_Fast(i);
        if (next && next->index >= 0) --next->index;
    }
}

// A node without a parent is left alone, since no child array owns it.
void KyNodeClass::deleteNode(KyNodeClass* node, unsigned int deleteFlags)
{
    if (!node || !node->parent) return;
    // The count includes the tag name, so more than 2 means at least two real attributes.
    if ((deleteFlags & 1) && node->isElement && node->payload.tag && node->payload.tag->attributeCount() > 2) return;
    node->parent->deleteChildNode(node);
}

void KyNodeClass::deleteChildNodesWithTagName(const char16_t* name)
{
    if (!name) return;
    // Searches again from the start after each deletion, because the array has shifted. Deeper
    // descendants are not searched.
    for (;;) {
        KyNodeClass* found = nullptr;
        if (children) {
            for (size_t i = 0; i < children->inarray && !found; ++i)
                if (isTagNamed(children->at_Fast(i), name)) found = children->at_Fast(i);
        }
        if (!found) return;
        deleteChildNode(found);
    }
}

// ---------------------------------------------------------------------------------------------
// Text payload

void KyNodeClass::setTextContent(const StrStoreEx* content, unsigned int options)
{
    // Copied before the old payload is freed, so content may be this node's own text. Null gives
    // an empty text, not a missing one.
    auto copy = std::make_unique<StrStoreEx>();
    if (content) *copy = *content;
    if (kind != KyNodeText) setNodeTypeAux(KyNodeText);
    delete payload.text;
    payload.text = copy.release();

    // Flags are only ever added here; bits from an earlier call stay set until a reset.
    if (options & 0x20) flags |= FlagServerSide;
    if (options & 1) {
        flags |= FlagComment;
        if (options & 2) flags |= FlagDeclaration;
        // A declaration whose text begins with "!--#" counts as server-side even without option
        // 0x20. Option 2 has no effect without option 1.
        const bool serverSide = (options & 0x20)
            || ((options & 2) && KyWide::ncmp(payload.text->c_str(), u"!--#", 4) == 0);
        if (serverSide) flags |= FlagServerSide;
    }
    if (options & 4) flags |= FlagRawText;
    if (options & 8) {
        flags |= FlagCData;
        if (options & 0x10) flags |= FlagBracketed;
    }
}

void KyNodeClass::setFileStoreContents(const char16_t* content)
{
    auto store = std::make_unique<FileStore>();
    // Takes its copy of content before the old store is deleted below. The store becomes the owner
    // of this line.
    StrStore* lineText = new StrStore(content ? content : u"");
    store->addLine_DeletesPointer(lineText, FileStore::AddLineOpenUnlessLF);
    if (kind != KyNodeMultiLineText) setNodeTypeAux(KyNodeMultiLineText);
    delete payload.fileStore;
    payload.fileStore = store.release();
}

void KyNodeClass::getNodeText_NoLoc(StrStore& out) const
{
    out.reset();
    if (kind == KyNodeText) {
        if (payload.text) out = static_cast<const KyStuff::StringBase&>(*payload.text);
    } else if (kind == KyNodeMultiLineText && payload.fileStore) {
        const FileStore& store = *payload.fileStore;
        const size_t count = store.lines.inarray;
        for (size_t i = 0; i < count; ++i) {
            if (i != 0) out.append(u"\r\n", 2);
            if (const StrStore* line = store.lines.at_Fast(i)) out << *line;
        }
        // Lines "a" and "b" give a CR LF between them and another after "b", unless the store
        // marks its last line as open. A state array too short to hold that mark counts as not
        // open.
        const bool lastOpen = store.lineState.count > FileStore::StateLastLineOpen
            && store.lineState[FileStore::StateLastLineOpen] == 1;
        if (count != 0 && !lastOpen) out.append(u"\r\n", 2);
    }
}

void KyNodeClass::getNodeText_WithLoc(StrStoreEx& out) const
{
    out.reset(false);
    if (kind == KyNodeMultiLineText) {
        if (payload.fileStore) payload.fileStore->getWholeFileWithLoc(out, 0);
    } else if (kind == KyNodeText) {
        if (payload.text) out = *payload.text;
    }
}

// ---------------------------------------------------------------------------------------------
// Errors and end tags

void KyNodeClass::addNodeError(int number, const char16_t* errorText)
{
    // Created with the first error, so a node without errors keeps a null pointer.
    if (!errors) errors = new ErrorStore2();
    errors->add(number, errorText);
}

void KyNodeClass::addNodeError(int number, const KyStuff::StringBase& errorText)
{
    addNodeError(number, errorText.c_str());
}

void KyNodeClass::appendNodeError(const ErrorStore2* other)
{
    if (!other) return;
    if (!errors) errors = new ErrorStore2();
    *errors << *other;
}

// Climbs from this node towards the root and closes the nearest element of that name, ignoring
// case. Called on "i" inside "b" inside "p" with "P", it marks only "p"; the elements passed on
// the way are not changed. When nothing matches, location is deleted and the result is null.
KyNodeClass* KyNodeClass::closeTag_TakesLoc(const StrStore& name, SpecificLocation* location, unsigned int options)
{
    std::unique_ptr<SpecificLocation> owned(location);
    for (KyNodeClass* node = this; node; node = node->parent) {
        if (!node->isElement || !node->payload.tag || !node->payload.tag->tagName) continue;
        if (!node->payload.tag->tagName->name.matchNoCase(name)) continue;
        // Option 1 takes precedence when both are given. Option 2 clears the earlier mark, so an
        // end tag found later replaces it.
        if (options & 1) {
            node->flags |= FlagClosedWithoutEndTag;
        } else if (options & 2) {
            node->flags &= ~FlagClosedWithoutEndTag;
            node->flags |= FlagEndTagPresent;
        }
        delete node->payload.tag->endTagLocation;
        // Replaces the location of an earlier close; a null location clears it.
        node->payload.tag->endTagLocation = owned.release();
        return node;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

bool KyStuff::StringBase::matchNoCaseEx(const char16_t** list) const
{
    // Only the characters are passed on, so the stored length plays no part in the comparison.
    return KyStuff::isStringInArrayNoCaseEx(c_str(), list);
}
