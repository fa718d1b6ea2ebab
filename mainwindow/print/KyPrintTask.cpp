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
        const bool numbers = (options & prgconfigclass::PrintFlagsLineNumbers) != 0;
        // The control prints the line-number margin when the view shows it.
        if (numbers && numberWidth <= 0)
            view->setMarginWidth(KyEditMarkers::LineNumberMargin, QStringLiteral("0") + QString::number(view->lines()));
        else if (!numbers)
            view->setMarginWidth(KyEditMarkers::LineNumberMargin, 0);
        const bool special = (options & prgconfigclass::PrintFlagsSpecialChars) != 0;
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

// The view's shown lines as runs of positions; empty when every line is shown.
std::vector<std::pair<long, long>> shownRuns(KyEditView* view)
{
    std::vector<std::pair<long, long>> runs;
    if (view->SendScintilla(QsciScintillaBase::SCI_GETALLLINESVISIBLE)) return runs;
    const long lines = view->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    const long length = view->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    auto shown = [view](long line) {
        return view->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) != 0;
    };
    for (long line = 0; line < lines;) {
        if (!shown(line)) {
            ++line;
            continue;
        }
        long last = line;
        while (last + 1 < lines && shown(last + 1)) ++last;
        const long start = view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long end = last + 1 < lines
                             ? view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(last + 1))
                             : length;
        if (end > start) runs.emplace_back(start, end);
        line = last + 1;
    }
    return runs;
}

// Lays out text from position to the run's end in area: the position reached. The control formats
// whole lines up to the one holding its last position, so the range ends before the run's last
// line break.
long formatRange(KyEditView* view, QPainter& painter, bool drawing, const QRect& area, long position, long end)
{
    return view->SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, drawing ? 1UL : 0UL, &painter, area, position,
                               end - 1);
}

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
    // Folded lines are left out unless the hidden text is printed too.
    if (!(options & prgconfigclass::PrintFlagsHiddenText)) {
        const Runs runs = shownRuns(view);
        if (!runs.empty()) return printRuns(view, painter, runs);
    }
    const QPageRanges chosen = pageRanges();
    setFromTo(CountingPage, CountingPage);
    counting = true;
    pageCount = 0;
    printRange(view, painter);
    counting = false;
    setPageRanges(chosen);
    return printRange(view, painter) != 0;
}

KyPrintTask::Mark KyPrintTask::formatRuns(KyEditView* view, QPainter& painter, bool drawing, QRect area, Mark mark,
                                          const Runs& runs)
{
    while (mark.run < runs.size() && area.height() > 0) {
        const long end = runs[mark.run].second;
        const long reached = formatRange(view, painter, drawing, area, mark.position, end);
        if (reached < end) {
            // The page is full.
            mark.position = std::max(reached, mark.position);
            return mark;
        }
        // The run fits: the next one goes below it, at the least height that holds this one.
        int low = 1, high = area.height();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            const QRect part(area.left(), area.top(), area.width(), middle);
            if (formatRange(view, painter, false, part, mark.position, end) >= end)
                high = middle;
            else
                low = middle + 1;
        }
        area.setTop(area.top() + high);
        if (++mark.run < runs.size()) mark.position = runs[mark.run].first;
    }
    return mark;
}

bool KyPrintTask::printRuns(KyEditView* view, QPainter& painter, const Runs& runs)
{
    view->SendScintilla(QsciScintillaBase::SCI_SETPRINTMAGNIFICATION, static_cast<unsigned long>(magnification()));
    view->SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE, static_cast<unsigned long>(wrapMode()));
    const QRect page(0, 0, width(), height());
    // Where each page starts, found without drawing.
    std::vector<Mark> starts;
    for (Mark mark{0, runs.front().first}; mark.run < runs.size();) {
        starts.push_back(mark);
        QRect area = page;
        formatPage(painter, false, area, static_cast<int>(starts.size()));
        const Mark next = formatRuns(view, painter, false, area, mark, runs);
        // A page that takes nothing (too small for one line) would never end.
        if (next.run == mark.run && next.position == mark.position) break;
        mark = next;
    }
    pageCount = static_cast<int>(starts.size());
    if (pageCount == 0) return false;
    // Pages asked for beyond the last one print nothing.
    const int first = fromPage() > 0 ? fromPage() : 1;
    const int last = toPage() > 0 ? std::min(toPage(), pageCount) : pageCount;
    std::vector<int> order;
    for (int number = first; number <= last; ++number) order.push_back(number);
    if (pageOrder() == QPrinter::LastPageFirst) std::reverse(order.begin(), order.end());
    const int copies = supportsMultipleCopies() ? 1 : std::max(1, copyCount());
    bool started = false;
    for (int copy = 0; copy < copies; ++copy)
        for (const int number : order) {
            if (started && !newPage()) return false;
            started = true;
            QRect area = page;
            formatPage(painter, true, area, number);
            formatRuns(view, painter, true, area, starts[static_cast<size_t>(number - 1)], runs);
        }
    return started;
}
