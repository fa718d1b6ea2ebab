// Keys typed into a view on real controls offscreen: the document and every view showing it hear
// each edit of the key as the control tells it (where, how long, the lines it added), the character
// typed is reported after that, and the controls listen as before once the key is done; a screen
// reader's offsets are UTF-16 offsets of the text, read from its line index.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <vector>

#include "../editor/GuiTestSupport.h"
#include "KyEditAccessible.h"
#include "KyEditDocument.h"
#include "KyEditView.h"

namespace {

using Sci = QsciScintillaBase;

struct Notice {
    std::string what;   // "insert", "delete" or "typed"
    long position = 0, length = 0, linesAdded = 0;
    bool operator==(const Notice&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Notice& n)
{
    return out << n.what << "@" << n.position << "+" << n.length << " lines " << n.linesAdded;
}

struct TwoViews {
    KyEditDocument doc;
    QWidget frame;
    KyEditView* typed = new KyEditView(&frame);
    KyEditView* other = new KyEditView(&frame);
    std::vector<Notice> heard;   // by the other view, and the typed character
    int changes = 0;             // the document's change listener
    TwoViews(const std::u16string& text)
    {
        auto* layout = new QVBoxLayout(&frame);
        layout->addWidget(typed);
        layout->addWidget(other);
        doc.setText(text);
        typed->showDocument(&doc);
        other->showDocument(&doc);
        frame.resize(400, 300);
        frame.show();
        QObject::connect(other, &Sci::SCN_MODIFIED,
                         [this](int position, int type, const char*, int length, int linesAdded, int, int, int, int, int) {
                             if (type & Sci::SC_MOD_INSERTTEXT) heard.push_back({"insert", position, length, linesAdded});
                             if (type & Sci::SC_MOD_DELETETEXT) heard.push_back({"delete", position, length, linesAdded});
                         });
        typed->afterCommand = [this](KyEditView&, EditorCommand command, char16_t ch) {
            // Whether the document had heard of the change by then.
            if (command == sedChar) heard.push_back({"typed " + std::string(1, static_cast<char>(ch)), changes > 0, 0, 0});
        };
        doc.onChanged = [this](KyEditDocument&) { ++changes; };
    }
};

TEST(EditTyping, EveryViewHearsEachEditOfAKeyAsTheControlTellsIt)
{
    const struct {
        const char* what;
        long anchor, caret;   // the selection before the key
        Qt::Key key;
        char text;
        std::u16string after;
        std::vector<Notice> heard;
    } cases[] = {
        {"a character", 2, 2, Qt::Key_X, 'x', u"abx\ncd\nef", {{"insert", 2, 1, 0}, {"typed x", 1, 0, 0}}},
        {"over a selection across a line end", 1, 4, Qt::Key_Y, 'y', u"ayd\nef",
         {{"delete", 1, 3, -1}, {"insert", 1, 1, 0}, {"typed y", 1, 0, 0}}},
        {"Delete at a line end", 2, 2, Qt::Key_Delete, 0, u"abcd\nef", {{"delete", 2, 1, -1}}},
        // Enter and Backspace are the view's own commands, whose edits are heard the same way.
        {"Enter", 2, 2, Qt::Key_Return, 0, u"ab\n\ncd\nef", {{"insert", 2, 1, 1}}},
        {"Backspace over a line end", 3, 3, Qt::Key_Backspace, 0, u"abcd\nef", {{"delete", 2, 1, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoViews views(u"ab\ncd\nef");
        const long maskBefore = views.typed->SendScintilla(Sci::SCI_GETMODEVENTMASK);
        const long otherMask = views.other->SendScintilla(Sci::SCI_GETMODEVENTMASK);
        views.typed->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(c.anchor), c.caret);
        views.typed->setFocus();
        if (c.text)
            QTest::keyClick(views.typed, c.text);
        else
            QTest::keyClick(views.typed, c.key);
        EXPECT_EQ(views.doc.text(), c.after);
        EXPECT_EQ(views.heard, c.heard) << "the typed character comes after the document's change";
        EXPECT_GE(views.changes, 1);
        EXPECT_EQ(views.doc.length(), static_cast<int64_t>(c.after.size()));
        EXPECT_EQ(views.typed->SendScintilla(Sci::SCI_GETMODEVENTMASK), maskBefore);
        EXPECT_EQ(views.other->SendScintilla(Sci::SCI_GETMODEVENTMASK), otherMask);
        // After the key, an edit made otherwise is heard from the control itself again.
        views.heard.clear();
        views.doc.insertText(0, u"\n");
        EXPECT_EQ(views.heard, (std::vector<Notice>{{"insert", 0, 1, 1}}));
    }
}

TEST(EditTyping, AScreenReaderReadsUtf16OffsetsFromTheLineIndex)
{
    // "é" two bytes, the face four bytes and two UTF-16 units.
    const std::u16string text = u"\u00E9a\n\U0001F600x\r\nz";
    TwoViews views(text);
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(views.typed);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(dynamic_cast<KyEditAccessible*>(control), nullptr) << "the control's own would walk the whole text";
    QAccessibleTextInterface* reader = control->textInterface();
    ASSERT_NE(reader, nullptr);
    const QString whole = QString::fromStdU16String(text);
    EXPECT_EQ(reader->characterCount(), whole.size());
    EXPECT_EQ(reader->text(0, reader->characterCount()), whole);
    const int x = static_cast<int>(whole.indexOf(u'x'));
    EXPECT_EQ(reader->text(x - 2, x + 1), QString::fromStdU16String(u"\U0001F600x"));
    reader->setCursorPosition(x);
    EXPECT_EQ(reader->cursorPosition(), x);
    EXPECT_EQ(views.typed->SendScintilla(Sci::SCI_GETCURRENTPOS), 8) << "the byte after the face";
    reader->setSelection(0, 1, x);
    int start = -1, end = -1;
    reader->selection(0, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, x);
    EXPECT_EQ(reader->selectionCount(), 1);
}

}  // namespace

QM_GUI_TEST_MAIN()
