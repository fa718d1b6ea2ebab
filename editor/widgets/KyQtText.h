// Texts between the system and Qt in the editor layer's widget code. QString holds UTF-16 code units as the
// system's texts do, so every conversion copies the units unchanged (a lone surrogate stays).
//
// Include the library's headers before Qt's: Qt defines "slots" as a macro, which the library's
// containers use as a name.
#pragma once

#include "StrStore.h"

#include <QString>

#include <string>

// A null text gives an empty QString.
inline QString toQ(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

inline QString toQ(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString toQ(const KyStuff::StringBase& text)
{
    return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.length));
}

// A name shown where Qt reads "&" as an access key (menu items, tabs, buttons): each "&" doubled, so
// that "R&D.html" shows as itself.
inline QString KyCaptionText(const QString& name)
{
    QString out = name;
    return out.replace(u'&', QStringLiteral("&&"));
}

// A text made a window title: Qt reads "[*]" as the place of the modified mark and drops it, and
// shows "[*][*]" as "[*]".
inline QString KyWindowTitleText(const QString& title)
{
    QString out = title;
    return out.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

inline std::u16string toU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

inline void assign(StrStore& out, const std::u16string& text)
{
    out.setStringAndStringLength(text.c_str(), static_cast<long long>(text.size()));
}
