/*
 * Cuts the extension out of a file name or URL by scanning a trimmed copy backwards for the last
 * dot, with flags deciding which separators end the search. For a URL the query and anchor come
 * off first. When the extension found is a language suffix, the function calls itself once on the
 * name without it.
 */
#include "KyFileName.h"

#include "KyWide.h"
#include "PathProcessorW.h"

namespace KyStuff {

const char16_t* const LanguageSuffixes[24] = {
    u"dk", u"nl", u"en", u"ee", u"fr", u"de", u"el", u"he", u"it", u"ja", u"kr", u"nn",
    u"no", u"po", u"pt", u"pt-br", u"lu", u"ca", u"es", u"se", u"cz", u"ru", u"tw", u""};

void getFilenameExtension2(StrStore& extension, const StringBase& name, unsigned int flags)
{
    extension.reset();
    StrStore copy(name);
    copy.chopSpaces(StringBase::ChopBoth);

    if (flags & 0x04) {
        if (KyWide::nicmp(copy.c_str(), u"data:", 5) == 0)
            return;
        const long long q = copy.length ? getCharIndex(copy.buffer, u'?') : -1;
        if (q >= 0) {
            copy.buffer[q] = 0;
            copy.length = static_cast<size_t>(q);
        }
        PathProcessorW::getFilenameFromURL(copy, copy.c_str(), 0x1);
        PathProcessorW::getPathMinusAnchor(copy, copy.c_str());
    }

    const bool posix = PathProcessorW::isPosixPath(copy.c_str());
    size_t i = copy.length;
    while (i > 0) {
        const char16_t c = copy.buffer[i - 1];
        if (c == u'.')
            break;
        if ((flags & 0x02) && (c == u'/' || c == u'\\'))
            return;
        if ((flags & 0x01) && (c == u'\\' || (posix && c == u'/')))
            return;
        --i;
    }
    if (i == 0)
        return;
    extension.setStringAndStringLength(copy.buffer + i, static_cast<long long>(copy.length - i));

    // For "index.html.en" the first pass finds "en", "index.html" is left, and the second pass
    // gives "html". Clearing 0x08 limits this to one extra pass, and "readme.en" keeps "en"
    // because its inner result is empty.
    if ((flags & 0x08) && isStringInArrayNoCase(extension.c_str(), const_cast<const char16_t**>(LanguageSuffixes))) {
        StrStore shorter(name);
        if (shorter.endsWithNoCase(extension.c_str())) {
            shorter.buffer[shorter.length - extension.length] = 0;
            shorter.length -= extension.length;
            shorter.chopIfExists(u'.');
        }
        StrStore inner;
        getFilenameExtension2(inner, shorter, flags & ~0x08u);
        if (inner.length > 0)
            extension = inner;
    }
}

}  // namespace KyStuff
