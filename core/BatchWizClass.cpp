#include "BatchWizClass.h"

#include "KyPath.h"

BatchWizClass::BatchWizClass() = default;

const StrStore& BatchWizClass::getString(unsigned int selector) const
{
    static const StrStore empty;
    const bool globalOnly = (selector & 0x2) != 0;
    // The open list's own value wins when it has one.
    auto pick = [&](const StrStore& global, const StrStore& own) -> const StrStore& {
        return !globalOnly && listOpen() && own.getLength() > 0 ? own : global;
    };
    if (selector & 0x1) return pick(reportFile, listReportFile);
    if (selector & 0x8) return pick(reportCSSFile, listReportCSSFile);
    if (selector & 0x40) return pick(reportFooterFile, listReportFooterFile);
    if (selector & 0x80) return pick(lastReportFile, listLastReportFile);
    if (selector & 0x100) return pick(ciTargetStrings, listCITargetStrings);
    return empty;
}

void BatchWizClass::setString(const char16_t* text, unsigned int bits)
{
    const char16_t* value = text ? text : u"";
    if (bits & 0x1) reportFile.setString(value);
    if (bits & 0x4) reportCSSFile.setString(value);
    if (bits & 0x40) reportFooterFile.setString(value);
    if (bits & 0x200) ciTargetStrings.setString(value);
    if (bits & 0x2) listReportFile.setString(value);
    if (bits & 0x8) listReportCSSFile.setString(value);
    if (bits & 0x20) listReportFooterFile.setString(value);
    if (bits & 0x400) listCITargetStrings.setString(value);
    if (bits & 0x100) listLastReportFile.setString(value);
    if (bits & 0x80) setLastReportFilename(value);
}

void BatchWizClass::setLastReportFilename(const char16_t* name)
{
    lastReportFile.setString(name ? name : u"");
    if (lastReportFile.getLength() > 0 && KyPath::fileExists(lastReportFile.c_str()))
        state |= StateLastReportExists;
    else
        state &= ~StateLastReportExists;
}

void BatchWizClass::setBWOfile(const char16_t* file)
{
    optionsFile.setString(file ? file : u"");
}
