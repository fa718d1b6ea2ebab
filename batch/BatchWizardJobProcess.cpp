// The processing of one Batch Wizard target on the engine work thread: the run's tool through the
// engine, the results into the target record and its report section, and the run totals.
#include "BatchWizardJobClass.h"

#include <exception>
#include <new>

#include "BatchDocumentSnapshot.h"
#include "BatchEngineRunAhead.h"
#include "BatchWizClass.h"
#include "FileStore.h"
#include "KyBatchTargetStep.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyFile.h"
#include "KyFileName.h"
#include "KyFileOps.h"
#include "KyPath.h"
#include "KyScriptClock.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "fileinfoclass.h"
#include "fileinfoextraclass.h"

namespace {

// The probe runs when the count of validated targets is a multiple of this: at 100 and 200, not at
// 101. Zero is a multiple too, so the probe can also run before the first validated target.
constexpr uint64_t MemoryProbeInterval = 100;

// A tool's opening line and its route into the engine.
struct ToolRoute {
    // Ends with an open quotation mark; process_SingleTarget appends the target's name, the
    // closing mark and the dots.
    const char16_t* opening;
    bool checking;  // go_Validate; else go_Tool with jobType
    int jobType;
};

// Tool numbers start at 1, so tool 1 reads routes[0]. A number outside 1 to ToolCount gives
// nullptr, which process_SingleTarget turns into an error line instead of a run.
const ToolRoute* toolRoute(int32_t tool)
{
    // The position in the table is the tool number less one, so a row must not be moved without
    // its number. In rows marked as checking, jobType goes unread: validate_Setup chooses the
    // engine's job type itself.
    static const ToolRoute routes[BatchWizClass::ToolCount] = {
        {u"Validating: \"", true, QXEJobTypeValidate},
        {u"Using the Uppercase Tags Tool on \"", false, QXEJobTypeUppercase},
        {u"Using the Lowercase Tags Tool on \"", false, QXEJobTypeLowercase},
        {u"Using the Remove Tags Tool on \"", false, QXEJobTypeStrip},
        {u"Using the Convert File Format Tool on \"", false, QXEJobTypeConvert},
        {u"Using the Template Tool on \"", false, QXEJobTypeTemplate},
        {u"Extracting links from \"", true, QXEJobTypeLinksOnly},
        {u"Spell checking \"", true, QXEJobTypeSpelling},
        {u"Using the Quote Attribute Values Tool on \"", false, QXEJobTypeQuote},
        {u"Using the HTML Tidy (with dialog) Tool on \"", false, QXEJobTypeTidyAsk},
        {u"Using the HTML Tidy (no dialog) Tool on \"", false, QXEJobTypeTidy},
    };
    return tool >= 1 && tool <= BatchWizClass::ToolCount ? &routes[tool - 1] : nullptr;
}

// "{number} in {function}() (jobconfig: ptr:...): {text}" (kind 1, flags 0x83).
void stageLine(BatchWizardJobClass* job, int number, const char16_t* function, const std::u16string& message)
{
    if (!job) return;
    // The braces matter: with parentheses the compiler would read this as the declaration of a
    // function named line.
    StrStore line{StrStore(number)};
    line << u" in " << function << u"() (jobconfig: " << static_cast<const void*>(job) << u"): " << message.c_str();
    job->progress_AddLine(BatchWizardJobClass::KindAlways, line.c_str(),
                          BatchWizardJobClass::LinePlain | BatchWizardJobClass::LineError
                              | BatchWizardJobClass::LineHandOver);
}

// Runs step; an exception of the class library gives its stage line and goes on up.
template <class Step>
auto stage(BatchWizardJobClass* job, int number, const char16_t* function, Step&& step)
{
    // Stages nest, and the innermost writes first: an Exception in processValResults gives that
    // method's line, then the one of go_Validate, and then reaches the handlers of
    // process_SingleTarget. A std::bad_alloc passes through without a stage line.
    try {
        return step();
    } catch (const Exception& e) {
        stageLine(job, number, function, e.Message);
        // A bare throw passes on the same object with its real type, which the separate handlers
        // in process_SingleTarget rely on; throwing e would cut it down to Exception.
        throw;
    }
}

// The kind of a document (parser kinds: 1 HTML, 11 CSS, 13 JavaScript; -1 unknown).
constexpr int KindCSS = 11;
constexpr int KindJavaScript = 13;

// The JSON kinds and the check each gets.
constexpr struct {
    int kind;
    int32_t type;
} JsonJobTypes[] = {
    {FileStore::TypeJSON, QXEJobTypeJson},
    {FileStore::TypeJSONLines, QXEJobTypeJsonLines},
    {FileStore::TypeNDJSON, QXEJobTypeNdjson},
};

class EngineTargetStep : public KyBatchTargetStep {
public:
    void process(BatchWizardJobClass& job, BatchWizTargetClass& target) override { job.process_SingleTarget(&target); }
};

}  // namespace

KyBatchTargetStep& KyBatchEngineTargetStep()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The step has no fields, so one object serves every job.
    static EngineTargetStep step;
    return step;
}

// ---- the work thread's step ----

void BatchWizardJobClass::process_SingleTarget(BatchWizTargetClass* target, const BatchEngineRun* run)
{
    if (!target) return;
    // With a run made ahead, time counts from the start of that run, so the elapsed line includes
    // engine work done before this target's turn.
    const uint64_t start = run ? run->start : KyScriptClock::current().now();
    // Bit 0 is set by go_Tool when the engine reports that the tool left its input unchanged, so a
    // set bit means the opposite of the variable's name.
    unsigned changed = 0;
    StrStore full;
    target->getShownTarget(full);
    const auto problemLine = [&] { progress_AddProblemLine(*target); };
    // Shared by the two out-of-memory handlers, so that EOutOfMemoryError and std::bad_alloc leave
    // the same lines and the same failure mark.
    const auto memoryLine = [&](const std::u16string& text) {
        MemoryLimitReached();
        progress_AddExceptionLine(KyErr::BatchToolOutOfMemory, text);
        target->markFailed(u"Out of memory: " + text);
        problemLine();
    };
    // The failures caught here end with this target: control goes on to the totals and the elapsed
    // line below.
    try {
        if (const ToolRoute* route = toolRoute(tool)) {
            // workLineBuffer belongs to the job and is overwritten by the problem line and the
            // elapsed line, so each text must be handed to progress_AddLine before the next one is
            // built.
            workLineBuffer.setString(route->opening);
            workLineBuffer << full << u"\"...";
            progress_AddLine(KindAlways, workLineBuffer.c_str(), tool == BatchWizClass::ToolValidate ? 0x2001 : 1);
            int result = 0;
            if (route->checking) {
                // With a run, the engine has already worked; this call only replays its errors or
                // takes over its results.
                result = run ? target->go_Validate(*run) : target->go_Validate();
                // Only a result from 0 up counts as validated, while markStarted follows in either
                // case. On success validate_Complete has already called it, and the second call
                // changes nothing.
                if (result >= 0) targetsValidated.fetch_add(1);
                target->markStarted();
            } else {
                result = target->go_Tool(route->jobType, &changed);
            }
            if (result < 0) problemLine();
        } else {
            progress_AddLine(KindAlways, u"*** Error in switch() in BatchWizTargetClass::ProcessJob() ***",
                             LinePlain | LineError);
        }
    } catch (const EOutOfMemoryError& e) {
        // Handlers are tried in order, so the out-of-memory one has to stay ahead of the general
        // Exception handler.
        memoryLine(e.Message);
    } catch (const std::bad_alloc& e) {
        memoryLine(KyWide::fromUtf8(e.what()));
    } catch (const Exception& e) {
        progress_AddExceptionLine(KyErr::BatchToolFailed, e.Message);
        target->markFailed(e.Message);
        problemLine();
    }

    // A count of -1 (not run) counts nowhere.
    if (target->errorCount >= 1) {
        // The counts were set by processValResults before it handed over any handles, so they can
        // be added here even if the message table is still to be written. A target with 3 errors
        // and 0 warnings adds 3 to errorTotal and 1 to docsWithErrors.
        errorTotal += target->errorCount;
        ++docsWithErrors;
    }
    if (target->warningCount >= 1) {
        warningTotal += target->warningCount;
        ++docsWithWarnings;
    }
    // Both counts must be exactly 0; a target left at -1 by a failed run is not counted as free of
    // errors.
    if (target->errorCount == 0 && target->warningCount == 0) ++docsWithoutErrorsOrWarnings;
    if (changed & 1) progress_AddLine(KindAlways, u"Tool did not change anything.", LinePlain);
    if (displayProgressLineVerbosity(KindNotQuiet)) {
        // The clock counts milliseconds: a difference of 1534 becomes 1.534 and is shown as
        // "1.53".
        const float seconds =
            static_cast<float>(static_cast<double>(KyScriptClock::current().now() - start) / 1000.0);
        StrStore elapsed;
        elapsed.setStringToFloat(static_cast<double>(seconds), u"%.2f");
        workLineBuffer.setString(u"Target processed in ");
        workLineBuffer << elapsed << u" seconds.";
        progress_AddLine(KindNotQuiet, workLineBuffer.c_str(), LinePlain | LineDebugLog);
    }
    // isLowMem is asked last, so its cost arises only when the count fits and the option is on.
    if (targetsValidated.load() % MemoryProbeInterval == 0 && (optionFlags2 & BatchWizClass::Flag2CheckMemory)
        && isLowMem())
        MemoryLimitReached();
}

// Builds the line in workLineBuffer, replacing what was there. The details part is left out when
// the target has no error text, and the line then closes directly with the asterisks.
void BatchWizardJobClass::progress_AddProblemLine(BatchWizTargetClass& target)
{
    StrStore full;
    target.getShownTarget(full);
    workLineBuffer.setString(u"*** A problem occurred processing the target \"");
    workLineBuffer << full << u"\". ";
    if (target.errors && target.errors->hasError()) {
        StrStore details;
        target.errors->getError(details);
        workLineBuffer << u"Details: \"" << details << u"\" ";
    }
    workLineBuffer << u"***";
    progress_AddLine(KindAlways, workLineBuffer.c_str(), LinePlain | LineError | LineDebugLog);
}

// A failure of the table writer comes up outside the call chain of go_Validate, so the lines that
// stage() and the handlers of process_SingleTarget would have written are produced here in the
// same order: innermost stage, outer stage, exception, problem line. Keep the two paths in step.
void BatchWizardJobClass::process_TableFailed(BatchWizTargetClass& target, BatchMessageTableWriter::Failure failure,
                                              const std::u16string& message)
{
    // The lines of a failure inside processValResults, passed up through go_Validate to the step.
    if (failure != BatchMessageTableWriter::Failure::BadAlloc) {
        // BadAlloc is left out because stage() catches only Exception, so a std::bad_alloc would
        // not have produced these two lines either.
        stageLine(this, KyErr::BatchResultsFailed, u"processValResults", message);
        stageLine(this, KyErr::BatchValidateFailed, u"go_Validate", message);
    }
    if (failure == BatchMessageTableWriter::Failure::Exception) {
        progress_AddExceptionLine(KyErr::BatchToolFailed, message);
    } else {
        // Both remaining kinds of failure are shortages of memory and are treated as memoryLine
        // does in process_SingleTarget.
        MemoryLimitReached();
        progress_AddExceptionLine(KyErr::BatchToolOutOfMemory, message);
    }
    progress_AddProblemLine(target);
}

BatchWizardJobClass::PageVariableClass* BatchWizardJobClass::addPageVariableClass(BatchWizTargetClass* target)
{
    // The unique_ptr keeps the record until add() has succeeded, so an exception there frees it.
    // After release() the list's pointer is what keeps the record reachable; the caller gets the
    // same pointer to fill in the texts.
    auto made = std::make_unique<PageVariableClass>();
    made->target = target;
    pageVariables.add(made.get());
    return made.release();
}

// ---- the target's engine runs ----

void BatchWizTargetClass::markStarted()
{
    // The flag makes repeated calls harmless: process_SingleTarget and validate_Complete both call
    // this for one target, and targetsStarted rises by 1.
    if (flags & FlagStarted) return;
    flags |= FlagStarted;
    if (job) job->targetsStarted.fetch_add(1);
}

void BatchWizTargetClass::markFailed(const std::u16string& reason)
{
    // The first reason is kept, since it lies closest to the cause; later calls only set the flag
    // again. An empty reason is replaced, so failure is never empty afterwards.
    flags2 |= Flag2StepFailed;
    if (failure.empty()) failure = reason.empty() ? u"An unknown failure" : reason;
}

int BatchWizTargetClass::go_Validate()
{
    // Checked before stage(), because the steps inside use job without a further test.
    if (!job) return GoNoJob;
    return stage(job, KyErr::BatchValidateFailed, u"go_Validate", [this]() -> int {
        // A nonzero code from the setup is returned as it is and the engine is not started. On 0,
        // jobhandle holds the prepared job that QXERunJob takes.
        const int setup = validate_Setup();
        if (setup != 0) return setup;
        // The inner stage covers the engine call alone. An Exception there gives a line with
        // BatchValidateRun and then, from the outer stage, one with BatchValidateFailed.
        return validate_Complete(stage(job, KyErr::BatchValidateRun, u"go_Validate",
                                       [&] { return QXERunJob(0, job->runConfiguration(), jobhandle, 0); }));
    });
}

int BatchWizTargetClass::go_Validate(const BatchEngineRun& run)
{
    if (!job) return GoNoJob;
    // The setup's and the run's failures give their lines now, in the target's turn.
    return stage(job, KyErr::BatchValidateFailed, u"go_Validate", [&]() -> int {
        // Rethrown inside the stage, a stored error gives the same lines as one raised directly in
        // the other go_Validate.
        if (run.setupError) std::rethrow_exception(run.setupError);
        if (run.setup != 0) return run.setup;
        return validate_Complete(stage(job, KyErr::BatchValidateRun, u"go_Validate", [&] {
            if (run.runError) std::rethrow_exception(run.runError);
            // From here the results handle passes to validate_Complete. A run goes either through
            // this method or through validate_Discard, not both, or its handle would be freed
            // twice.
            return run.results;
        }));
    });
}

void BatchWizTargetClass::validate_Discard(const BatchEngineRun& run)
{
    // Undoes a run that will not be completed. Handles from 0 up are real ones; a negative value
    // means there is nothing to free.
    if (run.results >= 0) QXEFreeHandle(run.results, 0);
    if (jobhandle >= 0) freeAndResetHandle(jobhandle, 0);
    // Takes back the marks made since the run began, such as the Flag2StepFailed that markFailed
    // sets during the setup.
    flags2 = run.flags2Before;
}

// Prepares the engine job for one target. On 0, jobhandle is open and complete; each failure
// return after the handle was obtained frees it first. The order is: test the source, get the
// handle, set options, choose the job type, then attach the name and the text.
int BatchWizTargetClass::validate_Setup()
{
    // A target with an open document is checked from memory, so neither a readable file nor a
    // downloaded body is required.
    if (!document) {
        if ((flags & FlagFile) && target.length == 0) return GoNoFileName;
        // Every file is looked at before the engine gets it: the engine reads some kinds (a style
        // sheet where it checks none) without a word, and an unread file is not a clean one.
        if ((flags & FlagFile) && !KyPath::fileReadable(target.c_str())) {
            StrStore text(u"Cannot open \"");
            text << target << u"\".";
            setString(text.c_str(), StringError);
            const std::u16string why = KyFile::refusalReasonFor(target.c_str());
            markFailed(why.empty() ? u"The file cannot be read" : u"The file cannot be read: " + why);
            return GoCannotOpen;
        }
        // A web target needs its origin record for the kind lookup below, and the job's http
        // object to attach the downloaded body.
        if ((flags & FlagURL) && !fiecptr) return GoNoWebOrigin;
        if ((flags & FlagURL) && (!job || !job->http)) return GoNoBody;
    }
    const int64_t handle = getNewHandle(NewHandleJob);
    if (handle < 0) return GoNoJobHandle;
    jobhandle = handle;

    bool failed = false;
    int pending = 0;
    // Keeps the first code: if an option is refused with GoSetupOption and the switch then adds
    // GoSetupOther, the method returns GoSetupOption.
    const auto fail = [&](int code) {
        failed = true;
        if (!pending) pending = code;
    };
    const BatchWizClass& current = job->options();
    // The chain stops at the first refusal and leaves later options unset, which does not matter
    // because a failed setup frees the handle.
    if (setFlag(handle, QXEJobWordOptions, QXEJobOptShowProgress,
                (job->optionFlags & BatchWizClass::FlagShowProgressBar) ? 1 : 0)
            < 0
        || setFlag(handle, QXEJobWordOptions, QXEJobOptEditorOption, 0) < 0
        || setFlag(handle, QXEJobWordReport, QXEJobReportCombineSimilar,
                   (current.flags2 & BatchWizClass::Flag2CombineSimilar) ? 1 : 0)
               < 0
        || ((current.flags2 & BatchWizClass::Flag2LineCharColumn)
            && setFlag(handle, QXEJobWordReport, QXEJobReportLineCharColumn, 1) < 0))
        fail(GoSetupOption);

    // The kind is sought from the best source down: the open document, then the web origin, then
    // for files the name's extension. -1 means still unknown and leads to the plain validation
    // type unless a flag says otherwise.
    int kind = -1;
    if (document) kind = document->getFileType();
    if (kind == -1 && (flags & FlagURL) && fiecptr) kind = fiecptr->getFileType();
    if (kind == -1 && (flags & FlagFile)) {
        StrStore extension;
        KyStuff::getFilenameExtension2(extension, target,
                                       KyStuff::ExtensionStopAtSlash | KyStuff::ExtensionThroughLanguage);
        kind = FileStore::getFileTypeForExtension(extension);
    }
    switch (job->tool) {
    case BatchWizClass::ToolValidate: {
        // Style sheet goes before JavaScript, and both go before JSON. A JSON file with
        // Flag2ValidateAsCSS is therefore checked as CSS.
        int type = QXEJobTypeValidate;
        if (kind == KindCSS || (flags2 & Flag2ValidateAsCSS))
            type = QXEJobTypeCss;
        else if (kind == KindJavaScript || (flags2 & Flag2ValidateAsJavaScript))
            type = QXEJobTypeJavaScript;
        // JSON is considered only while the type is still the default; the first match changes the
        // type and so rules out the later entries.
        for (const auto& json : JsonJobTypes)
            if (type == QXEJobTypeValidate && kind == json.kind)
                type = json.type;
        if (::setInteger(handle, QXEJobIntType, type) < 0) fail(GoSetupOption);
        if (document) {
            // The document's own settings apply here in place of the job's jobsubtypeindex. A
            // negative subtype sets no mode at this point.
            document->setQXEJobStuff(handle);
            if (document->get_jobsubtype() >= 0 && ::setInteger(handle, QXEJobIntMode, document->get_jobsubtype()) < 0)
                fail(GoSetupOption);
        } else if (job->jobsubtypeindex != -1 && QXESetInteger(handle, QXEJobIntMode, job->jobsubtypeindex) < 0) {
            fail(GoSetupOption);
        }
        break;
    }
    case BatchWizClass::ToolLinkCheck:
    case BatchWizClass::ToolSpellCheck:
        // Has to come after the general options above, as it overrides the progress setting made
        // there.
        if (setFlag(handle, QXEJobWordOptions, QXEJobOptShowProgress, 0) < 0
            || QXESetInteger(handle, QXEJobIntType,
                             job->tool == BatchWizClass::ToolLinkCheck ? QXEJobTypeLinksOnly : QXEJobTypeSpelling)
                   < 0)
            fail(GoSetupOption);
        break;
    // The remaining tools run through go_Tool; one that gets here is refused instead of being run
    // with no job type set.
    default: fail(GoSetupOther); break;
    }
    if (!failed) {
        // The name is set for memory and web sources as well, not just for files.
        if (setFlag(handle, QXEJobWordOptions, QXEJobOptEditorRun, 1) < 0
            || setFlag(handle, QXEJobWordOptions, QXEJobOptBatchRun, 1) < 0
            || QXESetStringW(handle, QXEJobTextFile, getFullTarget_WithRedirect().c_str()) < 0)
            fail(GoSetupOther);
    }
    if (!failed) {
        if (document) {
            if (setFlag(handle, QXEJobWordOptions, QXEJobOptEditorResults, 1) < 0
                || QXESetInteger(handle, QXEJobIntSource, QXESourceMemory) < 0)
                fail(GoSetupOther);
            else
                document->saveEditToJob(handle);
        } else if (flags & FlagURL) {
            // Returns directly instead of using fail(), so that the failure names the download and
            // not the settings.
            if (!job->http_SetJobSource(*this, handle)) {
                freeAndResetHandle(jobhandle, 0);
                markFailed(u"The downloaded document could not be handed to the checker");
                return GoNoBody;
            }
        } else if (QXESetInteger(handle, QXEJobIntSource, QXESourceFile) < 0) {
            fail(GoSetupOther);
        }
        if (!failed && setFlag(handle, QXEJobWordOptions, QXEJobOptWriteResults, 1) < 0) fail(GoSetupOther);
    }
    if (failed) {
        freeAndResetHandle(jobhandle, 0);
        markFailed(u"The checker refused the job's settings");
        return pending ? pending : GoSetupOther;
    }
    // jobhandle stays open on success; validate_Complete or validate_Discard has to take care of
    // it.
    return 0;
}

int BatchWizTargetClass::validate_Complete(int64_t results)
{
    // Stored before the test, so a negative result replaces the previous target's value as well.
    job->lastValResults.store(results);
    if (results < 0) {
        stage(job, KyErr::BatchValidateRunFailed, u"go_Validate", [&] {
            // The text belongs to the job handle and must be read and copied before that handle is
            // freed. It may be null or empty, and the failure then gets the general wording alone.
            const char16_t* text = QXEGetStringW(jobhandle, QXEJobTextLastError);
            setString(text ? text : u"", StringError);
            markFailed(text && *text ? std::u16string(u"The checker failed: ") + text : u"The checker failed");
            freeAndResetHandle(jobhandle, 0);
        });
        return GoRunFailed;
    }
    // processValResults takes the handle from this field and throws if it is negative.
    valresults = results;
    // The links must be taken now, because processValResults frees the results or hands them to
    // the table writer.
    if (job) job->process_TargetLinks(*this, results);
    markStarted();
    processValResults();
    return 0;
}

// Keeps its handles in local variables and frees them on each return, so valresults and jobhandle
// stay untouched and nothing is left for processValResults.
int BatchWizTargetClass::go_Tool(int jobType, unsigned* changed)
{
    if (changed) *changed = 0;
    int64_t handle = getNewHandle(NewHandleJob);
    if (handle < 0) return GoNoJobHandle;
    int pending = 0;
    bool failed = false;
    // Only a refused job type sets pending to GoSetupOption; the other refusals leave it at 0 and
    // return GoSetupOther.
    if (::setInteger(handle, QXEJobIntType, jobType) < 0) {
        failed = true;
        pending = GoSetupOption;
    } else if (QXESetStringW(handle, QXEJobTextFile, getFullTarget_WithRedirect().c_str()) < 0
               || setFlag(handle, QXEJobWordOptions, QXEJobOptSourceIsFile, 1) < 0
               || setFlag(handle, QXEJobWordOptions, QXEJobOptBatchRun, 1) < 0
               || setFlag(handle, QXEJobWordOptions, QXEJobOptWriteResults, 1) < 0) {
        failed = true;
    } else {
        // The file is read in the code page the editor would open it in.
        const codepage_t codePage = FileStore::documentCodePageOfFile(getFullTarget_WithRedirect().c_str());
        // A negative code page means none was determined, and the engine is then left with its own
        // choice.
        if (codePage >= 0 && ::setInteger(handle, QXEJobIntCodePage, codePage) < 0) failed = true;
    }
    // A target whose settings are refused still counts as started; one that got no handle does
    // not.
    markStarted();
    if (failed) {
        freeAndResetHandle(handle, 0);
        markFailed(u"The checker refused the job's settings");
        return pending ? pending : GoSetupOther;
    }
    // Without a job there is no configuration to pass, and -1 stands in its place.
    int64_t results = QXERunJob(0, job ? job->runConfiguration() : -1, handle, 0);
    if (job) job->lastValResults.store(results);
    if (results < 0) {
        freeAndResetHandle(handle, 0);
        return GoRunFailed;
    }
    // A failed query says nothing about the tool's output.
    if (changed && getFlag(results, QXEResultWordTool, QXEResultUnchanged) > 0) *changed |= 1;
    // Any nonzero answer counts as a tool error, a negative one from a failed query included, so
    // doubt is not reported as success.
    const int result = getFlag(results, QXEResultWordStatus, QXEResultFailed) != 0 ? GoToolError : 0;
    // The engine's reason goes into the problem line.
    if (result == GoToolError) {
        // The reason is read from the job handle, so this must come before the handle is freed
        // below.
        const char16_t* why = QXEGetStringW(handle, QXEJobTextLastError);
        if (why && *why) setString(why, StringError);
    }
    freeAndResetHandle(handle, 0);
    freeAndResetHandle(results, 0);
    return result;
}

void BatchWizTargetClass::processValResults()
{
    // These checks lie outside the inner stage, so their exceptions give only the go_Validate line
    // on the way up.
    if (valresults < 0 || jobhandle < 0) throw Exception(u"bad valresults or jobhandle");
    if (!job) throw Exception(u"jobconfig is nullptr");
    stage(job, KyErr::BatchResultsFailed, u"processValResults", [this] {
        const int64_t results = valresults;
        QXEEngineVar variable{};
        // The second variable is asked for only when the first is present. An integer 0 switches
        // the report off for this target; other values leave it on.
        if (QMVGetEngineVar_BatchWizard(results, u"report_dup_page_title", &variable) >= 0
            && variable.type != QXEVarAbsent) {
            if (variable.type == QXEVarInteger && variable.intValue == 0) flags2 |= Flag2NoDuplicateTitle;
            // Cleared so that nothing left from the first query can be taken for the second
            // answer.
            variable = QXEEngineVar{};
            if (QMVGetEngineVar_BatchWizard(results, u"report_dup_meta_desc", &variable) >= 0
                && variable.type == QXEVarInteger && variable.intValue == 0)
                flags2 |= Flag2NoDuplicateDescription;
        }
        // Runs while both handles are still open and before the counts below are read.
        job->hook_TargetProcessed(this);

        // Set before any handover, since process_SingleTarget adds the counts to the totals as
        // soon as this method returns.
        errorCount = QXEGetIntegerEZ(results, QXEResultIntErrors);
        warningCount = QXEGetIntegerEZ(results, QXEResultIntWarnings);
        misspellingCount = QXEGetIntegerEZ(results, QXEResultIntWordsChecked);
        repeatedMisspellingCount = QXEGetIntegerEZ(results, QXEResultIntWordsRefused);

        const int32_t tool = job->tool;
        BatchWizardJobClass::PageVariableClass* page = nullptr;
        // Title and description, each in the page record of this target.
        const auto pageText = [&](const char16_t* name, uint32_t refused) -> std::unique_ptr<StrStore> {
            // A negative index means the page has no such variable. The page record is made when
            // the first text is found, so a title and a description share one record and a page
            // with neither gets none.
            const int64_t index = QXEGetInteger4EZW(results, QXEVariableIndex, name);
            if (index < 0 || (flags2 & refused)) return nullptr;
            const char16_t* text = QXEGetString4W(results, QXEVariableText, index, 0);
            auto value = std::make_unique<StrStore>(text ? text : u"");
            value->replaceSpaces(0);
            value->chopSpaces();
            if (!page) page = job->addPageVariableClass(this);
            return value;
        };
        // page needs no test here: pageText sets it before it returns a text.
        if (tool == BatchWizClass::ToolValidate && (job->optionFlags2 & BatchWizClass::Flag2DuplicateTitles))
            if (auto title = pageText(u"documenttitletext", Flag2NoDuplicateTitle)) page->pageTitle = std::move(title);
        if (tool == BatchWizClass::ToolValidate && (job->optionFlags2 & BatchWizClass::Flag2DuplicateDescriptions))
            if (auto description = pageText(u"metadesctext", Flag2NoDuplicateDescription))
                page->metaDescription = std::move(description);

        const bool onlyBad = job->optionFlags & BatchWizClass::FlagMessageReportsOnlyBad;
        // With "<=", an unset count of -1 is treated like 0.
        const bool clean = errorCount <= 0 && warningCount <= 0;
        bool report = true;
        // Link checks are reported only with errors or warnings, and validations too if onlyBad is
        // set; the other tools that come here are always reported.
        if (tool == BatchWizClass::ToolLinkCheck) {
            report = !clean;
        } else if (tool == BatchWizClass::ToolValidate) {
            report = !(onlyBad && clean);
            if (job->displayProgressLineVerbosity(BatchWizardJobClass::KindVerbose)) {
                StrStore line;
                line << StrStore(errorCount) << StrStore::pluralize(u" error", errorCount) << u", "
                     << StrStore(warningCount) << StrStore::pluralize(u" warning", warningCount) << u". "
                     << (report ? u"Generating validation report..."
                                : u"Not generating validation report because there are no errors or warnings.");
                job->progress_AddLine(BatchWizardJobClass::KindVerbose, line.c_str(), BatchWizardJobClass::LinePlain);
            }
        }
        if (report) {
            report_Prepare();
            const int64_t messages = QXEGetIntegerEZ(results, QXEResultIntMessages);
            // Spell checking can override the first test: with onlyBad set, no errors or warnings,
            // 4 messages and a repeatedMisspellingCount of 4, the first line gives false and the
            // next test true.
            bool table = messages > 0 && !(clean && onlyBad);
            if (tool == BatchWizClass::ToolSpellCheck && messages > 0
                && (misspellingCount > 0 || repeatedMisspellingCount > 0))
                table = true;
            // The table writer takes the table with both handles, and the engine goes on with the
            // next target meanwhile.
            if (table && job->tableWriter) {
                // Both fields are set to -1 before hand(), so each handle has one owner and the
                // release code below skips them.
                const int64_t source = jobhandle;
                valresults = jobhandle = -1;
                job->tableWriter->hand(*this, results, source);
            } else if (table) {
                report_AddMessageTable(results);
            }
        }

        // A document's results stay the run's: the editor keeps those of its own validations.
        if (valresults >= 0 && QXEFreeHandle(valresults, 0) >= 0) valresults = -1;
        // The field is reset only if the engine really freed the handle.
        if (jobhandle >= 0 && QXEFreeHandle(jobhandle, 0) >= 0) jobhandle = -1;
        // The body file goes first, because its name is read from the origin record that
        // setWebOrigin(nullptr) then detaches.
        if (!(flags & FlagKeepWebOrigin) && fiecptr) {
            flags2 |= Flag2WebOriginReleased;
            if (fiecptr->bodyFile.length) KyFileOps::deleteFile(fiecptr->bodyFile.c_str());
            setWebOrigin(nullptr);
        }
    });
}
