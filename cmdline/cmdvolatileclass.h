// The run-time state of the command-line processor qmvcmd: one object per run, reached through
// the global `cmdvolatile`, which every routine of the processor reads and writes.
//
// Per-command-line settings (options, the document, job option values) are reset by setDefaults
// at the start of every command line; the return code, the totals, the exit-code mode, the engine
// handles and the no-dialogs flag hold for the whole run.
//
// Errors, the usage text and the name-required messages are routed here, through the run's output
// (QMVCmdRunOutput.h): the plain command line unless a FastCGI request has installed its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ErrorStore2.h"
#include "cmdconfigclass.h"
#include "KyDynLib.h"
#include "KyFileTarget.h"
#include "QMVCmdReport.h"
#include "QMVCmdRunOutput.h"
#include "StrStore.h"

class KyTDInfo;
class QWidget;

// Return codes of the processor (the return-code member).
constexpr int ReturnNoSuchFile = 1;
constexpr int ReturnFailed = 2;
constexpr int ReturnNameRequired = 3;
constexpr int ReturnEditorTimeout = 4;

class cmdvolatileclass {
public:
    // Whether the process answers FastCGI requests; the responder keeps the rest of its state
    // itself and installs its output for each request (runOutput).
    struct FastCGIStuff {
        bool fastCGIMode = false;
    };

    StrStore resultsFileName;   // job text QXEJobTextOutputFile after a successful validation
    StrStore editorFileName;
    StrStore editorPath;
    StrStore engineFileName;
    StrStore enginePath;
    StrStore outputFile;   // -outputfile
    StrStore veoFile;      // -veofile: engine options file, used by the first job that takes it
    StrStore bwoFile;      // -bwofile
    StrStore validationMode;   // -mode: an engine validation mode by number or name; empty: the configuration's
    StrStore groups;           // -groups: message groups switched for this line (QMVCmdGroups); empty: none
    // The current command line's results in a format other than text (-format); not owned (the
    // line's runner holds it), null: the engine's text report.
    QMVCmdReport::Collector* report = nullptr;
    bool configurationLoaded = false;
    int64_t configurationHandle = -1;   // QXEKindCommandLineConfiguration
    bool inCommandFile = false;
    // The command files running, one inside the other, outermost first: none runs inside itself.
    std::vector<KyFileTarget::Identity> commandFilesRunning;
    int32_t commandFileRuns = 0;        // command files started since the outermost one started
    bool commandFilesStopped = false;   // a refused command file stopped every one running
    bool notifyBit20 = false;
    bool notifyBit40 = false;
    int64_t jobHandle = -1;
    int64_t resultsHandle = -1;
    int32_t xValue = -1;   // -X: job option pair 0x1000000/0x2000000
    int32_t returnCode = 0;
    int32_t pair32_64 = -1;
    int32_t vValue = -1;   // leading -V n; 0 sets job flag 0x20000000
    int32_t pair128_256 = -1;
    int32_t pair512_1024 = -1;
    int32_t errorsTotal = 0;
    int32_t warningsTotal = 0;
    int32_t exitCodeMode = 0;   // -R n
    bool outputHandle = false;   // -E target "(stdout)"
    bool notifyBit4 = false;
    bool notifyBit8 = false;
    bool notifyBit16 = false;
    ErrorStore2 errorRecord;   // engine runs and configuration loading
    std::u16string editorMessageWindow;     // its socket, as last looked up (QMVCmdUpdateEditorWindow); empty: none
    StrStore* msgWindowLine = nullptr;      // owned; -msgwindow of a command-file line
    StrStore* msgWindowProcess = nullptr;   // owned; -msgwindow of the process's command line
    StrStore* iniFileProcess = nullptr;     // owned; -inifile of the process's command line
    cmdconfigclass config;
    FastCGIStuff fastCGI;
    QMVCmdRunOutput* runOutput = nullptr;   // not owned (QMVCmdRunOutputScope); null: the plain command line
    StrStore document;           // the document argument made absolute
    StrStore documentArgument;   // trimmed and unquoted
    StrStore* notificationText = nullptr;   // owned; fourth -E field with bit 0x80
    int32_t outputFlags = 0;
    bool outputFlagsRead = false;
    bool noDialogs = false;
    bool minimize = false;
    bool debugLog = false;
    bool jobFlag1 = true;
    bool notifyBit80 = false;
    // Several documents are validated in this run (a line naming more than one, a command file of
    // several lines): each one's results on standard output are headed by its name.
    bool headDocuments = false;
    size_t documentsHeaded = 0;
    // What the current command line has reported, for its final error message: the errors said so
    // far, and whether one of them was the installation's (engine, configuration, editor program).
    size_t errorsReported = 0;
    bool setUpFailed = false;

    // What the process was started with, for the footer of the final error message and the usage.
    StrStore processCommandLine;   // program name and arguments
    StrStore programFileName;      // the program file's name without its folder
    bool installationSettingsRead = false;

    cmdvolatileclass();
    ~cmdvolatileclass();
    cmdvolatileclass(const cmdvolatileclass&) = delete;
    cmdvolatileclass& operator=(const cmdvolatileclass&) = delete;

    static constexpr unsigned int DefaultsAfterNotification = 0x2;   // QXEJobOptDefaultRun kept
    static constexpr unsigned int DefaultsCommandFileLine = 0x4;     // the process's -veofile and -bwofile kept
    void setDefaults(unsigned int flags);
    // UpdateAll or UpdateInstallationSettings: reads the installation settings once per run.
    // Returns 0. (The editor's message window is looked up by QMVCmdUpdateEditorWindow, QMVCmdEditor.h.)
    static constexpr unsigned int UpdateAll = 0x1;
    static constexpr unsigned int UpdateInstallationSettings = 0x2;
    int64_t update(unsigned int flags);
    // The output the run writes to: the one installed, else the plain command line's.
    QMVCmdRunOutput& output() const { return runOutput ? *runOutput : QMVCmdRunOutput::plain(); }
    // Every error and notice of the processor, to the run's output: on the plain command line to
    // the message-box layer (standard error here), or nowhere while no dialogs are wanted.
    void error(QWidget* owner, const char16_t* text, const char16_t* caption, unsigned int flags,
               const char16_t* mainInstruction, KyTDInfo* record);
    int getOutputFlagsAux();
    void usingReg();
    // The exit code as the processor defines it (may be negative: -1 .. -4 in modes 1 and 2).
    int getReturnValue() const;
    // job >= 0: adds the engine's last error of the job (KyErr::EngineJobFailed); negative clears the record.
    void setJobError(int64_t job);

    // Adds counts to the totals without wrapping.
    void addToTotals(int64_t errors, int64_t warnings);
};

// The state of the running processor; null outside a run.
extern cmdvolatileclass* cmdvolatile;
// The error record of window notifications (-E, -H).
extern ErrorStore2* cmdNotificationError;
// The engine library while it is loaded (process-wide).
extern KyDynLib::Handle cmdEngineModule;

// DisplayUsage shows the usage text: with DisplayAsInformation the information wording (for "/?"),
// else the error one. It goes straight to the message-box layer, not through error: the callers
// decide when it is wanted. DisplayToStandardOutput (asked for with --help) writes it there instead.
constexpr unsigned int DisplayUsage = 0x1;
constexpr unsigned int DisplayAsInformation = 0x2;
constexpr unsigned int DisplayToStandardOutput = 0x4;
void DisplayMessage(unsigned int flags);
// ShowFileNameRequired the file-name-required error, else ShowURLRequired the URL-required error
// (both through error); ShowSetsReturnCode3 sets return code 3.
constexpr unsigned int ShowFileNameRequired = 0x1;
constexpr unsigned int ShowSetsReturnCode3 = 0x2;
constexpr unsigned int ShowURLRequired = 0x4;
void showMessage(unsigned int flags);

// Names and lines that the processor's messages echo are cut to this many characters, the last
// three "...": a command-file line or a name in one can be megabytes long.
constexpr size_t EchoedTextLimit = 500;
// text (null: empty) as a message echoes it.
StrStore echoedText(const char16_t* text);

// The 8-bit exit status of the process for a return value of getReturnValue: -1 .. -4 become
// 255 .. 252, and values above 250 (error or message totals) stay at 250.
int qmvcmdExitStatus(int returnValue);
