// What a tool writes about a code page: the name a document declares it by, and the document's
// encoding declarations made to name it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxe {

// The name a document declares the code page by ("utf-8", "iso-8859-2", "shift_jis" ...); empty
// when there is none.
std::u16string codePageLabel(int32_t codePage);

// The text with its encoding declarations (a meta element's charset, an XML declaration's
// encoding, a style sheet's @charset) naming `label`; unchanged when it declares nothing.
std::u16string withDeclaredEncoding(std::u16string_view text, std::u16string_view label);

}  // namespace qxe
