// Which encoding a page declares (byte-order mark, meta element, XML declaration), and decoding
// and encoding its bytes in that encoding. The engine's sources and tools share this one detection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

// An encoding the engine can read, by its Windows code page number (the number the engine's
// callers know) and its name (the program's one table, qxeencodings.h).
struct EncodingInfo {
    int32_t codePage = -1;
    const char* name = nullptr;  // "windows-1251", "Shift_JIS", "UTF-8" ...
};

// The encoding of a label ("latin1", "sjis", "utf-8", "windows-1251", "cp850"; ASCII case and
// surrounding spaces ignored), as the library's KyCharset::getCodePageFromLabel reads it. codePage
// -1 when the label names none the engine reads.
EncodingInfo encodingOfLabel(std::string_view label);
// The encoding of a code page the engine reads; codePage -1 when it reads none of that number.
EncodingInfo encodingOfCodePage(int32_t codePage);

struct DeclaredEncoding {
    enum class From {
        None,
        ByteOrderMark,
        MetaCharset,     // <meta charset="...">
        HttpEquiv,       // <meta http-equiv="Content-Type" content="...; charset=...">
        XmlDeclaration,  // <?xml ... encoding="..."?> at the very start
    };
    From from = From::None;
    std::string label;        // the value as written ("windows-1251"); empty for a byte-order mark
    EncodingInfo encoding;    // codePage -1 when the label names no encoding the engine reads
    int64_t line = 0;         // line (from 1) of the declaration; 0 for a byte-order mark or none
    int32_t character = 0;    // character (from 1) of the declaring tag's "<" in its line
    size_t markLength = 0;    // bytes of the byte-order mark
    size_t labelOffset = 0;   // where the label starts in the bytes (a meta element's declaration)
};

// The declaration that decides the page's encoding, as browsers look for it: a byte-order mark
// (UTF-8, UTF-16 LE/BE), else the first meta element in the first 1,024 bytes that names a
// charset (a UTF-16 or UTF-32 name there means UTF-8), else the XML declaration's encoding.
DeclaredEncoding findDeclaredEncoding(std::string_view bytes);

// The meta element's declaration only (as above, without the byte-order mark and the XML
// declaration): for a page whose mark decides, to see whether its markup says otherwise. The HTML
// standard's prescan of the first `window` bytes: comments and the attributes of other tags are
// skipped. The first meta element naming a charset declares, its label read or not; with
// knownOnly, as browsers take it, only one naming an encoding the engine reads.
constexpr size_t PrescanWindow = 1024;
DeclaredEncoding findMetaDeclaration(std::string_view bytes, size_t window = PrescanWindow, bool knownOnly = false);

// Bytes that are no character of the encoding: where they start in the bytes decoded, and which.
struct UndecodableBytes {
    size_t offset;         // in the bytes decoded
    std::string bytes;
    size_t decodedOffset;  // of the first U+FFFD standing for them in the text made
};

// Decodes bytes of the encoding of codePage (any that encodingOfCodePage knows) into UTF-8. Bytes
// that are no character become U+FFFD; the first `most` runs of them are listed in `bad` and
// `total` counts them all. False when the encoding cannot be used at all.
bool decodeToUtf8(std::string_view bytes, int32_t codePage, std::string& out, std::vector<UndecodableBytes>& bad,
                  size_t most, size_t& total);

// Encodes UTF-8 text in the encoding of codePage. False, with `failedAt` the byte offset in utf8
// of the first character the encoding has no bytes for, when it cannot.
bool encodeFromUtf8(std::string_view utf8, int32_t codePage, std::string& out, size_t& failedAt);

}  // namespace qxe
