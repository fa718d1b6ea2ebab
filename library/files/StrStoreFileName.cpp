// StrStore members on file names, path segments, anchors and queries, and links to files.
#include <cstddef>

#include "KyCharRef.h"
#include "KyFileName.h"
#include "KyPath.h"
#include "KyWide.h"
#include "PathProcessorW.h"
#include "StrStore.h"

namespace {

// The separator of a local path: "/" in a POSIX path, else a backslash.
char16_t localSeparator(const char16_t* text)
{
    return PathProcessorW::isPosixPath(text) ? u'/' : u'\\';
}

const char16_t* const WellKnownExtensions[] = {u".jpg", u".jpeg", u".gif", u".pdf",
                                               u".png", u".exe", u".htm", u".html"};

}  // namespace

// `extension` comes without its dot, which is added here: "report" with "htm" gives "report.htm".
// A name that already has an extension is returned unchanged.
StrStore StrStore::appendDefaultFileExtension(const char16_t* fileName, const char16_t* extension,
                                              unsigned int flags)
{
    StrStore result(fileName ? fileName : u"");
    // An empty name stays empty: ".htm" alone names nothing.
    if (result.length == 0 || !extension || !*extension)
        return result;
    StrStore found;
    KyStuff::getFilenameExtension2(found, result, KyStuff::ExtensionStopAtSeparator);
    if (found.length > 0)
        return result;
    // Flag 0x1 looks on disk: an existing file named without an extension keeps its name.
    if ((flags & 0x1) && KyPath::fileExists(result.c_str()))
        return result;
    result.chopIfExists(u'.');
    result << u'.' << extension;
    return result;
}

// Returns 1 when a segment was dropped, 0 when nothing lies above, -1 without a separator mode;
// 0x2 wins over 0x1. With mode 1, "C:\a\b\" loses its last backslash, then the scan stops before
// "b" and leaves "C:\a".
int StrStore::chopLastFileOrDir(unsigned int flags)
{
    char16_t sep;
    if (flags & 0x2)
        sep = u'/';
    else if (flags & 0x1)
        sep = u'\\';
    else
        return -1;
    chopSpaces(ChopBoth);
    if (length == 0)
        return 0;
    if (sep == u'\\')
        sep = localSeparator(buffer);
    // This cut stays even when the result is 0: "C:\" becomes "C:" and no further separator is
    // found.
    if (buffer[length - 1] == sep) {
        endAt(length - 1);
        if (length == 0)
            return 0;
    }
    size_t i = length;
    while (i > 0 && buffer[i - 1] != sep)
        --i;
    if (i == 0)
        return 0;
    const size_t at = i - 1;
    if (at == 0) {
        endAt(0);
        return 1;
    }
    if (buffer[at - 1] == sep) {
        // The first doubled separator opens a URL's host or a network path: nothing above it.
        size_t first = 0;
        while (!(buffer[first] == sep && buffer[first + 1] == sep))
            ++first;
        if (first == at - 1)
            return 0;
    }
    endAt(at);
    return 1;
}

// "a.htm#x" becomes "a.htm", `anchor` gets "#x" and 2 is returned. `anchor` must be a different
// string, since it is emptied first.
long long StrStore::chopAnchor(StrStore* anchor)
{
    if (anchor)
        anchor->reset();
    if (length == 0)
        return 0;
    const long long i = getCharIndex_FromEnd(u'#');
    if (i < 0)
        return 0;
    const size_t at = static_cast<size_t>(i);
    if (anchor)
        anchor->setStringAndStringLength(buffer + at, static_cast<long long>(length - at));
    const long long removed = static_cast<long long>(length - at);
    endAt(at);
    return removed;
}

// Only a "?" after the last "/" counts: "a/b?x=1" loses 4 characters, but "a?u=/b" stays whole.
int StrStore::chopGetMethodStuff()
{
    for (size_t i = length; i > 0; --i) {
        const char16_t c = buffer[i - 1];
        if (c == u'/')
            return 0;
        if (c == u'?') {
            const int removed = static_cast<int>(length - (i - 1));
            endAt(i - 1);
            return removed;
        }
    }
    return 0;
}

bool StrStore::chopFileNameEx(unsigned int flags)
{
    if (length == 0)
        return false;
    const char16_t sep = localSeparator(buffer);
    size_t i = length;
    while (i > 0 && buffer[i - 1] != sep)
        --i;
    if (i == 0)
        return false;
    endAt((flags & 0x1) ? i - 1 : i);
    return true;
}

bool StrStore::chopFileNameEx(char16_t* path, unsigned int flags)
{
    if (!path || !*path)
        return false;
    const char16_t sep = localSeparator(path);
    char16_t* last = KyStuff::getCharPointer_FromEnd(path, sep);
    if (!last)
        return false;
    // Cuts in place; at worst the second form overwrites the terminator already there, so the
    // caller's buffer never has to grow.
    if (flags & 0x1)
        *last = 0;
    else
        last[1] = 0;
    return true;
}

bool StrStore::endsWithExtension() const
{
    if (!containsChar(u'.'))
        return false;
    for (const char16_t* ext : WellKnownExtensions)
        if (endsWithNoCase(ext))
            return true;
    return false;
}

// Flag 0x1 appends to `out` instead of replacing it; without flag 0x2 the text is added as it
// stands, with no link around it.
StrStore& StrStore::getHTMLLinkEx(StrStore& out, const char16_t* attributes, unsigned int flags) const
{
    // out may be this string.
    const StrStore self(*this);
    if (!(flags & 0x1)) out.reset();
    if (!(flags & 0x2)) {
        out << self;
        return out;
    }
    StrStore address(self);
    // Only the address turns into a file URL; the visible text keeps the path as written.
    if (PathProcessorW::isFileOrDir(self.c_str(), PathProcessorW::FileOrDirDriveAndRoot)) {
        address.convertToFileProtocol();
        address.replaceString(u" ", u"%20", true);
    }
    // Addresses and texts come from documents and the web: escape them so they stay data.
    KyStuff::replaceHTMLSpecialCharsEx(address, address, nullptr, 0);
    StrStore linkText;
    KyStuff::replaceHTMLSpecialCharsEx(linkText, self, nullptr, 0);

    out << u"<a";
    if (attributes && *attributes) out.append_WithSpace(attributes);
    out << u" href=\"" << address << u"\">" << linkText << u"</a>";
    return out;
}
