// The command line of the processor: options, commands, command files and the final error message.
#include "QMVCmdCommandLine.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KyCommandWord.h"
#include "KyConsole.h"
#include "KyErrorNumbers.h"
#include "KyFile.h"
#include "KyFileTarget.h"
#include "KyPath.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "PathProcessorW.h"
#include "QMVCmdCommandFile.h"
#include "QMVCmdEditor.h"
#include "QMVCmdFastCGI.h"
#include "QMVCmdGroups.h"
#include "QMVCmdJobs.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "cmdvolatileclass.h"

namespace {

bool isQuote(char16_t c)
{
    return c == u'"' || c == u'\'';
}

char16_t upperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// Document arguments with these schemes are refused: only the editor opens web addresses.
const char16_t* const RefusedSchemes[] = {u"http:", u"https:", u"mailto:", u"ftp:", u"mms:",
                                          u"rtsp:", u"telnet:", u"gopher:"};

bool hasRefusedScheme(const StrStore& text)
{
    for (const char16_t* scheme : RefusedSchemes) {
        if (KyWide::nicmp(text.c_str(), scheme, KyWide::len(scheme)) == 0)
            return true;
    }
    return false;
}

void setDocument(cmdvolatileclass& state, StrStore argument)
{
    argument.chopSpaces();
    argument.stripQuotes();
    if (argument.length == 0) {
        state.documentArgument.reset();
        state.document.reset();
        return;
    }
    state.documentArgument = argument;
    state.document = argument;
    PathProcessorW::getAbsoluteFilePath(state.document);
}

// The fields of a command word after its letter.
struct CommandFields {
    std::optional<StrStore> field[4];
};

CommandFields splitFields(const StrStore& text, size_t count)
{
    CommandFields out;
    runArgs2 splitter(text);
    for (size_t i = 0; i < count && i < 4; ++i) {
        if (!splitter.next(out.field[i]))
            break;
    }
    return out;
}

const StrStore* fieldOf(const CommandFields& fields, size_t i)
{
    return fields.field[i] ? &*fields.field[i] : nullptr;
}

// A line of a command file that holds a command: not blank, not a comment ("//").
bool isCommandLine(const std::string& bytes)
{
    const std::u16string line = KyPath::fromBytes(bytes);
    size_t first = 0;
    while (first < line.size() && KyWide::isSpace(line[first]))
        ++first;
    return first < line.size() && line.compare(first, 2, u"//") != 0;
}

// Command files nest at most this deep.
constexpr int32_t CommandFileNestingLimit = 16;
// Command files that one outermost command file may start, itself and all inside it: files that run
// each other several times each would otherwise multiply their runs with every level.
constexpr int32_t CommandFileRunLimit = 10000;

// One more command file running for the scope's lifetime; puts the outer file's state back, also
// when an exception leaves the scope.
class CommandFileLevel {
public:
    CommandFileLevel(cmdvolatileclass& state, const KyFileTarget::Identity& file)
        : state(state), outerInCommandFile(state.inCommandFile)
    {
        state.inCommandFile = true;
        state.commandFilesRunning.push_back(file);
    }
    ~CommandFileLevel()
    {
        state.inCommandFile = outerInCommandFile;
        state.commandFilesRunning.pop_back();
    }
    CommandFileLevel(const CommandFileLevel&) = delete;
    CommandFileLevel& operator=(const CommandFileLevel&) = delete;

private:
    cmdvolatileclass& state;
    const bool outerInCommandFile;
};

// A command file that is not run, with the reason and what the user should check; false.
bool refuseCommandFile(cmdvolatileclass& state, const StrStore& fileName, const char16_t* reason,
                       const char16_t* mainInstruction)
{
    StrStore text(u"The command file \"");
    text << echoedText(fileName.c_str()).c_str() << u"\" for -f is not run: " << reason;
    state.error(nullptr, text.c_str(), u"Quillmark: Error", MB_SETFOREGROUND | MB_ICONERROR, mainInstruction, nullptr);
    return false;
}

// Refuses, and stops every command file running, a file that is already running further out or
// one more than the run limit: the rest of such a chain repeats what failed. The run's exit status
// says it failed; the refusal is the one message.
bool stopCommandFiles(cmdvolatileclass& state, const StrStore& fileName, const char16_t* reason,
                      const char16_t* mainInstruction)
{
    state.commandFilesStopped = true;
    if (state.returnCode == 0)
        state.returnCode = ReturnFailed;
    return refuseCommandFile(state, fileName, reason, mainInstruction);
}

// The message that ends a failed command line. The installation is named as a cause only where it
// was one (or where nothing else was said); a failure already explained by its own message, such as
// a missing file, needs no second box.
void finalErrorMessage(cmdvolatileclass& state, bool refusedUrl, size_t reportedBefore)
{
    const bool explained = state.errorsReported > reportedBefore;
    const bool withRecord = state.errorRecord.hasError();
    if (!refusedUrl && !state.setUpFailed && explained && !withRecord)
        return;
    StrStore text;
    if (refusedUrl)
        text = u"URLs are not supported here although HTTP and HTTPS links can be opened in the editor using the "
               u"\"-o\" option.";
    else if (state.setUpFailed || (!explained && !withRecord))
        text = u"Please make sure that Quillmark is set-up properly and that all necessary and valid information is "
               u"being supplied on the command line.";
    else
        text = u"The command could not be carried out.";
    if (withRecord) {
        StrStore more;
        state.errorRecord.getError(more);
        text << u"\n\nAdditional information: " << more.c_str();
    }
    KyTDInfo info;
    if (state.processCommandLine.length) {
        StrStore footer(u"Command line was: ");
        footer << echoedText(state.processCommandLine.c_str()).c_str();
        info.setFooterInfo(footer.c_str(), 0);
    }
    state.error(nullptr, text.c_str(), u"Quillmark: Error Performing Operation", MB_SETFOREGROUND | MB_ICONERROR,
                u"Sorry, a problem occurred.", &info);
}

bool commandValidatorOptions(QWidget* owner)
{
    cmdvolatileclass& state = *cmdvolatile;
    bool ok;
    if (CheckForDialogBox(DialogValidatorOptions) == 1)
        return true;
    if (SendMessageToEditor(u"-1", SendWaitForEditor) >= 0)
        ok = true;
    else
        ok = LoadFreeDLL(LoadDLL) >= 0
             && QXEOpenValidatorOptions(ownerOf(owner), state.configurationHandle, QXEOptionsFromProcessor) >= 0;
    SetDialogFocus(DialogValidatorOptions);
    return ok;
}

bool commandConfigurationEditor(QWidget* owner)
{
    cmdvolatileclass& state = *cmdvolatile;
    if (CheckForDialogBox(DialogConfigurationEditor) == 1)
        return true;
    bool ok = false;
    if (SendMessageToEditor(u"-2", SendWaitForEditor) >= 0) {
        ok = true;
    } else if (LoadFreeDLL(LoadDLL) >= 0 && loadHTMLConfiguration(owner)) {
        const QXEOwner engineOwner = ownerOf(owner);
        do {
            ok = QXEOpenConfigurationEditor(engineOwner, state.configurationHandle, 0) >= 0;
        } while (ok && QXEConfigurationFolderUsable()
                 && QXEHTMLConfiguration(engineOwner, state.configurationHandle, QXEConfigOpExitCheck)
                        == QXEExitCancelled);
    }
    SetDialogFocus(DialogConfigurationEditor);
    return ok;
}

bool commandBatchWizard(cmdvolatileclass& state, const StrStore& word)
{
    StrStore text(u"-B");
    if (word.length > 2 && KyWide::isAsciiAlnum(word.buffer[2]))
        text << upperAscii(word.buffer[2]);
    if (state.document.length && !ExistenceTest(state.document, ExistenceSetsReturnCode))
        return false;
    if (SendMessageToEditor_VEO() < 0 || SendMessageToEditor_BWO() < 0)
        return false;
    if (state.document.length)
        text << u" " << KyCommandWord::quoteAlways(std::u16string_view(state.document.c_str(), state.document.length)).c_str();
    return SendMessageToEditor(text.c_str(), 0x1) >= 0;
}

bool commandPostMessage(cmdvolatileclass& state, const CommandFields& fields)
{
    if (!fields.field[0] || !fields.field[1]) {
        state.error(nullptr,
                    u"A window name and a message to send to that window must be specified on the command line for -N.",
                    u"Quillmark: Incomplete Command Line Arguments", MB_SETFOREGROUND | MB_ICONERROR,
                    u"Missing arguments.", nullptr);
        return false;
    }
    // Other programs' windows cannot be reached here; as when no window of the class exists, the
    // command succeeds.
    return true;
}

// -O and -W: the name (or address) handed to the editor; without one, the message that it is
// required.
bool openInEditor(const StrStore& name, unsigned int requiredMessage, unsigned int openFlags)
{
    if (name.length == 0) {
        showMessage(requiredMessage | ShowSetsReturnCode3);
        return false;
    }
    return open_InEditor(name, openFlags);
}

bool commandQuit()
{
    QMVCmdUpdateEditorWindow();
    bool handedOver = SendMessageToEditor_VEO() >= 0;
    if (handedOver)
        handedOver = SendMessageToEditor_BWO() >= 0;
    if (SendMessageToEditor(u"-Quit", SendWaitForEditor) >= 0) {
        bool told = false;
        QMVCmdSleep(1000);
        while (QMVCmdUpdateEditorWindow()) {
            // An editor that stays finishes its work first (a Batch Wizard run ends, then the
            // editor): said once, so that the wait is not taken for a hang.
            if (!told) {
                told = true;
                KyTaskDialogMBW(nullptr,
                                u"The editor has been asked to quit. It ends when its current work, such as a Batch "
                                u"Wizard run, has ended; this program waits until then.",
                                u"Quillmark: Waiting for the Editor", MB_ICONINFORMATION,
                                u"Waiting for the editor to end.");
            }
            QMVCmdSleep(1000);
        }
        QMVCmdSleep(2000);
    }
    return handedOver;
}

bool commandWait(cmdvolatileclass& state, const CommandFields& fields)
{
    const StrStore* seconds = fieldOf(fields, 0);
    if (!seconds) {
        state.error(nullptr, u"A time to wait in seconds is required.", u"Quillmark: Time To Wait Required",
                    MB_SETFOREGROUND | MB_ICONERROR, u"", nullptr);
        return false;
    }
    // Negative waits are none; the longest wait is what 32-bit milliseconds hold (24.8 days).
    const int64_t ms = std::clamp<int64_t>(int64_t(KyWide::toLong(seconds->c_str())) * 1000, 0, INT_MAX);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

bool documentAction(QWidget* owner, cmdvolatileclass& state, bool& refusedUrl)
{
    if (state.documentArgument.length == 0) {
        const int started = SendMessageToEditor(state.minimize ? nullptr : u"-BringToFront", SendStartEditor);
        return started >= 0 && SendMessageToEditor_VEO() >= 0 && SendMessageToEditor_BWO() >= 0;
    }
    if (!state.outputFlagsRead)
        state.getOutputFlagsAux();
    // Opening documents in the editor instead is a choice the engine's settings must make: the
    // engine's default output flags would hand every document to the editor.
    if (state.outputFlagsRead && (state.outputFlags & 0x8000000))
        return open_InEditor(state.document, 0);
    const int shift = RunShiftJob(owner);
    if (shift != 0)
        return shift > 0;
    if (hasRefusedScheme(state.documentArgument)) {
        refusedUrl = true;
        return false;
    }
    if (state.documentArgument.matchNoCase(u"/?")) {
        DisplayMessage(DisplayUsage | DisplayAsInformation);
        return true;
    }
    if (LoadFreeDLL(LoadDLL) < 0)
        return false;
    return validateFileDashV(owner, ValidatePlainDocument);
}

// The command word of a line without one: the document is validated (or handed to the editor).
constexpr char16_t PlainDocument = 0;

// Commands that run on each document the line names, in turn.
bool takesSeveralDocuments(char16_t letter)
{
    return letter == PlainDocument || KyWide::chr(u"CEHLSTUV", letter) != nullptr;
}

// The commands of a document: the one of letter on state.document.
bool documentCommand(QWidget* owner, cmdvolatileclass& state, char16_t letter, const StrStore& fieldsText,
                     bool& refusedUrl)
{
    switch (letter) {
    case u'C':
    case u'L':
    case u'S':
    case u'T':
    case u'U': {
        const int tool = letter == u'L'   ? QXEJobTypeLowercase
                         : letter == u'U' ? QXEJobTypeUppercase
                         : letter == u'S' ? QXEJobTypeStrip
                         : letter == u'T' ? QXEJobTypeTemplate
                                          : QXEJobTypeConvert;
        if (state.document.length == 0) {
            showMessage(ShowFileNameRequired | ShowSetsReturnCode3);
            return false;
        }
        return runToolJob(owner, tool);
    }
    case u'E': {
        const CommandFields fields = splitFields(fieldsText, 4);
        return validateAndNotify(owner, fieldOf(fields, 0), fieldOf(fields, 1), fieldOf(fields, 2), fieldOf(fields, 3));
    }
    case u'H': {
        const StrStore windowClass(u"TfHomeSiteMessageWindow"), message(u"43"), bits(u"0");
        return validateAndNotify(owner, &windowClass, &message, &bits, nullptr);
    }
    case u'V': {
        const int shift = RunShiftJob(owner);
        if (shift != 0)
            return shift > 0;
        return LoadFreeDLL(LoadDLL) >= 0 && validateFileDashV(owner, ValidateDashV);
    }
    default:
        return documentAction(owner, state, refusedUrl);
    }
}

// The documents named by the rest of a line: its words, as a shell splits them. A rest that names
// an existing file as a whole stays one document: a command file's line may name a file with
// blanks without quotes.
std::vector<StrStore> documentsOf(const char16_t* rest)
{
    StrStore whole(rest);
    whole.chopSpaces();
    whole.stripQuotes();
    const std::u16string line(rest);
    std::vector<StrStore> documents;
    for (const std::string& word : QMVCmdCommandFile::splitWords(KyPath::toBytes(line)))
        documents.emplace_back(KyPath::fromBytes(word).c_str());
    if (documents.size() > 1 && whole.length) {
        StrStore absolute(whole);
        PathProcessorW::getAbsoluteFilePath(absolute);
        if (KyPath::fileKind(absolute.c_str()) != KyFileTarget::Kind::Missing)
            documents.clear();
    }
    return documents;
}

// Runs a document command on each of several documents in turn, each as if it stood alone on
// the line: the line's options hold for every one, a failure is reported with its document and
// the others still run; the totals add up as over the lines of a command file. An installation
// that fails (no engine) would fail every document alike, so it ends the run.
bool runEachDocument(QWidget* owner, cmdvolatileclass& state, char16_t letter, const StrStore& fieldsText,
                     const std::vector<StrStore>& documents)
{
    const int32_t xValue = state.xValue, vValue = state.vValue;
    const StrStore outputFile(state.outputFile), bwoFile(state.bwoFile), validationMode(state.validationMode),
        groups(state.groups);
    state.headDocuments = true;
    bool all = true;
    for (const StrStore& document : documents) {
        state.xValue = xValue;
        state.vValue = vValue;
        state.outputFile = outputFile;
        state.bwoFile = bwoFile;
        state.validationMode = validationMode;
        state.groups = groups;
        state.errorRecord.reset();
        state.setUpFailed = false;
        const size_t reportedBefore = state.errorsReported;
        setDocument(state, document);
        bool refusedUrl = false;
        if (documentCommand(owner, state, letter, fieldsText, refusedUrl))
            continue;
        all = false;
        if (!state.fastCGI.fastCGIMode && !state.noDialogs)
            finalErrorMessage(state, refusedUrl, reportedBefore);
        if (state.setUpFailed)
            break;
    }
    state.errorRecord.reset();
    return all;
}

// The results of a command line in a format other than text (-format): a line that names one
// collects its documents' results and writes them when it ends; a command file's line that names
// none (or the same) adds to those of the line that runs the file, so that a run gives one JSON
// document; "-format text" gives the engine's report again.
class LineReport {
public:
    LineReport(cmdvolatileclass& state, std::optional<QMVCmdReport::Format> format) : state(state), outer(state.report)
    {
        if (!format) return;
        if (*format == QMVCmdReport::Format::Text) {
            state.report = nullptr;
        } else if (!outer || outer->format() != *format) {
            own.emplace(*format);
            state.report = &*own;
        }
    }
    ~LineReport() { state.report = outer; }
    LineReport(const LineReport&) = delete;
    LineReport& operator=(const LineReport&) = delete;

    // Writes the line's own results; false when an output could not be written (said, and the
    // run fails as when the engine cannot write a results file).
    bool finish()
    {
        state.report = outer;
        if (!own) return true;
        std::vector<std::u16string> failures;
        own->write(failures);
        own.reset();
        if (!state.fastCGI.fastCGIMode) {
            const std::u16string lost = checkStandardOutput();
            if (!lost.empty()) failures.push_back(lost);
        }
        for (const std::u16string& failure : failures)
            state.error(nullptr, failure.c_str(), u"Quillmark: Error Writing Results", MB_SETFOREGROUND | MB_ICONERROR,
                        u"Can't write results.", nullptr);
        if (failures.empty()) return true;
        state.returnCode = ReturnFailed;
        return false;
    }

private:
    cmdvolatileclass& state;
    QMVCmdReport::Collector* const outer;
    std::optional<QMVCmdReport::Collector> own;
};

}  // namespace

bool runArgs2::next(std::optional<StrStore>& field)
{
    field.reset();
    if (ended)
        return false;
    const char16_t* s = text.c_str();
    const size_t n = text.length;
    StrStore value;
    if (at < n && isQuote(s[at])) {
        const char16_t quote = s[at];
        size_t close = at + 1;
        while (close < n && s[close] != quote)
            ++close;
        value.setStringAndStringLength(s + at + 1, static_cast<long long>(close - at - 1));
        at = close < n ? close + 1 : n;
    }
    size_t end = at;
    while (end < n && s[end] != u',')
        ++end;
    value.append(s + at, static_cast<long long>(end - at));
    if (end < n)
        at = end + 1;
    else
        ended = true;
    if (value.length)
        field = std::move(value);
    return true;
}

bool runArgs(QWidget* owner, const char16_t* text, unsigned int flags)
{
    cmdvolatileclass& state = *cmdvolatile;
    StrStore line(text ? text : u"");
    const bool fileLine = (flags & RunArgsCommandFileLine) != 0;
    state.setDefaults(fileLine ? cmdvolatileclass::DefaultsCommandFileLine : 0);

    if (line.containsChar(u'-')) {
        while (line.removeArg(u"-minimize", StrStore::ArgNameOnly) == 2)
            state.minimize = true;
        while (line.removeArg(u"-debuglog", StrStore::ArgNameOnly) == 2)
            state.debugLog = true;
    }

    static const StrStore letters(u"RrVvXx");
    const char16_t* names[] = {u"bwofile", u"inifile", u"outputfile", u"msgwindow", u"veofile",
                               u"mode",    u"format",  u"groups",     u""};
    std::optional<QMVCmdReport::Format> format;
    std::u16string badOption;  // why a -format or -groups value is refused
    for (;;) {
        StrStore option;
        if (line.extractDashLetter(option, letters, StrStore::DashSkipBlanks | StrStore::DashDigitFollows)) {
            const int32_t number = KyWide::toLong(option.c_str() + 2);
            switch (upperAscii(option.buffer[1])) {
            case u'R':
                state.exitCodeMode = number;
                break;
            case u'V':
                state.vValue = number;
                break;
            default:
                state.xValue = number;
                break;
            }
            continue;
        }
        StrStore name, value;
        if (line.extractDashStringOption(name, value, names, StrStore::DashSkipBlanks) == 1) {
            if (name.matchNoCase(u"outputfile")) {
                state.outputFile = value;
            } else if (name.matchNoCase(u"veofile")) {
                state.veoFile = value;
            } else if (name.matchNoCase(u"bwofile")) {
                state.bwoFile = value;
            } else if (name.matchNoCase(u"mode")) {
                state.validationMode = value;
            } else if (name.matchNoCase(u"format")) {
                QMVCmdReport::Format named;
                if (QMVCmdReport::formatNamed(value.c_str(), named))
                    format = named;
                else if (badOption.empty())
                    badOption = QMVCmdReport::unknownFormatText(std::u16string_view(value.c_str(), value.length));
            } else if (name.matchNoCase(u"groups")) {
                state.groups = value;
                std::vector<QMVCmdGroups::Switch> switches;
                std::u16string why;
                if (!QMVCmdGroups::parse(std::u16string(value.c_str(), value.length), switches, why)
                    && badOption.empty())
                    badOption = why;
            } else if (name.matchNoCase(u"msgwindow")) {
                StrStore*& slot = fileLine ? state.msgWindowLine : state.msgWindowProcess;
                if (!slot)
                    slot = new StrStore();
                *slot = value;
                QMVCmdUpdateEditorWindow();
            } else {
                StrStore*& slot = fileLine ? state.config.commandFileIniFile : state.iniFileProcess;
                delete slot;
                slot = new StrStore(value);
            }
            continue;
        }
        break;
    }

    state.setUpFailed = false;
    const size_t reportedBefore = state.errorsReported;
    // A value that is refused runs nothing of the line, as an unknown validation mode does.
    if (!badOption.empty()) {
        state.errorRecord.add(KyErr::TextOnly, badOption.c_str());
        if (!state.fastCGI.fastCGIMode && !state.noDialogs) finalErrorMessage(state, false, reportedBefore);
        return false;
    }
    LineReport lineReport(state, format);

    const char16_t* s = line.c_str();
    const size_t n = line.length;
    size_t i = 0;
    while (i < n && KyWide::isSpace(s[i]))
        ++i;

    bool recognised = true;
    bool ok = false;
    bool refusedUrl = false;
    bool reported = false;  // each document's failure has been reported with it
    // The command's documents: several are each run in turn, one the command runs on itself.
    const auto runOnDocuments = [&](char16_t letter, const StrStore& fieldsText, const char16_t* rest) {
        const std::vector<StrStore> documents = documentsOf(rest);
        if (documents.size() > 1 && takesSeveralDocuments(letter)) {
            reported = true;
            return runEachDocument(owner, state, letter, fieldsText, documents);
        }
        setDocument(state, StrStore(rest));
        return documentCommand(owner, state, letter, fieldsText, refusedUrl);
    };
    if (i + 1 < n && s[i] == u'-' && !KyWide::isSpace(s[i + 1])) {
        // The command word ends at the first white space outside quotes.
        size_t end = i;
        char16_t quote = 0;
        for (; end < n; ++end) {
            const char16_t c = s[end];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (isQuote(c)) {
                quote = c;
            } else if (KyWide::isSpace(c)) {
                break;
            }
        }
        const StrStore word(s + i, s + end - 1, 0);
        const StrStore fieldsText(word.c_str() + 2);
        const char16_t letter = upperAscii(word.buffer[1]);
        if (word.matchNoCase(u"--help")) {
            // Asked for, the usage goes to standard output and the run succeeds.
            DisplayMessage(DisplayUsage | DisplayAsInformation | DisplayToStandardOutput);
            return true;
        }
        if (takesSeveralDocuments(letter)) {
            ok = runOnDocuments(letter, fieldsText, s + end);
        } else {
            setDocument(state, StrStore(s + end));
            switch (letter) {
            case u'1':
                ok = commandValidatorOptions(owner);
                break;
            case u'2':
                ok = commandConfigurationEditor(owner);
                break;
            case u'3':
                SendMessageToEditor(u"-3", SendStartEditor);
                ok = true;
                break;
            case u'4':
                SendMessageToEditor(u"-4", SendStartEditor);
                ok = true;
                break;
            case u'B':
                ok = commandBatchWizard(state, word);
                break;
            case u'F': {
                const CommandFields fields = splitFields(fieldsText, 1);
                ok = runCommandFile(owner, state.document, static_cast<unsigned int>(numberOf(fieldOf(fields, 0))));
                break;
            }
            case u'N':
                ok = commandPostMessage(state, splitFields(fieldsText, 3));
                break;
            case u'O':
                ok = openInEditor(state.document, ShowFileNameRequired, 0);
                break;
            case u'Q':
                ok = commandQuit();
                break;
            case u'R':
                ok = true;
                break;
            case u'W':
                ok = openInEditor(state.documentArgument, ShowURLRequired, OpenWebAddress);
                break;
            case u'X':
                // This build registers no file associations and no source viewer: nothing to remove.
                ok = true;
                break;
            case u'Z':
                ok = commandWait(state, splitFields(fieldsText, 1));
                break;
            default:
                recognised = false;
                break;
            }
        }
    } else if (i == n && !state.fastCGI.fastCGIMode && fastCGI_StartWanted()) {
        // Started by a web server. A document on the command line is validated even when the
        // input is a socket: programs that start others with socket pairs as their standard
        // handles would otherwise wait for ever on a responder.
        ok = fastCGI_Main(runArgs_RequestLine);
    } else {
        ok = runOnDocuments(PlainDocument, StrStore(), s + i);
    }

    if (!lineReport.finish()) ok = false;
    // A command may have asked for no dialogs; stopped command files have said why.
    const bool quiet = state.fastCGI.fastCGIMode || state.noDialogs;
    if (recognised && !ok && !quiet && !state.commandFilesStopped && !reported)
        finalErrorMessage(state, refusedUrl, reportedBefore);
    if (!recognised && !quiet)
        DisplayMessage(DisplayUsage);
    return recognised && ok;
}

bool runArgs_RequestLine(const char16_t* text)
{
    return runArgs(nullptr, text, RunArgsCommandFileLine);
}

int CheckForDialogBox(unsigned int)
{
    // The engine's dialogs are modal inside the program that opened them and no other program's
    // dialog window can be found here: there is never one to bring forward.
    return -1;
}

void SetDialogFocus(unsigned int)
{
    // As above: no window to look for, so no pauses either.
}

bool runCommandFile(QWidget* owner, const StrStore& file, unsigned int flags)
{
    cmdvolatileclass& state = *cmdvolatile;
    if (file.length == 0) {
        showMessage(ShowFileNameRequired | ShowSetsReturnCode3);
        return false;
    }
    const StrStore fileName(file);   // the lines' own arguments replace the document
    const size_t depth = state.commandFilesRunning.size();
    if (depth == 0) {
        state.commandFileRuns = 0;
        state.commandFilesStopped = false;
    }
    if (depth >= static_cast<size_t>(CommandFileNestingLimit)) {
        // The files further out would ask again with every line and every run: the whole run
        // stops with this one message, as at the other two limits.
        StrStore reason(u"it would be command file level ");
        reason << std::to_string(depth + 1).c_str() << u", and command files nest at most "
               << std::to_string(CommandFileNestingLimit).c_str()
               << u" levels deep. The command files of this run stop here.";
        return stopCommandFiles(state, fileName, reason.c_str(), u"Command files nest too deeply.");
    }
    KyFileTarget::Identity identity;
    const bool known = KyPath::fileIdentity(fileName.c_str(), identity);
    if (known) {
        for (const KyFileTarget::Identity& running : state.commandFilesRunning) {
            if (running == identity)
                return stopCommandFiles(state, fileName,
                                        u"it is already running, so it would run itself again and again. The command "
                                        u"files of this run stop here.",
                                        u"Command file runs itself.");
        }
    }
    if (state.commandFileRuns >= CommandFileRunLimit) {
        StrStore reason(u"the command files of this run have started ");
        reason << std::to_string(CommandFileRunLimit).c_str()
               << u" command files, the most one run may start. Do command files run each other over and over? The "
                  u"command files of this run stop here.";
        return stopCommandFiles(state, fileName, reason.c_str(), u"Too many command files.");
    }
    SendMessageToEditor_BWO();
    if (LoadFreeDLL(LoadDLL) < 0)
        return false;
    state.noDialogs = (flags & CommandFileNoDialogs) != 0;

    // Asked before the file is opened: opening a pipe without a writer would wait for ever.
    const KyFileTarget::Kind kind = KyPath::fileKind(fileName.c_str());
    StrStore reason;   // why the file cannot be read, where that is known
    std::FILE* commands = nullptr;
    if (kind != KyFileTarget::Kind::Regular && kind != KyFileTarget::Kind::Missing) {
        reason << u": " << notARegularFileReason(kind).c_str();
    } else if ((commands = KyFile::open(fileName.c_str(), u"rb")) != nullptr) {
        // The whole file is looked at before a line runs: a file that is no text, or has a line
        // too long to be one, runs nothing.
        QMVCmdCommandFile::Reader check(commands);
        std::string bytes;
        QMVCmdCommandFile::Status status;
        size_t commandLines = 0;
        while ((status = check.next(bytes)) == QMVCmdCommandFile::Status::Line) {
            if (isCommandLine(bytes))
                ++commandLines;
        }
        // A file of several commands validates several documents: their results are headed.
        if (commandLines > 1)
            state.headDocuments = true;
        const std::u16string line = KyWide::format(u"%I64u", static_cast<unsigned long long>(check.lineNumber()));
        if (status == QMVCmdCommandFile::Status::ZeroByte)
            reason << u": it is not a text file (" << std::to_string(KyErr::FileNotAnsiText).c_str()
                   << u": The document contains one or more NULL bytes.)";
        else if (status == QMVCmdCommandFile::Status::LineTooLong)
            reason << u": its line " << line.c_str() << u" is longer than "
                   << std::to_string(QMVCmdCommandFile::LineLimit).c_str() << u" bytes";
        else if (status == QMVCmdCommandFile::Status::ReadFailed || !KyFile::seek(commands, 0, SEEK_SET))
            reason << u": " << KyConsole::errorText(KyConsole::lastError()).c_str();
        if (status != QMVCmdCommandFile::Status::End) {
            KyFile::close(commands);
            commands = nullptr;
        }
    }
    if (!commands) {
        StrStore text(u"Could not open and/or read the file \"");
        text << echoedText(fileName.c_str()).c_str() << u"\" for -f" << reason.c_str() << u".";
        state.error(nullptr, text.c_str(), u"Quillmark: Error", MB_SETFOREGROUND | MB_ICONERROR, u"Can't access file.",
                    nullptr);
        return false;
    }
    const std::unique_ptr<std::FILE, bool (*)(std::FILE*)> closeCommands(commands, KyFile::close);
    if (!loadHTMLConfiguration(owner))
        return false;
    const bool tellEngine = QXEGetInteger3EZ(QXEGlobalIntVersion) > 100035;
    if (tellEngine)
        QXEGetInteger3EZ(QXEGlobalIntCommandFileStart);

    ++state.commandFileRuns;
    // A nested command file must not end the outer file's command-file state.
    const CommandFileLevel level(state, identity);
    QMVCmdCommandFile::Reader reader(commands);
    std::string bytes;
    for (;;) {
        const QMVCmdCommandFile::Status status = reader.next(bytes);
        if (status != QMVCmdCommandFile::Status::Line) {
            // The file changed since it was looked at: what is left is not run.
            if (status != QMVCmdCommandFile::Status::End) {
                StrStore text(u"The command file \"");
                text << echoedText(fileName.c_str()).c_str() << u"\" for -f changed while it ran; its line "
                     << static_cast<unsigned long long>(reader.lineNumber()) << u" and the lines after it are not run.";
                state.error(nullptr, text.c_str(), u"Quillmark: Error", MB_SETFOREGROUND | MB_ICONERROR,
                            u"Can't access file.", nullptr);
                if (state.returnCode == 0)
                    state.returnCode = ReturnFailed;
            }
            break;
        }
        if (!isCommandLine(bytes))
            continue;
        const StrStore line(KyPath::fromBytes(bytes).c_str());
        const std::u16string commandLine = QMVCmdCommandFile::commandLineOf(bytes);
        const bool lineOk = runArgs(owner, commandLine.c_str(), RunArgsCommandFileLine);
        if (state.commandFilesStopped)
            break;
        if (lineOk) {
            if (tellEngine && QXEIsBound())
                QXEGetInteger3EZ(QXEGlobalIntCommandFileEnd);
            continue;
        }
        if (state.fastCGI.fastCGIMode || state.noDialogs) {
            if (!(flags & CommandFileGoOnAfterFailure))
                break;
            continue;
        }
        StrStore question(u"A problem occurred processing the line \"");
        question << echoedText(line.c_str()).c_str()
                 << u"\".\n\nDo you want to continue processing the remaining commands in \""
                 << echoedText(fileName.c_str()).c_str() << u"\"?\n\nSelect 'No' to abort.";
        const int answer = KyTaskDialogMBW(nullptr, question.c_str(), u"Quillmark: Error",
                                           MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO, u"Error on line. Continue?",
                                           nullptr);
        if (answer == IDNO && !(flags & CommandFileGoOnAfterFailure))
            break;
    }
    return true;
}
