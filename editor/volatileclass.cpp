/*
 * Holds the editor's run-time state: the queue of text commands, the loaded engine library with
 * its configuration handle, and the inserters made through hooks. Commands go to the object's own
 * queue or, while a diversion is active, to the diversion's waiting list, with commandMutex held.
 * The engine is loaded by loadDLL, or on demand by loadDLLConfig, and a failed load queues the
 * quit command. Hooks and spell-check callbacks are shared by the whole program, so set them
 * before init and loadDLL, which pick them up.
 */
#include "volatileclass.h"

#include <exception>
#include <string_view>

#include "GlobalConfigClass.h"
#include "KyCommandDiversion.h"
#include "KyHelpPages.h"
#include "KyMainWindowStatus.h"
#include "KyPath.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QMVStartup.h"
#include "QXEBinding.h"
#include "QXEEditorIds.h"
#include "QXEWrappers.h"
#include "UpdateCheckControl.h"
#include "prgclass.h"

namespace {

// Guards the hooks and both callbacks below. The methods copy what they need under the lock and
// call it after releasing, so a hook may itself call a setter without deadlocking on this
// non-recursive mutex.
std::mutex hookMutex;
volatileclass::InserterHooks inserterHooks;
QXESpellCheckCallbackW spellCheck = nullptr;
QXESpellCheck3CallbackW spellCheck3 = nullptr;

bool isQuitCommand(const char16_t* text)
{
    return KyWide::icmp(text, u"-Quit") == 0;
}

}  // namespace

void volatileclass::setInserterHooks(InserterHooks hooks)
{
    std::lock_guard<std::mutex> hold(hookMutex);
    inserterHooks = std::move(hooks);
}

void volatileclass::setSpellCheckCallbacks(QXESpellCheckCallbackW check, QXESpellCheck3CallbackW check3)
{
    // Stores the pointers only. The engine receives them in loadDLLWork, so a change made after a
    // successful load does not reach the library already running.
    std::lock_guard<std::mutex> hold(hookMutex);
    spellCheck = check;
    spellCheck3 = check3;
}

volatileclass::volatileclass() : stringList(new PointerArrayManagerT<KyStuff::String>(true)) {}

volatileclass::~volatileclass()
{
    uninit();
    unloadDLL();
    // The source set by init captures this object, so it must be gone before the object is. It
    // goes last because unloadDLL still calls the engine.
    QXESetEditorConfigurationSource(nullptr);
}

void volatileclass::init()
{
    // A missing folder is only reported; start-up goes on after the message.
    if (!GlobalConfigClass::getTempPath(tempFolder) || !KyPath::directoryExists(tempFolder.c_str())) {
        StrStore instruction(u"The temporary folder \"");
        instruction << tempFolder.c_str() << u"\" does not exist.";
        KyTaskDialogMBW(nullptr, u"This may cause miscellaneous problems and should be fixed.",
                        u"Quillmark: Temporary Folder Does Not Exist", MB_SETFOREGROUND | MB_ICONERROR,
                        instruction.c_str());
    }
    InserterHooks hooks;
    {
        std::lock_guard<std::mutex> hold(hookMutex);
        hooks = inserterHooks;
    }
    // Without a make hook no list is created, and updateInserters and forEachInserterFile then do
    // nothing.
    if (hooks.make) inserters = hooks.make();
    // The engine call wrappers name the configuration file of their failure message from this.
    QXESetEditorConfigurationSource([this] { return configurationHandle; });
}

void volatileclass::uninit()
{
    // Pointers are nulled after deletion, so the destructor may run this again after an explicit
    // call without deleting anything twice.
    inserters.reset();
    delete messageWindowName;
    messageWindowName = nullptr;
    delete stringList;
    stringList = nullptr;
    printer.reset();
}

// ---- command queue ----

StringArrayStore& volatileclass::commandTarget()
{
    // Picks the list a new command goes to; the caller holds commandMutex, also while it uses the
    // returned reference. When a diversion begins with A and B still queued, both move to the
    // waiting list first, so a C then added at the end gives A, B, C.
    KyCommandDiversion* diversion = KyGetCommandDiversion();
    if (!diversion || !diversion->divertsCommands()) return commandQueue;
    StringArrayStore& waiting = diversion->waitingCommands();
    for (size_t i = 0; i < commandQueue.getCount(); ++i)
        if (const StrStore* entry = commandQueue.getStrStorePtr(static_cast<long long>(i)))
            waiting.addStringEx2(static_cast<const KyStuff::StringBase*>(entry), 2, nullptr,
                                 StringArrayStore::AddAtEnd | StringArrayStore::AddNoLimit);
    commandQueue.clear();
    return waiting;
}

void volatileclass::addCommand(const char16_t* text, unsigned int flags)
{
    if (!text || !*text) return;
    {
        std::lock_guard<std::recursive_mutex> hold(commandMutex);
        StringArrayStore& target = commandTarget();
        // Bit 0x1 is meant for this method and is not passed on: it only keeps 0x20 from being
        // set. Flags 0 become 0x60 with the 0x40 below, flags 0x1 become 0x40, and flags 0x5
        // become 0x44.
        unsigned int insert = flags & ~0x1u;
        if (!(flags & 0x1)) insert |= 0x20;
        // The queue has no limit: nothing waiting may be cut off.
        target.addStringEx2(text, 1, nullptr, insert | 0x40);
    }
    // Done after the lock is released, so the window's code does not run with the command queue
    // locked. The quit command itself is queued like the others.
    if (isQuitCommand(text))
        if (KyMainWindowStatus* mainWindow = KyGetMainWindowStatus())
            mainWindow->setStatusBarText(u"Quit signal received.", KyMainWindowStatus::StatusBlue);
}

bool volatileclass::takeFirstCommand(StrStore& out)
{
    // Reads only the object's own queue: diverted commands are not handed out until
    // moveWaitingCommandsBack returns them. False means the queue was empty; out is then empty
    // too.
    std::lock_guard<std::recursive_mutex> hold(commandMutex);
    out.reset();
    if (commandQueue.getCount() == 0) return false;
    // The pointer leads into the queue, so the text is copied before the entry is removed. A null
    // entry is also removed and gives true with an empty text.
    if (const StrStore* first = commandQueue.getStrStorePtr(0)) out = *first;
    commandQueue.removePointerAtIndex(0);
    return true;
}

size_t volatileclass::commandCount() const
{
    std::lock_guard<std::recursive_mutex> hold(commandMutex);
    return commandQueue.getCount();
}

void volatileclass::clearCommands()
{
    // The diversion's waiting list is not touched.
    std::lock_guard<std::recursive_mutex> hold(commandMutex);
    commandQueue.clear();
}

std::vector<std::u16string> volatileclass::queuedCommands() const
{
    std::lock_guard<std::recursive_mutex> hold(commandMutex);
    std::vector<std::u16string> out;
    commandQueue.saveTo(out);
    return out;
}

bool volatileclass::divertCommandOnce(const std::u16string& text)
{
    // False means that no diversion is active and the text was not stored, so the caller still has
    // to deal with it. True means it is waiting, whether added now or found there already.
    std::lock_guard<std::recursive_mutex> hold(commandMutex);
    KyCommandDiversion* diversion = KyGetCommandDiversion();
    if (!diversion || !diversion->divertsCommands()) return false;
    StringArrayStore& waiting = diversion->waitingCommands();
    for (size_t i = 0; i < waiting.getCount(); ++i) {
        const StrStore* entry = waiting.getStrStorePtr(static_cast<long long>(i));
        // An exact comparison, case included: "-Quit" and "-quit" would both be kept.
        if (entry && std::u16string_view(entry->c_str(), entry->getLength()) == text) return true;
    }
    waiting.addStringEx2(text.c_str(), 1, nullptr, StringArrayStore::AddAtEnd | StringArrayStore::AddNoLimit);
    return true;
}

void volatileclass::moveWaitingCommandsBack()
{
    // Call this once the diversion has ended; while it still diverts, the next addCommand would
    // move the entries to the waiting list again. The entries go behind those already queued: X in
    // the queue and A, B waiting give X, A, B.
    std::lock_guard<std::recursive_mutex> hold(commandMutex);
    KyCommandDiversion* diversion = KyGetCommandDiversion();
    if (!diversion) return;
    StringArrayStore& waiting = diversion->waitingCommands();
    for (size_t i = 0; i < waiting.getCount(); ++i)
        if (const StrStore* entry = waiting.getStrStorePtr(static_cast<long long>(i)))
            commandQueue.addStringEx2(static_cast<const KyStuff::StringBase*>(entry), 2, nullptr,
                                      StringArrayStore::AddAtEnd | StringArrayStore::AddNoLimit);
    // Without this, a second call would queue the same commands again.
    waiting.clear();
}

void volatileclass::quitProgram()
{
    // Commands already in the queue are dropped so that they do not run ahead of the quit.
    clearCommands();
    addCommand(u"-Quit", 0);
}

// ---- names and texts ----

void volatileclass::setMessageWindowName(const KyStuff::StringBase& name)
{
    delete messageWindowName;
    messageWindowName = nullptr;
    const bool isDefault = name.getLength() == KyWide::len(DefaultMessageWindowName)
                           && name.match(DefaultMessageWindowName, true);
    // A null messageWindowName stands for the default name, so an empty name and the default
    // itself both store nothing, and readers must test for null.
    if (name.getLength() > 0 && !isDefault) messageWindowName = new StrStore(name);
}

void volatileclass::getStringVersion(StrStore& out) const
{
    StrStore edition(u" Orvane ");
    edition.chopSpaces();
    out.setString(u"QXE");
    out << edition << u"220300";
}

const char16_t* volatileclass::getString2(int n)
{
    // The results are string literals, which callers must not free. An unknown number gives an
    // empty text rather than null.
    switch (n) {
    case 1: return u"You must first validate the document (F6 or click here) to see the messages.";
    case 2: return u"You must first validate the document (F6 or click here) to extract the links.";
    case 3: return u"You must first validate the document (F6 or click here) to see the structure.";
    default: return u"";
    }
}

// ---- engine ----

KyDynLib::Handle volatileclass::loadEngineFile(const StrStore& name, std::u16string& reasons) const
{
    // A name with a slash is tried just as given. A bare name is tried in engineFolder, or the
    // program's folder if that is empty, and then through the loader's own search: with folder
    // "/opt/app", "libx.so" is tried as "/opt/app/libx.so" and then as "libx.so". An empty name
    // fails without adding a reason.
    std::u16string file(name.c_str(), name.getLength());
    if (file.empty()) return nullptr;
    auto attempt = [&](const std::u16string& path) -> KyDynLib::Handle {
        KyDynLib::Handle module = KyDynLib::loadSelfContained(path);
        if (!module) {
            // Failures add up one per line, also across calls: loadDLLWork passes the same string
            // for both library names, so the message can show why each attempt failed.
            if (!reasons.empty()) reasons += u"\n";
            reasons += KyWide::fromUtf8(KyDynLib::lastError());
        }
        return module;
    };
    if (file.find(u'/') != std::u16string::npos) return attempt(file);
    // dlopen of a bare name skips the program's folder: try it explicitly first.
    std::u16string folder(engineFolder.c_str(), engineFolder.getLength());
    if (folder.empty()) folder = KyPath::programDirectory();
    if (!folder.empty()) {
        if (folder.back() != u'/') folder += u'/';
        // The existence test keeps a file that is simply absent from adding a loader error to the
        // reasons.
        if (KyPath::fileExists((folder + file).c_str()))
            if (KyDynLib::Handle module = attempt(folder + file)) return module;
    }
    return attempt(file);
}

void volatileclass::showLoadMessage(QWidget* owner, int which, const std::u16string& detail) const
{
    StrStore text;
    const char16_t* caption = u"";
    const char16_t* instruction = u"";
    auto bothNames = [&] {
        text << u"\"" << engineLibraryName.c_str() << u"\" or \"" << engineLibraryFallback.c_str() << u"\"";
    };
    switch (which) {
    case 1:
        caption = u"Quillmark: Can't Load Required DLL";
        instruction = u"Can't load a required DLL.";
        text << u"Is ";
        bothNames();
        text << u" on your system?\n\nReinstalling this software using the setup program may correct the problem.";
        break;
    case 2:
        caption = u"Quillmark: DLL Pointer Initialization Error";
        instruction = u"Can't initialize DLL pointers.";
        text << u"Cannot initialize DLL pointers. This is usually caused by an older version of ";
        bothNames();
        text << u" on your system.\n\nPlease try reinstalling and/or upgrading to the latest version so that the "
                u"DLL is updated.";
        break;
    default: {
        caption = u"Quillmark: DLL Version Is Too Old";
        instruction = u"Validator DLL is too old.";
        StrStore version;
        // The engine reports its version in ten-thousandths: 123456 is shown as 12.3456.
        version.setStringToFloat(static_cast<double>(engineVersion) / 10000.0, u"%.4f");
        text << u"The validator DLL version (" << version << u") is too old for this version of the integrated "
             << u"editor (" << EditorVersionText
             << u").\n\nReinstalling this software using the setup program may correct the problem.";
        break;
    }
    }
    // The loader's own reason helps where a library exists but cannot be loaded.
    if (!detail.empty()) text << u"\n\n" << detail.c_str();
    KyTaskDialogMBWDisable(owner, text.c_str(), caption, MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR, instruction);
}

int volatileclass::loadDLLWork(QWidget* owner)
{
    setSplashStatus(u"Loading DLL...", SplashAlsoCaption);
    std::u16string reasons;
    KyDynLib::Handle module = loadEngineFile(engineLibraryName, reasons);
    if (!module) module = loadEngineFile(engineLibraryFallback, reasons);
    if (!module) {
        showLoadMessage(owner, 1, reasons);
        return -1;
    }
    // Stored before the pointers are bound and the version is checked, so that after -2 or -3
    // unloadDLL, called by loadDLL, finds the library and can release it.
    engineLibrary = module;
    if (QXEInitializeDLLPointers(module) < 0) {
        showLoadMessage(owner, 2, u"");
        return -2;
    }
    QXESetInteger3(QXEGlobalIntCallerId, QXEEditorIdentityValue);
    engineVersion = QXEGetInteger3EZ(QXEGlobalIntVersion);
    QXESetString3W(QXEGlobalTextEditorVersion, EditorVersionText);
    QXESetString3W(QXEGlobalTextEditionName, EditionName);
    // The control flag and the callbacks below are set only once the library has passed this test.
    if (engineVersion < LowestEngineVersion) {
        showLoadMessage(owner, 3, u"");
        return -3;
    }
    QXESetFlag2(QXEGlobalWordControl, QXEControlLoaded, 1);
    QXESpellCheckCallbackW check;
    QXESpellCheck3CallbackW check3;
    {
        std::lock_guard<std::mutex> hold(hookMutex);
        check = spellCheck;
        check3 = spellCheck3;
    }
    // A callback that was not supplied is not registered, so the engine's own setting stays as it
    // is.
    if (check) QXESetPointer(QXECallbackSpellCheck, reinterpret_cast<void*>(check));
    if (check3) QXESetPointer(QXECallbackSpellCheck3, reinterpret_cast<void*>(check3));
    QXESetPointer(QXECallbackShowPage, reinterpret_cast<void*>(&KyShowHelpPage));
    return 0;
}

int volatileclass::loadDLL(QWidget* owner, unsigned int)
{
    int result;
    try {
        result = loadDLLWork(owner);
    } catch (...) {
        // Any exception during loading becomes -6, so callers see only 0 for success or a negative
        // code.
        result = -6;
    }
    if (result == 0) return 0;
    // A refused library is not kept: nothing of it may be called, and the program quits.
    try {
        // Exceptions from the clean-up are swallowed, so the caller still gets the code of the
        // load failure itself. With no library loaded, as after -1, unloadDLL returns at once and
        // only the quit is queued.
        unloadDLL();
        quitProgram();
    } catch (...) {
    }
    return result;
}

int64_t volatileclass::loadDLLConfig()
{
    // The handle is made once and then reused; 0 counts as valid, and only a negative value means
    // there is none. After a failure it stays negative, so the next call tries again.
    if (configurationHandle >= 0) return configurationHandle;
    if (!engineLibrary && loadDLL(nullptr, 0) < 0) return -1;
    if (!QXEIsBound()) return -1;
    const int64_t handle = QXEGetNewHandle(QXEKindEditorConfiguration);
    if (handle < 0) {
        configurationHandle = -1;
        return -1;
    }
    // Set before the settings are read, because the source installed by init returns this member:
    // a failure message during the reading can then already name the configuration.
    configurationHandle = handle;
    QXESetStringW(handle, QXEConfigTextName, u"QXEEditor");
    // A refused settings folder: the handle keeps the engine's defaults, and its files stay unread.
    const bool folderUsable = QXEConfigurationFolderUsable();
    if (folderUsable) QXEReadFromRegistry(handle, 0);
    // A failed load is only reported, and the handle is still returned. With a refused folder the
    // load is skipped and the branch below runs, so the version then comes from the engine's
    // defaults.
    if (folderUsable && QXEHTMLConfiguration(0, handle, QXEConfigOpLoad) < 0) {
        displayStandardMessage(QXEMsgConfigurationFile);
    } else if (prg && prg->updateControl) {
        const char16_t* version = QXEGetStringW(handle, QXEConfigTextVersion);
        prg->updateControl->configurationVersion.setString(version ? version : u"");
    }
    return configurationHandle;
}

void volatileclass::unloadDLL()
{
    // Makes repeated calls harmless, such as the destructor's after a failed load has already
    // unloaded the library.
    if (!engineLibrary) return;
    // Link-check threads left running (a forced stop, the wait given up) still execute the
    // library's code: unloading it under them would crash the exit. It stays until the process ends.
    if (QXEIsBound() && QXEGetInteger3EZ(QXEGlobalIntLinkThreads) > 0) {
        if (GlobalConfigClass* log = GlobalConfigClass::debugLogger())
            log->DebugLog(u"unloadDLL(): link-check threads still active; the engine stays loaded");
        return;
    }
    // The order matters: handles are freed while the engine can still be called, and the pointers
    // are reset before the library goes, so none is left pointing into unloaded code. An engine
    // whose pointers were never bound is unloaded without the first step.
    if (QXEIsBound()) QXEFreeHandle(0, QXEFreeAll);
    QXEResetDLLPointers();
    KyDynLib::unload(engineLibrary);
    engineLibrary = nullptr;
    // The old handle belonged to the unloaded engine; with -1 here, loadDLLConfig loads the
    // library again and makes a new one.
    configurationHandle = -1;
}

// ---- inserters ----

void volatileclass::updateInserters(unsigned int flags)
{
    std::function<void(InserterList*, unsigned int)> update;
    {
        std::lock_guard<std::mutex> hold(hookMutex);
        update = inserterHooks.update;
    }
    // After uninit the list is gone, so a late call does nothing. The flags go to the hook
    // unchanged.
    if (update && inserters) update(inserters.get(), flags);
}

void volatileclass::forEachInserterFile(const std::function<void(const StrStore& name, StrStore& file)>& visit)
{
    std::function<StrStore*(InserterClass*, const StrStore*&)> settingsFile;
    {
        std::lock_guard<std::mutex> hold(hookMutex);
        settingsFile = inserterHooks.settingsFile;
    }
    if (!settingsFile || !inserters) return;
    for (size_t i = 0; i < inserters->size(); ++i) {
        InserterClass* inserter = inserters->at(i);
        if (!inserter) continue;
        // The hook returns the file text and sets the name through its second argument. Starting
        // from null for each inserter keeps the previous one's name from being used when the hook
        // sets none.
        const StrStore* name = nullptr;
        StrStore* file = settingsFile(inserter, name);
        // The file text is passed as a changeable reference to the string the hook returned, so a
        // visitor can replace it as well as read it. Inserters lacking either a name or a file are
        // passed over.
        if (file && name) visit(*name, *file);
    }
}
