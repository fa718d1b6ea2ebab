// BatchWizClass: the Batch Wizard options. The program object holds the current instance (and, while
// a run uses an options file of its own, the kept one) through KyBatchOptions, made by the hooks
// install() sets; the options dialog edits a copy; a run copies the two flag words at its start and
// reads the rest while it runs.
//
// Text options exist twice: the global option here and the open target list's own value in
// BatchWizClass::batch2 (null while no list options exist).
//
// getString selectors, first set bit wins (bit 0x2 with 0x1, 0x8, 0x40 or 0x100 prefers the
// list's value when it is not empty):
//   0x1 report file, 0x4 the list's report file, 0x8 style sheet, 0x10 the list's style sheet,
//   0x20 the list's exclude strings, 0x40 footer file, 0x80 last report file, 0x100 case-insensitive
//   target strings, 0x200 the list's case-insensitive strings, 0x400 the list's footer file,
//   0x800 the list's exclude-link strings, 0x1000 the list's check-only-link strings, 0x2000 the
//   list's process-only strings, 0x4000 the report scripts of a run without list options.
//   A list selector while batch2 is null, or no listed bit, throws Exception
//   "2011092700: retval is nullptr".
// setString bits (every set bit applies; list bits only while batch2 exists):
//   0x1 report file, 0x2 the list's report file, 0x4 style sheet, 0x8 the list's style sheet,
//   0x20 the list's exclude strings, 0x40 footer file, 0x100 the list's case-insensitive strings,
//   0x200 case-insensitive target strings, 0x400 the list's footer file; 0x80 last report file
//   (setLastReportFilename), done last.
//
// Options file (".bwo"): root "Quillmark" (version "22.0300") with one child "BatchWizardOptions"
// whose 15 attributes carry the fields marked "file" below. A file read is outside input: every
// number is brought into the range the options dialog allows (clampToRange) and the flag words are
// read as unsigned 32-bit numbers.
//
// The options are changed on the user-interface thread only; run threads read them without a lock
// while stateflags 0x4 keeps every change (a pending options file included) away.
#pragma once

#include <cstdint>
#include <memory>

#include "KyBatchOptions.h"
#include "StrStore.h"
#include "StringArrayStore.h"
#include "StringBase.h"

class FileStore;
class KyNodeClass;
class KyRegistryExW;
class QWidget;
class batchwizclass2;

class BatchWizClass : public KyBatchOptions {
public:
    // Tools (the first field).
    enum Tool : int32_t {
        ToolValidate = 1,
        ToolUppercase,
        ToolLowercase,
        ToolRemoveTags,
        ToolConvert,
        ToolTemplate,
        ToolLinkCheck,
        ToolSpellCheck,
        ToolQuote,
        ToolTidyDialog,
        ToolTidy
    };
    static constexpr int32_t ToolCount = 11;
    // The style sheet's file name in the program's data folder when none was chosen.
    static constexpr const char16_t* DefaultStyleSheetName = u"batchreporttemplate.css";
    // Bits of the state word (stateflags).
    static constexpr uint32_t StateLastReportExists = 0x1;
    static constexpr uint32_t StateSettingsRead = 0x2;
    static constexpr uint32_t StateInUse = 0x4;  // options dialog open or a run processing
    // Bits of flags40.
    static constexpr uint32_t FlagSourceUnderErrors = 0x1;
    static constexpr uint32_t FlagSourceUnderWarnings = 0x2;
    static constexpr uint32_t FlagSourceUnderMessages = 0x4;
    static constexpr uint32_t FlagMessageReportsOnlyBad = 0x8;  // reports only with errors or warnings
    static constexpr uint32_t FlagMultiplePages = 0x10;
    static constexpr uint32_t FlagLinkChecking = 0x20;
    static constexpr uint32_t FlagLinksNotChecked = 0x40;  // the link report lists the links not checked
    static constexpr uint32_t FlagLinksOK = 0x80;          // ... the good links too
    static constexpr uint32_t FlagAlwaysLinkReport = 0x100;
    static constexpr uint32_t FlagVerbose = 0x200;
    static constexpr uint32_t FlagFollowLinksOnAdd = 0x400;
    static constexpr uint32_t FlagSummaryOnTargetPages = 0x8000;
    static constexpr uint32_t FlagOpenReport = 0x10000;
    static constexpr uint32_t FlagCleanTargetsToNo = 0x20000;  // set process to No for clean targets
    static constexpr uint32_t FlagAutoSizeOnLoad = 0x40000;  // the target list sizes its columns when a list is loaded
    static constexpr uint32_t FlagLinksBad = 0x80000;        // ... the broken links too
    static constexpr uint32_t FlagLinkEachLink = 0x100000;   // the link report makes every link clickable
    static constexpr uint32_t FlagDoubleClickOpens = 0x200000;  // a double-click on a target opens it
    static constexpr uint32_t FlagSubfoldersOnAdd = 0x400000;
    static constexpr uint32_t FlagToolbar = 0x800000;        // the window shows its toolbar
    static constexpr uint32_t FlagLinksWarning = 0x1000000;  // ... the links with warnings too
    static constexpr uint32_t FlagShowProgressBar = 0x2000000;
    static constexpr uint32_t FlagListGoodDocs = 0x4000000;
    static constexpr uint32_t FlagGrandTotals = 0x8000000;
    static constexpr uint32_t FlagWordWrap = 0x10000000;  // the progress text wraps
    static constexpr uint32_t FlagLargeIcons = 0x20000000;
    // Bits of flags2.
    static constexpr uint32_t Flag2RedirectsAsErrors = 0x1;  // redirect lines count as errors
    static constexpr uint32_t Flag2BytesColumn = 0x2;        // the link report's optional columns
    static constexpr uint32_t Flag2DeleteOldReports = 0x4;
    static constexpr uint32_t Flag2CheckMemory = 0x8;  // check memory and stop when low
    static constexpr uint32_t Flag2ImportantMessages = 0x10;  // the important messages report
    static constexpr uint32_t Flag2MasterLinkReport = 0x40;
    static constexpr uint32_t Flag2DuplicateTitles = 0x80;
    static constexpr uint32_t Flag2DuplicateDescriptions = 0x100;
    static constexpr uint32_t Flag2LineCharColumn = 0x200;
    static constexpr uint32_t Flag2OrderColumn = 0x400;
    static constexpr uint32_t Flag2CombineSimilar = 0x800;
    static constexpr uint32_t Flag2Quiet = 0x1000;  // the fewest progress lines
    static constexpr uint32_t Flag2TimeColumn = 0x2000;
    static constexpr uint32_t Flag2ByMessage = 0x4000;        // the by-message report (Validate only)
    static constexpr uint32_t Flag2ContentTypeColumn = 0x10000;
    static constexpr uint32_t Flag2AppendMessageIds = 0x20000;
    static constexpr uint32_t Flag2TimeStamps = 0x200000;  // progress lines carry the time
    static constexpr uint32_t Flag2LinksInNewTab = 0x400000;
    static constexpr uint32_t Flag2IgnoreRobotsTxt = 0x800000;  // URL runs crawl and check what robots.txt excludes
    // loadBWOFile results and flags.
    static constexpr int LoadOk = 0;
    static constexpr int LoadUnreadable = -2;
    static constexpr int LoadNoOptionsElement = -3;
    static constexpr unsigned int LoadSilent = 0x10;
    // ready bits.
    static constexpr unsigned int ReadyReportStore = 0x1;
    static constexpr unsigned int ReadyJobSubtype = 0x2;
    // The options file's root and version.
    static constexpr const char16_t* FileRoot = u"Quillmark";
    static constexpr const char16_t* FileElement = u"BatchWizardOptions";
    static constexpr const char16_t* FileVersion = u"22.0300";
    // The report options script that older versions linked by default, and its older address that
    // reads as the current one (neither is linked unless a user names it).
    static constexpr const char16_t* ReportScriptsV2 = u"https://www.brightfold.example/qmv/batchreportoptions2.js";
    static constexpr const char16_t* ReportScriptsV1 = u"https://www.brightfold.example/qmv/batchreportoptions.js";

    BatchWizClass();
    ~BatchWizClass() override;
    BatchWizClass(const BatchWizClass& other);
    // Copies every field except reportstore, recentlists, htmlReportScripts, lastReportFile and
    // nolistreportscripts, which keep their values.
    BatchWizClass& operator=(const BatchWizClass& other);

    // See the head of this file.
    // getString selectors (see the head of this file).
    static constexpr unsigned int GetReportFile = 0x1;
    static constexpr unsigned int GetPreferList = 0x2;
    static constexpr unsigned int GetListReportFile = 0x4;
    static constexpr unsigned int GetStyleSheet = 0x8;
    static constexpr unsigned int GetListStyleSheet = 0x10;
    static constexpr unsigned int GetListExclude = 0x20;
    static constexpr unsigned int GetFooterFile = 0x40;
    static constexpr unsigned int GetLastReportFile = 0x80;
    static constexpr unsigned int GetCITargetStrings = 0x100;
    static constexpr unsigned int GetListCIStrings = 0x200;
    static constexpr unsigned int GetListFooterFile = 0x400;
    static constexpr unsigned int GetListExcludeLinks = 0x800;
    static constexpr unsigned int GetListCheckOnlyLinks = 0x1000;
    static constexpr unsigned int GetListProcessOnly = 0x2000;
    static constexpr unsigned int GetRunReportScripts = 0x4000;
    const StrStore& getString(unsigned int selector) const;
    // setString bits (see the head of this file).
    static constexpr unsigned int SetReportFile = 0x1;
    static constexpr unsigned int SetListReportFile = 0x2;
    static constexpr unsigned int SetStyleSheet = 0x4;
    static constexpr unsigned int SetListStyleSheet = 0x8;
    static constexpr unsigned int SetListExclude = 0x20;
    static constexpr unsigned int SetFooterFile = 0x40;
    static constexpr unsigned int SetLastReportFile = 0x80;
    static constexpr unsigned int SetListCIStrings = 0x100;
    static constexpr unsigned int SetCITargetStrings = 0x200;
    static constexpr unsigned int SetListFooterFile = 0x400;
    void setString(const char16_t* text, unsigned int bits);
    // A new copy of htmlReportScripts (the caller owns it); the version 1 address, in any case,
    // comes back as the version 2 one.
    StrStore* getHTMLReportScripts_Default() const;
    // 0x1 a fresh empty reportstore; 0x2 looks up jobsubtypeindex in the editor's engine
    // configuration (-1 when not found or no engine).
    void ready(unsigned int bits);
    // 3 maximum, 1 minimum, anything else moderate.
    void setMessageVerbosity(int level);
    // The tool's name ("Error" outside 1..11); flag 0x1 adds " (" + jobSubtype + ")" to "Validate".
    StrStore& getToolAsText(StrStore& out, unsigned int flags) const;
    // Stores the last report file and keeps StateLastReportExists in step with the file.
    void setLastReportFilename(const char16_t* name);
    // Brings every number the options file carries into the options dialog's ranges.
    void clampToRange();

    // ---- options file ----
    // Reads file into target: LoadOk, LoadUnreadable (cannot be read or parsed), LoadNoOptionsElement
    // (target unchanged). Without LoadSilent the failures show their error box (owner may be null).
    static int loadBWOFile(QWidget* owner, const KyStuff::StringBase& file, BatchWizClass& target, unsigned int flags);
    // The attributes present on a "BatchWizardOptions" element replace their fields (then clamped).
    void loadFromNode(const KyNodeClass& element);
    // Sets the 15 attributes in file order, adding missing ones.
    void saveToNode(KyNodeClass& element) const;
    // Writes a whole options file (temporary file, then renamed over file): 0, or -1.
    int saveBWOFile(const KyStuff::StringBase& file) const;
    // The "-bwofile" command: file becomes the pending options file (replacing one still pending),
    // applied by processBWOfile.
    static void setBWOfile(const char16_t* file);
    // Applies the pending options file silently to the program's options when nothing uses them
    // (no dialog, no run, settings read), then forgets it whatever the result.
    static void processBWOfile();
    // The pending options file (empty: none).
    static const StrStore& pendingBWOfile();

    // ---- settings store (Editor\BatchWizard) ----
    static constexpr const char16_t* RegistryKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\BatchWizard";
    // Reads the values into options (a value found fills its field), clamps what the settings rules
    // name, defaults empty report names into appDataFolder, sets StateSettingsRead. ok is ANDed with
    // each open and read.
    static void readRegistryInfo_Wizard(KyRegistryExW& registry, BatchWizClass& options, const StrStore& appDataFolder,
                                        bool& ok);
    // Writes the values; "LastOpenListFile" is the open list's file, else empty when the Batch
    // Wizard window was made this run (windowCreated), else not written. false when a step failed.
    static bool writeToRegistry_Wizard(KyRegistryExW& registry, const BatchWizClass& options, bool windowCreated);

    // ---- the program object's options ----
    // Installs the hooks through which the program object makes its options and the "-bwofile"
    // command reaches setBWOfile; the program calls it before it makes the program object.
    static void install();
    // The program object's current options; null without a program object or options.
    static BatchWizClass* current();
    // The program object's options as this record (the installed hooks make no other kind).
    static BatchWizClass* of(KyBatchOptions* options) { return static_cast<BatchWizClass*>(options); }
    // KyBatchOptions: readRegistryInfo_Wizard, writeToRegistry_Wizard on these options; the tool.
    void readSettings(KyRegistryExW& registry, const StrStore& appDataFolder, bool& ok) override;
    bool writeSettings(KyRegistryExW& registry, bool windowCreated) const override;
    void setTool(int32_t value) override { tool = value; }

    // The options of the target list open in the Batch Wizard window; null while none exist. Owned
    // by the window (which replaces it when a list is read).
    static batchwizclass2* batch2;

    // ---- fields, in order ----
    int32_t tool = ToolValidate;                  // file: tool
    int32_t sortflags = 0x21;                     // sort word of the target list view
    int32_t reportsPerPage = 10;                  // file: reportsperpage
    uint32_t flags40 = 0x3FFD801F;                // file: flags
    uint32_t flags2 = 0x0000FFFE;                 // file: flags2
    uint32_t state = 0;                           // stateflags; never stored
    int32_t maxConcurrentHTTPRequests = 10;       // file: maxconcurrentrequests
    StrStore openListFile;                        // the open target list's file name; empty: none open
    StrStore lastOpenListFile;                    // the list open at the last exit
    StrStore lastOpenDirectory;                   // last folder of the list dialogs
    StrStore lastAddFilesDirectory;
    StrStore lastAddDirectory;
    FileStore* reportstore = nullptr;                   // owned; the report compiler's scratch store
    StringArrayStore recentlists;                       // recent target lists, most recent first (limit 20)
    unsigned long long targetListLimit = 2000;          // file: maxtargets
    int32_t urlDownloadTimeout = 60;                    // file: urltimeout (seconds)
    int32_t preRequestWaitMs = 0;                       // file: urlwaittimems
    StrStore jobSubtype{u"Errors only"};                // file: jobsubtype (validation mode name)
    int32_t jobsubtypeindex = -1;                       // engine index of jobSubtype; set by ready
    unsigned long long targetListLimitMaximum = 30000;  // upper bound of targetListLimit
    int32_t reportNavSpread = 3;                        // file: reportnavspread
    StrStore lastexportfile;
    StrStore lastimportfile;
    int32_t reportSourceSpread = 150;             // file: sourcespread
    StrStore reportFile;                          // file: htmlreportfilename
    StrStore htmlReportScripts;                   // scripts linked into the reports; none unless named
    StrStore reportCSSFile;                       // file: externalcssfilename
    StrStore reportFooterFile;                    // file: externalhtmlfooterfilename
    StrStore lastReportFile;
    StrStore ciTargetStrings;  // default of the list's case-insensitive strings
    StrStore followLinksExtensions{u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,css,js,jsp,php,php3,php4,wml"};
    // file: defaulttargetext
    StrStore noFollowExtensions{u"au,avi,bmp,exe,gif,jpeg,jpg,mid,mp3,pdf,png,scr,ttf,txt,wav,zip"};
    StrStore followLinksMediaTypes{
        u"text/html,text/css,text/javascript,application/javascript,application/x-javascript,"
        u"application/xhtml+xml,text/cache-manifest,application/json,text/json"};
    StrStore nolistreportscripts;  // report scripts of a run without list options

private:
    void copyFields(const BatchWizClass& other);
};
