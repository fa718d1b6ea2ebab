// The processor's entry: the state of one run, the command line, exceptions and the exit code.
#include "QMVCmdEntry.h"

#include <exception>
#include <vector>

#include "KyException.h"
#include "KyMessageBox.h"
#include "KyPath.h"
#include "KyWide.h"
#include "QMVCmdCommandFile.h"
#include "QMVCmdCommandLine.h"
#include "QMVCmdEditor.h"
#include "QMVCmdJobs.h"
#include "cmdvolatileclass.h"

namespace {

constexpr const char16_t* ApplicationTitle = u"Quillmark Orvane";

void showException(const std::u16string& text)
{
    KyMessageBox(nullptr, text.c_str(), ApplicationTitle, MB_ICONERROR);
}

}  // namespace

std::u16string QMVCmdJoinArguments(int argc, const char* const* argv, int first)
{
    std::vector<std::u16string> words;
    for (int i = first; i < argc; ++i)
        words.push_back(KyPath::fromBytes(argv[i] ? argv[i] : ""));
    return QMVCmdJoinWords(words);
}

void InitializePreCreateForm(const std::u16string& commandLine, bool& quit)
{
    quit = true;
    cmdvolatileclass& state = *cmdvolatile;
    if (!runArgs(nullptr, commandLine.c_str(), 0) && state.returnCode == 0)
        state.returnCode = ReturnFailed;
    LoadFreeDLL(FreeDLL);
}

int wWinMain(const std::u16string& commandLine, const std::u16string& processCommandLine,
             const std::u16string& programName)
{
    ErrorStore2 notificationError;
    cmdNotificationError = &notificationError;
    int result;
    {
        // The configuration reads portable mode from the process command line when first needed,
        // so the state learns it before anything else.
        cmdvolatileclass state;
        cmdvolatile = &state;
        // A run starts knowing whether an editor is running.
        QMVCmdUpdateEditorWindow();
        state.processCommandLine.setString(processCommandLine.c_str());
        state.config.commandLine.setString(processCommandLine.c_str());
        const size_t slash = programName.rfind(u'/');
        state.programFileName.setString(programName.c_str() + (slash == std::u16string::npos ? 0 : slash + 1));
        try {
            bool quit = false;
            InitializePreCreateForm(commandLine, quit);
        } catch (const Exception& e) {
            showException(e.ToString());
        } catch (const std::exception& e) {
            showException(KyWide::fromUtf8(e.what()));
        } catch (...) {
            showException(u"");
        }
        // Whatever the run left for standard output goes out now; if it cannot, the run failed.
        const std::u16string lostOutput = checkStandardOutput();
        if (!lostOutput.empty())
            state.error(nullptr, lostOutput.c_str(), u"Quillmark: Error", MB_SETFOREGROUND | MB_ICONERROR,
                        u"Output lost.", nullptr);
        result = state.getReturnValue();
        // After an exception the library is still loaded; the run is over either way.
        LoadFreeDLL(FreeDLL);
        cmdvolatile = nullptr;
    }
    cmdNotificationError = nullptr;
    return result;
}

int qmvcmdMain(int argc, const char* const* argv)
{
    const std::u16string program = KyPath::fromBytes(argc > 0 && argv[0] ? argv[0] : "");
    const std::u16string arguments = QMVCmdJoinArguments(argc, argv, 1);
    std::u16string whole = QMVCmdJoinArguments(argc > 0 ? 1 : 0, argv, 0);
    if (!arguments.empty())
        whole += u" " + arguments;
    return qmvcmdExitStatus(wWinMain(arguments, whole, program));
}
