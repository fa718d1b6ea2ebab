// The processor's run-time state: defaults per command line, installation settings, error routing,
// the usage and name-required messages, and the exit code.
#include "cmdvolatileclass.h"

#include <algorithm>
#include <climits>

#include "KyConsole.h"
#include "KyErrorNumbers.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QMVCmdGroups.h"
#include "QXEBinding.h"

cmdvolatileclass* cmdvolatile = nullptr;
ErrorStore2* cmdNotificationError = nullptr;
KyDynLib::Handle cmdEngineModule = nullptr;

namespace {

constexpr const char16_t* VolatileProductKey = u"Software\\Brightfold\\Quillmark v4";
constexpr const char16_t* ValidatorKey = u"Software\\Brightfold\\Quillmark v4\\Validator DLL\\Validator";
constexpr const char16_t* DefaultEditorFileName = u"qmv";
constexpr const char16_t* DefaultEngineFileName = u"qxevalidatorV220-x64.so";
// Output flags of the engine when its settings hold none.
constexpr int32_t DefaultOutputFlags = 0x3DE0076B;

void dropTrailingSeparators(StrStore& folder)
{
    while (folder.length > 1 && (folder.buffer[folder.length - 1] == u'/' || folder.buffer[folder.length - 1] == u'\\'))
        folder.setStringAndStringLength(folder.c_str(), static_cast<long long>(folder.length - 1));
}

void joinPath(StrStore& out, const StrStore& folder, const StrStore& name)
{
    out.setString(folder.c_str());
    out << u"/" << name.c_str();
}

}  // namespace

cmdvolatileclass::cmdvolatileclass()
{
    setDefaults(0);
}

cmdvolatileclass::~cmdvolatileclass()
{
    delete msgWindowLine;
    delete msgWindowProcess;
    delete iniFileProcess;
    delete notificationText;
}

void cmdvolatileclass::setDefaults(unsigned int flags)
{
    xValue = -1;
    vValue = -1;
    pair32_64 = -1;
    pair128_256 = -1;
    pair512_1024 = -1;
    if (!(flags & DefaultsAfterNotification))
        jobFlag1 = true;
    outputFile.reset();
    validationMode.reset();
    groups.reset();
    notifyBit80 = false;
    delete notificationText;
    notificationText = nullptr;
    if (!(flags & DefaultsCommandFileLine)) {
        veoFile.reset();
        bwoFile.reset();
    }
    notifyBit20 = notifyBit40 = false;
    outputHandle = false;
    notifyBit4 = notifyBit8 = notifyBit16 = false;
    if (msgWindowLine)
        msgWindowLine->reset();
    errorRecord.reset();
    document.reset();
    documentArgument.reset();
    delete config.commandFileIniFile;
    config.commandFileIniFile = nullptr;
}

int64_t cmdvolatileclass::update(unsigned int flags)
{
    if ((flags & (UpdateAll | UpdateInstallationSettings)) && !installationSettingsRead) {
        installationSettingsRead = true;
        usingReg();
        if (editorFileName.length == 0)
            editorFileName.setString(DefaultEditorFileName);
        if (engineFileName.length == 0)
            engineFileName.setString(DefaultEngineFileName);
        KyRegistryIniW* reg = config.reg;
        reg->reset(true, true);
        reg->setRootKey(HKEY_CURRENT_USER);
        {
            KyRegistryExW::SharedReads together(*reg);
            if (reg->OpenKey(VolatileProductKey, true)) {
                reg->ReadString(u"InstallDirV220-x64", config.installFolder, KyRegistryExW::PathValue);
                dropTrailingSeparators(config.installFolder);
                reg->ReadString(u"EditorEXEV220-x64", editorFileName, 0);
                reg->ReadString(u"ValidatorEngineDLLV220-x64", engineFileName, 0);
            }
        }
        reg->done();
        if (config.installFolder.length == 0) {
            setUpFailed = true;
            error(nullptr, u"Could not retrieve the installation directory from the registry. Please try reinstalling.",
                  u"Quillmark: InstallDir Registry Entry Not Found", MB_SETFOREGROUND | MB_ICONERROR, u"Error!",
                  nullptr);
        }
        joinPath(editorPath, config.installFolder, editorFileName);
        if (engineFileName.containsChar(u'/'))
            enginePath.setString(engineFileName.c_str());
        else
            joinPath(enginePath, config.installFolder, engineFileName);
    }
    return 0;
}

void cmdvolatileclass::error(QWidget* owner, const char16_t* text, const char16_t* caption, unsigned int flags,
                             const char16_t* mainInstruction, KyTDInfo* record)
{
    ++errorsReported;
    output().error(owner, text, caption, flags, mainInstruction, record, noDialogs);
}

void DisplayMessage(unsigned int flags)
{
    if (!(flags & DisplayUsage))
        return;
    const cmdvolatileclass& state = *cmdvolatile;
    const char16_t* p = state.programFileName.length == 0 || state.programFileName.length > 20
                            ? u"<program name>"
                            : state.programFileName.c_str();
    const bool information = (flags & DisplayAsInformation) != 0;
    StrStore text(information ? u"The Quillmark Orvane 22.0300 Command Line Processor may be called in the following ways:"
                              : u"The Quillmark Orvane 22.0300 Command Line Processor could not determine what you want "
                                u"to do. The processor may be called in the following ways:");
    text << u"\n\nTo run the editor normally in a window:\n" << p;
    text << u"\n\nTo check HTML/XHTML/CSS document for errors (validate):\n" << p
         << u" <document>\nNote: Use -V <document> to always open the results with the viewer\n\nTo validate a Batch "
            u"Wizard target list:\n";
    text << p << u" -B <filename>\nNote: Use -Bx to set the tool to use (see documentation)\n\nTo efficiently execute "
                 u"batch jobs (see documentation):\n";
    text << p << u" -F <filename>\n\nTo open filename in the editor:\n";
    text << p << u" -O <filename>\n\nTo use the strip HTML tags tool on the HTML document:\n";
    text << p << u" -S <HTML document>\n\nTo use the template tool on the HTML document:\n";
    text << p << u" -T <HTML document>\n\nTo use the convert text file format tool on the text document:\n";
    text << p << u" -C <text document>\n\nTo use the lowercase or uppercase tool on the HTML document:\n";
    text << p << u" -L or -U <HTML document>\n\nTo validate and write the messages to standard output:\n";
    text << p << u" \"-E(stdout)\" <document>\n\nTo make the exit status the number of errors (-R1) or of errors and "
                 u"warnings (-R2), before the command:\n";
    text << p << u" -R1 <document>\n" << p << u" -R2 \"-E(stdout)\" <document>\n\nTo validate in one of the engine's "
                 u"validation modes, by number or by name (0 Full, 1 Errors and warnings, 2 Errors only, 3 Accessibility):\n";
    text << p << u" -mode 3 <document>\n" << p << u" -mode \"Errors only\" <document>\n\nTo write the messages "
                 u"for other programs, as one JSON document or as one \"file:line.column: severity: message [rule]\" "
                 u"line each (-format json, gnu or text, the default):\n";
    text << p << u" -format json \"-E(stdout)\" <document>\n" << p
         << u" -format gnu -outputfile <results file> <document>\n\nTo switch message groups on or off for this "
            u"command (\"all\", or names, \"no-\" before a name to turn it off: "
         << QMVCmdGroups::names().c_str() << u"):\n";
    text << p << u" -groups seo,no-accessibility \"-E(stdout)\" <document>\n\nTo open a web page in the editor:\n";
    text << p << u" -W <URL>\n\nTo end the running editor (and wait until it has gone):\n";
    text << p << u" -Q\n\nSeveral documents may follow a command that takes one; each is run in "
                 u"turn.\n\nThis program can also be used to display dialog boxes using -1, -2, -3, "
                 u"and -4. See the documentation for more options such as -outputfile, -veofile, and -v0.";
    constexpr const char16_t* Footer = u"See the documentation for more detailed information.";
    if (flags & DisplayToStandardOutput) {
        text << u"\n\n" << Footer << u"\n";
        KyConsole::writeStandardOutput(KyWide::toUtf8(text.c_str()));
        return;
    }
    KyTDInfo info;
    info.setFooterInfo(Footer, 0);
    KyTaskDialogMBWDisable(nullptr, text.c_str(), u"Quillmark: Invalid Command Line",
                           MB_SETFOREGROUND | (information ? MB_ICONINFORMATION : MB_ICONERROR), nullptr, &info);
}

void showMessage(unsigned int flags)
{
    cmdvolatileclass& state = *cmdvolatile;
    if (flags & ShowFileNameRequired) {
        state.error(nullptr, u"A filename is required to perform this operation but no filename was provided.",
                    u"Quillmark: Filename Required", MB_SETFOREGROUND | MB_ICONERROR, u"Filename required.", nullptr);
    } else if (flags & ShowURLRequired) {
        KyTDInfo info;
        info.setFooterInfo(u"Note: If a URL does not start with \"http://\" or \"https://\", then \"http://\" will "
                           u"automatically be prepended.",
                           0);
        state.error(nullptr, u"A URL is required to perform this operation.", u"Quillmark: URL Required",
                    MB_SETFOREGROUND | MB_ICONERROR, u"URL required.", &info);
    }
    if (flags & ShowSetsReturnCode3)
        state.returnCode = ReturnNameRequired;
}

int cmdvolatileclass::getOutputFlagsAux()
{
    usingReg();
    KyRegistryIniW* reg = config.reg;
    reg->reset(true, true);
    int value = DefaultOutputFlags;
    bool read = false;
    {
        KyRegistryExW::SharedReads together(*reg);
        if (reg->OpenKey(ValidatorKey, false) && reg->ValueExists(u"OutputFlags40"))
            read = reg->ReadInteger(u"OutputFlags40", value, 0);
    }
    if (read) {
        outputFlags = value;
        outputFlagsRead = true;
    } else {
        outputFlags = DefaultOutputFlags;
    }
    reg->done();
    return outputFlags;
}

void cmdvolatileclass::usingReg()
{
    if (!config.reg)
        config.initialize();
}

int cmdvolatileclass::getReturnValue() const
{
    const int64_t r = returnCode;
    int64_t value;
    switch (exitCodeMode) {
    case 1:
        value = r > 0 ? -r : errorsTotal;
        break;
    case 2:
        value = r > 0 ? -r : int64_t(errorsTotal) + warningsTotal;
        break;
    default:
        value = r;
        break;
    }
    value = std::clamp<int64_t>(value, INT_MIN, INT_MAX);
    return value == 259 ? 258 : static_cast<int>(value);
}

void cmdvolatileclass::setJobError(int64_t job)
{
    if (job < 0) {
        errorRecord.reset();
        return;
    }
    const char16_t* text = QXEIsBound() ? QXEGetStringW(job, QXEJobTextLastError) : nullptr;
    // Engine texts are copied at once: the next engine call may reuse the buffer.
    const StrStore copy(text ? text : u"");
    errorRecord.add(KyErr::EngineJobFailed, copy.c_str());
}

void cmdvolatileclass::addToTotals(int64_t errors, int64_t warnings)
{
    // A failed count (negative) adds nothing; the totals stop at the largest number.
    if (errors > 0)
        errorsTotal = static_cast<int32_t>(std::min<int64_t>(int64_t(errorsTotal) + errors, INT_MAX));
    if (warnings > 0)
        warningsTotal = static_cast<int32_t>(std::min<int64_t>(int64_t(warningsTotal) + warnings, INT_MAX));
}

StrStore echoedText(const char16_t* text)
{
    StrStore out(text ? text : u"");
    if (out.length <= EchoedTextLimit)
        return out;
    size_t keep = EchoedTextLimit - 3;
    // A character outside the basic plane is kept whole or not at all.
    if (KyWide::isHighSurrogate(out.buffer[keep - 1]))
        --keep;
    out.endAt(keep);
    out << u"...";
    return out;
}

int qmvcmdExitStatus(int returnValue)
{
    if (returnValue < 0)
        return std::max(256 + std::max(returnValue, -5), 251);
    return std::min(returnValue, 250);
}
