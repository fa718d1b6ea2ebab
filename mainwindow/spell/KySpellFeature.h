// KySpellFeature: spell checking in the main window: live spelling of both editor panes, the
// interactive check of the current document, of the selected text and of every document of a pane,
// and the spelling options. It owns the program's spell checker (KySpellChecker, installed for the
// engine's callbacks while the feature lives) and the live spelling (KyLiveSpelling).
//
// Live spelling runs while the checker's live-spelling option is on and the panes are registered;
// the panes are registered while the window's Live Spelling option (interface Flags3 0x80) is on.
// Operations that must not be disturbed pause it (setLiveSpelling_false); the idle pass resumes it.
#pragma once

#include <memory>
#include <string>

#include "KyFormContext.h"
#include "KyFormFeature.h"

class KyEditView;
class KyLiveSpelling;
class KySpellChecker;
class QWidget;
class QAction;
class QWidget;

class KySpellFeature : public KyFormFeature {
public:
    // ---- flags of KySpellCheckInForm ----
    static constexpr unsigned int CheckDocument = 0x1;
    static constexpr unsigned int CheckAllDocuments = 0x2;
    static constexpr unsigned int CheckNoEndMessage = 0x4;
    static constexpr unsigned int CheckSelection = 0x8;
    // ---- reasons of KySpellCheckAux2 ----
    static constexpr int ReasonNoDocument = 0;
    static constexpr int ReasonEmpty = 1;
    static constexpr int ReasonReadOnly = 2;

    explicit KySpellFeature(KyFormContext context);
    ~KySpellFeature() override;
    void registerCommands(KyFormCommands& commands) override;

    KySpellChecker& checker() { return *spellChecker; }
    KyLiveSpelling& liveSpelling() { return *live; }

    // Switches the checker's live spelling on or off (nothing when it already is), registering the
    // panes while the window's option is on.
    void setLiveSpelling(bool on);
    // Pauses live spelling until the idle pass resumes it.
    void setLiveSpelling_false();
    // Registers both panes with live spelling while the window's option is on, else unregisters them.
    void updateAddictControls();
    // The idle pass's turn: resumes paused live spelling once the caret is off the last line.
    void resumeLiveSpellingWhenIdle();

    // The interactive check (flags above); its work part answers 0 done, -3 no tab control, -1 no
    // tab record.
    void KySpellCheckInForm(QAction* sender, unsigned int flags);
    int KySpellCheckInFormWork(QAction* sender, unsigned int flags);
    // The view to check, and whether it can be checked (reason: ReasonEmpty, ReasonReadOnly ...).
    KyEditView* KySpellCheckAux() const;
    bool KySpellCheckAux2(KyEditView* view, unsigned int flags, int& reason) const;
    // Whether the last interactive check was cancelled.
    bool lastCheckCancelled() const { return cancelled; }

    // ---- handlers ----
    void ToolsSpellCheckClick(QAction* sender);
    void ToolsSpellCheckAllClick(QAction* sender);
    void EditorPopupSpellCheckClick(QAction* sender);
    void OptionsLiveSpellClick(QAction* sender);
    void OptionsSpellCheckerClick(QAction* sender);

    // The spelling options dialog (the checker's setup), owned by the window or by the dialog that
    // runSpellingOptions was given.
    void showOptionsDialog();
    // The spelling options (the engine's when one is bound, else the checker's own dialog) over
    // owner (null: the main window), starting from the live-spelling choice given; the choice the
    // options end with becomes the window's Live Spelling option and is answered.
    bool runSpellingOptions(QWidget* owner, bool liveSpelling);
    // The window's Live Spelling option and the checker's follow on: stored, checked in the menu,
    // the panes registered or not.
    void setLiveSpellingOption(bool on);

private:
    // Checks the words of the view's document between the offsets; counts what it did.
    void checkRange(KyEditView* view, int64_t from, int64_t to);
    void showEndMessage();

    KyFormContext context;
    std::unique_ptr<KySpellChecker> spellChecker;
    std::unique_ptr<KyLiveSpelling> live;
    bool cancelled = false;
    QWidget* optionsOwner = nullptr;   // while runSpellingOptions runs
    int64_t wordsChecked = 0;
    int64_t wordsChanged = 0;
};
