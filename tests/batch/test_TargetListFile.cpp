// Target list files: the XML form read and written without losing what this version does not know,
// the two older text forms, the version notices, credentials kept out of the clear, and the open
// and save steps with their questions and failures.
#include "BatchTestSupport.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "BatchWizardJobClass.h"
#include "ErrorStore2.h"
#include "KySecrets.h"
#include "fileinfoextraclass.h"

using namespace batchtest;

namespace {

std::string listFixture(const std::string& name)
{
    return fixture("target-list/" + name);
}

// Most tests read a list into the shared list member, save it under another name and compare bytes
// or read it back. The options of a list are not in that member: a successful read leaves them in
// the static BatchWizClass::batch2, so tests look there for them.
class TargetListFile : public BatchSandbox {
protected:
    // Loads with no view and drops the error text, so callers see just the result code: 0 for a
    // list that was read, a negative number for one that was not. A test that needs the text calls
    // loadArrayAux itself.
    int read(const std::string& path)
    {
        ErrorStore2 errors;
        return BatchWizTargetClass::loadArrayAux(list, StrStore(w(path)), nullptr, errors);
    }
    // The name is a local copy, so a change saveArray makes to it is lost here. With neither ask
    // flag set the list goes straight to the given path.
    int save(const std::string& path)
    {
        StrStore name(w(path));
        return BatchWizTargetClass::saveArray(list, name, BatchWizTargetClass::ListWriteXML);
    }
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < list.inarray; ++i)
            out.push_back(u8(list.items[i]->target));
        return out;
    }
    BatchWizTargetList list{true};
};

TEST_F(TargetListFile, UnknownAttributesAndElementsSurviveASaveInPlace)
{
    // ASSERT rather than EXPECT, because the lines below index list.items and would run past the
    // end of a list that did not load.
    ASSERT_EQ(read(listFixture("keeps-unknown-content.lst")), 0);
    EXPECT_EQ(targets(), (std::vector<std::string>{"/srv/site/a.html", "/srv/site/b.html"}));
    const BatchWizTargetClass& b = *list.items[1];
    EXPECT_EQ(b.errorCount, 4);
    EXPECT_EQ(b.warningCount, 2);
    const BatchWizTargetClass& a = *list.items[0];
    EXPECT_DOUBLE_EQ(a.daysLimit, 2.5);
    EXPECT_EQ(a.flDepthLimit, 3);
    // A null pointer means the target has no value of its own for this option, which differs from
    // an empty string.
    EXPECT_EQ(a.flExtensionsNoFollow, nullptr);
    EXPECT_EQ(u8(*a.flExtensions), "htm,html");
    // A fresh read must leave the list counted as saved.
    EXPECT_TRUE(list.isSaved());
    ASSERT_NE(BatchWizClass::batch2, nullptr);
    EXPECT_EQ(u8(BatchWizClass::batch2->excludestrings), "*.bak");

    const std::string out = temp("saved.lst");
    ASSERT_EQ(save(out), 0);
    // The expected bytes are in a fixture of their own, not the input, so the saved layout may
    // differ from what was read. The second save below then shows that this layout is stable.
    EXPECT_EQ(readFile(out), readFile(listFixture("keeps-unknown-content.saved.lst")));
    // Saved again unchanged, the file stays the same.
    list.clear();
    ASSERT_EQ(read(out), 0);
    const std::string again = temp("again.lst");
    ASSERT_EQ(save(again), 0);
    EXPECT_EQ(readFile(again), readFile(out));
    EXPECT_TRUE(sandbox.boxes.boxes.empty());  // version 8: no notice
}

TEST_F(TargetListFile, DefaultsAreNotWrittenAndResultsNever)
{
    // Two different inputs must end in the same bytes: an option at its default leaves no trace in
    // the file, however the input expressed it.
    for (const char* name : {"optionflags-absent.lst", "optionflags-not-set.lst"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(read(listFixture(name)), 0);
        // "Ignore query strings" off and on again is the value "not set" again.
        BatchWizClass::batch2->optionflags &= ~batchwizclass2::IgnoreQueryStrings;
        // This gives back the starting value only because the bit is part of NotSet. Were it clear
        // there, the options would differ from the default here and the saved file would no longer
        // match.
        BatchWizClass::batch2->optionflags |= batchwizclass2::IgnoreQueryStrings;
        const std::string out = temp("minimal.lst");
        ASSERT_EQ(save(out), 0);
        EXPECT_EQ(readFile(out), readFile(listFixture("minimal.saved.lst")));
    }
}

}  // namespace

namespace {

TEST_F(TargetListFile, TheTextFormReadsOptionsTargetsAndWebOrigins)
{
    ASSERT_EQ(read(listFixture("text-form.lst")), 0);
    ASSERT_EQ(targets(), (std::vector<std::string>{"https://example.com/login", "/srv/site/index.html"}));
    const BatchWizTargetClass& url = *list.items[0];
    const BatchWizTargetClass& file = *list.items[1];
    // The whole value is compared, 0x3FC00091 in hex, so a high or low bit lost or added while
    // loading shows up.
    EXPECT_EQ(file.flags, 1069547665u);
    EXPECT_EQ(file.errorCount, 3);
    EXPECT_EQ(file.warningCount, 1);
    EXPECT_EQ(file.flExtensionsNoFollow, nullptr);  // "(default)": the options' default
    EXPECT_EQ(u8(*file.flExtensions), "htm,php");
    EXPECT_EQ(file.flDepthLimit, -1);
    ASSERT_NE(url.flExtensionsNoFollow, nullptr);
    EXPECT_EQ(u8(*url.flExtensionsNoFollow), "zip,exe");
    ASSERT_NE(url.fiecptr, nullptr);
    EXPECT_EQ(KyWide::toUtf8(url.fiecptr->getUsername()), "olduser");  // version 1: as stored
    EXPECT_EQ(KyWide::toUtf8(url.fiecptr->getPassword()), "oldpass");
    // The origin's url keeps the "#top" part, while the target name checked above ends at "login".
    EXPECT_EQ(u8(url.fiecptr->url), "https://example.com/login#top");
    ASSERT_NE(url.fiecptr->sendStream, nullptr);
    // The value itself holds "=" signs, so a reader may cut a line at its first "=" only; cutting
    // at the last one would leave just "d".
    EXPECT_EQ(u8(*url.fiecptr->sendStream), "user=a&b=c=d");
    ASSERT_NE(BatchWizClass::batch2, nullptr);
    EXPECT_EQ(u8(BatchWizClass::batch2->htmlreportfilename), "/reports/r.html");
    EXPECT_EQ(u8(BatchWizClass::batch2->excludestrings), "/srv/old");
    EXPECT_EQ(u8(BatchWizClass::batch2->cistrings), "/srv/CI");
    // Version 5 (the first VERSION= line counts): the old-format notice and both option notices.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              "Quillmark: Old Format Target List | Read this before you save this target list!",
                              "Quillmark: Important Option Change | An important change has been made.",
                              "Quillmark: Important Option Change | An important change has been made.",
                          }));
    // Both option notices have the same caption and main instruction, so only their text tells
    // them apart and proves their order. Box 0 is the old-format notice.
    EXPECT_NE(u8(sandbox.boxes.boxes[1].text).find("exclude certain targets"), std::string::npos);
    EXPECT_NE(u8(sandbox.boxes.boxes[2].text).find("case insensitive compares"), std::string::npos);
}

TEST_F(TargetListFile, AURLEntryWithoutItsWebOriginIsReadAsANewURLTarget)
{
    // Flags 0x14: a URL to process; no "fiec" child (XML) and no "<FIEC>" section (text form).
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"xml.lst", "<?xml version=\"1.0\"?>\n<qxebatchwizardtargetlist version=\"8\">\n"
                    "  <target flags=\"20\" target=\"https://example.com/a.html\"/>\n</qxebatchwizardtargetlist>\n"},
        {"text.lst", "<QXEBATCHWIZARDTARGETLIST>\nVERSION=8\n<TARGET>\nFLAGS=20\n"
                     "TARGET=https://example.com/a.html\n</TARGET>\n</QXEBATCHWIZARDTARGETLIST>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases name the same URL, so a target left over from the first could hide a failed
        // read in the second.
        list.clear();
        writeFile(temp(c.name), c.text);
        ASSERT_EQ(read(temp(c.name)), 0);
        ASSERT_EQ(list.inarray, 1u);
        const BatchWizTargetClass& url = *list.items[0];
        EXPECT_TRUE(url.flags & BatchWizTargetClass::FlagURL);
        // Code that handles a URL target can rely on an origin being there: the reader makes one
        // when the file has none.
        ASSERT_NE(url.fiecptr, nullptr);
        // With no origin in the file, its url is taken from the target name.
        EXPECT_EQ(u8(url.fiecptr->url), "https://example.com/a.html");
    }
}

TEST_F(TargetListFile, TheOldestFormSkipsEmptyLines)
{
    ASSERT_EQ(read(listFixture("oldest-form-blank-line.lst")), 0);
    EXPECT_EQ(targets(), (std::vector<std::string>{"https://example.com/", "/srv/site/sub", "/srv/site/a.html",
                                                   "/srv/site/b.html"}));
    // The kind is masked out first because flags can carry other bits beside it.
    EXPECT_EQ(list.items[1]->flags & BatchWizTargetClass::KindBits, BatchWizTargetClass::FlagFolder);
    // Exactly one box: this form has its own notice and does not also get the version and option
    // notices of the later text form.
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    const auto& box = sandbox.boxes.boxes[0];
    EXPECT_EQ(u8(box.caption), "Quillmark: Old Format");
    EXPECT_EQ(u8(box.mainInstruction), "Old file format detected.");
    EXPECT_NE(u8(box.footer).find("saved in the current format"), std::string::npos);
    ASSERT_NE(BatchWizClass::batch2, nullptr);  // default options for the oldest form
    EXPECT_EQ(BatchWizClass::batch2->optionflags, batchwizclass2::NotSet);
}

TEST_F(TargetListFile, ANewerListShowsItsNotice)
{
    // A newer version is no reason to refuse the list: the result is still 0 and only the notice
    // tells the user.
    ASSERT_EQ(read(listFixture("xml-newer-version.lst")), 0);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              "Quillmark: New Format Target List | Read this before you save this target list!"}));
}

TEST_F(TargetListFile, AListThatCannotBeReadChangesNothing)
{
    ASSERT_EQ(read(listFixture("keeps-unknown-content.lst")), 0);
    // The pointer is kept to compare identity. A failed load must leave the very same options
    // object in place, not an equal copy or a fresh default.
    const batchwizclass2* options = BatchWizClass::batch2;
    // The codes keep the causes apart: -2 for a file that cannot be opened, -3 to -7 for faults in
    // the text forms, and -8 for both kinds of XML failure.
    const struct {
        std::string file;
        int result;
    } rows[] = {
        {temp("missing.lst"), -2},
        {listFixture("no-list-marker.lst"), -3},
        {listFixture("text-form-without-end.lst"), -4},
        {listFixture("text-form-target-not-closed.lst"), -5},
        {listFixture("text-form-options-not-closed.lst"), -5},
        {listFixture("text-form-web-origin-not-closed.lst"), -6},
        {listFixture("oldest-form-line-without-separator.lst"), -7},
        {listFixture("xml-not-well-formed.lst"), -8},
        {listFixture("xml-without-list-element.lst"), -8},
    };
    // The rows share one list with no reload between them, so damage done by one bad file also
    // shows in the rows after it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(read(row.file), row.result);
        EXPECT_EQ(targets(), (std::vector<std::string>{"/srv/site/a.html", "/srv/site/b.html"}));
        EXPECT_EQ(BatchWizClass::batch2, options);
    }
}

TEST_F(TargetListFile, CredentialsAreNeverInTheFileInTheClear)
{
    auto* origin = new fileinfoextraclass;
    origin->url.setString(u"https://example.com/private/#part");
    origin->setUsername(u"alice");
    origin->setPassword(u"s3cret-pass");
    // The flag is set by hand beside the name and password, as the two setters are not relied on
    // to do it.
    origin->flags |= fileinfoextraclass::FlagCredentials;
    // KindWebOrigin tells addTarget that the third argument is an origin object; elsewhere the
    // same parameter takes a plain name. AddNoWindow goes with the null window.
    ASSERT_NE(BatchWizardJobClass::addTarget(nullptr, &list, origin,
                                             BatchWizTargetClass::KindWebOrigin | BatchWizardJobClass::AddNoWindow),
              nullptr);
    const std::string out = temp("private.lst");
    ASSERT_EQ(save(out), 0);
    const std::string bytes = readFile(out);
    EXPECT_EQ(bytes.find("s3cret-pass"), std::string::npos);
    EXPECT_EQ(bytes.find("alice"), std::string::npos);
    // The attribute must be present with a value. Without this check the two above would also pass
    // if the credentials were simply left out of the file.
    EXPECT_NE(bytes.find("password=\"tE8"), std::string::npos);

    list.clear();
    ASSERT_EQ(read(out), 0);
    ASSERT_EQ(list.inarray, 1u);
    const fileinfoextraclass* back = list.items[0]->fiecptr;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(KyWide::toUtf8(back->getUsername()), "alice");
    EXPECT_EQ(KyWide::toUtf8(back->getPassword()), "s3cret-pass");
    EXPECT_EQ(u8(back->url), "https://example.com/private/#part");

    // Another account (another key): the list loads, its credentials are empty.
    std::filesystem::remove(KySecrets::keyFile());
    list.clear();
    ASSERT_EQ(read(out), 0);
    // Credentials that cannot be decoded are not a load error: the result is 0 and the origin
    // stays, with an empty name and password.
    ASSERT_NE(list.items[0]->fiecptr, nullptr);
    EXPECT_EQ(KyWide::toUtf8(list.items[0]->fiecptr->getUsername()), "");
    EXPECT_EQ(KyWide::toUtf8(list.items[0]->fiecptr->getPassword()), "");
}

// ---- code pages, names and well-formed files ----

// xmllint (libxml2-utils, installed by scripts/setup) accepts the file as well-formed XML.
bool wellFormed(const std::string& path)
{
    // The single quotes keep a path with spaces in one shell argument, so a path given here must
    // not contain a single quote itself. The output is dropped; only the exit status counts.
    const std::string command = std::string(BATCH_XMLLINT_PROGRAM) + " --noout '" + path + "' 2>/dev/null";
    // Any status but 0 gives false, so a program that cannot be started also counts as not
    // well-formed.
    return std::system(command.c_str()) == 0;
}

TEST_F(TargetListFile, TheMarkOrTheDeclarationDecidesTheCodePageOfAList)
{
    // "café" and "été" in the bytes of each form; the text forms have neither mark nor
    // declaration and stay in the system code page.
    const std::string xmlBody =
        " version=\"8\">\n <options htmlreportfilename=\"/srv/\xC3\xA9t\xC3\xA9/r.html\" />\n"
        " <target flags=\"9\" target=\"/srv/caf\xC3\xA9.html\" />\n</qxebatchwizardtargetlist>\n";
    // The same letter is one byte, E9, in Latin-1 and two, C3 A9, in UTF-8. A wrong choice of code
    // page therefore gives two wrong letters or an invalid byte, not the expected name. The text
    // row depends on a system code page that reads E9 as "é".
    const struct {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qxebatchwizardtargetlist" + xmlBody},
        {"UTF-8 with mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<qxebatchwizardtargetlist" + xmlBody},
        {"Latin-1 declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<qxebatchwizardtargetlist version=\"8\">\n"
         " <options htmlreportfilename=\"/srv/\xE9t\xE9/r.html\" />\n"
         " <target flags=\"9\" target=\"/srv/caf\xE9.html\" />\n</qxebatchwizardtargetlist>\n"},
        {"text form", "<QXEBATCHWIZARDTARGETLIST>\nVERSION=8\n<OPTIONS>\nHTMLREPORTFILENAME=/srv/\xE9t\xE9/r.html\n"
                      "</OPTIONS>\n<TARGET>\nFLAGS=9\nTARGET=/srv/caf\xE9.html\n</TARGET>\n"
                      "</QXEBATCHWIZARDTARGETLIST>\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string file = temp("coded.lst");
        writeFile(file, row.bytes);
        // Each row expects the same target, so the list is emptied first; otherwise a read that
        // did nothing could pass on the row before.
        list.clear();
        ASSERT_EQ(read(file), 0);
        EXPECT_EQ(targets(), std::vector<std::string>{"/srv/caf\xC3\xA9.html"});
        ASSERT_NE(BatchWizClass::batch2, nullptr);
        EXPECT_EQ(u8(BatchWizClass::batch2->htmlreportfilename), "/srv/\xC3\xA9t\xC3\xA9/r.html");
    }
}

TEST_F(TargetListFile, ASavedListReadsBackAsItWasAndSavesByteIdentical)
{
    // Names in UTF-8, a "\\" that is part of a name, a name whose bytes are Latin-1 (not UTF-8,
    // U+DC00 + byte inside), a "%" and an option in a folder with a non-ASCII name.
    const std::u16string folder = u"/srv/caf\u00e9 \u00e9t\u00e9/";
    const std::vector<std::u16string> names = {folder + u"na\u00efve.html", folder + u"a\\b.html",
                                               folder + u"\xDCE9t\xDCE9 100%.html", folder, u"/srv/\xDCE9t\xDCE9/"};
    // A trailing slash selects the folder flags 0x11, any other name the file flags 0x9.
    for (const std::u16string& name : names)
        BatchWizardJobClass::addTarget(nullptr, &list, name.c_str(),
                                       (name.back() == u'/' ? 0x11 : 0x9) | BatchWizardJobClass::AddNoWindow);
    // Nothing has been read yet in this test, so the options object is made by hand.
    BatchWizClass::batch2 = new batchwizclass2();
    BatchWizClass::batch2->htmlreportfilename.setString(u"/srv/\u00e9t\u00e9/report.html");
    // Each target's name and the folder its links are limited to (a folder's own).
    const auto namesOf = [this] {
        // Names are compared as raw UTF-16 units, because a conversion to UTF-8 might not keep the
        // lone surrogates apart. "-" stands for a target with no folder limit.
        std::vector<std::u16string> out;
        for (size_t i = 0; i < list.inarray; ++i) {
            const BatchWizTargetClass& t = *list.items[i];
            out.emplace_back(t.target.c_str(), t.target.length);
            out.emplace_back(t.flLimitTo ? std::u16string(t.flLimitTo->c_str(), t.flLimitTo->length) : u"-");
        }
        return out;
    };
    const std::vector<std::u16string> before = namesOf();
    // Each target adds two entries, so five names give ten. This also shows that addTarget took
    // every name.
    ASSERT_EQ(before.size(), 2 * names.size());
    // The odd units must be in the list before the first save, or the comparisons with "before"
    // would prove nothing about them.
    EXPECT_NE(std::find(before.begin(), before.end(), u"/srv/\xDCE9t\xDCE9/"), before.end());

    std::vector<std::string> saved;
    // Round 0 saves the list built by hand, rounds 1 and 2 save what the round before read back.
    // Equal bytes in all three show that nothing is lost or added on the way.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string file = temp("round" + std::to_string(round) + ".lst");
        ASSERT_EQ(save(file), 0);
        saved.push_back(readFile(file));
        EXPECT_TRUE(wellFormed(file)) << saved.back();
        list.clear();
        ASSERT_EQ(read(file), 0);
        EXPECT_EQ(namesOf(), before);
        EXPECT_EQ(u8(BatchWizClass::batch2->htmlreportfilename), "/srv/\xC3\xA9t\xC3\xA9/report.html");
    }
    EXPECT_EQ(saved[1], saved[0]);
    EXPECT_EQ(saved[2], saved[0]);
    // Readers that do not know the byte form see the name with U+FFFD for the bytes.
    EXPECT_NE(saved[0].find("target=\"/srv/caf\xC3\xA9 \xC3\xA9t\xC3\xA9/\xEF\xBF\xBDt\xEF\xBF\xBD 100%.html\" "
                            "targetbytes=\"/srv/caf\xC3\xA9 \xC3\xA9t\xC3\xA9/%E9t%E9 100%25.html\""),
              std::string::npos)
        << saved[0];
}

TEST_F(TargetListFile, AByteFormThatNoLongerFitsTheTargetIsIgnored)
{
    // A version that does not know the byte form changed the target and kept the attribute.
    const std::string file = temp("changed.lst");
    // In the first target the byte form stands for "/srv/", byte E9, ".html", which would show as
    // U+FFFD and not as "other", so target wins. In the second the target would fit, but %zz is
    // not a hex escape, so the byte form is refused as a whole.
    writeFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qxebatchwizardtargetlist version=\"8\">\n"
                    " <target flags=\"9\" target=\"/srv/other.html\" targetbytes=\"/srv/%E9.html\" />\n"
                    " <target flags=\"9\" target=\"/srv/\xEF\xBF\xBD.html\" targetbytes=\"/srv/%zz.html\" />\n"
                    "</qxebatchwizardtargetlist>\n");
    ASSERT_EQ(read(file), 0);
    EXPECT_EQ(targets(), (std::vector<std::string>{"/srv/other.html", "/srv/\xEF\xBF\xBD.html"}));
    ASSERT_EQ(save(file), 0);
    // The stale attribute must go. If it were kept like an unknown attribute, it would stay beside
    // a target it does not describe.
    EXPECT_EQ(readFile(file).find("targetbytes"), std::string::npos);
}

TEST_F(TargetListFile, WhatXmlDoesNotAllowIsNeverWritten)
{
    // A list that holds a control as a reference, an attribute twice and a comment with "--";
    // and a target whose text holds controls.
    const std::string file = temp("odd.lst");
    // &#1; and &#27; refer to U+0001 and U+001B, which XML 1.0 forbids even as references. The
    // doubled attribute and the "--" inside a comment are not well-formed either.
    writeFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qxebatchwizardtargetlist version=\"8\">\n"
                    " <target flags=\"9\" target=\"/srv/a&#1;b.html\" colour=\"red\" colour=\"blue\" note=\"x&#27;y\">"
                    "<!-- a -- b --></target>\n</qxebatchwizardtargetlist>\n");
    // The reader is more lenient than the writer: it takes all of this with result 0, and the save
    // has to clean it up.
    ASSERT_EQ(read(file), 0);
    list.items[0]->setString(u"/srv/a\u0001\u001Fb\tc.html", BatchWizTargetClass::StringTarget);
    const std::string out = temp("odd.saved.lst");
    ASSERT_EQ(save(out), 0);
    const std::string bytes = readFile(out);
    EXPECT_TRUE(wellFormed(out)) << bytes;
    // The forbidden controls are dropped, which turns the note into "xy", and the first of the two
    // colours is kept. The tab is allowed but written as &#9;, because a parser turns a raw tab in
    // an attribute value into a space.
    EXPECT_NE(bytes.find("target=\"/srv/ab&#9;c.html\" colour=\"red\" note=\"xy\""), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("colour=\"blue\""), std::string::npos);
    list.clear();
    ASSERT_EQ(read(out), 0);
    EXPECT_EQ(targets(), std::vector<std::string>{"/srv/ab\tc.html"});
}

TEST_F(TargetListFile, ADeeplyNestedListGivesOneShortError)
{
    // No element is closed, so every "<target>" goes one level deeper. A reader that recursed
    // without a limit could run out of stack long before 400000 levels.
    std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qxebatchwizardtargetlist version=\"8\">";
    for (int i = 0; i < 400000; ++i)
        bytes += "<target>";
    const std::string file = temp("deep.lst");
    writeFile(file, bytes);
    ErrorStore2 errors;
    EXPECT_EQ(BatchWizTargetClass::loadArrayAux(list, StrStore(w(file)), nullptr, errors), -8);
    StrStore text;
    text << errors;
    // An error repeated for each open level would be far longer than this. The substr keeps the
    // failure message short in that case too.
    EXPECT_LT(text.length, 400u) << u8(text).substr(0, 800);
    EXPECT_NE(u8(text).find("nested more than 1000 levels deep"), std::string::npos) << u8(text).substr(0, 800);
}

// ---- open and save ----

class ListCommands : public TargetListFile {
protected:
    // The body runs before the members and the base class are destroyed, so the list is still
    // whole when the static state is cleared.
    ~ListCommands() override { BatchWizTargetClass::clearStuffStatic(list); }
    // Stands in for the file dialog: answer is the path it returns, and an empty answer acts as
    // cancel.
    ScriptedDialogs dialogs;
    RecordingListView view;
};

TEST_F(ListCommands, SavingUnderItsOwnNameAsksNothingButOverAnotherListAsks)
{
    const std::string own = temp("own.lst");
    const std::string other = temp("other.lst");
    writeFile(other, "old list");
    ASSERT_EQ(read(listFixture("optionflags-absent.lst")), 0);
    StrStore name(w(own));
    // ListAskWhenEmpty opens the dialog only for an empty name. This name is set, so the list is
    // written without asking.
    ASSERT_EQ(BatchWizTargetClass::saveArray(list, name,
                                             BatchWizTargetClass::ListAskWhenEmpty | BatchWizTargetClass::ListWriteXML),
              0);
    dialogs.answer = own;
    // ListAsk opens the dialog even though the name is set. The answer is the list's own file,
    // which exists by now, and still no overwrite question may come.
    ASSERT_EQ(
        BatchWizTargetClass::saveArray(list, name, BatchWizTargetClass::ListAsk | BatchWizTargetClass::ListWriteXML),
        0);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(dialogs.masks, "*.lst");

    dialogs.answer = other;
    sandbox.boxes.answer(IDNO);
    // 1 means the user backed out, unlike the negative codes for failures. Neither the other file
    // nor the list's name may change then.
    EXPECT_EQ(
        BatchWizTargetClass::saveArray(list, name, BatchWizTargetClass::ListAsk | BatchWizTargetClass::ListWriteXML),
        1);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), "File \"" + other + "\" already exists. Overwrite?");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: File Already Exists");
    EXPECT_EQ(readFile(other), "old list");
    EXPECT_EQ(u8(name), own);

    sandbox.boxes.answer(IDYES);
    EXPECT_EQ(
        BatchWizTargetClass::saveArray(list, name, BatchWizTargetClass::ListAsk | BatchWizTargetClass::ListWriteXML),
        0);
    // The name follows the file only once the save has gone through.
    EXPECT_EQ(u8(name), other);
    EXPECT_NE(readFile(other), "old list");

    // A name without extension gets ".lst"; cancel saves nothing; no name at all is -1.
    dialogs.answer = temp("plain");
    EXPECT_EQ(
        BatchWizTargetClass::saveArray(list, name, BatchWizTargetClass::ListAsk | BatchWizTargetClass::ListWriteXML),
        0);
    EXPECT_EQ(u8(name), temp("plain.lst"));
    dialogs.answer.clear();
    EXPECT_EQ(
        BatchWizTargetClass::saveArray(list, name, BatchWizTargetClass::ListAsk | BatchWizTargetClass::ListWriteXML),
        1);
    StrStore none;
    EXPECT_EQ(BatchWizTargetClass::saveArray(list, none, BatchWizTargetClass::ListWriteXML), -1);
}

TEST_F(ListCommands, AFailedWriteLeavesTheOldListByteIdentical)
{
    ASSERT_EQ(read(listFixture("keeps-unknown-content.lst")), 0);
    // The list gets a folder of its own, so that the count at the end sees any temporary file left
    // beside it.
    const std::filesystem::path folder = sandbox.sandbox.root / "lists";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "site.lst").string();
    ASSERT_EQ(save(path), 0);
    const std::string before = readFile(path);
    // Without this change a save that did succeed would write the same bytes, and the comparison
    // with "before" could not tell.
    list.items[0]->setString(u"/srv/site/changed.html", BatchWizTargetClass::StringTarget);

    // Root is not bound by permission bits, so for root the save would succeed and this part is
    // skipped.
    if (geteuid() != 0) {
        // The folder loses write permission but the file keeps its own. A save that wrote straight
        // into the old file would succeed; -2 shows that it must first create a new file in the
        // folder.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(save(path), -2);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        EXPECT_EQ(readFile(path), before);
    }
    // A write that fails half-way (a file size limit the system enforces even for root).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user can raise the soft
    // one again afterwards. 64 bytes is less than the list needs.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // save can report.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is only stored here and checked after the limit is back, because test output
    // written to a file would come under the same limit.
    const int result = save(path);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(result, -2);
    EXPECT_EQ(readFile(path), before);
    // One entry, the list itself: the half-written file must be gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(ListCommands, OpeningReportsWhatWentWrongAndKeepsTheList)
{
    StrStore name;
    dialogs.answer = listFixture("keeps-unknown-content.lst");
    // The name is still empty, so ListAskWhenEmpty opens the dialog, and the chosen path is stored
    // in name.
    ASSERT_EQ(BatchWizTargetClass::loadArray(list, name, &view, BatchWizTargetClass::ListAskWhenEmpty), 0);
    EXPECT_EQ(u8(name), listFixture("keeps-unknown-content.lst"));
    EXPECT_EQ(u8(BatchWizClass::of(program->batchOptions)->lastOpenDirectory), fixture("target-list/"));
    EXPECT_EQ(dialogs.titles.back(), "Select Target List to Open");
    // One call for each of the two targets loaded; there were no old rows to remove.
    EXPECT_EQ(view.calls.size(), 2u);

    dialogs.answer = temp("absent.lst");
    // A path that does not exist gives 1 here, the same as cancel, where loadArrayAux gives -2.
    // The user has already been told in a box.
    EXPECT_EQ(BatchWizTargetClass::loadArray(list, name, &view, BatchWizTargetClass::ListAsk), 1);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text),
              "Cannot open the file \"" + temp("absent.lst") + "\".\n\nThe file may not exist.");

    dialogs.answer = listFixture("no-list-marker.lst");
    // Other read errors come through with their own code, and the box adds the general heading.
    EXPECT_EQ(BatchWizTargetClass::loadArray(list, name, &view, BatchWizTargetClass::ListAsk), -3);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[1].mainInstruction), "Can't open the target list.");
    EXPECT_NE(u8(sandbox.boxes.boxes[1].text).find("An error occurred trying to open the target list \""),
              std::string::npos);
    // Two opens have failed by now, yet the list and its name are still those of the first one.
    EXPECT_EQ(list.inarray, 2u);
    EXPECT_EQ(u8(name), listFixture("keeps-unknown-content.lst"));

    dialogs.answer.clear();
    EXPECT_EQ(BatchWizTargetClass::loadArray(list, name, &view, BatchWizTargetClass::ListAsk), 1);

    // Targets of the oldest form get their rows too; the old rows go first.
    view.calls.clear();
    StrStore old(w(listFixture("oldest-form-blank-line.lst")));
    // With flags 0 and a name set no dialog opens, so the empty answer left from above does not
    // matter.
    ASSERT_EQ(BatchWizTargetClass::loadArray(list, old, &view, 0), 0);
    size_t removed = 0, added = 0;
    for (const auto& call : view.calls)
        (call.second == KyBatchTargetListView::RemoveRow ? removed : added) += 1;
    EXPECT_EQ(removed, 2u);
    EXPECT_EQ(added, 4u);
}

}  // namespace
