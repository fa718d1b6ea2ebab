// Code pages beyond the engine's own few (UTF-8, UTF-16, Windows-1252, ISO-8859-1): a file the
// caller says is in ISO-8859-2, Shift_JIS, KOI8-R ... is read and written through iconv, strictly,
// so that a tool never turns a byte it cannot read into something else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxe {

// Whether iconv here converts the code page (by its Windows number).
bool canConvertCodePage(int32_t codePage);

// Decodes bytes of the code page; false, with the offset of the first byte that is not part of
// it, when they do not read.
bool decodeCodePage(std::string_view bytes, int32_t codePage, std::u16string& out, size_t& badOffset);
// Encodes text in the code page; false, with the index of the first character it lacks.
bool encodeCodePage(std::u16string_view text, int32_t codePage, std::string& out, size_t& badIndex);

// The name a document declares the code page by ("utf-8", "iso-8859-2", "shift_jis" ...); empty
// when there is none.
std::u16string codePageLabel(int32_t codePage);

// The text with its encoding declarations (a meta element's charset, an XML declaration's
// encoding, a style sheet's @charset) naming `label`; unchanged when it declares nothing.
std::u16string withDeclaredEncoding(std::u16string_view text, std::u16string_view label);

}  // namespace qxe
