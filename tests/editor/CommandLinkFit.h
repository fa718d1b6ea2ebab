// Whether a task dialog's command links are drawn whole, as a user sees them: each link lies inside
// the dialog, is as tall as its wrapped note needs, and the drawn text of its title ends at least
// as far from the link's right edge as its icon stands from the left one (a title drawn up to the
// edge reads as cut off). Judged on the dialog's own picture: the text is its dark pixels.
#pragma once

#include <QApplication>
#include <QCommandLinkButton>
#include <QFontMetrics>
#include <QImage>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <string>

namespace coretest {

// The faults found, one a line; empty when every command link is drawn whole. The dialog is shown.
inline std::string commandLinkFaults(QWidget* dialog)
{
    constexpr int EdgeRoom = 7;   // the icon's distance from the left edge
    QApplication::processEvents();
    const QImage picture = dialog->grab().toImage();
    const auto dark = [&picture](int x, int y) {
        const QColor c = picture.pixelColor(x, y);
        return c.red() < 100 && c.green() < 100 && c.blue() < 100;
    };
    std::string faults;
    for (QCommandLinkButton* link : dialog->findChildren<QCommandLinkButton*>()) {
        const std::string name = link->text().toStdString();
        const QRect box = link->geometry();
        if (!dialog->rect().contains(box)) faults += name + ": not inside the dialog\n";
        if (link->height() < link->heightForWidth(link->width())) faults += name + ": its note is cut off\n";
        QFont titleFont = link->font();
        titleFont.setBold(true);
        // The title's rows: from the top to the end of its line (the note, if any, starts there).
        const int titleBottom = std::min(box.bottom(), box.top() + 10 + QFontMetrics(titleFont).height());
        int right = -1;
        for (int y = box.top() + 2; y <= titleBottom; ++y)
            for (int x = box.left() + 2; x < box.right() - 1; ++x)
                if (dark(x, y)) right = std::max(right, x);
        if (right < 0)
            faults += name + ": no title drawn\n";
        else if (box.right() - right < EdgeRoom)
            faults += name + ": the title ends " + std::to_string(box.right() - right) + " px from the edge\n";
    }
    return faults;
}

}  // namespace coretest
