// The XML reader: fills a KyNodeClass from the lines of a FileStore, moving the store's read
// cursor. It reads the subset of XML the system's own files use (declaration, elements with
// quoted attributes, text, comments, CDATA sections) and records everything else as a numbered
// error in the node being read.
#include "KyXmlReader.h"

#include <memory>

#include "FileStore.h"
#include "KyErrorNumbers.h"
#include "KyWide.h"

using namespace KyXmlReader;

namespace {

// The length test comes first, so buffer[0] is read only for a one-character token; an empty token
// matches nothing.
bool isToken(const StrStore& token, char16_t c)
{
    return token.length == 1 && token.buffer[0] == c;
}

// Equal lengths are required first, so "item" does not match "items" (4 against 5).
bool sameText(const StrStore& a, const char16_t* b)
{
    return a.length == KyWide::len(b) && KyWide::cmp(a.c_str(), b) == 0;
}

// The messages print the line with %I64d, which takes a 64-bit argument, hence the cast.
long long cursorLine(const FileStore& store)
{
    return static_cast<long long>(store.cursor.line);
}

// Gives an empty string instead of null, so the result can go straight into a message or
// sameText(). The pointer belongs to the node's tag record and must not outlive it.
const char16_t* tagNameOf(const KyNodeClass& node)
{
    if (!node.isElement || !node.payload.tag || !node.payload.tag->tagName) return u"";
    return node.payload.tag->tagName->name.c_str();
}

// A comment or CDATA section whose opening mark was consumed: up to endMark on this line gives a
// located text, else the lines up to endMark go into a file store.
int readMarkedSection(KyNodeClass& node, FileStore& store, const char16_t* endMark, uint32_t nodeFlag,
                      int errorNumber, const char16_t* errorText, int failure)
{
    // Set before the end mark is looked for, so a section that turns out to be unclosed still
    // carries its flag.
    node.flags |= nodeFlag;
    const char16_t* start = store.getCurrentCharPointer();
    const char16_t* end = start ? KyWide::str(start, endMark) : nullptr;
    // For "<!-- a -->" the cursor stands after "<!--", so start is " a -->", the text is the 3
    // characters " a " and the cursor then moves past "-->". The end mark is not part of the text.
    if (end) {
        node.setNodeTypeAux(KyNodeClass::KyNodeText);
        auto text = std::make_unique<StrStoreEx>();
        text->setStringAndStringLength(start, static_cast<long long>(end - start));
        node.payload.text = text.release();
        store.setCurrentCharPointer(end + KyWide::len(endMark));
        return ReadNode;
    }
    node.setNodeTypeAux(KyNodeClass::KyNodeMultiLineText);
    node.payload.fileStore = new FileStore();
    // On failure the node keeps the file store and the error; the caller chose which failure code
    // comes back.
    if (store.getFileStoreToString(node.payload.fileStore, endMark, FileStore::ScanFromCursor) != 0) {
        node.addNodeError(errorNumber, errorText);
        return failure;
    }
    return ReadNode;
}

// Text up to the next '<' (or the end of the store).
int readText(KyNodeClass& node, FileStore& store, unsigned int readFlags)
{
    // With bit 4 set the text is scanned with a null target: the cursor moves, nothing is kept,
    // and the node is marked KyNodeDiscarded so that the loops reading children skip it.
    const bool discard = (readFlags & 4) != 0;
    if (store.isCharOnLine(u'<', FileStore::ScanFromCursor)) {
        if (discard) {
            if (store.getStringToChar(nullptr, u'<', FileStore::ScanFromCursor) == 1) {
                node.setNodeTypeAux(KyNodeClass::KyNodeDiscarded);
                return ReadNode;
            }
        } else {
            node.setNodeTypeAux(KyNodeClass::KyNodeText);
            node.payload.text = new StrStoreEx();
            if (store.getStringToChar(node.payload.text, u'<', FileStore::ScanFromCursor) == 1) {
                node.payload.text->dropLocations();
                // Done once the scan has found a literal '<', so a character reference in the text
                // cannot end it early.
                node.payload.text->replaceCharacterReferences(1);
                return ReadNode;
            }
        }
        // The '<' was not found after all: take the text across lines so the cursor still moves.
    }
    if (discard) {
        store.getFileStoreToChar(nullptr, u'<', FileStore::ScanFromCursor);
        node.setNodeTypeAux(KyNodeClass::KyNodeDiscarded);
    } else {
        node.setNodeTypeAux(KyNodeClass::KyNodeMultiLineText);
        node.payload.fileStore = new FileStore();
        store.getFileStoreToChar(node.payload.fileStore, u'<', FileStore::ScanFromCursor | FileStore::AddLineCharRefs);
    }
    // Running out of the store is no error here. The next read finds the end and returns
    // ReadAtEnd, which an enclosing element then reports.
    return ReadNode;
}

}  // namespace

// The store lives only for this call. Bit 1 is added so that reading starts at the top of the file
// and passes over an XML declaration.
int KyNodeClass::loadNodeTree(const char16_t* path, unsigned int readFlags)
{
    FileStore store;
    if (store.loadFileEx(path, u"rb", -1, FileStore::LoadFindDeclaration) == FileStore::LoadFailed)
        return ReadCannotOpen;
    return loadNodeTree(store, readFlags | 1);
}

int KyNodeClass::loadNodeTree(FileStore& store, unsigned int readFlags)
{
    return loadNodeTreeAux(store, readFlags, 0);
}

int KyNodeClass::loadNodeTreeAsChildren(FileStore& store, unsigned int readFlags)
{
    return loadNodeTreeAsChildrenAux(store, readFlags, 0);
}

// Reads one node at the cursor and tells the caller by the result how it went. Bit 1 restarts at
// the top of the store, bit 2 reads a run of nodes as children instead, bit 4 drops plain text.
int KyNodeClass::loadNodeTreeAux(FileStore& store, unsigned int readFlags, unsigned int depth)
{
    if (readFlags & 2) return loadNodeTreeAsChildrenAux(store, readFlags, depth);
    delete errors;
    errors = nullptr;

    if (readFlags & 1) {
        store.setCurrentLocation(1, 1);
        store.parseToNonWhitespace();
        if (store.isNextCurrentString(u"<?xml", 0)) {
            const char16_t* start = store.getCurrentCharPointer();
            // The search starts after the 5 characters of "<?xml" and covers the cursor's line
            // only, so a declaration split over lines gives ReadDeclarationNotClosed.
            const char16_t* close = KyWide::str(start + 5, u"?>");
            if (!close) return ReadDeclarationNotClosed;
            store.setCurrentCharPointer(close + 2);
            store.parseToNonWhitespace();
        }
    }

    if (store.isAtEndOfFile()) return ReadAtEnd;

    // Comments and CDATA sections also begin with '<', so they must be tested before the element
    // case below.
    if (store.isNextCurrentString(u"<!--", FileStore::NextMovePast))
        return readMarkedSection(*this, store, u"-->", FlagComment, KyErr::XmlCommentNotClosed,
                                 u"KyNodeClass::loadNodeTree(): missing '-->' after '<!--'", ReadCommentNotClosed);
    if (store.isNextCurrentString(u"<![CDATA[", FileStore::NextMovePast))
        return readMarkedSection(*this, store, u"]]>", FlagCData, KyErr::XmlCDataNotClosed,
                                 u"KyNodeClass::loadNodeTree(): missing ']]>' after '<![CDATA['", ReadCDataNotClosed);

    if (store.getCurrentChar() == u'<') {
        // The end tag is left unread: the enclosing loadElementAux() consumes it and checks its
        // name.
        if (store.getNextChar(0) == u'/') return ReadAtEndTag;
        return loadElementAux(store, readFlags & ~1u, depth);
    }
    return readText(*this, store, readFlags);
}

int KyNodeClass::loadElementAux(FileStore& store, unsigned int readFlags, unsigned int depth)
{
    StrStore token;
    store.getToken(token, 1);   // '<'
    store.getToken(token, 1);
    {
        // The name is stored before anything can fail, because the messages below get it through
        // tagNameOf().
        auto record = std::make_unique<KyNodeAttributeStore2>();
        record->name = token;
        record->flags = KyNodeAttributeStore2::FlagNameOnly;
        addAttribute(record.release());
    }

    // Each level of elements recurses through loadNodeTreeAux() and this method, so the limit
    // bounds the stack. Counting from depth 0, MaxNestingDepth levels are accepted and the next is
    // refused.
    if (depth >= MaxNestingDepth) {
        addNodeError(ErrorStore2::TextOnly,
                     KyWide::format(u"KyNodeClass::loadNodeTree(): element \"%s\" is nested more than %u levels "
                                    u"deep near/on line %I64d",
                                    tagNameOf(*this), MaxNestingDepth, cursorLine(store)).c_str());
        return ReadTooDeep;
    }

    // Attributes up to '>' or "/>".
    StrStore value;
    for (;;) {
        // A token other than '/' or '>' is taken as an attribute name and needs '=' after it. In
        // "<a b>" the name is b, '>' stands where '=' belongs, and the result is
        // ReadMissingEquals.
        store.getToken(token, 1);
        if (isToken(token, u'/')) {
            store.getToken(token, 0);
            if (!isToken(token, u'>'))
                addNodeError(KyErr::XmlMissingGreaterThan,
                             KyWide::format(u"KyNodeClass::loadNodeTree(): missing '>' after '/' near/on line %I64d",
                                            cursorLine(store)).c_str());
            // An empty element has no content or end tag to read. A missing '>' is recorded, but
            // the parent still keeps the node.
            return ReadNode;
        }
        if (isToken(token, u'>')) break;
        store.getToken(value, 0);
        if (!isToken(value, u'=')) {
            addNodeError(KyErr::XmlMissingEquals,
                         KyWide::format(u"KyNodeClass::loadNodeTree(): missing '=' for attribute \"%s\" for tag "
                                        u"\"%s\" near/on line %I64d",
                                        token.c_str(), tagNameOf(*this), cursorLine(store)).c_str());
            return ReadMissingEquals;
        }
        store.getToken(value, 0);
        addAttribute_Raw(token, value);
    }

    // Content up to the end tag.
    for (;;) {
        auto child = std::make_unique<KyNodeClass>();
        const int result = child->loadNodeTreeAux(store, readFlags, depth + 1);
        // Discarded text returns ReadNode, so it must be caught before it reaches appendChild();
        // the unique_ptr frees it.
        if (child->kind == KyNodeDiscarded) continue;
        if (result == ReadAtEnd) {
            appendNodeError(child->errors);
            addNodeError(KyErr::XmlEndOfFileInElement,
                         KyWide::format(u"KyNodeClass::loadNodeTree(): ran into end of file before end tag for "
                                        u"\"%s\".",
                                        tagNameOf(*this)).c_str());
            return ReadEndOfFileInElement;
        }
        // The child met "</" and read nothing, so it is dropped and this element takes the end tag
        // token by token: '<', '/', name, '>'. The first mismatch is recorded and the rest is not
        // read.
        if (result == ReadAtEndTag) {
            appendNodeError(child->errors);
            child.reset();
            store.getToken(token, 1);
            if (!isToken(token, u'<')) {
                addNodeError(KyErr::XmlEndTagLessThan,
                             u"KyNodeClass::loadNodeTree(): '<' for end tag not found where expected");
            } else {
                store.getToken(token, 1);
                if (!isToken(token, u'/')) {
                    addNodeError(KyErr::XmlEndTagSlash,
                                 u"KyNodeClass::loadNodeTree(): '/' for end tag not found where expected");
                } else {
                    store.getToken(token, 1);
                    if (!sameText(token, tagNameOf(*this))) {
                        addNodeError(KyErr::XmlMisplacedEndTag,
                                     KyWide::format(u"KyNodeClass::loadNodeTree(): found misplaced end tag for \"%s\" "
                                                    u"near/on line %I64d - end tag for \"%s\" should come first",
                                                    token.c_str(), cursorLine(store), tagNameOf(*this)).c_str());
                    } else {
                        store.getToken(token, 1);
                        if (!isToken(token, u'>'))
                            addNodeError(KyErr::XmlEndTagGreaterThan,
                                         u"KyNodeClass::loadNodeTree(): '>' for end tag not found where expected");
                    }
                }
            }
            // The checks above only record errors; this turns any error on the node, not just one
            // from the end tag, into a failure.
            return errors && errors->hasError() ? ReadEndTagFailed : ReadNode;
        }
        if (result < 0) {
            appendNodeError(child->errors);
            // A failed child is kept only if it already has children, so the part of the tree read
            // so far survives; otherwise it is freed on return.
            if (child->children && child->children->inarray != 0) appendChild(child.release());
            // Said once, by the parent of the node that failed: one line per level of a deep
            // document would bury the reason.
            if (result != ReadChildFailed)
                addNodeError(KyErr::XmlChildFailed, u"KyNodeClass::loadNodeTree(): failed for a child node");
            return ReadChildFailed;
        }
        appendChild(child.release());
    }
}

// Adds siblings until a read gives something other than ReadNode. Running to the end of the store
// is the normal finish, so success is ReadAtEnd, not ReadNode.
int KyNodeClass::loadNodeTreeAsChildrenAux(FileStore& store, unsigned int readFlags, unsigned int depth)
{
    // With bit 2 left in, loadNodeTreeAux() would come straight back here without end.
    readFlags &= ~2u;
    bool first = true;
    int result;
    KyNodeClass* child;
    for (;;) {
        child = addChildNode(nullptr, 0);
        // Only the first child may restart at the top; later ones go on from the cursor. Depth is
        // passed unchanged because this node opens no element of its own.
        result = child->loadNodeTreeAux(store, first ? readFlags : readFlags & ~1u, depth);
        first = false;
        if (result != ReadNode) break;
        if (child->kind == KyNodeDiscarded) deleteChildNode(child);
    }
    // An end tag is an error here, since no element read by this loop is open for it to close.
    if (result < 0 || result == ReadAtEndTag) {
        appendNodeError(child->errors);
        addNodeError(KyErr::XmlLoadingChild, u"loadNodeTreeAsChildren(): error loading child");
    }
    // The last child is the one whose read stopped the loop, so it goes in every case, along with
    // anything it had read; its errors were handed up first.
    deleteChildNode(child);
    return result;
}
