// Window placement without windows.
#include "KyWindowPlacement.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "IntStoreW.h"
#include "StrStoreEx.h"

namespace {

// Clamps before the cast, because converting a double outside the range of int is undefined in
// C++. A scaled size of 3000000000.0 therefore becomes INT_MAX.
int truncated(double value)
{
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);   // toward zero
}

// A failed parse gives an empty vector, so callers see an invalid text and an empty one alike.
std::vector<int> valuesOf(const StrStoreEx& text)
{
    IntStoreW list;
    std::vector<int> values;
    if (text.setIntStoreFromString(list) < 0) return values;
    values.assign(list.values, list.values + list.count);
    return values;
}

}  // namespace

namespace KyDPI {

int scaleFrom96(int value, int dpi)
{
    if (dpi <= 0 || dpi == NormalDPI) return value;
    // 101 at 144 DPI is 101 * 1.5 = 151.5, which gives 151.
    return truncated(value * (dpi / 96.0));
}

int scaleTo96(int value, int dpi)
{
    if (dpi <= 0 || dpi == NormalDPI) return value;
    // Both directions truncate, so a round trip can lose a pixel: 151 at 144 DPI gives 100.67 and
    // so 100, although scaleFrom96 had made the 151 from 101.
    return truncated(value * (96.0 / dpi));
}

}  // namespace KyDPI

namespace KyStuff {

bool readFormPlacement(const StrStoreEx& text, KyFormPlacement& placement)
{
    // Reset first, so that a failed read leaves the defaults and the count, not the values of an
    // earlier placement.
    placement = KyFormPlacement();
    const std::vector<int> values = valuesOf(text);
    placement.count = static_cast<int>(values.size());
    if (values.size() < 4) return false;
    placement.left = values[0];
    placement.top = values[1];
    placement.width = values[2];
    placement.height = values[3];
    if (values.size() > 4) placement.state = values[4];
    if (values.size() > 5) placement.dpi = values[5];
    return true;
}

bool computeFormStuff(StrStoreEx& text, const KyFormGeometry& form, unsigned int flags)
{
    std::vector<int> values = valuesOf(text);
    // A short or invalid text is filled up with -1. Values after the sixth are kept and written
    // back unchanged.
    if (values.size() < 6) values.resize(6, -1);
    const int sizeOnly = (flags & 0x4) ? KyFormPlacement::StateSizeOnly : 0;
    int state = KyFormPlacement::StateSizesAt96 | sizeOnly;
    switch (form.show) {
    case KyFormGeometry::Show::Normal:
        // With 0x1 the left and top read from the text stay, or -1 when it held none.
        if (!(flags & 0x1)) {
            values[0] = form.left;
            values[1] = form.top;
        }
        // Only sizes are converted; positions are stored in the units they come in. A width of
        // 1600 at 192 DPI is stored as 800.
        values[2] = KyDPI::scaleTo96(form.width, form.dpi);
        values[3] = KyDPI::scaleTo96(form.height, form.dpi);
        break;
    // The restored rectangle is stored instead of the maximised one, so the window has a size and
    // place to return to. Flag 0x1 has no effect here.
    case KyFormGeometry::Show::Maximized:
        values[0] = form.normal.left;
        values[1] = form.normal.top;
        values[2] = KyDPI::scaleTo96(form.normal.width(), form.dpi);
        values[3] = KyDPI::scaleTo96(form.normal.height(), form.dpi);
        state |= KyFormPlacement::StateMaximized;
        break;
    // The first four values stay as read from the text. Only state and DPI are renewed, and the
    // state loses an earlier maximised bit.
    case KyFormGeometry::Show::Minimized:
        // A minimised window's rectangle says nothing about where it belongs.
        break;
    }
    values[4] = state;
    values[5] = form.dpi;
    IntStoreW list;
    for (const int value : values) list.push_back(value);
    return text.setString(list);
}

bool KyCheckFormBounds(int& left, int& top, int width, int height, const KyRect& desktop)
{
    // The whole window on the desktop, where it fits.
    bool moved = false;
    if (top < desktop.top) {
        top = desktop.top;
        moved = true;
    } else if (top + height > desktop.bottom) {
        top = desktop.bottom - height;
        moved = true;
    }
    if (left < desktop.left) {
        left = desktop.left;
        moved = true;
    } else if (left + width > desktop.right) {
        // On a desktop from 0 to 1920, a window 800 wide at left 1500 would end at 2300, so left
        // becomes 1120.
        left = desktop.right - width;
        moved = true;
    }
    // A window taller or wider than the desktop keeps its caption on it.
    if (top < desktop.top) top = desktop.top;
    // With a width of 2500 on a desktop from 0 to 1920, the step above turns left 0 into -580, and
    // this line brings it back to 0. The result is still true.
    if (left < desktop.left) left = desktop.left;
    return moved;
}

bool KyFitFormSize(int& width, int& height, int frameWidth, int frameHeight, const KyRect& desktop)
{
    bool cut = false;
    // A desktop without a width cuts nothing. On one 1920 wide, a window of 1918 with a frame of
    // 16 needs 1934 and is cut to 1904; a frame wider than the desktop leaves 0, never a negative
    // size.
    if (desktop.width() > 0 && width + frameWidth > desktop.width()) {
        width = std::max(desktop.width() - frameWidth, 0);
        cut = true;
    }
    if (desktop.height() > 0 && height + frameHeight > desktop.height()) {
        height = std::max(desktop.height() - frameHeight, 0);
        cut = true;
    }
    return cut;
}

KyFormBounds resolveFormBounds(const KyRect& current, const int* left, const int* top, const int* width,
                               const int* height, unsigned int flags, int dpi, const KyRect& desktop,
                               int frameWidth, int frameHeight)
{
    KyFormBounds bounds;
    bounds.left = current.left;
    bounds.top = current.top;
    bounds.width = current.width();
    bounds.height = current.height();
    // The -1 that readFormPlacement leaves for a missing size counts as not given. Left and top
    // have no such test: there a negative number is a real coordinate.
    if (width && *width >= 0) bounds.width = (flags & 0x2) ? KyDPI::scaleFrom96(*width, dpi) : *width;
    if (height && *height >= 0) bounds.height = (flags & 0x2) ? KyDPI::scaleFrom96(*height, dpi) : *height;
    // A size kept from a larger screen is cut to this one, frame included: else the bottom (the
    // status bar) or the right edge would stay off the screen wherever the window goes.
    KyFitFormSize(bounds.width, bounds.height, std::max(frameWidth, 0), std::max(frameHeight, 0), desktop);
    // The size is settled before this point because the position check below depends on it. A
    // caller that gets setPosition false finds the current position in left and top.
    if (flags & 0x4) return bounds;
    if (left) bounds.left = *left;
    if (top) bounds.top = *top;
    KyCheckFormBounds(bounds.left, bounds.top, bounds.width + std::max(frameWidth, 0),
                      bounds.height + std::max(frameHeight, 0), desktop);
    bounds.setPosition = true;
    return bounds;
}

}  // namespace KyStuff
