// The editor's line and selection tools, from the editor popup's "Selection" submenu and the Edit
// menu's line commands: indent and unindent, change of case, removals, trims, sorting, URL encoding
// and decoding, Unicode normalisation, duplicate line, the delete commands and Shift+Enter; and
// invokeEditorLinesCommand, the line-by-line rewriter that the enclose commands share.
//
// The Selection tools act on the active pane's view and its selected text only: without a view or
// with an empty selection nothing happens and nothing is said (URL encode and decode say there is
// nothing to do). The line commands act on the focused control when it is an editor view. Each
// change is one undo step and its result goes to the status bar, green unless it failed. A
// read-only document is never handed to the control (which would refuse the change silently): the
// command says ReadOnlyRefusal in red with a beep instead. Nothing runs before the window is ready
// or while the program shuts down. User-interface thread only.
#pragma once

#include "KyEditTargets.h"

#include "KyEditView.h"
#include "KyFormContext.h"
#include "KyFormFeature.h"

class KyEditDocument;
class QAction;

// The comment a language writes: <!-- --> in markup, /* */ in a style sheet, // on each line of a
// script.
enum class KyCommentSyntax { Markup, Block, Line };

// The comment syntax at an offset of a document of a kind (fileinfoclass::Kind*): a style sheet's
// or a script's own, else, in a page, that of the style or script element the offset is in.
KyCommentSyntax KyCommentSyntaxAt(const KyEditDocument& document, int32_t kind, int64_t at);

class KyEditLineCommands : public KyFormFeature {
public:
    static constexpr const char16_t* ReadOnlyRefusal = ::ReadOnlyRefusal;

    explicit KyEditLineCommands(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;

    // Rewrites each selected line of the view (null: the active pane's) by KyRewriteLines: text is
    // the tag or the prefix (null: none), flags the KyLines* flags of KyLineTools.h. Reports the
    // affected lines: "n out of m lines affected." (" enclosed." for enclosing).
    void invokeEditorLinesCommand(KyEditView* view, const char16_t* text, unsigned int flags);

    // The handlers of the items that share no table of tools.
    void IndentBtnClick();
    void UnindentBtnClick();
    void EditorPopupWhitespaceAtLineEndsClick(QAction* sender);
    void EditDuplicateLineClick();
    // Ctrl+/: the selection (else the caret's line), its surrounding blanks left out, goes into a
    // comment of the language there (KyCommentSyntaxAt), or out of the one it is: "<!-- text -->"
    // and "text", "/* text */" and "text" turn into each other; in a script each line of the
    // selection gets "// " after its indentation, or loses its "//" when every line has one. One
    // undo step; the result stays selected.
    void EditToggleCommentClick();

private:
    // True when the window may run a command now.
    bool ready() const;
    // False, after the refusal in the status bar, when the view's document is read-only.
    bool writable(KyEditView* view);
    // A command of the editor control on the focused editor view.
    void lineCommand(EditorCommand command);
    // The Selection tools record themselves for Repeat Last (F4); the sorts and trims first of all.
    void recordRepeatLast(QAction* sender);
    void sortLines(QAction* sender, unsigned int flags);
    void toggleLineComments(KyEditView* view, KyEditDocument& document, int64_t start, int64_t end);

    KyFormContext context;
};
