/* The encodings of the whole program, by the Windows code page numbers that the programs hand the
 * engine (QXEJobIntCodePage) and read back (QXEResultIntCodePage), and the labels by which pages,
 * HTTP headers and XML declarations name them. One table: the library's charset names
 * (library/strings/KyCharset.cpp) and the engine's reading of declarations and code pages
 * (engine/text/QxeDeclaredEncoding.cpp) are both made from these rows, so that a label names the same
 * code page everywhere and every code page a label gives is one the engine reads.
 *
 * Rows are X-macro calls; a file defines X, expands the list and undefines X. Labels are ASCII and
 * lower case; they are compared ignoring ASCII case. C, so that it stays part of the engine's
 * interface like qxeapi.h.
 */
#ifndef QXEENCODINGS_H
#define QXEENCODINGS_H

/* QXE_CHARSET_NAMES(X): X(name, codePage). The charset names, searched in this order: several
 * names share a code page and the first row of a code page gives its canonical name. */
#define QXE_CHARSET_NAMES(X) \
    X("utf-8", 65001) \
    X("utf-16", 1201) \
    X("utf-16be", 1201) \
    X("utf-16le", 1200) \
    X("iso-8859-1", 28591) \
    X("us-ascii", 20127) \
    X("iso-8859-2", 28592) \
    X("iso-8859-3", 28593) \
    X("iso-8859-4", 28594) \
    X("iso-8859-5", 28595) \
    X("iso-8859-6", 28596) \
    X("iso-8859-7", 28597) \
    X("iso-8859-8", 28598) \
    X("iso-8859-9", 28599) \
    X("iso-8859-15", 28605) \
    X("shift_jis", 932) \
    X("shift-jis", 932) \
    X("utf-32", 12001) \
    X("utf-32be", 12001) \
    X("utf-32le", 12000) \
    X("utf-7", 65000) \
    X("windows-874", 874) \
    X("windows-1250", 1250) \
    X("windows-1251", 1251) \
    X("windows-1252", 1252) \
    X("windows-1253", 1253) \
    X("windows-1254", 1254) \
    X("windows-1255", 1255) \
    X("windows-1256", 1256) \
    X("windows-1257", 1257) \
    X("windows-1258", 1258) \
    X("ms932", 932) \
    X("big5", 950) \
    X("euc-jp", 20932) \
    X("cseucpkdfmtjapanese", 20932) \
    X("iso-2022-jp", 50220) \
    X("csiso2022jp", 50221) \
    X("iso-2022-kr", 50225) \
    X("x-cp50227", 50227)

/* QXE_ENCODING_LABELS(X): X(label, codePage). The further labels browsers know (the Encoding
 * Standard's), searched after the charset names; EUC-KR is read as its superset 949, as browsers
 * do. The labels of the "replacement" encoding and x-user-defined are left out. */
#define QXE_ENCODING_LABELS(X) \
    X("unicode-1-1-utf-8", 65001) X("unicode11utf8", 65001) X("unicode20utf8", 65001) X("utf8", 65001) \
    X("x-unicode20utf8", 65001) \
    X("866", 866) X("cp866", 866) X("csibm866", 866) X("ibm866", 866) \
    X("csisolatin2", 28592) X("iso-ir-101", 28592) X("iso8859-2", 28592) X("iso88592", 28592) \
    X("iso_8859-2", 28592) X("iso_8859-2:1987", 28592) X("l2", 28592) X("latin2", 28592) \
    X("csisolatin3", 28593) X("iso-ir-109", 28593) X("iso8859-3", 28593) X("iso88593", 28593) \
    X("iso_8859-3", 28593) X("iso_8859-3:1988", 28593) X("l3", 28593) X("latin3", 28593) \
    X("csisolatin4", 28594) X("iso-ir-110", 28594) X("iso8859-4", 28594) X("iso88594", 28594) \
    X("iso_8859-4", 28594) X("iso_8859-4:1988", 28594) X("l4", 28594) X("latin4", 28594) \
    X("csisolatincyrillic", 28595) X("cyrillic", 28595) X("iso-ir-144", 28595) X("iso8859-5", 28595) \
    X("iso88595", 28595) X("iso_8859-5", 28595) X("iso_8859-5:1988", 28595) \
    X("arabic", 28596) X("asmo-708", 28596) X("csiso88596e", 28596) X("csiso88596i", 28596) \
    X("csisolatinarabic", 28596) X("ecma-114", 28596) X("iso-8859-6-e", 28596) X("iso-8859-6-i", 28596) \
    X("iso-ir-127", 28596) X("iso8859-6", 28596) X("iso88596", 28596) X("iso_8859-6", 28596) \
    X("iso_8859-6:1987", 28596) \
    X("csisolatingreek", 28597) X("ecma-118", 28597) X("elot_928", 28597) X("greek", 28597) \
    X("greek8", 28597) X("iso-ir-126", 28597) X("iso8859-7", 28597) X("iso88597", 28597) \
    X("iso_8859-7", 28597) X("iso_8859-7:1987", 28597) X("sun_eu_greek", 28597) \
    X("csiso88598e", 28598) X("csisolatinhebrew", 28598) X("hebrew", 28598) X("iso-8859-8-e", 28598) \
    X("iso-ir-138", 28598) X("iso8859-8", 28598) X("iso88598", 28598) X("iso_8859-8", 28598) \
    X("iso_8859-8:1988", 28598) X("visual", 28598) \
    X("csiso88598i", 38598) X("iso-8859-8-i", 38598) X("logical", 38598) \
    X("csisolatin6", 28600) X("iso-8859-10", 28600) X("iso-ir-157", 28600) X("iso8859-10", 28600) \
    X("iso885910", 28600) X("l6", 28600) X("latin6", 28600) \
    X("iso-8859-13", 28603) X("iso8859-13", 28603) X("iso885913", 28603) \
    X("iso-8859-14", 28604) X("iso8859-14", 28604) X("iso885914", 28604) \
    X("csisolatin9", 28605) X("iso8859-15", 28605) X("iso885915", 28605) X("iso_8859-15", 28605) \
    X("l9", 28605) \
    X("iso-8859-16", 28606) \
    X("cskoi8r", 20866) X("koi", 20866) X("koi8", 20866) X("koi8-r", 20866) X("koi8_r", 20866) \
    X("koi8-ru", 21866) X("koi8-u", 21866) \
    X("csmacintosh", 10000) X("mac", 10000) X("macintosh", 10000) X("x-mac-roman", 10000) \
    X("dos-874", 874) X("iso-8859-11", 874) X("iso8859-11", 874) X("iso885911", 874) X("tis-620", 874) \
    X("x-cp1250", 1250) X("x-cp1251", 1251) \
    X("ansi_x3.4-1968", 1252) X("ascii", 1252) X("cp819", 1252) X("csisolatin1", 1252) X("ibm819", 1252) \
    X("iso-ir-100", 1252) X("iso8859-1", 1252) X("iso88591", 1252) X("iso_8859-1", 1252) \
    X("iso_8859-1:1987", 1252) X("l1", 1252) X("latin1", 1252) X("x-cp1252", 1252) \
    X("x-cp1253", 1253) \
    X("csisolatin5", 1254) X("iso-ir-148", 1254) X("iso8859-9", 1254) X("iso88599", 1254) \
    X("iso_8859-9", 1254) X("iso_8859-9:1989", 1254) X("l5", 1254) X("latin5", 1254) X("x-cp1254", 1254) \
    X("x-cp1255", 1255) X("x-cp1256", 1256) X("x-cp1257", 1257) X("x-cp1258", 1258) \
    X("x-mac-cyrillic", 10007) X("x-mac-ukrainian", 10007) \
    X("chinese", 936) X("csgb2312", 936) X("csiso58gb231280", 936) X("gb2312", 936) X("gb_2312", 936) \
    X("gb_2312-80", 936) X("gbk", 936) X("iso-ir-58", 936) X("x-gbk", 936) \
    X("gb18030", 54936) \
    X("big5-hkscs", 950) X("cn-big5", 950) X("csbig5", 950) X("x-x-big5", 950) \
    X("x-euc-jp", 20932) \
    X("csshiftjis", 932) X("ms_kanji", 932) X("sjis", 932) X("windows-31j", 932) X("x-sjis", 932) \
    X("cseuckr", 949) X("csksc56011987", 949) X("euc-kr", 949) X("iso-ir-149", 949) X("korean", 949) \
    X("ks_c_5601-1987", 949) X("ks_c_5601-1989", 949) X("ksc5601", 949) X("ksc_5601", 949) \
    X("windows-949", 949) \
    X("unicodefffe", 1201) \
    X("csunicode", 1200) X("iso-10646-ucs-2", 1200) X("ucs-2", 1200) X("unicode", 1200) X("unicodefeff", 1200)

/* QXE_ENCODINGS(X): X(codePage, name, iconvName). Every code page a label above gives (and a few
 * the programs give by number), with the name messages and written declarations use and the
 * converter's name (the iconv names of the C library). Code pages of "windows-N", "cpN" ... labels
 * without a row here are converted as "CP<number>" where the converter knows that name. */
#define QXE_ENCODINGS(X) \
    X(65001, "UTF-8", "UTF-8") \
    X(1200, "UTF-16LE", "UTF-16LE") \
    X(1201, "UTF-16BE", "UTF-16BE") \
    X(12000, "UTF-32LE", "UTF-32LE") \
    X(12001, "UTF-32BE", "UTF-32BE") \
    X(65000, "UTF-7", "UTF-7") \
    X(20127, "US-ASCII", "ASCII") \
    X(28591, "ISO-8859-1", "ISO-8859-1") \
    X(866, "IBM866", "IBM866") \
    X(28592, "ISO-8859-2", "ISO-8859-2") \
    X(28593, "ISO-8859-3", "ISO-8859-3") \
    X(28594, "ISO-8859-4", "ISO-8859-4") \
    X(28595, "ISO-8859-5", "ISO-8859-5") \
    X(28596, "ISO-8859-6", "ISO-8859-6") \
    X(28597, "ISO-8859-7", "ISO-8859-7") \
    X(28598, "ISO-8859-8", "ISO-8859-8") \
    X(38598, "ISO-8859-8-I", "ISO-8859-8") \
    X(28599, "ISO-8859-9", "ISO-8859-9") \
    X(28600, "ISO-8859-10", "ISO-8859-10") \
    X(28603, "ISO-8859-13", "ISO-8859-13") \
    X(28604, "ISO-8859-14", "ISO-8859-14") \
    X(28605, "ISO-8859-15", "ISO-8859-15") \
    X(28606, "ISO-8859-16", "ISO-8859-16") \
    X(20866, "KOI8-R", "KOI8-R") \
    X(21866, "KOI8-U", "KOI8-U") \
    X(10000, "macintosh", "MACINTOSH") \
    X(10007, "x-mac-cyrillic", "MAC-CYRILLIC") \
    X(874, "windows-874", "CP874") \
    X(1250, "windows-1250", "CP1250") \
    X(1251, "windows-1251", "CP1251") \
    X(1252, "windows-1252", "CP1252") \
    X(1253, "windows-1253", "CP1253") \
    X(1254, "windows-1254", "CP1254") \
    X(1255, "windows-1255", "CP1255") \
    X(1256, "windows-1256", "CP1256") \
    X(1257, "windows-1257", "CP1257") \
    X(1258, "windows-1258", "CP1258") \
    X(936, "GBK", "CP936") \
    X(54936, "gb18030", "GB18030") \
    X(950, "Big5", "CP950") \
    X(20932, "EUC-JP", "EUC-JP") \
    X(51932, "EUC-JP", "EUC-JP") \
    X(50220, "ISO-2022-JP", "ISO-2022-JP") \
    X(50221, "ISO-2022-JP", "ISO-2022-JP") \
    X(50222, "ISO-2022-JP", "ISO-2022-JP") \
    X(50225, "ISO-2022-KR", "ISO-2022-KR") \
    X(50227, "ISO-2022-CN", "ISO-2022-CN") \
    X(932, "Shift_JIS", "CP932") \
    X(949, "EUC-KR", "CP949")

#endif
