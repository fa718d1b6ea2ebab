// FlashLineClass: one focus-line flash, the line of an edit view shown in a highlight colour for a
// while after a jump; the static members work on the run-time state's owning list of flashes.
//
// A flash puts the document's flash marker on its line and the flash indicator over the line's
// text; only the flashing view paints them, as the entry's background and text colour
// (KyEditView::setFlashColor). The first paint (getEditWithScrollLine) starts its time: after the
// setting focusTime (ms, read on the documents' clock, KyClockService) or when its timer fires it is
// finished, and the next walk over the list drops it, marker and timer with it. A later flash at
// the same view and offset replaces an earlier one. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "PointerArrayManagerT.h"

class KyEditDocument;
class KyEditView;
class QTimer;

class FlashLineClass {
public:
    using List = PointerArrayManagerT<FlashLineClass>;
    static constexpr int32_t TextColor = 0x00FFFFFF;  // white text on the flash's colour

    FlashLineClass(KyEditView* view, int64_t offset, int32_t color);
    ~FlashLineClass();
    FlashLineClass(const FlashLineClass&) = delete;
    FlashLineClass& operator=(const FlashLineClass&) = delete;

    // Adds an entry (the list owns it), first removing every entry of the same view and offset.
    static void add(List* list, FlashLineClass* entry);
    static FlashLineClass* getEditWithOffset(List* list, const KyEditView* view, uint64_t offset);
    // The first unfinished entry of the view on that line (starting its time); finished entries met
    // on the way are removed.
    static FlashLineClass* getEditWithScrollLine(List* list, const KyEditView* view, int64_t line);
    // Removes every entry whose time is over (its line is painted normally again).
    static void dropFinished(List* list);
    static void deleteDocAll(List* list, const KyEditDocument* document);
    static void deleteEditAll(List* list, const KyEditView* view);
    // The owner of the flash lines (the main window's message navigation) installs its list: then
    // KyEdit::setCursorOffset's flash flag adds entries to it and installed() answers it (null: no
    // flashes). The owner installs null before its list goes.
    static void install(List* list);
    static List* installed();

    void startTimer();
    void onTimer();
    bool isFinished() const;

    std::unique_ptr<QTimer> timer;   // made on the first paint
    KyEditView* view;                // not owned
    KyEditDocument* doc;             // not owned: the document the view showed
    int32_t color;
    int32_t textColor = TextColor;
    int64_t offset;
    bool finished = false;
    bool repaint = true;
    int64_t paintedAt = -1;          // clock milliseconds of the first paint

private:
    int markerHandle = -1;
    int64_t line() const;
    // Takes the marker and the indicator off the line.
    void unmark();
    // Removes (and deletes) every entry of the view at that offset.
    static void removePlace(List* list, const KyEditView* view, int64_t offset);
    // Removes (and deletes) the finished entries before index; the index of the same element after.
    static size_t dropFinishedBefore(List* list, size_t index);
};
