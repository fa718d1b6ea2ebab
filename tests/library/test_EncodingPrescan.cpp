// The encoding a page declares as browsers read it: meta elements anywhere in the first 1,024
// bytes, comments and other markup skipped, charset attributes and Content-Type pragmas, names
// beyond the charset table.
#include "KyCharset.h"
#include "KyEncodingPrescan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

codepage_t prescan(const std::string& bytes)
{
    return KyEncodingPrescan::prescan(bytes.data(), bytes.size());
}

}  // namespace

TEST(EncodingPrescan, FindsTheDeclarationBrowsersFind)
{
    struct Case {
        const char* page;
        codepage_t expected;   // -1: none
    } cases[] = {
        {"<meta charset=\"koi8-r\"><title>t</title>", 20866},             // no head, meta first
        {"\n  <META CHARSET=GB18030>", 54936},
        {"<p>text</p><meta charset='euc-kr'>", 949},                     // anywhere in the window
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">", 1251},
        {"<meta content='text/html;charset=\"iso-8859-2\"' http-equiv=content-type>", 28592},
        {"<meta content=\"text/html; charset=iso-8859-2\">", -1},         // content without the pragma
        {"<meta http-equiv=refresh content=\"0; charset=koi8-r\">", -1},
        {"<!-- <meta charset=koi8-r> --><meta charset=iso-8859-5>", 28595},
        {"<!--> <meta charset=koi8-u>", 21866},                          // "<!-->" closes itself
        {"<!-- never closed <meta charset=koi8-r>", -1},
        {"<div title='<meta charset=koi8-r>'><meta charset=latin2>", 28592},
        {"<?php echo '>'; ?><meta charset=big5>", 950},
        {"<meta name=x><meta charset=cp866>", 866},
        {"<meta charset=klingon><meta charset=koi8-r>", 20866},           // an unknown name is passed over
        {"<meta charset=utf-16le>", 65001},                              // readable bytes are no UTF-16
        {"<meta charset=windows-874>", 874},
        {"<meta charset=\" utf-8 \">", 65001},
        {"<metacharset=koi8-r>", -1},
        {"<meta charset=koi8-r", -1},                                    // the window ends inside it
        {"<p>no declaration</p>", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(prescan(c.page), c.expected);
    }
    EXPECT_EQ(KyEncodingPrescan::prescan(nullptr, 10), -1);

    // Only the first 1,024 bytes count.
    const std::string late = std::string(1020, ' ') + "<meta charset=koi8-r>";
    EXPECT_EQ(prescan(late), -1);
    EXPECT_EQ(prescan(std::string(900, ' ') + "<meta charset=koi8-r>"), 20866);
}

TEST(EncodingPrescan, LabelsBeyondTheCharsetTable)
{
    struct Case {
        const char16_t* label;
        codepage_t expected;
    } cases[] = {
        {u"utf-8", 65001},        {u"ISO-8859-1", 28591},   // the table's own rows come first
        {u"latin1", 1252},        {u"koi8", 20866},          {u"GBK", 936},        {u"gb2312", 936},
        {u"euc-kr", 949},         {u"iso-8859-10", 28600},   {u"iso-8859-16", 28606},
        {u"windows-1257", 1257},  {u"cp437", 437},           {u"x-cp1250", 1250},  {u"ibm852", 852},
        {u" \tkoi8-r\n", 20866},  {u"cp3", -1},              {u"cp99999", -1},     {u"windows-", -1},
        {u"hz-gb-2312", -1},      {u"x-user-defined", -1},   {u"", -1},
    };
    for (const Case& c : cases) {
        const std::u16string label(c.label);
        EXPECT_EQ(KyCharset::getCodePageFromLabel(label.c_str(), label.size()), c.expected)
            << std::string(label.begin(), label.end());
    }
    EXPECT_EQ(KyCharset::getCodePageFromLabel(nullptr, 3), -1);
}
