// The window helpers that belong to no other section (KyWindowHelpers.h, both "others" sections).
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "KyMemoryStream.h"
#include "KyQtText.h"
#include "KyUtility.h"
#include "StrStore.h"

#include "KyWindowHelpers.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KyStuff {

// A few small independent helpers: joining a folder and a name, mapping a code page to a Qt
// encoding, opening a link without an owner, assigning a text only when it differs, and resampling
// an image. They keep no state between calls. The resampling is the only longer one: it works in
// premultiplied ARGB and converts the result to the target's format at the end.
StrStore getOpenLocalFilename(const char16_t* name, const char16_t* folder)
{
    StrStore path;
    if (folder && *folder) path << folder << u'/';
    path << name;
    return path;
}

}  // namespace KyStuff

QStringConverter::Encoding KyGetTEncodingFromCodePage(codepage_t codePage)
{
    switch (codePage) {
    case 1200: return QStringConverter::Utf16LE;
    case 1201: return QStringConverter::Utf16BE;
    // ASCII is the lower half of Latin-1, so ASCII text converts correctly with it.
    case 20127: return QStringConverter::Latin1;
    case 65001: return QStringConverter::Utf8;
    default: return QStringConverter::System;
    }
}

bool OpenURL(const StrStore& link, unsigned int flags)
{
    return OpenURL(nullptr, link.c_str(), flags);
}

bool KySetIfChanged(StrStore& target, const std::u16string& value)
{
    // The length is compared first, so std::equal reads no further than the target's text.
    if (target.length == value.size() && std::equal(value.begin(), value.end(), target.c_str())) return false;
    assign(target, value);
    return true;
}

void ResizeBitmap(QImage& target, const QImage& source)
{
    // The target gives the size and format of the result, so it must already be a real image.
    if (target.isNull() || source.isNull()) return;
    // With premultiplied colours a transparent pixel adds no colour of its own to its neighbours.
    const QImage from = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage to(target.size(), QImage::Format_ARGB32_Premultiplied);
    const int sw = from.width(), sh = from.height(), tw = to.width(), th = to.height();
    // The four weights along an axis add up to 1, so the sums need no division: halfway between
    // two pixels they are about 0.021, 0.479, 0.479 and 0.021.
    const auto weight = [](double t) {
        t = std::fabs(t);
        if (t < 1) return (3 * t * t * t - 6 * t * t + 4) / 6;
        if (t < 2) return (2 - t) * (2 - t) * (2 - t) / 6;
        return 0.0;
    };
    for (int y = 0; y < th; ++y) {
        // Maps pixel centres onto each other: from 4 rows to 2, row 0 reads at 0.5 and row 1 at
        // 2.5. From 2 rows to 4, row 0 gives -0.25, which floor takes to -1 where a cast would
        // give 0.
        const double sy = (y + 0.5) * sh / th - 0.5;
        const int y0 = static_cast<int>(std::floor(sy));
        auto* line = reinterpret_cast<QRgb*>(to.scanLine(y));
        for (int x = 0; x < tw; ++x) {
            const double sx = (x + 0.5) * sw / tw - 0.5;
            const int x0 = static_cast<int>(std::floor(sx));
            double sum[4] = {0, 0, 0, 0};
            for (int j = -1; j <= 2; ++j) {
                const double wy = weight(sy - (y0 + j));
                // Rows beyond the edge repeat the edge row, as do the columns below.
                const auto* row = reinterpret_cast<const QRgb*>(from.constScanLine(std::clamp(y0 + j, 0, sh - 1)));
                for (int i = -1; i <= 2; ++i) {
                    const double w = wy * weight(sx - (x0 + i));
                    const QRgb p = row[std::clamp(x0 + i, 0, sw - 1)];
                    sum[0] += w * qAlpha(p);
                    sum[1] += w * qRed(p);
                    sum[2] += w * qGreen(p);
                    sum[3] += w * qBlue(p);
                }
            }
            const auto channel = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
            const int a = channel(sum[0]);
            // A premultiplied colour must not exceed its alpha, and each channel is rounded on its
            // own, hence the min.
            line[x] = qRgba(std::min(channel(sum[1]), a), std::min(channel(sum[2]), a), std::min(channel(sum[3]), a), a);
        }
    }
    target = target.format() == QImage::Format_Invalid ? to : to.convertToFormat(target.format());
}
