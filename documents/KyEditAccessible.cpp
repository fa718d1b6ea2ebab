// The edit controls' accessibility over the text's UTF-16 line index.
#include "KyEditAccessible.h"

#include "KyQsci.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <string>

namespace {

using Qsb = QsciScintillaBase;
// The same index kind that KyEditDocument's constructor allocates; with any other, the tests for
// it below would fail and each offset would be counted from the text's start.
constexpr long LineIndexUtf16 = QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16;

QAccessibleInterface* editFactory(const QString& className, QObject* object)
{
    // The most derived class name the edit controls have; the control's own factory answers for
    // its base class, which is asked after this one.
    if (className != QLatin1String("QsciScintilla")) return nullptr;
    auto* control = qobject_cast<QsciScintillaBase*>(object);
    return control ? new KyEditAccessible(control) : nullptr;
}

}  // namespace

KyEditAccessible::KyEditAccessible(QsciScintillaBase* control) : QAccessibleWidget(control, QAccessible::EditableText) {}

// The text interface is a second base class, so its pointer differs from this object's own:
// without the cast the caller would read the wrong part of the object through the void pointer.
void* KyEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QsciScintillaBase* KyEditAccessible::control() const
{
    return static_cast<QsciScintillaBase*>(widget());
}

long KyEditAccessible::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return control()->SendScintilla(message, wParam, lParam);
}

// Takes the units before the position's line from the index and counts only within that line. If a
// line starts at byte 10 and offset 8, the position 13 after "éa" (three bytes, two units) gives 8
// + 2 = 10.
int KyEditAccessible::offsetOf(long position) const
{
    const long line = send(Qsb::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long start = send(Qsb::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    // Without the index (a text that did not ask for one) the count goes from the text's start.
    const long before = (send(Qsb::SCI_GETLINECHARACTERINDEX) & LineIndexUtf16)
                            ? send(Qsb::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), LineIndexUtf16)
                            : send(Qsb::SCI_COUNTCODEUNITS, 0, start);
    return static_cast<int>(before + send(Qsb::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), position));
}

// The inverse of offsetOf: offset 10 finds the line that starts at offset 8 and byte 10, then
// walks 10 - 8 = 2 units on from there, over "éa", to byte 13.
long KyEditAccessible::positionOf(int offset) const
{
    if (!(send(Qsb::SCI_GETLINECHARACTERINDEX) & LineIndexUtf16))
        return send(Qsb::SCI_POSITIONRELATIVECODEUNITS, 0, offset);
    // The message takes an unsigned index: unclamped, -1 would turn into a huge one instead of
    // finding the first line.
    const long line = send(Qsb::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(std::max(offset, 0)), LineIndexUtf16);
    const long start = send(Qsb::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long before = send(Qsb::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), LineIndexUtf16);
    return send(Qsb::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(start), offset - before);
}

void KyEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0) return;
    *startOffset = offsetOf(send(Qsb::SCI_GETSELECTIONSTART));
    *endOffset = offsetOf(send(Qsb::SCI_GETSELECTIONEND));
}

int KyEditAccessible::selectionCount() const
{
    return send(Qsb::SCI_GETSELECTIONEMPTY) ? 0 : 1;
}

// There is one selection at most, so adding one replaces what is selected.
void KyEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

// Collapses the selection onto the caret, which therefore stays where it is.
void KyEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0) send(Qsb::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(send(Qsb::SCI_GETCURRENTPOS)));
}

// The first position becomes the anchor and the second the caret, so the caret ends up at
// endOffset.
void KyEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0) send(Qsb::SCI_SETSEL, static_cast<unsigned long>(positionOf(startOffset)), positionOf(endOffset));
}

int KyEditAccessible::cursorPosition() const
{
    return offsetOf(send(Qsb::SCI_GETCURRENTPOS));
}

void KyEditAccessible::setCursorPosition(int position)
{
    send(Qsb::SCI_GOTOPOS, static_cast<unsigned long>(positionOf(position)));
}

// Both base classes declare a text(); overriding the two here keeps calls by that name from being
// ambiguous.
QString KyEditAccessible::text(QAccessible::Text t) const
{
    return QAccessibleWidget::text(t);
}

QString KyEditAccessible::text(int startOffset, int endOffset) const
{
    const long start = positionOf(startOffset);
    // An end before the start gives an empty range rather than a negative size.
    const long end = std::max(start, positionOf(endOffset));
    // One byte more than the range, for the terminating zero the control writes after it.
    std::string bytes(static_cast<size_t>(end - start) + 1, '\0');
    control()->SendScintilla(Qsb::SCI_GETTEXTRANGE, start, end, bytes.data());
    // The explicit length keeps zero bytes that are part of the text.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(end - start));
}

// The offset of the text's end is its length in UTF-16 units, so a character outside the basic
// plane counts as two.
int KyEditAccessible::characterCount() const
{
    return offsetOf(send(Qsb::SCI_GETLENGTH));
}

QRect KyEditAccessible::characterRect(int offset) const
{
    const long position = positionOf(offset);
    const long after = send(Qsb::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
    const int x = static_cast<int>(send(Qsb::SCI_POINTXFROMPOSITION, 0, position));
    const int y = static_cast<int>(send(Qsb::SCI_POINTYFROMPOSITION, 0, position));
    const int right = static_cast<int>(send(Qsb::SCI_POINTXFROMPOSITION, 0, after));
    const long line = send(Qsb::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const int height = static_cast<int>(send(Qsb::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    // After a line's last character the next position is on another line, often further left: with
    // x 200 and right 40 the width becomes 1, not -160.
    QRect rect(x, y, std::max(right - x, 1), height);
    // The control gives points relative to its viewport, while accessibility works in screen
    // coordinates.
    rect.moveTo(control()->viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int KyEditAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = control()->viewport()->mapFromGlobal(point);
    // Unlike the plain lookup, this one answers -1 for a point away from any text, which is passed
    // on as no offset.
    const long position = send(Qsb::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(local.x()), local.y());
    return position >= 0 ? offsetOf(position) : -1;
}

void KyEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The second position is the one kept in view when the range does not fit, hence the start
    // goes last.
    send(Qsb::SCI_SCROLLRANGE, static_cast<unsigned long>(positionOf(endIndex)), positionOf(startIndex));
}

QString KyEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

void KyInstallEditAccessibility()
{
    // Each new KyEditDocument calls this, so later calls must do nothing; a plain flag is enough
    // on the one thread.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(editFactory);
}

void KyReportEditCursor(QsciScintillaBase* control)
{
    // With no accessibility client the caret's offset is not even worked out, which keeps ordinary
    // typing free of the cost.
    if (!control || !QAccessible::isActive()) return;
    // The interface can be null or of another class; the cast gives null for both, and nothing is
    // reported.
    auto* edit = dynamic_cast<KyEditAccessible*>(QAccessible::queryAccessibleInterface(control));
    if (!edit) return;
    QAccessibleTextCursorEvent event(control, edit->cursorPosition());
    QAccessible::updateAccessibility(&event);
}
