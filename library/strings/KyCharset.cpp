#include "KyCharset.h"

#include "KyWide.h"

namespace KyCharset {

// Searched in this order: several names share a code page and the first one is canonical.
const Row table[RowCount] = {
    {u"utf-8", 65001},
    {u"utf-16", 1201},
    {u"utf-16be", 1201},
    {u"utf-16le", 1200},
    {u"iso-8859-1", 28591},
    {u"us-ascii", 20127},
    {u"iso-8859-2", 28592},
    {u"iso-8859-3", 28593},
    {u"iso-8859-4", 28594},
    {u"iso-8859-5", 28595},
    {u"iso-8859-6", 28596},
    {u"iso-8859-7", 28597},
    {u"iso-8859-8", 28598},
    {u"iso-8859-9", 28599},
    {u"iso-8859-15", 28605},
    {u"shift_jis", 932},
    {u"shift-jis", 932},
    {u"utf-32", 12001},
    {u"utf-32be", 12001},
    {u"utf-32le", 12000},
    {u"utf-7", 65000},
    {u"windows-874", 874},
    {u"windows-1250", 1250},
    {u"windows-1251", 1251},
    {u"windows-1252", 1252},
    {u"windows-1253", 1253},
    {u"windows-1254", 1254},
    {u"windows-1255", 1255},
    {u"windows-1256", 1256},
    {u"windows-1257", 1257},
    {u"windows-1258", 1258},
    {u"ms932", 932},
    {u"big5", 950},
    {u"euc-jp", 20932},
    {u"cseucpkdfmtjapanese", 20932},
    {u"iso-2022-jp", 50220},
    {u"csiso2022jp", 50221},
    {u"iso-2022-kr", 50225},
    {u"x-cp50227", 50227},
};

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

}  // namespace KyCharset
