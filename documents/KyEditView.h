// KyEditView: the edit view, a QsciScintilla that shows one KyEditDocument (or none).
//
// Editing keys are named commands (EditorCommand). A key press that stands for a command, and
// every command a caller carries out through executeCommand, first goes to beforeCommand, which
// may change the command or its argument or forbid it; afterCommand hears of it once done. Typed
// characters are sedChar: the view reports them to afterCommand from the control's character-added
// notification; a caret moved by a movement key or the mouse is reported as sedMove.
//
// Cursor, selection and scrolling belong to the view; text, markers and undo to the document, so
// that two views of one document see each other's changes. Highlights are indicators of the
// control (HighlightIndicator); line styles and flashes are markers and indicators of the document
// that each view defines as visible or not (KyEditDocument). The lexer and colours follow the
// document's scheme names; the view's own look (the configured font and colours, set up by role in
// KyEditViewSetup.h) goes over them. Bookmarks 0 to 9 show their digit in the bookmark bar
// (KyEditMarkers.h). User-interface thread only.
#pragma once

#include "KyQsci.h"

#include <QColor>
#include <QFont>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class KyEditDocument;
class KySchemeSet;

// The editor commands of the views (keys and callers name them).
enum EditorCommand {
    sedNone,
    sedChar,                  // arg: the character
    sedStr,                   // the text of executeCommand's string argument
    sedNewLine,
    sedTab,
    sedBackspace,
    sedBackspaceOrUnindent,
    sedDelete,
    sedIndent,
    sedUnIndent,
    sedIndentToPrevIndent,    // indents the line to the next indentation of the lines above
    sedUnIndentToPrevIndent,  // unindents the line to the indentation of the block it stands in
    sedDeleteLine,
    sedDeleteToLineEnd,
    sedDeletePrevWord,
    sedDeleteWord,
    sedUndo,
    sedRedo,
    sedCopy,
    sedCut,
    sedPaste,
    sedSelectAll,
    sedMove,                  // the caret moved by a movement key or the mouse (reported only)
};

class KyEditView : public QsciScintilla {
public:
    static constexpr int HighlightIndicator = 8;

    explicit KyEditView(QWidget* parent = nullptr);
    ~KyEditView() override;

    // Shows a document (null: none); the view follows its schemes.
    void showDocument(KyEditDocument* document);
    KyEditDocument* editDocument() const { return shown; }

    // Carries out a command through the hooks; false when beforeCommand forbade it.
    bool executeCommand(EditorCommand command, char16_t arg = 0, const std::u16string& text = {});

    std::function<void(KyEditView& view, EditorCommand& command, char16_t& arg, bool& allow)> beforeCommand;
    std::function<void(KyEditView& view, EditorCommand command, char16_t arg)> afterCommand;

    // Cursor and selection in UTF-16 offsets of the document.
    int64_t cursorOffset() const;
    void setCursorOffsetRaw(int64_t offset);
    bool hasSelection() const;
    void selectionOffsets(int64_t& start, int64_t& end) const;
    void setSelectionOffsets(int64_t anchor, int64_t caret);
    std::u16string selectedText16() const;
    void addHighlightOffsets(int64_t offset, int64_t length);
    void clearHighlights();

    // The flash's background and text colour in this view (0x00BBGGRR); a colour of -1 hides the
    // flash marker and indicator (other views' flashes).
    void setFlashColor(int32_t color, int32_t textColor = 0x00FFFFFF);
    // Whether this view paints the document's line styles (background and text colour).
    bool showsLineStyles() const;
    // In the colours of a dark style or a light one.
    void setLineStylesShown(bool on, bool darkStyle = false);
    // The background or text colour (0x00BBGGRR) of line style 1 to 3; -1 for another style.
    static int32_t lineStyleColor(int style, bool text, bool darkStyle = false);
    // A colour as the settings and the line colours keep it (0x00BBGGRR).
    static QColor toQColor(int32_t color);
    // The line ends of a text that has none yet, as Editor Options > File Options chooses (LF
    // without a program record).
    static EolMode defaultEolMode();

    bool autoIndentOn = true;
    // Off: Enter takes the spaces and tabs off the end of the line it leaves.
    bool keepTrailingBlanks = true;
    int indentStep = 1;
    // Tab and Shift+Tab move the focus instead of editing (a read-only view among other controls).
    bool tabsAsInput = true;
    // Off: no lexer, the text in the look's colours (logs).
    bool highlighting = true;

    // The view's own look, over the document's schemes: the configured font and colours (invalid
    // colours and an unset font leave the schemes' and the control's own).
    struct Look {
        bool fontSet = false;
        QFont font;
        QColor text, background;       // the default text and paper
        QColor lineNumberText;
        QColor bookmarkBar, gutterBars;   // the bookmark bar; the line-number, fold and custom bars
        QColor caretLine;
        QColor searchBack, searchText;    // highlights
        QColor wrapRuler;
        QColor foldLines;
    };
    void setLook(const Look& look);
    const Look& viewLook() const { return look; }

    // Applies the document's colour and syntax schemes (the document calls it when they change).
    void applySchemes();
    // applySchemes, unless the view already shows this document with these schemes and separators:
    // a new lexer restyles the text.
    void refreshSchemes();

    // Restyling from `start` to the end (as a new lexer asks) only marks the styles from there
    // stale: the control styles the lines as it paints them, so a large document opens at once.
    // A range with an end is styled now.
    void recolor(int start = 0, int end = -1) override;

    // The wrap mode chosen for the view. The control wraps only while the view is shown and wider
    // than NarrowestWrap: a view laid out at no width (a hidden pane) would wrap every line a
    // character or two a row, in time that grows with the square of a line's length, and keep each
    // line's layout. Nor does it wrap a text above LargestWrapped bytes: wrapping lays out every
    // line of the text after it is shown (to count its rows), some seconds of a processor per ten
    // megabytes, where an unwrapped view lays out the lines it shows. Wrapping keeps the layouts
    // of the shown page only, not of every line.
    void setWrapMode(WrapMode mode) override;
    // The current-line band on or off as the user chose; the view takes it off by itself on a line
    // with a background of its own (paintEvent), and this choice is what it comes back to.
    void setCaretLineVisible(bool on) override;
    WrapMode wrapMode() const { return wantedWrap; }
    static constexpr int NarrowestWrap = 120;          // pixels of the text area
    static constexpr long LargestWrapped = 8L << 20;   // bytes of the shown text
    // Widths of short runs of text the control keeps (its position cache). A long line is measured
    // again whole at each edit on it; a minified page of megabytes holds some hundred thousand
    // distinct runs (ids, numbers), which a smaller cache pushes out of each other: measuring them
    // again is most of a key's time. A text of PositionCacheFromBytes or more gets room for
    // PositionCacheRuns (16 MB of memory as soon as it is set, 30 MB at most once filled) and, when
    // larger, for a run in 32 of its bytes, up to PositionCacheRunsMost (texts of 32 MB and more);
    // a smaller text PositionCacheRunsFew, so that an empty window's two views take no 32 MB.
    static constexpr unsigned long PositionCacheRunsFew = 4096;
    static constexpr unsigned long PositionCacheRuns = 262144;
    static constexpr unsigned long PositionCacheRunsMost = 1048576;
    static constexpr long PositionCacheFromBytes = 64L << 10;
    // Wrapping follows the text's size again (the document calls it when it replaces its text).
    void refreshWrap() { applyWrap(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool caretLineWanted = false;     // the user's choice (setCaretLineVisible)
    bool caretLineGivenWay = false;   // the band is off for a line with its own background
    KyEditDocument* shown = nullptr;
    // What applySchemes last applied; the set is held so that its address stays its own.
    struct Applied {
        const KyEditDocument* document = nullptr;
        std::shared_ptr<const KySchemeSet> schemes;
        std::u16string color;
        std::u16string syntax;
        std::u16string separators;
    } applied;
    Look look;
    void applyLook();
    bool charFromCommand = false;
    // A key the control handles itself is under way; the character it typed, reported after it.
    bool typing = false;
    std::optional<char16_t> typedChar;
    WrapMode wantedWrap = WrapNone;
    // Gives the control the chosen wrap mode, or none while the view is hidden or too narrow.
    void applyWrap();
    // The room for widths of runs the text's size asks for (it only grows).
    void fitPositionCache();
    // showDocument's work: the control takes the text, its line ends and the schemes.
    void showText(KyEditDocument* document);
    // The flash's background and text colour as last defined (-1 -1: hidden; -2: never defined).
    int32_t flashDefined[2] = {-2, -2};
    // The parse limit on the highlighter: an edit on a line longer than the document's
    // maxLineLengthToParse, which the highlighter had styled whole, is not parsed again (the
    // control's lexer would restyle the whole line from its start at every key). The new text
    // takes the style beside it; the rest of the line keeps its styles. beforeChange notes whether
    // the edited line was styled whole; keepLongLineStyled acts once the text has changed.
    bool lineWasStyled = false;
    void beforeChange(long position);
    void keepLongLineStyled(long position, long length, long linesAdded);
    void runCommand(EditorCommand command, char16_t arg, const std::u16string& text);
    void indentToPrevious();
    void unindentToPrevious();
    // The position's line and its indentation in columns.
    int lineIndentation(long line) const;
};
