/*
 * Feeds XML text and fixture files to the node tree loaders and compares the result code, the
 * error record and the resulting tree with what is expected. String input goes through a FileStore
 * and readInto(), which loads one node with its subtree; other tests call the loaders directly to
 * gather the top-level nodes under a root. Result 0 means one node was read, 2 that the input
 * ended, 1 that an end tag stood at the top, and negative values are failures. The small lookup
 * helpers turn absent nodes, attributes and errors into plain values, so a failed comparison
 * prints something readable.
 */
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestText.h"
#include "FileStore.h"
#include "KyErrorNumbers.h"
#include "KyNodeClass.h"
#include "KyWide.h"
#include "KyXmlReader.h"

namespace {

using librarytest::u8;
// Overload for strings that may be absent. A null pointer becomes "(none)", so a comparison fails
// with a visible value instead of dereferencing null.
std::string u8(const KyStuff::StringBase* s) { return s ? u8(*s) : std::string("(none)"); }

std::string xmlReaderFixture(const char* name) { return std::string(QM_TEST_DATA) + "/fixtures/xml-reader/" + name; }

void loadText(FileStore& store, const std::u16string& text)
{
    store.loadString(StrStore(text));
}

// Bit 1 is set on every read through here, so callers passing 0 or 4 really load with 1 or 5. The
// store dies on return while tests go on using the node, so the tree must not depend on the store.
int readInto(KyNodeClass& node, const std::u16string& text, unsigned flags)
{
    FileStore store;
    loadText(store, text);
    return node.loadNodeTree(store, flags | 1);
}

// The children array can be null, as it is for an element without content, and that counts as
// zero.
size_t childCount(const KyNodeClass& node) { return node.children ? node.children->inarray : 0; }
// Only a missing array is caught here. The index goes straight to at(), so callers assert the
// child count first.
KyNodeClass* child(const KyNodeClass& node, size_t i) { return node.children ? node.children->at(i) : nullptr; }

// The payload is read as a tag only after isElement is known to be true, because text nodes use
// other payload members. Null nodes and elements without a name slot give the same marker text.
std::string tagName(const KyNodeClass* node)
{
    if (!node || !node->isElement || !node->payload.tag->tagName) return "(not an element)";
    return u8(node->payload.tag->tagName->name);
}

// Slot 0 of the attribute array holds the tag name, so the search starts at 1; otherwise looking
// up "a" on an element a would find its own name. Empty slots are skipped and the first match
// wins.
const KyNodeAttributeStore2* attribute(const KyNodeClass& node, const char16_t* name)
{
    if (!node.isElement || !node.payload.tag->attributes) return nullptr;
    for (size_t i = 1; i < node.payload.tag->attributes->inarray; ++i) {
        const KyNodeAttributeStore2* a = node.payload.tag->attributes->at(i);
        if (a && KyWide::cmp(a->name.c_str(), name) == 0) return a;
    }
    return nullptr;
}

// Goes through getPlainValue(), which decodes the raw value. "(missing)" means there is no such
// attribute, while "(none)" means the attribute exists but gave no value.
std::string plain(const KyNodeClass& node, const char16_t* name)
{
    const KyNodeAttributeStore2* a = attribute(node, name);
    return a ? u8(a->getPlainValue()) : "(missing)";
}

// A null node and a node with empty text both give "", so tests check the child count before
// relying on this.
std::string text(const KyNodeClass* node)
{
    StrStore out;
    if (node) node->getNodeText_NoLoc(out);
    return u8(out);
}

// Gives "" both without a record and with a record that has no text; tests that expect an error
// therefore check the errors pointer first.
std::string errorText(const KyNodeClass& node)
{
    return node.errors && node.errors->text ? u8(*node.errors->text) : "";
}

// ---- results and error texts ----

struct ErrorCase {
    const char* what;
    const char16_t* input;
    int result;
    int number;   // 0: no error record
    // An owning string, because some rows build their expectation at run time by putting
    // KyErr::text() of the inner error in front. Ignored when number is 0.
    std::u16string text;
};

// Each row is one document read into a fresh node. When a child fails, the outer node answers -2
// with number XmlChildFailed, and its text leads with the cause: for "<a><b></a>" the misplaced
// end tag comes first, then "failed for a child node". Results -4, 1 and 2 come without an error
// record, so a caller has to look at the result code as well as at errors.
TEST(XmlReader, ResultsAndErrorTexts)
{
    const ErrorCase cases[] = {
        {"empty store", u"", 2, 0, u""},
        {"only white space is text", u"  \n\t\n", 0, 0, u""},
        {"declaration not closed on its line", u"<?xml version=\"1.0\"\n?><a/>", -4, 0, u""},
        {"start tag at the end", u"<a>", -6, KyErr::XmlEndOfFileInElement,
         u"KyNodeClass::loadNodeTree(): ran into end of file before end tag for \"a\"."},
        {"attribute without '='", u"<a x>", -7, KyErr::XmlMissingEquals,
         u"KyNodeClass::loadNodeTree(): missing '=' for attribute \"x\" for tag \"a\" near/on line 1"},
        {"attribute without '=' on line 2", u"<a\n x y='1'/>", -7, KyErr::XmlMissingEquals,
         u"KyNodeClass::loadNodeTree(): missing '=' for attribute \"x\" for tag \"a\" near/on line 2"},
        {"comment not closed", u"<!-- open\nstill", -8, KyErr::XmlCommentNotClosed,
         u"KyNodeClass::loadNodeTree(): missing '-->' after '<!--'"},
        {"CDATA not closed", u"<![CDATA[ open", -9, KyErr::XmlCDataNotClosed,
         u"KyNodeClass::loadNodeTree(): missing ']]>' after '<![CDATA['"},
        {"end tag without '>'", u"<a></a x>", -3, KyErr::XmlEndTagGreaterThan,
         u"KyNodeClass::loadNodeTree(): '>' for end tag not found where expected"},
        {"misplaced end tag", u"<a><b></a>", -2, KyErr::XmlChildFailed,
         KyErr::text(KyErr::XmlMisplacedEndTag) +
             u": KyNodeClass::loadNodeTree(): found misplaced end tag for \"a\" near/on line 1 - end tag for "
             u"\"b\" should come first; KyNodeClass::loadNodeTree(): failed for a child node"},
        {"child comment not closed", u"<a>\n<!-- x", -2, KyErr::XmlChildFailed,
         KyErr::text(KyErr::XmlCommentNotClosed) +
             u": KyNodeClass::loadNodeTree(): missing '-->' after '<!--'; KyNodeClass::loadNodeTree(): "
             u"failed for a child node"},
        {"document type declaration", u"<!DOCTYPE a><a/>", -7, KyErr::XmlMissingEquals,
         u"KyNodeClass::loadNodeTree(): missing '=' for attribute \"a\" for tag \"!DOCTYPE\" near/on line 1"},
        {"processing instruction", u"<?pi?>", -7, KyErr::XmlMissingEquals,
         u"KyNodeClass::loadNodeTree(): missing '=' for attribute \"?\" for tag \"?pi\" near/on line 1"},
        {"declaration-like tag without words", u"<!x>", -6, KyErr::XmlEndOfFileInElement,
         u"KyNodeClass::loadNodeTree(): ran into end of file before end tag for \"!x\"."},
        {"end tag at the top", u"</a>", 1, 0, u""},
    };
    for (const auto& c : cases) {
        // Names the table row in failure messages, since all rows share the same lines of code.
        SCOPED_TRACE(c.what);
        KyNodeClass node;
        EXPECT_EQ(readInto(node, c.input, 0), c.result);
        if (c.number == 0) {
            EXPECT_EQ(node.errors, nullptr);
            continue;
        }
        // The record is dereferenced below, so a missing one has to stop here. This ends the whole
        // test, including the rows still to come.
        ASSERT_NE(node.errors, nullptr);
        EXPECT_EQ(node.errors->number, c.number);
        EXPECT_EQ(errorText(node), u8(c.text.c_str()));
    }
}

// The element b fails before it has any children, so it is not attached. The outer element still
// keeps its name, which lets a caller see where reading stopped.
TEST(XmlReader, MisplacedEndTagDropsTheEmptyChild)
{
    KyNodeClass node;
    ASSERT_EQ(readInto(node, u"<a><b></a>", 0), -2);
    EXPECT_EQ(tagName(&node), "a");
    EXPECT_EQ(childCount(node), 0u);
}

// Counterpart of the test above. The tag d fails on its missing '=' and is dropped, but b already
// holds c, so b stays in the tree with its parent set. A tree from a failed read can thus be
// partly filled.
TEST(XmlReader, FailingChildWithChildrenIsKept)
{
    KyNodeClass node;
    ASSERT_EQ(readInto(node, u"<a><b><c/><d x></b></a>", 0), -2);
    ASSERT_EQ(childCount(node), 1u);
    KyNodeClass* b = child(node, 0);
    EXPECT_EQ(tagName(b), "b");
    EXPECT_EQ(b->parent, &node);
    ASSERT_EQ(childCount(*b), 1u);
    EXPECT_EQ(tagName(child(*b, 0)), "c");
}

// ---- elements and attributes ----

TEST(XmlReader, EmptyElementWithAttribute)
{
    // The three spellings show that white space, line breaks included, may stand around '=' and
    // between '/' and '>', and that either quote character works.
    for (const char16_t* input : {u"<a x=\"1\"/>", u"<a x=\"1\" / >", u"<a\n  x = '1'\n/\n>"}) {
        SCOPED_TRACE(u8(input));
        KyNodeClass node;
        ASSERT_EQ(readInto(node, input, 0), 0);
        EXPECT_EQ(tagName(&node), "a");
        // Two for a single attribute: the tag name in slot 0 is counted too.
        ASSERT_EQ(node.payload.tag->attributeCount(), 2u);
        const KyNodeAttributeStore2* x = attribute(node, u"x");
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(u8(x->rawValue), "1");
        EXPECT_EQ(x->location.line, -1);   // nodes read from a store carry no locations
        EXPECT_EQ(childCount(node), 0u);
        EXPECT_EQ(node.errors, nullptr);
    }
}

// Unlike the errors above, this one does not stop the read. In "<a/b>" the slash closes a, the b
// is lost, and the rest, ">x", turns into text after it. The result stays 0 and the record sits on
// the child, so checking only the root's errors would miss it.
TEST(XmlReader, SlashFollowedByNameRecordsErrorAndReadsOn)
{
    KyNodeClass root;
    ASSERT_EQ(readInto(root, u"<r><a/b>x</r>", 0), 0);
    EXPECT_EQ(root.errors, nullptr);
    ASSERT_EQ(childCount(root), 2u);
    KyNodeClass* a = child(root, 0);
    EXPECT_EQ(tagName(a), "a");
    ASSERT_NE(a->errors, nullptr);
    EXPECT_EQ(a->errors->number, KyErr::XmlMissingGreaterThan);
    EXPECT_EQ(errorText(*a), "KyNodeClass::loadNodeTree(): missing '>' after '/' near/on line 1");
    EXPECT_EQ(text(child(root, 1)), ">x");
}

TEST(XmlReader, AttributeRawAndPlainValues)
{
    KyNodeClass node;
    ASSERT_EQ(readInto(node, u"<a t=\"x &amp; y\" u='q' w=word-1 n=\"&#65;&#x42;&eacute;\" s=\"one\ntwo\"/>", 0), 0);
    const KyNodeAttributeStore2* t = attribute(node, u"t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(u8(t->rawValue), "x &amp; y");   // kept undecoded until read
    // Must be checked before the first plain() call, which makes getPlainValue() fill plainValue
    // in. The same field is expected to be set right after.
    EXPECT_EQ(t->plainValue, nullptr);
    EXPECT_EQ(plain(node, u"t"), "x & y");
    EXPECT_NE(t->plainValue, nullptr);
    EXPECT_EQ(plain(node, u"u"), "q");
    EXPECT_TRUE(attribute(node, u"u")->rawIsPlain);
    // A value without quotes is accepted, although XML itself requires them.
    EXPECT_EQ(plain(node, u"w"), "word-1");
    // Decimal 65 is A, hexadecimal 42 is B, and the named reference gives U+00E9, which is C3 A9
    // in UTF-8. Names beyond the five that XML predefines are therefore decoded too.
    EXPECT_EQ(plain(node, u"n"), "AB\xc3\xa9");
    EXPECT_EQ(plain(node, u"s"), "one two");   // a line break in a quoted value is one space
}

// Declarations are listed in source order on the element that carries them, the default namespace
// with an empty prefix. Names keep their prefix as written, so lookups must ask for "p:x", and the
// child's list is null because nothing is inherited into it.
TEST(XmlReader, NamespacesAreRecordedNotResolved)
{
    KyNodeClass node;
    ASSERT_EQ(readInto(node, u"<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:c p:x=\"1\"/></r>", 0), 0);
    ASSERT_NE(node.payload.tag->namespaces, nullptr);
    ASSERT_EQ(node.payload.tag->namespaces->inarray, 2u);
    EXPECT_EQ(u8(node.payload.tag->namespaces->at(0)->prefix), "");
    EXPECT_EQ(u8(node.payload.tag->namespaces->at(0)->namespaceName), "urn:d");
    EXPECT_EQ(u8(node.payload.tag->namespaces->at(1)->prefix), "p");
    EXPECT_EQ(u8(node.payload.tag->namespaces->at(1)->namespaceName), "urn:p");
    EXPECT_TRUE(node.payload.tag->declaresNamespaceAux(StrStore(u"p")));
    ASSERT_EQ(childCount(node), 1u);
    KyNodeClass* c = child(node, 0);
    EXPECT_EQ(tagName(c), "p:c");
    EXPECT_EQ(plain(*c, u"p:x"), "1");
    EXPECT_EQ(c->payload.tag->namespaces, nullptr);
}

// ---- text, comments and CDATA ----

TEST(XmlReader, TextOnOneLineIsDecoded)
{
    KyNodeClass node;
    ASSERT_EQ(readInto(node, u"<a>1 &lt; 2</a>", 0), 0);
    ASSERT_EQ(childCount(node), 1u);
    KyNodeClass* t = child(node, 0);
    // Text within one line is a KyNodeText. A line break in the text changes the kind, and with it
    // the payload member that may be read.
    EXPECT_EQ(t->kind, KyNodeClass::KyNodeText);
    EXPECT_EQ(text(t), "1 < 2");
    EXPECT_EQ(t->parent, &node);
    EXPECT_EQ(t->index, 0);
}

TEST(XmlReader, TextAcrossLinesIsDecodedLineByLine)
{
    KyNodeClass node;
    ASSERT_EQ(readInto(node, u"<a>x &amp;\n&quot;y&quot;</a>", 0), 0);
    ASSERT_EQ(childCount(node), 1u);
    KyNodeClass* t = child(node, 0);
    // Has to hold before payload.fileStore is touched, because that member is only meaningful for
    // multi-line text.
    ASSERT_EQ(t->kind, KyNodeClass::KyNodeMultiLineText);
    ASSERT_EQ(t->payload.fileStore->getLineCount(), 2u);
    EXPECT_EQ(u8(t->payload.fileStore->lines.at(0)), "x &");
    EXPECT_EQ(u8(t->payload.fileStore->lines.at(1)), "\"y\"");
}

// Comments and CDATA use the same two kinds as ordinary text and are told apart by flags alone.
// References in them are not decoded: " a &amp; b " comes back unchanged, since neither form has
// entities in XML.
TEST(XmlReader, CommentsAndCDataKeepTheirText)
{
    KyNodeClass node;
    ASSERT_EQ(readInto(node, u"<a><!-- a &amp; b --><![CDATA[<x> & y]]><!--first\nsecond\nthird--></a>", 0), 0);
    ASSERT_EQ(childCount(node), 3u);
    KyNodeClass* comment = child(node, 0);
    EXPECT_EQ(comment->kind, KyNodeClass::KyNodeText);
    EXPECT_EQ(comment->flags, KyNodeClass::FlagComment);
    EXPECT_EQ(text(comment), " a &amp; b ");
    KyNodeClass* cdata = child(node, 1);
    EXPECT_EQ(cdata->flags, KyNodeClass::FlagCData);
    EXPECT_EQ(text(cdata), "<x> & y");
    KyNodeClass* multi = child(node, 2);
    ASSERT_EQ(multi->kind, KyNodeClass::KyNodeMultiLineText);
    EXPECT_EQ(multi->flags, KyNodeClass::FlagComment);
    const FileStore& lines = *multi->payload.fileStore;
    ASSERT_EQ(lines.getLineCount(), 3u);
    EXPECT_EQ(u8(lines.lines.at(0)), "first");
    EXPECT_EQ(u8(lines.lines.at(1)), "second");
    EXPECT_EQ(u8(lines.lines.at(2)), "third");
}

// With flag 4 text goes at every level, so b loses "inner" and ends up without children, while
// comments and CDATA stay. Indexes count only the nodes that were kept and run 0, 1, 2 without
// gaps.
TEST(XmlReader, DiscardFlagDropsTextOnly)
{
    const char16_t* input = u"<a>\n  text <b>inner</b>\n  <!-- c -->\n  <![CDATA[d]]>\n  tail\n</a>";
    KyNodeClass node;
    ASSERT_EQ(readInto(node, input, 4), 0);
    ASSERT_EQ(childCount(node), 3u);
    EXPECT_EQ(tagName(child(node, 0)), "b");
    EXPECT_EQ(childCount(*child(node, 0)), 0u);
    EXPECT_EQ(child(node, 1)->flags, KyNodeClass::FlagComment);
    EXPECT_EQ(child(node, 2)->flags, KyNodeClass::FlagCData);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(child(node, i)->index, static_cast<int32_t>(i));

    KyNodeClass withText;
    ASSERT_EQ(readInto(withText, input, 0), 0);
    EXPECT_EQ(childCount(withText), 7u);   // text, b, text, comment, text, CDATA, text
}

// White space and blank lines are allowed before and after the declaration, and it may be as short
// as "<?xml?>". It leaves no node behind. Other processing instructions are not skipped: the table
// above shows "<?pi?>" failing with -7.
TEST(XmlReader, DeclarationIsSkipped)
{
    KyNodeClass node;
    ASSERT_EQ(readInto(node, u"\n  <?xml version=\"1.0\" encoding=\"UTF-8\"?>  \n\n<a/>", 0), 0);
    EXPECT_EQ(tagName(&node), "a");
    KyNodeClass tight;
    ASSERT_EQ(readInto(tight, u"<?xml?><b/>", 0), 0);
    EXPECT_EQ(tagName(&tight), "b");
}

// ---- reading children ----

TEST(XmlReader, AsChildrenOfEmptyStore)
{
    FileStore store;
    loadText(store, u"");
    KyNodeClass root;
    // Here 2 is the ordinary end of input and not a failure, so callers must not treat every
    // nonzero result as an error.
    EXPECT_EQ(root.loadNodeTreeAsChildren(store, KyNodeClass::ReadSkipDeclaration), 2);
    EXPECT_EQ(childCount(root), 0u);
    EXPECT_EQ(root.errors, nullptr);
}

// ReadAllAsChildren makes loadNodeTree() gather all top-level nodes under root instead of stopping
// after the first. The declaration does not become a child, and the line breaks between nodes go
// with the dropped text, which leaves comment, a and b.
TEST(XmlReader, AsChildrenReadsEveryTopLevelNode)
{
    FileStore store;
    loadText(store, u"<?xml version=\"1.0\"?>\n<!--c-->\n<a/>\n<b>t</b>\n");
    KyNodeClass root;
    ASSERT_EQ(root.loadNodeTree(store, KyNodeClass::ReadSkipDeclaration | KyNodeClass::ReadAllAsChildren
                                           | KyNodeClass::ReadDropText),
              2);
    ASSERT_EQ(childCount(root), 3u);
    EXPECT_EQ(child(root, 0)->flags, KyNodeClass::FlagComment);
    EXPECT_EQ(tagName(child(root, 1)), "a");
    EXPECT_EQ(tagName(child(root, 2)), "b");
    EXPECT_EQ(child(root, 2)->index, 2);
}

// The stray end tag stops the list, so b after it is never read, while the a already read is kept.
// The single-node loader also answers 1 for a lone end tag but leaves no error record; here one is
// set.
TEST(XmlReader, TopLevelEndTagIsAnError)
{
    FileStore store;
    loadText(store, u"<a/></a><b/>");
    KyNodeClass root;
    ASSERT_EQ(root.loadNodeTreeAsChildren(store, KyNodeClass::ReadSkipDeclaration), 1);
    ASSERT_EQ(childCount(root), 1u);
    EXPECT_EQ(tagName(child(root, 0)), "a");
    ASSERT_NE(root.errors, nullptr);
    EXPECT_EQ(root.errors->number, KyErr::XmlLoadingChild);
    EXPECT_EQ(errorText(root), "loadNodeTreeAsChildren(): error loading child");
}

// At the top level a failing node is dropped even though it already has a child, unlike the nested
// case in FailingChildWithChildrenIsKept. The result is the failing node's own code, and the
// number of the innermost cause survives in the text, followed by ": ".
TEST(XmlReader, AsChildrenDropsTheFailingNode)
{
    FileStore store;
    loadText(store, u"<a/><b><c/><d x></b>");
    KyNodeClass root;
    ASSERT_EQ(root.loadNodeTreeAsChildren(store, KyNodeClass::ReadSkipDeclaration), -2);
    ASSERT_EQ(childCount(root), 1u);
    EXPECT_EQ(tagName(child(root, 0)), "a");
    ASSERT_NE(root.errors, nullptr);
    EXPECT_EQ(root.errors->number, KyErr::XmlLoadingChild);
    EXPECT_NE(errorText(root).find(std::to_string(KyErr::XmlMissingEquals) + ": "), std::string::npos);
}

// ---- nesting limit ----

std::u16string nested(size_t depth, bool closed)
{
    std::u16string s;
    // One level takes 3 characters to open and 4 to close, so 8 per level is enough without
    // regrowing the string.
    s.reserve(depth * 8);
    for (size_t i = 0; i < depth; ++i) s += u"<a>";
    if (closed)
        for (size_t i = 0; i < depth; ++i) s += u"</a>";
    return s;
}

// Counts the node itself as 1 and follows first children only, which is right for the single
// chains nested() builds but not for trees in general. It loops instead of recursing, so depth
// costs no stack.
size_t depthOf(const KyNodeClass& node)
{
    size_t depth = 1;
    for (const KyNodeClass* n = &node; childCount(*n) != 0; n = child(*n, 0)) ++depth;
    return depth;
}

// The limit is inclusive: exactly MaxNestingDepth open elements still read without an error.
TEST(XmlReader, NestingUpToTheLimitIsRead)
{
    KyNodeClass node;
    ASSERT_EQ(readInto(node, nested(KyXmlReader::MaxNestingDepth, true), 0), 0);
    EXPECT_EQ(depthOf(node), KyXmlReader::MaxNestingDepth);
    EXPECT_EQ(node.errors, nullptr);
}

TEST(XmlReader, DeepNestingGivesDepthErrorNotCrash)
{
    for (size_t depth : {size_t(KyXmlReader::MaxNestingDepth + 1), size_t(100000)}) {
        SCOPED_TRACE(depth);
        KyNodeClass node;
        // Depth 1001 is a well-formed document, so the limit is its only problem. The 100000 case
        // is left unclosed and must still report the depth, which shows that the limit is checked
        // on the way down, before the end of the input is reached.
        EXPECT_EQ(readInto(node, nested(depth, depth < 5000), 0), KyXmlReader::ReadChildFailed);
        ASSERT_NE(node.errors, nullptr);
        EXPECT_EQ(node.errors->number, KyErr::XmlChildFailed);
        const std::string errors = errorText(node);
        EXPECT_NE(errors.find("KyNodeClass::loadNodeTree(): element \"a\" is nested more than 1000 levels deep "
                              "near/on line 1; KyNodeClass::loadNodeTree(): failed for a child node"),
                  std::string::npos);
    }
    // Deep nesting inside a top-level list fails the same way.
    FileStore store;
    // Only the nested part fails: the element ok, read before it, remains as the single child.
    loadText(store, u"<ok/>" + nested(100000, false));
    KyNodeClass root;
    EXPECT_EQ(root.loadNodeTreeAsChildren(store, KyNodeClass::ReadSkipDeclaration), KyXmlReader::ReadChildFailed);
    EXPECT_EQ(childCount(root), 1u);
}

// The first document breaks the nesting limit, the second stays below it and fails on a misplaced
// end tag at the bottom. Adding the 23-character phrase once per level would give over 11000
// characters for 500 levels, so the bound of 300 catches any such growth.
TEST(XmlReader, AFailureDeepDownIsReportedOnceNotOncePerLevel)
{
    // The reason and one "failed for a child node", however deep the document goes.
    for (const std::u16string& document : {nested(400000, false), nested(500, false) + u"<b></c>"}) {
        KyNodeClass node;
        EXPECT_EQ(readInto(node, document, 0), KyXmlReader::ReadChildFailed);
        const std::string errors = errorText(node);
        EXPECT_LT(errors.size(), 300u) << errors.substr(0, 600);
        size_t count = 0;
        // Each search resumes one character past the last hit; without that step the same hit
        // would be found forever.
        for (size_t at = errors.find("failed for a child node"); at != std::string::npos;
             at = errors.find("failed for a child node", at + 1))
            ++count;
        EXPECT_EQ(count, 1u);
    }
}

// ---- files ----

TEST(XmlReader, ReadsTargetListFile)
{
    KyNodeClass root;
    // The overload that takes a path opens the file itself. As with a store, 2 is the normal end
    // when all top-level nodes are read.
    ASSERT_EQ(root.loadNodeTree(KyWide::fromUtf8(xmlReaderFixture("targets.xml")).c_str(),
                                KyNodeClass::ReadAllAsChildren | KyNodeClass::ReadDropText),
              2);
    ASSERT_EQ(childCount(root), 2u);
    EXPECT_EQ(text(child(root, 0)), " target list ");
    KyNodeClass* targets = child(root, 1);
    EXPECT_EQ(tagName(targets), "targets");
    EXPECT_EQ(plain(*targets, u"version"), "2");
    EXPECT_EQ(targets->payload.tag->namespaces->inarray, 2u);
    ASSERT_EQ(childCount(*targets), 3u);
    EXPECT_EQ(plain(*child(*targets, 0), u"q:kind"), "file");
    EXPECT_EQ(plain(*child(*targets, 0), u"path"), "/srv/site/caf\xc3\xa9 & bar.html");
    EXPECT_EQ(plain(*child(*targets, 1), u"path"), "/srv/a.html");
    EXPECT_EQ(text(child(*targets, 2)), "<raw & kept>");

    // Second read of the same file with text kept, so white space between elements now appears as
    // children and fixed positions no longer work.
    KyNodeClass withText;
    ASSERT_EQ(withText.loadNodeTree(KyWide::fromUtf8(xmlReaderFixture("targets.xml")).c_str(), KyNodeClass::ReadAllAsChildren),
              2);
    KyNodeClass* target = nullptr;
    for (size_t i = 0; i < childCount(withText); ++i)
        if (tagName(child(withText, i)) == "targets") target = child(withText, i);
    ASSERT_NE(target, nullptr);
    KyNodeClass* second = nullptr;
    // The test for isElement comes first, so n advances for elements only and stops the choice at
    // the second one, whatever text nodes lie between.
    for (size_t i = 0, n = 0; i < childCount(*target); ++i)
        if (child(*target, i)->isElement && ++n == 2) second = child(*target, i);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(childCount(*second), 1u);
    // The entities are decoded, and the line break within the text comes out of
    // getNodeText_NoLoc() as CR LF.
    EXPECT_EQ(text(child(*second, 0)), "Check <all>\r\n  links");
}

// A file that cannot be opened has its own code, apart from the parse failures between -2 and -9
// in the table above.
TEST(XmlReader, MissingFileGivesMinus100)
{
    KyNodeClass root;
    EXPECT_EQ(root.loadNodeTree(KyWide::fromUtf8(xmlReaderFixture("no-such-file.xml")).c_str(), 0), -100);
}

}  // namespace
