// The edit controls' accessibility (text, caret, selection for a screen reader). The control's own
// counts the characters from the text's start at every caret move it reports, a walk over the
// whole text each time (0.17 s at 50 MB); this one reads the text's UTF-16 line index instead, so
// that what it does for a key does not grow with the text. User-interface thread only.
#pragma once

#include <QAccessibleWidget>

class QsciScintillaBase;

class KyEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit KyEditAccessible(QsciScintillaBase* control);

    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text t) const override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // The UTF-16 offset of a position of the text and back.
    int offsetOf(long position) const;
    long positionOf(int offset) const;

private:
    QsciScintillaBase* control() const;
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
};

// Makes every edit control's accessibility this one (once; after the control's own is installed).
void KyInstallEditAccessibility();
// Tells a screen reader, when one listens, where the control's caret is now.
void KyReportEditCursor(QsciScintillaBase* control);
