// volatileclass: the editor's run-time state, everything that is not a setting: folders worked out
// at start, the inserters, the engine library and configuration handles, the command queue, the
// command line and the names given on it, the printer and a word of run-time flags. The program
// object embeds exactly one.
//
// Command queue: while the installed diversion (KyCommandDiversion.h: the Batch Wizard window while
// it processes) diverts, queued commands go to its waiting list and come back after its run, in
// order. One recursive lock (commandLock) guards the queue and the waiting list, because the Batch
// Wizard's control thread queues commands while the user-interface thread takes them; the queue asks
// the diversion only with the lock held.
//
// Engine: loadDLL loads the engine library (first name, then the fallback; each in the engine
// folder, by default the program's own, before the system's library search), binds it and hands
// over the editor's settings. Any failure (-1 no file, -2 binding failed, -3 engine too old, -6 an
// exception) leaves no library loaded and nothing of it callable, and leaves the program quitting:
// the command queue then holds only "-Quit".
//
// Lists of higher layers are not kept here: the open documents and tabs are the main window's (its
// tabs role, KyMainWindowTabs.h, answers them), the flash lines its message navigation's (installed
// in FlashLineClass), the parser table parserclass's and the targets the Batch Wizard window's.
// The inserters are made through hooks that the documents layer installs (setInserterHooks), since
// this layer cannot name their class.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KyDynLib.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"
#include "StrStoreEx.h"
#include "StringArrayStore.h"
#include "StringBase.h"
#include "qxeapi.h"

class InserterClass;
class QPrinter;
class QWidget;

class volatileclass {
public:
    // ---- bits of the run-time flag word ----
    static constexpr uint32_t FlagNewInstall = 0x1;
    static constexpr uint32_t FlagUpdateCheckDue = 0x2;
    static constexpr uint32_t FlagTemplatesMenuBuilt = 0x4;
    static constexpr uint32_t FlagQuitRequested = 0x8;
    static constexpr uint32_t FlagMainFormUnderConstruction = 0x10;
    static constexpr uint32_t FlagScratchPadsLoaded = 0x20;
    static constexpr uint32_t FlagQuietStart = 0x40;
    static constexpr uint32_t FlagBrowserState = 0x80;
    static constexpr uint32_t FlagMinimizedStart = 0x200;
    static constexpr uint32_t FlagBatchWizardCreated = 0x400;

    // The message window's name when none is given.
    static constexpr const char16_t* DefaultMessageWindowName = u"QMV Editor Message Window";
    // The editor's version as it announces it, and the lowest engine version it accepts.
    static constexpr const char16_t* EditorVersionText = u"22.0300";
    static constexpr const char16_t* EditionName = u"Orvane";
    static constexpr int32_t LowestEngineVersion = 220250;

    using InserterList = PointerArrayManagerT<InserterClass>;
    struct InserterHooks {
        // Makes the five inserters (the list owns them; the pointer's deleter frees it).
        std::function<std::shared_ptr<InserterList>()> make;
        // InserterClass::update on the list.
        std::function<void(InserterList* list, unsigned int flags)> update;
        // The inserter's settings name ("TagInserter") into name, and its configuration file.
        std::function<StrStore*(InserterClass* inserter, const StrStore*& name)> settingsFile;
    };
    // Installed by the documents layer before the program object is made.
    static void setInserterHooks(InserterHooks hooks);
    // The spell-check callbacks the engine is given after loading (null: not registered).
    static void setSpellCheckCallbacks(QXESpellCheckCallbackW check, QXESpellCheck3CallbackW check3);

    volatileclass();
    ~volatileclass();
    volatileclass(const volatileclass&) = delete;
    volatileclass& operator=(const volatileclass&) = delete;

    // Called once by the program object: the temporary folder (a missing one is reported and
    // start-up goes on), the five inserters, the engine configuration source of the wrappers.
    void init();
    // Frees what this record owns: the inserters, the message window's name, the string list and
    // the printer (a second call does nothing).
    void uninit();
    // An empty hook, called by the five-minute timer and at shut-down.
    void cleanUp() {}

    // ---- command queue ----
    // Queues text: CommandInFront in front of all waiting entries, else behind them; other flags go
    // to StringArrayStore::addStringEx2 (AddRemoveEqual ...). While the diversion diverts, queued
    // commands move to its waiting list first and text goes there too. "-Quit" in any case
    // shows "Quit signal received." in the main window's status bar. Null or empty text adds
    // nothing. Safe from any thread.
    static constexpr unsigned int CommandInFront = 0x1;
    void addCommand(const char16_t* text, unsigned int flags);
    // Takes the first queued command off the queue; false when the queue is empty.
    bool takeFirstCommand(StrStore& out);
    size_t commandCount() const;
    void clearCommands();
    // A copy of the queue, for tests and the debug log.
    std::vector<std::u16string> queuedCommands() const;
    // While the diversion diverts, text waits in its list unless an equal entry waits already;
    // false (nothing done) when nothing diverts.
    bool divertCommandOnce(const std::u16string& text);
    // Called by the diversion's window after its run: its waiting commands go back into the queue,
    // in order, behind what is queued.
    void moveWaitingCommandsBack();
    // Clears the queue and queues "-Quit" (the same steps as a failed engine load).
    void quitProgram();
    std::recursive_mutex& commandLock() const { return commandMutex; }

    // ---- names and texts ----
    // A non-empty name other than the default is kept; an empty or the default name unsets it.
    void setMessageWindowName(const KyStuff::StringBase& name);
    // "QXE" + the edition word + "220300".
    void getStringVersion(StrStore& out) const;
    // The texts the result views show on empty pages (1 to 3), else "".
    static const char16_t* getString2(int n);

    // ---- engine ----
    // See the head of this file. owner: the messages' owner (null: none). 0 on success.
    int loadDLL(QWidget* owner, unsigned int flags);
    // The editor's engine configuration, created once (loading the library first when needed):
    // its handle, or -1. A configuration file that cannot be loaded is reported and the handle is
    // still kept and returned.
    int64_t loadDLLConfig();
    // The held configuration handle, created first when there is none; -1 when that fails.
    int64_t getEditorConfiguration() { return configurationHandle >= 0 ? configurationHandle : loadDLLConfig(); }
    bool isEngineLoaded() const { return engineLibrary != nullptr; }
    // Frees every engine handle and unloads the library (nothing when none is loaded). While the
    // engine reports active link-check threads nothing is freed or unloaded: the library stays
    // loaded (and isEngineLoaded true) until the process ends.
    void unloadDLL();

    // ---- inserters ----
    // InserterClass::update on the inserter list (nothing without list or hooks), with its flags.
    static constexpr unsigned int InsertersDefaultFiles = 0x1;   // a default file for those without one
    static constexpr unsigned int InsertersShow = 0x2;           // show or hide each toolbar by its bit
    static constexpr unsigned int InsertersFilesOnly = 0x8;
    static constexpr unsigned int InsertersHide = 0x10;
    static constexpr unsigned int InsertersNoRestore = 0x20;
    void updateInserters(unsigned int flags);
    // Calls visit with each inserter's settings name and configuration file, in list order,
    // skipping empty slots (nothing without list or hooks).
    void forEachInserterFile(const std::function<void(const StrStore& name, StrStore& file)>& visit);

    // ---- printer (qm_editor_widgets) ----
    // The printer, made on first use from the stored settings (PrinterOptionsV1101); settings that
    // cannot be read are cleared and a default printer is made. Throws Exception when no printer
    // can be made.
    QPrinter* getPrinter();
    // Stores the printer's settings (an empty text with clear); nothing without a printer.
    void savePrinterConfig(bool clear);
    void onBeforeShutdown();

    // ---- fields, in order ----
    uint8_t viewUpdatesReady = 0;
    StrStore documentationFolder;
    StrStore tempFolder;                          // the per-user temporary folder, no trailing "/"
    StrStore programTemplateFolder;
    StrStore userTemplateFolder;
    StrStore outsideFileName;
    uint8_t commandLineGiven = 0;
    StrStoreEx mainFormPlacement;
    uint8_t placementChanged = 0;
    int64_t configurationHandle = -1;             // the editor's engine configuration
    uint8_t startupComplete = 0;
    KyDynLib::Handle engineLibrary = nullptr;
    int32_t engineVersion = 0;
    uint8_t exiting = 0;
    std::shared_ptr<InserterList> inserters;      // five entries after init (with the documents layer)
    uint32_t flags = FlagMainFormUnderConstruction;
    StrStore engineLibraryName{u"qxevalidatorV220-x64.so"};
    StrStore engineLibraryFallback{u"qxevalidator-x64.so"};
    StrStore engineFolder;                        // where bare engine names are tried first; empty: the program's folder
    PointerArrayManagerT<KyStuff::String>* stringList = nullptr;   // made by the constructor
    int64_t runCounter = 0;
    StrStore* messageWindowName = nullptr;        // null: the default name
    StrStore commandLine;                         // the command line, early switches removed
    StrStore processCommandLine;                  // the whole process command line (for the debug log)
    StrStore optionsFileName{u"qmvoptions.ini"};
    std::shared_ptr<QPrinter> printer;            // made by getPrinter
    StrStore printerFooterTemplate;

private:
    // Appends the queue to the diversion's waiting list when it diverts; the list commands go to.
    // The caller holds the command lock.
    StringArrayStore& commandTarget();
    // Loads one engine file name (a bare name from the engine folder first); reasons collects the
    // loader's complaints.
    KyDynLib::Handle loadEngineFile(const StrStore& name, std::u16string& reasons) const;
    int loadDLLWork(QWidget* owner);
    void showLoadMessage(QWidget* owner, int which, const std::u16string& detail) const;

    StringArrayStore commandQueue;
    mutable std::recursive_mutex commandMutex;
};
