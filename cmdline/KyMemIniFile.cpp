// The in-memory options file.
#include "KyTextPredicates.h"
#include "KyMemIniFile.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "KyConsole.h"
#include "KyException.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyPath.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

// Anything larger is not an options file; reading only part of it would lose the rest on write-back.
constexpr uint64_t MaxFileSize = 16u * 1024 * 1024;

std::u16string_view view(const char16_t* text)
{
    // A string_view must not be built from a null pointer, so a null section or key name counts as
    // the empty name.
    return text ? std::u16string_view(text) : std::u16string_view();
}

std::u16string trimmedIniText(std::u16string_view text)
{
    // Everything up to the space character is cut, so tabs and other control characters go too.
    // For a blank text first reaches last, the second loop does nothing and the result is empty.
    size_t first = 0, last = text.size();
    while (first < last && text[first] <= u' ') ++first;
    while (last > first && text[last - 1] <= u' ') --last;
    return std::u16string(text.substr(first, last - first));
}

bool isValidUtf8(const std::string& bytes, size_t from)
{
    size_t i = from;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        size_t extra;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            // The lead byte ranges already exclude some bad forms: C0 and C1 could only start
            // overlong sequences, and F5 upwards would lie beyond U+10FFFF.
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        // The last byte needed is at i + extra, so a sequence cut off by the end of the file is
        // invalid.
        if (i + extra >= bytes.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Continuation bytes alone do not prove a valid character. E0 80 80 decodes to 0, which is
        // overlong, ED A0 80 to the surrogate D800, and F4 90 80 80 to 110000, above the last code
        // point.
        const bool overlongOrSurrogate = extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF));
        if (overlongOrSurrogate || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        i += extra + 1;
    }
    return true;
}

std::u16string decodeFile(const std::string& bytes)
{
    // The order of the tests matters: a byte order mark decides first, then strict UTF-8, and code
    // page 1252 comes last as the fallback. Plain ASCII passes as UTF-8, while a single E9
    // followed by a line end fails and sends the whole file to 1252.
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
        return KyWide::fromUtf8(std::string_view(bytes).substr(3));
    if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
        const bool little = at(0) == 0xFF;
        std::u16string text;
        text.reserve(bytes.size() / 2);
        // Starts behind the two mark bytes and takes whole pairs only; an odd last byte is
        // ignored.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(little ? static_cast<char16_t>(at(i) | (at(i + 1) << 8))
                                  : static_cast<char16_t>((at(i) << 8) | at(i + 1)));
        return text;
    }
    if (isValidUtf8(bytes, 0)) return KyWide::fromUtf8(bytes);
    // An older file in the ANSI code page.
    StrStore text;
    text.setStringFromCodePage(bytes.data(), static_cast<long long>(bytes.size()), 1252);
    return std::u16string(text.c_str(), text.length);
}

// The stored form of a value (see the header).
std::u16string encodeValue(const std::u16string& value)
{
    // Quotes are needed where reading back would change the value: blanks at either end would be
    // trimmed by SetText, a value already in quotes would lose them in decodeValue, and a line
    // break would split the line. A value such as C:\dir stays as it is, since a backslash has a
    // meaning only between quotes.
    bool needsQuotes = !value.empty()
                       && (value.front() <= u' ' || value.back() <= u' '
                           || (value.size() >= 2 && value.front() == u'"' && value.back() == u'"'));
    for (const char16_t c : value)
        if (c == u'\r' || c == u'\n') needsQuotes = true;
    if (!needsQuotes) return value;
    std::u16string out = u"\"";
    for (const char16_t c : value) {
        switch (c) {
        case u'\\': out += u"\\\\"; break;
        case u'"': out += u"\\\""; break;
        case u'\r': out += u"\\r"; break;
        case u'\n': out += u"\\n"; break;
        case u'\t': out += u"\\t"; break;
        default: out.push_back(c); break;
        }
    }
    out.push_back(u'"');
    return out;
}

std::u16string decodeValue(std::u16string_view stored)
{
    // Only text in the form encodeValue writes is unescaped; as soon as something does not fit,
    // the stored text is returned whole, quotes included. So "C:\dir" comes back unchanged because
    // \d is no escape.
    if (stored.size() < 2 || stored.front() != u'"' || stored.back() != u'"') return std::u16string(stored);
    std::u16string out;
    for (size_t i = 1; i + 1 < stored.size(); ++i) {
        char16_t c = stored[i];
        if (c == u'"') return std::u16string(stored);   // a bare quote inside: not the escaped form
        if (c == u'\\') {
            // Here the backslash stands directly before the closing quote and has nothing to
            // escape. In "C:\" the size is 5 and the backslash is at 3, so 3 + 2 >= 5 returns the
            // text as stored.
            if (i + 2 >= stored.size()) return std::u16string(stored);
            switch (stored[++i]) {
            case u'\\': c = u'\\'; break;
            case u'"': c = u'"'; break;
            case u'r': c = u'\r'; break;
            case u'n': c = u'\n'; break;
            case u't': c = u'\t'; break;
            default: return std::u16string(stored);   // a quoted Windows path, say
            }
        }
        out.push_back(c);
    }
    return out;
}

[[noreturn]] void throwFileError(const char16_t* what, const std::u16string& file, unsigned long code)
{
    // The error code comes in as an argument so that the caller can take it before any cleanup
    // call changes the last error.
    std::u16string message = what;
    message += u" \"";
    message += file;
    message += u"\".";
    const std::u16string reason = KyConsole::errorText(code);
    if (!reason.empty()) {
        message += u" ";
        message += reason;
    }
    throw Exception(message);
}

}  // namespace

KyMemIniFile::KyMemIniFile(const char16_t* name) : fileName(name ? name : u"")
{
    // A file that does not exist is no error: the object starts empty and keeps the name, so
    // UpdateFile can create the file later.
    if (fileName.empty() || !KyFileOps::exists(fileName.c_str())) return;
    // A pipe would wait for a writer, and a device may never end.
    if (KyPath::fileKind(fileName.c_str()) != KyFileTarget::Kind::Regular)
        throw Exception(u"The options file \"" + fileName + u"\" is not a regular file.");
    uint64_t size = 0;
    if (!KyFile::getFileSize(fileName.c_str(), size)) throwFileError(u"Cannot open file", fileName, KyConsole::lastError());
    if (size > MaxFileSize) throw Exception(u"The file \"" + fileName + u"\" is too large for an options file.");
    std::string bytes;
    if (!KyFile::readPrefix(fileName.c_str(), u"rb", static_cast<size_t>(MaxFileSize) + 1, bytes))
        throwFileError(u"Cannot open file", fileName, KyConsole::lastError());
    SetText(decodeFile(bytes));
}

void KyMemIniFile::SetText(const std::u16string& text)
{
    // Replaces the whole contents. Comment lines, blank lines and lines before the first section
    // are not kept, so a later UpdateFile writes the file without them.
    sections.clear();
    Section* current = nullptr;
    size_t start = 0;
    // The loop also runs with start equal to the size, which covers an empty text and the empty
    // rest behind a final line break; start then becomes size + 1 and ends it.
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        const std::u16string line = trimmedIniText(std::u16string_view(text).substr(start, end - start));
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
        start = end + 1;
        if (line.empty() || line.front() == u';') continue;
        // A lone "[" does not pass, since its last character is not "]"; a line that passes has at
        // least two characters, and size - 2 cannot wrap.
        if (line.front() == u'[' && line.back() == u']') {
            sections.push_back(Section{trimmedIniText(std::u16string_view(line).substr(1, line.size() - 2)), {}});
            // Adding a section may move the vector's elements, so current is taken anew after each
            // push_back. A repeated section name makes a second entry, which lookups by name do
            // not reach while the first exists.
            current = &sections.back();
            continue;
        }
        if (!current) continue;
        const size_t equals = line.find(u'=');
        // A line without "=" is kept as it is, so it survives writing back although no key lookup
        // finds it. Others are split at the first "=" and trimmed on both sides: "a = b = c" is
        // stored as "a=b = c", the form findLine relies on.
        if (equals == std::u16string::npos)
            current->lines.push_back(line);
        else
            current->lines.push_back(trimmedIniText(std::u16string_view(line).substr(0, equals)) + u'='
                                     + trimmedIniText(std::u16string_view(line).substr(equals + 1)));
    }
}

std::u16string KyMemIniFile::GetText() const
{
    std::u16string text;
    for (const Section& section : sections) {
        text += u'[';
        text += section.name;
        text += u"]\n";
        // Lines are already in stored form, with escapes in place, so they go out unchanged and
        // SetText reads the same sections back.
        for (const std::u16string& line : section.lines) {
            text += line;
            text += u'\n';
        }
        text += u'\n';
    }
    return text;
}

void KyMemIniFile::UpdateFile() const
{
    if (fileName.empty()) throw Exception(u"The options file has no name.");
    const unsigned long attributes = KyFileOps::getFileAttributes(fileName.c_str());
    // The rename would replace a file that its owner marked read-only: honour the mark instead.
    if (attributes != KyFileOps::InvalidAttributes && (attributes & KyFileOps::AttributeReadOnly))
        throw Exception(u"Cannot create file \"" + fileName + u"\". The file is read-only.");
    // The file is written as UTF-8 whatever encoding it was read in. The bytes are complete before
    // the output is opened, so a failure while building them touches no file.
    const std::string bytes = KyWide::toUtf8(GetText());
    KyFile::SaveFile out;
    if (!out.open(fileName.c_str(), false)) throwFileError(u"Cannot create file", fileName, KyConsole::lastError());
    if (!KyFile::write(out.file(), bytes.data(), bytes.size())) {
        // The code is saved first because abandon may do file operations that change the last
        // error.
        const unsigned long code = KyConsole::lastError();
        out.abandon();
        throwFileError(u"Cannot write file", fileName, code);
    }
    if (!out.commit()) throwFileError(u"Cannot write file", fileName, KyConsole::lastError());
}

const KyMemIniFile::Section* KyMemIniFile::findSection(const char16_t* section) const
{
    // Names match without regard to case, and the first of several equal sections wins.
    for (const Section& s : sections)
        if (KyWide::sameNoCase(s.name, view(section))) return &s;
    return nullptr;
}

KyMemIniFile::Section* KyMemIniFile::findSection(const char16_t* section)
{
    // Casting const away is sound here because this overload is called on an object that is not
    // const.
    return const_cast<Section*>(static_cast<const KyMemIniFile*>(this)->findSection(section));
}

KyMemIniFile::Section& KyMemIniFile::getOrAddSection(const char16_t* section)
{
    if (Section* found = findSection(section)) return *found;
    // The name is stored as given, without trimming. The reference returned is good only until
    // sections are next added or removed.
    sections.push_back(Section{std::u16string(view(section)), {}});
    return sections.back();
}

long long KyMemIniFile::findLine(const Section& section, const char16_t* name)
{
    for (size_t i = 0; i < section.lines.size(); ++i) {
        const std::u16string& line = section.lines[i];
        const size_t equals = line.find(u'=');
        // Lines without "=" are passed over and the first of several equal keys wins. The key is
        // compared without trimming, since SetText has already removed the blanks around it.
        if (equals != std::u16string::npos && KyWide::sameNoCase(std::u16string_view(line).substr(0, equals), view(name)))
            return static_cast<long long>(i);
    }
    return -1;
}

bool KyMemIniFile::readRaw(const char16_t* section, const char16_t* name, std::u16string& value) const
{
    const Section* s = findSection(section);
    if (!s) return false;
    const long long i = findLine(*s, name);
    if (i < 0) return false;
    const std::u16string& line = s->lines[static_cast<size_t>(i)];
    // findLine has made sure there is an "=". The value starts after the first one and may contain
    // more of them.
    value = decodeValue(std::u16string_view(line).substr(line.find(u'=') + 1));
    return true;
}

bool KyMemIniFile::SectionExists(const char16_t* section) const
{
    return findSection(section) != nullptr;
}

bool KyMemIniFile::ValueExists(const char16_t* section, const char16_t* name) const
{
    const Section* s = findSection(section);
    return s && findLine(*s, name) >= 0;
}

std::u16string KyMemIniFile::ReadString(const char16_t* section, const char16_t* name, const std::u16string& def) const
{
    std::u16string value;
    // The default is for a missing key only; a key with nothing after "=" gives an empty string.
    return readRaw(section, name, value) ? value : def;
}

int KyMemIniFile::ReadInteger(const char16_t* section, const char16_t* name, int def) const
{
    std::u16string text;
    long long value = 0;
    // Trimming is still needed after readRaw, because a quoted value keeps its blanks: " 5 " in
    // quotes decodes with both spaces. The limits passed here are what the cast to int below
    // relies on.
    if (!readRaw(section, name, text) || !KyStuff::textToInteger(trimmedIniText(text), INT32_MIN, INT32_MAX, value)) return def;
    return static_cast<int>(value);
}

long long KyMemIniFile::ReadInt64(const char16_t* section, const char16_t* name, long long def) const
{
    std::u16string text;
    long long value = 0;
    if (!readRaw(section, name, text) || !KyStuff::textToInteger(trimmedIniText(text), INT64_MIN, INT64_MAX, value)) return def;
    return value;
}

bool KyMemIniFile::ReadBool(const char16_t* section, const char16_t* name, bool def) const
{
    std::u16string text;
    if (!readRaw(section, name, text)) return def;
    text = trimmedIniText(text);
    // The words are tried before the number. WriteBool stores 1 or 0, but any nonzero number
    // counts as true, and text that is neither word nor number gives def.
    if (KyWide::sameNoCase(text, u"true")) return true;
    if (KyWide::sameNoCase(text, u"false")) return false;
    long long value = 0;
    return KyStuff::textToInteger(text, INT64_MIN, INT64_MAX, value) ? value != 0 : def;
}

double KyMemIniFile::ReadFloat(const char16_t* section, const char16_t* name, double def) const
{
    std::u16string text;
    if (!readRaw(section, name, text)) return def;
    // A comma is turned into a point only if the text has no point: "1,5" is read as 1.5, whereas
    // "1,234.5" keeps its comma and is refused by the check of end below.
    text = trimmedIniText(text);
    // Files written under a locale with a decimal comma.
    if (text.find(u'.') == std::u16string::npos)
        for (char16_t& c : text)
            if (c == u',') c = u'.';
    const char16_t* end = nullptr;
    const double value = KyWide::toDouble(text.c_str(), &end);
    // The whole text must have been used, so trailing characters give def instead of a partly read
    // number. Empty text needs its own test, as end would point at the terminator there too.
    if (text.empty() || !end || *end != 0 || !std::isfinite(value)) return def;
    return value;
}

void KyMemIniFile::WriteString(const char16_t* section, const char16_t* name, const std::u16string& value)
{
    Section& s = getOrAddSection(section);
    // An existing line is replaced where it stands, so the order of keys is kept, but the key
    // takes the caller's spelling. The change is in memory only until UpdateFile is called.
    std::u16string line = std::u16string(view(name)) + u'=' + encodeValue(value);
    const long long i = findLine(s, name);
    if (i >= 0)
        s.lines[static_cast<size_t>(i)] = std::move(line);
    else
        s.lines.push_back(std::move(line));
}

void KyMemIniFile::WriteInteger(const char16_t* section, const char16_t* name, int value)
{
    WriteString(section, name, KyWide::format(u"%d", value));
}

void KyMemIniFile::WriteInt64(const char16_t* section, const char16_t* name, long long value)
{
    WriteString(section, name, KyWide::format(u"%I64d", value));
}

void KyMemIniFile::WriteBool(const char16_t* section, const char16_t* name, bool value)
{
    WriteString(section, name, value ? u"1" : u"0");
}

void KyMemIniFile::WriteFloat(const char16_t* section, const char16_t* name, float value)
{
    WriteString(section, name, formatFloat(value));
}

std::u16string KyMemIniFile::formatFloat(float value)
{
    // ReadFloat refuses values that are not finite, so 0 is stored for them.
    if (!std::isfinite(value)) return u"0";
    static const char16_t* const formats[] = {u"%.1g", u"%.2g", u"%.3g", u"%.4g", u"%.5g",
                                              u"%.6g", u"%.7g", u"%.8g", u"%.9g"};
    std::u16string text;
    // Tries one digit more each time until the text reads back as the same float: 0.1 stops at the
    // first format, 16.5 at the third. 100 is stored as 1e+02, which is exact with one digit. Nine
    // digits are enough for every float.
    for (const char16_t* format : formats) {
        text = KyWide::format(format, static_cast<double>(value));
        // The cast to float is essential: as a double, the text "0.1" differs from the float 0.1
        // and the short form would be passed over.
        if (static_cast<float>(KyWide::toDouble(text.c_str())) == value) break;
    }
    return text;
}

void KyMemIniFile::EraseSection(const char16_t* section)
{
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        if (KyWide::sameNoCase(it->name, view(section))) {
            // Erasing invalidates the iterator, so the loop must end here. Only the first match
            // goes; a second section of the same name would be found from then on.
            sections.erase(it);
            return;
        }
    }
}

void KyMemIniFile::DeleteKey(const char16_t* section, const char16_t* name)
{
    Section* s = findSection(section);
    if (!s) return;
    const long long i = findLine(*s, name);
    // The section stays even when its last line is removed, so SectionExists remains true.
    if (i >= 0) s->lines.erase(s->lines.begin() + i);
}

void KyMemIniFile::ReadSection(const char16_t* section, std::vector<std::u16string>& names) const
{
    // Cleared before the lookup, so a missing section gives an empty list and not the caller's old
    // entries.
    names.clear();
    const Section* s = findSection(section);
    if (!s) return;
    for (const std::u16string& line : s->lines) {
        const size_t equals = line.find(u'=');
        if (equals != std::u16string::npos) names.push_back(line.substr(0, equals));
    }
}

void KyMemIniFile::ReadSectionValues(const char16_t* section, std::vector<std::u16string>& lines) const
{
    lines.clear();
    // These are the stored lines, not decoded values: quotes and escapes are still in them, and
    // lines without "=" are included, unlike in ReadSection.
    if (const Section* s = findSection(section)) lines = s->lines;
}

void KyMemIniFile::ReadSections(std::vector<std::u16string>& names) const
{
    names.clear();
    // Names come in file order, and a section that occurs twice is listed twice.
    for (const Section& s : sections) names.push_back(s.name);
}
