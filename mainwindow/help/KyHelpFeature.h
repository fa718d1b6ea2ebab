// The main window's help: the Help menu and the other help items (topics through the engine's help
// entry, the maker's pages in the desktop's browser), About, Ask Question, the startup tips, the
// program information users copy for support, the Getting Started dialog after start-up, and the
// dynamic help (KyDynamicHelpWatch.h), which the feature owns. Every handler does nothing while the
// window shuts down. User-interface thread.
//
// Files: KyHelpFeature.cpp the commands; KyProgramInfo.cpp the program information;
// KyGettingStarted.cpp the Getting Started timer and dialog; KyDynamicHelpWatch.cpp the dynamic help.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class KyDynamicHelpWatch;
class QAction;
class QObject;
class QString;
class QWidget;
class StrStore;

class KyHelpFeature : public KyFormFeature {
public:
    // The Getting Started timer: its first tick, the later ticks, and the ticks it tries in all.
    static constexpr int GettingStartedFirstMs = 100;
    static constexpr int GettingStartedEveryMs = 5000;
    static constexpr int GettingStartedTicks = 24;
    // The quiet it waits for: since the last caret refresh and since the last status message.
    static constexpr int64_t GettingStartedCaretQuietMs = 1500;
    static constexpr int64_t GettingStartedStatusQuietMs = 5000;
    // updateCheck's flag for a check the About box asked for.
    static constexpr uint32_t UpdateCheckFromAbout = 0x8;

    explicit KyHelpFeature(KyFormContext context);
    ~KyHelpFeature() override;
    void registerCommands(KyFormCommands& commands) override;

    // ---- help and links (KyHelpFeature.cpp) ----
    // A help topic ("getting_started.htm") through the engine's help entry.
    void showHelpTopic(const char16_t* topic);
    // Opens one of the maker's pages (or any http or https address) in the desktop's browser;
    // false for another scheme or when the desktop cannot open it.
    static bool openWebPage(const QString& address);
    void HelpAboutQXEClick(QObject* sender);
    // The engine's About box over owner (null: the main window).
    void showAbout(QWidget* owner);
    void AskQuestionClick();
    void HelpStartupTipsClick();
    void CopyProgramInfoToClipboardClick();

    // ---- program information (KyProgramInfo.cpp) ----
    // out is emptied and filled with the lines users copy for support.
    void getProgramInfo(StrStore& out);

    // ---- Getting Started (KyGettingStarted.cpp) ----
    // The welcome dialog opens at start-up only, before the user begins to work: from the first
    // start-up stage on, a key (other than a modifier alone) or a mouse button pressed in any window
    // of the program gives it up for the run, so that it never takes keys meant for the editor.
    // The first start-up stage starts watching for that input.
    void watchForFirstInput();
    // True once such input has come.
    bool userHasActed() const { return userActed; }
    // The third start-up stage: starts the timer when the dialog is due (the setting, or Shift held).
    void startGettingStartedTimer();
    // One tick: shows the dialog once the window is quiet, else waits (GettingStartedTicks in all);
    // stops for good once the user has acted.
    void GettingStartedTimer();
    void showGettingStartedDialog(QObject* sender);
    QTimer* gettingStartedTimer() const { return gettingStarted.get(); }
    int gettingStartedFailedTicks = 0;

    // ---- start-up ----
    // The first start-up stage: the dynamic help's caption and timer, and the debug log's copy of
    // the program information.
    void startupStage1();
    KyDynamicHelpWatch& dynamicHelp() { return *dynamic; }

private:
    KyFormContext context;
    std::unique_ptr<KyDynamicHelpWatch> dynamic;
    std::unique_ptr<QTimer> gettingStarted;
    std::unique_ptr<QObject> inputWatch;   // until the welcome dialog is shown or given up
    bool userActed = false;
    void stopWatchingInput();
};
