// Text the Tags menu inserts that is not markup, and the Selection submenu's rewrites for HTML:
// - Tags > Insert Time/Date: the date, the time or both in one of eight forms (four of the engine's
//   configured pictures, four fixed), the submenu's captions showing what each item would insert
//   now, and the engine's options page of those pictures; Tags > Insert Color: the colour dialog's
//   choice as "#rrggbb";
// - Selection > Enclose Lines in li, p or an element the user names (Shift repeats the last one
//   without asking), End Lines in br, through the line tools' rewriter;
// - Selection > Change <>& to Entities, Change (Non-ASCII) to References, Change References to
//   Chars: the selected text of the active pane, replaced as one undo step, with the counts in the
//   status bar.
// The texts come from editor/KyInsertTexts.h. User-interface thread only.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"
#include "KyInsertTexts.h"

#include <cstdint>
#include <string>

class QAction;
class QMenu;

class KyInsertConvertFeature : public KyFormFeature {
public:
    // Flag of insertText: the text keeps its case whatever the upper-case option says.
    static constexpr unsigned int InsertKeepCase = 0x2;
    explicit KyInsertConvertFeature(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;

    // The handlers.
    void insertDateTime(QAction* sender, KyDateTimeForm form);
    void TagsInsertTimeDateSubmenuPopup();
    void TagsDateTimeSetFormatClick();
    void TagsColorClick(QAction* sender);
    void EditorPopupEncloseInCustomElementClick(QAction* sender);
    void enclose(QAction* sender, const char16_t* element);
    void EditorPopupEndInBRClick();
    // The three conversions of the selected text (Change <>& to Entities, the two reference
    // commands by their sender, Change References to Chars).
    void convertSelection(QAction* sender, KyLineToolResult (*conversion)(StrStore&));
    void ConvertToReferencesClick(QAction* sender);

    // The text an item of the Insert Time/Date submenu inserts now.
    static std::u16string dateTimeText(KyDateTimeForm form);

private:
    bool ready() const { return !context.frame.shuttingDown(); }
    // Inserts text at the caret of the focused editor view, replacing a selection, as one undo step.
    void insertText(const std::u16string& text, unsigned int flags);
    // Records the command for Repeat Last.
    void recordRepeatLast(QAction* sender);

    KyFormContext context;
    std::u16string lastEncloseElement;   // the element last entered for Enclose in a Custom Element
    int32_t lastColor = 0;               // the colour chosen last (0x00BBGGRR); the dialog opens with it
};
