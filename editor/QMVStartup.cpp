/*
 * Turns the command line into start-up state and passes work on to a running editor or to the
 * command queue. Parsing takes the switches off the line held in the run-time state, sets flags
 * and names from them, and leaves the rest as documents or commands. For a running editor,
 * QMVHandOverLine makes file names independent of the current folder and CheckAlreadyInstance
 * posts the line; RunArgs queues a line in this process instead. Status texts go to the debug log,
 * the splash label and, once start-up is complete, the main window.
 */
#include "QMVStartup.h"

#include <mutex>
#include <string>

#include "KyCommandWord.h"
#include "KyMainWindowStatus.h"
#include "KyPath.h"
#include "KyRegistryExW.h"
#include "KyWide.h"
#include "QMVEditorLinks.h"
#include "interfaceclass.h"
#include "prgclass.h"

namespace {

constexpr const char16_t* InterfaceKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface";

// Guards splashLabel, both where it is replaced and where it is copied for a call.
std::mutex splashMutex;
std::function<void(const char16_t*)> splashLabel;

void debugLog(const char16_t* prefix, const StrStore& text)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) {
        StrStore line(prefix);
        line << text;
        log->DebugLog(line.c_str());
    }
}

size_t skipSpaces(const std::u16string& text, size_t i)
{
    while (i < text.size() && KyWide::isSpace(text[i])) ++i;
    return i;
}

// The position must not lie past the end of the text, or the unsigned subtraction would wrap
// round; skipSpaces returns at most the size. Only the prefix is compared, so a longer word that
// begins with it matches too.
bool hasPrefixAt(const std::u16string& text, size_t at, const char16_t* prefix)
{
    const size_t n = KyWide::len(prefix);
    return text.size() - at >= n && KyWide::nicmp(text.c_str() + at, prefix, n) == 0;
}

// The value of a leading option: a text in single quotes, else the next word (double quotes as
// the command language has them).
std::u16string takeOptionValue(std::u16string& rest)
{
    // For the rest " 'my file.ini' a.htm" the value is "my file.ini" and " a.htm" remains. Without
    // a closing quote, everything after the opening one is the value and nothing remains.
    const size_t start = skipSpaces(rest, 0);
    std::u16string value;
    if (start < rest.size() && rest[start] == u'\'') {
        const size_t close = rest.find(u'\'', start + 1);
        const size_t end = close == std::u16string::npos ? rest.size() : close;
        value = rest.substr(start + 1, end - start - 1);
        rest.erase(0, close == std::u16string::npos ? rest.size() : close + 1);
        return value;
    }
    KyCommandWord::next(rest, value);
    return value;
}

// Takes the leading -inifile and -msgwindow options (with their values) off the line.
void takeLeadingOptions(volatileclass& state)
{
    std::u16string rest(state.commandLine.c_str(), state.commandLine.getLength());
    for (;;) {
        const size_t start = skipSpaces(rest, 0);
        const bool iniFile = hasPrefixAt(rest, start, u"-inifile");
        const bool messageWindow = !iniFile && hasPrefixAt(rest, start, u"-msgwindow");
        // Stops at the first word that is neither option, so an -inifile after a document name
        // stays on the line.
        if (!iniFile && !messageWindow) break;
        std::u16string option;
        KyCommandWord::next(rest, option);
        const std::u16string value = takeOptionValue(rest);
        // The option is already off the line here. Without a value it is dropped, and the name set
        // before stays.
        if (value.empty()) continue;
        if (iniFile)
            state.optionsFileName.setString(value.c_str());
        else
            state.setMessageWindowName(StrStore(value));
    }
    state.commandLine.setStringAndStringLength(rest.c_str(), static_cast<long long>(rest.size()));
}

// "http:", "file:" and the like: letters first, then letters, digits, "+", "-" or ".", then ":".
bool hasUrlScheme(const std::u16string& word)
{
    if (word.empty() || !KyWide::isAsciiAlpha(word[0])) return false;
    for (size_t i = 1; i < word.size(); ++i) {
        const char16_t c = word[i];
        // One letter before the colon is a drive, not a scheme: "C:" at index 1 gives false, while
        // "http:" with its colon at index 4 gives true.
        if (c == u':') return i > 1;
        if (!KyWide::isAsciiAlnum(c) && c != u'+' && c != u'-' && c != u'.') return false;
    }
    return false;
}

bool holdsBatchOption(const StrStore& line)
{
    if (StrStore::containsArgumentNoCase(line.c_str(), u"-b")) return true;
    char16_t option[] = u"-b0";
    // Overwrites the digit in the local array, so "-b0" to "-b9" are tried in turn after the plain
    // "-b".
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        option[2] = digit;
        if (StrStore::containsArgumentNoCase(line.c_str(), option)) return true;
    }
    return false;
}

}  // namespace

// The parsing does not use this text, so a change to the options has to be made here as well.
std::string QMVEditorUsage()
{
    return "Usage: qmv [-inifile FILE] [-msgwindow NAME] [-minimize] [-quietstart] [-debuglog] [DOCUMENT...]\n"
           "       qmv -b[TOOL] LIST\n"
           "       qmv --help\n"
           "\n"
           "Starts the editor with the documents (files or web addresses) open; a running editor is handed\n"
           "them instead.\n"
           "\n"
           "  -inifile FILE     a portable options file instead of the settings store\n"
           "  -msgwindow NAME   the name of the editor to talk to\n"
           "  -minimize         start minimised\n"
           "  -quietstart       start without the splash window\n"
           "  -debuglog         write the debug log (QMVDebugLog-V220.txt in the temporary folder)\n"
           "  -b[TOOL] LIST     open the target list in the Batch Wizard and run it (with tool 2..9; -b0 keeps\n"
           "                    the tool; -b1x opens it without running)\n"
           "  --help            print this text and exit\n"
           "\n"
           "Documents are checked with qmvcmd from a shell (qmvcmd --help).\n";
}

bool processCommandLineArguments_debuglog(StrStore& line)
{
    if (!StrStore::containsArgumentNoCase(line.c_str(), u"-debuglog")) return false;
    GlobalConfigClass* config = GlobalConfigClass::getGlobal();
    if (config) {
        config->flags |= GlobalConfigClass::FlagDebugLog;
        config->DebugLog(u"-debuglog option used to enable debug logging");
        debugLog(u"GetCommandLineW(): ", prg ? prg->runtime.processCommandLine : StrStore(u""));
        debugLog(u"cmdlineargs: ", line);
    }
    // Removed only after the logging, so that the logged line still shows the option. It goes, and
    // true is returned, even when there is no global configuration to log with.
    line.removeArg(u"-debuglog", StrStore::ArgNameOnly);
    return true;
}

void processCommandLineArguments()
{
    if (!prg) return;
    volatileclass& state = prg->runtime;
    StrStore& line = state.commandLine;
    bool quietStart = false;
    bool minimize = false;
    if (line.containsChar(u'-')) {
        quietStart = line.removeArg(u"-quietstart", StrStore::ArgNameOnly) == 2;
        minimize = line.removeArg(u"-minimize", StrStore::ArgNameOnly) == 2;
        processCommandLineArguments_debuglog(line);
    }
    // Runs after the plain switches are gone. In "-minimize -inifile a.ini" the -inifile option
    // becomes the leading word only through that removal.
    takeLeadingOptions(state);
    // A batch option implies a quiet start but stays on the line, where it is still needed as a
    // command.
    if (quietStart || holdsBatchOption(line)) state.flags |= volatileclass::FlagQuietStart;
    if (minimize) state.flags |= volatileclass::FlagMinimizedStart;
    // Spaces left over from removed switches must not count as content: a line that held only
    // "-quietstart" does not set commandLineGiven.
    line.chopSpaces();
    if (line.getLength() > 0) state.commandLineGiven = 1;
}

bool QMVOpenUserKey(KyRegistryExW& registry, const char16_t* key)
{
    // The object may have been used before, as the shared prg->registry is, so its state and root
    // are set anew for each key. The root has to be in place before OpenKey, which takes the key
    // relative to it.
    registry.reset(false, true);
    if (registry.registry) registry.registry->setRootKey(HKEY_CURRENT_USER);
    return registry.OpenKey(key, true);
}

void initializeQMVQEPreCreateFormRegLoad()
{
    if (!prg || !prg->registry || !prg->interfaceRecord) return;
    KyRegistryExW& registry = *prg->registry;
    if (QMVOpenUserKey(registry, InterfaceKey)) {
        registry.ReadInteger(u"Flags2V45", prg->interfaceRecord->flags2, 0);
        registry.ReadInteger(u"Flags5", prg->interfaceRecord->flags5, 0);
    }
    // Reached after a failed open too; the two flag words then keep the values they had.
    registry.CloseKey();
}

bool CheckAlreadyInstance(void* window, const char16_t* text)
{
    if (!window) return false;
    // A start without documents still has something to say: the running editor is asked to come to
    // the front.
    const char16_t* line = text && *text ? text : u"-BringToFront";
    return QMVGetEditorLinks().postToEditor(window, line);
}

namespace {

// The word as the running editor must get it: a relative file name taken in the caller's folder
// (the editor's own is another), quoted.
std::u16string fileWord(const std::u16string& word)
{
    std::u16string full;
    // An absolute path, a web address or a name that cannot be resolved goes as typed. In the
    // folder /docs, a.htm becomes /docs/a.htm.
    const bool keep = word[0] == u'/' || hasUrlScheme(word) || !KyPath::getFullPathName(word.c_str(), full);
    return KyCommandWord::quoteAlways(keep ? word : full);
}

// "-b" with its tool digit and start switch ("-b", "-b2", "-b0X") and "-bwofile": the next word
// names a file.
bool namesFileNext(const std::u16string& word)
{
    // Besides the exact "-bwofile", the word has two to four characters: "-b", "-b2" and "-b2x"
    // are accepted, "-bx" and "-b2y" are not.
    if (word.size() == 8 && KyWide::nicmp(word.c_str(), u"-bwofile", 8) == 0) return true;
    if (word.size() < 2 || word.size() > 4 || KyWide::nicmp(word.c_str(), u"-b", 2) != 0) return false;
    if (word.size() >= 3 && !(word[2] >= u'0' && word[2] <= u'9')) return false;
    return word.size() < 4 || word[3] == u'x' || word[3] == u'X';
}

}  // namespace

std::u16string QMVHandOverLine(const std::u16string& line)
{
    std::u16string rest = line;
    std::u16string word;
    if (!KyCommandWord::next(rest, word)) return line;
    std::u16string out;
    // The first word decides for the whole line: a dash makes it a command line, anything else a
    // list of documents.
    if (word[0] == u'-') {
        // Commands go as they are, but for the list and options files they name.
        bool fileNext = false;
        bool changed = false;
        do {
            if (!out.empty()) out += u' ';
            // A word with a dash is taken as the next option even where a file name was expected,
            // so it is never turned into a path.
            if (fileNext && !word.empty() && word[0] != u'-') {
                out += fileWord(word);
                changed = true;
            } else {
                out += KyCommandWord::quote(word);
            }
            // Set from the word just written, for the next round. In the folder /docs, "-b2
            // list.txt" keeps -b2 and gets /docs/list.txt, quoted.
            fileNext = namesFileNext(word);
        } while (KyCommandWord::next(rest, word));
        // Without a file name to replace, the line goes back exactly as it came, with its own
        // spacing and quotes.
        return changed ? out : line;
    }
    do {
        if (!out.empty()) out += u' ';
        out += fileWord(word);
    } while (KyCommandWord::next(rest, word));
    return out;
}

int RunArgs(QWidget* window, const char16_t* line)
{
    if (!prg) return 0;
    prg->runtime.commandLineGiven = 1;
    // Only the first two characters count, so any line beginning with "-x" removes the
    // associations and is not queued. The 0 returned tells that nothing was queued, the 1 below
    // that the line was.
    if (line && line[0] == u'-' && (line[1] == u'x' || line[1] == u'X')) {
        QMVGetEditorLinks().deleteAssociations(window, false);
        return 0;
    }
    prg->runtime.addCommand(line, volatileclass::CommandInFront);
    return 1;
}

void setSplashStatus(const char16_t* text, unsigned int flags)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) {
        StrStore line(u"setSplashStatus(): ");
        line << text;
        log->DebugLog(line.c_str());
    }
    if (!text) return;
    std::function<void(const char16_t*)> label;
    {
        std::lock_guard<std::mutex> hold(splashMutex);
        // The label is copied under the lock and called after its release, so a label that itself
        // calls QMVSetSplashLabel does not deadlock. A label replaced in the meantime can still be
        // called once more, so what it uses must live that long.
        label = splashLabel;
    }
    if (label) label(text);
    KyMainWindowStatus* mainWindow = KyGetMainWindowStatus();
    // Before start-up is complete the text reaches only the log and the splash label, even if the
    // main window exists.
    if (mainWindow && prg && prg->runtime.startupComplete)
        mainWindow->setStatusBarText(text, KyMainWindowStatus::StatusGreen
                                               | ((flags & 0x1) ? KyMainWindowStatus::StatusCaption : 0));
}

// An empty function takes the label away; setSplashStatus tests for that before the call.
void QMVSetSplashLabel(std::function<void(const char16_t* text)> label)
{
    std::lock_guard<std::mutex> hold(splashMutex);
    splashLabel = std::move(label);
}
