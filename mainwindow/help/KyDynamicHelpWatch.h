// KyDynamicHelpWatch: the main window's dynamic help. Once a second, while the setting is on (Flags5
// 0x1000), it scans the caret line of the active editor pane (KyDynamicHelpScan.h) when the caret
// has moved, shows what it recognised on the menu bar's dynamic-help item as "word (F1)" and the
// engine's one-line description in the status bar; the item (or F1) opens the online help page of
// the word in the desktop's browser. While a long operation holds the window's dynamic-help
// suspension counter (KySuspendGuard) it resets instead of scanning and the item reads
// "(Help Paused)". User-interface thread.
#pragma once

#include "KyFormContext.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class KyFormCommands;

class KyDynamicHelpWatch {
public:
    static constexpr int TimerIntervalMs = 1000;

    explicit KyDynamicHelpWatch(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands);

    // Applies the setting: the item's visibility, the timer on or off (off empties the word).
    void CreateDynamicHelpTimer();
    // Shows the item exactly when the setting is on (when the item exists).
    void updateDynamicHelpVisibility();
    // The once-a-second scan.
    void DynamicHelpTimerTimer();
    // The item's caption and the status bar's description of the word.
    void updateDynamicHelpStuff();
    void DynamicHelpClick();
    void ViewMenusDynamicHelpClick();

    // The engine knows the word (KyDynamicHelpScan::Known over the editor's configuration).
    static bool engineKnows(int32_t query, const std::u16string& word);
    QTimer* timer() const { return dynamicHelpTimer.get(); }

    std::u16string dynamicHelpWord;
    int dynamicHelpKind = -1;
    std::u16string dynamicHelpLine;
    // The caret the timer examined last (its position and line); -1 before the first.
    long dynamicHelpCaret[2] = {-1, -1};

private:
    KyFormContext context;
    std::unique_ptr<QTimer> dynamicHelpTimer;
};
