// The Batch Wizard's progress page: a read-only text view of progress lines, each with a style
// number that gives its colours (0 none; 2 black on yellow; 3 white on navy; any other positive
// style, the error lines' 1 among them, white on maroon).
//
// Lines arrive in batches (beginBatch/endBatch around them: one edit of the document, no undo
// history, one repaint); the history is bounded by trimHistory. User-interface thread only.
#pragma once

#include <QPlainTextEdit>

#include <string>

class KyBatchProgressView : public QPlainTextEdit {
public:
    static constexpr int StyleNone = 0;
    static constexpr int StyleError = 1;
    static constexpr int StyleYellow = 2;
    static constexpr int StyleNavy = 3;
    // Above TrimAbove lines the first TrimCount go (trimHistory).
    static constexpr int TrimAbove = 11000;
    static constexpr int TrimCount = 1000;

    explicit KyBatchProgressView(QWidget* parent = nullptr);

    // Appends a line; with replacePercent it replaces the last non-empty line instead when that
    // line contains "% complete" (any case). Returns the line number it went to.
    int addLine(const std::u16string& text, bool replacePercent);
    void setLineStyle(int line, int style);
    // 0 for a line without a style or outside the view.
    int lineStyle(int line) const;
    int lineCount() const;
    std::u16string lineText(int line) const;
    // Empties the view and forgets the styles.
    void clearLines();
    // Deletes the first TrimCount lines when more than TrimAbove are held; true when it did.
    bool trimHistory();
    void scrollToBottom();
    // Around many addLine calls: one edit of the document.
    void beginBatch();
    void endBatch();

private:
    QTextCursor batchCursor;
    bool inBatch = false;
};
