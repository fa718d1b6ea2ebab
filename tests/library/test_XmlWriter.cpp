/*
 * Builds node trees by hand or by loading them, writes them out and compares the result with exact
 * text or bytes. File tests go through printNodeTreeCodePage() into a temporary folder, layout
 * tests through written(), which prints into a FileStore in memory. The rest covers single slots,
 * the annotated outline, element paths, and round trips in which a saved file is loaded and saved
 * again. Trees start from a root on the stack whose first attribute slot is its tag name, and grow
 * through element() and textChild().
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "LibraryTestText.h"
#include "FileStore.h"
#include "KyNodeClass.h"
#include "KyWide.h"
#include "KyXmlReader.h"

namespace fs = std::filesystem;

namespace {

using librarytest::u8;

std::string xmlWriterFixture(const char* name) { return std::string(QM_TEST_DATA) + "/fixtures/xml-writer/" + name; }

// Binary mode keeps CR LF pairs intact for exact comparison. A file that cannot be opened reads as
// "", so comparing two files proves something only after both saves were asserted.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces existing content. The stream closes on leaving the function, so the bytes are in the
// file before the caller goes on.
void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Owns a uniquely named folder for one test and removes it with everything in it at the end of the
// scope, also when an ASSERT leaves the test early.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "qm-xmlwriter-XXXXXX").string();
        // mkdtemp() overwrites the six X characters in place, which is why it gets the string's
        // own buffer. On failure path stays empty, and the destructor then removes nothing.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder()
    {
        // The error_code form of remove_all() reports trouble here instead of throwing out of a
        // destructor.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Takes the path's bytes as UTF-8, which the library's wide strings are then made from.
StrStore pathText(const fs::path& path) { return StrStore(KyWide::fromUtf8(path.string())); }

// The tree as written at level 0 with the given options, lines joined with LF.
std::string written(const KyNodeClass& node, unsigned flags = 0, int level = 0)
{
    FileStore store;
    node.printNodeTree(&store, level, flags);
    StrStore out;
    out << store;
    return u8(out);
}

KyNodeClass* element(KyNodeClass& parent, const char16_t* name) { return parent.addChildNode(name, 0); }

// A child added without a name becomes a text node through setTextContent(). The options choose
// its form in the output: 0 is escaped text, 1 a comment, 8 CDATA, and 1 | 2 a declaration such as
// "<!DOCTYPE x>".
KyNodeClass* textChild(KyNodeClass& parent, const char16_t* text, unsigned options = 0)
{
    KyNodeClass* child = parent.addChildNode(nullptr, 0);
    StrStoreEx content(text);
    child->setTextContent(&content, options);
    return child;
}

// A target list the way the Batch Wizard keeps one: attributes with line breaks and tabs, text-only
// elements, a nested list and an empty element.
void buildTargets(KyNodeClass& root)
{
    // The first attribute added to a bare node becomes its tag name, so this call must come before
    // the real attributes. The cast gives the null value a definite pointer type for the
    // overloaded call.
    root.addAttribute_NotRaw(u"targets", static_cast<const char16_t*>(nullptr));
    root.addAttribute_NotRaw(u"version", u"2");
    KyNodeClass* options = element(root, u"options");
    // Mixes CR LF, a lone LF and a tab on purpose: each has to come back as exactly the same
    // characters.
    options->addAttribute_NotRaw(u"exclude", u"*.bak\r\n*.tmp\n\tdrafts/");
    options->addAttribute_NotRaw(u"title", u"Q&A <\"draft\"> 'one'");
    KyNodeClass* target = element(root, u"target");
    target->addAttribute_NotRaw(u"id", u"t1");
    textChild(*element(*target, u"url"), u"https://example.org/a?x=1&y=<2>");
    KyNodeClass* depth = element(*target, u"depth");
    textChild(*depth, u"3");
    KyNodeClass* empty = element(root, u"target");
    empty->addAttribute_NotRaw(u"id", u"t2");
}

// The exact bytes expected for buildTargets(). Nesting adds one space per level and lines end in
// CR LF. In attribute values '>' and the apostrophe stay as they are, because values are written
// in double quotes, while in element text '>' becomes "&gt;".
const char* const TargetsFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<targets version=\"2\">\r\n"
    " <options exclude=\"*.bak&#13;&#10;*.tmp&#10;&#9;drafts/\" title=\"Q&amp;A &lt;&quot;draft&quot;> 'one'\" />\r\n"
    " <target id=\"t1\">\r\n"
    "  <url>https://example.org/a?x=1&amp;y=&lt;2&gt;</url>\r\n"
    "  <depth>3</depth>\r\n"
    " </target>\r\n"
    " <target id=\"t2\" />\r\n"
    "</targets>\r\n";

// ---- file form ----

TEST(XmlWriter, TargetListFileForm)
{
    TempFolder folder;
    const fs::path file = folder.path / "targets.xml";
    KyNodeClass root;
    buildTargets(root);
    // 65001 is the Windows code page number for UTF-8. The two zeros leave the other settings at
    // their defaults, and a result of 0 means the file was saved.
    ASSERT_EQ(root.printNodeTreeCodePage(pathText(file), 65001, 0, 0, KyNodeClass::PrintUtf8Declaration), 0);
    EXPECT_EQ(readBytes(file), TargetsFile);
}

struct DeclarationCase {
    int codePage;
    unsigned flags;
    // Null marks the UTF-16 row, whose bytes contain zeros and so cannot be compared as a C
    // string.
    const char* expected;
};

TEST(XmlWriter, DeclarationFollowsCodePage)
{
    // With UTF-8 output, flags 1 and 2 both name the encoding. With code page 1252, flag 1 writes
    // a declaration without an encoding, and flag 0 writes none at all.
    const DeclarationCase cases[] = {
        {65001, 1, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root />\r\n"},
        {65001, 2, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root />\r\n"},
        {1252, 1, "<?xml version=\"1.0\"?>\r\n<root />\r\n"},
        {1200 /* checked below */, 1, nullptr},
        {65001, 0, "<root />\r\n"},
    };
    TempFolder folder;
    KyNodeClass root;
    root.addAttribute_NotRaw(u"root", static_cast<const char16_t*>(nullptr));
    for (const DeclarationCase& c : cases) {
        SCOPED_TRACE(c.codePage);
        // All rows save to the same name, so every save after the first also has to replace an
        // existing file completely.
        const fs::path file = folder.path / "decl.xml";
        ASSERT_EQ(root.printNodeTreeCodePage(pathText(file), c.codePage, 0, 0, c.flags), 0);
        if (c.expected) {
            EXPECT_EQ(readBytes(file), c.expected);
        } else {
            // UTF-16: the plain declaration, in two-byte units.
            const std::string bytes = readBytes(file);
            std::u16string text;
            // Joins two bytes, low byte first, into one unit: 3C 00 becomes U+003C, '<'. The casts
            // to unsigned char keep bytes above 7F from being sign-extended into the upper half.
            // The bound i + 1 leaves an odd last byte unread.
            for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
                                              | (static_cast<unsigned char>(bytes[i + 1]) << 8));
            EXPECT_EQ(u8(text.c_str()), "<?xml version=\"1.0\"?>\r\n<root />\r\n");
        }
    }
    // The string numbers 1 and 2 match the declaration flags used above, and a number outside them
    // gives null instead of an empty string.
    EXPECT_EQ(u8(KyNodeClass::getString(1)), "<?xml version=\"1.0\"?>");
    EXPECT_EQ(u8(KyNodeClass::getString(2)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(KyNodeClass::getString(3), nullptr);
}

TEST(XmlWriter, SavingReplacesTheFileThroughATemporaryFile)
{
    TempFolder folder;
    const fs::path file = folder.path / "targets.xml";
    const fs::path link = folder.path / "same-file.xml";
    writeBytes(file, "old content\n");
    // Must exist before the save. Putting a new file in place by renaming would leave this second
    // name on the old content, so the test can tell the two ways of saving apart.
    fs::create_hard_link(file, link);

    KyNodeClass root;
    buildTargets(root);
    ASSERT_EQ(root.printNodeTreeCodePage(pathText(file), 65001, 0, 0, KyNodeClass::PrintUtf8Declaration), 0);
    EXPECT_EQ(readBytes(file), TargetsFile);
    // A file with another hard link gets the complete new content in place: both names show it.
    EXPECT_EQ(readBytes(link), TargetsFile);
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    // Exactly the two names made above may remain; a third entry would be a leftover temporary
    // file.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path)) ++entries;
    EXPECT_EQ(entries, 2u) << "a temporary file was left behind";
}

// Saving onto a name that belongs to a folder cannot work. The answer is -100, the same code the
// loader gives for a missing file, and neither the folder nor its content is touched.
TEST(XmlWriter, FailedSaveAnswersMinus100AndKeepsWhatWasThere)
{
    TempFolder folder;
    const fs::path directory = folder.path / "a-folder.xml";
    fs::create_directory(directory);
    writeBytes(directory / "inside.txt", "kept");
    KyNodeClass root;
    buildTargets(root);
    EXPECT_EQ(root.printNodeTreeCodePage(pathText(directory), 65001, 0, 0, KyNodeClass::PrintUtf8Declaration), -100);
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_EQ(readBytes(directory / "inside.txt"), "kept");
}

// ---- layout and escaping ----

TEST(XmlWriter, EscapingOfValuesAndText)
{
    KyNodeClass root;
    root.addAttribute_NotRaw(u"r", static_cast<const char16_t*>(nullptr));
    KyNodeClass* a = element(root, u"a");
    a->addAttribute_NotRaw(u"v", u"<&\">");
    a->addAttribute_NotRaw(u"apos", u"it's");
    a->addAttribute_Raw(StrStore(u"raw"), StrStore(u"x&amp;y&#10;z"));   // decoded, then escaped again
    auto* nameOnly = new KyNodeAttributeStore2();
    nameOnly->name.setString(u"checked");
    // Marks an attribute without a value, which is written as the bare word checked, with no
    // equals sign or quotes.
    nameOnly->flags = KyNodeAttributeStore2::FlagNameOnly;
    a->addAttribute(nameOnly);
    textChild(*element(root, u"t"), u"<&\">");
    textChild(root, u"a<b>", 1);                    // comment: as it is
    textChild(root, u"x<y", 8);                     // CDATA: as it is
    textChild(root, u"!DOCTYPE x", 1 | 2);          // declaration-like comment
    // Comment, CDATA and declaration nodes follow directly after the preceding end tag without a
    // line break, since added white space would become part of the document's text. Only the
    // root's end tag starts a new line.
    EXPECT_EQ(written(root),
              "<r>\n"
              " <a v=\"&lt;&amp;&quot;>\" apos=\"it's\" raw=\"x&amp;y&#10;z\" checked />\n"
              " <t>&lt;&amp;\"&gt;</t><!--a<b>--><![CDATA[x<y]]><!DOCTYPE x>\n"
              "</r>");
}

TEST(XmlWriter, OnlyWhatXmlAllowsIsWritten)
{
    // Controls other than tab, LF and CR, U+FFFE and U+FFFF have no place in XML, not even as a
    // character reference: they are left out. A lone surrogate has no UTF-8 form: U+FFFD. An
    // attribute read twice is written once, with the value lookups give (the first).
    KyNodeClass root;
    root.addAttribute_NotRaw(u"r", static_cast<const char16_t*>(nullptr));
    KyNodeClass* a = element(root, u"a");
    a->addAttribute_NotRaw(u"v", u"x\u0001y\u0008\u000B\u000C\u001F\t\n\r\uFFFE\uFFFFz");
    a->addAttribute_NotRaw(u"s", u"\xD800-\xDCE9-\U0001F600");
    a->addAttribute_Raw(StrStore(u"twice"), StrStore(u"first"));
    a->addAttribute_Raw(StrStore(u"twice"), StrStore(u"second"));
    // Raw values are decoded before writing, so a reference cannot smuggle in a forbidden
    // character: U+0001 vanishes, while the tab is written as "&#9;" again.
    a->addAttribute_Raw(StrStore(u"ref"), StrStore(u"&#1;&#9;"));
    textChild(*element(root, u"t"), u"a\u0002b\u001Bc");
    textChild(root, u"x--y-", 1);        // a comment: no "--", no "-" at its end
    // The first section ends after "p]]" and a second one opens with ">q", so a parser that joins
    // both gets "p]]>q" back.
    textChild(root, u"p]]>q\u0007", 8);  // CDATA: "]]>" ends it, so it is split there
    EXPECT_EQ(
        written(root),
        "<r>\n"
        " <a v=\"xy&#9;&#10;&#13;z\" s=\"\xEF\xBF\xBD-\xEF\xBF\xBD-\xF0\x9F\x98\x80\" twice=\"first\" ref=\"&#9;\" />\n"
        " <t>abc</t><!--x- -y- --><![CDATA[p]]]]><![CDATA[>q]]>\n"
        "</r>");
    // LookupSkipTagName leaves slot 0 out of the search, so an element's own name cannot be taken
    // for an attribute.
    ASSERT_NE(a->getAttributeValueString2(u"twice", KyNodeClass::LookupSkipTagName), nullptr);
    EXPECT_EQ(u8(*a->getAttributeValueString2(u"twice", KyNodeClass::LookupSkipTagName)), "first");
}

TEST(XmlWriter, PrintStringOfSlots)
{
    // The second argument picks the part to print: 1 gives the tag name, 2 an attribute's name and
    // 3 its value; the third is the slot. The output string is replaced on each call, not
    // extended.
    KyNodeClass node;
    node.addAttribute_NotRaw(u"item", static_cast<const char16_t*>(nullptr));
    node.addAttribute_NotRaw(u"note", u"a\tb\"c");
    StrStore out;
    EXPECT_EQ(node.getPrintString(out, 1, 0, 0), 0);
    EXPECT_EQ(u8(out), "item");
    EXPECT_EQ(node.getPrintString(out, 2, 1, KyNodeClass::PrintQuoted), 0);
    EXPECT_EQ(u8(out), "\"note\"");
    EXPECT_EQ(node.getPrintString(out, 3, 1, KyNodeClass::PrintQuoted), 0);
    EXPECT_EQ(u8(out), "\"a&#9;b&quot;c\"");
    // A slot below or beyond the array answers -2. The output is still overwritten, and with
    // PrintQuoted it holds an empty pair of quotes, so stale text from the previous call cannot be
    // mistaken for a value.
    EXPECT_EQ(node.getPrintString(out, 3, -1, KyNodeClass::PrintQuoted), -2);
    EXPECT_EQ(u8(out), "\"\"");
    EXPECT_EQ(node.getPrintString(out, 2, 1000, 0), -2);
    EXPECT_EQ(u8(out), "");
}

TEST(XmlWriter, EndTagPlacement)
{
    KyNodeClass root;
    root.addAttribute_NotRaw(u"r", static_cast<const char16_t*>(nullptr));
    // Text as first child keeps "one" directly behind the start tag, yet the element after it goes
    // on its own line, and so does the end tag. An element holding only text stays on one line.
    KyNodeClass* mixed = element(root, u"m");
    textChild(*mixed, u"one");
    element(*mixed, u"e");
    textChild(*element(root, u"t"), u"only text");
    element(root, u"open")->flags |= KyNodeClass::FlagEndTagPresent;   // no children, explicit end tag
    KyNodeClass* kept = element(root, u"k");
    // Set on k alone, but it reaches the whole subtree: x and y inside it are written without line
    // breaks too.
    kept->flags |= KyNodeClass::FlagKeepFormatting;
    element(*element(*kept, u"x"), u"y");

    EXPECT_EQ(written(root),
              "<r>\n"
              " <m>one\n"
              "  <e />\n"
              " </m>\n"
              " <t>only text</t>\n"
              " <open></open>\n"
              " <k><x><y /></x></k>\n"
              "</r>");
    // Option 0x10: a space instead of a line break before such end tags.
    EXPECT_EQ(written(root, 0x10),
              "<r>\n"
              " <m>one\n"
              "  <e /> </m>\n"
              " <t>only text</t>\n"
              " <open></open>\n"
              " <k><x><y /></x></k> </r>");
    // Level -1: everything on the current line.
    EXPECT_EQ(written(root, 0, -1), "<r><m>one<e /></m><t>only text</t><open></open><k><x><y /></x></k></r>");
}

// Streaming a node appends to the string, so the prefix "node: " stays. A null node is written as
// a marker instead of being dereferenced, which makes this form usable in diagnostics.
TEST(XmlWriter, TextFormOfANode)
{
    StrStore out(u"node: ");
    out << static_cast<const KyNodeClass*>(nullptr);
    EXPECT_EQ(u8(out), "node: (nullptr)");

    KyNodeClass root;
    root.addAttribute_NotRaw(u"r", static_cast<const char16_t*>(nullptr));
    element(root, u"c");
    out.setString(u"node: ");
    out << root;
    // Level 2: the child sits three spaces in.
    EXPECT_EQ(u8(out), "node: <r>\n   <c />\n  </r>");
}

TEST(XmlWriter, AnnotatedOutline)
{
    // The outline shows where each tag came from: a number in parentheses is its source line, and
    // "(i)" stands for a tag that was not in the source. Attributes and text are left out.
    KyNodeClass root;
    auto* name = new KyNodeAttributeStore2();
    name->name.setString(u"html");
    // The middle number is the line, as the checks on where at the end confirm.
    name->location = SpecificLocation(0, 1, 1);
    root.addAttribute(name);
    KyNodeClass* body = element(root, u"body");
    body->flags |= KyNodeClass::FlagImplied;
    KyNodeClass* p = body->addChildNode(nullptr, 0);
    auto* pName = new KyNodeAttributeStore2();
    pName->name.setString(u"p");
    pName->location = SpecificLocation(0, 3, 2);
    p->addAttribute(pName);
    p->addAttribute_NotRaw(u"class", u"left");
    textChild(*p, u"text is left out");
    root.closeTag_TakesLoc(StrStore(u"html"), new SpecificLocation(0, 5, 1), KyNodeClass::CloseEndTagPresent);

    FileStore store;
    // Filled in step with the output: entry n belongs to output line n. The line for body has a
    // null entry because body has no location, so readers of this array must check for null.
    PointerArrayManagerT<SpecificLocation> where(true);
    KyNodeClass::KyNodeprintNodeTreeArgs args;
    args.output = &store;
    args.flags = 4 | 8 | 0x20;
    args.locations = &where;
    root.printNodeTree(args);
    StrStore out;
    out << store;
    EXPECT_EQ(u8(out),
              "<html> (1)\n"
              "| <body> (i)\n"
              "| | <p> (3) </p> (i)\n"
              "| </body> (i)\n"
              "</html> (5)");
    ASSERT_NE(where.at(0), nullptr);
    EXPECT_EQ(where.at(0)->line, 1);
    EXPECT_EQ(where.at(1), nullptr);
    ASSERT_NE(where.at(2), nullptr);
    EXPECT_EQ(where.at(2)->line, 3);
    ASSERT_NE(where.at(4), nullptr);
    EXPECT_EQ(where.at(4)->line, 5);
}

// ---- round trips ----

TEST(XmlWriter, WriteReadWriteIsIdentical)
{
    TempFolder folder;
    const fs::path first = folder.path / "first.xml";
    const fs::path second = folder.path / "second.xml";
    KyNodeClass original;
    buildTargets(original);
    textChild(original, u" a comment ", 1);
    ASSERT_EQ(original.printNodeTreeCodePage(pathText(first), 65001, 0, 0, KyNodeClass::PrintUtf8Declaration), 0);

    // Text kept: the white space between elements comes back as text, so the root keeps its
    // source formatting and the file is written back line for line.
    {
        // Loading by file name with flags 0 gets past the declaration on its own, so it is not in
        // the tree and the save has to ask for it again.
        KyNodeClass read;
        ASSERT_EQ(read.loadNodeTree(KyWide::fromUtf8(first.string()).c_str(), 0), 0);
        read.flags |= KyNodeClass::FlagKeepFormatting;
        ASSERT_EQ(read.printNodeTreeCodePage(pathText(second), 65001, 0, 0, KyNodeClass::PrintUtf8Declaration), 0);
        EXPECT_EQ(readBytes(second), readBytes(first));
    }
    // Text dropped (flag 4): the writer's own layout again; only the text-only elements lose text.
    {
        KyNodeClass read;
        ASSERT_EQ(read.loadNodeTree(KyWide::fromUtf8(first.string()).c_str(), KyNodeClass::ReadDropText), 0);
        ASSERT_EQ(read.printNodeTreeCodePage(pathText(second), 65001, 0, 0, KyNodeClass::PrintUtf8Declaration), 0);
        // The comparison is between second and third, not with first: dropping text already
        // removed content such as the 3 in depth. What must hold is that a further read and save
        // changes nothing.
        KyNodeClass again;
        ASSERT_EQ(again.loadNodeTree(KyWide::fromUtf8(second.string()).c_str(), KyNodeClass::ReadDropText), 0);
        const fs::path third = folder.path / "third.xml";
        ASSERT_EQ(again.printNodeTreeCodePage(pathText(third), 65001, 0, 0, KyNodeClass::PrintUtf8Declaration), 0);
        EXPECT_EQ(readBytes(third), readBytes(second));
    }
}

TEST(XmlWriter, LineBreaksAndTabsInAttributeValuesSurviveASave)
{
    // The reader turns a literal line break in a quoted value into one space, so these characters
    // survive only because the writer uses numeric references. A list of patterns, one to a line,
    // would otherwise collapse into a single line after the first save.
    KyNodeClass read;
    ASSERT_EQ(read.loadNodeTree(KyWide::fromUtf8(xmlWriterFixture("options.xml")).c_str(), KyNodeClass::ReadDropText), 0);
    const KyNodeClass* options = read.children ? read.children->at(0) : nullptr;
    ASSERT_NE(options, nullptr);
    const KyNodeAttributeStore2* exclude = options->getAttributeCase(u"exclude", KyNodeClass::LookupSkipTagName);
    ASSERT_NE(exclude, nullptr);
    EXPECT_EQ(u8(*exclude->getPlainValue()), "*.bak\r\n*.tmp\n\tdrafts/");

    TempFolder folder;
    const fs::path file = folder.path / "options.xml";
    ASSERT_EQ(read.printNodeTreeCodePage(pathText(file), 65001, 0, 0, KyNodeClass::PrintUtf8Declaration), 0);
    // The file must match the fixture byte for byte, so loading and saving without an edit leaves
    // a user's file unchanged.
    EXPECT_EQ(readBytes(file), readBytes(xmlWriterFixture("options.xml")));

    KyNodeClass again;
    ASSERT_EQ(again.loadNodeTree(KyWide::fromUtf8(file.string()).c_str(), KyNodeClass::ReadDropText), 0);
    ASSERT_NE(again.children, nullptr);
    EXPECT_EQ(u8(*again.children->at(0)->getAttributeCase(u"exclude", KyNodeClass::LookupSkipTagName)->getPlainValue()),
              "*.bak\r\n*.tmp\n\tdrafts/");
}

// ---- paths ----

TEST(XmlWriter, PathsByIdAndPosition)
{
    // A position counts siblings of the same name from 1, so the second a is "/a[2]" although it
    // is the third child. The root is just "/" and does not appear as a step.
    KyNodeClass root;
    root.addAttribute_NotRaw(u"r", static_cast<const char16_t*>(nullptr));
    KyNodeClass* a1 = element(root, u"a");
    KyNodeClass* b1 = element(root, u"b");
    KyNodeClass* a2 = element(root, u"a");
    KyNodeClass* b2 = element(root, u"b");
    KyNodeClass* c = element(*a2, u"c");
    KyNodeClass* withId = element(*a2, u"item");
    // An element with an id is addressed from anywhere as "//item[@id='first']", and paths of its
    // descendants start there too. Flag 1 turns this off and gives positions all the way.
    withId->addAttribute_NotRaw(u"id", u"first");
    KyNodeClass* apostrophe = element(*a2, u"item");
    apostrophe->addAttribute_NotRaw(u"id", u"it's");
    KyNodeClass* bothQuotes = element(*a2, u"item");
    // An XPath 1.0 string literal has no escape for its own quote character. An apostrophe alone
    // can be put in double quotes, but with both kinds present no literal works, so the path falls
    // back to "/a[2]/item[3]".
    bothQuotes->addAttribute_NotRaw(u"id", u"\"it's\"");
    KyNodeClass* underId = element(*withId, u"c");
    KyNodeClass* idNamedTag = element(*b1, u"id");   // the tag name is no id attribute

    struct Case {
        const KyNodeClass* node;
        unsigned flags;
        const char* path;
    } const cases[] = {
        {&root, 0, "/"},
        {a1, 0, "/a[1]"},
        {b2, 0, "/b[2]"},
        {a2, 0, "/a[2]"},
        {c, 0, "/a[2]/c[1]"},
        {withId, 0, "//item[@id='first']"},
        {withId, 1, "/a[2]/item[1]"},
        {apostrophe, 0, "//item[@id=\"it's\"]"},
        {bothQuotes, 0, "/a[2]/item[3]"},
        {underId, 0, "//item[@id='first']/c[1]"},
        {underId, 1, "/a[2]/item[1]/c[1]"},
        {idNamedTag, 0, "/b[1]/id[1]"},
    };
    StrStore out;
    for (const Case& k : cases) {
        k.node->getPath(out, k.flags);
        EXPECT_EQ(u8(out), k.path);
    }
    KyNodeClass text;
    // A text node on its own has no path. The string is set to "x" first to prove that getPath()
    // clears old content instead of leaving it.
    text.setTextContent(nullptr, 0);
    out.setString(u"x");
    text.getPath(out, 0);
    EXPECT_EQ(u8(out), "");
}

TEST(XmlWriter, PathsOfReadTreesAndImpliedElements)
{
    KyNodeClass container;
    FileStore store;
    store.loadString(StrStore(u"<?xml version=\"1.0\"?>\n<root><x/><x/></root>"));
    // The container has no tag name and sits above the document element, so the real root appears
    // as a step, "/root[1]". In the previous test the named root was itself the top and gave only
    // "/".
    ASSERT_EQ(container.loadNodeTreeAsChildren(store, KyNodeClass::ReadSkipDeclaration | KyNodeClass::ReadDropText), 2);
    const KyNodeClass* root = container.children->at(0);
    StrStore out;
    root->getPath(out, 0);
    EXPECT_EQ(u8(out), "/root[1]");
    root->children->at(1)->getPath(out, 0);
    EXPECT_EQ(u8(out), "/root[1]/x[2]");

    // Implied elements are looked through: rows count across the implied body.
    KyNodeClass table;
    // One tr stands directly in the table and two in the implied tbody, so the last row is number
    // 1 + 2 = 3. The tbody itself never appears as a step, because it was not in the source, and
    // the cell's path continues from "/tr[3]".
    table.addAttribute_NotRaw(u"table", static_cast<const char16_t*>(nullptr));
    element(table, u"tr");
    KyNodeClass* body = element(table, u"tbody");
    body->flags |= KyNodeClass::FlagImplied;
    element(*body, u"tr");
    KyNodeClass* row = element(*body, u"tr");
    KyNodeClass* cell = element(*row, u"td");
    row->getPath(out, 0);
    EXPECT_EQ(u8(out), "/tr[3]");
    cell->getPath(out, 0);
    EXPECT_EQ(u8(out), "/tr[3]/td[1]");
}

}  // namespace
