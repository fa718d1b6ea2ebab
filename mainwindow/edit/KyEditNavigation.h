// KyEditNavigation: the Edit and Search menus' navigation commands on the active pane: Go to
// Line/Char with its dialog (TGoToLineForm), the ten numbered bookmarks (KyBookmarks.h), the Fold
// submenu, and Find Matching Tag, which finds the partner of the tag, bracket or quote at the caret
// of the focused pane (KyMatchTag.h) and highlights both.
//
// Files: KyEditNavigation.cpp registration, go to line and bookmarks; KyEditNavigationFold.cpp the
// fold commands; KyEditNavigationMatch.cpp Find Matching Tag.
//
// Every command does nothing while the program shuts down, before the window is ready, or without
// a pane (or document) to work on; its failures are status-bar texts or messages, and the caret
// then stays where it was. User-interface thread only.
#pragma once

#include "KyFormContext.h"

#include <cstdint>
#include <memory>
#include <string_view>

class KyEditDocument;
class KyEditView;
class KyFormCommands;
class QMenu;
struct KyTagMatch;

class KyEditNavigation : public std::enable_shared_from_this<KyEditNavigation> {
public:
    explicit KyEditNavigation(KyFormContext context) : context(context) {}

    // Binds the commands' handlers, which hold the object (it must be owned by a shared_ptr).
    void registerCommands(KyFormCommands& commands);

    void EditGoToLineClick();

    // Bookmark n (0 .. 9) of the active pane's document: toggling moves it to the caret.
    void EditorPopupToggleBookmarkClick2(int n);
    void EditorPopupGotoBookmarkClick2(int n);
    // Checks (toggle menu) or enables (go-to menu) the items of the bookmarks that exist.
    void EditToggleBookmarkPopup(QMenu* menu);
    void EditGotoBookmarkPopup(QMenu* menu);

    // The fold commands; FoldHere* name the four items of EditFoldFoldTopsHereClick.
    void EditFoldFoldAllTopFoldsClick();
    void EditFoldUnfoldAllTopFoldsClick();
    void EditFoldFoldAllClick();
    void EditFoldUnfoldAllClick();
    void EditFoldFoldCurrentTopClick();
    static constexpr unsigned int FoldHereTopsOnly = 0x1;
    static constexpr unsigned int FoldHereUnfold = 0x2;
    void EditFoldFoldTopsHereClick(unsigned int how);

    void SearchFindMatchingTagClick();

    // The target of the dialog's two fields in a document of lineCount() > 0 lines with the caret
    // on caretLine: offset -1 when there is none; the problem to report after moving.
    struct GoToTarget {
        enum class Problem { None, InvalidLine, InvalidCharacter };
        int64_t offset = -1;
        Problem problem = Problem::None;
    };
    static GoToTarget goToTarget(const KyEditDocument& document, std::u16string_view lineField,
                                 std::u16string_view charField, int64_t caretLine);
    // A field's number: optional blanks around an optional sign and decimal digits; false for
    // anything else or a number beyond 64 bits.
    static bool parseNumber(std::u16string_view text, int64_t& value);

private:
    // The active pane's view when the window is ready and it shows a document, else null.
    KyEditView* activeView() const;
    // Folds (or unfolds) the folds among lines first .. last: each top fold, with topsOnly false
    // also every fold inside it.
    static void foldRange(KyEditView* view, int64_t first, int64_t last, bool contract, bool topsOnly);
    void SearchFind_MatchingTagAux(KyEditView* view, const KyTagMatch& match);

    KyFormContext context;
};

// Makes the navigation commands and binds them (they live as long as their bindings).
void registerEditNavigation(KyFormCommands& commands, KyFormContext context);
