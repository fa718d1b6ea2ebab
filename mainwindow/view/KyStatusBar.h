// KyStatusBar: the main window's status bar, HTMLStatusBar: three fixed panels and the message
// panel.
//
//   StatusBar_Location  70 pixels (scaled)  caret "line: column", both from 1
//   StatusBar_INS       40                  "INS" or "OVR"
//   StatusBar_CHANGED   90                  "CHANGED", "UNCHANGED", "READ ONLY" or empty
//   StatusBar_MainText  the rest            the message panel, rich text
//
// setStatusBarText(text, flags) is the one way messages reach the message panel (flags below). A
// coloured message holds back the plain ones (and clears) that follow it for 2 s; a red one is never
// held back, and a green or blue one replaces a held message that was not red. Texts are shown
// literally unless 0x20 asks for their markup to be removed; line feeds are flattened to one blank.
// Times come from the documents layer's clock (KyClockService), so tests move them.
//
// A message is painted at once, so that it shows during long work that does not return to the
// event loop, but at most once every PaintEveryMs of the clock: many messages in a row (a batch of
// documents opening) paint their latest one at that pace, and the rest wait for the event loop.
// While paints are held (a run of opens) the message panel keeps only the latest text, put on the
// label when the hold ends or flushHeldText asks (a coloured text is a rich-text document to lay
// out; a run of opens writes one per document). Otherwise the text is set at once. Save All paints
// its progress at the same pace. The counts line waits for the event loop: it ends work (a
// validation), and painting it at once would paint the window's freshly filled lists twice.
//
// The frame tells the bar what it needs through the hooks (each may stay empty: then there is no
// view, no document, nothing happens). A click is taken by the panel widget that was clicked, so
// the panels' real widths count at any DPI. User-interface thread only.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QStatusBar>

#include <cstdint>
#include <functional>

class KyEditView;
class QLabel;
class fileinfoclass;

class KyStatusBar : public QStatusBar {
public:
    // Message flags of setStatusBarText.
    static constexpr unsigned int Plain = 0;            // black, no sound
    static constexpr unsigned int Clear = 0x1;          // empty the message panel; the text is ignored
    static constexpr unsigned int Red = 0x2;            // an error: never held back; holds later messages
    static constexpr unsigned int Green = 0x4;          // success, counts; holds later messages
    static constexpr unsigned int Blue = 0x8;           // information; holds later messages
    static constexpr unsigned int Beep = 0x10;
    static constexpr unsigned int Markup = 0x20;        // remove the text's tags before showing it
    static constexpr unsigned int Notification = 0x40;  // an update notice: remembered in the settings
    static constexpr unsigned int NotificationBox = 0x80;   // with 0x40: a box, once per distinct text
    static constexpr unsigned int Caption = 0x100;      // the text also becomes the window caption
    static constexpr unsigned int Colours = Red | Green | Blue;

    // Flags of updateStatusBar.
    static constexpr unsigned int ShowChanged = 0x1;
    static constexpr unsigned int ShowUnchanged = 0x2;
    static constexpr unsigned int ShowFromArguments = 0x4;   // readOnly, else unchanged, else changed
    static constexpr unsigned int RefreshInsertMode = 0x8;
    static constexpr unsigned int RefreshCaret = 0x10;
    static constexpr unsigned int ShowReadOnly = 0x20;
    static constexpr unsigned int ChangedFromDocument = 0x40;
    static constexpr unsigned int EmptyChanged = 0x80;

    // How long a coloured message holds back others, and the fastest caret refresh.
    static constexpr int64_t HoldMs = 2000;
    static constexpr int64_t CaretRefreshMs = 500;
    // The fastest pace of painting messages at once (the window's tab rows paint with the bar).
    static constexpr int64_t PaintEveryMs = 100;
    // Days after which the same update notice opens its box again.
    static constexpr int64_t NotificationRepeatDays = 21;

    explicit KyStatusBar(QWidget* parent = nullptr);

    // See the head of this file. 2 when the message was held back (nothing shown), else 1.
    int setStatusBarText(const char16_t* text, unsigned int flags);
    // The three state panels (flags above). Nothing while the program is shutting down or before the
    // main window's first idle stage.
    void updateStatusBar(unsigned int flags, bool unchanged, bool readOnly);
    // The active document's result counts, green: "1 error, 0 warnings, 2 messages, 1 comment."; a
    // document without a result clears the panel. With the Links sheet active, linksSummary instead.
    // Painted by the event loop.
    void updateStatusBarText();
    // Refreshes the caret panel at most every 500 ms; a refresh asked sooner waits for
    // catchUpCaretLocation.
    void updateCaretLocation();
    // The caret refresh that was asked too soon, if any: the frame's idle calls it on every fifth
    // idle event.
    void catchUpCaretLocation();
    bool isCaretUpdatePending() const { return caretUpdatePending; }
    // While held, messages wait for the event loop instead of painting at once (a run of opens
    // paints nothing until it ends). Answers whether they were held.
    bool holdPaints(bool hold);
    // Puts the latest held message on its label (before a dialog shows the window during a hold).
    void flushHeldText();
    // A mouse button released over a panel: the left button on panel 1 toggles the active view's
    // overwrite mode, on panel 0 goes to a line (goToLine). Other buttons and panels do nothing.
    void HTMLStatusBarMouseUp(QWidget* panel, Qt::MouseButton button);

    // The panel's text as shown (the message panel's is its markup).
    QString panelText(int index) const;
    QLabel* panel(int index) const;
    // When the message panel was last written, or a message last held back (the clock's ms).
    int64_t lastStatusTextTick() const { return statusTextTick; }
    // When the caret panel was last refreshed (the clock's ms).
    int64_t lastCaretUpdateTick() const { return caretUpdateTick; }

    // ---- what the frame installs ----
    std::function<KyEditView*()> activeView;         // the active editor pane's view
    std::function<fileinfoclass*()> activeDocument;  // the active pane's document (reports a missing pane)
    std::function<void()> goToLine;
    std::function<void(fileinfoclass* document)> linksSummary;   // the Links sheet's summary
    // The caret is on the only line of its document (the frame pauses live spelling).
    std::function<void()> caretOnOnlyLine;
    // The window caption for 0x100 (empty hook: the bar's window takes the text).
    std::function<void(const QString& caption)> setCaption;
    std::function<void()> beep;   // empty hook: the desktop's beep

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What panel 2 shows (the tag cache): 1 read only, 2 changed, 4 unchanged, 0 empty.
    enum ChangedText { ChangedNone = 0, ChangedReadOnly = 1, ChangedChanged = 2, ChangedUnchanged = 4 };
    void setChangedPanel(int text);
    void setMainText(const std::u16string& text, unsigned int flags);
    void notify(const std::u16string& text, unsigned int& flags);
    void repaintNow();

    QLabel* panels[4];
    bool statusHeld = false;
    unsigned int lastStatusFlags = 0;
    int64_t statusHoldTick = 0;
    int64_t statusTextTick = 0;
    int64_t caretUpdateTick = 0;
    bool caretUpdatePending = false;
    int changedTag = -1;   // nothing written yet
    int64_t paintedAt = -1;  // the clock's time of the last message painted at once; -1 before the first
    bool paintLater = false; // the message being set waits for the event loop
    bool paintsHeld = false;
    QString heldText;            // the message panel's latest text while paints are held
    bool textHeld = false;
};
