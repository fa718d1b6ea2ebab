// The sender's side of the editor hand-over: lookup, start lock, start, wait and send.
#include "QMVCmdEditor.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "KyCommandWord.h"
#include "KyMessageBox.h"
#include "KyMessageWindow.h"
#include "KyPath.h"
#include "KyProcess.h"
#include "KyRegistryExW.h"
#include "KyWide.h"
#include "cmdvolatileclass.h"

namespace {

// Hands command lines to a separate editor process, found through its message window and started
// if it isn't running. The value named here acts as a lock in the settings store: the processor
// that creates it starts the editor, while the others wait for that editor's window. Sending
// relies on state.editorMessageWindow, which the polling functions refresh; a line is posted only
// once that name is non-empty.
constexpr const char16_t* StartLockValue = u"QuillmarkLoading";
// These counts are multiplied by PollMs: up to about 20 seconds waiting on another processor's
// lock, 31 for an editor started here and 10 for one expected to appear by itself.
constexpr int LockRounds = 20;
constexpr int StartPolls = 31;
constexpr int WaitPolls = 10;
constexpr unsigned int PollMs = 1000;

// Holds the replacement for sleeping; while it is empty, QMVCmdSleep really sleeps.
std::function<void(unsigned int)>& sleeper()
{
    static std::function<void(unsigned int)> installed;
    return installed;
}

// The name given for the current line wins over the process's one. An empty name counts as
// missing, and nullptr means neither was given.
const StrStore* messageWindowName(const cmdvolatileclass& state)
{
    const StrStore* line = state.msgWindowLine;
    const StrStore* process = state.msgWindowProcess;
    return line && line->length ? line : process && process->length ? process : nullptr;
}

const StrStore* optionsFileName(const cmdvolatileclass& state)
{
    const StrStore* line = state.config.commandFileIniFile;
    const StrStore* process = state.iniFileProcess;
    return line && line->length ? line : process && process->length ? process : nullptr;
}

void reportHandOverFailure(cmdvolatileclass& state, const std::u16string& reason)
{
    std::u16string text = u"The command line could not be handed to the editor: " + reason + u".";
    state.error(nullptr, text.c_str(), u"Quillmark: Could Not Hand Over To Editor", MB_SETFOREGROUND | MB_ICONERROR,
                u"Can't reach editor.", nullptr);
}

// Polls for the editor's window up to rounds times, a second apart; true once it answers.
bool pollForWindow(int rounds)
{
    // Sleeps before each look, so callers should already have looked once; with zero rounds it
    // returns false without looking.
    for (int i = 0; i < rounds; ++i) {
        QMVCmdSleep(PollMs);
        if (QMVCmdUpdateEditorWindow()) return true;
    }
    return false;
}

// Starts the editor with its argument vector; false (reported) when it cannot be started.
bool startEditor(cmdvolatileclass& state, bool hasText)
{
    // Must run before editorPath is read below.
    state.update(cmdvolatileclass::UpdateInstallationSettings);
    const std::u16string program(state.editorPath.c_str(), state.editorPath.length);
    std::vector<std::u16string> argv{program};
    // The text itself is not an argument: it is posted once the window answers, and the editor is
    // only told here that some will follow.
    if (hasText) argv.emplace_back(u"-quietstart");
    if (state.minimize) argv.emplace_back(u"-minimize");
    if (state.debugLog) argv.emplace_back(u"-debuglog");
    if (const StrStore* name = messageWindowName(state)) {
        argv.emplace_back(u"-msgwindow");
        argv.emplace_back(name->c_str(), name->length);
    }
    if (const StrStore* file = optionsFileName(state)) {
        argv.emplace_back(u"-inifile");
        argv.emplace_back(file->c_str(), file->length);
    }
    long pid = 0;
    if (KyProcess::spawnDetached(program, argv, &pid)) {
        // The editor outlives this call, so its exit status is collected in the background rather
        // than waited for here.
        KyProcess::reapInBackground(pid);
        return true;
    }
    state.setUpFailed = true;
    StrStore message(u"Could not open \"");
    message << state.editorPath.c_str() << u"\".";
    state.error(nullptr, message.c_str(), u"Quillmark: Could Not Open Editor", MB_SETFOREGROUND | MB_ICONERROR,
                u"Can't open editor.", nullptr);
    return false;
}

}  // namespace

std::u16string QMVCmdFindEditorWindow(const char16_t* name)
{
    return KyMessageWindow::find(name);
}

// Overwrites the stored window name even when nothing is found, so a window that has gone does not
// linger in the state.
bool QMVCmdUpdateEditorWindow()
{
    cmdvolatileclass& state = *cmdvolatile;
    const StrStore* name = messageWindowName(state);
    state.editorMessageWindow = QMVCmdFindEditorWindow(name ? name->c_str() : nullptr);
    return !state.editorMessageWindow.empty();
}

void QMVCmdSleep(unsigned int ms)
{
    if (sleeper())
        sleeper()(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Returns the former replacement so that the caller can put it back; passing an empty function
// restores real sleeping.
std::function<void(unsigned int ms)> QMVCmdSetSleep(std::function<void(unsigned int ms)> replacement)
{
    std::function<void(unsigned int)> previous = std::move(sleeper());
    sleeper() = std::move(replacement);
    return previous;
}

// Returns 0 when the line was posted or there was none to post, -1 when no editor is available, -2
// when posting failed and -3 when a started editor did not answer in time. The stored window name
// is trusted on entry, without a fresh lookup.
int SendMessageToEditor(const char16_t* text, unsigned int flags)
{
    cmdvolatileclass& state = *cmdvolatile;
    // A web request never starts or commands a desktop program on the server.
    if (state.fastCGI.fastCGIMode) {
        // Only a request to start the editor is reported; other sends return -1 silently.
        if (flags & SendStartEditor)
            state.error(nullptr, u"The editor is not started or commanded from a FastCGI request.",
                        u"Quillmark: Could Not Open Editor", MB_SETFOREGROUND | MB_ICONERROR, u"Can't open editor.",
                        nullptr);
        return -1;
    }
    const bool hasText = text && *text;
    bool found = !state.editorMessageWindow.empty();

    if ((flags & SendStartEditor) && !found) {
        for (int round = 0; round < LockRounds; ++round) {
            if (KyRegistryExW::QuickCreateValueReg(StartLockValue, KyRegFunctions::ProductKey)) {
                // The last holder may have freed the lock because its editor came up after our last
                // look: that editor takes the line, and no second one starts.
                if (QMVCmdUpdateEditorWindow()) {
                    // The start path below, which normally removes the lock, is skipped once found
                    // is set, so it has to be released here.
                    KyRegistryExW::QuickDeleteValueReg(StartLockValue, KyRegFunctions::ProductKey);
                    found = true;
                }
                break;
            }
            // Without a usable settings store there is no lock to wait for.
            if (!KyRegistryExW::QuickValueExistsReg(StartLockValue, KyRegFunctions::ProductKey)) break;
            QMVCmdSleep(PollMs);
            if (QMVCmdUpdateEditorWindow()) {
                found = true;
                break;
            }
        }
        if (!found) {
            // A lock left by a killed processor is taken over after the rounds: this start removes it.
            const bool started = startEditor(state, hasText);
            if (started) found = pollForWindow(StartPolls);
            // Removed only after polling, so that waiting processors don't start a second editor
            // while this one is loading, and before both failure returns, so that neither leaves
            // the lock behind.
            KyRegistryExW::QuickDeleteValueReg(StartLockValue, KyRegFunctions::ProductKey);
            if (!started) return -1;
            if (!found) {
                state.returnCode = ReturnEditorTimeout;
                return -3;
            }
        }
    } else if ((flags & SendWaitForEditor) && !found) {
        if (!pollForWindow(WaitPolls)) return -1;
        // One more second passes after the window first answers, so this branch can take about 11
        // seconds in all.
        QMVCmdSleep(PollMs);
        found = true;
    }

    if (!found) return -1;
    // Without text, having a window is already success.
    if (!hasText) return 0;

    std::u16string line;
    if (state.debugLog) line = u"-debuglog ";
    line += text;
    if (!KyMessageWindow::post(state.editorMessageWindow, line)) {
        // errno must be read straight after the failed post, before another call can change it.
        reportHandOverFailure(state, errno == EMSGSIZE ? std::u16string(u"it is longer than 65,536 bytes")
                                                       : KyWide::fromUtf8(std::strerror(errno)));
        return -2;
    }
    return 0;
}

namespace {

// Returns 0 when no file is pending, 1 when it was handed over and -1 on failure. The name is
// cleared only on success, so a repeated call does not send it twice, while a failed one keeps it.
int handOverOptionsFile(StrStore& file, const char16_t* option)
{
    if (file.length == 0) return 0;
    // The editor runs in a folder of its own: a relative name would name another file there.
    std::u16string text(option);
    text += u' ';
    std::u16string full;
    // If the full path can't be determined, the name is sent as given.
    if (!KyPath::getFullPathName(file.c_str(), full)) full.assign(file.c_str(), file.length);
    text += KyCommandWord::quoteAlways(full);
    if (SendMessageToEditor(text.c_str(), SendStartEditor) < 0) return -1;
    file.reset();
    return 1;
}

}  // namespace

int SendMessageToEditor_VEO()
{
    return handOverOptionsFile(cmdvolatile->veoFile, u"-veofile");
}

int SendMessageToEditor_BWO()
{
    return handOverOptionsFile(cmdvolatile->bwoFile, u"-bwofile");
}

bool open_InEditor(const StrStore& text, unsigned int flags)
{
    std::u16string target;
    if ((flags & OpenWebAddress) && KyWide::nicmp(text.c_str(), u"http:", 5) != 0
        && KyWide::nicmp(text.c_str(), u"https:", 6) != 0)
        target = u"http://";
    target.append(text.c_str(), text.length);
    return SendMessageToEditor(KyCommandWord::quoteAlways(target).c_str(), SendStartEditor) >= 0;
}
