// The document record: names by flags, kinds by file name and settings, the parser table in the
// settings, scheme files, undo snapshots and the bad-code report.
#include <QPointer>
#include <thread>

#include "DocumentTestSupport.h"
#include "KyEditView.h"
#include "KyRegistryExW.h"
#include "KySchemeSet.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"

using namespace doctest;
namespace fs = std::filesystem;

namespace {

// A fresh fixture object, and with it a fresh sandbox, is made for each test, so settings, message
// boxes and tables left by one test don't reach the next. Tests that need the parser table call
// box.buildParsers() themselves, because some must change the settings before it runs.
class DocumentRecord : public ::testing::Test {
protected:
    DocumentSandbox box;
};

// One record is asked for its name under different flags. An untitled record shows the placeholder
// unless NameNoUntitled asks for an empty string, and an edit adds two asterisks to the tab
// caption unless NameNoModifiedMark suppresses them.
TEST_F(DocumentRecord, NamesFollowTheFlags)
{
    box.buildParsers();
    fileinfoclass untitled(nullptr);
    StrStore out;
    EXPECT_EQ(u8(untitled.getFilename(out, fileinfoclass::NamePath).c_str()), "[Untitled]");
    EXPECT_EQ(u8(untitled.getFilename(out, fileinfoclass::NamePath | fileinfoclass::NameNoUntitled).c_str()), "");
    EXPECT_EQ(u8(untitled.getFilename(out, fileinfoclass::NameTabCaption).c_str()), "[Untitled]");
    untitled.editDoc->insertText(0, u"x");
    EXPECT_EQ(u8(untitled.getFilename(out, fileinfoclass::NameTabCaption).c_str()), "[Untitled]**");
    EXPECT_EQ(u8(untitled.getFilename(out, fileinfoclass::NameTabCaption | fileinfoclass::NameNoModifiedMark).c_str()),
              "[Untitled]");

    fileinfoclass local(nullptr);
    local.localFile = true;
    // The path is set straight on the record and no file is opened, so the names below are worked
    // out from this string alone.
    local.path.setString(u"/work/site/index.html");
    using F = fileinfoclass;
    // The extension comes back without its dot and the folder without a closing slash, so code
    // that joins these parts must add them.
    const struct {
        unsigned int flags;
        const char* expected;
    } cases[] = {
        {F::NameFilePart, "index.html"},
        {F::NamePath, "/work/site/index.html"},
        {F::NamePath | F::NameAddress, "/work/site/index.html"},
        {F::NameTabCaption, "index.html"},
        {F::NameLocalPath, "/work/site/index.html"},
        {F::NameExtension, "html"},
        {F::NameFolder, "/work/site"},
        {F::NamePath | F::NameNoUntitled, "/work/site/index.html"},
        // NamePathOrAddress keeps only NameFolder of the other bits: with NameTabCaption the path, with
        // NameFolder the path too.
        {F::NameTabCaption | F::NamePathOrAddress, "/work/site/index.html"},
        {F::NamePathOrAddress | F::NameFolder, "/work/site/index.html"},
    };
    // std::hex makes a failure print the flag word in hexadecimal, where the combined bits can be
    // read off.
    for (const auto& c : cases) EXPECT_EQ(u8(local.getFilename(out, c.flags).c_str()), c.expected) << std::hex << c.flags;
    local.editDoc->insertText(0, u"x");
    EXPECT_EQ(u8(local.getFilename(out, fileinfoclass::NameTabCaption | fileinfoclass::NameNoModifiedMark).c_str()),
              "index.html");
    EXPECT_EQ(u8(local.getFilename(out, fileinfoclass::NameTabCaption).c_str()), "index.html**");
}

// Extensions match in either case: a.JSONL gives 42 and h.CSS gives 11. An unknown extension and
// an empty name both give -1.
TEST_F(DocumentRecord, KindsComeFromTheFileNameAndTheSettings)
{
    box.buildParsers();
    box.program->configRecord->noExtensionFileTypeID.setString(u"TEXTFILE");
    // README is listed twice on purpose. With flags 0 it gives 10, and with flags 1 it gives 8, so
    // the caller's flag decides how a name without an extension is answered.
    const struct {
        const char* name;
        unsigned int flags;
        int kind;
    } cases[] = {
        {"a.json", 0, 38}, {"a.JSONL", 0, 42}, {"b.ndjson", 0, 43}, {"c.py", 0, 16}, {"d.pyw", 0, 16},
        {"README", 0, 10}, {"README", 1, 8},   {"e.php", 0, 1},     {"f.svg", 0, 41}, {"g.unknown", 0, -1},
        {"h.CSS", 0, 11},  {"", 0, -1},       {"i.mjs", 0, 13},    {"j.CJS", 0, 13}, {"k.js", 0, 13},
        {"site.webmanifest", 0, 38},          {"view.phtml", 0, 33},
    };
    for (const auto& c : cases) {
        parserclass* parser = nullptr;
        EXPECT_EQ(fileinfoclass::getFileType(u16(c.name).c_str(), &parser, c.flags), c.kind) << c.name;
    }
    // The pointer starts as null, so a non-null value afterwards proves that the call filled it
    // in. The .htm extension leads to the entry whose key is HTML.
    parserclass* parser = nullptr;
    fileinfoclass::getFileType(u"x.htm", &parser, 0);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(u8(parser->key.c_str()), "HTML");
}

TEST_F(DocumentRecord, WithoutATableTheBuiltInKindsAnswerFromAnyThread)
{
    // Taking the table away forces getFileType to answer from its built-in kinds, which must work
    // with a null table and a null parser argument.
    parserclass::useTable(nullptr);
    int html = 0, css = 0, text = 0;
    // The thread writes to locals captured by reference. They are compared only after join(),
    // which orders those writes before the reads.
    std::thread reader([&] {
        html = fileinfoclass::getFileType(u"index.SHTML", nullptr, 0);
        css = fileinfoclass::getFileType(u"site.css", nullptr, 0);
        text = fileinfoclass::getFileType(u"notes.txt", nullptr, 0);
    });
    reader.join();
    EXPECT_EQ(html, fileinfoclass::KindHTML);
    EXPECT_EQ(css, fileinfoclass::KindCSS);
    EXPECT_EQ(text, fileinfoclass::KindText);
    EXPECT_EQ(fileinfoclass::getFileType(u"x.unknown", nullptr, 0), fileinfoclass::KindUnknown);
}

// The stored value has to be written before buildParsers(), which reads the settings while it
// makes the table. With 8 stored for HTML, page.html answers 8 instead of the HTML kind.
TEST_F(DocumentRecord, AStoredKindOverridesTheBuiltInOne)
{
    {
        KyRegistryExW registry;
        ASSERT_TRUE(registry.OpenKey(u"Software\\Brightfold\\Quillmark v4\\FileTypesAndParsers\\V9_SYNTAX_HTML", true));
        ASSERT_TRUE(registry.WriteInteger(u"FileType", 8));
        registry.CloseKey();
    }
    box.buildParsers();
    EXPECT_EQ(fileinfoclass::getFileType(u"page.html", nullptr, 0), 8);
}

// With no entries stored yet, building the table also writes it out: 21 entries in memory and 21
// keys in the settings. Syntax schemes and colour schemes each have keys of their own.
TEST_F(DocumentRecord, AFirstRunStoresEveryEntryOfTheTable)
{
    box.buildParsers();
    ASSERT_EQ(box.parsers->size(), 21u);
    KyRegistryExW registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(parserclass::RegistryKey));
    std::vector<std::u16string> keys;
    ASSERT_TRUE(registry.GetKeyNames(keys));
    EXPECT_EQ(keys.size(), 21u);
    registry.CloseKey();
    ASSERT_TRUE(registry.OpenKeyReadOnly(u"Software\\Brightfold\\Quillmark v4\\FileTypesAndParsers\\V9_SYNTAX_Python"));
    StrStore extensions;
    ASSERT_TRUE(registry.ReadString(u"FileExtensions", extensions, 0));
    EXPECT_EQ(u8(extensions.c_str()), "py,pw,pyw");
    int kind = 0;
    ASSERT_TRUE(registry.ReadInteger(u"FileType", kind, 0));
    EXPECT_EQ(kind, 16);
    // The scheme file value is left out on a first run, so readers of these keys must cope with
    // its absence.
    EXPECT_FALSE(registry.ValueExists(u"SchemeFileV220-x64"));
    registry.CloseKey();
    EXPECT_TRUE(registry.OpenKeyReadOnly(u"Software\\Brightfold\\Quillmark v4\\FileTypesAndParsers\\V9_COLOR_default-dark"));
    registry.CloseKey();

    // What the options change is written back and read by the next run.
    parserclass::getParserClassPointer(box.parsers.get(), 1, 0, u"css")->extensions.setString(u"css,less,scss,sass");
    EXPECT_EQ(parserclass::writeToRegistry(box.parsers.get(), parserclass::RegistryKey), 0);
    // This table stands for the next run. The defaults go in first and the stored values are read
    // over them, so the longer extension list replaces the default one.
    parserclass::Table next(true);
    parserclass::initializeParsers(next);
    EXPECT_EQ(parserclass::readFromRegistry(&next, parserclass::RegistryKey), 0);
    // The entry is looked up by its kind, 11, whereas the change above found it by the text css.
    // Both ways must lead to the same entry.
    EXPECT_EQ(u8(parserclass::getParserClassPointer(&next, 2, 11, nullptr)->extensions.c_str()), "css,less,scss,sass");
}

// Loading stops at the first scheme file that fails instead of skipping it. PHP, loaded earlier,
// stays in the master's set, while C is absent although its own file was not removed. One message
// box is shown and the result is -3.
TEST_F(DocumentRecord, AMissingSchemeFileStopsTheLoadingThere)
{
    fs::remove(box.install / "ParserSchemes/syntax/CSS.xml");
    box.buildParsers();
    KyEditDocument master;
    EXPECT_EQ(parserclass::loadLMDSchemes(box.parsers.get(), &master), -3);
    ASSERT_EQ(box.sandbox.boxes.boxes.size(), 1u);
    const auto& shown = box.sandbox.boxes.boxes[0];
    EXPECT_EQ(u8(shown.caption), "Quillmark: Could Not Load Scheme");
    EXPECT_EQ(u8(shown.mainInstruction), "Can't load scheme.");
    EXPECT_EQ(u8(shown.text), "Could not load the editor parser syntax scheme for CSS.");
    EXPECT_NE(u8(shown.footer).find("File: " + (box.install / "ParserSchemes/syntax/CSS.xml").string()), std::string::npos);
    ASSERT_NE(master.schemes, nullptr);
    EXPECT_NE(master.schemes->find(u"PHP", false), nullptr);
    EXPECT_EQ(master.schemes->find(u"C", false), nullptr);
    EXPECT_EQ(master.schemes->find(u"CSS", false), nullptr);
}

TEST_F(DocumentRecord, ApplyingAnEntrySetsSchemesAndSeparators)
{
    box.buildParsers();
    KyEditDocument master;
    ASSERT_EQ(parserclass::loadLMDSchemes(box.parsers.get(), &master), 0);
    // The global master must be set before the record is made, because a new record's edit
    // document takes its schemes from it. The next check confirms that both share the same scheme
    // set.
    KyMasterEditDocument = &master;
    fileinfoclass record(nullptr);
    EXPECT_EQ(record.editDoc->schemes, master.schemes);
    parserclass* text = parserclass::getParserClassPointer(box.parsers.get(), 2, 8, nullptr);
    parserclass* html = parserclass::getParserClassPointer(box.parsers.get(), 1, 0, u"html");
    ASSERT_NE(html, nullptr);
    parserclass::set(html, record.editDoc, 0);
    EXPECT_EQ(u8(record.editDoc->syntaxScheme()), "HTML");
    EXPECT_EQ(u8(record.editDoc->colorScheme()), "default");
    // The plain text entry has no syntax scheme, so applying it clears the HTML one. SetDark
    // changes only which colour scheme is chosen.
    parserclass::set(text, record.editDoc, parserclass::SetDark);
    EXPECT_EQ(u8(record.editDoc->syntaxScheme()), "");
    EXPECT_EQ(u8(record.editDoc->colorScheme()), "default-dark");
    // SetNoHighlighting empties the syntax scheme even for an entry that has one. The dark colours
    // from the previous call stay, although SetDark is not passed again.
    parserclass::set(html, record.editDoc, parserclass::SetNoHighlighting);
    EXPECT_EQ(u8(record.editDoc->syntaxScheme()), "");
    EXPECT_EQ(u8(record.editDoc->colorScheme()), "default-dark");
    EXPECT_EQ(u8(record.editDoc->separators), u8(parserclass::DefaultDelimiters));
    // The master is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    KyMasterEditDocument = nullptr;
}

// A view showing the document gets its lexer through parserclass::set(). Applying the same entry
// with the same flags must leave that lexer alone, while a change of separators or colour scheme
// must replace it.
TEST_F(DocumentRecord, ApplyingAnEntryAgainKeepsTheViewsLexer)
{
    box.buildParsers();
    KyEditDocument master;
    ASSERT_EQ(parserclass::loadLMDSchemes(box.parsers.get(), &master), 0);
    KyMasterEditDocument = &master;
    fileinfoclass record(nullptr);
    KyEditView view;
    view.showDocument(record.editDoc);
    parserclass* html = parserclass::getParserClassPointer(box.parsers.get(), 1, 0, u"html");
    ASSERT_NE(html, nullptr);
    parserclass::set(html, record.editDoc, 0);
    // A replaced lexer is deleted: watched by a guard, not by its address, which a later lexer may
    // be given again.
    QPointer<QsciLexer> lexer = view.lexer();
    ASSERT_FALSE(lexer.isNull());
    // The same entry again: nothing changed, so the view keeps its lexer (a new one restyles the text).
    parserclass::set(html, record.editDoc, 0);
    EXPECT_FALSE(lexer.isNull());
    EXPECT_EQ(view.lexer(), lexer.data());
    // Other separators, then another colour scheme: applied again.
    const StrStore delimiters(html->delimiters.c_str());
    // The entry is the same object as before and only its separators differ, so the comparison has
    // to look at the values and not just at which entry was applied last.
    html->delimiters.setString(u" <>");
    parserclass::set(html, record.editDoc, 0);
    EXPECT_TRUE(lexer.isNull());
    // A QPointer stays null once its object is deleted, so it has to be pointed at the new lexer
    // before the next replacement can be watched.
    lexer = view.lexer();
    ASSERT_FALSE(lexer.isNull());
    html->delimiters.setString(delimiters.c_str());
    parserclass::set(html, record.editDoc, parserclass::SetDark);
    EXPECT_TRUE(lexer.isNull());
    EXPECT_NE(view.lexer(), nullptr);
    EXPECT_EQ(u8(record.editDoc->colorScheme()), "default-dark");
    KyMasterEditDocument = nullptr;
}

// update() settles the kind and applies the matching scheme. A named file gets its kind from the
// extension, here 11 for .css, while an untitled record can be judged by its text, here 1 from the
// HTML doctype.
TEST_F(DocumentRecord, UpdateGivesAKindAndItsScheme)
{
    box.buildParsers();
    const std::string path = box.file("style.css");
    writeBytes(path, "p { color: red }\n");
    auto record = openRecord(path);
    record->update();
    EXPECT_EQ(record->getFileType(), 11);
    EXPECT_EQ(u8(record->editDoc->syntaxScheme()), "CSS");
    fileinfoclass untitled(nullptr);
    untitled.editDoc->setText(u"<!DOCTYPE html>\n<html><body><p>x</p></body></html>\n");
    EXPECT_EQ(untitled.getFileType(1), 1);
    // A forced kind wins over the text: the document still holds HTML, yet after update() the kind
    // is 13.
    untitled.forcedKind = 13;
    untitled.update();
    EXPECT_EQ(untitled.getFileType(), 13);
}

// Each whole-document change makes a new record, and the previous one becomes its undo snapshot.
// Numbering the first record 0, change 4 leaves 4 current with 3, 2 and 1 behind it, and record 0
// has dropped off the end.
TEST_F(DocumentRecord, FourWholeDocumentChangesKeepThreeSnapshots)
{
    PointerArrayManagerT<fileinfoclass> list(false);
    auto* current = new fileinfoclass(&list);
    std::vector<fileinfoclass*> all{current};
    for (int change = 1; change <= 4; ++change) {
        // The new record starts outside the list. setMajorUndo() hands it the old record's place,
        // so only the current record belongs to the list and the snapshots have a null openList.
        auto* next = new fileinfoclass(nullptr);
        next->copyFrom(current, 0);
        // The formatted caption is a temporary that lasts only until this statement ends, so the
        // record must keep its own copy.
        next->setMajorUndo(current, KyWide::format(u"change %d", change).c_str());
        all.push_back(next);
        current = next;
    }
    EXPECT_EQ(current->openList, &list);
    int depth = 0;
    for (fileinfoclass* r = current->majorUndo; r; r = r->majorUndo) {
        ++depth;
        EXPECT_EQ(r->openList, nullptr);
    }
    EXPECT_EQ(depth, 3);
    // The newest snapshot carries the caption of the change that replaced it: record 3 says
    // "change 4", which is what undoing would take back.
    EXPECT_EQ(u8(current->majorUndo->undoCaption.c_str()), "change 4");
    delete current;
}

TEST_F(DocumentRecord, ABadIntegerCodeIsReportedAndAnswersMinusOne)
{
    fileinfoclass record(nullptr);
    EXPECT_EQ(record.getInteger(3), -1);
    EXPECT_EQ(record.getInteger(0x40000), -1);
    // The boxes are counted before the remaining codes are asked for, so the two boxes belong to
    // the two bad codes, one for each call.
    ASSERT_EQ(box.sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(u8(box.sandbox.boxes.boxes[0].text), "Error in call to fileinfoclass::getInteger(); bad getwhat value 3.");
    EXPECT_EQ(u8(box.sandbox.boxes.boxes[0].caption), "Quillmark: Error");
    EXPECT_EQ(record.getInteger(1), -1);
    EXPECT_EQ(record.getInteger(4), 0);
    EXPECT_EQ(record.getInteger(512), 1);
}

// The file scheme is recognised in capitals too and stripped to a plain path. The later call with
// false leaves that address in place.
TEST_F(DocumentRecord, BaseAddressesAndTextTests)
{
    fileinfoclass record(nullptr);
    record.set_basehref(u"res:page", false);
    EXPECT_EQ(u8(record.basehref.c_str()), "");
    record.set_basehref(u"FILE:///srv/a/b.html", true);
    EXPECT_EQ(u8(record.basehref.c_str()), "/srv/a/b.html");
    record.set_basehref(u"http://other/", false);
    EXPECT_EQ(u8(record.get_basehref()), "/srv/a/b.html");

    // The doctype sits on the second line, so the test has to look past the XML declaration.
    // update2(0x40) then records the answer in docFlags.
    record.editDoc->setText(u"<?xml version=\"1.0\"?>\r\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\r\n");
    EXPECT_TRUE(fileinfoclass::isXHTML(record.editDoc));
    record.update2(0x40);
    EXPECT_TRUE(record.docFlags & fileinfoclass::DOC_XHTML);
    // Leading blank lines and the bare word xhtml as the doctype's name do not make a document
    // XHTML.
    record.editDoc->setText(u"\r\n\r\n<!DOCTYPE xhtml>");
    EXPECT_FALSE(fileinfoclass::isXHTML(record.editDoc));

    record.editDoc->setText(u"short\n" + std::u16string(2001, u'y') + u"\nshort");
    bool counted = false;
    int64_t longest = 0, line = 0;
    // Lines are numbered from one here: the 2001 characters are on the second line, so line is 2.
    EXPECT_TRUE(record.hasLongLines(counted, longest, line));
    EXPECT_TRUE(counted);
    EXPECT_EQ(longest, 2001);
    EXPECT_EQ(line, 2);
    // The text has not changed, so the second call answers from the earlier count. It sets counted
    // to false to say that no new scan was made.
    EXPECT_TRUE(record.hasLongLines(counted, longest, line));
    EXPECT_FALSE(counted);
}

TEST_F(DocumentRecord, TabsTakeTheResultsColourUntilTheTextChanges)
{
    fileinfoclass record(nullptr);
    EXPECT_EQ(record.getTabColor(), fileinfoclass::DefaultTabColor);
    // This bit turns on colouring tabs by result, but it has no effect until the record has
    // something to show.
    box.program->interfaceRecord->flags5 |= 0x20000;
    EXPECT_EQ(record.getTabColor(), fileinfoclass::DefaultTabColor);   // no result yet
    // Marking the record as browser source changes both its tab colour and its caption, which
    // becomes a fixed text instead of the untitled placeholder. Clearing the mark brings back the
    // default colour.
    record.setWBSource(true);
    EXPECT_EQ(record.getTabColor(), fileinfoclass::BrowserSourceTabColor);
    StrStore name;
    EXPECT_EQ(u8(record.getFilename(name, fileinfoclass::NameTabCaption).c_str()), "WB Source");
    record.setWBSource(false);
    EXPECT_EQ(record.getTabColor(), fileinfoclass::DefaultTabColor);
    record.setDocChanged2();
    EXPECT_TRUE(record.state & fileinfoclass::FIS_CHANGED_SINCE_RESULTS);
}

// The result handle is moved and not shared: the new record gets 77 and the old one is left with
// -1, so two records never hold the same handle. Plain settings such as the code page and path are
// copied.
TEST_F(DocumentRecord, ACopyTakesOverTheResultAndTheSettings)
{
    fileinfoclass old(nullptr);
    old.localFile = true;
    old.path.setString(u"/srv/a.html");
    old.sourceCodePage = 1252;
    old.kind = 1;
    old.results = 77;   // a handle that moves, not one to free
    old.jobsubtype = 2;
    fileinfoclass next(nullptr);
    next.copyFrom(&old, 0);
    EXPECT_EQ(next.results, 77);
    EXPECT_EQ(old.results, -1);
    EXPECT_EQ(next.jobsubtype, 2);
    EXPECT_EQ(next.sourceCodePage, 1252);
    EXPECT_EQ(u8(next.path.c_str()), "/srv/a.html");
    EXPECT_EQ(next.getFileType(), 1);
    // 77 was never a real handle, so it is replaced by -1, the value for no result, before the
    // record is destroyed.
    next.results = -1;
    EXPECT_TRUE(box.sandbox.boxes.boxes.empty());
}

// makeRuntimeTable() builds the table once and returns the same one when called again. Releasing
// it stores its entries in the settings, and table() then answers with the sandbox's own table
// again.
TEST_F(DocumentRecord, TheRunTimeStateHoldsTheTableForTheRun)
{
    parserclass::Table* table = parserclass::makeRuntimeTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(parserclass::table(), table);
    EXPECT_EQ(parserclass::makeRuntimeTable(), table);
    EXPECT_EQ(table->size(), 21u);
    parserclass::getParserClassPointer(table, 2, 16, nullptr)->flags &= ~parserclass::FlagHighlighting;
    parserclass::releaseRuntimeTable();
    EXPECT_EQ(parserclass::runtimeTable(), nullptr);
    EXPECT_EQ(parserclass::table(), box.parsers.get());
    // The sandbox table is built only after the release, so it reads the settings just written.
    // The cleared highlighting flag shows that the change survived.
    box.buildParsers();
    EXPECT_FALSE(parserclass::getParserClassPointer(box.parsers.get(), 2, 16, nullptr)->flags & parserclass::FlagHighlighting);
}

TEST_F(DocumentRecord, CodePagesHaveDisplayNames)
{
    fileinfoclass record(nullptr);
    record.sourceCodePage = 65001;
    record.codePage = 1252;
    // The starting text shows what CodePageAppend does: the name is added after a space, and a
    // second append continues from the first. Without that flag the old text is replaced.
    StrStore out(u"Saved as");
    record.getSourceCodePageString(out, fileinfoclass::CodePageBracketed | fileinfoclass::CodePageAppend
                                            | fileinfoclass::CodePageFullStop);
    EXPECT_EQ(u8(out.c_str()), "Saved as [Unicode (UTF-8)].");
    record.getSourceCodePageString(out, fileinfoclass::CodePageBracketed | fileinfoclass::CodePageAppend
                                            | fileinfoclass::CodePageCurrent | fileinfoclass::CodePageFullStop);
    EXPECT_EQ(u8(out.c_str()), "Saved as [Unicode (UTF-8)]. [Western European (Windows)].");
    record.getSourceCodePageString(out, 0);
    EXPECT_EQ(u8(out.c_str()), "Unicode (UTF-8)");
    // A code page with no known name gives an empty string, without even the brackets, and the
    // text from the previous call is cleared.
    record.sourceCodePage = 12345;
    record.getSourceCodePageString(out, fileinfoclass::CodePageBracketed);
    EXPECT_EQ(u8(out.c_str()), "");
    KyDialogs::FileRequest request;
    record.saveFilterIndex = 4;
    record.setSaveDialog_Filter(&request);
    EXPECT_EQ(request.filterIndex, 4);
}

// A main window that keeps disposed edit documents for its idle clean-up.
class DeferringWindow : public coretest::RecordingMainWindow, public KyDocumentDeferral {
public:
    // Registering itself in the main window's roles is what lets the disposal of a document find
    // this window's deferDeletion().
    DeferringWindow() { KySetMainWindowRoles(KyMainWindowRoles::of(this)); }
    // Returning true tells the caller that the window has taken over the deletion. The dispose
    // function is only stored, so the document lives until someone runs it.
    bool deferDeletion(void* document, std::function<void()> dispose) override
    {
        kept.emplace_back(document, std::move(dispose));
        return true;
    }
    std::vector<std::pair<void*, std::function<void()>>> kept;
};

TEST_F(DocumentRecord, EditDocumentsGoToTheWindowsDeferredDeletionList)
{
    // The window is declared first and so destroyed last, after the record and the view that
    // depend on it.
    DeferringWindow window;
    auto record = std::make_unique<fileinfoclass>(nullptr);
    // The pointer is taken before reset(), because the record can't be asked for its document once
    // it is gone.
    KyEditDocument* doc = record->editDoc;
    KyEditView view;
    view.showDocument(doc);
    record.reset();
    ASSERT_EQ(window.kept.size(), 1u);
    EXPECT_EQ(window.kept[0].first, doc);
    // Still whole until the clean-up: the view shows it without harm.
    EXPECT_EQ(view.editDocument(), doc);
    // Running the stored function carries out the real deletion. The view must drop its pointer at
    // that moment, so it then reports no document.
    window.kept[0].second();
    EXPECT_EQ(view.editDocument(), nullptr);
}

}  // namespace

QM_GUI_TEST_MAIN()
