/*
 * Resolves, cuts and classifies Windows paths, POSIX paths and URLs by reading their characters;
 * only the two absolute-file methods hand text to KyPath. Results go to the caller's StrStore, and
 * no state is kept between calls. getAbsolutePathFromRelative is the centre: it settles the
 * separator mode, trims the base, hands "//" references to networkPath, joins the rest and passes
 * the outcome through removeRelativeDirs. A text with one leading "/" counts as a POSIX path, and
 * that test decides in many methods which characters separate segments.
 */
#include "PathProcessorW.h"

#include <string>

#include "KyErrorNumbers.h"
#include "KyPath.h"
#include "KyWide.h"

namespace {

using KyStuff::StringBase;

constexpr size_t FullPathBuffer = 4096;   // characters, the NUL included

bool beginsWith(const char16_t* text, const char16_t* prefix)
{
    return KyWide::ncmp(text, prefix, KyWide::len(prefix)) == 0;
}

bool endsWithChar(const StrStore& s, char16_t c)
{
    return s.length > 0 && s.buffer[s.length - 1] == c;
}

// A letter, ":" and a backslash.
bool isDrivePath(const char16_t* t)
{
    return KyWide::isAlpha(t[0]) && t[1] == u':' && t[2] == u'\\';
}

// Drive-absolute Windows text ("C:\..." or "C:/..."): the full-path call's answer needs no
// current folder, so it is worked out on the text alone.
bool windowsFullPath(const char16_t* t, std::u16string& out)
{
    if (!(KyWide::isAlpha(t[0]) && t[1] == u':' && (t[2] == u'\\' || t[2] == u'/')))
        return false;
    std::u16string path(t);
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
    out = KyPath::collapseSegments(path, u'\\', 3);
    // A result of 4096 characters or more counts as failure, since one place is kept for the NUL.
    return out.size() < FullPathBuffer;
}

// A Windows text that names no POSIX path: a drive ("C:x") or a network path ("\\server").
bool isWindowsOnlyPath(const char16_t* t)
{
    return (KyWide::isAlpha(t[0]) && t[1] == u':') || (t[0] == u'\\' && t[1] == u'\\');
}

void replaceAbsolute(StrStore& path, bool search)
{
    const char16_t* t = path.c_str();
    if (KyWide::startsWithNoCase(t, u"http:") || KyWide::startsWithNoCase(t, u"https:"))
        return;
    std::u16string full;
    bool ok;
    // Order matters: a drive path too long for the first test, "C:x" and "\\server" all reach the
    // second one, which keeps them away from the KyPath lookups. On failure path keeps its text.
    if (windowsFullPath(t, full))
        ok = true;
    else if (isWindowsOnlyPath(t))
        ok = false;
    else if (search)
        ok = KyPath::searchPath(t, full, FullPathBuffer);
    else
        ok = KyPath::getFullPathName(t, full, FullPathBuffer);
    if (ok && !full.empty() && full != t)
        path.setStringAndStringLength(full.data(), static_cast<long long>(full.size()));
}

unsigned separatorMode(unsigned mode)
{
    // When both bits are set, backslash wins.
    return (mode & PathProcessorW::ModeBackslash) ? PathProcessorW::ModeBackslash : PathProcessorW::ModeUrl;
}

// Takes the characters up to the end, a "/" or a ":".
void takeHost(StrStore& out, const char16_t* p)
{
    const char16_t* e = p;
    while (*e && *e != u'/' && *e != u':')
        ++e;
    out.setStringAndStringLength(p, e - p);
}

void schemeHostToken(StrStore& out, const char16_t* url, unsigned flags, const char16_t* scheme)
{
    out.reset();
    if (!url || !(flags & 0x1))
        return;
    const char16_t* p = url;
    if (KyWide::startsWithNoCase(p, scheme))
        p += KyWide::len(scheme);
    while (*p == u'/')
        ++p;
    takeHost(out, p);
}

}  // namespace

void PathProcessorW::getAbsoluteFilePath(StrStore& path)
{
    replaceAbsolute(path, false);
}

void PathProcessorW::getAbsoluteSearchFilePath(StrStore& path)
{
    replaceAbsolute(path, true);
}

bool PathProcessorW::isPosixPath(const char16_t* text)
{
    return text && text[0] == u'/' && text[1] != u'/';
}

bool PathProcessorW::isSeparatorOf(const char16_t* path, char16_t c)
{
    return c == u'/' || (c == u'\\' && !isPosixPath(path));
}

void PathProcessorW::removeRelativeDirs(StrStore& out, const char16_t* path, unsigned mode, int* status)
{
    if (!(mode & (ModeBackslash | ModeUrl)))
        throw Exception(KyErr::text(KyErr::PathDotsModeRequired));
    const unsigned m = separatorMode(mode);
    const char16_t sep = m == ModeBackslash ? u'\\' : u'/';
    const std::u16string text = path ? path : u"";   // path may be out's own text
    const size_t n = text.size();

    StrStore result;
    size_t copied = 0;   // start of the text not yet appended
    size_t i = 0;
    while (i < n) {
        // The tests need a separator on both sides, so "../a" at the start and "a/.." at the end
        // stay as they are. For "a/b/../c", "a/b" is appended, its last segment is chopped, and i
        // moves to the "/" before "c".
        if (text[i] == sep && i + 3 < n && text[i + 1] == u'.' && text[i + 2] == u'.' && text[i + 3] == sep) {
            result.append(text.data() + copied, static_cast<long long>(i - copied));
            if (result.chopLastFileOrDir(m) != 1) {
                out.reset();
                if (status)
                    *status = -2;
                return;
            }
            // Stopping on the closing separator lets it open the next match, as in "/../../", and
            // keeps it for the text appended later.
            i += 3;
            copied = i;
        } else if (text[i] == sep && i + 2 < n && text[i + 1] == u'.' && text[i + 2] == sep) {
            result.append(text.data() + copied, static_cast<long long>(i - copied));
            i += 2;
            copied = i;
        } else {
            ++i;
        }
    }
    result.append(text.data() + copied, static_cast<long long>(n - copied));
    if (status)
        *status = 0;
    out.setStringAndStringLength(result.c_str(), static_cast<long long>(result.length));
}

namespace {

// The two cases of the network-path resolution; false when neither applies.
bool networkPath(StrStore& out, const StrStore& base, const StrStore& relative, int* status)
{
    out.reset();
    const char16_t* b = base.c_str();
    if (isDrivePath(b) || PathProcessorW::isPosixPath(b)) {
        // A network path against a local file is a file URL with a host.
        out.setString(u"file:");
    } else {
        const char16_t* colon = KyWide::chr(b, u':');
        if (!colon || colon[1] != u'/' || colon[2] != u'/')
            return false;
        out.setStringAndStringLength(b, colon - b + 1);
    }
    out.append(relative.c_str(), static_cast<long long>(relative.length));
    if (relative.length < 2 || !KyWide::chr(relative.c_str() + 2, u'/'))
        out << u'/';
    PathProcessorW::removeRelativeDirs(out, out.c_str(), PathProcessorW::ModeUrl, status);
    return true;
}

}  // namespace

void PathProcessorW::getAbsolutePathFromRelativeAux(StrStore& out, StrStore& base, StrStore& relative, int* status)
{
    int st = 0;
    // The result of networkPath is dropped: when no case applies, status is 0 and out is empty, so
    // callers have to look at out.
    networkPath(out, base, relative, &st);
    if (status)
        *status = st;
}

int PathProcessorW::getAbsolutePathFromRelative(StrStore& out, const char16_t* base, const char16_t* relative,
                                                unsigned flags)
{
    // out is emptied before base and relative are copied, so neither may point into it.
    out.reset();
    StrStore rel(relative ? relative : u"");
    rel.chopSpaces(StringBase::ChopBoth);
    StrStore b(base ? base : u"");

    unsigned mode = flags & (ModeBackslash | ModeUrl);
    if (flags & FlagModeFromBase) {
        const char16_t* p = b.c_str();
        while (*p && *p != u'/' && *p != u'\\')
            ++p;
        mode |= *p == u'/' ? ModeUrl : ModeBackslash;
    }

    const bool anchorRef = rel.length > 0 && rel.buffer[0] == u'#';
    // A reference such as "#top" belongs to the same document, so the base keeps its query.
    // Otherwise the query goes, so that a "/" inside it is not taken for a folder.
    if (!anchorRef) {
        long long q = b.length ? KyStuff::getCharIndex(b.buffer, u'?') : -1;
        if (q >= 0)
            b.endAt(static_cast<size_t>(q));
    }
    b.chopSpaces(StringBase::ChopBoth);

    if (beginsWith(rel.c_str(), u"//")) {
        int st = 0;
        if (networkPath(out, b, rel, &st))
            return st < 0 ? AboveFirstSegment : Ok;
    }

    const bool absolute = isAbsolutePath(rel.c_str());
    bool posix = false;
    if (absolute) {
        b.reset();
    } else {
        // A POSIX base (or a POSIX path on its own) is a file-system path: "/" separates whatever
        // the caller's mode, and its backslashes are plain characters.
        posix = isPosixPath(b.c_str()) || (b.length == 0 && isPosixPath(rel.c_str()));
        if (flags & FlagKeepBaseIfRelative) {
            out.setString(base ? base : u"");
            return Ok;
        }
        if ((flags & FlagSlashesToBackslash) && !posix) {
            rel.replaceChar(u'/', u'\\');
            mode = ModeBackslash;
        }
    }

    // This check precedes the POSIX override, so a call that ends up without a mode fails even for
    // a POSIX base.
    if (!(mode & (ModeBackslash | ModeUrl)))
        throw Exception(KyErr::text(KyErr::PathModeRequired) + u": flag 1 or 2 is required");
    if (posix)
        mode = ModeUrl;
    mode = separatorMode(mode);
    const char16_t sep = mode == ModeBackslash ? u'\\' : u'/';

    bool putSeparator = !absolute;
    if (flags & FlagBaseIsFile) {
        // For "p.htm" and "#a" the whole base stays and no separator is added, giving "p.htm#a". A
        // base such as "d/" loses its "/" below, so putSeparator stays true to put it back.
        if ((flags & FlagAnchorKeepsBase) && anchorRef) {
            putSeparator = putSeparator && (b.length == 0 || endsWithChar(b, sep));
        } else if (!endsWithChar(b, sep)) {
            b.chopLastFileOrDir(mode);
        }
    }

    if (endsWithChar(b, sep))
        b.endAt(b.length - 1);
    b.chopSpaces(StringBase::ChopBoth);
    int st = 0;
    removeRelativeDirs(b, b.c_str(), mode, &st);
    if (st < 0)
        return AboveFirstSegment;

    if (rel.length > 0 && rel.buffer[0] == sep) {
        // Rooted: a URL keeps its scheme and host, a drive path its drive.
        while (b.chopLastFileOrDir(mode) == 1) {
        }
        rel.setStringAndStringLength(rel.buffer + 1, static_cast<long long>(rel.length - 1));
    }

    // Each leading "../" takes one segment off the base; a base with none left ends the call with
    // AboveBaseRoot.
    for (;;) {
        const char16_t* r = rel.c_str();
        if (!(r[0] == u'.' && r[1] == u'.' && r[2] == sep))
            break;
        if (b.chopLastFileOrDir(mode) != 1)
            return AboveBaseRoot;
        rel.setStringAndStringLength(rel.buffer + 3, static_cast<long long>(rel.length - 3));
    }
    // Runs after the ".." loop, so "./../x" becomes "../x" here and its ".." is resolved by the
    // final pass.
    for (;;) {
        const char16_t* r = rel.c_str();
        if (!(r[0] == u'.' && r[1] == sep))
            break;
        rel.setStringAndStringLength(rel.buffer + 2, static_cast<long long>(rel.length - 2));
    }

    StrStore result(b);
    if (putSeparator)
        result << sep;
    result << rel;
    // Needed for dots inside the reference, such as "x/../y", which the loops above do not touch.
    removeRelativeDirs(out, result.c_str(), mode, &st);
    if (st < 0) {
        out.reset();
        return AboveFirstSegment;
    }
    return Ok;
}

void PathProcessorW::getPathMinusQuery(StrStore& out, const char16_t* path)
{
    if (!path) {
        out.reset();
        return;
    }
    const char16_t* q = KyWide::chr(path, u'?');
    // When path is out's own text it is cut in place and not copied onto itself. Only a pointer to
    // the start of out's buffer is recognised.
    if (path == out.buffer) {
        if (q)
            out.endAt(static_cast<size_t>(q - path));
        return;
    }
    if (q)
        out.setStringAndStringLength(path, q - path);
    else
        out.setString(path);
}

void PathProcessorW::getPathMinusAnchor(StrStore& out, const char16_t* path)
{
    if (!path) {
        out.reset();
        return;
    }
    if (path != out.buffer)
        out.setString(path);
    out.chopAnchor(nullptr);
}

bool PathProcessorW::isAbsolutePath(const char16_t* text)
{
    if (!text)
        return false;
    while (KyWide::isSpace(*text))
        ++text;
    // A colon counts only before the first separator: "mailto:a" and "C:x" are absolute, "a/b:c"
    // and "/a:b" are not.
    while (*text && *text != u':' && *text != u'/' && *text != u'\\')
        ++text;
    return *text == u':';
}

bool PathProcessorW::isFileOrDir(const char16_t* text, unsigned flags)
{
    if (!text)
        return false;
    if (!(flags & 0x3))
        return false;
    if (isPosixPath(text))
        return true;
    // Bit 0x1 is the stricter test and wins when both are set: "C:x" passes with 0x2 alone but not
    // with 0x3.
    if (flags & 0x1)
        return isDrivePath(text);
    return KyWide::isAlpha(text[0]) && text[1] == u':';
}

bool PathProcessorW::isDirectory(const char16_t* text)
{
    if (!text || !*text)
        return false;
    const char16_t* q = KyWide::chr(text, u'?');
    const size_t n = q ? static_cast<size_t>(q - text) : KyWide::len(text);
    if (n == 0)
        return false;
    return text[n - 1] == u'\\' || (text[n - 1] == u'/' && isPosixPath(text));
}

bool PathProcessorW::isFilename(const char16_t* text)
{
    if (!text || !*text || isDirectory(text))
        return false;
    return isDrivePath(text) || (text[0] == u'\\' && text[1] == u'\\') || isPosixPath(text);
}

bool PathProcessorW::getFilenameFromPath(StrStore& out, const char16_t* path, bool url)
{
    if (!path) {
        out.reset();
        return false;
    }
    const size_t n = KyWide::len(path);
    // In a POSIX path a colon is an ordinary character, so "/a/b:c" gives "b:c".
    const bool posix = !url && isPosixPath(path);
    size_t i = n;
    while (i > 0) {
        const char16_t c = path[i - 1];
        const bool stop = posix ? c == u'/' : (c == u':' || c == (url ? u'/' : u'\\'));
        if (stop)
            break;
        --i;
    }
    // No separator was found, so the whole text is the name and the result is false. "C:\d\"
    // instead gives an empty name and true.
    if (i == 0) {
        if (path != out.buffer)
            out.setString(path);
        return false;
    }
    out.setStringAndStringLength(path + i, static_cast<long long>(n - i));
    return true;
}

void PathProcessorW::getFilenameFromURL(StrStore& out, const char16_t* url, unsigned flags)
{
    if (!url || !*url) {
        out.reset();
        return;
    }
    const std::u16string text = url;   // url may be out's own text
    const size_t n = text.size();
    const size_t lastSlash = text.rfind(u'/');
    const size_t after = lastSlash == std::u16string::npos ? 0 : lastSlash + 1;
    size_t end = n;
    const size_t q = text.find(u'?', after);
    if (q != std::u16string::npos)
        end = q;
    // The earlier mark wins: "p.htm#a?b" gives "p.htm" with 0x2 and "p.htm#a" without it.
    if (flags & 0x2) {
        const size_t a = text.find(u'#', after);
        if (a != std::u16string::npos && a < end)
            end = a;
    }
    // A "/" as the segment's own last character is no boundary: "d/" is the file part of "h/d/".
    size_t start = 0;
    // end - 2 would wrap round for a shorter text. For "h/d/" the search starts at "d", finds the
    // "/" at index 1 and gives "d/".
    if (end >= 2) {
        const size_t s = text.rfind(u'/', end - 2);
        if (s != std::u16string::npos)
            start = s + 1;
    }
    out.setStringAndStringLength(text.data() + start, static_cast<long long>(end - start));
}

bool PathProcessorW::normalizeFile(StrStore& path)
{
    const char16_t* t = path.c_str();
    if (!KyWide::startsWithNoCase(t, u"file:/"))
        return false;
    const char16_t* p = t + 5;
    while (*p == u'/')
        ++p;
    std::u16string rest(p);
    if (KyWide::isAlpha(p[0]) && p[1] == u':') {
        for (char16_t& c : rest)
            if (c == u'/')
                c = u'\\';
    } else {
        // No drive: a POSIX path, whose file URL is "file://" followed by it.
        rest.insert(rest.begin(), u'/');
    }
    path.setStringAndStringLength(rest.data(), static_cast<long long>(rest.size()));
    return true;
}

void PathProcessorW::getFTPToken(StrStore& out, const char16_t* url, unsigned flags)
{
    out.reset();
    if (!url)
        return;
    if (flags & 0x1) {
        const char16_t* p = url;
        if (KyWide::startsWithNoCase(p, u"ftp://"))
            p += 6;
        // User information ends at an "@" before the path; one in the path is part of it.
        const char16_t* slash = KyWide::chr(p, u'/');
        // Without this step "u:p@h/a" would give "u", as takeHost stops at the first colon.
        const char16_t* at = KyWide::chr(p, u'@');
        if (at && (!slash || at < slash))
            p = at + 1;
        takeHost(out, p);
        return;
    }
    const char16_t* last = KyWide::rchr(url, u'/');
    if (flags & 0x20) {
        if (last)
            out.setString(last + 1);
        return;
    }
    if (flags & 0x10) {
        const char16_t* first = KyWide::str(url, u"//");
        const char16_t* from = first ? first + 2 : url;
        if (last && last > from)
            out.setStringAndStringLength(from, last - from);
    }
}

void PathProcessorW::getGopherToken(StrStore& out, const char16_t* url, unsigned flags)
{
    schemeHostToken(out, url, flags, u"gopher:");
}

void PathProcessorW::getMMSToken(StrStore& out, const char16_t* url, unsigned flags)
{
    schemeHostToken(out, url, flags, u"mms:");
}

void PathProcessorW::getRTSPToken(StrStore& out, const char16_t* url, unsigned flags)
{
    schemeHostToken(out, url, flags, u"rtsp:");
}

void PathProcessorW::getTelnetToken(StrStore& out, const char16_t* url, unsigned flags)
{
    schemeHostToken(out, url, flags, u"telnet:");
}
