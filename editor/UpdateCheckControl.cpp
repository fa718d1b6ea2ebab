// The update and tip holder: the full check's request and its line answer.
#include "UpdateCheckControl.h"

#include <cstdlib>
#include <string_view>

#include "GlobalConfigClass.h"
#include "KyFileOps.h"
#include "KyMessageBox.h"
#include "KyPath.h"
#include "KyLauncher.h"
#include "KyProcess.h"
#include "KyRegistryExW.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "qxeapi.h"

namespace {

// The engine's update-check state after an answer.
constexpr int64_t UpdateCheckAnswered = 16;

bool lineHasKey(const std::u16string& line, const char16_t* key, std::u16string* rest = nullptr)
{
    const size_t n = KyWide::len(key);
    if (line.size() < n || KyWide::nicmp(line.c_str(), key, n) != 0) return false;
    if (rest) *rest = line.substr(n);
    return true;
}

// A record line begins exactly "KyTD" and an automatic-update line "AU_"; the rest of the key is
// compared without regard to case.
bool recordKey(const std::u16string& line, const char16_t* prefix, const char16_t* key, std::u16string* rest)
{
    // compare cuts its range at the end of the line, so a line shorter than the prefix is simply
    // unequal. That test also makes the substr below valid, since it would throw for a start past
    // the end.
    const size_t p = KyWide::len(prefix);
    if (line.compare(0, p, prefix) != 0) return false;
    const std::u16string tail = line.substr(p);
    return lineHasKey(tail, key, rest);
}

// The record lines write a line break as backslash and "n".
std::u16string withLineBreaks(std::u16string text)
{
    // Two characters shrink to one, and the search goes on at i + 1, just behind the new line
    // break.
    for (size_t i = text.find(u"\\n"); i != std::u16string::npos; i = text.find(u"\\n", i + 1)) text.replace(i, 2, 1, u'\n');
    return text;
}

bool isWebAddressStart(const std::u16string& text, size_t i)
{
    return KyWide::nicmp(text.c_str() + i, u"http://", 7) == 0 || KyWide::nicmp(text.c_str() + i, u"https://", 8) == 0;
}

// Since quotes, angle brackets and blanks end an address, linkedAddresses can put the address
// between the double quotes of an href without any of them inside it.
bool endsAddress(char16_t c)
{
    return c <= 0x20 || c == 0x7F || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'`';
}

// The text shown literally, with its http and https addresses as links.
std::u16string linkedAddresses(const std::u16string& text)
{
    // plainFrom marks the start of text that was read but not yet written. It moves only when a
    // link is written, so everything between two links goes through KyMessageBoxLiteral in one
    // piece.
    std::u16string out;
    size_t plainFrom = 0;
    for (size_t i = 0; i < text.size();) {
        if (!isWebAddressStart(text, i)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !endsAddress(text[end])) ++end;
        while (end > i && std::u16string_view(u".,;:!?)").find(text[end - 1]) != std::u16string_view::npos) --end;
        const std::u16string address = text.substr(i, end - i);
        if (!KyMessageBoxLinkAllowed(address) || address.find(u"://", 0) + 3 >= address.size()) {
            // The step of at least one character keeps the loop moving even if trimming took the
            // whole address.
            i = end > i ? end : i + 1;
            continue;
        }
        out += KyMessageBoxLiteral(text.substr(plainFrom, i - plainFrom));
        out += u"<a href=\"" + address + u"\">" + address + u"</a>";
        plainFrom = i = end;
    }
    out += KyMessageBoxLiteral(text.substr(plainFrom));
    return out;
}

bool mentionsMakerSite(const std::u16string& text)
{
    // Only the host part is kept, so that a text naming the site with either scheme is found. The
    // setting must contain "://" for the cut to be right.
    const std::u16string site = GlobalConfigClass::MakerWebSite;  // "https://host"
    const std::u16string host = site.substr(site.find(u"://") + 3);
    for (const char16_t* scheme : {u"http://", u"https://"}) {
        const std::u16string address = scheme + host;
        // The bound is written as a sum because the sizes are unsigned: text.size() -
        // address.size() would wrap round for a text shorter than the address.
        for (size_t i = 0; i + address.size() <= text.size(); ++i)
            if (KyWide::nicmp(text.c_str() + i, address.c_str(), address.size()) == 0) return true;
    }
    return false;
}

bool containsNoCase(const std::u16string& text, const char16_t* part)
{
    const size_t n = KyWide::len(part);
    for (size_t i = 0; i + n <= text.size(); ++i)
        if (KyWide::nicmp(text.c_str() + i, part, n) == 0) return true;
    return false;
}

std::u16string encoded(const std::u16string& value)
{
    StrStore out;
    out.encodeURL(value.c_str(), 0);
    return std::u16string(out.c_str(), static_cast<size_t>(out.getLength()));
}

// Only an https address of a host, without anything after it but a port.
bool usableServer(const std::u16string& address)
{
    if (address.size() <= 8 || KyWide::nicmp(address.c_str(), u"https://", 8) != 0) return false;
    for (size_t i = 8; i < address.size(); ++i) {
        const char16_t c = address[i];
        if (!(KyWide::isAsciiAlnum(c) || c == u'.' || c == u'-' || c == u':' || c == u'[' || c == u']')) return false;
    }
    return true;
}

}  // namespace

// ---- the offered or downloaded update ----

void AutoUpdateClass::setDownloadAddress(const char16_t* address)
{
    // A null address counts as empty. Any refused address also clears one that was kept before, so
    // the last call decides.
    const std::u16string text = address ? address : u"";
    if (text.size() > 8 && KyWide::nicmp(text.c_str(), u"https://", 8) == 0 && KyMessageBoxLinkAllowed(text))
        downloadAddress.setString(text.c_str());
    else
        downloadAddress.reset();
}

// The disk is asked at each call, so an installer deleted after setUpdateReady makes the update no
// longer ready and updateCheckRequestUrl asks for one again.
bool AutoUpdateClass::isUpdateReadyToInstall() const
{
    return (state & StateDownloaded) && installerPath.getLength() > 0 && KyPath::fileExists(installerPath.c_str());
}

// An empty name or a file that is already gone counts as success; only a failed deletion or a key
// that cannot be opened gives false.
bool AutoUpdateClass::deleteAndClear(const StrStore& file, unsigned int flags)
{
    bool ok = true;
    if (file.getLength() > 0 && KyPath::fileExists(file.c_str())) ok = KyFileOps::deleteFile(file.c_str());
    if (flags & ClearSettings) {
        KyRegistryExW registry;
        if (registry.OpenKey(KyRegFunctions::ProductKey, true)) {
            // DeleteValue stands before "&& ok" on purpose: the other way round, an earlier
            // failure would skip the deletion. This way each value is tried and one failure still
            // makes the result false.
            if (registry.ValueExists(u"AutoUpdateFilename")) ok = registry.DeleteValue(u"AutoUpdateFilename") && ok;
            if (registry.ValueExists(u"AutoUpdateVersion")) ok = registry.DeleteValue(u"AutoUpdateVersion") && ok;
        } else {
            ok = false;
        }
        registry.CloseKey();
    }
    return ok;
}

// ---- the holder ----

UpdateCheckControl::UpdateCheckControl() = default;

UpdateCheckControl::~UpdateCheckControl()
{
    exiting();
}

// Replaces the whole au object, so an address or description from an earlier answer is dropped,
// and pointers into the old object become invalid. While the file exists, updateCheckRequestUrl
// does not add the automatic-update bit by itself.
void UpdateCheckControl::setUpdateReady(const StrStore& file, int32_t version)
{
    updateFile = file;
    updateVersion = version;
    au = std::make_unique<AutoUpdateClass>();
    au->installerPath = file;
    au->version = version;
    au->state = AutoUpdateClass::StateDownloaded;
}

bool UpdateCheckControl::autoUpdate(unsigned int)
{
    // No installer runs here: a package manager updates the program.
    return false;
}

void UpdateCheckControl::exiting()
{
    // The tip-flag word has no reader on this platform; nothing is stored.
    exitDone = true;
}

uint32_t UpdateCheckControl::updateCheck_GetOrFlags()
{
    // There is no Wine on this platform.
    return CheckAlwaysSent;
}

std::u16string UpdateCheckControl::serverAddress() const
{
    // The override is tested as it stands, so one with a trailing slash is passed over; only the
    // stored setting has its slashes trimmed.
    if (usableServer(serverOverride)) return serverOverride;
    KyRegistryExW registry;
    StrStore setting;
    if (registry.OpenKey(KyRegFunctions::ProductKey, false) && registry.ValueExists(ServerSetting))
        registry.ReadString(ServerSetting, setting, 0);
    registry.CloseKey();
    std::u16string text(setting.c_str(), static_cast<size_t>(setting.getLength()));
    while (!text.empty() && text.back() == u'/') text.pop_back();
    // A missing key or value leaves the text empty, which fails the test like any malformed
    // setting and leads to the maker's site.
    return usableServer(text) ? text : std::u16string(GlobalConfigClass::MakerWebSite);
}

std::u16string UpdateCheckControl::updateCheckRequestUrl(bool autoUpdatesEnabled)
{
    // Bits are only added to checkFlags and stay after the call. updateCheckProcessLines reads the
    // same word, so the flags must not be changed between the request and its answer.
    checkFlags |= updateCheck_GetOrFlags();
    if (autoUpdatesEnabled && (!au || !au->isUpdateReadyToInstall())) checkFlags |= CheckAutoUpdateWanted;
    std::u16string url = serverAddress() + u"/php/updatecheck.php3";
    url += u"?version=" + encoded(VersionText);
    url += u"&configversion=" + encoded(std::u16string(configurationVersion.c_str(),
                                                       static_cast<size_t>(configurationVersion.getLength())));
    // The flags go out in decimal: with no other bit set, 0x20880 is sent as 133248, and with the
    // automatic-update bit as 198784.
    url += u"&flags=" + KyWide::fromUtf8(std::to_string(checkFlags));
    url += (checkFlags & CheckForce) ? u"&force=1" : u"&force=0";
    return url;
}

void UpdateCheckControl::updateCheckFinish(QWidget* owner, const std::string& body, bool& outOfDate)
{
    const std::u16string text = KyWide::fromUtf8(body);
    std::vector<std::u16string> lines;
    size_t from = 0;
    // A line break at the very end adds no empty line, but blank lines in between are kept. They
    // count as lines, which matters to the question line that may skip its successor.
    while (from < text.size()) {
        size_t end = text.find(u'\n', from);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(from, end - from);
        // Without this, an answer with CR LF line ends would never match the exact comparisons
        // with "OUTOFDATE" and "UPTODATE".
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(std::move(line));
        from = end + 1;
    }
    updateCheckProcessLines(owner, lines, outOfDate);
}

// Works as a small interpreter: lines run in order, and each changes the state that later lines
// see. The record lines prepare the dialog record for the messages below them, so moving a line
// changes what is shown.
void UpdateCheckControl::updateCheckProcessLines(QWidget* owner, const std::vector<std::u16string>& lines,
                                                 bool& outOfDate)
{
    // An empty answer changes nothing: outOfDate keeps its value and the engine is not told of an
    // answer.
    if (lines.empty()) return;
    if (QXEIsBound()) QXESetInteger3(QXEGlobalIntUpdateCheckState, UpdateCheckAnswered);
    auto record = std::make_unique<KyTDInfo>();
    record->ownerWindow = owner;
    const bool autoUpdateWanted = (checkFlags & CheckAutoUpdateWanted) != 0;
    // Gives the AU_ lines an object to fill. One that is already there is kept, together with the
    // fields this answer does not name.
    if (autoUpdateWanted && !au) au = std::make_unique<AutoUpdateClass>();

    // record is captured by reference and read at each call, so a message after
    // "KyTDINFORESET=TRUE" uses the new record, not the destroyed one.
    auto show = [&](const std::u16string& text, const char16_t* caption, unsigned int icon, unsigned int buttons,
                    const std::u16string& instruction) {
        const std::u16string literal = KyMessageBoxLiteral(text);
        return KyTaskDialogMBW(owner, literal.c_str(), caption, buttons | icon | MB_SETFOREGROUND, instruction.c_str(),
                               record.get());
    };

    // Set only by an "UPTODATE" line when the check flags ask for it. It then holds back
    // information texts, questions and addresses on later lines.
    bool quiet = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        std::u16string value;
        if (lineHasKey(line, u"DISPLAYINFOMESSAGE=", &value)) {
            if (quiet) continue;
            // A text of 80 characters becomes the main instruction with an empty body; one of 81
            // goes into the body under a fixed instruction.
            if (value.size() <= InstructionMaxLength)
                show(u"", InformationCaption, MB_ICONINFORMATION, MB_OK, value);
            else
                show(value, InformationCaption, MB_ICONINFORMATION, MB_OK, u"Information...");
        } else if (lineHasKey(line, u"DISPLAYERRORMESSAGE=", &value)) {
            // Errors ignore quiet, so they appear even in a check that otherwise says nothing.
            show(value, ErrorCaption, MB_ICONERROR, MB_OK, u"Error!");
        } else if (lineHasKey(line, u"DISPLAYQUESTIONMESSAGE=", &value)) {
            // A No skips exactly the next line, whatever it is; after a Yes that line runs as
            // usual. Quiet counts as a No without asking, so a "GOTOURL=" line that depends on the
            // answer must follow directly.
            if (quiet || show(value, QuestionCaption, MB_ICONQUESTION, MB_YESNO, u"Question...") == IDNO) ++i;
        } else if (lineHasKey(line, u"GOTOURL=", &value)) {
            // The address must pass both checks, and mail addresses are turned away explicitly.
            if (quiet || !KyProcess::isOpenableByDesktop(value) || !KyMessageBoxLinkAllowed(value)
                || KyWide::nicmp(value.c_str(), u"mailto:", 7) == 0)
                continue;
            if (openAddress)
                openAddress(value);
            else
                KyLauncher::current().openWithDesktop(value);
        } else if (recordKey(line, u"KyTD", u"INFORESET=TRUE", nullptr)) {
            record = std::make_unique<KyTDInfo>();
            // The new record knows no owner, so it has to be set again as at the start.
            record->ownerWindow = owner;
        } else if (recordKey(line, u"KyTD", u"INFOSETDISPFLAGS=", &value)) {
            // Replaces the whole flag word, including clear bits set by earlier one-time lines. A
            // value without leading digits gives 0.
            record->flags = static_cast<uint32_t>(std::strtoul(KyWide::toUtf8(value).c_str(), nullptr, 10));
        } else if (recordKey(line, u"KyTD", u"INFOSETFOOTERINFOONCE=", &value)) {
            value = withLineBreaks(value);
            // Links are made only for a footer that names the maker's site and brings no anchor of
            // its own; any other footer is shown literally.
            if (mentionsMakerSite(value) && !containsNoCase(value, u"<a href=")) {
                record->setFooterInfo(linkedAddresses(value).c_str(), KyTDInfo::TextUsedOnce | KyTDInfo::TextLinksActive);
            } else {
                record->setFooterInfo(KyMessageBoxLiteral(value).c_str(), KyTDInfo::TextUsedOnce);
            }
        } else if (recordKey(line, u"KyTD", u"INFOSETFOOTERINFO=", &value)) {
            record->setFooterInfo(KyMessageBoxLiteral(withLineBreaks(value)).c_str(), 0);
            record->flags &= ~KyTDInfo::ClearFooter;  // a footer set for good after a one-time one
        } else if (recordKey(line, u"KyTD", u"INFOSETFOOTERWARNINGONCE=", &value)) {
            record->setFooterWarning(KyMessageBoxLiteral(withLineBreaks(value)).c_str(), KyTDInfo::TextUsedOnce);
        } else if (recordKey(line, u"KyTD", u"INFOSETFOOTERWARNING=", &value)) {
            record->setFooterWarning(KyMessageBoxLiteral(withLineBreaks(value)).c_str(), 0);
            // The information and warning footers share this one bit, so a lasting footer of
            // either kind cancels the clearing asked for by a one-time one.
            record->flags &= ~KyTDInfo::ClearFooter;
        } else if (recordKey(line, u"KyTD", u"INFOSETINSTRUCTIONONCE=", &value)) {
            record->mainInstruction.setString(withLineBreaks(value).c_str());
            // The instruction is stored directly, not through a setter that takes TextUsedOnce, so
            // its clear bit is set by hand here and taken back by the lasting form below.
            record->flags |= KyTDInfo::ClearMainInstruction;
        } else if (recordKey(line, u"KyTD", u"INFOSETINSTRUCTION=", &value)) {
            record->mainInstruction.setString(withLineBreaks(value).c_str());
            record->flags &= ~KyTDInfo::ClearMainInstruction;
        } else if (recordKey(line, u"KyTD", u"INFOSETEXPANDEDTEXTONCE=", &value)) {
            record->setExpandedText(KyMessageBoxLiteral(withLineBreaks(value)).c_str(), KyTDInfo::TextUsedOnce);
        } else if (line == u"OUTOFDATE") {
            // Unlike the keys above, this mark must match exactly, case included. If an answer
            // holds both marks, the later one decides, and this one also ends an earlier quiet.
            outOfDate = true;
            quiet = false;
        } else if (line == u"UPTODATE") {
            outOfDate = false;
            quiet = (checkFlags & CheckQuietWhenUpToDate) != 0;
        } else if (recordKey(line, u"AU_", u"DNLOADURL=", &value)) {
            // Offer lines count only when the request carried the automatic-update bit. They leave
            // state alone, so an offer is never taken for a downloaded file.
            if (autoUpdateWanted && au) au->setDownloadAddress(value.c_str());
        } else if (recordKey(line, u"AU_", u"VERSION=", &value)) {
            if (autoUpdateWanted && au) au->version = static_cast<int32_t>(std::atol(KyWide::toUtf8(value).c_str()));
        } else if (recordKey(line, u"AU_", u"DESC=", &value)) {
            if (autoUpdateWanted && au) au->description.setString(value.c_str());
        }
    }
}
