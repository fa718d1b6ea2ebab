// KyNodeClass: one node of an in-memory XML tree (element, text, comment or CDATA section), with
// its attribute and namespace records. A root owns its whole subtree; parent links are not owned.
//
// Attribute values keep the raw source text; the decoded ("plain") value is made on first read
// and cached in the record, so reading a value can change a record even through a const node.
#pragma once

#include <cstdint>

#include "ErrorStore2.h"
#include "PointerArrayManagerT.h"
#include "SpecificLocation.h"
#include "StrStore.h"
#include "StrStoreEx.h"
#include "StringBase.h"

class FileStore;

// One attribute; the element's tag name is kept as the record in attribute slot 0.
class KyNodeAttributeStore2 {
public:
    static constexpr int32_t FlagNameOnly = 0x1;   // written without "=" and value

    StrStore name;
    mutable StrStore* plainValue = nullptr;   // owned; decoded copy or value set as text
    StrStoreEx* rawValue = nullptr;           // owned; as in the source, references undecoded
    mutable bool rawIsPlain = false;          // the raw value holds no '&' and serves as plain value
    int32_t flags = 0;
    SpecificLocation location;

    KyNodeAttributeStore2() = default;
    KyNodeAttributeStore2(const KyNodeAttributeStore2& other);
    KyNodeAttributeStore2& operator=(const KyNodeAttributeStore2&) = delete;
    ~KyNodeAttributeStore2();

    // Names exact, then plain values (both absent equal).
    bool operator==(const KyNodeAttributeStore2& other) const;
    bool isAttValueNotEmpty() const;
    // out = the raw value with its references decoded; emptied without a raw value.
    void getAttValueAux(StrStore& out) const;
    // The plain value (may decode the raw value and keep the result); null when there is none.
    const StrStore* getPlainValue() const;
    // Drops both values and the raw-is-plain flag.
    void dropValues();
};

// One namespace declaration (an xmlns or xmlns:prefix attribute).
class KyNodeNamespace {
public:
    KyNodeAttributeStore2* attribute = nullptr;   // the declaring record, not owned
    KyStuff::String prefix;                       // empty for the default namespace
    KyStuff::String namespaceName;
};

class KyNodeClass {
public:
    enum KyNodeType : int32_t {
        KyNodeEmpty = 0,
        KyNodeText = 1,           // located text
        KyNodeMultiLineText = 2,  // lines in a FileStore
        KyNodeElement = 3,
        KyNodeDiscarded = 4       // text the reader skipped; never kept in a tree
    };

    // Node flag bits.
    static constexpr uint32_t FlagKeepFormatting = 0x1;
    static constexpr uint32_t FlagComment = 0x2;
    static constexpr uint32_t FlagCData = 0x4;
    static constexpr uint32_t FlagDeclaration = 0x8;          // with FlagComment: "<" text ">"
    static constexpr uint32_t FlagRawText = 0x10;
    static constexpr uint32_t FlagBracketed = 0x20;           // with FlagCData: "<" text ">"
    static constexpr uint32_t FlagServerSide = 0x40;
    static constexpr uint32_t FlagImplied = 0x80;
    static constexpr uint32_t FlagClosedWithoutEndTag = 0x100;
    static constexpr uint32_t FlagEndTagPresent = 0x200;

    // The element payload.
    class KyNodeStuff_Tag {
    public:
        PointerArrayManagerT<KyNodeAttributeStore2>* attributes = nullptr;   // owned, owning
        SpecificLocation* endTagLocation = nullptr;                          // owned
        PointerArrayManagerT<KyNodeNamespace>* namespaces = nullptr;         // owned, owning
        KyNodeAttributeStore2* tagName = nullptr;                            // slot 0 of attributes

        KyNodeStuff_Tag() = default;
        KyNodeStuff_Tag(const KyNodeStuff_Tag&) = delete;
        KyNodeStuff_Tag& operator=(const KyNodeStuff_Tag&) = delete;
        ~KyNodeStuff_Tag();

        bool declaresNamespaceAux(const KyStuff::StringBase& prefix) const;
        size_t attributeCount() const { return attributes ? attributes->inarray : 0; }
    };

    bool isElement = false;
    KyNodeType kind = KyNodeEmpty;
    int32_t index = -1;                                   // position in the parent; -1 unknown
    uint32_t flags = 0;
    PointerArrayManagerT<KyNodeClass>* children = nullptr;   // owned, owning
    KyNodeClass* parent = nullptr;
    union {
        StrStoreEx* text;          // kind 1 (may be null)
        FileStore* fileStore;      // kind 2 (may be null)
        KyNodeStuff_Tag* tag;      // kind 3
        void* none;
    } payload{nullptr};
    ErrorStore2* errors = nullptr;   // owned; null while the node has none

    // ---- life cycle ----
    KyNodeClass() = default;
    KyNodeClass(const KyNodeClass& other);
    ~KyNodeClass();
    KyNodeClass& operator=(const KyNodeClass& other);
    bool operator==(const KyNodeClass& other) const;

    void reset_ForConstructor();
    // Flags 0 count as 2. Bit 2: payload, kind, flags, children and errors go; bit 4: then back to
    // the constructed state (parent link cleared, index -1).
    void reset(unsigned int resetFlags);
    void reset_UnionStuff();
    void setNodeTypeAux(KyNodeType newKind);
    void shrink_to_fit();

    // ---- attributes and namespaces ----
    void addAttribute(KyNodeAttributeStore2* record);
    void addAttribute_NotRaw(const char16_t* name, const char16_t* value);
    void addAttribute_NotRaw(const char16_t* name, const KyStuff::StringBase& value);
    void addAttribute_NotRaw(const char16_t* name, const StrStoreEx& value);
    void addAttribute_WithIntValue(const char16_t* name, long long value);
    void addAttribute_Raw(const KyStuff::StringBase& name, const KyStuff::StringBase& value);
    void addAttribute_Raw(const StrStoreEx& name, const StrStoreEx& value);
    // Flag 1 adds the attribute when the element has none of that name.
    void setAttributeValue_NotRaw(const char16_t* name, const char16_t* value, unsigned int setFlags);
    void addNamespace(const KyNodeAttributeStore2& record);

    // ---- children ----
    // Flag 1 with a name: the first child element of that tag name when there is one.
    KyNodeClass* addChildNode(const char16_t* name, unsigned int addFlags);
    KyNodeClass* addChildNode(const StrStoreEx& name);
    void deleteChildNode(KyNodeClass* child);
    // Flag 1 keeps an element that has more than one attribute besides its tag name.
    static void deleteNode(KyNodeClass* node, unsigned int deleteFlags);
    void deleteChildNodesWithTagName(const char16_t* name);

    // ---- text payload ----
    void setTextContent(const StrStoreEx* content, unsigned int options);
    void setFileStoreContents(const char16_t* content);
    void getNodeText_NoLoc(StrStore& out) const;
    void getNodeText_WithLoc(StrStoreEx& out) const;

    // ---- errors and end tags ----
    void addNodeError(int number, const char16_t* errorText);
    void addNodeError(int number, const KyStuff::StringBase& errorText);
    void appendNodeError(const ErrorStore2* other);
    // Takes ownership of location; returns the closed element or null.
    KyNodeClass* closeTag_TakesLoc(const StrStore& name, SpecificLocation* location, unsigned int options);

    // ---- reading (KyXmlReader.cpp) ----
    // Flags: 1 skip an XML declaration at the start, 2 read all nodes as children, 4 drop text.
    int loadNodeTree(const char16_t* path, unsigned int readFlags);
    int loadNodeTree(FileStore& store, unsigned int readFlags);
    int loadNodeTreeAsChildren(FileStore& store, unsigned int readFlags);

private:
    // Position of child in the child array (stored in its index), or -1.
    long long findChildPosition(KyNodeClass* child);
    void appendChild(KyNodeClass* child);
    int loadNodeTreeAux(FileStore& store, unsigned int readFlags, unsigned int depth);
    int loadNodeTreeAsChildrenAux(FileStore& store, unsigned int readFlags, unsigned int depth);
    int loadElementAux(FileStore& store, unsigned int readFlags, unsigned int depth);
};
