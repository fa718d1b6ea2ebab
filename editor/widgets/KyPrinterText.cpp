/*
 * Writes a printer's settings as lines of text and restores them from such a text. Writing reads
 * the page layout and the printer's options and escapes the two free texts, so that a line break
 * stays the separator between settings. Reading splits the lines into a map of names and values,
 * converts and checks each value, and only then touches the printer. Both directions use the same
 * set of names, and reading demands each of them exactly once, so a setting added to one side must
 * be added to the other.
 */
#include "KyPrinterText.h"

#include <QMap>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QStringList>

#include <cmath>
#include <functional>
#include <optional>

namespace {

// Compared as a whole when reading; any change to it makes the texts stored so far unreadable.
const QString Header = QStringLiteral("QMVPrinterSettings 1");

// Works in one pass over the characters, so a backslash it has added is not escaped again. A name
// with a line break would otherwise split into two lines when read.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// Undoes escaped(). Reading in pairs keeps "\\n" apart from "\n": the first is a backslash
// followed by the letter n, the second a line break. An unknown pair gives no value.
std::optional<QString> unescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        // A single backslash at the end has no partner; escaped() does not write one.
        if (++i == text.size()) return std::nullopt;
        if (text[i] == u'\\')
            out += u'\\';
        else if (text[i] == u'n')
            out += u'\n';
        else if (text[i] == u'r')
            out += u'\r';
        else
            return std::nullopt;
    }
    return out;
}

// The bounds are inclusive. Text that is not a whole number, the empty text included, gives no
// value.
std::optional<int> integer(const QString& text, int lowest, int highest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest) return std::nullopt;
    return value;
}

std::optional<double> number(const QString& text, double lowest, double highest)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < lowest || value > highest) return std::nullopt;
    return value;
}

// Ten significant digits, without trailing zeros: 215.9 is written "215.9" and a third
// "0.3333333333".
QString numberText(double value)
{
    return QString::number(value, 'g', 10);
}

}  // namespace

QString KyPrinterSettingsToText(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF margins = layout.margins(QPageLayout::Inch);
    // The size of the paper itself, not turned by the orientation, which has its own line. It is
    // written for standard sizes too, because the reader wants every name present.
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    QStringList lines{Header};
    lines << QStringLiteral("printerName=") + escaped(printer.printerName())
          << QStringLiteral("outputFileName=") + escaped(printer.outputFileName())
          << QStringLiteral("pageSizeId=") + QString::number(static_cast<int>(layout.pageSize().id()))
          << QStringLiteral("pageWidthMM=") + numberText(size.width())
          << QStringLiteral("pageHeightMM=") + numberText(size.height())
          << QStringLiteral("orientation=") + QString::number(static_cast<int>(layout.orientation()))
          << QStringLiteral("marginLeftIn=") + numberText(margins.left())
          << QStringLiteral("marginTopIn=") + numberText(margins.top())
          << QStringLiteral("marginRightIn=") + numberText(margins.right())
          << QStringLiteral("marginBottomIn=") + numberText(margins.bottom())
          << QStringLiteral("copies=") + QString::number(printer.copyCount())
          << QStringLiteral("duplex=") + QString::number(static_cast<int>(printer.duplex()))
          << QStringLiteral("colorMode=") + QString::number(static_cast<int>(printer.colorMode()))
          << QStringLiteral("fullPage=") + QString::number(printer.fullPage() ? 1 : 0);
    return lines.join(u'\n');
}

// Works in two stages: first the whole text is split and checked, then the printer is set. No
// return of false may come after the first setter, or a bad text would leave the printer half
// changed.
bool KyPrinterSettingsFromText(QPrinter& printer, const QString& text)
{
    const QStringList lines = text.split(u'\n');
    if (lines.isEmpty() || lines.first() != Header) return false;
    QMap<QString, QString> values;
    static const QStringList known{
        QStringLiteral("printerName"), QStringLiteral("outputFileName"), QStringLiteral("pageSizeId"),
        QStringLiteral("pageWidthMM"), QStringLiteral("pageHeightMM"), QStringLiteral("orientation"),
        QStringLiteral("marginLeftIn"), QStringLiteral("marginTopIn"), QStringLiteral("marginRightIn"),
        QStringLiteral("marginBottomIn"), QStringLiteral("copies"), QStringLiteral("duplex"),
        QStringLiteral("colorMode"), QStringLiteral("fullPage")};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Empty lines are passed over, so a line break at the end of the text does no harm.
        if (lines[i].isEmpty()) continue;
        const qsizetype equals = lines[i].indexOf(u'=');
        // Rejects a line without "=" and one with nothing before it. The first "=" divides, so a
        // value may hold more of them: "printerName=a=b" gives "a=b".
        if (equals <= 0) return false;
        const QString name = lines[i].left(equals);
        if (!known.contains(name) || values.contains(name)) return false;
        values.insert(name, lines[i].mid(equals + 1));
    }
    // Unknown and repeated names are already rejected, so equal counts mean that every known name
    // is there. The lookups below can rely on it.
    if (values.size() != known.size()) return false;

    const std::optional<QString> printerName = unescaped(values[QStringLiteral("printerName")]);
    const std::optional<QString> outputFile = unescaped(values[QStringLiteral("outputFileName")]);
    const std::optional<int> sizeId = integer(values[QStringLiteral("pageSizeId")], 0, QPageSize::LastPageSize);
    const std::optional<double> width = number(values[QStringLiteral("pageWidthMM")], 1, 10000);
    const std::optional<double> height = number(values[QStringLiteral("pageHeightMM")], 1, 10000);
    // The ranges here and below are those of Qt's enumerations: portrait or landscape, four duplex
    // modes, and grayscale or color. They keep the casts further down within named values.
    const std::optional<int> orientation = integer(values[QStringLiteral("orientation")], 0, 1);
    const std::optional<double> left = number(values[QStringLiteral("marginLeftIn")], 0, 100);
    const std::optional<double> top = number(values[QStringLiteral("marginTopIn")], 0, 100);
    const std::optional<double> right = number(values[QStringLiteral("marginRightIn")], 0, 100);
    const std::optional<double> bottom = number(values[QStringLiteral("marginBottomIn")], 0, 100);
    const std::optional<int> copies = integer(values[QStringLiteral("copies")], 1, 9999);
    const std::optional<int> duplex = integer(values[QStringLiteral("duplex")], 0, 3);
    const std::optional<int> colorMode = integer(values[QStringLiteral("colorMode")], 0, 1);
    const std::optional<int> fullPage = integer(values[QStringLiteral("fullPage")], 0, 1);
    if (!printerName || !outputFile || !sizeId || !width || !height || !orientation || !left || !top || !right
        || !bottom || !copies || !duplex || !colorMode || !fullPage)
        return false;

    printer.setPrinterName(*printerName);
    printer.setOutputFileName(*outputFile);
    const auto id = static_cast<QPageSize::PageSizeId>(*sizeId);
    // Width and height count only for a custom size; a standard one is rebuilt from its id alone.
    printer.setPageSize(id == QPageSize::Custom ? QPageSize(QSizeF(*width, *height), QPageSize::Millimeter)
                                                : QPageSize(id));
    printer.setPageOrientation(static_cast<QPageLayout::Orientation>(*orientation));
    printer.setFullPage(*fullPage != 0);
    // Set after page size, orientation and full-page mode, because the margins Qt accepts depend
    // on all three.
    printer.setPageMargins(QMarginsF(*left, *top, *right, *bottom), QPageLayout::Inch);
    printer.setCopyCount(*copies);
    printer.setDuplex(static_cast<QPrinter::DuplexMode>(*duplex));
    printer.setColorMode(static_cast<QPrinter::ColorMode>(*colorMode));
    return true;
}
