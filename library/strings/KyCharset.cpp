#include "KyCharset.h"

#include <string>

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

namespace {

// The Encoding Standard's labels that the table above does not hold, with the code page of their
// encoding. EUC-KR is read as its superset 949, as browsers do; the labels of the "replacement"
// encoding and x-user-defined are left out.
constexpr Row Labels[] = {
    {u"unicode-1-1-utf-8", 65001}, {u"unicode11utf8", 65001}, {u"unicode20utf8", 65001}, {u"utf8", 65001},
    {u"x-unicode20utf8", 65001},
    {u"866", 866}, {u"cp866", 866}, {u"csibm866", 866}, {u"ibm866", 866},
    {u"csisolatin2", 28592}, {u"iso-ir-101", 28592}, {u"iso8859-2", 28592}, {u"iso88592", 28592},
    {u"iso_8859-2", 28592}, {u"iso_8859-2:1987", 28592}, {u"l2", 28592}, {u"latin2", 28592},
    {u"csisolatin3", 28593}, {u"iso-ir-109", 28593}, {u"iso8859-3", 28593}, {u"iso88593", 28593},
    {u"iso_8859-3", 28593}, {u"iso_8859-3:1988", 28593}, {u"l3", 28593}, {u"latin3", 28593},
    {u"csisolatin4", 28594}, {u"iso-ir-110", 28594}, {u"iso8859-4", 28594}, {u"iso88594", 28594},
    {u"iso_8859-4", 28594}, {u"iso_8859-4:1988", 28594}, {u"l4", 28594}, {u"latin4", 28594},
    {u"csisolatincyrillic", 28595}, {u"cyrillic", 28595}, {u"iso-ir-144", 28595}, {u"iso8859-5", 28595},
    {u"iso88595", 28595}, {u"iso_8859-5", 28595}, {u"iso_8859-5:1988", 28595},
    {u"arabic", 28596}, {u"asmo-708", 28596}, {u"csiso88596e", 28596}, {u"csiso88596i", 28596},
    {u"csisolatinarabic", 28596}, {u"ecma-114", 28596}, {u"iso-8859-6-e", 28596}, {u"iso-8859-6-i", 28596},
    {u"iso-ir-127", 28596}, {u"iso8859-6", 28596}, {u"iso88596", 28596}, {u"iso_8859-6", 28596},
    {u"iso_8859-6:1987", 28596},
    {u"csisolatingreek", 28597}, {u"ecma-118", 28597}, {u"elot_928", 28597}, {u"greek", 28597},
    {u"greek8", 28597}, {u"iso-ir-126", 28597}, {u"iso8859-7", 28597}, {u"iso88597", 28597},
    {u"iso_8859-7", 28597}, {u"iso_8859-7:1987", 28597}, {u"sun_eu_greek", 28597},
    {u"csiso88598e", 28598}, {u"csisolatinhebrew", 28598}, {u"hebrew", 28598}, {u"iso-8859-8-e", 28598},
    {u"iso-ir-138", 28598}, {u"iso8859-8", 28598}, {u"iso88598", 28598}, {u"iso_8859-8", 28598},
    {u"iso_8859-8:1988", 28598}, {u"visual", 28598},
    {u"csiso88598i", 38598}, {u"iso-8859-8-i", 38598}, {u"logical", 38598},
    {u"csisolatin6", 28600}, {u"iso-8859-10", 28600}, {u"iso-ir-157", 28600}, {u"iso8859-10", 28600},
    {u"iso885910", 28600}, {u"l6", 28600}, {u"latin6", 28600},
    {u"iso-8859-13", 28603}, {u"iso8859-13", 28603}, {u"iso885913", 28603},
    {u"iso-8859-14", 28604}, {u"iso8859-14", 28604}, {u"iso885914", 28604},
    {u"csisolatin9", 28605}, {u"iso8859-15", 28605}, {u"iso885915", 28605}, {u"iso_8859-15", 28605},
    {u"l9", 28605},
    {u"iso-8859-16", 28606},
    {u"cskoi8r", 20866}, {u"koi", 20866}, {u"koi8", 20866}, {u"koi8-r", 20866}, {u"koi8_r", 20866},
    {u"koi8-ru", 21866}, {u"koi8-u", 21866},
    {u"csmacintosh", 10000}, {u"mac", 10000}, {u"macintosh", 10000}, {u"x-mac-roman", 10000},
    {u"dos-874", 874}, {u"iso-8859-11", 874}, {u"iso8859-11", 874}, {u"iso885911", 874}, {u"tis-620", 874},
    {u"x-cp1250", 1250}, {u"x-cp1251", 1251},
    {u"ansi_x3.4-1968", 1252}, {u"ascii", 1252}, {u"cp819", 1252}, {u"csisolatin1", 1252}, {u"ibm819", 1252},
    {u"iso-ir-100", 1252}, {u"iso8859-1", 1252}, {u"iso88591", 1252}, {u"iso_8859-1", 1252},
    {u"iso_8859-1:1987", 1252}, {u"l1", 1252}, {u"latin1", 1252}, {u"x-cp1252", 1252},
    {u"x-cp1253", 1253},
    {u"csisolatin5", 1254}, {u"iso-ir-148", 1254}, {u"iso8859-9", 1254}, {u"iso88599", 1254},
    {u"iso_8859-9", 1254}, {u"iso_8859-9:1989", 1254}, {u"l5", 1254}, {u"latin5", 1254}, {u"x-cp1254", 1254},
    {u"x-cp1255", 1255}, {u"x-cp1256", 1256}, {u"x-cp1257", 1257}, {u"x-cp1258", 1258},
    {u"x-mac-cyrillic", 10007}, {u"x-mac-ukrainian", 10007},
    {u"chinese", 936}, {u"csgb2312", 936}, {u"csiso58gb231280", 936}, {u"gb2312", 936}, {u"gb_2312", 936},
    {u"gb_2312-80", 936}, {u"gbk", 936}, {u"iso-ir-58", 936}, {u"x-gbk", 936},
    {u"gb18030", 54936},
    {u"big5-hkscs", 950}, {u"cn-big5", 950}, {u"csbig5", 950}, {u"x-x-big5", 950},
    {u"x-euc-jp", 20932},
    {u"csshiftjis", 932}, {u"ms_kanji", 932}, {u"sjis", 932}, {u"windows-31j", 932}, {u"x-sjis", 932},
    {u"cseuckr", 949}, {u"csksc56011987", 949}, {u"euc-kr", 949}, {u"iso-ir-149", 949}, {u"korean", 949},
    {u"ks_c_5601-1987", 949}, {u"ks_c_5601-1989", 949}, {u"ksc5601", 949}, {u"ksc_5601", 949},
    {u"windows-949", 949},
    {u"unicodefffe", 1201},
    {u"csunicode", 1200}, {u"iso-10646-ucs-2", 1200}, {u"ucs-2", 1200}, {u"unicode", 1200}, {u"unicodefeff", 1200},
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
