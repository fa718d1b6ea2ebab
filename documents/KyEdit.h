// KyEdit: the one set of operations through which the editor reads and changes the text of an
// editor control, whatever control it is.
//
// A control is passed as a QObject; each dispatching operation finds out its kind in a fixed order:
// edit view (KyEditView) first, then edit document (KyEditDocument, wrapped in a KyEditDocumentRef
// object when passed as a QObject), then memo (QPlainTextEdit). An operation given a control it
// does not serve throws Exception whose whole message is its error number (KyErr::Edit*): these
// are programming errors. Null views and documents make the specific forms return without effect.
//
// Positions: an offset is a 0-based index in UTF-16 code units into the document's whole text; a
// line is 0-based; a column is the distance in code units from the line's first character.
// User-interface thread only; no state of its own.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class FileStore;
class KyEditDocument;
class KyEditView;
class QPlainTextEdit;
class fileinfoclass;

// A QObject that stands for an edit document in the dispatchers (documents are not QObjects).
class KyEditDocumentRef : public QObject {
public:
    explicit KyEditDocumentRef(KyEditDocument* document) : doc(document) {}
    KyEditDocument* doc;
};

namespace KyEdit {

struct Point {
    int64_t x = 0;   // column
    int64_t y = 0;   // line
};

// ---- dispatchers ----
void addLine(QObject* control, const char16_t* text);
void addLine(KyEditDocument* document, const std::u16string& text, unsigned int flags);
// flag 1: then the cursor goes to the start of the last line, scrolled into view.
void addLine(KyEditView* view, const std::u16string& text, unsigned int flags);
void beginUpdate(QObject* control);
void endUpdate(QObject* control);
bool canUndo(QObject* control);
bool canRedo(QObject* control);
void undo(QObject* control);
void redo(QObject* control);
// Views and memos; a line edit or an editable combo box's edit field too; other controls: nothing.
void copyToClipboard(QObject* control);
void cutToClipboard(QObject* control);
void pasteFromClipboard(QObject* control);
void selectAll(QObject* control);
std::u16string getLine(QObject* control, int64_t line);
std::u16string getSelection(QObject* control);
KyEditDocument* getSource(QObject* control);
bool isEmpty(QObject* control);
bool isReadOnly(QObject* control);
bool isTextSelected(QObject* control);
void reset(QObject* control);
// Replaces the text by the store's lines (documents: one compound edit; memos: SetScrollToTop).
constexpr unsigned int SetScrollToTop = 0x2;
void set(QObject* control, FileStore& store, unsigned int flags);

// ---- cursor ----
Point getCursorTPoint(QObject* control);
int64_t getCursorLineNumber(KyEditView* view);
int64_t getPLine(KyEditView* view);
// -1 without document or for a line outside 0 .. line count - 1.
int64_t getLineSegmentStart(KyEditDocument* document, int64_t line);
// True when offset is a cursor place (up to the end of its line's text); out gets the offset or
// its correction, the start of the next line.
bool isCursorOffsetGood(KyEditDocument* document, int64_t offset, int64_t& out);
// A line -1 is the cursor's line; a column beyond the line stops at its end; a line at or past the
// line count does nothing.
constexpr unsigned int CursorFlash = 0x1;
constexpr unsigned int CursorNoScroll = 0x2;
constexpr unsigned int CursorNoFocus = 0x4;
void setCursor(QObject* control, int64_t line, int64_t column, unsigned int flags);
// False for no view or document, a negative offset or one past the text.
constexpr unsigned int OffsetFlash = 0x1;
constexpr unsigned int OffsetCancelSelection = 0x2;
bool setCursorOffset(KyEditView* view, int64_t offset, unsigned int flags);
bool setTopLineScroll(KyEditView* view, int64_t line);
void scrollToBottom(QObject* control);
void scrollToTop(QObject* control);

// Inserts text at the cursor, carrying out backspace, tab and carriage return (a line feed after
// it is skipped) as the commands sedBackspaceOrUnindent, sedTab and sedNewLine. InsertSpaceFirst: a space
// first when the character before the cursor is not white space.
constexpr unsigned int InsertSpaceFirst = 0x80;
void insertText_Basic(KyEditView* view, const char16_t* text, unsigned int flags);

// The default font of memos and plain views: the first installed of "Consolas", "Noto Sans Mono",
// "Ubuntu Mono", "Noto Mono", "DejaVu Sans Mono"; else the system's fixed font.
std::u16string getDefaultFontName_Memo();
void initialize(QPlainTextEdit* memo);
// The style number of a line from the document's line-style markers; 0 when none.
int getLineStyle(KyEditDocument* document, int64_t line);

// ---- line stores and engine jobs ----
class setFileStoreFromEditArgsClass {
public:
    static constexpr unsigned int First25Lines = 0x1;
    static constexpr unsigned int SelectionOnly = 0x2;
    KyEditDocument* document = nullptr;
    KyEditView* view = nullptr;
    FileStore* target = nullptr;
    unsigned int flags = 0;
    int64_t leadingLines = 0;   // out
};
void setFileStoreFromEdit(setFileStoreFromEditArgsClass& args);

// Hands the document's lines (or, with JobSelection without JobWholeText and a view with a
// selection, the selection placed at its line and column) to an engine job: 5003 = 0, 5011 with a
// record, then one 8002 text per line, then 5014 = the leading blank lines when not 0. Engine results are not checked.
constexpr unsigned int JobSelection = 0x1;
constexpr unsigned int JobWholeText = 0x2;
void saveDocToJob(KyEditDocument* document, KyEditView* view, int64_t job, fileinfoclass* record,
                  unsigned int flags);
// Hands a text (UTF-8) to an engine job as its lines, one 8002 text per line, cut as
// saveDocToJob cuts a document's.
void saveTextToJob(std::string_view text, int64_t job);

// The flash-line list installs this; setCursorOffset with flag 1 calls it (view, document, offset).
extern std::function<void(KyEditView*, KyEditDocument*, int64_t)> flashLineHandler;

}  // namespace KyEdit
