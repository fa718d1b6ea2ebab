// The main window's caption: "<document>[**][ [READ-ONLY]] - Quillmark Orvane 2022[ (out-of-date)]".
//
// getCaptionEx(state) is a pure function of a small record that KyCaptionStateFor fills from a tab
// control and the document a caller asks about:
//   - while the program shuts down the caption is "[shutting down]";
//   - a document that is given but not the one the tab control shows leaves the caption as it is
//     (no result), so that saving a background document does not rename the window;
//   - the document part is its full path, address or "[Untitled]" (fileinfoclass::getFilename with
//     0x200), "**" when modified, " [READ-ONLY]" when read-only; without a document only the product
//     name shows;
//   - " (out-of-date)" follows while the program is out of date (interface Flags6 0x4) and fewer than
//     two five-minute ticks have passed since the start.
// The frame gives the result to the window and the application (its display name) as their title.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QTabBar;
class fileinfoclass;

struct KyCaptionState {
    bool shuttingDown = false;
    bool givenNotShown = false;    // a document was asked about and the tab control shows another
    bool hasDocument = false;
    std::u16string name;           // the document's name as the caption shows it
    bool hasEditDocument = false;
    bool modified = false;
    bool readOnly = false;
    int64_t fiveMinuteTicks = 0;
    uint32_t flags6 = 0;           // the interface settings' Flags6
};

inline constexpr const char16_t* KyProductCaption = u"Quillmark Orvane 2022";
inline constexpr const char16_t* KyShuttingDownCaption = u"[shutting down]";

// The caption, or none when it is to stay as it is.
std::optional<std::u16string> getCaptionEx(const KyCaptionState& state);

// The record for a tab control (null: none, which is reported as an internal error and gives the
// product name alone) and the document asked about (null: whichever it shows). Flags6 comes from
// the program's interface settings (0 without a program).
KyCaptionState KyCaptionStateFor(const QTabBar* tabControl, const fileinfoclass* document, int64_t fiveMinuteTicks,
                                 bool shuttingDown);

// True when the program object is gone, is exiting or the application is terminating.
bool KyFormIsShuttingDown();
