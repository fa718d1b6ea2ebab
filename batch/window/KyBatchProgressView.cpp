// The Batch Wizard's progress page: lines with their styles and colours, the history bound.
#include "KyBatchProgressView.h"
#include "KyQtText.h"

#include <algorithm>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The style lives in the block's user state (-1, Qt's "none", counts as 0).
void applyColours(QTextCursor& cursor, int style)
{
    // Both formats start empty and replace what the block had, so style 0 also takes away the
    // colours an earlier style left.
    QTextBlockFormat block;
    QTextCharFormat chars;
    if (style > 0) {
        QColor background(128, 0, 0), text(Qt::white);
        if (style == KyBatchProgressView::StyleYellow) {
            background = QColor(255, 255, 0);
            text = Qt::black;
        } else if (style == KyBatchProgressView::StyleNavy) {
            background = QColor(0, 0, 128);
        }
        block.setBackground(background);
        chars.setForeground(text);
    }
    cursor.setBlockFormat(block);
    cursor.select(QTextCursor::BlockUnderCursor);
    cursor.setCharFormat(chars);
}

bool containsPercentComplete(const QString& text)
{
    return text.contains(QStringLiteral("% complete"), Qt::CaseInsensitive);
}

}  // namespace

KyBatchProgressView::KyBatchProgressView(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("LMDBatchProgressEdit"));
    document()->setObjectName(QStringLiteral("BatchProgressEditDocument"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

void KyBatchProgressView::beginBatch()
{
    // Calls are not counted: a second beginBatch before endBatch does nothing, and the first
    // endBatch closes the edit.
    if (inBatch) return;
    inBatch = true;
    // The cursor is a member because the edit block opened here stays open after the return and
    // endBatch has to close it.
    batchCursor = QTextCursor(document());
    batchCursor.beginEditBlock();
}

void KyBatchProgressView::endBatch()
{
    if (!inBatch) return;
    inBatch = false;
    batchCursor.endEditBlock();
}

int KyBatchProgressView::addLine(const std::u16string& text, bool replacePercent)
{
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    if (replacePercent) {
        // Walks back over empty lines to the last line with text and decides on that one alone.
        // With "50% complete" followed by two empty lines the percent line is replaced; with
        // "Done" after it the loop stops and the text is appended at the end.
        for (QTextBlock block = doc->lastBlock(); block.isValid(); block = block.previous()) {
            if (block.text().isEmpty()) continue;
            if (!containsPercentComplete(block.text())) break;
            // The selection leaves out the block's separator, so the line stays a line of its own
            // and the numbers of the lines after it do not change.
            cursor.setPosition(block.position());
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(toQ(text));
            // The replaced line may have been coloured since it was added; its replacement starts
            // plain, as an appended line does.
            block.setUserState(StyleNone);
            QTextCursor styled(block);
            applyColours(styled, StyleNone);
            return block.blockNumber();
        }
    }
    // The empty document holds one empty block: the first line goes into it.
    const bool empty = doc->isEmpty() && doc->blockCount() == 1;
    cursor.movePosition(QTextCursor::End);
    // Fresh formats keep the new line from inheriting the colours of the line above it.
    if (!empty) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(toQ(text));
    cursor.block().setUserState(StyleNone);
    return cursor.block().blockNumber();
}

void KyBatchProgressView::setLineStyle(int line, int style)
{
    QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid()) return;
    // -1 and 0 count as the same style, so clearing a line that has none costs no reformatting.
    if (std::max(block.userState(), 0) == std::max(style, 0)) return;
    block.setUserState(style);
    QTextCursor cursor(block);
    applyColours(cursor, style);
}

int KyBatchProgressView::lineStyle(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? std::max(block.userState(), 0) : 0;
}

int KyBatchProgressView::lineCount() const
{
    const QTextDocument* doc = document();
    return doc->isEmpty() && doc->blockCount() == 1 ? 0 : doc->blockCount();
}

std::u16string KyBatchProgressView::lineText(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid()) return {};
    const QString text = block.text();
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

void KyBatchProgressView::clearLines()
{
    document()->clear();
}

bool KyBatchProgressView::trimHistory()
{
    if (lineCount() <= TrimAbove) return false;
    const QTextBlock first = document()->findBlockByNumber(TrimCount);
    const int keptStyle = std::max(first.userState(), 0);
    QTextCursor cursor(document());
    cursor.setPosition(0);
    // The selection ends at the start of line TrimCount, so the separator before it goes too and
    // no empty line is left at the top.
    cursor.setPosition(first.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The line that is now the first keeps its own style, whatever the deleted first line had.
    QTextBlock top = document()->firstBlock();
    top.setUserState(keptStyle);
    QTextCursor styled(top);
    applyColours(styled, keptStyle);
    return true;
}

void KyBatchProgressView::scrollToBottom()
{
    if (QScrollBar* bar = verticalScrollBar()) bar->setValue(bar->maximum());
}
