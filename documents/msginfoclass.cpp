// One validation message: its export text, category flag and image index.
#include "msginfoclass.h"

#include "KyWide.h"
#include "fileinfoclass.h"

msginfoclass::~msginfoclass()
{
    if (markNumber >= 0 && document && document->editDoc) document->deleteMarkLineNumber(document->editDoc, markNumber);
}

void msginfoclass::getMessageExportText(StrStore& out, bool append) const
{
    if (!append) out.setString(u"");
    StrStore prefix;
    if (flags & FlagAccessibility)
        prefix.setString(u"Accessibility");
    else if (flags & FlagStyle)
        prefix.setString(u"Styles");
    if (category.getLength()) {
        if (prefix.getLength()) {
            prefix.append(u"->");
            prefix.append(category.c_str());
        } else {
            prefix.setString(u"Grouped->");
            prefix.append(category.c_str());
        }
    }
    if (prefix.getLength()) {
        out.append(u"(");
        out.append(prefix.c_str());
        out.append(u") ");
    }
    out.append(text.c_str());
}

std::u16string msginfoclass::lineText() const
{
    return line > 0 ? KyWide::decimal(line) : std::u16string();
}

int msginfoclass::getFileInfoCatFlags() const
{
    if (flags & FlagStyle) return CatStyle;
    if (flags & FlagAccessibility) return CatAccessibility;
    return CatGrouped;
}

int msginfoclass::imageIndexOfType(int32_t t)
{
    switch (t) {
    case TypeError: return ImageError;
    case TypeWarning: return ImageWarning;
    case TypeMessage: return ImageMessage;
    case TypeComment: return ImageComment;
    default: return -1;
    }
}
