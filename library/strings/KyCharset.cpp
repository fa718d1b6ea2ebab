#include "KyCharset.h"

#include <string>

#include "KyWide.h"
#include "qxeencodings.h"

namespace KyCharset {

// Searched in this order: several names share a code page and the first one is canonical. The
// rows are the program's one table of encodings (qxeencodings.h), which the engine reads too.
const Row table[RowCount] = {
#define X(name, codePage) {u"" name, codePage},
    QXE_CHARSET_NAMES(X)
#undef X
};
#define X(name, codePage) +1
static_assert(0 QXE_CHARSET_NAMES(X) == RowCount, "every name of the table is a row");
#undef X

codepage_t getCodePageFromString(const char16_t* name)
{
    if (!name || !*name) return -1;
    for (const Row& row : table)
        if (KyWide::icmp(row.name, name) == 0) return row.codePage;
    return -1;
}

const char16_t* getCodePageName(codepage_t codePage)
{
    for (const Row& row : table)
        if (row.codePage == codePage) return row.name;
    return nullptr;
}

namespace {

// The labels browsers know beyond the names above, from the same table.
constexpr Row Labels[] = {
#define X(label, codePage) {u"" label, codePage},
    QXE_ENCODING_LABELS(X)
#undef X
};

bool isLabelSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// The number of "windows-N", "cpN", "x-cpN", "ibmN" or "msN"; -1 for any other name.
codepage_t numberedCodePage(const std::u16string& name)
{
    for (const char16_t* prefix : {u"windows-", u"x-cp", u"cp", u"ibm", u"ms"}) {
        const size_t n = KyWide::len(prefix);
        if (name.size() <= n || name.size() > n + 5 || KyWide::nicmp(name.c_str(), prefix, n) != 0) continue;
        codepage_t number = 0;
        for (size_t i = n; i < name.size(); ++i) {
            if (name[i] < u'0' || name[i] > u'9') return -1;
            number = number * 10 + static_cast<codepage_t>(name[i] - u'0');
        }
        return number >= 37 && number <= 65535 ? number : -1;   // 0 to 3 stand for the system's code pages
    }
    return -1;
}

}  // namespace

codepage_t getCodePageFromLabel(const char16_t* label, size_t length)
{
    if (!label) return -1;
    size_t begin = 0;
    while (begin < length && isLabelSpace(label[begin])) ++begin;
    while (length > begin && isLabelSpace(label[length - 1])) --length;
    if (begin == length) return -1;
    const std::u16string name(label + begin, length - begin);
    const codepage_t listed = getCodePageFromString(name.c_str());
    if (listed >= 0) return listed;
    codepage_t cp = -1;
    for (const Row& row : Labels)
        if (KyWide::icmp(row.name, name.c_str()) == 0) {
            cp = row.codePage;
            break;
        }
    if (cp < 0) cp = numberedCodePage(name);
    if (cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001) return cp;
    // The document is read with this code page: one the converters lack is no answer.
    return cp >= 0 && KyCodePage::isValidCodePage(cp) ? cp : -1;
}

}  // namespace KyCharset
