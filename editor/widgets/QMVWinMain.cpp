/*
 * Takes the editor from its command line to its exit code. wWinMain makes the program object,
 * tries to hand the line to an editor already running, and otherwise sets up the application
 * object with its dialogs and settings hooks. A chain of checks then decides, through a flag and
 * an exit code, whether a main window is made and the event loop entered. The helpers share the
 * global prg, so they need the program object alive. Shutdown has a fixed order: main window,
 * splash form, update control, program object, string store.
 */
#include "GlobalConfigClass.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyMessageBox.h"
#include "KyPath.h"
#include "KyRegistryExW.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QMVEditorLinks.h"
#include "QMVStartup.h"
#include "StrStore.h"
#include "UniCodeRangeClass.h"
#include "UpdateCheckControl.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyTaskDialogQt.h"
#include "KyWindowHelpers.h"
#include "QMVWinMain.h"
#include "TSplashForm.h"

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

#include <exception>
#include <memory>

namespace {

constexpr int ExitSettingsNotRead = 1;   // also: a line for the running editor not delivered
constexpr int ExitAssociationsRemoved = 6;
constexpr int ExitHandedOver = 7;
constexpr int ExitEngineDialogOpen = 10;
constexpr int ExitUpdateInstalling = KyErr::UpdateInstalling;
// The version this program is: a waiting download of it is stale.
constexpr int InstalledVersion = 220300;

// The class library's system colour values (0x80000000 + index) under the active style.
int32_t styledSystemColor(int32_t color)
{
    // Only values with 0x80 in the top byte are looked up, and others come back unchanged. The
    // cast makes the comparison unsigned, as such values are negative in an int32_t. For example,
    // 0x80000005 passes and its low byte, 5, selects the Base role.
    if ((static_cast<uint32_t>(color) & 0xFF000000u) != 0x80000000u) return color;
    QPalette::ColorRole role;
    switch (color & 0xFF) {
    case 5: role = QPalette::Base; break;             // window background
    case 8: role = QPalette::WindowText; break;       // window text
    case 13: role = QPalette::Highlight; break;
    case 14: role = QPalette::HighlightedText; break;
    case 15: role = QPalette::Button; break;          // button face
    case 18: role = QPalette::ButtonText; break;
    default: return color;
    }
    const QColor c = KyGetSystemColor(role);
    // Red goes in the low byte and blue in the third: red 255, green 128, blue 0 gives 0x0080FF.
    return (c.blue() << 16) | (c.green() << 8) | c.red();
}

// The desktop's fixed-pitch font stands in for the editor wrapper's default memo font.
StrStore defaultMemoFontName()
{
    const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    StrStore name;
    name.setStringAndStringLength(reinterpret_cast<const char16_t*>(family.utf16()), family.size());
    return name;
}

void showException(const std::u16string& text)
{
    KyMessageBox(nullptr, text.c_str(), u"Quillmark", MB_ICONERROR | MB_SETFOREGROUND);
}

// Step 6 of the checks: a downloaded update that waits. Returns true when an installer started.
bool checkWaitingUpdate()
{
    KyRegistryExW& registry = *prg->registry;
    // This return can leave the key open; initializeQMVQEPreCreateForm closes it once the check is
    // over.
    if (!QMVOpenUserKey(registry, KyRegFunctions::ProductKey) || !registry.ValueExists(u"AutoUpdateFilename"))
        return false;
    setSplashStatus(u"Checking automatic update...", 0);
    StrStore file;
    int version = 0;
    registry.ReadString(u"AutoUpdateFilename", file, 0);
    registry.ReadInteger(u"AutoUpdateVersion", version, 0);
    registry.CloseKey();
    // The version must be strictly newer and the file still there: with 220300 installed, 220301
    // is offered and 220300 is not.
    if (version > InstalledVersion && file.getLength() > 0 && KyPath::fileExists(file.c_str())) {
        prg->updateControl->setUpdateReady(file, version);
        return prg->updateControl->autoUpdate(UpdateCheckControl::AutoUpdateAtStart);
    }
    // An equal version means the waiting update is the program now running, so it is no longer out
    // of date. An older version, or a newer one whose file has gone, leaves the flag alone, but
    // its settings are cleared below all the same.
    if (version == InstalledVersion) prg->interfaceRecord->flags6 &= ~interfaceclass::Flags6OutOfDate;
    AutoUpdateClass::deleteAndClear(file, AutoUpdateClass::ClearSettings);
    return false;
}

// Hands the line to the running editor: 7, or 1 with a message when it could not be handed over
// (the line would otherwise be lost while the caller believes it delivered).
int handOver(void* running, const char16_t* line)
{
    if (CheckAlreadyInstance(running, line)) return ExitHandedOver;
    KyTaskDialogMBW(nullptr,
                    u"The command line could not be handed to the running editor (it may be longer than 65,536 "
                    u"bytes, or the editor may have ended).",
                    u"Quillmark: Could Not Hand Over", MB_SETFOREGROUND | MB_ICONERROR, u"Command line not delivered.");
    return ExitSettingsNotRead;
}

}  // namespace

int initializeQMVQEPreCreateForm(bool& exitNow)
{
    // Set first, so that each early return ends the program with the code it returns; only the
    // path through all the checks clears it.
    exitNow = true;
    if (!prg || !prg->interfaceRecord) return ExitSettingsNotRead;
    QMVEditorLinks& links = QMVGetEditorLinks();
    volatileclass& state = prg->runtime;

    if (void* running = links.findEditorWindow(state.messageWindowName)) {
        // A given command line is handed over without a question, and this process ends whether or
        // not delivery succeeds.
        if (state.commandLine.getLength() > 0)
            return handOver(running, QMVHandOverLine(std::u16string(state.commandLine.c_str(),
                                                                    state.commandLine.getLength())).c_str());
        // With no line and the question switched off, the running editor is still called, with a
        // null line.
        if (!(prg->interfaceRecord->flags2 & interfaceclass::Flags2AskSecondInstance))
            return handOver(running, nullptr);
        KyTDInfo info;
        info.setFooterInfo(u"This question can be disabled in the 'Startup' page at 'Options > Editor Options'.", 0);
        const int answer = KyTaskDialogMBW(
            nullptr,
            u"Another instance of Quillmark is already running.\n\nNote that running another instance is not "
            u"recommended due to potential conflicts among running instances when changing program options "
            u"and/or disabling/enabling flags.\n\nDo you still want to run another instance?",
            u"Quillmark: Run Another Instance?", MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO,
            u"Run another instance?", &info);
        // Only No hands over to the running editor. After Yes the remaining checks still apply to
        // the second instance.
        if (answer == IDNO) return handOver(running, nullptr);
        CreateSplashForm();
    }

    if (void* dialog = links.findEngineDialog()) {
        KyTaskDialogMBW(nullptr,
                        u"Before running Quillmark Orvane, both the options dialog box and Configuration Editor must "
                        u"be closed.",
                        u"Quillmark: Close Window First", MB_SETFOREGROUND | MB_ICONINFORMATION, u"Please close window.");
        links.bringToFront(dialog);
        return ExitEngineDialogOpen;
    }

    // A result of 1 from RunArgs means the start goes on; other results end it here, before the
    // settings are read.
    if (state.commandLineGiven && RunArgs(nullptr, state.commandLine.c_str()) != 1)
        return ExitAssociationsRemoved;

    setSplashStatus(u"Reading registry...", 0);
    if (!links.readRegistryInfo()) return ExitSettingsNotRead;

    if (checkWaitingUpdate()) return ExitUpdateInstalling;

    prg->registry->CloseKey();
    // Starts that were handed over or stopped by a check above do not reach this count.
    state.runCounter += 1;
    prg->interfaceRecord->flags40 &= ~interfaceclass::Flags40FullScreen;
    if (SplashForm) SplashForm->repaint();
    exitNow = false;
    return 0;
}

void initializeQMVQE(QWidget* mainForm)
{
    if (!mainForm) return;
    // wWinMain calls this after the window is made and before it is shown.
    QMVGetEditorLinks().createMessageWindow(mainForm);
    mainForm->setAcceptDrops(true);
}

int wWinMain(const std::u16string& commandLine, const std::u16string& processCommandLine,
             const QMVMainFormFactory& createMainForm)
{
    int exitCode = 0;
    try {
        // Declared before the application object and the hooks, so that when an exception unwinds
        // the block the program object is destroyed after them.
        auto program = std::make_unique<prgclass>();
        program->runtime.commandLine.setString(commandLine.c_str());
        program->runtime.processCommandLine.setString(processCommandLine.c_str());
        processCommandLineArguments();

        // A line for a running editor goes over before the application object is made, which is
        // most of a second editor's time; should that fail, the full start-up below decides again.
        volatileclass& state = program->runtime;
        if (state.commandLine.getLength() > 0)
            if (void* running = QMVGetEditorLinks().findEditorWindow(state.messageWindowName)) {
                const std::u16string line(state.commandLine.c_str(), state.commandLine.getLength());
                // A failed delivery shows no message at this point; the start simply continues,
                // and the later check reports it if it fails again.
                if (CheckAlreadyInstance(running, QMVHandOverLine(line).c_str())) {
                    // The reference named state points into this object and must not be used after
                    // the reset.
                    program.reset();
                    StrStore::exiting();
                    return ExitHandedOver;
                }
            }

        // Qt is given no argument of ours: every one of them stays the editor's own.
        static int qtArgc = 1;
        // QApplication keeps references to argc and argv for its whole life, so these are static;
        // the array ends in a null pointer, as argv must.
        static char qtProgram[] = "qmv";
        static char* qtArgv[] = {qtProgram, nullptr};
        std::unique_ptr<QApplication> ownApplication;
        // An application object the caller already made is used as it is and not destroyed here.
        if (!QApplication::instance()) ownApplication = std::make_unique<QApplication>(qtArgc, qtArgv);
        QApplication::setApplicationName(QStringLiteral("Quillmark Orvane"));
        // The Qt dialogs show every box while the application object lives.
        struct WindowedServices {
            // Member initializers run before the constructor's body, so the earlier handler and
            // hooks are saved before anything replaces them. The object is declared after the
            // application object, so its destructor puts them back while that still exists.
            KyMessageBoxHandler previous = KyTaskDialogQt::install();
            prgclass::SettingsHooks settingsHooks = prgclass::getSettingsHooks();
            WindowedServices()
            {
                prgclass::setSystemColorResolver(styledSystemColor);
                prgclass::SettingsHooks windowed = settingsHooks;
                // A font hook that is already set is kept.
                if (!windowed.defaultMemoFontName) windowed.defaultMemoFontName = defaultMemoFontName;
                prgclass::setSettingsHooks(windowed);
            }
            ~WindowedServices()
            {
                prgclass::setSettingsHooks(settingsHooks);
                prgclass::setSystemColorResolver(nullptr);
                KyMessageBoxSetHandler(previous);
            }
        } windowedServices;
        UniCodeRangeClass::initialize();

        initializeQMVQEPreCreateFormRegLoad();
        bool exitNow = true;
        exitCode = initializeQMVQEPreCreateForm(exitNow);
        if (exitNow) {
            CloseSplashForm();
        } else {
            CreateSplashForm();
            QApplication::setApplicationName(QStringLiteral("Quillmark"));
            // Without a factory, or when it returns null, the event loop is skipped and the
            // shutdown below still runs.
            std::unique_ptr<QWidget> mainForm(createMainForm ? createMainForm() : nullptr);
            if (mainForm) {
                initializeQMVQE(mainForm.get());
                if (SplashForm) SplashForm->hide();
                if (prg->runtime.flags & volatileclass::FlagMinimizedStart)
                    mainForm->showMinimized();
                else
                    mainForm->show();
                // The event loop's return value is not used: after a normal session the exit code
                // stays the 0 that the checks returned.
                QApplication::exec();
            }
            {
                // The window's records write their settings as they go: in one commit.
                const std::unique_ptr<KySettingsStore::Batch> batch = prg ? prg->settingsBatch() : nullptr;
                // Reset by hand so that the window's destructor runs while the batch is open and
                // the program object still exists; at the end of its own scope the batch would
                // already be gone.
                mainForm.reset();
            }
            CloseSplashForm();
        }

        // Must come before the reset, which destroys the program object that prg refers to.
        if (prg && prg->updateControl) prg->updateControl->exiting();
        program.reset();
        StrStore::exiting();
    } catch (const Exception& e) {
        // Unwinding has already restored the earlier message box handler and destroyed an
        // application object made here, so this message does not go through the Qt dialogs
        // installed above.
        showException(e.ToString());
    } catch (const std::exception& e) {
        showException(KyWide::fromUtf8(e.what()));
    }
    return exitCode;
}
