// KyEditDocument: the edit document, one text that any number of edit views (KyEditView) show.
//
// The text lives in a QsciDocument. Text operations go through a hidden QsciScintilla, so that a
// document needs no visible view: until the document is first shown, one of four hidden controls
// shared by all documents attaches to it when it works on it (a control costs far more to make
// than a small document's text); from then on a hidden control of the document's own hears the
// edits made in its views. The document keeps what the views share: the text with its undo
// history and save point, read-only state, markers, the code page
// and preamble (byte-order mark) it was read with, the scheme names, word separators and parse
// limit, and a Tag that points back to its owner (the document record).
//
// Offsets, lines and columns count UTF-16 code units, as the rest of the system does, although the
// control holds UTF-8: they are converted through the control's UTF-16 line index, never by
// scanning the text. Lines follow the form of a string list: an empty document has no lines, and a
// final line end does not start another line. Line ends are kept as they were read.
//
// Markers: two sets (set 0 the message marks, set 1 the line styles) of named or numbered markers
// (a validation's marks are numbered, so that placing thousands makes no names). A marker maps to one
// marker handle of the control and a data value; the control moves the marker with its line. The
// message marks of one line share one handle (a validation puts several messages on a line, and
// each handle the control makes costs it thousands of instructions); marks on one line move
// together anyway, and a shared handle goes when the last marker on it goes. A
// line style (data 1 to 3) is a marker number of its own (lineStyleMarker), so that a line's style
// is read from the line alone and each view paints it as a background, and an indicator of its own
// over the line's text (lineStyleIndicator), which each view paints as the style's text colour.
// The control paints the highest marker and indicator of a line last, so error lines get the
// highest numbers: an error line stays one whatever else ends up on it. FlashMarker and
// FlashIndicator are the focus-line flash, which only the flashing view defines as visible.
//
// User-interface thread only. The views attached to a document are detached when it goes.
#pragma once

#include <QByteArray>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "KyQsci.h"

#include "KyCodePage.h"

class KyEditView;
class KySchemeSet;
class QsciScintilla;

class KyEditDocument {
public:
    // Marker numbers of the control used by the two named sets.
    static constexpr int MarkerSetMessages = 0;
    static constexpr int MarkerSetLineStyles = 1;
    static constexpr int DefaultParseLimit = 2000;
    static constexpr int MessageMarker = 20;
    static constexpr int LineStyleMarker = 21;   // the lowest of the three line-style markers
    static constexpr int FlashMarker = 24;
    static constexpr int LineStyleIndicator = 9;   // the lowest of the three line-style indicators
    static constexpr int FlashIndicator = 12;
    // The marker and the indicator of a line style 1 (error), 2 (warning) or 3 (message line).
    static constexpr int lineStyleMarker(int style) { return LineStyleMarker + 3 - style; }
    static constexpr int lineStyleIndicator(int style) { return LineStyleIndicator + 3 - style; }

    KyEditDocument();
    ~KyEditDocument();
    KyEditDocument(const KyEditDocument&) = delete;
    KyEditDocument& operator=(const KyEditDocument&) = delete;

    // The text's handle, for a view about to show it: from then on the document hears the views'
    // edits through a hidden control of its own.
    const QsciDocument& document() const;
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    // A message whose argument is text (or other bytes).
    long sendBytes(unsigned int message, uintptr_t wParam, const char* bytes) const;

    // ---- text ----
    int64_t lineCount() const;
    // The line's text without its line end; empty outside 0 .. lineCount() - 1.
    std::u16string line(int64_t index) const;
    // Start offset and length (without the line end) of a line; -1 start outside the lines.
    int64_t lineStart(int64_t index) const;
    int64_t lineLength(int64_t index) const;
    // The line that holds an offset (an offset at or past the end: the last line).
    int64_t lineFromOffset(int64_t offset) const;
    // Characters (UTF-16 code units) of the whole text.
    int64_t length() const;
    std::u16string text() const;
    std::u16string textRange(int64_t start, int64_t end) const;
    // The control's UTF-8 bytes: valid until the next change.
    const char* utf8(size_t& size) const;

    // Offsets and the control's byte positions.
    int64_t positionFromOffset(int64_t offset) const;
    int64_t offsetFromPosition(int64_t position) const;

    // Replaces the whole text (UTF-8 bytes); the undo history is cleared and the text is saved.
    void setUtf8(const char* data, size_t size);
    void setText(const std::u16string& text);
    // setText, unless the document holds this very text unmodified: then its undo history goes and
    // its views go back to its start, as after setText, and nothing else changes (no repaint). true
    // when the text was set.
    bool replaceText(const std::u16string& text);
    void clear();
    // Appends a line: a line end ("\r\n", or the text's first one) goes before it when the text does
    // not end with one.
    void appendLine(const std::u16string& text);
    void insertText(int64_t offset, const std::u16string& text);
    void deleteRange(int64_t offset, int64_t count);

    // Compound edits nest; the outermost end closes one undo step.
    void beginCompound();
    void endCompound();
    // Begin/end update: changes between them notify the change listener once, at the end.
    void beginUpdate();
    void endUpdate();
    // Many edits in a row (Replace All): between these two (they nest) no control showing the text
    // hears of each edit, since each would cost every one of them time that grows with the text
    // (the control's accessibility counts the characters up to the edit; each control marks every
    // line layout it keeps as stale, and it keeps one per line). The outermost end tells
    // the document and each view once, as a change of the whole text (the views' listeners, live
    // spelling among them, look at every line again). Markers and selections move as ever.
    void beginQuietEdits();
    void endQuietEdits();
    // The edits of one key typed into a view: between these no control hears of them from the
    // text (the control's accessibility would count the characters up to each edit, in every
    // control showing the text: a walk over the whole text per key and control); at the end the
    // document and each view hear each edit, where and how long it was and the lines it added,
    // as the control would have told them. They nest; inside quiet edits they do nothing.
    void beginKeyEdits();
    void endKeyEdits();

    // ---- state ----
    bool isModified() const;
    // false sets the save point; true marks the text modified until the next save point.
    void setModified(bool modified);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    bool canUndo() const;
    bool canRedo() const;

    // Called after each change of the text (once per update); whoever owns the document sets it.
    std::function<void(KyEditDocument&)> onChanged;
    // Called when the modified state changes.
    std::function<void(KyEditDocument&, bool modified)> onModifiedChanged;

    // ---- markers ----
    // Adds (or moves) the named marker of a set to a line with a data value; false for a bad line.
    // Numbered marker n (from 0) is the one named "mark<n>" in set 0 and "line<n>" in set 1 (written
    // without leading zeros): the numbered calls reach it without making the name.
    bool setMarker(int set, const std::u16string& name, int64_t line, int data);
    bool setMarker(int set, int number, int64_t line, int data);
    bool hasMarker(int set, const std::u16string& name) const;
    // The marker's current line, -1 when it does not exist.
    int64_t markerLine(int set, const std::u16string& name) const;
    int64_t markerLine(int set, int number) const;
    // The lines that hold a message mark, in order: one walk over the text, where markerLine walks
    // it for each mark.
    std::vector<int64_t> messageMarkLines() const;
    int markerData(int set, const std::u16string& name) const;
    int markerData(int set, int number) const;
    void deleteMarker(int set, const std::u16string& name);
    void deleteMarker(int set, int number);
    void clearMarkers(int set);
    // Takes every message mark off as clearMarkers does, but keeps their handles in the control
    // (message marks are invisible): a mark set next on one of their lines takes its handle again
    // instead of making one, as long as the text has not changed. Marks set before a change of the
    // text are simply cleared. dropRetiredMarks deletes the handles no mark took; clearMarkers
    // deletes them too. A validation marks mostly the lines of the one before, and each handle made
    // or deleted is a notification to every control.
    void retireMessageMarks();
    void dropRetiredMarks();
    // The same for line styles, whose markers stay painted meanwhile: a style set next on one of
    // their lines, of the same style and numbered by its line, takes its marker again (styles not
    // all on the lines they are numbered by are simply cleared). The outermost
    // endLineStyles deletes the rest before it colours the lines; dropRetiredLineStyles deletes them
    // and their colours outside one; clearMarkers deletes them too.
    void retireLineStyles();
    void dropRetiredLineStyles();
    size_t markerCount(int set) const;
    // Set 0: the data value of the last marker on a line; set 1: the line's style (the most severe,
    // 1 before 2 before 3). 0 when none.
    int lineMarkerData(int set, int64_t line) const;
    // Sets (value 1) or clears (0) an indicator over a line's text, its line end left out.
    void fillLineIndicator(int indicator, int64_t line, int value);
    // Line styles set between these two (they nest) get their indicators at the outermost end, in
    // one fill per run of adjacent lines of one style: a validation styles thousands of lines.
    void beginLineStyles();
    void endLineStyles();
    // Between these two (they nest), the first change of a mark or of a line's colour stops the
    // document's views repainting until the end: thousands of changes then cost one repaint of
    // each view, and none costs none.
    void holdViews();
    void releaseViews();

    // ---- settings the views show ----
    void setSchemes(const std::u16string& colorScheme, const std::u16string& syntaxScheme);
    const std::u16string& colorScheme() const { return activeColorScheme; }
    const std::u16string& syntaxScheme() const { return activeSyntaxScheme; }
    std::shared_ptr<const KySchemeSet> schemes;   // shared with the master document
    std::u16string separators;
    int maxLineLengthToParse = DefaultParseLimit;

    codepage_t codePage = 0;   // the code page the text was read in (0: ANSI)
    bool preamble = false;     // a byte-order mark was read / is written
    void* Tag = nullptr;       // the owner (the document record); not owned

    // Views showing the document (kept by KyEditView).
    void attachView(KyEditView* view);
    void detachView(KyEditView* view);
    const std::vector<KyEditView*>& views() const { return shownIn; }

private:
    struct Marker {
        int handle;
        int data;
        uint32_t order;   // when it was set: the last of the marks sharing a line's handle wins
    };
    // A marker's name (name set) or number (name null).
    struct MarkerKey {
        const std::u16string* name;
        int64_t number;
    };
    static MarkerKey keyOf(int set, const std::u16string& name);
    // Message marks below DenseMarkers (a result's marks: 0, 1, 2 ...) sit in a table by number.
    static constexpr int64_t DenseMarkers = 1 << 16;
    static bool isDense(int set, const MarkerKey& key);
    Marker* findMarker(int set, const MarkerKey& key);
    const Marker* findMarker(int set, const MarkerKey& key) const;
    // The marker of a key, made (handle -1, made true) when it does not exist.
    Marker& makeMarker(int set, const MarkerKey& key, bool& made);
    void eraseMarker(int set, const MarkerKey& key);
    bool setMarker(int set, const MarkerKey& key, int64_t line, int data);
    int64_t markerLine(int set, const MarkerKey& key) const;
    int markerData(int set, const MarkerKey& key) const;
    void deleteMarker(int set, const MarkerKey& key);
    int64_t handleLine(int handle) const;
    void releaseMarkerHandle(int set, int handle);
    // The document's own hidden control, once the document has been shown (see the destructor for
    // the order in which it and the handle go).
    std::unique_ptr<QsciScintilla> editor;
    QsciDocument doc;
    // What the shared control heard while it worked on this document: handled once its message
    // returns, so that no listener runs while the text notifies its controls.
    bool sharedTextChanged = false;
    bool sharedSavePointChanged = false;
    // Off every control (a shared one took another text, and it has none of its own): its modified
    // and read-only state as the control left them.
    bool parked = false;
    bool parkedModified = false;
    bool parkedReadOnly = false;
    std::unordered_map<std::u16string, Marker> markers[2];  // the names that are not numbers
    std::unordered_map<int64_t, Marker> numbered[2];        // numbers beyond the dense table (line styles: the line)
    std::vector<Marker> denseMessages;                      // handle -1: none
    size_t denseCount = 0;
    std::unordered_map<int, int> messageHandleUsers;     // a message handle: the names on it
    std::unordered_map<int64_t, int> messageLineHandles;  // line: its message handle, until the text changes
    std::unordered_map<int64_t, int> retiredLineHandles;  // line: a retired handle, until the text changes
    std::vector<int> retiredHandles;                      // retired handles whose line is not known
    std::unordered_map<int64_t, Marker> retiredStyles;    // line: a retired line style, until the text changes
    std::vector<int> retiredStyleHandles;                 // retired line styles whose line is not known
    bool styleNumbersAreLines = true;   // every line style is numbered by the line it is on
    void deleteRetiredStyles();
    uint32_t markerOrder = 0;
    std::vector<KyEditView*> shownIn;
    std::u16string activeColorScheme;
    std::u16string activeSyntaxScheme;
    bool forcedModified = false;
    bool lastModified = false;
    int compoundDepth = 0;
    int updateDepth = 0;
    int quietDepth = 0;
    int64_t quietLines = 0;   // the control's line count when the quiet edits began
    // The controls silenced by beginQuietEdits, with the event masks and layout caches they had.
    struct Silenced {
        QPointer<QsciScintilla> control;
        long mask;
        long layoutCache;
        long wrap;   // a wrapping control lays out every line it edits again: off meanwhile
    };
    std::vector<Silenced> silenced;
    // The edits of the key under way (beginKeyEdits), as the text announced them before each.
    struct KeyEdit {
        int type;         // the control's after-edit notice: insertion or deletion, and how made
        long position;
        long length;
        long linesBefore;
    };
    std::vector<KeyEdit> keyEdits;
    std::vector<Silenced> keySilenced;
    QMetaObject::Connection keyRecorder;
    int keyDepth = 0;
    int lineStyleDepth = 0;
    // The runs of coloured lines the last endLineStyles filled, while the text and the colours
    // are still those.
    struct StyleRun {
        long start, stop;
        int style;
        bool operator==(const StyleRun&) const = default;
    };
    std::vector<StyleRun> styleRuns;
    bool styleRunsKnown = false;
    int viewHoldDepth = 0;
    bool viewsHeld = false;
    std::vector<QPointer<KyEditView>> heldViews;
    void holdViewsNow();
    // send for a message that changes marks or colours: held views stop repainting first.
    long change(unsigned int message, unsigned long wParam = 0, long lParam = 0);
    bool changedInUpdate = false;
    int64_t cachedLength = -1;

    void changed();
    void modifiedMaybeChanged();
    // The control the document's messages go to: its own, or the shared one attached to it.
    QsciScintilla& worker() const;
    void makeOwnControl();
    void afterShared() const;
    friend class KySharedEditHost;
};
