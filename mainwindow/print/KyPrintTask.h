// KyPrintTask: one print or preview of an editor view: a QScintilla printer that prints the view's
// text with its colours, takes the print options (line numbers, hidden text, special symbols) for
// the time of the print and puts a page header above each page, "Page [Page] of [PagesCount] -
// [Title]" with the page, the number of pages and the print title filled in. The pages are
// counted first in a pass that draws nothing. User-interface thread only.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include "prgconfigclass.h"

#include <Qsci/qsciprinter.h>

#include <QString>

#include <cstdint>
#include <vector>

class KyEditView;
class QPainter;

class KyPrintTask : public QsciPrinter {
public:
    explicit KyPrintTask(PrinterMode mode = HighResolution);

    QString title;
    QString headerTemplate = QStringLiteral("Page [Page] of [PagesCount] - [Title]");
    uint32_t options = prgconfigclass::PrintFlagsLineNumbers | prgconfigclass::PrintFlagsHiddenText;  // printFlags bits

    // Prints the view's whole text with the painter, which is open on this printer (or on a
    // preview of it). False when there is nothing to print.
    bool printView(KyEditView* view, QPainter& painter);
    // The number of pages of the last printView.
    int pages() const { return pageCount; }
    // The header of a page: the template with [Page], [PagesCount] and [Title] filled in.
    static QString headerText(const QString& pattern, int page, int pages, const QString& title);

protected:
    void formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) override;

private:
    // A place in the text to print: the run of shown lines and the position in it.
    struct Mark {
        size_t run = 0;
        long position = 0;
    };
    // The text to print as position ranges of lines shown one after another.
    using Runs = std::vector<std::pair<long, long>>;
    // Prints the runs (the view's folded lines left out) page by page.
    bool printRuns(KyEditView* view, QPainter& painter, const Runs& runs);
    // Lays out one page from the mark; draws it when drawing. The mark after the page.
    Mark formatRuns(KyEditView* view, QPainter& painter, bool drawing, QRect area, Mark mark, const Runs& runs);

    bool counting = false;
    int pageCount = 0;
};
