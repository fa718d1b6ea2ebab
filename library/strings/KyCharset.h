// The charset table: the names by which documents, HTTP headers and XML declarations name their
// encodings, and the Windows code pages the system converts with. The first row of a code page
// gives its canonical name. The rows are the program's one table of encodings (qxeencodings.h),
// from which the engine reads labels and code pages too.
#pragma once

#include <cstddef>

#include "KyCodePage.h"   // codepage_t

namespace KyCharset {

struct Row {
    const char16_t* name;
    codepage_t codePage;
};

constexpr size_t RowCount = 39;
extern const Row table[RowCount];

// The code page of the first row whose name equals name ignoring case; -1 for a null, empty or
// unknown name.
codepage_t getCodePageFromString(const char16_t* name);
// The name of the first row with that code page, or null.
const char16_t* getCodePageName(codepage_t codePage);

// The code page of an encoding label as documents declare it: the table above first, then the labels
// browsers know (the Encoding Standard's: "koi8", "gbk", "euc-kr", "latin2" ...) and the numbered
// forms "windows-N", "cpN", "x-cpN", "ibmN", "msN". Leading and trailing white space is ignored. A
// name found only outside the table is taken when the code-page converters can convert it; -1
// otherwise.
codepage_t getCodePageFromLabel(const char16_t* label, size_t length);

}  // namespace KyCharset
