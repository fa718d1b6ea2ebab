// The Batch Wizard options: defaults, the options file (".bwo") both ways, the ranges a file is
// brought into, the option strings, the tool names, the pending "-bwofile" file, and the options in
// the settings store, alone and as the program object's settings read and write them.
#include "BatchTestSupport.h"

#include <functional>
#include <memory>

#include "KyNodeClass.h"
#include "KyRegistryExW.h"
#include "KySettingsStore.h"
#include "batchwizclass2.h"

using namespace batchtest;

namespace {

// Adds nothing to the sandbox; it only gives these tests a suite name of their own.
class Options : public BatchSandbox {};

// The first checks name the values that matter most, and the file comparison covers the rest. A
// changed default, element order or line end therefore needs a new defaults.bwo as well.
TEST_F(Options, DefaultOptionsWriteTheDefaultFileByteForByte)
{
    const BatchWizClass options;
    // In hexadecimal this is 0x3FFD801F, the value that an empty settings store must also give
    // further down.
    EXPECT_EQ(options.flags40, 1073578015u);
    EXPECT_EQ(options.flags2, 65534u);
    EXPECT_EQ(options.tool, 1);
    EXPECT_EQ(options.targetListLimit, 2000u);
    EXPECT_EQ(u8(options.jobSubtype), "Errors only");
    const std::string out = temp("defaults.bwo");
    ASSERT_EQ(options.saveBWOFile(StrStore(w(out))), 0);
    EXPECT_EQ(readFile(out), readFile(fixture("options-file/defaults.bwo")));
}

}  // namespace

namespace {

// Returns the reader's code: 0 when the options were read, -2 when the file is missing or not
// readable as XML, -3 when it lacks the expected element. Without LoadSilent in flags, a failure
// also shows a message box.
int load(const std::string& path, BatchWizClass& target, unsigned int flags = 0)
{
    return BatchWizClass::loadBWOFile(nullptr, StrStore(w(path)), target, flags);
}

// The fields the file holds are first set to values other than the defaults, so one that the
// reader forgets keeps its odd value and fails its comparison. Fields outside the file are set too
// and must survive.
TEST_F(Options, ReadingTheDefaultFileRestoresTheFifteenFieldsAndNothingElse)
{
    BatchWizClass options;
    options.tool = 5;
    options.reportsPerPage = 3;
    options.flags40 = 1;
    options.flags2 = 2;
    options.maxConcurrentHTTPRequests = 4;
    options.targetListLimit = 17;
    options.urlDownloadTimeout = 5;
    options.preRequestWaitMs = 6;
    options.jobSubtype.setString(u"Full");
    options.reportNavSpread = 7;
    options.reportSourceSpread = 8;
    options.reportFile.setString(u"/r.html");
    options.reportCSSFile.setString(u"/r.css");
    options.reportFooterFile.setString(u"/f.html");
    options.followLinksExtensions.setString(u"htm");
    // Not in the file:
    options.sortflags = 0x5;
    options.noFollowExtensions.setString(u"zip");
    options.lastOpenDirectory.setString(u"/lists/");
    // Part of the values that must survive: the reader may neither clear this bit nor add others,
    // as the comparison of the whole state below demands.
    options.state = BatchWizClass::StateSettingsRead;

    ASSERT_EQ(load(fixture("options-file/defaults.bwo"), options), BatchWizClass::LoadOk);
    const BatchWizClass defaults;
    EXPECT_EQ(options.tool, defaults.tool);
    EXPECT_EQ(options.reportsPerPage, defaults.reportsPerPage);
    EXPECT_EQ(options.flags40, defaults.flags40);
    EXPECT_EQ(options.flags2, defaults.flags2);
    EXPECT_EQ(options.maxConcurrentHTTPRequests, defaults.maxConcurrentHTTPRequests);
    EXPECT_EQ(options.targetListLimit, defaults.targetListLimit);
    EXPECT_EQ(options.urlDownloadTimeout, defaults.urlDownloadTimeout);
    EXPECT_EQ(options.preRequestWaitMs, defaults.preRequestWaitMs);
    EXPECT_EQ(u8(options.jobSubtype), u8(defaults.jobSubtype));
    EXPECT_EQ(options.reportNavSpread, defaults.reportNavSpread);
    EXPECT_EQ(options.reportSourceSpread, defaults.reportSourceSpread);
    // The file holds an empty name here, and it has to overwrite "/r.html". A reader that skipped
    // empty elements would leave the old name in place.
    EXPECT_EQ(u8(options.reportFile), "");
    EXPECT_EQ(u8(options.reportCSSFile), "");
    EXPECT_EQ(u8(options.reportFooterFile), "");
    EXPECT_EQ(u8(options.followLinksExtensions), u8(defaults.followLinksExtensions));
    EXPECT_EQ(options.sortflags, 0x5);
    EXPECT_EQ(u8(options.noFollowExtensions), "zip");
    EXPECT_EQ(u8(options.lastOpenDirectory), "/lists/");
    EXPECT_EQ(options.state, BatchWizClass::StateSettingsRead);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
}

// Each failure is tried twice, with and without LoadSilent. The flag removes the box but leaves
// the result code as it is, so a caller can still tell what went wrong.
TEST_F(Options, TheReaderFindsItsElementOrSaysWhyNot)
{
    const std::string missing = temp("no-such.bwo");
    const struct Row {
        // Path of the file to read; the missing one is a name in the temporary folder that no one
        // creates.
        std::string file;
        unsigned int flags;
        // Expected code of the reader, also when the message is suppressed.
        int result;
        int tool;             // after reading (3 in the files that load, 1 untouched)
        std::string heading;  // of the one box; empty: no box
        std::string text;     // its text (a prefix)
    } rows[] = {
        {fixture("options-file/nested-root.bwo"), 0, 0, 3, "", ""},
        {fixture("options-file/options-as-grandchild.bwo"), 0, -3, 1, "Error!",
         "Can't find \"BatchWizardOptions\" element."},
        {missing, 0, -2, 1, "Cannot import Batch Wizard options from \"" + missing + "\".", "Does the file exist?"},
        {fixture("options-file/not-xml.bwo"), 0, -2, 1,
         "Cannot import Batch Wizard options from \"" + fixture("options-file/not-xml.bwo") + "\".", "Error(s): "},
        {missing, BatchWizClass::LoadSilent, -2, 1, "", ""},
        {fixture("options-file/options-as-grandchild.bwo"), BatchWizClass::LoadSilent, -3, 1, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // The boxes of earlier rows stay in the list, so a row is judged by what it adds and not
        // by the total.
        const size_t before = sandbox.boxes.boxes.size();
        // New options for each row, so that a tool of 1 after a failure is the untouched default
        // and not left over from the row before.
        BatchWizClass options;
        EXPECT_EQ(load(row.file, options, row.flags), row.result);
        EXPECT_EQ(options.tool, row.tool);
        if (row.heading.empty()) {
            EXPECT_EQ(sandbox.boxes.boxes.size(), before);
            continue;
        }
        // Has to stop the test on failure: back() below must not be called on an empty list.
        ASSERT_EQ(sandbox.boxes.boxes.size(), before + 1);
        const auto& box = sandbox.boxes.boxes.back();
        EXPECT_EQ(u8(box.caption), "Quillmark: Import Error");
        EXPECT_EQ(u8(box.mainInstruction), row.heading);
        // Only as much of the text as the row gives is compared. For the file that is not XML the
        // message goes on after "Error(s): " with the parser's words, which the row leaves open.
        EXPECT_EQ(u8(box.text).substr(0, row.text.size()), row.text);
        EXPECT_EQ(box.icon, KyMessageBoxIcon::Error);
    }
}

// Values outside a range are moved to its nearer end and the read still succeeds. The first file
// shows the lower ends and the second the upper ones, for example 1 and 100 simultaneous requests
// or 1 and 1000 for the download timeout.
TEST_F(Options, NumbersFromAFileAreBroughtIntoTheDialogsRanges)
{
    BatchWizClass low;
    ASSERT_EQ(load(fixture("options-file/out-of-range.bwo"), low), 0);
    EXPECT_EQ(low.reportsPerPage, 1);
    EXPECT_EQ(low.reportNavSpread, 0);
    EXPECT_EQ(low.reportSourceSpread, 10);
    // Taken as unsigned, -5 becomes 4294967291, so it is cut to the maximum of 30000 and not
    // raised to 1.
    EXPECT_EQ(low.targetListLimit, 30000u);  // -5 is above the limit as an unsigned number
    EXPECT_EQ(low.maxConcurrentHTTPRequests, 1);
    EXPECT_EQ(low.urlDownloadTimeout, 1);
    EXPECT_EQ(low.preRequestWaitMs, 0);
    EXPECT_EQ(low.tool, 1);

    BatchWizClass high;
    // This maximum is not one of the fifteen fields in the file. It is set before the read, so the
    // read runs with a maximum other than the usual 30000.
    high.targetListLimitMaximum = 9000;
    ASSERT_EQ(load(fixture("options-file/above-range.bwo"), high), 0);
    EXPECT_EQ(high.targetListLimit, 1u);
    EXPECT_EQ(high.maxConcurrentHTTPRequests, 100);
    EXPECT_EQ(high.urlDownloadTimeout, 1000);
    EXPECT_EQ(high.preRequestWaitMs, 1000000);
    EXPECT_EQ(high.tool, 1);
}

// Text that is no number gives 0 and not the default, so the read clears the flag word. With bit
// 31 set the value exceeds a signed 32-bit number, which is why reading and writing both have to
// treat it as unsigned.
TEST_F(Options, FlagWordsReadAsUnsignedNumbers)
{
    BatchWizClass letters;
    ASSERT_EQ(load(fixture("options-file/flags-not-a-number.bwo"), letters), 0);
    EXPECT_EQ(letters.flags40, 0u);
    BatchWizClass high;
    ASSERT_EQ(load(fixture("options-file/flags-with-bit-31.bwo"), high), 0);
    EXPECT_EQ(high.flags40, 0x80000001u);
    EXPECT_EQ(high.flags2, 0xFFFFFFFFu);
    // and they go back out as written
    const std::string out = temp("high.bwo");
    ASSERT_EQ(high.saveBWOFile(StrStore(w(out))), 0);
    // Read into new options, so the value can only have come from the file just written.
    BatchWizClass again;
    ASSERT_EQ(load(out, again), 0);
    EXPECT_EQ(again.flags40, 0x80000001u);
}

// A selector names one text, and the prefer-list bit makes the list's value win where there is
// one. Selectors that name only a list value behave differently: without a list they have nothing
// to fall back to and throw.
TEST_F(Options, StringSelectorsPickTheGlobalOrTheListsValue)
{
    BatchWizClass options;
    options.setString(u"/global.html", BatchWizClass::SetReportFile);
    options.setString(u"/global.css", BatchWizClass::SetStyleSheet);
    options.setString(u"/footer.html", BatchWizClass::SetFooterFile);
    options.setString(u"*ci*", BatchWizClass::SetCITargetStrings);
    // No list options: list bits of setString are ignored, list selectors throw.
    options.setString(u"/ignored.html", BatchWizClass::SetListReportFile);
    EXPECT_EQ(u8(options.getString(BatchWizClass::GetReportFile)), "/global.html");
    EXPECT_EQ(u8(options.getString(BatchWizClass::GetReportFile | BatchWizClass::GetPreferList)), "/global.html");
    // The first eight ask for values that only a list can have. The last two, 0 and 0x8000, select
    // no text and must end in the same exception, not in an empty string.
    for (unsigned int selector : {0x4u, 0x10u, 0x20u, 0x200u, 0x400u, 0x800u, 0x1000u, 0x2000u, 0x0u, 0x8000u}) {
        try {
            options.getString(selector);
            // Reached only when no exception came, so a selector that suddenly returns something
            // is reported with its number, and the loop goes on with the next one.
            ADD_FAILURE() << "selector " << selector << " gave a text";
        } catch (const Exception& e) {
            // The text is compared as well as the type, which is why the exception is caught by
            // hand here.
            EXPECT_EQ(u8(e.Message), "2011092700: retval is nullptr");
        }
    }

    // From here on a list has options of its own. The pointer is static, so the existing options
    // object sees them at once, and the same setString() calls that were ignored above now take
    // effect.
    BatchWizClass::batch2 = new batchwizclass2;
    options.setString(u"/list.html", BatchWizClass::SetListReportFile);
    options.setString(u"/list.css", BatchWizClass::SetListStyleSheet);
    options.setString(u"skip*", BatchWizClass::SetListExclude);
    options.setString(u"/listfooter.html", BatchWizClass::SetListFooterFile);
    options.setString(u"list-ci", BatchWizClass::SetListCIStrings);
    // Pairs that differ by the bit 0x2 show the preference: 0x8 gives the global style sheet and
    // 0xa the list's. Selectors such as 0x10 and 0x200 reach the list's value without that bit.
    const struct {
        unsigned int selector;
        const char* text;
    } rows[] = {
        {0x1, "/global.html"},      {0x3, "/list.html"},         {0x4, "/list.html"}, {0x8, "/global.css"},
        {0xa, "/list.css"},         {0x10, "/list.css"},         {0x20, "skip*"},     {0x40, "/footer.html"},
        {0x42, "/listfooter.html"}, {0x400, "/listfooter.html"}, {0x100, "*ci*"},     {0x102, "list-ci"},
        {0x200, "list-ci"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(u8(options.getString(row.selector)), row.text) << row.selector;
    // An empty list value falls back to the global one.
    BatchWizClass::batch2->htmlreportcssfilename.setString(u"");
    EXPECT_EQ(u8(options.getString(BatchWizClass::GetPreferList | BatchWizClass::GetStyleSheet)), "/global.css");
}

// The subtype appears in brackets only when the flag is 1 and the subtype is not empty. Two tool
// numbers, 10 and 11, share one name. Numbers outside 1 to 11, tried here with 0 and 12, give
// "Error" and no exception.
TEST_F(Options, ToolNames)
{
    BatchWizClass options;
    // One buffer serves all rows, so a short name that follows a longer one also shows that the
    // old text is replaced completely.
    StrStore out;
    const struct {
        int tool;
        const char* subtype;
        unsigned int flags;
        const char* text;
    } rows[] = {
        {1, "Errors only", 1, "Validate (Errors only)"},
        {1, "", 1, "Validate"},
        {1, "Full", 0, "Validate"},
        {10, "", 0, "HTML Tidy"},
        {11, "", 0, "HTML Tidy"},
        {7, "", 1, "Link check"},
        {0, "", 0, "Error"},
        {12, "", 1, "Error"},
    };
    for (const auto& row : rows) {
        options.tool = row.tool;
        options.jobSubtype.setString(w(row.subtype).c_str());
        EXPECT_EQ(u8(options.getToolAsText(out, row.flags)), row.text) << row.tool;
    }
}

// A file named with setBWOfile() is applied at once only if nothing stands in the way; otherwise
// it is kept until processBWOfile() finds the way clear. A job, a run, options in use and settings
// not yet read are tried in turn, and the tool number tells whether the file was applied.
TEST_F(Options, APendingOptionsFileWaitsForTheRunAndIsAppliedSilently)
{
    coretest::FakeBatchWizard window;
    // The functions for the pending file are static and take no options, so the effect has to be
    // looked for in those of the program object.
    BatchWizClass& options = *BatchWizClass::of(program->batchOptions);
    // Set by hand because this test never reads the settings. Without this bit the file would go
    // on waiting, as the end of the test shows.
    options.state |= BatchWizClass::StateSettingsRead;
    window.currentJob = true;
    BatchWizClass::setBWOfile(w(fixture("options-file/nested-root.bwo")).c_str());
    EXPECT_EQ(options.tool, 1);
    EXPECT_FALSE(BatchWizClass::pendingBWOfile().length == 0);
    window.currentJob = false;
    // Nothing happens by itself when the job ends; the pending file needs this call. Its tool
    // number is 3.
    BatchWizClass::processBWOfile();
    EXPECT_EQ(options.tool, 3);
    EXPECT_EQ(BatchWizClass::pendingBWOfile().length, 0u);

    // A file that does not exist: no message, forgotten after the run.
    window.running = true;
    BatchWizClass::setBWOfile(w(temp("gone.bwo")).c_str());
    window.running = false;
    BatchWizClass::processBWOfile();
    // The name is dropped although the load failed, so a missing file is not tried again after
    // each later run.
    EXPECT_EQ(BatchWizClass::pendingBWOfile().length, 0u);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());

    // Options in use (dialog open) or settings not read yet: it waits.
    options.state |= BatchWizClass::StateInUse;
    BatchWizClass::setBWOfile(w(fixture("options-file/defaults.bwo")).c_str());
    EXPECT_EQ(options.tool, 3);
    // Both bits are cleared, which removes the first obstacle and puts the second in its place.
    // The file must still wait, although the options are no longer in use.
    options.state &= ~(BatchWizClass::StateInUse | BatchWizClass::StateSettingsRead);
    BatchWizClass::processBWOfile();
    EXPECT_EQ(options.tool, 3);
    options.state |= BatchWizClass::StateSettingsRead;
    BatchWizClass::processBWOfile();
    // The tool is back to the default of 1 because defaults.bwo, kept through two refusals, has
    // now been applied.
    EXPECT_EQ(options.tool, 1);
}

// Assignment copies the settings but leaves out what belongs to one object: the last report, the
// script texts, the recent lists and the report store. A field added to the class needs a decision
// about which of the two groups it is in.
TEST_F(Options, AssignmentKeepsTheTargetsRunRecords)
{
    BatchWizClass source, target;
    source.tool = 4;
    source.lastReportFile.setString(u"/a.html");
    source.htmlReportScripts.setString(u"/s.js");
    source.nolistreportscripts.setString(u"/n.js");
    source.recentlists.addStringEx2(u"/one.lst", 1, nullptr, StringArrayStore::AddAtEnd);
    // The source is asked for a report store before the assignment. The target must still have
    // none afterwards, or two objects would hold the same pointer.
    source.ready(BatchWizClass::ReadyReportStore);
    target.lastReportFile.setString(u"/b.html");
    target = source;
    EXPECT_EQ(target.tool, 4);
    EXPECT_EQ(u8(target.lastReportFile), "/b.html");
    // The target's own name stays. An assignment that merely cleared the field would fail here,
    // and so would one that copied it.
    EXPECT_EQ(u8(target.htmlReportScripts), "");
    EXPECT_EQ(u8(target.nolistreportscripts), "");
    EXPECT_EQ(target.recentlists.getCount(), 0u);
    EXPECT_EQ(target.reportstore, nullptr);
}

TEST_F(Options, TheOlderReportScriptAddressReadsAsTheCurrentOne)
{
    BatchWizClass options;
    std::u16string upper = BatchWizClass::ReportScriptsV1;
    // The older address is put into capitals first, so the test also shows that it is recognized
    // regardless of case.
    for (char16_t& c : upper)
        c = KyWide::toUpper(c);
    options.htmlReportScripts.setString(upper.c_str());
    // The function returns an object that the caller has to delete, hence the unique_ptr; reset()
    // below frees the first result after the second one has been made.
    std::unique_ptr<StrStore> scripts(options.getHTMLReportScripts_Default());
    EXPECT_EQ(u8(*scripts), u8(StrStore(BatchWizClass::ReportScriptsV2)));
    options.htmlReportScripts.setString(u"https://other.example/x.js");
    scripts.reset(options.getHTMLReportScripts_Default());
    // An address that is not the older default belongs to the user and comes back unchanged.
    EXPECT_EQ(u8(*scripts), "https://other.example/x.js");
}

// The flag is set along with the name and tells whether the file is there. Both ways of setting
// the name are used, setString() with its selector and setLastReportFilename().
TEST_F(Options, LastReportFileFlagFollowsTheFile)
{
    BatchWizClass options;
    const std::string report = temp("report.html");
    // The file has to exist before its name is set, because the flag is worked out at that moment.
    writeFile(report, "<p>");
    options.setString(w(report).c_str(), BatchWizClass::SetLastReportFile);
    EXPECT_TRUE(options.state & BatchWizClass::StateLastReportExists);
    options.setLastReportFilename(u"");
    EXPECT_FALSE(options.state & BatchWizClass::StateLastReportExists);
}

// ---- settings store ----

class OptionSettings : public BatchSandbox {
protected:
    // Writes values as an earlier session could have left them. The callback gets the registry
    // with the wizard's key already open and must not close it. A failed assertion in here ends
    // only this function, not the test that called it.
    void store(const std::function<void(KyRegistryExW&)>& put)
    {
        KyRegistryExW registry;
        ASSERT_TRUE(registry.OpenKey(BatchWizClass::RegistryKey, true));
        put(registry);
        registry.CloseKey();
    }
    // Reads the stored values into new options, so nothing from the test's own object can hide a
    // value that was not stored. The folder passed in is the one from which the default report
    // names are made.
    BatchWizClass read()
    {
        BatchWizClass options;
        KyRegistryExW registry;
        // Starts as true, so the check after the call fails only if the reader has reported a
        // problem through it.
        bool ok = true;
        BatchWizClass::readRegistryInfo_Wizard(registry, options, StrStore(u"/data/qm"), ok);
        EXPECT_TRUE(ok);
        return options;
    }
};

TEST_F(OptionSettings, AnEmptyStoreGivesDefaultsAndReportFilesInTheDataFolder)
{
    const BatchWizClass options = read();
    EXPECT_EQ(options.flags40, 0x3FFD801Fu);
    EXPECT_EQ(options.reportsPerPage, 10);
    // A newly made options object has no report file; the names come into being while the settings
    // are read, below the given data folder.
    EXPECT_EQ(u8(options.reportFile), "/data/qm/batchreport.html");
    EXPECT_EQ(u8(options.reportCSSFile), "/data/qm/batchreporttemplate.css");
    EXPECT_TRUE(options.state & BatchWizClass::StateSettingsRead);
    int tool = 0;
    EXPECT_TRUE(coretest::readSetting(BatchWizClass::RegistryKey, u"Tool", tool));  // created
    // The older name for the waiting time is only read when present. It is not created, unlike
    // Tool.
    EXPECT_FALSE(coretest::readSetting(BatchWizClass::RegistryKey, u"PreRequestWait", tool));
}

// Reading repairs values one by one. Zero reports per page and -1 requests both become 1. A
// maximum of 9999 is replaced by 30000, although 9998 is kept, so it is that one number that is
// treated specially and not a range.
TEST_F(OptionSettings, StoredValuesAreRepairedAsTheSettingsRulesSay)
{
    store([](KyRegistryExW& r) {
        r.WriteInteger(u"ReportsPerPage", 0);
        r.WriteInteger(u"MaxConcurrentHTTPRequests", -1);
        r.WriteInteger(u"TargetListLimitMaximum", 9999);
        // The older value counts in seconds, so 2 becomes 2000 milliseconds.
        r.WriteInteger(u"PreRequestWait", 2);
    });
    BatchWizClass options = read();
    EXPECT_EQ(options.reportsPerPage, 1);
    EXPECT_EQ(options.maxConcurrentHTTPRequests, 1);
    EXPECT_EQ(options.targetListLimitMaximum, 30000u);
    EXPECT_EQ(options.preRequestWaitMs, 2000);
    store([](KyRegistryExW& r) {
        r.WriteInteger(u"TargetListLimitMaximum", 9998);
        // The value in milliseconds has priority over the older one stored above: the result is 15
        // and not 2000.
        r.WriteInteger(u"PreRequestWait_ms", 15);
    });
    options = read();
    EXPECT_EQ(options.targetListLimitMaximum, 9998u);
    EXPECT_EQ(options.preRequestWaitMs, 15);
}

// Fields get values other than their defaults, so a value that is not written, or not read, comes
// back as the default and fails. The flag word has bit 31 set to show that it survives the store
// as an unsigned number.
TEST_F(OptionSettings, WrittenValuesReadBackEqual)
{
    BatchWizClass options;
    options.flags40 = 0x80000010;
    options.flags2 = 0x1234;
    options.tool = 8;
    options.jobSubtype.setString(u"Full");
    options.setString(u"/r/report.html", BatchWizClass::SetReportFile);
    options.setString(u"/r/style.css", BatchWizClass::SetStyleSheet);
    options.setString(u"/r/foot.html", BatchWizClass::SetFooterFile);
    options.setString(u"ci*", BatchWizClass::SetCITargetStrings);
    options.lastOpenDirectory.setString(u"/lists/");
    options.targetListLimit = 4000;
    options.urlDownloadTimeout = 33;
    options.preRequestWaitMs = 250;
    options.reportNavSpread = 5;
    options.reportSourceSpread = 70;
    // Written from one field and read into another: the list open now becomes the lastOpenListFile
    // of the next session.
    options.openListFile.setString(u"/lists/site.lst");
    KyRegistryExW registry;
    // The registry object is handed over without an open key; the function opens the key it needs.
    // Its last argument tells whether the wizard's window was made in this session.
    ASSERT_TRUE(BatchWizClass::writeToRegistry_Wizard(registry, options, true));
    const BatchWizClass back = read();
    EXPECT_EQ(back.flags40, options.flags40);
    EXPECT_EQ(back.flags2, options.flags2);
    EXPECT_EQ(back.tool, 8);
    EXPECT_EQ(u8(back.jobSubtype), "Full");
    EXPECT_EQ(u8(back.reportFile), "/r/report.html");
    EXPECT_EQ(u8(back.reportCSSFile), "/r/style.css");
    EXPECT_EQ(u8(back.reportFooterFile), "/r/foot.html");
    EXPECT_EQ(u8(back.ciTargetStrings), "ci*");
    EXPECT_EQ(u8(back.lastOpenDirectory), "/lists/");
    EXPECT_EQ(u8(back.lastOpenListFile), "/lists/site.lst");
    EXPECT_EQ(back.targetListLimit, 4000u);
    EXPECT_EQ(back.urlDownloadTimeout, 33);
    EXPECT_EQ(back.preRequestWaitMs, 250);
    EXPECT_EQ(back.reportNavSpread, 5);
    EXPECT_EQ(back.reportSourceSpread, 70);

    // Without an open list: written empty only when the window was made this run.
    options.openListFile.setString(u"");
    ASSERT_TRUE(BatchWizClass::writeToRegistry_Wizard(registry, options, false));
    // With an empty name and no window in this session the stored name is left alone, so a session
    // that never used the Batch Wizard does not forget the list.
    EXPECT_EQ(u8(read().lastOpenListFile), "/lists/site.lst");
    ASSERT_TRUE(BatchWizClass::writeToRegistry_Wizard(registry, options, true));
    EXPECT_EQ(u8(read().lastOpenListFile), "");
}


// While a list is open its values win in getString() when the list is preferred. Saving and
// loading must go round that, or one list's report names would become the defaults for the others.
TEST_F(OptionSettings, AnOpenListsOwnFilesAndStringsStayOutOfTheGlobalValues)
{
    BatchWizClass options;
    options.setString(u"/r/report.html", BatchWizClass::SetReportFile);
    options.setString(u"/r/style.css", BatchWizClass::SetStyleSheet);
    options.setString(u"/r/foot.html", BatchWizClass::SetFooterFile);
    options.setString(u"ci*", BatchWizClass::SetCITargetStrings);
    KyRegistryExW registry;
    ASSERT_TRUE(BatchWizClass::writeToRegistry_Wizard(registry, options, true));
    // A list with its own of each is open while the editor ends, and again when it starts.
    BatchWizClass::batch2 = new batchwizclass2();
    for (int n : {1, 2, 4, 5})
        BatchWizClass::batch2->setStringEx(n, u"/list/own");
    // Makes sure that the list's value is really in effect. Without this check the test could pass
    // simply because the list had no values.
    ASSERT_EQ(u8(options.getString(BatchWizClass::GetReportFile | BatchWizClass::GetPreferList)), "/list/own");
    ASSERT_TRUE(BatchWizClass::writeToRegistry_Wizard(registry, options, true));
    const BatchWizClass back = read();
    // Freed only after both the write and the read have run with the list in place. The static
    // pointer must then be cleared, or later code would follow it to a deleted object.
    delete BatchWizClass::batch2;
    BatchWizClass::batch2 = nullptr;
    EXPECT_EQ(u8(back.reportFile), "/r/report.html");
    EXPECT_EQ(u8(back.reportCSSFile), "/r/style.css");
    EXPECT_EQ(u8(back.reportFooterFile), "/r/foot.html");
    EXPECT_EQ(u8(back.ciTargetStrings), "ci*");
}

}  // namespace

// ---- through the program object's settings ----

namespace {

// The key under which put(), has() and get() work, the same one that the options use.
const std::u16string Wizard = BatchWizClass::RegistryKey;

// A program object with the Batch Wizard's options installed, as qmv makes it, in a sandbox of its own.
class ProgramSettings {
public:
    // The hooks are global and would otherwise stay installed for later tests in this process.
    // This body runs before the members are destroyed, so the program object still exists when
    // they are removed.
    ~ProgramSettings() { KySetBatchOptionsHooks({}); }
    // The hooks have to be installed before the program object is made, because its batch options
    // are created through them. A second call, after the old program is gone, stands for a new
    // start of the editor on the same store.
    prgclass& make()
    {
        BatchWizClass::install();
        return sandbox.make();
    }
    // Valid only after make(), and only as long as that program object lives.
    BatchWizClass& options() { return *BatchWizClass::of(sandbox.program->batchOptions); }
    // Writes directly to the store, past the options class, so a test can plant values that the
    // program itself would not write. It creates the key first, since the store may still be
    // empty.
    void put(const std::u16string& name, const KySettingsValue& value)
    {
        auto db = KySettingsStore::forUser();
        ASSERT_TRUE(db->createKey(HKEY_CURRENT_USER, Wizard));
        ASSERT_TRUE(db->writeValue(HKEY_CURRENT_USER, Wizard, name, value));
    }
    bool has(const std::u16string& name)
    {
        return KySettingsStore::forUser()->valueExists(HKEY_CURRENT_USER, Wizard, name);
    }
    // The result of the read is not looked at, so for a value that does not exist the caller gets
    // a default-constructed one; has() tells the two apart.
    KySettingsValue get(const std::u16string& name)
    {
        KySettingsValue v;
        KySettingsStore::forUser()->readValue(HKEY_CURRENT_USER, Wizard, name, v);
        return v;
    }
    std::string appData() const { return sandbox.sandbox.path("data") + "/Brightfold/Quillmark"; }

    coretest::ProgramSandbox sandbox;
};

using coretest::number;
using coretest::text;

// Reading also writes: values in the first list are created when missing. Those in the second are
// not, so the default report name is worked out anew at each start, and no empty last list is
// stored.
TEST(ProgramBatchSettings, AnEmptyStoreGivesTheDefaultsAndCreatesTheCreatedValues)
{
    ProgramSettings s;
    prgclass& program = s.make();
    ASSERT_TRUE(program.readRegistryInfo());
    const BatchWizClass& wizard = s.options();
    EXPECT_EQ(u8(wizard.reportFile), s.appData() + "/batchreport.html");
    EXPECT_EQ(u8(wizard.reportCSSFile), s.appData() + "/batchreporttemplate.css");
    EXPECT_EQ(wizard.targetListLimitMaximum, 30000);
    EXPECT_TRUE(wizard.state & BatchWizClass::StateSettingsRead);
    for (const char16_t* name : {u"Flags40", u"DefaultCITargetStrings", u"DefaultHTMLScriptsV220",
                                 u"TargetListLimitMaximum", u"PreRequestWait_ms"})
        EXPECT_TRUE(s.has(name)) << u8(std::u16string(name));
    for (const char16_t* name : {u"DefaultReportFileV220", u"LastOpenListFile", u"PreRequestWait"})
        EXPECT_FALSE(s.has(name)) << u8(std::u16string(name));
}

// The repairs tested above on the options class alone are run here through readRegistryInfo() of
// the program object, to show that it applies the same rules.
TEST(ProgramBatchSettings, OutOfRangeAndOlderValuesAreRepairedOnReading)
{
    using Get = std::function<long long(const BatchWizClass&)>;
    // The getters turn fields of different integer types into one type, so that a single table can
    // hold the cases.
    const Get reports = [](const BatchWizClass& o) { return o.reportsPerPage; };
    const Get requests = [](const BatchWizClass& o) { return o.maxConcurrentHTTPRequests; };
    const Get limitMax = [](const BatchWizClass& o) { return o.targetListLimitMaximum; };
    const Get wait = [](const BatchWizClass& o) { return o.preRequestWaitMs; };
    struct Case {
        // Must hold at least one pair, since the failure message below names the first one.
        std::vector<std::pair<std::u16string, int64_t>> stored;
        Get get;
        long long expected;
    };
    // In the last case both waiting times are stored and the newer one wins: 300 and not 2 * 1000.
    const std::vector<Case> cases = {
        {{{u"ReportsPerPage", 0}}, reports, 1},
        {{{u"MaxConcurrentHTTPRequests", -1}}, requests, 1},
        {{{u"TargetListLimitMaximum", 9999}}, limitMax, 30000},
        {{{u"TargetListLimitMaximum", 9998}}, limitMax, 9998},
        {{{u"PreRequestWait", 2}}, wait, 2000},
        {{{u"PreRequestWait", 2}, {u"PreRequestWait_ms", 300}}, wait, 300},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each case gets its own sandbox, so a value stored for one is not found by the next. The
        // values go in before the program object reads its settings.
        ProgramSettings s;
        for (const auto& [name, value] : cases[i].stored)
            s.put(name, number(value));
        prgclass& program = s.make();
        EXPECT_TRUE(program.readRegistryInfo()) << "case " << i;
        EXPECT_EQ(cases[i].get(s.options()), cases[i].expected) << "case " << i << ": " << u8(cases[i].stored[0].first);
    }
}

// Two program objects share one store. What the second one shows can only have come through the
// store, because the first is destroyed in between.
TEST(ProgramBatchSettings, WhatIsWrittenReadsBackIntoFreshOptions)
{
    ProgramSettings s;
    {
        prgclass& program = s.make();
        ASSERT_TRUE(program.readRegistryInfo());
        BatchWizClass& wizard = s.options();
        // The bit 0x1 sets the global report file and 0x200 the CI target strings, as the checks
        // at the end confirm. The comma in the second text must come back as part of it.
        wizard.setString(u"/srv/reports/r.html", 0x1);
        wizard.setString(u"skip,this", 0x200);
        wizard.targetListLimit = 4321;
        wizard.jobSubtype.setString(u"Errors and warnings");
        ASSERT_TRUE(program.writeToRegistry());
        // Destroys the first program. The references program and wizard would dangle from here on,
        // which is why they live in a block that ends right after this line.
        s.sandbox.program.reset();
    }
    prgclass& program = s.make();
    ASSERT_TRUE(program.readRegistryInfo());
    const BatchWizClass& wizard = s.options();
    EXPECT_EQ(u8(wizard.reportFile), "/srv/reports/r.html");
    EXPECT_EQ(u8(wizard.ciTargetStrings), "skip,this");
    EXPECT_EQ(wizard.targetListLimit, 4321);
    EXPECT_EQ(u8(wizard.jobSubtype), "Errors and warnings");
}

// The stored name is replaced when a list is open or when the window was made in this session; an
// empty name with neither leaves "old.lst" in place. An empty name after the window was open is a
// real answer, no list, and is therefore written.
TEST(ProgramBatchSettings, TheLastTargetListIsWrittenOnlyWhenTheBatchWizardHadAListOrWasOpened)
{
    struct Case {
        const char16_t* open;
        bool windowOpened;
        const char* stored;
    };
    for (const Case& c :
         {Case{u"", false, "old.lst"}, Case{u"", true, ""}, Case{u"/srv/new.lst", false, "/srv/new.lst"}}) {
        ProgramSettings s;
        s.put(u"LastOpenListFile", text(u"old.lst"));
        prgclass& program = s.make();
        ASSERT_TRUE(program.readRegistryInfo());
        EXPECT_EQ(u8(s.options().lastOpenListFile), "old.lst");
        s.options().openListFile.setString(c.open);
        // Only the flag is set and no window is made; the flag is what writeToRegistry() goes by.
        if (c.windowOpened) program.runtime.flags |= volatileclass::FlagBatchWizardCreated;
        ASSERT_TRUE(program.writeToRegistry());
        EXPECT_EQ(u8(s.get(u"LastOpenListFile").text), c.stored);
    }
}

}  // namespace
