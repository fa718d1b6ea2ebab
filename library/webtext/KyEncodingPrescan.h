// The encoding a browser reads from the start of an HTML page: the HTML standard's prescan of the
// bytes for a meta element that declares one.
//
// Any thread; no state. Only the first PrescanWindow bytes are looked at. Comments are skipped, a
// meta element counts wherever it stands (no head or html element needed), and it declares either
// with a charset attribute or with http-equiv="Content-Type" and a content attribute holding
// "charset=". A declared UTF-16 gives UTF-8, since bytes a prescan can read are not UTF-16.
#pragma once

#include <cstddef>

#include "KyCodePage.h"   // codepage_t

namespace KyEncodingPrescan {

constexpr size_t PrescanWindow = 1024;

// The code page the first meta declaration names (KyCharset::getCodePageFromLabel), or -1 when
// there is none, its name is unknown, or the window ends inside the element. A null data gives -1.
codepage_t prescan(const char* data, size_t size);

}  // namespace KyEncodingPrescan
