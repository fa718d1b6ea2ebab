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

    // Flag words of the functions below, each group named after what takes it.
    static constexpr unsigned int ResetPayload = 0x2;         // reset: payload, kind, flags, children, errors
    static constexpr unsigned int ResetToConstructed = 0x4;   // reset: then parent link and index too
    static constexpr unsigned int SetAddWhenMissing = 0x1;    // setAttributeValue_NotRaw
    static constexpr unsigned int AddChildFirstOfName = 0x1;  // addChildNode: reuse the first such child
    static constexpr unsigned int DeleteKeepWithAttributes = 0x1;   // deleteNode
    static constexpr unsigned int TextComment = 0x1;          // setTextContent ...
    static constexpr unsigned int TextDeclaration = 0x2;      // with TextComment
    static constexpr unsigned int TextRaw = 0x4;
    static constexpr unsigned int TextCData = 0x8;
    static constexpr unsigned int TextBracketed = 0x10;       // with TextCData
    static constexpr unsigned int TextServerSide = 0x20;
    static constexpr unsigned int CloseWithoutEndTag = 0x1;   // closeTag_TakesLoc
    static constexpr unsigned int CloseEndTagPresent = 0x2;
    static constexpr unsigned int ReadSkipDeclaration = 0x1;  // loadNodeTree ...
    static constexpr unsigned int ReadAllAsChildren = 0x2;
    static constexpr unsigned int ReadDropText = 0x4;
    static constexpr unsigned int LookupSkipTagName = 0x1;    // attribute lookups
    static constexpr unsigned int LookupIgnoreCase = 0x2;     // value reads
    static constexpr unsigned int LookupDigitsOnly = 0x4;     // value reads
    static constexpr unsigned int LookupNonBlank = 0x8;       // getAttributeNoCase
    static constexpr unsigned int FindElement = 0x1;          // getChildNodeEx, the sibling searches
    static constexpr unsigned int FindText = 0x2;             // a text node with more than white space
    static constexpr unsigned int AttValuePrefix = 0x1;       // getFirstChildNodeWithAttValueEx ...
    static constexpr unsigned int AttValueNameNoCase = 0x2;
    static constexpr unsigned int AttValueDeep = 0x4;
    static constexpr unsigned int AttValueExact = 0x8;
    static constexpr unsigned int AttValueTagNoCase = 0x10;
    static constexpr unsigned int CountTextChildren = 0x1;    // isNChildTag
    static constexpr unsigned int OpenFromParent = 0x1;       // getLastStillOpenTag
    static constexpr unsigned int AncestorAnyWord = 0x1;      // hasAncestor_WithAttValue
    static constexpr unsigned int AncestorsNoImplied = 0x1;   // getNumAncestorElements
    static constexpr unsigned int AncestorsNoTopMost = 0x2;
    static constexpr unsigned int InTagFromSelf = 0x1;        // isInTagBeginsWithNoCase: this node first
    static constexpr unsigned int ContainedList = 0x1;        // isNodeContainedIn
    static constexpr unsigned int ContainedExact = 0x2;
    static constexpr unsigned int MatchList = 0x1;            // getNextMatchingNode ...
    static constexpr unsigned int MatchSelfFirst = 0x2;
    static constexpr unsigned int MatchExcludeArray = 0x4;
    static constexpr unsigned int MatchStringBase = 0x8;
    static constexpr unsigned int LastTagNoDescendants = 0x1; // getLastTag
    static constexpr unsigned int LastTagNoPrecedingSibling = 0x2;
    static constexpr unsigned int LastTagNoAncestors = 0x4;
    static constexpr unsigned int LastTagNoImpliedSelf = 0x8;
    static constexpr unsigned int WhitespaceServerSideCounts = 0x1;   // hasText_NonWhitespace
    static constexpr unsigned int EvaluatesServerSide = 0x1;  // evaluatesToText: "!--#"
    static constexpr unsigned int EvaluatesPercent = 0x2;     // evaluatesToText: "%...%"
    static constexpr unsigned int ContentTextNodes = 0x1;     // getTextContent ...
    static constexpr unsigned int ContentStripWrappers = 0x2;
    static constexpr unsigned int ContentNoComments = 0x4;
    static constexpr unsigned int ContentTestWrapper = 0x8;
    static constexpr unsigned int ContentAppend = 0x10;
    static constexpr unsigned int ContentPlaceholders = 0x20;
    static constexpr unsigned int PrintUtf8Declaration = 0x1; // printNodeTree ...
    static constexpr unsigned int PrintDeclaration = 0x2;
    static constexpr unsigned int PrintOutline = 0x4;
    static constexpr unsigned int PrintLineNumbers = 0x8;
    static constexpr unsigned int PrintSpaceBeforeEndTag = 0x10;
    static constexpr unsigned int PrintImplied = 0x20;
    static constexpr unsigned int PrintQuoted = 0x1;          // getPrintString
    static constexpr unsigned int PathNoId = 0x1;             // getPath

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
    // Removes every attribute of exactly that name (never the tag name); true when one was removed.
    bool removeAttributeCase(const char16_t* name);
    void addNamespace(const KyNodeAttributeStore2& record);

    // ---- children ----
    // Flag 1 with a name: the first child element of that tag name when there is one.
    KyNodeClass* addChildNode(const char16_t* name, unsigned int addFlags);
    KyNodeClass* addChildNode(const StrStoreEx& name);
    // Appends a deep copy of source (any kind of node) as the last child and returns it.
    KyNodeClass* addChildNodeCopy(const KyNodeClass& source);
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

    // ---- queries and navigation (KyNodeQueries.cpp) ----
    // Nothing here changes the tree, except that reading a value may fill an attribute's cache.
    // Lookup flags: 1 skip the tag-name slot; 2 ignore case (value reads); 4 digits only (value
    // reads); 8 a non-blank value only (getAttributeNoCase). Lists end with an empty text unless
    // said otherwise.

    // Attribute records: the first match, or null.
    KyNodeAttributeStore2* getAttributeCase(const KyStuff::StringBase& name, unsigned int lookupFlags) const;
    KyNodeAttributeStore2* getAttributeCase(const char16_t* name, unsigned int lookupFlags) const;
    KyNodeAttributeStore2* getAttributeNoCase(const KyStuff::StringBase& name, unsigned int lookupFlags) const;
    KyNodeAttributeStore2* getAttributeNoCase(const char16_t* name, unsigned int lookupFlags) const;
    // The record's name must be exactly length characters long.
    KyNodeAttributeStore2* getAttributeWithLengthCase(const char16_t* name, unsigned long long length,
                                                      unsigned int lookupFlags) const;
    KyNodeAttributeStore2* getAttributeWithLengthNoCase(const char16_t* name, unsigned long long length,
                                                        unsigned int lookupFlags) const;
    // Flag 2 ignores case; null slots are passed over.
    KyNodeAttributeStore2* getAttributeOldTech(const char16_t* name, unsigned int lookupFlags) const;
    // An attribute after the tag name equal in name and plain value.
    KyNodeAttributeStore2* getAttribute(const KyNodeAttributeStore2& other) const;

    // Attribute indexes: getAttributeIndex_NoCase stores the slot (1 = first attribute after the
    // tag name); hasAttValueWithStringNoCase stores the position among the attributes (0 = first).
    bool getAttributeIndex_NoCase(unsigned long long& index, const KyStuff::StringBase& name) const;
    bool getAttributeIndex_NoCase(unsigned long long& index, const char16_t* name, unsigned long long length) const;
    bool hasAttValueWithStringNoCase(unsigned long long& index, const StrStore& text) const;
    int32_t getAttributeFlags(unsigned long long slot) const;

    // Attribute values (plain values); null when absent.
    const StrStore* getAttributeValueString2(const char16_t* name, unsigned int lookupFlags) const;
    const char16_t* getAttributeValueStringOldTech(const char16_t* name, unsigned int lookupFlags) const;
    // -1 when there is no value.
    int32_t getAttributeValueInt(const char16_t* name, unsigned int lookupFlags) const;
    const StrStore* getAttributeValueStringWithLengthCase(const char16_t* name, unsigned long long length) const;
    const StrStore* getAttributeValueStringWithLengthNoCase(const char16_t* name, unsigned long long length) const;

    // Children.
    KyNodeClass* getFirstChildNodeWithTagName(const char16_t* name, bool caseSensitive) const;
    bool getChildElementIndex(unsigned long long& index, const StrStore& name) const;
    unsigned long long getNumChildElements(const KyStuff::StringBase& name) const;
    // Flags: 1 an element, 2 a text node with more than white space.
    KyNodeClass* getChildNodeEx(unsigned long long start, unsigned int childFlags) const;
    KyNodeClass* getLastChildNodeTag() const;
    // index is in and out. Flags: 1 the given value begins with the attribute's, 2 attribute name
    // without case, 4 search deeper, 8 values exactly equal, 0x10 tag name without case.
    KyNodeClass* getFirstChildNodeWithAttValueEx(const char16_t* tag, const char16_t* attribute, const char16_t* value,
                                                 unsigned long long& index, unsigned int searchFlags) const;
    bool isNChildTag(const StrStore& name, unsigned long long n) const;
    // Flag 1 also counts children with text that is not white space.
    bool isNChildTag(const KyNodeClass* node, unsigned long long n, unsigned int countFlags) const;
    bool isFirstChildNodeTagNoCase(const char16_t* name, bool deep) const;
    bool isLastChildNodeTagNoCase(const char16_t* name, bool deep) const;

    // Descendants.
    KyNodeClass* getDescendentCase(const KyStuff::StringBase& name) const;
    bool hasDescendent(const KyNodeClass* node) const;
    bool hasDescendent_StillOpened(const KyNodeClass* node) const;
    bool hasTextOrTag_NonWhitespace(const char16_t** list) const;
    int checkNodeContents(int mode) const;
    void checkChildrenAux(int mode, const KyNodeClass* child, bool& result, bool& stop, unsigned int options) const;

    // Ancestors. Flag 1 of getLastStillOpenTag starts at the parent.
    KyNodeClass* getLastStillOpenTag(const KyStuff::StringBase& name, unsigned int searchFlags) const;
    KyNodeClass* getLastStillOpenTag(const char16_t** list, unsigned int searchFlags) const;
    KyNodeClass* getLastStillOpenTag(const char16_t* name, unsigned int searchFlags) const;
    bool hasAncestor(const char16_t* name) const;
    bool hasAncestor(const char16_t** list) const;
    // tags ends with an empty text, values with a null pointer. Flag 1: a value of several words
    // matches when one word is in values.
    bool hasAncestor_WithAttValue(const char16_t** tags, const char16_t* attribute, const char16_t** values,
                                  unsigned int matchFlags) const;
    // Flags: 1 leave out implied ancestors, 2 leave out the top-most one.
    unsigned long long getNumAncestorElements(unsigned int countFlags) const;
    bool isInNamespace(const KyStuff::StringBase& prefix) const;
    bool isInTagBeginsWithNoCase(const char16_t* prefix, unsigned int searchFlags) const;
    // Flags: 1 names is a list (else one text), 2 exact comparison.
    bool isNodeContainedIn(const void* names, unsigned int matchFlags) const;

    // Siblings and document order. Flags of the sibling searches: 1 an element, 2 a text node with
    // more than white space. getNextMatchingNodeTest: 1 name is a list, 8 a KyStuff::StringBase,
    // else one text. getNextMatchingNode: 2 test this node first, 4 exclude is a StringArrayStore
    // (else a list).
    KyNodeClass* getSiblingNodeNext(unsigned int siblingFlags) const;
    KyNodeClass* getSiblingNodePrevious(unsigned int siblingFlags) const;
    KyNodeClass* getSiblingMatch() const;
    bool getNextMatchingNodeTest(const void* name, unsigned int matchFlags) const;
    KyNodeClass* getNextMatchingNode(const KyNodeClass* limit, const void* name, const void* exclude,
                                     unsigned int matchFlags) const;
    KyNodeClass* getNextMatchingNodeReverse(const void* name, const KyNodeClass* limit, unsigned int matchFlags) const;
    // Flags: 1 not the descendants, 2 not the preceding sibling, 4 not the ancestors, 8 not an
    // implied element itself.
    KyNodeClass* getLastTag(const KyStuff::StringBase& name, unsigned int searchFlags) const;

    // Text predicates.
    bool hasText_NonWhitespace(unsigned int options) const;
    bool isText_StartsWithNewLine() const;
    bool isText_OnlyWhitespace() const;
    // Flag 2: "%...%"; otherwise flag 1: a server-side "!--#" text.
    static bool evaluatesToText(const char16_t* text, unsigned int testFlags);

    // Text content. Flags: 1 take text nodes, 2 strip "!--" wrappers of comments and raw text,
    // 4 leave out comments, 8 only test whether the content is a "!--" wrapper, 0x10 append to
    // out, 0x20 server-side placeholders as "{text}".
    bool getTextContent(StrStoreEx* out, unsigned int contentFlags, unsigned int* state) const;
    void getLocation(SpecificLocation& out) const;

    // ---- writing and node paths (KyXmlWriter.cpp) ----
    // Writing options: 1 UTF-8 declaration first, 2 the declaration text first, 4 annotated
    // outline, 8 source line numbers in the outline, 0x10 a space instead of a line break before
    // an end tag, 0x20 "(i)" for implied elements and end tags.
    class KyNodeprintNodeTreeArgs {
    public:
        FileStore* output = nullptr;                            // not owned; nothing is written without
        int32_t level = 0;                                      // -1: no indentation
        uint32_t flags = 0;
        KyStuff::String indent;                                 // work buffer
        StrStore* declaration = nullptr;                        // owned by whoever built the arguments
        PointerArrayManagerT<SpecificLocation>* locations = nullptr;   // not owned; by output line
    };

    // 0 written, -100 the file could not be written (the old file then stays).
    int printNodeTreeCodePage(const KyStuff::StringBase& path, int codePage, int bom, int level,
                              unsigned int printFlags) const;
    void printNodeTree(FileStore* out, int level, unsigned int printFlags) const;
    void printNodeTree(KyNodeprintNodeTreeArgs& args) const;
    void printNode(KyNodeprintNodeTreeArgs& args) const;
    void printNode_StoreLoc(KyNodeprintNodeTreeArgs& args, unsigned int which) const;
    void getIndent(KyNodeprintNodeTreeArgs& args) const;
    // what: 1 tag name, 2 attribute name, 3 attribute value escaped; flag 1 adds double quotes.
    // 0, or -2 for a slot that holds no attribute.
    int getPrintString(StrStore& out, int what, long long slot, unsigned int printFlags) const;
    // 1 the plain XML declaration, 2 the UTF-8 one; else null.
    static const char16_t* getString(int which);
    // Flag 1 never uses an id.
    void getPath(StrStore& out, unsigned int pathFlags) const;

private:
    // Position of child in the child array (stored in its index), or -1.
    long long findChildPosition(KyNodeClass* child);
    void appendChild(KyNodeClass* child);
    int loadNodeTreeAux(FileStore& store, unsigned int readFlags, unsigned int depth);
    int loadNodeTreeAsChildrenAux(FileStore& store, unsigned int readFlags, unsigned int depth);
    int loadElementAux(FileStore& store, unsigned int readFlags, unsigned int depth);
};

// The text form of a tree (lines joined with LF); "(nullptr)" for a null node.
StrStore& operator<<(StrStore& out, const KyNodeClass* node);
StrStore& operator<<(StrStore& out, const KyNodeClass& node);
