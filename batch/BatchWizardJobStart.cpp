// BatchWizardJobClass: construction, the first two phases of a run, the job variables and user
// functions they need, and the job's small services.
#include "BatchWizardJobClass.h"

#include "BatchHttpClientPool.h"
#include "BatchWizClass.h"
#include "FileStore.h"
#include "GlobalConfigClass.h"
#include "KyBatchWizardWindow.h"
#include "KyCharRef.h"
#include "KyClock.h"
#include "KyDateTime.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyScriptClock.h"
#include "KyWide.h"
#include "PathProcessorW.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "batchwizclass2.h"
#include "fileinfoextraclass.h"
#include "prgclass.h"

namespace {

// Prepares a run and takes it through its first two phases, until its targets are collected and
// folders expanded. The constructor gives the interpreter a _JOB array through which the job and
// the user functions exchange values. process_InitializePart1 then settles the options, loads the
// functions and fills the temporary list; process_InitializePart2 applies a validator options
// file, starts downloads and expands folders. Part 1 has to run first, since part 2 reads the
// flags and option copies it stores. Stop bits in controlWord are tested between steps, and
// jobVarsMutex protects the job variables while threads share them.
constexpr int64_t DefaultStdoutInterval = 5000;
constexpr const char16_t* VersionText = u"22.0300";
// The option lists are ';'-separated; empty pieces are dropped, the others trimmed.
constexpr unsigned int ListSplit = StringArrayStore::SplitDropEmpty | StringArrayStore::SplitTrim;

// Finds the element under the key or creates it, so callers can set a value without testing for
// its presence.
VarStore* keyed(VarStore& array, const char16_t* key)
{
    VarStore name;
    const StrStore text(key);
    name.setValue(&text);
    return array.getVarAtIndex_WithCreate_WithKey(name, 0);
}

// An option text; a list text while no list options exist is empty.
StrStore optionText(const BatchWizClass& options, unsigned int selector)
{
    try {
        return options.getString(selector);
    } catch (const Exception&) {
        return StrStore(u"");
    }
}

}  // namespace

// ---- construction ----

BatchWizardJobClass::BatchWizardJobClass(KyBatchWizardWindow& window, int64_t editorConfiguration)
    : window(window),
      followedTargets(std::make_unique<BatchWizTargetList>(true)),
      controlWord(window.controlWord),
      editorConfigHandle(editorConfiguration)
{
    const BatchWizClass& o = options();
    // A spread outside 1 to 5000 falls back to 150: 5000 is kept, while 0 and 5001 both give 150.
    sourcespread = o.reportSourceSpread >= 1 && o.reportSourceSpread <= 5000 ? o.reportSourceSpread : 150;
    tool = o.tool;
    interpreter.initializeFromConfig(editorConfigHandle);
    interpreter.setHost(this);
    // The window's Stop also ends a user function that is running (a hook in an endless loop).
    interpreter.setStopWord(&controlWord, KyBatchWizardWindow::ControlStop);
    VariableStoreWithName* job = interpreter.globals.getVar_WithCreate(u"_JOB");
    // _JOB and its report element are turned into arrays before keys go in; jobArray and
    // reportArray return null for any other type.
    job->setDataTypeAux(VarStore::DATATYPE_ARRAY);
    VarStore* report = keyed(*job, u"report");
    report->setDataTypeAux(VarStore::DATATYPE_ARRAY);
    // These keys exist from the start but hold no text yet, so getJobVarText still reports them as
    // missing.
    for (const char16_t* key : {u"linkcheck", u"veofile", u"bwofile"}) keyed(*job, key);
    for (const char16_t* key : {u"filenames", u"link_extra_atts"}) keyed(*report, key);
    keyed(*job, u"stdout_interval")->setValueInt(DefaultStdoutInterval);
    report->setValue_WithKey(u"", u"filenameext", 0);
    // process_InitializePart1_BWO takes the file name from this job variable and not from the list
    // options, so the name has to be copied over here.
    if (const batchwizclass2* list = window.listOptions(); list && list->bwofilename.length)
        job->setValue_WithKey(list->bwofilename.c_str(), u"bwofile", 0);
}

BatchWizardJobClass::~BatchWizardJobClass()
{
    // Targets are the run's own; the queue only points at them.
    workQueue.clear();
    // A run that failed before its report was made leaves none of its pages.
    try {
        // An exception leaving a destructor would end the program, so a failed clean-up is
        // swallowed.
        reports_DropEarlyPages();
    } catch (...) {
    }
    // A negative configHandle means that no validator options file was loaded and there is nothing
    // to free.
    if (configHandle >= 0 && QXEIsBound()) QXEFreeHandle(configHandle, 0);
}

const BatchWizClass& BatchWizardJobClass::programOptions()
{
    static const BatchWizClass defaults;
    // Without program options a default set is returned, so callers get a valid reference in
    // either case.
    const BatchWizClass* current = BatchWizClass::current();
    return current ? *current : defaults;
}

bool BatchWizardJobClass::verbose() const
{
    return options().flags40 & BatchWizClass::FlagVerbose;
}

bool BatchWizardJobClass::quiet() const
{
    return options().flags2 & BatchWizClass::Flag2Quiet;
}

// Looks at the window's stop bit alone. JobStopWork, which setStopDLLProcessing raises to end work
// on the queue, does not count as a stop here.
bool BatchWizardJobClass::stopRequested() const
{
    return (controlWord.load() & KyBatchWizardWindow::ControlStop) != 0;
}

// ---- phase 1 ----

uint32_t BatchWizardJobClass::process_InitializePart1(const BatchDocumentSnapshots* documents, uint32_t flags)
{
    // The control word belongs to the window and outlives the job; a stop bit left from an earlier
    // run would end this one at its first test.
    controlWord.store(0);
    runFlags = flags;
    // The program's options change on the window's thread: the run takes its copy there.
    KyRunOnWindowThread([this] { runOptions = std::make_shared<const BatchWizClass>(programOptions()); });
    startTick = KyScriptClock::current().now();
    StrStore date, time;
    TimeDateClass::getDate(date, nullptr, nullptr);
    TimeDateClass::getTime(time, nullptr, nullptr);
    {
        std::lock_guard lock(jobVarsMutex);
        setJobVar_WithKey(date.c_str(), u"startdate");
        setJobVar_WithKey(time.c_str(), u"starttime");
    }
    StrStore line(u"Begin processing at ");
    line << time << u" on " << date << u" with Quillmark Orvane v" << VersionText << u".";
    progress_AddLine(KindAlways, line.c_str(), LineConsole);
    progress_AddLine(KindAlways, verbose() ? u"Verbose messages are enabled." : u"Verbose messages are disabled.",
                     LinePlain);

    // Has to come before the options are copied into members below, because a loaded file replaces
    // both runOptions and tool.
    process_InitializePart1_BWO();
    if (BatchWizClass* program = BatchWizClass::current()) {
        // The job subtype's index in the editor's configuration, for the program's options and the run's.
        auto ready = std::make_shared<BatchWizClass>(options());
        KyRunOnWindowThread([program, ready] {
            program->ready(BatchWizClass::ReadyJobSubtype);
            ready->ready(BatchWizClass::ReadyJobSubtype);
        });
        // runOptions points to const options, so the index is filled in on a fresh copy that then
        // takes their place.
        runOptions = std::move(ready);
    }
    // This reference is taken only now: the steps above replace runOptions, and a reference
    // obtained before them could point to options that no longer exist.
    const BatchWizClass& o = options();
    jobsubtypeindex = o.jobsubtypeindex;
    optionFlags = o.flags40;
    optionFlags2 = o.flags2;
    // A limit already set on the job wins; 0 stands for no limit set, and the options' value is
    // used.
    if (maxTargets == 0) maxTargets = o.targetListLimit;

    const bool documentRun = runFlags & RunDocuments;
    if (const batchwizclass2* list = window.listOptions()) {
        // User functions stay off for a run over open documents, even when the list names a
        // functions file.
        userFunctionsOn = list->functionsfilename.length && !documentRun;
        if (list->veofilename.length) {
            std::lock_guard lock(jobVarsMutex);
            setJobVar_WithKey(list->veofilename.c_str(), u"veofile");
        }
    } else {
        userFunctionsOn = false;
    }
    if (documentRun || o.openListFile.length == 0) {
        listFileName.setString(u"");
        listFileNameHTML.setString(u"");
    } else {
        PathProcessorW::getFilenameFromPath(listFileName, o.openListFile.c_str(), false);
        KyStuff::replaceHTMLSpecialCharsEx(listFileNameHTML, listFileName, nullptr, 0);
    }
    // A run over open documents validates them, whatever tool the options name.
    if (documentRun) tool = BatchWizClass::ToolValidate;
    const bool reports = isReportTool(tool) || documentRun;
    if (reports) {
        std::lock_guard lock(jobVarsMutex);
        setJobVar_WithKey(optionText(o, documentRun ? 0x1 : 0x3).c_str(), u"filename", true);
    }
    // The report's filename variable is set before this call, so onFunctionsLoad already finds it
    // in _JOB.
    process_InitializePart1_UserFunctions();
    if (reports) process_InitializePart1_ReportFilename();
    if (!stopRequested()) stateFlags.fetch_and(~StateExternalStyleSheet);
    if (!stopRequested() && isReportTool(tool)) process_InitializePart1_StyleSheet();
    if (!stopRequested()) process_InitializePart1_GetFooter();
    // The result is the raw control word, so the caller can see the stop bit. On this path no
    // temporary list has been made.
    if (stopRequested()) return controlWord.load();

    if (documentRun) {
        listTargets = nullptr;
        const uint64_t n = documents ? documents->size() : 0;
        StrStore line;
        line << StrStore(static_cast<unsigned long long>(n)) << u" initial "
             << StrStore::pluralize(u"target", static_cast<long long>(n)) << u" to process.";
        progress_AddLine(KindAlways, line.c_str(), LinePlain);
        makeDocumentList(documents);
        return controlWord.load();
    }

    // The pattern lists must be filled before makeTemporaryList, whose canAdd calls apply them. A
    // text such as " a.htm ;; b.htm" gives the two entries "a.htm" and "b.htm".
    excludeStrings.setArrayFromString_Append(optionText(o, BatchWizClass::GetListExclude).c_str(), u';', ListSplit);
    setString(2, optionText(o, BatchWizClass::GetPreferList | BatchWizClass::GetCITargetStrings).c_str());
    excludeLinkStrings.setArrayFromString_Append(optionText(o, BatchWizClass::GetListExcludeLinks).c_str(), u';',
                                                 ListSplit);
    checkOnlyLinkStrings.setArrayFromString_Append(optionText(o, BatchWizClass::GetListCheckOnlyLinks).c_str(), u';',
                                                   ListSplit);
    processOnlyStrings.setArrayFromString_Append(optionText(o, BatchWizClass::GetListProcessOnly).c_str(), u';',
                                                 ListSplit);
    listTargets = window.listTargets();
    const uint64_t n = listTargets ? listTargets->size() : 0;
    tool = o.tool;
    // The two bits are added to the job's own optionFlags and not to the options, so code that
    // depends on them must read optionFlags.
    if (tool == BatchWizClass::ToolLinkCheck)
        optionFlags |= BatchWizClass::FlagLinkChecking | BatchWizClass::FlagMessageReportsOnlyBad;

    line.setString(u"");
    line << StrStore(static_cast<unsigned long long>(n)) << u" initial "
         << StrStore::pluralize(u"target", static_cast<long long>(n)) << u" to process.";
    progress_AddLine(KindAlways, line.c_str(), LinePlain);
    makeTemporaryList();
    return controlWord.load();
}

void BatchWizardJobClass::progress_TemporaryListMade()
{
    if (quiet()) return;
    StrStore line;
    line << StrStore(static_cast<unsigned long long>(targets.size())) << u" active "
         << StrStore::pluralize(u"target", static_cast<long long>(targets.size())) << u" added to the temporary list.";
    progress_AddLine(KindNotQuiet, line.c_str(), LinePlain);
}

void BatchWizardJobClass::makeTemporaryList()
{
    if (verbose()) {
        progress_AddLine(KindVerbose, u"Generating a temporary list of targets to process...", LinePlain);
        progress_AddLine(KindVerbose,
                         u"Adding targets with process set to 'Yes' (active targets) to the temporary list (excluding "
                         u"URLs if not using the validator, targets flagged 'N' if using the validator, and targets "
                         u"matching exclude strings)...",
                         LinePlain);
    }
    if (listTargets) {
        for (size_t i = 0; i < listTargets->size(); ++i) {
            BatchWizTargetClass* source = listTargets->at(i);
            if (!source || !(source->flags & BatchWizTargetClass::FlagProcess)) continue;
            if ((source->flags & BatchWizTargetClass::FlagURL) && !isReportTool(tool)) continue;
            if (tool == BatchWizClass::ToolValidate && (source->flags & BatchWizTargetClass::FlagNeverValidate))
                continue;
            // The exclude and process-only patterns, the nofollow option and onTargetCanAdd apply to
            // the list's own targets too.
            if (!canAdd(source)) continue;
            // The run works on copies, so marks and results set on a target during processing stay
            // off the user's list.
            std::unique_ptr<BatchWizTargetClass> copy(BatchWizTargetClass::newTargetFrom(
                source, BatchWizTargetClass::CopyTarget | BatchWizTargetClass::CopyNoListBinding));
            copy->job = this;
            // A queued mark copied from the source would describe another run, so it is removed.
            copy->flags2 &= ~Flag2Queued;
            // When the target is refused, the unique_ptr deletes the copy. It is released only
            // after targets has accepted it, and the list then owns it.
            if (!addTarget_WithFunctionRun(this, &targets, copy.get())) continue;
            BatchWizTargetClass* added = copy.release();
            // The credentials of a URL target count for the addresses below it.
            if ((added->flags & BatchWizTargetClass::FlagURL) && added->fiecptr
                && (added->fiecptr->flags & fileinfoextraclass::FlagCredentials))
                addUsernamePasswordPath(added);
        }
    }
    progress_TemporaryListMade();
}

void BatchWizardJobClass::makeDocumentList(const BatchDocumentSnapshots* documents)
{
    if (verbose()) progress_AddLine(KindVerbose, u"Generating a temporary list of targets to process...", LinePlain);
    if (documents) {
        for (const std::shared_ptr<const BatchDocumentSnapshot>& document : *documents) {
            if (!document) continue;
            auto target = std::make_unique<BatchWizTargetClass>(this);
            // The shared pointer keeps the snapshot alive for as long as the target exists,
            // whatever happens to the caller's collection.
            target->document = document;
            target->target = document->name;
            // A saved document is reported as the file it is; its text is the one in the editor.
            target->flags = BatchWizTargetClass::FlagProcess | (document->localFile ? BatchWizTargetClass::FlagFile : 0);
            // In the editor's order: the documents are not sorted.
            targets.add(target.release());
        }
    }
    progress_TemporaryListMade();
}

void BatchWizardJobClass::process_InitializePart1_BWO()
{
    StrStore name;
    if (!getJobVarText(u"bwofile", name)) return;
    StrStore line;
    if (!quiet()) {
        line << u"Using BWO (Batch Wizard options) file \"" << name << u"\".";
        progress_AddLine(KindAlways, line.c_str(), LinePlain | LineImportant | LineDebugLog | LineConsole);
    }
    // The file is loaded into a copy, so a load that fails leaves the run's current options
    // untouched.
    auto loaded = std::make_unique<BatchWizClass>(options());
    if (BatchWizClass::loadBWOFile(nullptr, name, *loaded, BatchWizClass::LoadSilent) == BatchWizClass::LoadOk) {
        // The constructor took the spread and the tool from the options valid at that time, so
        // both are read again, with the same limits, from the loaded file.
        sourcespread = loaded->reportSourceSpread >= 1 && loaded->reportSourceSpread <= 5000
                           ? loaded->reportSourceSpread
                           : 150;
        tool = loaded->tool;
        // The program receives an object of its own, separate from the run's, so a change made to
        // it later does not reach the running job.
        if (prg) {
            // The program shows the file's options until the run ends; they change on the window's
            // thread only.
            auto* installed = new BatchWizClass(*loaded);
            KyRunOnWindowThread([installed] { prg->setBatchOptions_Temp(installed); });
        }
        runOptions = std::move(loaded);
        return;
    }
    line.setString(u"Failed to use/load BWO file \"");
    line << name << u"\" so not using it.";
    progress_AddLine(KindAlways, line.c_str(), LineError);
}

void BatchWizardJobClass::process_InitializePart1_UserFunctions()
{
    if (!userFunctionsOn) return;
    const batchwizclass2* list = window.listOptions();
    const StrStore files = list ? list->functionsfilename : StrStore(u"");
    ErrorStore2 error;
    {
        std::lock_guard lock(jobVarsMutex);
        // Runs under jobVarsMutex because loading works on the interpreter that the job variables
        // live in.
        interpreter.setFunctionProgram(error, files, nullptr, InterpreterW::LoadFileList);
    }
    StrStore line;
    if (error.hasError()) {
        line << u"Cannot properly initialize the user functions file(s) \"" << files << u"\". Aborting...";
        progress_AddLine(KindAlways, line.c_str(), LineError);
        line.setString(u"ERROR: ");
        if (error.text) line << *error.text;
        progress_AddLine(KindAlways, line.c_str(), LineError);
        // A functions file that cannot be loaded ends the run: process_InitializePart1 meets this
        // stop bit at its next test. Clearing userFunctionsOn also keeps later hooks from being
        // called in a half-loaded program.
        controlWord.fetch_or(KyBatchWizardWindow::ControlStop | KyBatchWizardWindow::ControlAbort);
        userFunctionsOn = false;
        return;
    }
    if (verbose()) {
        line << u"Successfully loaded the functions file \"" << files << u"\".";
        progress_AddLine(KindVerbose, line.c_str(), LinePlain);
    }
    processUserFunction_CS(u"onFunctionsLoad", -1, nullptr, UserFunctionAnnounce);
    // ConsoleFlags bit 0x1 asks for a console window; the process's standard output serves here.
    consoleFlags = static_cast<uint32_t>(getJobVarInt(u"ConsoleFlags"));
}

// ---- phase 2 ----

void BatchWizardJobClass::process_InitializePart2(uint32_t)
{
    progress_SetOverall(3, OverallSet);
    {
        std::lock_guard lock(jobVarsMutex);
        // Set before onBeforeMainStart is called, so the hook finds the option's value and can
        // replace it.
        setJobVarInt_WithKey(optionFlags & BatchWizClass::FlagListGoodDocs, u"list_good_docs_in_summary", true);
    }
    processUserFunction_CS(u"onBeforeMainStart", -1, nullptr, UserFunctionAnnounce);
    // Follows onBeforeMainStart because the file name comes from the veofile job variable, which
    // the hook may still set or change.
    if (!stopRequested()) process_InitializePart2_VEO();
    const bool documentRun = runFlags & RunDocuments;
    // Downloads are started before folders are expanded, so the requests can make progress during
    // the expansion. Open documents need neither step.
    if (!stopRequested() && !documentRun) initiateHTTPDownloads();
    progress_SetOverall(10, OverallSet);
    if (!documentRun && !stopRequested()) {
        progress_AddLine(KindAlways, u"Expanding any folder targets into file targets...", LinePlain);
        expandDirectories();
        if (!quiet()) {
            StrStore line;
            line << StrStore(static_cast<unsigned long long>(targets.size())) << u' '
                 << StrStore::pluralize(u"target", static_cast<long long>(targets.size()))
                 << u" now in temporary list.";
            progress_AddLine(KindNotQuiet, line.c_str(), LinePlain);
        }
        if (!stopRequested()) {
            waitForHTTPDownloads_Work();
            // Returns at once when no work thread is running; otherwise it holds this thread back
            // while the engine has too much waiting.
            slowDownControlThread();
        }
    }
    progress_SetOverall(15, OverallSet);
    // A stop can skip or cut short the wait for downloads above, so requests may still be in
    // progress here and are aborted.
    if (const int32_t active = activeHttpRequests(); active > 0 && stopRequested()) {
        StrStore line(u"Aborting ");
        line << StrStore(active) << u" HTTP " << StrStore::pluralize(u"request", active) << u" already in progress...";
        progress_AddLine(KindAlways, line.c_str(), LinePlain);
        AbortHttpCli(2);
    }
}

void BatchWizardJobClass::process_InitializePart2_VEO()
{
    StrStore name;
    if (!getJobVarText(u"veofile", name)) return;
    StrStore line;
    if (!quiet()) {
        line << u"Using VEO (validator engine options) file \"" << name << u"\".";
        progress_AddLine(KindAlways, line.c_str(), LineImportant | LineConsole);
    }
    if (QXEIsBound()) {
        configHandle = QXEGetNewHandle(QXEKindBatchWizardConfiguration);
        if (configHandle < 0) {
            configHandle = -1;
        } else {
            QXESetStringW(configHandle, QXEConfigTextName, u"QXEBatchWizard");
            // The options file is the user's; the stored settings are read only from a usable folder.
            if (QXEConfigurationFolderUsable()) QXEReadFromRegistry(configHandle, 0);
            // A negative result from either call counts as failure. The handle is then freed and
            // set to -1, so that the destructor does not free it a second time.
            if (QXESetStringW(configHandle, QXEConfigTextOptionsFile, name.c_str()) < 0
                || QXEHTMLConfiguration(0, configHandle, QXEConfigOpLoad) < 0) {
                QXEFreeHandle(configHandle, 0);
                configHandle = -1;
            } else {
                std::lock_guard lock(jobVarsMutex);
                // Replaces the settings the interpreter got from the editor's configuration in the
                // constructor. User functions may use the interpreter from another thread, hence
                // the lock.
                interpreter.initializeFromConfig(configHandle);
            }
        }
    }
    // Also reached when the engine is not bound: no handle was requested then, and the user is
    // told that the file is not used.
    if (configHandle < 0) {
        line.setString(u"Failed to use/load VEO file \"");
        line << name << u"\" so not using it.";
        progress_AddLine(KindAlways, line.c_str(), LineError);
    }
}

// ---- small services ----

void BatchWizardJobClass::setString(int which, const char16_t* text)
{
    // Cases 1, 3, 4 and 5 append, so repeated calls add up. Case 2 replaces the case-insensitive
    // patterns and continues below the switch; an unknown number changes nothing.
    switch (which) {
        case 1: excludeStrings.setArrayFromString_Append(text, u';', ListSplit); return;
        case 3: excludeLinkStrings.setArrayFromString_Append(text, u';', ListSplit); return;
        case 4: checkOnlyLinkStrings.setArrayFromString_Append(text, u';', ListSplit); return;
        case 5: processOnlyStrings.setArrayFromString_Append(text, u';', ListSplit); return;
        case 2: break;
        default: return;
    }
    ciStrings.clear();
    // Both shortcut bits are cleared first, since a bit left from an earlier text would make
    // isTargetCI ignore the new patterns.
    stateFlags.fetch_and(~(StateAllCaseInsensitive | StateNoneCaseInsensitive));
    if (!text || !*text) {
        stateFlags.fetch_or(StateNoneCaseInsensitive);
        return;
    }
    if (text[0] == u'*' && text[1] == 0) {
        stateFlags.fetch_or(StateAllCaseInsensitive);
        return;
    }
    const char16_t* p = text;
    // For "*.htm;x;*.asp" the first piece is added, the one-character "x" ends the loop, and
    // "*.asp" is not read. Repeated semicolons are skipped and do not end the list.
    while (*p) {
        while (*p == u';') ++p;
        if (!*p) break;
        const char16_t* end = p;
        while (*end && *end != u';') ++end;
        // A piece of one character ends the list.
        if (end - p < 2) break;
        ciStrings.add(new StrStore(p, end - 1, 0));
        p = end;
    }
}

bool BatchWizardJobClass::isTargetCI(const StrStore& target) const
{
    // The flags are read once, so both tests see the same state even if another thread changes it
    // in between.
    const uint32_t state = stateFlags.load();
    if (state & StateNoneCaseInsensitive) return false;
    if (state & StateAllCaseInsensitive) return true;
    for (size_t i = 0; i < ciStrings.size(); ++i)
        if (const StrStore* pattern = ciStrings.at(i))
            if (target.matchWW_WithLength(pattern->c_str(), pattern->length, 0)) return true;
    return false;
}

// The message is given once, but the work queue is stopped and emptied on each call. The window's
// stop bit is not set, so stopRequested does not report this case.
void BatchWizardJobClass::MemoryLimitReached()
{
    if (!memoryLimitReached) {
        memoryLimitReached = true;
        progress_AddLine(KindAlways,
                         u"Memory is too low. Assuming that the maximum number of targets has been reached; no more "
                         u"targets will be processed. Please make sure that the system's virtual memory and pagefile "
                         u"settings are appropriate.",
                         LinePlain | LineError);
    }
    setStopDLLProcessing();
}

// Bit 0x1 of flags selects the wording for appending. A failed write becomes an error line and
// does not stop the run; a null store or an empty name writes nothing.
void BatchWizardJobClass::writeFileStore_Work(const StrStore& name, FileStore* store, uint32_t flags)
{
    if (!store || name.length == 0) return;
    if (store->writeFile(name, nullptr, (flags & 1) ? 0x8C : 0x88) >= 0) return;
    StrStore line((flags & 1) ? u"*** Error appending to report file \"" : u"*** Error writing report file \"");
    line << name << u"\". ";
    if (store->errorRecord && store->errorRecord->hasError() && store->errorRecord->text)
        line << u"More: " << *store->errorRecord->text << u' ';
    line << u"***";
    progress_AddLine(KindAlways, line.c_str(), LineError);
}

int64_t BatchWizardJobClass::update_stdout_next_interval(uint64_t count)
{
    int64_t interval = 0;
    {
        std::lock_guard lock(jobVarsMutex);
        const VarStore* value = getJobVarValue(u"stdout_interval");
        // Without the variable the result is 0 and the next reporting count stays as it was.
        if (!value) return 0;
        // A user function can store the interval as text or as a number, so each type is converted
        // in its own way. A type not listed leaves 0, which is raised to 1 below.
        switch (value->getDataType()) {
            case VarStore::DATATYPE_STRING: interval = VarStore::readInt64(value->text); break;
            case VarStore::DATATYPE_INT64: interval = value->payload.i64; break;
            case VarStore::DATATYPE_DOUBLE: interval = VarStore::truncToInt64(value->payload.dbl); break;
            default: break;
        }
    }
    // The step must be positive: with 0 the loop below would not end, and a negative value would
    // wrap round in the unsigned addition.
    if (interval <= 0) interval = 1;
    uint64_t next = nextStdoutCount.load();
    // Moves to the first step beyond count. With an interval of 5000, next at 5000 and a count of
    // 12000, next becomes 10000 and then 15000.
    if (count >= next) {
        while (next <= count) next += static_cast<uint64_t>(interval);
        nextStdoutCount.store(next);
    }
    return interval;
}

// ---- job variables and user functions ----

VarStore* BatchWizardJobClass::jobArray() const
{
    // A script can overwrite _JOB, so a value that is no longer an array is treated like a missing
    // one.
    VarStore* job = interpreter.globals.getVar(u"_JOB");
    return job && job->isArray() ? job : nullptr;
}

VarStore* BatchWizardJobClass::reportArray() const
{
    VarStore* job = jobArray();
    VarStore* report = job ? job->getVarWithKey(u"report") : nullptr;
    return report && report->isArray() ? report : nullptr;
}

// The pointer leads into the live array, so the caller should hold jobVarsMutex for as long as it
// uses the value.
VarStore* BatchWizardJobClass::getJobVarValue(const char16_t* key) const
{
    VarStore* job = jobArray();
    return job ? job->getVarWithKey(key) : nullptr;
}

StrStore* BatchWizardJobClass::getJobVar(const char16_t* key) const
{
    return getJobVar(nullptr, key, 0);
}

bool BatchWizardJobClass::getJobVarText(const char16_t* key, StrStore& out)
{
    std::lock_guard lock(jobVarsMutex);
    const VarStore* value = getJobVarValue(key);
    if (!value || !value->isString() || !value->text || value->text->length == 0) return false;
    // The text is copied while the lock is held, so the caller can use it after a user function
    // has changed the variable. When the method returns false, out is left unchanged.
    out = *value->text;
    return true;
}

bool BatchWizardJobClass::isJobVarTrue(const char16_t* key) const
{
    return isTrue(getJobVarValue(key));
}

// Unlike the getters, this creates _JOB and the key when they are missing, and stores a null text
// as an empty one. It takes no lock; the caller holds jobVarsMutex.
void BatchWizardJobClass::setJobVar_WithKey(const char16_t* text, const char16_t* key, bool report)
{
    VarStore* job = interpreter.globals.getVar_WithCreate(u"_JOB");
    VarStore* array = report ? keyed(*job, u"report") : job;
    array->setValue_WithKey(text ? text : u"", key, 0);
}

void BatchWizardJobClass::setJobVarInt_WithKey(long long value, const char16_t* key, bool report)
{
    VarStore* job = interpreter.globals.getVar_WithCreate(u"_JOB");
    VarStore* array = report ? keyed(*job, u"report") : job;
    keyed(*array, key)->setValueInt(value);
}

bool BatchWizardJobClass::processUserFunction_CS(const char16_t* name, int64_t startIndex,
                                                 BatchWizTargetClass* target, uint32_t flags)
{
    // The lock is held for the whole user function, so hooks started this way from different
    // threads run one after another, and other users of the job variables wait meanwhile.
    std::lock_guard lock(jobVarsMutex);
    return processUserFunction_NoCS(name, startIndex, target, flags);
}

bool BatchWizardJobClass::processUserFunction_NoCS(const char16_t* name, int64_t startIndex,
                                                   BatchWizTargetClass* target, uint32_t flags)
{
    // False can mean that functions are switched off as well as that one failed. In the first case
    // functionError is not reset and may still hold an older error.
    if (!userFunctionsOn) return false;
    functionError.reset();
    // With bit 0x1 set, currentTarget keeps its earlier value instead of following this call's
    // target.
    if (!(flags & 0x1)) currentTarget = target;
    const unsigned mode = InterpreterW::CallUndefinedIsNoError | InterpreterW::CallKeepError
                          | ((flags & 0x10) ? InterpreterW::CallLogProgress : 0);
    interpreter.processUserFunctionRP(functionResult, functionError, StrStore(name), startIndex, mode);
    if (!functionError.hasError()) return true;
    // A function ended by the run's Stop needs no line of its own: the abort line follows.
    if (functionError.number != KyErr::ScriptStopped) printError_InUserFunction(name, nullptr);
    return false;
}
