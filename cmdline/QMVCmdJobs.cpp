// Validation and tool jobs of the processor.
#include "QMVCmdJobs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "FileStore.h"
#include "KyConsole.h"
#include "KyErrorNumbers.h"
#include "KyFile.h"
#include "KyMessageBox.h"
#include "KyMessageWindow.h"
#include "KyPath.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "PathProcessorW.h"
#include "QMVCmdGroups.h"
#include "QXEBinding.h"
#include "QXEHandleGuard.h"
#include "QXEWrappers.h"
#include "cmdvolatileclass.h"

QXEOwner ownerOf(QWidget* owner)
{
    return reinterpret_cast<QXEOwner>(owner);
}

int32_t numberOf(const StrStore* field)
{
    return field && field->length ? KyWide::toLong(field->c_str()) : 0;
}

namespace {

// The loader's reason, shown as the message's additional information.
void setLoaderReason(KyTDInfo& info, const std::string& reason)
{
    if (!reason.empty())
        info.setExpandedText(KyWide::fromUtf8(reason).c_str(), 0);
}

void showBindingError()
{
    cmdvolatileclass& state = *cmdvolatile;
    state.setUpFailed = true;
    StrStore text(u"Cannot initialize DLL pointers. This is usually caused by an older version of \"");
    text << state.enginePath.c_str()
         << u"\" on your system. Please try reinstalling and/or upgrading to the latest version so that the DLL is "
            u"updated. Note that the DLL should only be in the program's folder and no where else. "
            u"Therefore, if reinstalling and/or upgrading doesn't fix the problem, try deleting \""
         << state.enginePath.c_str() << u"\" from everywhere on your hard drive except from the program's folder.";
    KyTDInfo info;
    setLoaderReason(info, QXEBindingFailure());
    state.error(nullptr, text.c_str(), u"Quillmark: DLL Pointer Initialization Error", MB_SETFOREGROUND | MB_ICONERROR,
                u"Error!", &info);
}

// Collects the results of the engine's setters: one that fails marks the job as failed, and the
// remaining settings are still made.
class JobSetter {
public:
    explicit JobSetter(int64_t job) : job(job) {}
    void flag(int32_t word, int32_t bit, int32_t on) { check(QXESetFlag(job, word, bit, on)); }
    void integer(int32_t id, int32_t value) { check(QXESetInteger(job, id, value)); }
    void text(int32_t id, const char16_t* value) { check(QXESetStringW(job, id, value)); }
    void pair(int32_t bit, int32_t valueBit, int32_t value)
    {
        flag(QXEJobWordOptions, bit, 1);
        flag(QXEJobWordOptions, valueBit, value);
    }
    void check(int32_t result)
    {
        if (result < 0)
            failed = true;
    }
    bool failed = false;

private:
    int64_t job;
};

// The heading of a document's results among several on standard output: its name as given,
// apart from the results before it by a blank line.
void headResults(cmdvolatileclass& state)
{
    std::string heading = state.documentsHeaded++ ? "\n==> " : "==> ";
    heading += KyPath::toBytes(std::u16string(state.documentArgument.c_str(), state.documentArgument.length));
    heading += " <==\n";
    KyConsole::writeStandardOutput(heading);
}

// The engine's validation mode that `text` names: its number, or its name as the engine gives it
// (the editor's mode menu lists those names; case is ignored); -1 when there is none.
int32_t validationModeNamed(int64_t configuration, const StrStore& text)
{
    const int64_t count = QXEGetIntegerEZ(configuration, QXEConfigIntModeCount);
    const std::u16string t(text.c_str());
    if (!t.empty() && std::all_of(t.begin(), t.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        const int64_t n = t.size() > 6 ? -1 : KyWide::toLong(t.c_str());
        return n >= 0 && n < count ? int32_t(n) : -1;
    }
    const int64_t named = QXEGetInteger4EZW(configuration, QXENameModeIndex, t.c_str());
    return named >= 0 && named < count ? int32_t(named) : -1;
}

// "Unknown validation mode "x": give a number from 0 to 3 or a name: Full, ..."
std::u16string unknownModeText(int64_t configuration, const StrStore& text)
{
    const int64_t count = QXEGetIntegerEZ(configuration, QXEConfigIntModeCount);
    std::u16string names;
    for (int64_t i = 0; i < count; ++i) {
        const char16_t* name = QXEGetString2W(configuration, QXEConfigModeName, i);
        names += (i ? u", \"" : u"\"") + std::u16string(name ? name : u"") + u"\"";
    }
    return u"Unknown validation mode \"" + std::u16string(text.c_str()) + u"\": give a number from 0 to " +
           KyWide::fromUtf8(std::to_string(count > 0 ? count - 1 : 0)) + u" or a mode's name (" + names + u").";
}

// Tells the window of a class that the document has been validated: the results file's name goes
// to it as the message window's one text. A window is a message window of that name; other
// programs' windows cannot be reached, so the command fails as when no window of the class exists,
// never as if the window had been told.
bool notifyWindow(const StrStore& windowClass, const StrStore& message, const std::u16string& text)
{
    cmdvolatileclass& state = *cmdvolatile;
    const std::u16string className(windowClass.c_str(), windowClass.length);
    const std::u16string window = KyMessageWindow::find(className.c_str());
    if (window.empty()) {
        const std::u16string why = u"An error occurred attempting to find the " + className + u" Window.";
        state.error(nullptr, why.c_str(), u"Quillmark: FindWindowW() Failed", MB_SETFOREGROUND | MB_ICONERROR,
                    u"Error!", nullptr);
        cmdNotificationError->setError(KyErr::NotifyWindowNotFound, u"");
    } else if (KyMessageWindow::post(window, text)) {
        return true;
    }
    const std::u16string why = u"An error occurred attempting to notify the " + className
                               + u" Window that an HTML document has been validated (WM_USER+"
                               + KyWide::fromUtf8(std::to_string(numberOf(&message))) + u").";
    state.error(nullptr, why.c_str(), u"Quillmark: Could Not Send Message To Window", MB_SETFOREGROUND | MB_ICONERROR,
                u"Can't send message.", nullptr);
    cmdNotificationError->setError(KyErr::NotifyFailed, u"");
    state.returnCode = ReturnFailed;
    return false;
}

}  // namespace

int LoadFreeDLL(unsigned int flags)
{
    cmdvolatileclass& state = *cmdvolatile;
    if (flags & FreeDLL) {
        if (!cmdEngineModule)
            return 3;
        if (QXEIsBound() && state.configurationHandle >= 0)
            QXEFreeHandle(state.configurationHandle, QXEFreeOne);
        state.configurationHandle = -1;
        state.configurationLoaded = false;
        QXEResetDLLPointers();
        KyDynLib::unload(cmdEngineModule);
        cmdEngineModule = nullptr;
        return 2;
    }
    if (!(flags & LoadDLL))
        return -1;
    if (cmdEngineModule) {
        // A library that could not be bound stays loaded, but nothing of it may be called.
        if (!QXEIsBound()) {
            showBindingError();
            return -6;
        }
        return 1;
    }
    state.update(cmdvolatileclass::UpdateInstallationSettings);
    cmdEngineModule = KyDynLib::loadSelfContained(std::u16string(state.enginePath.c_str(), state.enginePath.length));
    if (!cmdEngineModule) {
        state.setUpFailed = true;
        StrStore text(u"Cannot load validator DLL \"");
        text << state.enginePath.c_str() << u"\". Try reinstalling.";
        KyTDInfo info;
        setLoaderReason(info, KyDynLib::lastError());
        state.error(nullptr, text.c_str(), u"Quillmark: Cannot Load DLL", MB_SETFOREGROUND | MB_ICONERROR,
                    u"Can't load DLL.", &info);
        return -6;
    }
    if (QXEInitializeDLLPointers(cmdEngineModule) != 0) {
        showBindingError();
        return -6;
    }
    if (state.fastCGI.fastCGIMode)
        QXESetFlag2(QXEGlobalWordControl, QXEControlFastCGI, 1);
    state.configurationHandle = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    if (state.configurationHandle < 0) {
        state.setUpFailed = true;
        return -5;
    }
    return 0;
}

bool loadHTMLConfiguration(QWidget* owner)
{
    cmdvolatileclass& state = *cmdvolatile;
    if (state.configurationLoaded)
        return true;
    if (!QXEIsBound())
        return false;
    // A refused settings folder: the handle keeps the engine's defaults, and its files stay unread.
    if (!QXEConfigurationFolderUsable()) {
        state.configurationLoaded = true;
        return true;
    }
    if (QXEHTMLConfiguration(ownerOf(owner), state.configurationHandle, QXEConfigOpLoad) >= 0) {
        state.configurationLoaded = true;
        return true;
    }
    state.errorRecord.add(KyErr::EngineConfigurationNotLoaded, u"failed to load the configuration");
    state.setUpFailed = true;
    return false;
}

bool loadGlobalJobOptions(int64_t job)
{
    cmdvolatileclass& state = *cmdvolatile;
    if (job < 0 || !QXEIsBound())
        return false;
    if (state.veoFile.length == 0)
        return true;
    if (QXESetStringW(job, QXEJobTextOptionsFile, state.veoFile.c_str()) < 0)
        return false;
    state.veoFile.reset();   // used by the first job only
    return true;
}

bool runArgs_Validate(QWidget* owner)
{
    cmdvolatileclass& state = *cmdvolatile;
    if (!state.configurationLoaded) {
        if (LoadFreeDLL(LoadDLL) < 0)
            return false;
        if (!loadHTMLConfiguration(owner))
            return false;
    }
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    if (job < 0)
        return false;
    const QXEHandleGuard jobGuard(job, &state.jobHandle);

    const bool fastCGIMode = state.fastCGI.fastCGIMode;
    QMVCmdRunOutput& output = state.output();
    // Results in another format are made here from the messages, not written by the engine; a
    // responder's go out with its reply.
    QMVCmdReport::Collector* const report = fastCGIMode ? nullptr : state.report;
    // A document that came with the run (a FastCGI request's), validated from memory.
    const StrStore* requestDocument = output.documentText();
    const bool fastCGIData = requestDocument != nullptr;
    JobSetter set(job);
    if (state.veoFile.length && !loadGlobalJobOptions(job))
        set.failed = true;
    if (!fastCGIData)
        set.flag(QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
    set.flag(QXEJobWordOptions, QXEJobOptInCommandFile, state.inCommandFile ? 1 : 0);
    set.flag(QXEJobWordOptions, QXEJobOptWriteResults, 1);
    if (state.jobFlag1 || fastCGIData)
        set.flag(QXEJobWordOptions, QXEJobOptDefaultRun, 1);
    if (state.notifyBit80) {
        set.flag(QXEJobWordReport, QXEJobReportNotifyText, 1);
        if (state.notificationText && state.notificationText->length)
            set.text(QXEJobTextNotification, state.notificationText->c_str());
    }
    set.flag(QXEJobWordOptions, QXEJobOptNoDialogs, fastCGIMode || state.noDialogs ? 1 : 0);
    if (state.notifyBit20 || fastCGIData)
        set.flag(QXEJobWordOptions, QXEJobOptCallerOption, 1);
    if (state.notifyBit40 || fastCGIData)
        set.flag(QXEJobWordOptions, QXEJobOptShowProgress, 0);
    if (fastCGIMode)
        set.flag(QXEJobWordOptions, QXEJobOptShowResults, 0);
    if (!fastCGIMode && state.outputHandle && !report) {
        set.flag(QXEJobWordReport, QXEJobReportToStdout, 1);
        set.flag(QXEJobWordOptions, QXEJobOptShowResults, 0);
    }
    if (state.notifyBit4)
        set.flag(QXEJobWordReport, QXEJobReportNotifyA, 1);
    if (state.notifyBit8 || state.outputHandle)
        set.flag(QXEJobWordReport, QXEJobReportNotifyB, 1);
    if (state.notifyBit16)
        set.flag(QXEJobWordReport, QXEJobReportNotifyC, 1);
    set.integer(QXEJobIntType, QXEJobTypeValidate);
    if (state.document.length) {
        set.text(QXEJobTextFile, state.document.c_str());
    } else if (fastCGIData) {
        set.integer(QXEJobIntSource, QXESourceMemory);
        set.text(QXEJobTextAppendLines, requestDocument->c_str());
    }
    if (!state.outputHandle && state.outputFile.length && !report)
        set.text(QXEJobTextOutputFile, state.outputFile.c_str());
    if (state.vValue == 0)
        set.flag(QXEJobWordOptions, QXEJobOptLeadingV0, 1);
    if (state.pair32_64 != -1)
        set.pair(QXEJobPairASet, QXEJobPairAValue, state.pair32_64);
    if (state.pair128_256 != -1)
        set.pair(QXEJobPairBSet, QXEJobPairBValue, state.pair128_256);
    if (state.pair512_1024 != -1)
        set.pair(QXEJobPairCSet, QXEJobPairCValue, state.pair512_1024);
    if (state.xValue != -1)
        set.pair(QXEJobPairXSet, QXEJobPairXValue, state.xValue);
    if (state.validationMode.length) {
        const int32_t mode = validationModeNamed(state.configurationHandle, state.validationMode);
        if (mode < 0) {
            state.setJobError(-1);
            state.errorRecord.add(KyErr::TextOnly, unknownModeText(state.configurationHandle, state.validationMode).c_str());
            return false;
        }
        set.integer(QXEJobIntMode, mode);
    }
    std::vector<QMVCmdGroups::Switch> groups;
    if (state.groups.length) {
        std::u16string why;
        if (!QMVCmdGroups::parse(std::u16string(state.groups.c_str(), state.groups.length), groups, why)) {
            state.setJobError(-1);
            state.errorRecord.add(KyErr::TextOnly, why.c_str());
            return false;
        }
    }
    if (set.failed)
        return false;
    output.setJobParams(job);

    if (!fastCGIMode && state.outputHandle && state.headDocuments && !report) headResults(state);
    // Where the text report would have gone; a validation without an output has none.
    const bool reportWanted = report && (state.outputHandle || state.outputFile.length);
    const std::u16string reportTarget =
        state.outputHandle ? std::u16string() : std::u16string(state.outputFile.c_str());
    if (reportWanted) report->expect(reportTarget);
    const QMVCmdGroups::Scope groupsForThisRun(state.configurationHandle, groups);
    const int64_t results = QXERunJob(ownerOf(owner), state.configurationHandle, job, 0);
    const QXEHandleGuard resultsGuard(results, &state.resultsHandle);
    // Results the engine wrote to standard output must have arrived; as a responder the process's
    // standard output is not the request's.
    const std::u16string lostOutput = fastCGIMode ? std::u16string() : checkStandardOutput();
    bool ok;
    if (results < 0 || QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed) != 0) {
        state.setJobError(job);
        state.resultsFileName.reset();
        ok = false;
    } else if (!lostOutput.empty()) {
        // An engine that did not notice: the processor says it.
        state.setJobError(-1);
        state.errorRecord.add(KyErr::FileWriteFailed, lostOutput.c_str());
        state.resultsFileName.reset();
        ok = false;
    } else {
        state.setJobError(-1);
        const char16_t* file = QXEGetStringW(job, QXEJobTextOutputFile);
        state.resultsFileName.setString(file ? file : u"");
        const int64_t errors = QXEGetIntegerEZ(results, QXEResultIntErrors);
        const int64_t warnings = QXEGetIntegerEZ(results, QXEResultIntWarnings);
        state.addToTotals(errors, warnings);
        if (reportWanted) {
            QMVCmdReport::Document document = QMVCmdReport::collect(results);
            document.file.assign(state.documentArgument.c_str(), state.documentArgument.length);
            report->add(reportTarget, std::move(document));
            state.resultsFileName.setString(reportTarget.c_str());
        }
        output.sendResults(results);
        ok = true;
    }
    return ok;
}

std::u16string checkStandardOutput()
{
    const int failure = KyConsole::flushStandardOutput();
    if (failure == 0)
        return {};
    cmdvolatileclass& state = *cmdvolatile;
    if (state.returnCode == 0)
        state.returnCode = ReturnFailed;
    std::u16string text = u"Cannot write the results to standard output";
    if (failure != KyConsole::StandardOutputFailedBefore)
        text += u": " + KyConsole::errorText(static_cast<unsigned long>(failure));
    return text + u".";
}

bool validateFileDashV(QWidget* owner, unsigned int flags)
{
    cmdvolatileclass& state = *cmdvolatile;
    if (state.document.length == 0) {
        // A command that needs a file name and has none exits with 3, whichever command it was.
        showMessage(ShowFileNameRequired | ShowSetsReturnCode3);
        return false;
    }
    if (!ExistenceTest(state.document, ExistenceSetsReturnCode))
        return false;
    if (flags & (ValidateDashV | ValidatePlainDocument))
        state.jobFlag1 = false;
    if (flags & ValidateDashV) {
        state.pair32_64 = 1;
        state.pair128_256 = 0;
    }
    const bool ok = runArgs_Validate(owner);
    // The final error message shows what the engine said: the record outlives the reset.
    const ErrorStore2 kept(state.errorRecord);
    state.setDefaults(0);
    state.errorRecord = kept;
    return ok;
}

int RunShiftJob(QWidget*)
{
    // A program on a terminal has no key state to ask: the shortcut to the output viewer never
    // applies, and the document is validated.
    return 0;
}

std::u16string notARegularFileReason(KyFileTarget::Kind kind)
{
    return KyFile::refusalReason(kind, 0);
}

bool ExistenceTest(const StrStore& path, unsigned int flags)
{
    // Asked without opening the file: a pipe without a writer would block the open.
    const std::u16string reason = KyFile::refusalReasonFor(path.c_str());
    const bool missing = reason.empty() && KyPath::fileKind(path.c_str()) == KyFileTarget::Kind::Missing;
    if (reason.empty() && !missing)
        return true;
    cmdvolatileclass& state = *cmdvolatile;
    StrStore text(u"Cannot open \"");
    text << echoedText(path.c_str()).c_str();
    if (missing)
        text << u"\". Please make sure that the file exists.";
    else
        text << u"\": " << reason.c_str() << u".";
    state.error(nullptr, text.c_str(), u"Quillmark: Cannot Open File", MB_SETFOREGROUND | MB_ICONERROR,
                u"Can't open file.", nullptr);
    // A failure earlier in a command file keeps its code: the missing file is the lesser one.
    if ((flags & ExistenceSetsReturnCode) && state.returnCode != ReturnFailed)
        state.returnCode = ReturnNoSuchFile;
    return false;
}

bool runToolJob(QWidget* owner, int tool)
{
    cmdvolatileclass& state = *cmdvolatile;
    if (!ExistenceTest(state.document, ExistenceSetsReturnCode))
        return false;
    if (LoadFreeDLL(LoadDLL) < 0)
        return false;
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    if (job < 0)
        return false;
    const QXEHandleGuard jobGuard(job, &state.jobHandle);
    JobSetter set(job);
    if (state.veoFile.length && !loadGlobalJobOptions(job))
        set.failed = true;
    set.flag(QXEJobWordOptions, QXEJobOptWriteResults, 1);
    set.integer(QXEJobIntType, tool);
    set.flag(QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
    set.text(QXEJobTextFile, state.document.c_str());
    // The file is read in the code page the editor would open it in.
    const codepage_t codePage = FileStore::documentCodePageOfFile(state.document.c_str());
    if (codePage >= 0)
        set.integer(QXEJobIntCodePage, codePage);
    if (set.failed)
        return false;
    state.errorRecord.reset();
    const int64_t results = QXERunJob(ownerOf(owner), state.configurationHandle, job, 0);
    const QXEHandleGuard resultsGuard(results, &state.resultsHandle);
    // A failed run says why (the file that could not be written, and the reason), and fails the
    // run with 2 also inside a command file, whatever lesser code came before.
    if (results < 0 || QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed) != 0) {
        state.setJobError(job);
        state.returnCode = ReturnFailed;
        return false;
    }
    // What the tool says of the document (how it read it) goes out as a notice.
    const int64_t notes = QXEGetIntegerEZ(results, QXEResultIntMessages);
    for (int64_t i = 1; i <= notes; ++i) {
        const char16_t* text = QXEGetString2W(results, QXEMessageText, i);
        if (text && *text)
            KyMessageBox(nullptr, text, u"Quillmark: Note", MB_ICONINFORMATION);
    }
    return true;
}

bool validateAndNotify(QWidget* owner, const StrStore* windowClass, const StrStore* message, const StrStore* bitsField,
                       const StrStore* fourth)
{
    cmdvolatileclass& state = *cmdvolatile;
    const bool toStdout = windowClass && KyWide::cmp(windowClass->c_str(), u"(stdout)") == 0;
    // A reader of the run's JSON on standard output gets a document also when nothing could be
    // validated.
    if (toStdout && state.report && !state.fastCGI.fastCGIMode) state.report->expect(u"");
    if (state.document.length == 0) {
        showMessage(ShowFileNameRequired | ShowSetsReturnCode3);
        return false;
    }
    if (LoadFreeDLL(LoadDLL) < 0)
        return false;
    if (!ExistenceTest(state.document, ExistenceSetsReturnCode))
        return false;

    const int32_t bits = numberOf(bitsField);
    state.noDialogs = (bits & 0x2) != 0;
    state.notifyBit4 = (bits & 0x4) != 0;
    state.notifyBit8 = (bits & 0x8) != 0 || toStdout;
    state.notifyBit16 = (bits & 0x10) != 0;
    state.notifyBit20 = (bits & 0x20) != 0;
    state.notifyBit40 = (bits & 0x40) != 0;
    if (bits & 0x80) {
        state.notifyBit80 = true;
        delete state.notificationText;
        state.notificationText = new StrStore(fourth ? fourth->c_str() : u"");
    }
    cmdNotificationError->reset();

    if (!toStdout && (!windowClass || !message)) {
        state.error(nullptr, u"A window name and a message to send to that window must be specified on the command line.",
                    u"Quillmark: Incomplete Command Line Arguments", MB_SETFOREGROUND | MB_ICONERROR,
                    u"Missing arguments.", nullptr);
        cmdNotificationError->setError(KyErr::NotifyArgumentsMissing, u"");
        // Telling the window of the failure (the fourth field) has no meaning here.
        return false;
    }
    if (!loadHTMLConfiguration(owner))
        return false;

    state.pair32_64 = 0;
    state.pair128_256 = 1;
    state.pair512_1024 = 1;
    state.xValue = 0;
    const bool savedJobFlag1 = state.jobFlag1;
    state.jobFlag1 = (bits & 0x1) == 0;
    state.outputHandle = toStdout;
    const bool ok = runArgs_Validate(owner);
    // Without a results file (no -outputfile) the window is given the document's name: an empty
    // text is no message to it. Another process cannot resolve a name relative to this one.
    StrStore named(state.resultsFileName.length ? state.resultsFileName : state.document);
    PathProcessorW::getAbsoluteFilePath(named);
    const std::u16string notification(named.c_str(), named.length);
    const ErrorStore2 kept(state.errorRecord);
    state.setDefaults(cmdvolatileclass::DefaultsAfterNotification);
    state.errorRecord = kept;
    state.jobFlag1 = savedJobFlag1;
    if (toStdout || !ok) return ok;
    return notifyWindow(*windowClass, *message, notification);
}
