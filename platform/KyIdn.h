// IDNA 2003 (RFC 3490/3491/3492) through GNU libidn: nameprep, ToASCII and Punycode.
//
// Texts are UTF-16; a lone surrogate fails every function. Code points unassigned in Unicode 3.2
// (as IDNA 2003 fixes them; emoji among them) are refused unless allowUnassigned is set. The IDNA
// label separators U+3002, U+FF0E and U+FF61 count as dots.
#pragma once

#include <string>
#include <string_view>

namespace KyIdn {

// Nameprep of a whole domain: each label is prepared and the labels are joined with ".".
// With useStd3AsciiRules, every ASCII character must be a letter, a digit or "-", and no label
// may begin or end with "-". False when the text cannot be prepared.
bool nameprep(std::u16string_view domain, std::u16string& out, bool useStd3AsciiRules,
              bool allowUnassigned = false);

// ToASCII of one label (nameprep, then "xn--" and Punycode when the label is not ASCII); false
// when a step fails or the result is not 1 to 63 characters long.
bool labelToAscii(std::u16string_view label, std::u16string& out, bool useStd3AsciiRules,
                  bool allowUnassigned = false);

// ToASCII of a whole domain, label by label.
bool domainToAscii(std::u16string_view domain, std::u16string& out, bool useStd3AsciiRules);

// Plain Punycode (RFC 3492) of code points, and back; no prefix, no case flags (encoded digits
// come out in lower case, basic code points as they are).
bool punycodeEncode(std::u32string_view codePoints, std::string& out);
bool punycodeDecode(std::string_view text, std::u32string& out);

}  // namespace KyIdn
