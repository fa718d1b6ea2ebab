// Setting up edit documents, and reading and writing their text in a code page.
#include "KyEditSetup.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "FileStore.h"
#include "KyConsole.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyException.h"
#include "KyFile.h"
#include "KyWide.h"
#include "interfaceclass.h"
#include "parserclass.h"
#include "prgclass.h"

// KyInitializeEditDoc hands this document's schemes to the others it sets up. While it is null,
// they keep the schemes they have.
KyEditDocument* KyMasterEditDocument = nullptr;

namespace {

bool isUnicode(codepage_t cp) { return FileStore::isUnicodeCodePage(cp); }

// The code pages whose encoder takes flags (KyCodePage.h lists those that take none).
bool takesEncodingFlags(codepage_t cp)
{
    // For these pages encodeDocument passes zero flags and no pointer for lost characters, since
    // the encoder accepts neither with them.
    return !(cp == 42 || (cp >= 50220 && cp <= 50229) || (cp >= 57002 && cp <= 57011) || cp == 65000 || cp == 54936
             || cp == 65001);
}

void appendUtf16(std::string& out, const std::u16string& text, bool bigEndian)
{
    out.reserve(out.size() + text.size() * 2);
    // Each UTF-16 unit is written by itself, so surrogate pairs need no special care. U+20AC
    // becomes AC 20 in little-endian order and 20 AC in big-endian.
    for (char16_t c : text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
}

void appendUtf32(std::string& out, const std::u16string& text, bool bigEndian)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A pair makes one code point, and ++i steps over its low half: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (KyWide::isHighSurrogate(text[i]) && i + 1 < text.size() && KyWide::isLowSurrogate(text[i + 1]))
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        for (int b = 0; b < 4; ++b) {
            // Big-endian shifts run 24, 16, 8, 0 and little-endian ones 0, 8, 16, 24.
            const int shift = bigEndian ? (3 - b) * 8 : b * 8;
            out += static_cast<char>((cp >> shift) & 0xFF);
        }
    }
}

std::u16string decodeUtf16(const char* data, size_t size, bool bigEndian)
{
    // Two bytes make one unit; an odd last byte is left out.
    std::u16string out(size / 2, u'\0');
    // Unsigned bytes are needed because a char of 0x80 or more could be negative and would fill
    // the upper bits when combined.
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = bigEndian ? static_cast<char16_t>(b[2 * i] << 8 | b[2 * i + 1]) : static_cast<char16_t>(b[2 * i + 1] << 8 | b[2 * i]);
    return out;
}

std::u16string decodeUtf32(const char* data, size_t size, bool bigEndian)
{
    std::u16string out;
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    // Only whole groups of four bytes are read; up to three left at the end are dropped.
    for (size_t i = 0; i + 3 < size; i += 4) {
        const char32_t cp = bigEndian ? (char32_t(b[i]) << 24 | char32_t(b[i + 1]) << 16 | char32_t(b[i + 2]) << 8 | b[i + 3])
                                      : (char32_t(b[i + 3]) << 24 | char32_t(b[i + 2]) << 16 | char32_t(b[i + 1]) << 8 | b[i]);
        // Code points above 0xFFFF need two units: 0x1F600 less 0x10000 is 0xF600, whose upper
        // part 0x3D gives D83D and lower ten bits 0x200 give DE00. Values above 0x10FFFF become
        // U+FFFD below.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += cp <= 0xFFFF ? static_cast<char16_t>(cp) : u'\uFFFD';
        }
    }
    return out;
}

// The bytes of a document in a code page, a byte-order mark first when asked and the code page
// has one.
std::string encodeDocument(KyEditDocument& document, codepage_t cp, bool mark)
{
    size_t size = 0;
    const char* utf8 = document.utf8(size);
    std::string out;
    // The document hands out UTF-8 already, so its bytes are copied without passing through
    // UTF-16.
    if (cp == KyCodePage::CP_UTF8) {
        out.reserve(size + 3);
        if (mark) out = "\xEF\xBB\xBF";
        out.append(utf8, size);
        return out;
    }
    const std::u16string text = KyWide::fromUtf8(std::string_view(utf8, size));
    switch (cp) {
    case 1200:
        if (mark) out = "\xFF\xFE";
        appendUtf16(out, text, false);
        return out;
    case 1201:
        if (mark) out = "\xFE\xFF";
        appendUtf16(out, text, true);
        return out;
    case 12000:
        // The length is given because the mark contains NULs, at which a plain literal would end.
        if (mark) out = std::string("\xFF\xFE\0\0", 4);
        appendUtf32(out, text, false);
        return out;
    case 12001:
        if (mark) out = std::string("\0\0\xFE\xFF", 4);
        appendUtf32(out, text, true);
        return out;
    default:
        break;
    }
    // A character the code page cannot hold would be written as "?" or a look-alike and be lost
    // on the next load: such a save is refused, so that the user can choose another encoding.
    const bool checkable = takesEncodingFlags(cp);
    bool lost = false;
    // The flag turns off look-alike substitutes, so a character that only has a look-alike in the
    // code page sets lost as well.
    if (!KyCodePage::encode(cp, checkable ? KyCodePage::WC_NO_BEST_FIT_CHARS : 0, text.data(), text.size(), out,
                            nullptr, checkable ? &lost : nullptr))
        throw EEncodingError(u"The text cannot be written in code page " + KyWide::format(u"%d", cp) + u".");
    if (lost)
        throw EEncodingError(u"The text holds characters that code page " + KyWide::format(u"%d", cp)
                             + u" cannot represent. Save it in a Unicode encoding such as UTF-8.");
    return out;
}

}  // namespace

codepage_t KyCodePageOfMark(const char* data, size_t size, codepage_t cp, bool* mark)
{
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    bool found = true;
    // A mark found in the data overrides the caller's code page. FF FE opens both the UTF-16 and
    // the UTF-32 little-endian mark, so cp settles it: FF FE 00 00 is UTF-32 only when the caller
    // passed 12000, otherwise it is taken as 1200. The four-byte marks are recognised only for a
    // caller who already named their code page.
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        cp = KyCodePage::CP_UTF8;
    else if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE && cp != 12000)
        cp = 1200;
    else if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        cp = 1201;
    else
        found = (cp == 12000 && size >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
                || (cp == 12001 && size >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF);
    if (mark) *mark = found;
    return cp;
}

bool KyLoadEditDocument(KyEditDocument* document, const char* data, size_t size, codepage_t cp)
{
    if (!document) return false;
    bool mark = false;
    // From here on cp is the code page the mark gives, if there is one, and mark tells how many
    // bytes to skip: 3 for UTF-8, 2 for UTF-16, 4 for UTF-32.
    cp = KyCodePageOfMark(data, size, cp, &mark);
    if (cp == KyCodePage::CP_UTF8) {
        const size_t skip = mark ? 3 : 0;
        document->setUtf8(data + skip, size - skip);
    } else {
        std::u16string text;
        if (cp == 1200 || cp == 1201) {
            const size_t skip = mark ? 2 : 0;
            text = decodeUtf16(data + skip, size - skip, cp == 1201);
        } else if (cp == 12000 || cp == 12001) {
            const size_t skip = mark ? 4 : 0;
            text = decodeUtf32(data + skip, size - skip, cp == 12001);
        } else if (!KyCodePage::decode(cp, 0, data, size, text)) {
            // The document has not been touched yet, so a failed decoding leaves its old text and
            // code page in place.
            return false;
        }
        const std::string utf8 = KyWide::toUtf8(text);
        document->setUtf8(utf8.data(), utf8.size());
    }
    // KySaveToFile and KyCheckDeclaration fall back on these two when given a negative code page,
    // so the text goes out again in the encoding it came in.
    document->codePage = cp;
    document->preamble = mark;
    return true;
}

namespace {

// Bytes read in a code page as the editor's open reads them; false when they are not valid in it.
bool decodeStrictly(codepage_t cp, const std::string& bytes, std::u16string& out)
{
    bool mark = false;
    cp = KyCodePageOfMark(bytes.data(), bytes.size(), cp, &mark);
    if (cp == 1200 || cp == 1201) {
        const size_t skip = mark ? 2 : 0;
        out = decodeUtf16(bytes.data() + skip, bytes.size() - skip, cp == 1201);
        return true;
    }
    if (cp == 12000 || cp == 12001) {
        const size_t skip = mark ? 4 : 0;
        out = decodeUtf32(bytes.data() + skip, bytes.size() - skip, cp == 12001);
        return true;
    }
    const size_t skip = mark && cp == KyCodePage::CP_UTF8 ? 3 : 0;
    // Only UTF-8 is refused for malformed bytes; the other code pages are decoded without that
    // check.
    const uint32_t flags = cp == KyCodePage::CP_UTF8 ? KyCodePage::MB_ERR_INVALID_CHARS : 0;
    return KyCodePage::decode(cp, flags, bytes.data() + skip, bytes.size() - skip, out);
}

// Whether bytes are well-formed in cp (no byte it leaves undefined) and read there make fewer
// characters than text: multi-byte sequences that were read one byte at a time. out: the reading.
bool readsAsFewerCharacters(codepage_t cp, const std::string& bytes, const std::u16string& text, std::u16string& out)
{
    // Two or four bytes per character always give fewer characters for single-byte text ("abcd" is
    // two UTF-16 units), so the count would prove nothing for these code pages.
    if (cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001) return false;
    bool mark = false;
    cp = KyCodePageOfMark(bytes.data(), bytes.size(), cp, &mark);
    const size_t skip = mark && cp == KyCodePage::CP_UTF8 ? 3 : 0;
    std::u16string reading;
    // When the strict decoding fails, one without flags is tried, and the count of replacement
    // characters below then judges the result.
    if (!KyCodePage::decode(cp, KyCodePage::MB_ERR_INVALID_CHARS, bytes.data() + skip, bytes.size() - skip, reading)
        && !KyCodePage::decode(cp, 0, bytes.data() + skip, bytes.size() - skip, reading))
        return false;
    const auto replacements = [](const std::u16string& s) { return std::count(s.begin(), s.end(), u'\uFFFD'); };
    // An "é" stored as C3 A9 shows as two characters in code page 1252 but as one in UTF-8, so the
    // UTF-8 reading is shorter. A reading that gains replacement characters is rejected, since it
    // may be short merely through damage.
    if (reading.size() >= text.size() || replacements(reading) > replacements(text)) return false;
    out = std::move(reading);
    return true;
}

// The declaration search of the editor's open over HTML, XML and CSS text.
constexpr int DeclarationAsHtml = 1;

}  // namespace

KyDeclarationCheck KyCheckDeclaration(KyEditDocument* document, codepage_t cp, bool byteOrderMark)
{
    KyDeclarationCheck out;
    if (!document) return out;
    // A negative code page stands for the document's own, and its own mark setting then replaces
    // the argument.
    if (cp < 0) {
        cp = document->codePage;
        byteOrderMark = document->preamble;
    }
    std::string bytes;
    try {
        // The check works on the bytes a save would produce, since a declaration is about bytes
        // and not about the decoded text.
        bytes = encodeDocument(*document, cp, byteOrderMark && isUnicode(cp));
    } catch (const EEncodingError&) {
        // Text that cannot be written in cp yields no bytes to check, so the result keeps its
        // defaults.
        return out;
    }
    // A mark decides before any declaration: guessCodePageFromStream gives the mark's code page then.
    const codepage_t declared = FileStore::guessCodePageFromStream(bytes.data(), bytes.size(), DeclarationAsHtml);
    if (declared < 0 || KyCodePage::resolve(declared) == KyCodePage::resolve(cp)) return out;
    size_t size = 0;
    const char* utf8 = document->utf8(size);
    const std::u16string text = KyWide::fromUtf8(std::string_view(utf8, size));
    std::u16string reread;
    // A different declaration does no harm while the bytes read the same in both code pages, as
    // plain ASCII text does in UTF-8 and 1252.
    if (decodeStrictly(declared, bytes, reread) && reread == text) return out;
    out.declared = declared;
    out.contradicts = true;
    if (readsAsFewerCharacters(declared, bytes, text, reread)) {
        out.misread = true;
        out.declaredText = std::move(reread);
    }
    try {
        // A trial run whose bytes are thrown away; only whether it throws counts.
        encodeDocument(*document, declared, false);
        out.declaredFits = true;
    } catch (const EEncodingError&) {
        out.declaredFits = false;
    }
    return out;
}

void KySaveToFile(KyEditDocument* document, const char16_t* fileName, codepage_t cp, bool byteOrderMark,
                  uint32_t* bomFlags)
{
    if (!document) throw Exception(u"KySaveToFile(): source is nullptr");
    if (bomFlags) {
        unsigned int flags = 0;
        if (byteOrderMark) FileStore::setBOMOutFlagsForCodePage(cp, flags);
        *bomFlags = flags;
    }
    if (cp < 0) {
        cp = document->codePage;
        byteOrderMark = document->preamble;
    }
    // Encoding comes before the file is opened, so text that does not fit the code page throws
    // with the file still untouched.
    const std::string bytes = encodeDocument(*document, cp, byteOrderMark && isUnicode(cp));
    KyFile::SaveFile out;
    const std::u16string name(fileName ? fileName : u"");
    auto fail = [&name]() {
        // errno is taken first because building the message could change it.
        const int error = errno;
        throw Exception(u"Cannot write the file \"" + name + u"\": " + KyConsole::errorText(static_cast<unsigned long>(error)));
    };
    if (name.empty() || !out.open(name.c_str(), false)) fail();
    if (!KyFile::write(out.file(), bytes.data(), bytes.size())) {
        // Abandoning the output may set errno itself, so the write's error is kept across it for
        // the message.
        const int error = errno;
        out.abandon();
        errno = error;
        fail();
    }
    // The commit can fail as well, and a caller must learn of it: KySaveScratchPads clears the
    // modified flag when nothing is thrown.
    if (!out.commit()) fail();
}

// ---- set-up ----

void KyInitializeEditDoc(KyEditDocument* document, unsigned int flags)
{
    if (!document) return;
    if (KyMasterEditDocument && KyMasterEditDocument != document) document->schemes = KyMasterEditDocument->schemes;
    // Without a program object or its interface record the document's default limit applies.
    document->maxLineLengthToParse =
        prg && prg->interfaceRecord ? static_cast<int>(prg->interfaceRecord->maxLineLengthToParse) : KyEditDocument::DefaultParseLimit;
    // Only bit 0 is looked at; it asks for a parser to be attached, in its dark form when the
    // program's style is dark.
    if (flags & 1) {
        const bool dark = prg && prg->isDarkStyle();
        parserclass* html = parserclass::getParserClassPointer(parserclass::table(), 2, 1, nullptr);
        parserclass::set(html, document, dark ? parserclass::SetDark : 0);
    }
}

void KySetEditDocument(KyEditView* view, KyEditDocument* document)
{
    if (!view || !document) return;
    const int64_t count = document->length();
    const int64_t limit = prg && prg->interfaceRecord ? static_cast<int64_t>(prg->interfaceRecord->preciseScrollbarsMaxSize)
                                                      : DefaultPreciseScrollbarsMaxSize;
    // Updates stay off while the view has no document, so the gap between the old and the new one
    // is not painted.
    view->setUpdatesEnabled(false);
    view->showDocument(nullptr);
    // Tracking the widest line is what makes the horizontal scroll bar exact; it costs a pass over
    // long documents, so only documents up to the limit get it.
    view->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, count <= limit ? 1 : 0);
    view->showDocument(document);
    view->setUpdatesEnabled(true);
    // Called last, when the view already shows the document and paints again. The test is needed
    // because calling an empty std::function throws.
    if (KyEditDocumentShown) KyEditDocumentShown(view, document);
}

// An optional hook, empty until something is assigned to it; KySetEditDocument calls it after each
// successful switch.
std::function<void(KyEditView*, KyEditDocument*)> KyEditDocumentShown;

void KySetLineStyle(KyEditDocument* document, int64_t line, int style)
{
    if (!document) return;
    document->setMarker(KyEditDocument::MarkerSetLineStyles, static_cast<int>(line), line, style);
}
