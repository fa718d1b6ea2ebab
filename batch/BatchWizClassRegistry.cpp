// BatchWizClass: the Batch Wizard's values in the settings store (Editor\BatchWizard).
#include "BatchWizClass.h"

#include "KyRegistryExW.h"

namespace {

// Moves the Batch Wizard options between a BatchWizClass record and its key in the settings store.
// Reading first fills empty report names with defaults, then lets the stored values replace what
// the record holds, so a value that is not stored leaves the record's own in place. Writing sends
// the fields back under the same value names. Once the key is open, a failed step is remembered in
// a flag while the remaining values are still handled. readSettings and writeSettings are the
// virtual entries that pass the record itself.
constexpr unsigned int Created = KyRegistryExW::WriteBack;
constexpr unsigned int NotCreated = 0;
// A stored limit maximum of exactly this is an older default and reads as the current one.
constexpr unsigned long long OldLimitMaximum = 9999;
// The same number as the initial value of targetListLimitMaximum in the class, so the two have to
// change together.
constexpr unsigned long long LimitMaximum = 30000;

}  // namespace

void BatchWizClass::readRegistryInfo_Wizard(KyRegistryExW& registry, BatchWizClass& options,
                                            const StrStore& appDataFolder, bool& ok)
{
    BatchWizClass& b = options;
    // The defaults go in before the reads so that a stored name can still replace them. The
    // selector leaves out GetPreferList, so an open list's own report file cannot hide an empty
    // global one.
    if (b.getString(BatchWizClass::GetReportFile).length == 0)
        b.setString((StrStore(appDataFolder) << u"/batchreport.html").c_str(), BatchWizClass::SetReportFile);
    if (b.getString(BatchWizClass::GetStyleSheet).length == 0)
        b.setString((StrStore(appDataFolder) << u"/" << DefaultStyleSheetName).c_str(), BatchWizClass::SetStyleSheet);

    // The call stands left of && here and below so that it runs even when ok is already false. One
    // failure therefore stays recorded without skipping the later values.
    ok = registry.OpenKey(RegistryKey, true) && ok;
    ok = registry.ReadInteger(u"Flags40", b.flags40, Created) && ok;
    ok = registry.ReadInteger(u"Flags2", b.flags2, Created) && ok;
    ok = registry.ReadInteger(u"Tool", b.tool, Created) && ok;
    ok = registry.ReadString(u"JobSubtype", b.jobSubtype, Created) && ok;

    // Each global text starts from the options' own value (never the open list's).
    struct GlobalText {
        const char16_t* name;
        unsigned int selector, setBit, readFlags;
    };
    // The getString selector and the setString bit of one text can differ: the case-insensitive
    // strings use 0x100 to get and 0x200 to set, the style sheet 0x8 and 0x4. Passing 0x8 to
    // setString would change the open list's style sheet instead.
    const GlobalText texts[] = {
        {u"DefaultCITargetStrings", 0x100, 0x200, Created},
        {u"DefaultReportFileV220", 0x1, 0x1, NotCreated},
        {u"DefaultCSSFileV220", 0x8, 0x4, NotCreated},
        {u"DefaultHTMLFooterFileV220", 0x40, 0x40, NotCreated},
    };
    StrStore work;
    for (const GlobalText& t : texts) {
        // The work string starts as the current value, so storing it back is harmless when the
        // settings hold none.
        work = b.getString(t.selector);
        ok = registry.ReadString(t.name, work, t.readFlags) && ok;
        b.setString(work.c_str(), t.setBit);
    }
    ok = registry.ReadString(u"DefaultHTMLScriptsV220", b.htmlReportScripts, Created) && ok;
    work = b.lastReportFile;
    ok = registry.ReadString(u"LastReportFile", work, NotCreated) && ok;
    // Goes through the setter, not straight into the field, because the setter also brings
    // StateLastReportExists in step with the file.
    b.setLastReportFilename(work.c_str());

    ok = registry.ReadString(u"LastOpenListFile", b.lastOpenListFile, NotCreated) && ok;
    ok = registry.ReadString(u"LastOpenDirectory", b.lastOpenDirectory, NotCreated) && ok;
    ok = registry.ReadString(u"LastAddFilesDirectory", b.lastAddFilesDirectory, NotCreated) && ok;
    ok = registry.ReadString(u"LastAddDirectory", b.lastAddDirectory, NotCreated) && ok;
    ok = registry.ReadString(u"FollowLinksDefaultExt2", b.followLinksExtensions, Created) && ok;
    ok = registry.ReadString(u"FollowLinksDefaultNoFollowExt", b.noFollowExtensions, Created) && ok;
    ok = registry.ReadString(u"FollowLinksDefaultMIMETypes", b.followLinksMediaTypes, Created) && ok;

    ok = registry.ReadInteger(u"ReportsPerPage", b.reportsPerPage, Created) && ok;
    // Only the lower end is corrected here: a stored 0 or -4 becomes 1. The timeout and the number
    // of concurrent requests below follow the same rule.
    if (b.reportsPerPage <= 0) b.reportsPerPage = 1;
    ok = registry.ReadInteger(u"TargetListLimit", b.targetListLimit, Created) && ok;
    ok = registry.ReadInteger(u"TargetListLimitMaximum", b.targetListLimitMaximum, Created) && ok;
    // Only the exact old default is raised, from 9999 to 30000; another stored maximum, such as
    // 5000, stays as it is.
    if (b.targetListLimitMaximum == OldLimitMaximum) b.targetListLimitMaximum = LimitMaximum;
    ok = registry.ReadInteger(u"URLDownloadTimeout", b.urlDownloadTimeout, Created) && ok;
    if (b.urlDownloadTimeout <= 0) b.urlDownloadTimeout = 1;
    ok = registry.ReadInteger(u"MaxConcurrentHTTPRequests", b.maxConcurrentHTTPRequests, Created) && ok;
    if (b.maxConcurrentHTTPRequests <= 0) b.maxConcurrentHTTPRequests = 1;
    // The older wait in seconds counts only where the millisecond value was never stored (in the
    // user's key or, while the fall-back is on, the default user's).
    auto found = [&registry](const char16_t* name) {
        return registry.ValueExists(name)
               || ((registry.flags & KyRegistryExW::KeyHasFallback) && registry.fallback
                   && registry.fallback->ValueExists(name));
    };
    // An older wait of 3 seconds becomes 3000 milliseconds. This has to come before
    // PreRequestWait_ms is read, so that the converted number is the starting value of that read.
    if (found(u"PreRequestWait") && !found(u"PreRequestWait_ms")) {
        int seconds = 0;
        ok = registry.ReadInteger(u"PreRequestWait", seconds, NotCreated) && ok;
        b.preRequestWaitMs = seconds * 1000;
    }
    ok = registry.ReadInteger(u"PreRequestWait_ms", b.preRequestWaitMs, Created) && ok;
    ok = registry.ReadInteger(u"ReportNavSpread", b.reportNavSpread, Created) && ok;
    ok = registry.ReadInteger(u"ReportSourceSpread", b.reportSourceSpread, Created) && ok;
    registry.CloseKey();
    // Set even when a read failed, since ok reports that separately. A pending options file is
    // applied only after this bit is set.
    b.state |= StateSettingsRead;
}

void BatchWizClass::readSettings(KyRegistryExW& registry, const StrStore& appDataFolder, bool& ok)
{
    readRegistryInfo_Wizard(registry, *this, appDataFolder, ok);
}

bool BatchWizClass::writeSettings(KyRegistryExW& registry, bool windowCreated) const
{
    return writeToRegistry_Wizard(registry, *this, windowCreated);
}

// Nothing is written when the key cannot be opened. TargetListLimitMaximum and
// DefaultHTMLScriptsV220 are read above but not written here, so changing those fields during a
// run does not reach the store through this method.
bool BatchWizClass::writeToRegistry_Wizard(KyRegistryExW& registry, const BatchWizClass& options, bool windowCreated)
{
    const BatchWizClass& b = options;
    if (!registry.OpenKey(RegistryKey, true)) return false;
    bool ok = true;
    auto integer = [&](const char16_t* name, long long value) {
        ok = registry.WriteInteger(name, static_cast<int>(value)) && ok;
    };
    auto text = [&](const char16_t* name, const StrStore& value) { ok = registry.WriteString(name, value, 0) && ok; };
    // The flag words go through a signed 32-bit number, so a set top bit is written as a negative
    // value with the same bits.
    integer(u"Flags40", static_cast<int32_t>(b.flags40));
    integer(u"Flags2", static_cast<int32_t>(b.flags2));
    integer(u"Tool", b.tool);
    text(u"JobSubtype", b.jobSubtype);
    // The global values: an open list's own report file, style sheet, footer and strings stay in the list.
    text(u"DefaultCITargetStrings", b.getString(BatchWizClass::GetCITargetStrings));
    text(u"DefaultReportFileV220", b.getString(BatchWizClass::GetReportFile));
    text(u"DefaultCSSFileV220", b.getString(BatchWizClass::GetStyleSheet));
    text(u"DefaultHTMLFooterFileV220", b.getString(BatchWizClass::GetFooterFile));
    text(u"LastReportFile", b.lastReportFile);
    // Without an open list, the empty text clears the stored name only if the window was made in
    // this run. Otherwise the stored name survives a run that did not use the Batch Wizard.
    if (b.openListFile.length > 0)
        text(u"LastOpenListFile", b.openListFile);
    else if (windowCreated)
        text(u"LastOpenListFile", StrStore());
    text(u"LastOpenDirectory", b.lastOpenDirectory);
    text(u"LastAddFilesDirectory", b.lastAddFilesDirectory);
    text(u"LastAddDirectory", b.lastAddDirectory);
    text(u"FollowLinksDefaultExt2", b.followLinksExtensions);
    text(u"FollowLinksDefaultNoFollowExt", b.noFollowExtensions);
    text(u"FollowLinksDefaultMIMETypes", b.followLinksMediaTypes);
    integer(u"ReportsPerPage", b.reportsPerPage);
    integer(u"TargetListLimit", static_cast<long long>(b.targetListLimit));
    integer(u"URLDownloadTimeout", b.urlDownloadTimeout);
    integer(u"MaxConcurrentHTTPRequests", b.maxConcurrentHTTPRequests);
    integer(u"PreRequestWait_ms", b.preRequestWaitMs);
    integer(u"ReportNavSpread", b.reportNavSpread);
    integer(u"ReportSourceSpread", b.reportSourceSpread);
    registry.CloseKey();
    return ok;
}
