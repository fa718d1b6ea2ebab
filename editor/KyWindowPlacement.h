// Window placement without windows: DPI arithmetic, the stored form placement string and the
// bounds checks, so that the window helpers (widgets/KyWindowHelpers.h) only read and set
// geometry.
//
// A placement string is the integer-list text of StrStoreEx ("1," count "," then each value and
// ","). saveFormStuff writes six values: left, top, width and height (both brought back to 96 DPI),
// a state word and the DPI at saving (not read back). A text that does not start with "1," or
// whose values do not match their count is invalid as a whole; fewer than four values count as
// no placement.
#pragma once

class StrStoreEx;

namespace KyDPI {

constexpr int NormalDPI = 96;

// v * (dpi / 96.0), truncated toward zero; v itself at 96 DPI or without a DPI (0 or less).
int scaleFrom96(int value, int dpi);
// v * (96.0 / dpi), truncated toward zero; v itself at 96 DPI or without a DPI (0 or less).
int scaleTo96(int value, int dpi);

}  // namespace KyDPI

// A rectangle; right and bottom lie just outside it.
struct KyRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The values of a placement string.
struct KyFormPlacement {
    static constexpr int StateMaximized = 0x1;
    static constexpr int StateSizesAt96 = 0x2;   // always set by saveFormStuff
    static constexpr int StateSizeOnly = 0x4;    // position not to be restored

    int count = 0;   // values held; 0 for an empty or invalid text
    int left = -1, top = -1, width = -1, height = -1;
    int state = 0;   // 0 when the text has only four values
    int dpi = -1;
};

// A window as saveFormStuff sees it. Sizes are in the window's own pixels at its DPI.
struct KyFormGeometry {
    enum class Show { Normal, Maximized, Minimized };
    Show show = Show::Normal;
    int left = 0, top = 0, width = 0, height = 0;   // the window as it stands
    KyRect normal;                                  // its normal (restored) rectangle
    int dpi = KyDPI::NormalDPI;
};

// What setFormBounds does to a window.
struct KyFormBounds {
    bool setPosition = false;   // false: only width and height are set
    int left = 0, top = 0, width = 0, height = 0;
};

namespace KyStuff {

// The values of the text; false (with count 0 or below 4) when it holds no placement.
bool readFormPlacement(const StrStoreEx& text, KyFormPlacement& placement);

// Steps 2 to 6 of saveFormStuff: the values already in `text` updated from the window and written
// back. flags: 0x1 keeps the stored left and top of a normal window, 0x4 marks the position as
// not to be restored. True when written.
bool computeFormStuff(StrStoreEx& text, const KyFormGeometry& form, unsigned int flags);

// The bounds check against a desktop (the screen a window goes to): a window partly off it is moved
// onto it whole, top and left first; a window larger than the desktop is kept with its top-left
// corner on it. True when either was moved.
bool KyCheckFormBounds(int& left, int& top, int width, int height, const KyRect& desktop);

// A window's size cut to the desktop (frame included, a frame of the given extra width and height):
// true when it was cut.
bool KyFitFormSize(int& width, int& height, int frameWidth, int frameHeight, const KyRect& desktop);

// setFormBounds without the window: a null pointer or a negative width or height keeps the
// current value; BoundsScaleFrom96 scales the given width and height from 96 DPI to `dpi`;
// BoundsSizeOnly sets only width and height; otherwise the position is checked against the desktop,
// with the window's whole frame: the size plus frameWidth and frameHeight (title bar and borders,
// which the window manager adds to a window's width and height). A size larger than the desktop is
// cut to it (KyFitFormSize), also with BoundsSizeOnly.
constexpr unsigned int BoundsScaleFrom96 = 0x2;
constexpr unsigned int BoundsSizeOnly = 0x4;
KyFormBounds resolveFormBounds(const KyRect& current, const int* left, const int* top, const int* width,
                               const int* height, unsigned int flags, int dpi, const KyRect& desktop,
                               int frameWidth = 0, int frameHeight = 0);

}  // namespace KyStuff
