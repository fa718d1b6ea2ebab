// One print of an editor view.
#include "KyEditMarkers.h"
#include "KyEditView.h"
#include "KyPrintTask.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageRanges>
#include <QPainter>

#include <algorithm>

namespace {

// A page range no text reaches: the counting pass formats every page and draws none.
constexpr int CountingPage = 1000000;
// The header's font size in points and the gap below it, in header lines.
constexpr int HeaderPointSize = 9;
constexpr double HeaderGapLines = 0.5;

// The view's print-related settings for the time of a print.
class PrintSettings {
public:
    PrintSettings(KyEditView* view, uint32_t options) : view(view)
    {
        numberWidth = view->marginWidth(KyEditMarkers::LineNumberMargin);
        whitespace = view->whitespaceVisibility();
        eol = view->eolVisibility();
        const bool numbers = (options & KyPrintTask::PrintLineNumbers) != 0;
        // The control prints the line-number margin when the view shows it.
        if (numbers && numberWidth <= 0)
            view->setMarginWidth(KyEditMarkers::LineNumberMargin, QStringLiteral("0") + QString::number(view->lines()));
        else if (!numbers)
            view->setMarginWidth(KyEditMarkers::LineNumberMargin, 0);
        const bool special = (options & KyPrintTask::PrintSpecialChars) != 0;
        view->setWhitespaceVisibility(special ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
        view->setEolVisibility(special);
    }
    ~PrintSettings()
    {
        view->setMarginWidth(KyEditMarkers::LineNumberMargin, numberWidth);
        view->setWhitespaceVisibility(whitespace);
        view->setEolVisibility(eol);
    }
    PrintSettings(const PrintSettings&) = delete;
    PrintSettings& operator=(const PrintSettings&) = delete;

private:
    KyEditView* view;
    int numberWidth = 0;
    QsciScintilla::WhitespaceVisibility whitespace = QsciScintilla::WsInvisible;
    bool eol = false;
};

}  // namespace

KyPrintTask::KyPrintTask(PrinterMode mode) : QsciPrinter(mode)
{
    // The text is printed in the view's colours.
    setColorMode(QPrinter::Color);
}

QString KyPrintTask::headerText(const QString& pattern, int page, int pages, const QString& title)
{
    QString text = pattern;
    text.replace(QStringLiteral("[Page]"), QString::number(page));
    text.replace(QStringLiteral("[PagesCount]"), QString::number(pages));
    text.replace(QStringLiteral("[Title]"), title);
    return text;
}

void KyPrintTask::formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr)
{
    if (counting) pageCount = std::max(pageCount, pagenr);
    QFont font(QStringLiteral("Sans Serif"), HeaderPointSize);
    const QFontMetrics metrics(font, painter.device());
    const int height = metrics.height();
    if (drawing) {
        painter.save();
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(area.left(), area.top(), area.width(), height), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(headerText(headerTemplate, pagenr, pageCount, title), Qt::ElideMiddle,
                                            area.width()));
        painter.restore();
    }
    area.setTop(area.top() + height + static_cast<int>(height * HeaderGapLines));
}

bool KyPrintTask::printView(KyEditView* view, QPainter& painter)
{
    if (!view) return false;
    PrintSettings settings(view, options);
    const QPageRanges chosen = pageRanges();
    setFromTo(CountingPage, CountingPage);
    counting = true;
    pageCount = 0;
    printRange(view, painter);
    counting = false;
    setPageRanges(chosen);
    return printRange(view, painter) != 0;
}
