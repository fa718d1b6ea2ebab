// The built-in and file-based visual styles (KyWindowHelpers.h, "visual styles").
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "KyQtText.h"

#include "KyWindowHelpers.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMimeDatabase>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>

namespace {

// The look of the whole application is switched here: a style number becomes a name, and the name
// leads to a built-in palette over Fusion, a style registered with Qt, or a style sheet file. Two
// properties of the application object hold the state, the name of the active style and that of
// the style at start-up. KyUpdateStyles writes the active name after a successful switch, and the
// getters read that property and the application palette. The file-type icon is a separate lookup
// that uses the current style only as its last resort.
const char* const ActiveStyleProperty = "kyActiveStyle";
const char* const SystemStyleProperty = "kySystemStyle";

QPalette builtInPalette(const QString& name)
{
    struct Colours {
        const char* window;
        const char* base;
        const char* alternate;
        const char* button;
        const char* text;
        const char* highlight;
        const char* link;
    };
    // These are the colours for "Windows10 Dark" and for a name not tested below; the other two
    // styles replace the whole set.
    Colours c{"#202020", "#191919", "#2B2B2B", "#2D2D2D", "#FFFFFF", "#0078D7", "#4CC2FF"};
    if (name == QLatin1String("Windows10 SlateGray"))
        c = {"#2F3B45", "#27313A", "#34414C", "#3A4752", "#E8EDF1", "#5F8FB4", "#8FC1E8"};
    else if (name == QLatin1String("Glow"))
        c = {"#1E1E2A", "#181822", "#24243A", "#2A2A3A", "#EDEAF7", "#9B4DFF", "#B689FF"};
    QPalette p;
    p.setColor(QPalette::Window, QColor(c.window));
    p.setColor(QPalette::WindowText, QColor(c.text));
    p.setColor(QPalette::Base, QColor(c.base));
    p.setColor(QPalette::AlternateBase, QColor(c.alternate));
    p.setColor(QPalette::ToolTipBase, QColor(c.alternate));
    p.setColor(QPalette::ToolTipText, QColor(c.text));
    p.setColor(QPalette::PlaceholderText, QColor("#9A9A9A"));
    p.setColor(QPalette::Text, QColor(c.text));
    p.setColor(QPalette::Button, QColor(c.button));
    p.setColor(QPalette::ButtonText, QColor(c.text));
    p.setColor(QPalette::BrightText, QColor("#FF5A5A"));
    p.setColor(QPalette::Highlight, QColor(c.highlight));
    p.setColor(QPalette::HighlightedText, QColor("#FFFFFF"));
    p.setColor(QPalette::Link, QColor(c.link));
    // A factor of 120 divides the brightness by 1.2, so 255 becomes about 212.
    p.setColor(QPalette::LinkVisited, QColor(c.link).darker(120));
    // setColor without a group sets the disabled group as well, so the grey has to come after the
    // calls above.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor("#7F7F7F"));
    return p;
}

// The names are compared exactly and must stay the same as those in KyUpdateStyles and
// builtInPalette.
bool isBuiltInStyle(const QString& name)
{
    return name == QLatin1String("Windows10 Dark") || name == QLatin1String("Windows10 SlateGray")
           || name == QLatin1String("Glow");
}

QString systemStyleName()
{
    // The style the application started with, remembered before the first switch.
    QVariant remembered = qApp->property(SystemStyleProperty);
    // An unset property is invalid, while a stored empty name is valid, so the style is looked up
    // only once.
    if (!remembered.isValid()) {
        remembered = QApplication::style() ? QApplication::style()->name() : QString();
        qApp->setProperty(SystemStyleProperty, remembered);
    }
    return remembered.toString();
}

}  // namespace

bool KyUpdateStyles(int style, const char16_t* stylesFolder)
{
    // Style 0 changes nothing and counts as success, even without an application.
    if (style == 0) return true;
    if (!qApp) return false;
    QString name;
    switch (style) {
    case 1: name = QStringLiteral("Windows10 Dark"); break;
    case 2: name = QStringLiteral("Windows10 SlateGray"); break;
    case 3: name = QStringLiteral("Glow"); break;
    default:
        // Negative numbers and those above 3 come here too and bring back the start-up style.
        name = systemStyleName();
        if (name.isEmpty()) name = QStringLiteral("Windows");
        break;
    }
    // Called for its side effect: the start-up style must be stored before setStyle replaces it,
    // otherwise a later return to it would find the new style.
    systemStyleName();

    QString sheet;
    // Qt treats style keys without regard to case, so the remembered name may differ in case from
    // the key.
    const bool registered = isBuiltInStyle(name) || QStyleFactory::keys().contains(name, Qt::CaseInsensitive);
    // A file that is absent or cannot be opened leaves the sheet empty, which ends in false below
    // with nothing changed.
    if (!registered && stylesFolder && *stylesFolder) {
        QString fileName = name;
        // "My Style" is read from "MyStyle.qss".
        fileName.remove(u' ');
        QFile file(toQ(stylesFolder) + u'/' + fileName + QStringLiteral(".qss"));
        if (file.open(QIODevice::ReadOnly)) sheet = QString::fromUtf8(file.readAll());
    }

    if (isBuiltInStyle(name)) {
        if (!QApplication::setStyle(QStringLiteral("Fusion"))) return false;
        // A sheet from an earlier file-based style would otherwise go on painting over the new
        // style and palette.
        qApp->setStyleSheet(QString());
        QApplication::setPalette(builtInPalette(name));
    } else if (registered) {
        QStyle* applied = QApplication::setStyle(name);
        if (!applied) return false;
        qApp->setStyleSheet(QString());
        // Replaces the colours a built-in style may have set before.
        QApplication::setPalette(applied->standardPalette());
    } else if (!sheet.isEmpty()) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        qApp->setStyleSheet(sheet);
    } else {
        return false;
    }
    // Reached only after a successful switch; the returns of false above keep the earlier name.
    qApp->setProperty(ActiveStyleProperty, name);
    return true;
}

std::u16string KyGetActiveStyleName()
{
    // Also empty before the first successful switch, and style 0 does not set it.
    return qApp ? toU16(qApp->property(ActiveStyleProperty).toString()) : std::u16string();
}

QColor KyGetSystemColor(QPalette::ColorRole role)
{
    // Making a style active sets the application palette, so it holds the style's colours.
    return qApp ? QApplication::palette().color(role) : QColor();
}

QIcon KyGetFileTypeIcon(const char16_t* pattern)
{
    if (!qApp) return QIcon();
    // By name only, like a lookup by file attributes: a pattern names no file on disk.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromUtf16(pattern ? pattern : u""),
                                                           QMimeDatabase::MatchExtension);
    // The lookup goes from the specific to the general: the theme's icon for the type, its icon
    // for the type's family, then the plain file icon of the style.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon;
}
