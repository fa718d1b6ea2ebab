// KyTagsFeature: the Tags menu, Repeat Last (F4), the inserters and the automatic end tags.
//
// Tags commands insert their start and end texts through KyInsertHTMLTextEx (XHTML documents get
// their self-closing forms and no upper case) and are recorded for Repeat Last. Inserter items
// (their toolbars made by the InserterClass records through the host this feature installs) insert
// their texts, run their programs with an argument vector (never a shell), open or reload their
// inserter's file or close its toolbar. The hooks of the two editor views turn Tab on a selection
// into the configured indent, type end tags as the options ask and mark the document as changed
// since its validation. Nothing runs while the program shuts down; commands wait for the window to
// be ready. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "KyEditView.h"
#include "KyFormContext.h"
#include "KyFormFeature.h"
#include "KyInserterPlaceholders.h"
#include "PointerArrayManagerT.h"
#include "etcclass.h"

class InserterClass;
class QAction;
class QIcon;
class QObject;
class QString;
class QToolBar;
class ticlass;

class KyTagsFeature : public KyFormFeature {
public:
    static constexpr const char16_t* NothingToRepeat =
        u"The repeat last text insertion command is not currently available.";
    static constexpr const char16_t* RepeatTip =
        u"Did you know? You could have used F4.\n\nUse F4 to repeat the last text insertion, text selection, or text "
        u"sort command.";

    // What Repeat Last runs again; the item is not owned.
    struct RepeatLastClass {
        static constexpr int KindNone = -1;
        static constexpr int KindInserterItem = 0;
        static constexpr int KindCommand = 1;
        int kind = KindNone;
        QObject* item = nullptr;
    };

    explicit KyTagsFeature(KyFormContext context);
    ~KyTagsFeature() override;
    void registerCommands(KyFormCommands& commands) override;

    // ---- tag insertion ----
    // KyInsertHTMLTextEx, then sender recorded for Repeat Last.
    void KyInsertHTMLText(QObject* sender, const char16_t* start, const char16_t* end, unsigned int flags);
    // Records sender as the last command (not the editor views themselves).
    void recordRepeatLast(QObject* sender);
    // The hidden item of Shift+F4: the command runs again as if Shift were held.
    static constexpr const char16_t* ShiftRepeatItem = u"SpTBXItem10";
    void TagsRepeatLastClick(QAction* sender = nullptr);
    const RepeatLastClass& repeatLast() const { return repeat; }

    // ---- inserters ----
    // Flags of TagInserterFunction, handled in this order.
    static constexpr unsigned int InserterEditFile = 0x1;
    static constexpr unsigned int InserterReload = 0x2;
    static constexpr unsigned int InserterClose = 0x10;
    void TagInserterFunction(int32_t type, unsigned int flags);
    void InserterMenuItemClick(QAction* item);
    void InserterSelectItem(QAction* item, bool selecting);
    void InserterOnClose(QToolBar* toolbar);
    // The sources of the placeholders for an item (the current document, the focused selection).
    KyPlaceholderSource placeholderSource(const ticlass* item);
    void InserterMenuItemClick_ShellExecute(const ticlass* item);

    // ---- end tags ----
    static constexpr unsigned int EndTagAfterSlash = 0x1;  // "</" was just typed: only the name and ">"
    void TagsInsertAutoEndTagClickWork(QObject* sender, unsigned int flags);
    void LMDEdit1BeforeCommand(KyEditView& view, EditorCommand& command, char16_t& arg, bool& allow);
    void LMDEdit1AfterCommand(KyEditView& view, EditorCommand command, char16_t arg);
    const PointerArrayManagerT<etcclass>& endTagList() const { return endTags; }

private:
    bool ready() const;
    void focusEditor();
    void offerRepeatTip();
    void registerTagCommands(KyFormCommands& commands);
    void registerInserterCommands(KyFormCommands& commands);
    void installToolbarHost(KyFormCommands& commands);
    // A toolbar of the inserters' row under that name, hidden (KyInserterToolbars.cpp).
    QToolBar* makeInserterToolbar(const QString& name);
    void insertItem(QAction* action, ticlass* item, InserterClass* inserter);
    void toggleInserters(uint32_t set, uint32_t clear, uint32_t toggle);
    void typeEndTag(KyEditView& view);
    void markDocumentChanged();

    KyFormContext context;
    RepeatLastClass repeat;
    bool inserterRowMade = false;
    bool toolbarInPlace = false;  // the toolbar just made took its inserter's stand-in
    bool repeatTipShown = false;  // offered once while the window lives (once per run)
    std::u16string typedChars;
    // The rest of an end tag the editor completed after "</": typed at its place, those characters
    // are typed over instead of in again ("</p>" stays "</p>" when the user types "p>" on).
    struct TypeOver {
        const KyEditDocument* document = nullptr;
        int64_t at = -1;       // the caret's offset after the completion, and after each typed-over character
        std::u16string rest;   // the completion's characters still to be typed over
    } typeOver;
    PointerArrayManagerT<etcclass> endTags{true};
};
