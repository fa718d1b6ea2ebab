// The DPI of controls and of the screen, and scaling by it (KyWindowHelpers.h, "DPI").
#include "KyWindowHelpers.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace KyDPI {

int getDPI(const QWidget* control)
{
    return control ? control->logicalDpiX() : NormalDPI;
}

bool isAbnormalDPI(const QWidget* control)
{
    return getDPI(control) != NormalDPI;
}

bool isHigherThanNormalDPI(const QWidget* control)
{
    return getDPI(control) > NormalDPI;
}

bool shouldUseHighDPIIcons(const QWidget* control)
{
    return getDPI(control) > 144;
}

int scale(const QWidget* control, int value)
{
    return control ? scaleFrom96(value, getDPI(control)) : value;
}

int scale_normalize(const QWidget* control, int value)
{
    return control ? scaleTo96(value, getDPI(control)) : value;
}

int getDPI_Screen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchX())) : NormalDPI;
}

int scale_Screen(int value)
{
    return scaleFrom96(value, getDPI_Screen());
}

int getDPI_PrimaryMonitor()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchX())) : -1;
}

QScreen* getMonitor_Primary()
{
    return QGuiApplication::primaryScreen();
}

int scale_normalize_font_size(const QFont* font)
{
    if (!font) return 0;
    // The height in 96-DPI pixels, as the font would be given to the form library.
    const int height = font->pixelSize() > 0 ? font->pixelSize()
                                             : static_cast<int>(std::lround(font->pointSizeF() * 96.0 / 72.0));
    return height * 72 / 96;
}

}  // namespace KyDPI
