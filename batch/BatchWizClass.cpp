// BatchWizClass: the Batch Wizard options, their strings and the ".bwo" options file.
#include "BatchWizClass.h"

#include "FileStore.h"
#include "GlobalConfigClass.h"
#include "KyBatchWizardLink.h"
#include "KyBatchWizardProgram.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyNodeClass.h"
#include "KyPath.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "batchwizclass2.h"
#include "qxeapi.h"

// Holds the wizard's settings in one object, hands out its strings, and carries settings to and
// from an XML options file. Loading goes from loadBWOFile through loadFromNode, which fills the
// fields and then brings them into range with clampToRange; saveBWOFile and saveToNode go the
// other way. A file named by command waits in pendingbwofile until processBWOfile finds the
// program's options free to change. The string getters also consult batch2, a pointer shared by
// all instances that is null while no list options exist, so each use checks it first.
batchwizclass2* BatchWizClass::batch2 = nullptr;

namespace {

// The file of the last "-bwofile" command until it has been applied (user-interface thread only).
StrStore pendingbwofile;

// Indexed by tool - 1, so tool 3 reads "Lowercase". The table needs an entry for each number up to
// ToolCount, the bound getToolAsText checks before reading.
constexpr const char16_t* ToolNames[] = {u"Validate",     u"Uppercase", u"Lowercase",  u"Remove tags",
                                         u"Convert file", u"Template",  u"Link check", u"Spell check",
                                         u"Quote",        u"HTML Tidy", u"HTML Tidy"};

// The ranges the options dialog enforces; a file read is brought into them silently.
constexpr int32_t MaxConcurrentRequests = 100;
constexpr int32_t MaxUrlTimeout = 1000;
// In milliseconds, so the longest wait is 1000 seconds.
constexpr int32_t MaxUrlWaitMs = 1000000;
// Not a limit but a replacement: clampToRange puts it in place of a negative source spread, while
// a negative navigation spread becomes 0.
constexpr int32_t SourceSpreadForNegative = 10;

// Being noreturn, it may end getString and stand in listString's null check without a return value
// after it.
[[noreturn]] void noSuchString()
{
    throw Exception(KyErr::text(KyErr::BatchOptionNoSuchText) + u": retval is nullptr");
}

// For strings that only the list options hold: with no batch2 there is nothing to fall back on, so
// it throws, unlike globalOrList.
const StrStore& listString(int number)
{
    if (!BatchWizClass::batch2) noSuchString();
    return BatchWizClass::batch2->getString(number);
}

// The global string, or with preferList the list's own value when list options exist and it is set.
const StrStore& globalOrList(const StrStore& global, bool preferList, int number)
{
    if (preferList && BatchWizClass::batch2) {
        const StrStore& own = BatchWizClass::batch2->getString(number);
        // An empty list value counts as not set, so a list cannot blank out a global string this
        // way.
        if (own.length > 0) return own;
    }
    return global;
}

int32_t clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

}  // namespace

// ---- life cycle ----

BatchWizClass::BatchWizClass()
{
    recentlists.listLimit = 20;
}

// The object owns reportstore, which ready creates.
BatchWizClass::~BatchWizClass()
{
    delete reportstore;
}

// Takes over what copyFields copies and also the recent lists, report scripts and last report
// name, which plain assignment leaves as they are in the target. reportstore is not copied: two
// objects holding the same pointer would both delete it.
BatchWizClass::BatchWizClass(const BatchWizClass& other) : KyBatchOptions(other)
{
    copyFields(other);
    recentlists << other.recentlists;
    htmlReportScripts = other.htmlReportScripts;
    lastReportFile = other.lastReportFile;
    nolistreportscripts = other.nolistreportscripts;
}

BatchWizClass& BatchWizClass::operator=(const BatchWizClass& other)
{
    if (&other != this) copyFields(other);
    return *this;
}

// Shared by the copy constructor and assignment. A new option has to be added here, or copies and
// assignments lose it without any error.
void BatchWizClass::copyFields(const BatchWizClass& other)
{
    tool = other.tool;
    sortflags = other.sortflags;
    reportsPerPage = other.reportsPerPage;
    flags40 = other.flags40;
    flags2 = other.flags2;
    state = other.state;
    maxConcurrentHTTPRequests = other.maxConcurrentHTTPRequests;
    openListFile = other.openListFile;
    lastOpenListFile = other.lastOpenListFile;
    lastOpenDirectory = other.lastOpenDirectory;
    lastAddFilesDirectory = other.lastAddFilesDirectory;
    lastAddDirectory = other.lastAddDirectory;
    targetListLimit = other.targetListLimit;
    urlDownloadTimeout = other.urlDownloadTimeout;
    preRequestWaitMs = other.preRequestWaitMs;
    jobSubtype = other.jobSubtype;
    jobsubtypeindex = other.jobsubtypeindex;
    targetListLimitMaximum = other.targetListLimitMaximum;
    reportNavSpread = other.reportNavSpread;
    lastexportfile = other.lastexportfile;
    lastimportfile = other.lastimportfile;
    reportSourceSpread = other.reportSourceSpread;
    reportFile = other.reportFile;
    reportCSSFile = other.reportCSSFile;
    reportFooterFile = other.reportFooterFile;
    ciTargetStrings = other.ciTargetStrings;
    followLinksExtensions = other.followLinksExtensions;
    noFollowExtensions = other.noFollowExtensions;
    followLinksMediaTypes = other.followLinksMediaTypes;
}

// ---- strings ----

const StrStore& BatchWizClass::getString(unsigned int selector) const
{
    // Bit 0x2 is a modifier, not a selector: 0x3 gives the list's report file if it has one, else
    // the global one, and 0x2 alone ends in the exception. The other bits are tested in the order
    // below and the first one set wins, so 0x9 gives the report file and not the CSS file.
    const bool preferList = (selector & 0x2) != 0;
    if (selector & 0x1) return globalOrList(reportFile, preferList, 1);
    if (selector & 0x4) return listString(1);
    if (selector & 0x8) return globalOrList(reportCSSFile, preferList, 2);
    if (selector & 0x10) return listString(2);
    if (selector & 0x20) return listString(3);
    if (selector & 0x40) return globalOrList(reportFooterFile, preferList, 4);
    if (selector & 0x80) return lastReportFile;
    if (selector & 0x100) return globalOrList(ciTargetStrings, preferList, 5);
    if (selector & 0x200) return listString(5);
    if (selector & 0x400) return listString(4);
    if (selector & 0x800) return listString(6);
    if (selector & 0x1000) return listString(7);
    if (selector & 0x2000) return listString(8);
    if (selector & 0x4000) return nolistreportscripts;
    noSuchString();
}

// The bits differ from getString's selectors: 0x4 sets the global CSS file here but reads the
// list's report file there. They also combine, so 0x3 stores the text both globally and in the
// list. A null text stores an empty string.
void BatchWizClass::setString(const char16_t* text, unsigned int bits)
{
    const char16_t* value = text ? text : u"";
    if (bits & 0x1) reportFile.setString(value);
    if (bits & 0x4) reportCSSFile.setString(value);
    if (bits & 0x40) reportFooterFile.setString(value);
    if (bits & 0x200) ciTargetStrings.setString(value);
    // Without list options the list bits are skipped silently, where getString would throw for a
    // string only the list has.
    if (batch2) {
        if (bits & 0x2) batch2->setStringEx(1, value);
        if (bits & 0x8) batch2->setStringEx(2, value);
        if (bits & 0x20) batch2->setStringEx(3, value);
        if (bits & 0x100) batch2->setStringEx(5, value);
        if (bits & 0x400) batch2->setStringEx(4, value);
    }
    // Goes through the setter so that StateLastReportExists is updated with the name.
    if (bits & 0x80) setLastReportFilename(value);
}

// Returns a new string that the caller must delete. Scripts that still match ReportScriptsV1 are
// answered with ReportScriptsV2; the stored field itself does not change.
StrStore* BatchWizClass::getHTMLReportScripts_Default() const
{
    if (htmlReportScripts.matchNoCase(ReportScriptsV1)) return new StrStore(ReportScriptsV2);
    return new StrStore(htmlReportScripts);
}

void BatchWizClass::setLastReportFilename(const char16_t* name)
{
    lastReportFile.setString(name ? name : u"");
    // The file is looked up only now: if it is created or deleted later, the state bit stays as it
    // is until the name is set again. An empty name clears the bit.
    if (lastReportFile.getLength() > 0 && KyPath::fileExists(lastReportFile.c_str()))
        state |= StateLastReportExists;
    else
        state &= ~StateLastReportExists;
}

// ---- small operations ----

void BatchWizClass::ready(unsigned int bits)
{
    if (bits & ReadyReportStore) {
        delete reportstore;
        // Cleared before the allocation, so that if new throws, the destructor does not delete the
        // old store a second time.
        reportstore = nullptr;
        reportstore = new FileStore;
    }
    if (!(bits & ReadyJobSubtype)) return;
    // Set first, so that each way out below without a match leaves -1, meaning that jobSubtype
    // names no known mode.
    jobsubtypeindex = -1;
    const int64_t configuration = KyBatchWizardProgram::loadEditorConfiguration();
    if (configuration < 0 || !QXEIsBound()) return;
    const int64_t modes = QXEGetIntegerEZ(configuration, QXEConfigIntModeCount);
    for (int64_t i = 0; i < modes; ++i) {
        const char16_t* name = QXEGetString2W(configuration, QXEConfigModeName, i);
        // The first mode whose name matches gives the index; a mode without a name is passed over.
        if (name && jobSubtype.matchNoCase(name)) {
            jobsubtypeindex = static_cast<int32_t>(i);
            return;
        }
    }
}

// Level 3 is verbose, level 1 quiet and any other level neither. The two bits live in different
// flag words, and each branch settles both, so they are not left set together.
void BatchWizClass::setMessageVerbosity(int level)
{
    if (level == 3) {
        flags40 |= FlagVerbose;
        flags2 &= ~Flag2Quiet;
    } else if (level == 1) {
        flags2 |= Flag2Quiet;
        flags40 &= ~FlagVerbose;
    } else {
        flags40 &= ~FlagVerbose;
        flags2 &= ~Flag2Quiet;
    }
}

StrStore& BatchWizClass::getToolAsText(StrStore& out, unsigned int flags) const
{
    // The check keeps the table index valid even for options that have not been through
    // clampToRange.
    if (tool < 1 || tool > ToolCount) {
        out.setString(u"Error");
        return out;
    }
    out.setString(ToolNames[tool - 1]);
    if (tool == ToolValidate && (flags & 0x1) && jobSubtype.length > 0) out << u" (" << jobSubtype << u")";
    return out;
}

void BatchWizClass::clampToRange()
{
    if (reportsPerPage < 1) reportsPerPage = 1;
    if (reportNavSpread < 0) reportNavSpread = 0;
    if (reportSourceSpread < 0) reportSourceSpread = SourceSpreadForNegative;
    // Compared as unsigned numbers, so a negative value read from a file is above the limit.
    if (targetListLimit == 0) targetListLimit = 1;
    // A maxtargets of -1 arrives here as 18446744073709551615 and is cut to the maximum.
    if (targetListLimit > targetListLimitMaximum) targetListLimit = targetListLimitMaximum;
    maxConcurrentHTTPRequests = clamp(maxConcurrentHTTPRequests, 1, MaxConcurrentRequests);
    urlDownloadTimeout = clamp(urlDownloadTimeout, 1, MaxUrlTimeout);
    preRequestWaitMs = clamp(preRequestWaitMs, 0, MaxUrlWaitMs);
    // An unknown tool number falls back to validation, so that later uses as a table index stay in
    // range.
    if (tool < 1 || tool > ToolCount) tool = ToolValidate;
}

// ---- options file ----

void BatchWizClass::loadFromNode(const KyNodeClass& element)
{
    // In all three readers a missing attribute leaves the field as it was, so a file with only a
    // few attributes changes only those options.
    auto text = [&](const char16_t* name, StrStore& field) {
        if (const StrStore* value = element.getAttributeValueString2(name, KyNodeClass::LookupSkipTagName))
            field = *value;
    };
    auto number = [&](const char16_t* name, int32_t& field) {
        if (const StrStore* value = element.getAttributeValueString2(name, KyNodeClass::LookupSkipTagName))
            field = KyWide::toLong(value->c_str());
    };
    // The flag words are written unsigned: read them so, or bit 31 would turn every option on.
    auto word = [&](const char16_t* name, uint32_t& field) {
        if (const StrStore* value = element.getAttributeValueString2(name, KyNodeClass::LookupSkipTagName))
            field = KyWide::toULong(value->c_str());
    };
    text(u"defaulttargetext", followLinksExtensions);
    // Widened as a signed number first, so that a negative value becomes a huge unsigned one,
    // which clampToRange then limits.
    if (const StrStore* value = element.getAttributeValueString2(u"maxtargets", KyNodeClass::LookupSkipTagName))
        targetListLimit = static_cast<unsigned long long>(static_cast<long long>(KyWide::toLong(value->c_str())));
    number(u"maxconcurrentrequests", maxConcurrentHTTPRequests);
    number(u"urltimeout", urlDownloadTimeout);
    number(u"urlwaittimems", preRequestWaitMs);
    word(u"flags", flags40);
    word(u"flags2", flags2);
    text(u"htmlreportfilename", reportFile);
    text(u"externalcssfilename", reportCSSFile);
    text(u"externalhtmlfooterfilename", reportFooterFile);
    number(u"sourcespread", reportSourceSpread);
    number(u"reportnavspread", reportNavSpread);
    number(u"reportsperpage", reportsPerPage);
    number(u"tool", tool);
    // Only the name is read; jobsubtypeindex is worked out from it by ready with ReadyJobSubtype.
    text(u"jobsubtype", jobSubtype);
    // Runs last, once all the numbers are in, since the file may hold any value.
    clampToRange();
}

// Writes the same attributes that loadFromNode reads; a name changed in one must change in the
// other, or the option is silently dropped on loading.
void BatchWizClass::saveToNode(KyNodeClass& element) const
{
    auto set = [&](const char16_t* name, const std::u16string& value) {
        element.setAttributeValue_NotRaw(name, value.c_str(), KyNodeClass::SetAddWhenMissing);
    };
    // Not for the flag words, which are written with %u to suit the unsigned reader: with only bit
    // 31 set, %u gives 2147483648 where %d would give -2147483648.
    auto signedText = [](int32_t value) { return KyWide::format(u"%d", value); };
    set(u"defaulttargetext", followLinksExtensions.c_str());
    set(u"maxtargets", KyWide::format(u"%I64u", targetListLimit));
    set(u"maxconcurrentrequests", signedText(maxConcurrentHTTPRequests));
    set(u"urltimeout", signedText(urlDownloadTimeout));
    set(u"urlwaittimems", signedText(preRequestWaitMs));
    set(u"flags", KyWide::format(u"%u", flags40));
    set(u"flags2", KyWide::format(u"%u", flags2));
    set(u"htmlreportfilename", reportFile.c_str());
    set(u"externalcssfilename", reportCSSFile.c_str());
    set(u"externalhtmlfooterfilename", reportFooterFile.c_str());
    set(u"sourcespread", signedText(reportSourceSpread));
    set(u"reportnavspread", signedText(reportNavSpread));
    set(u"reportsperpage", signedText(reportsPerPage));
    set(u"tool", signedText(tool));
    set(u"jobsubtype", jobSubtype.c_str());
}

// Returns 0 when the file was written and -1 for any failure. The options element sits inside a
// root element that carries the version.
int BatchWizClass::saveBWOFile(const KyStuff::StringBase& file) const
{
    KyNodeClass document;
    KyNodeClass* root = document.addChildNode(FileRoot, 0);
    root->setAttributeValue_NotRaw(u"version", FileVersion, KyNodeClass::SetAddWhenMissing);
    saveToNode(*root->addChildNode(FileElement, 0));
    // 65001 is the UTF-8 code page, in step with the UTF-8 declaration asked for.
    return document.printNodeTreeCodePage(file, 65001, 0, 0, KyNodeClass::PrintUtf8Declaration) == 0 ? 0 : -1;
}

// The target is changed only after the options element has been found, so both failure codes leave
// it as it was. LoadSilent suppresses the dialogs but not the codes.
int BatchWizClass::loadBWOFile(QWidget* owner, const KyStuff::StringBase& file, BatchWizClass& target,
                               unsigned int flags)
{
    const bool silent = (flags & LoadSilent) != 0;
    KyNodeClass tree;
    if (tree.loadNodeTree(file.c_str(), KyNodeClass::ReadAllAsChildren | KyNodeClass::ReadDropText) < 0) {
        if (!silent) {
            StrStore heading(u"Cannot import Batch Wizard options from \"");
            heading << file << u"\".";
            StrStore text;
            if (tree.errors && tree.errors->hasError())
                text << u"Error(s): " << *tree.errors;
            else
                text << u"Does the file exist?";
            KyTaskDialogMBW(owner, text.c_str(), u"Quillmark: Import Error", MB_ICONERROR | MB_SETFOREGROUND,
                            heading.c_str());
        }
        return LoadUnreadable;
    }
    const KyNodeClass* root = tree.getDescendentCase(StrStore(FileRoot));
    // A missing root gives a null options pointer too, so the one check below covers both cases.
    const KyNodeClass* options = root ? root->getFirstChildNodeWithTagName(FileElement, true) : nullptr;
    if (!options) {
        if (!silent)
            KyTaskDialogMBW(owner, u"Can't find \"BatchWizardOptions\" element.", u"Quillmark: Import Error",
                            MB_ICONERROR | MB_SETFOREGROUND, u"Error!");
        return LoadNoOptionsElement;
    }
    target.loadFromNode(*options);
    return LoadOk;
}

// ---- the pending options file ----

const StrStore& BatchWizClass::pendingBWOfile()
{
    return pendingbwofile;
}

// Replaces a file still waiting, so only the last one named is applied. It is tried at once, and
// stays pending if the options cannot be changed yet.
void BatchWizClass::setBWOfile(const char16_t* file)
{
    // Logged before the assignment, while the previous name is still there to report.
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) {
        StrStore line(u"BatchWizClass::setBWOfile(): to \"");
        line << file << u"\" from \"" << pendingbwofile << u"\"";
        log->DebugLog(line);
    }
    pendingbwofile.setString(file ? file : u"");
    processBWOfile();
}

// Each early return leaves the file pending, so this has to be called again once the obstacle is
// gone: no options object, options in use, settings not yet read, or a window with a job. Without
// a window only the first three count.
void BatchWizClass::processBWOfile()
{
    BatchWizClass* current = BatchWizClass::current();
    if (pendingbwofile.length == 0 || !current) return;
    BatchWizClass& options = *current;
    if (options.state & StateInUse) return;
    if (!(options.state & StateSettingsRead)) return;
    if (KyBatchWizardLink* window = KyGetBatchWizardLink())
        if (window->hasCurrentJob() || window->isRunning()) return;
    // Copied and cleared before loading: a file that cannot be read is not tried again, and a
    // nested call finds nothing pending.
    const StrStore file(pendingbwofile);
    pendingbwofile.setString(u"");
    loadBWOFile(nullptr, file, options, LoadSilent);
}

// ---- the program object's options ----

void BatchWizClass::install()
{
    // Registers how the program creates its options and where it passes an options file name, so
    // that code knowing only KyBatchOptions ends up with a BatchWizClass.
    KySetBatchOptionsHooks({[]() -> KyBatchOptions* { return new BatchWizClass; }, &BatchWizClass::setBWOfile});
}

// Can be null, which processBWOfile checks before it touches the options.
BatchWizClass* BatchWizClass::current()
{
    return of(KyBatchWizardProgram::options());
}
