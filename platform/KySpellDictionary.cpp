// A Hunspell dictionary behind UTF-16 words, and the system's dictionary folders.
#include "KySpellDictionary.h"

#include <hunspell.hxx>
#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "KyDirectoryList.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyPath.h"
#include "KyWide.h"

namespace {

// Converts between UTF-16 and a dictionary's 8-bit encoding; an empty result for text the
// encoding cannot hold.
class Converter {
public:
    // The name is upper-cased first, so "utf-8" and "UTF-8" count alike, and an empty name is
    // taken as UTF-8 too. In that case both handles stay invalid and text passes through without
    // iconv. For "iso8859-1" the steps give "ISO8859-1", then "ISO-" plus "8859-1".
    explicit Converter(const std::string& encoding)
    {
        std::string name = encoding;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        utf8 = name.empty() || name == "UTF-8" || name == "UTF8";
        if (utf8) return;
        // Hunspell writes ISO8859-1 where iconv wants ISO-8859-1.
        if (name.rfind("ISO8859", 0) == 0) name = "ISO-" + name.substr(3);
        // iconv_open takes the target encoding first and the source second. If iconv does not know
        // the name, the handle equals invalid(), and run() then gives an empty result for every
        // word.
        toDictionary = iconv_open(name.c_str(), "UTF-8");
        fromDictionary = iconv_open("UTF-8", name.c_str());
    }
    ~Converter()
    {
        // iconv_close must not be given the failure value, which is also what the handles hold for
        // a UTF-8 dictionary.
        if (toDictionary != invalid()) iconv_close(toDictionary);
        if (fromDictionary != invalid()) iconv_close(fromDictionary);
    }
    // The object owns its two handles; a copy would close them a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Although const, this changes the state inside the iconv handle, so two threads must not
    // convert through one object at once.
    std::string encode(const std::u16string& word) const
    {
        const std::string bytes = KyWide::toUtf8(word);
        return utf8 ? bytes : run(toDictionary, bytes);
    }
    std::u16string decode(const std::string& bytes) const
    {
        return KyWide::fromUtf8(utf8 ? bytes : run(fromDictionary, bytes));
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    static std::string run(iconv_t cd, const std::string& in)
    {
        if (cd == invalid() || in.empty()) return {};
        // Puts the handle back into its initial state, since an earlier word that failed partway
        // may have left it in the middle of a sequence.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Room for four output bytes per input byte, plus 8: a 5-byte word gets 28. The conversion
        // is a single call with no retry, so the buffer has to be large enough from the start.
        std::string out(in.size() * 4 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        // An unconvertible character, an incomplete sequence and a full buffer all end here, and
        // the part converted so far is dropped, so a caller gets a whole word or nothing.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return {};
        // dstLeft counts the unused bytes; without the cut the word would carry trailing zero
        // bytes.
        out.resize(out.size() - dstLeft);
        return out;
    }

    bool utf8 = true;
    iconv_t toDictionary = invalid();
    iconv_t fromDictionary = invalid();
};

// Adds the slash only when the folder lacks one: "/d" and "/d/" both give "/d/en_US.aff".
std::u16string joinPath(const std::u16string& folder, const std::u16string& file)
{
    if (!folder.empty() && folder.back() == u'/') return folder + file;
    return folder + u"/" + file;
}

}  // namespace

// Keeps the Hunspell and iconv types out of the header. The member order matters: converter is
// built from the encoding that hunspell reports, and members are initialized in the order they are
// declared.
struct KySpellDictionary::Impl {
    Impl(const std::string& aff, const std::string& dic) : hunspell(aff.c_str(), dic.c_str()),
                                                           converter(hunspell.get_dict_encoding()) {}
    Hunspell hunspell;
    Converter converter;
};

KySpellDictionary::KySpellDictionary(std::unique_ptr<Impl> impl, std::u16string name)
    : impl(std::move(impl)), dictionaryName(std::move(name)) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
KySpellDictionary::~KySpellDictionary() = default;

// A name with a slash is refused, so that the name cannot lead out of the given folder. Both files
// are checked beforehand because constructing Hunspell gives no result to test.
std::unique_ptr<KySpellDictionary> KySpellDictionary::open(const std::u16string& folder, const std::u16string& name)
{
    if (name.empty() || name.find(u'/') != std::u16string::npos) return nullptr;
    const std::u16string aff = joinPath(folder, name + u".aff");
    const std::u16string dic = joinPath(folder, name + u".dic");
    if (!KyPath::fileExists(aff.c_str()) || !KyPath::fileExists(dic.c_str())) return nullptr;
    auto impl = std::make_unique<Impl>(KyPath::toBytes(aff), KyPath::toBytes(dic));
    // The constructor is private, which make_unique could not call, hence the plain new.
    return std::unique_ptr<KySpellDictionary>(new KySpellDictionary(std::move(impl), name));
}

std::vector<std::u16string> KySpellDictionary::systemFolders()
{
    std::vector<std::u16string> candidates;
    // DICPATH is Hunspell's own search list.
    if (const char* list = std::getenv("DICPATH")) {
        std::string all = list;
        size_t start = 0;
        // A missing colon is clamped to the end of the text, so the last entry is handled like the
        // others. For "/a::/b" the rounds start at 0, 3 and 4: "/a", an empty entry that is
        // skipped, and "/b"; then start is 7, past the size of 6, and the loop ends.
        while (start <= all.size()) {
            const size_t colon = std::min(all.find(':', start), all.size());
            if (colon > start) candidates.push_back(KyPath::fromBytes(all.substr(start, colon - start)));
            start = colon + 1;
        }
    }
    for (const char16_t* folder : {u"/usr/share/hunspell", u"/usr/local/share/hunspell", u"/usr/share/myspell"})
        candidates.push_back(folder);
    std::vector<std::u16string> out;
    // Keeps the first of equal folders, so entries from DICPATH stay ahead of the fixed ones. The
    // comparison is by text only.
    for (const std::u16string& folder : candidates)
        if (KyPath::directoryExists(folder.c_str()) && std::find(out.begin(), out.end(), folder) == out.end())
            out.push_back(folder);
    return out;
}

std::vector<std::u16string> KySpellDictionary::available(const std::vector<std::u16string>& folders)
{
    std::vector<std::u16string> names;
    for (const std::u16string& folder : folders) {
        KyDirectoryList list;
        if (!list.open(folder.c_str())) continue;
        KyDirectoryList::Entry entry;
        while (list.next(entry)) {
            const std::u16string& file = entry.name;
            // The size test comes first, because size() - 4 would wrap around for a shorter name.
            // It also drops a file called just ".aff", which would give an empty name.
            if (entry.isDirectory || file.size() <= 4 || file.compare(file.size() - 4, 4, u".aff") != 0) continue;
            const std::u16string name = file.substr(0, file.size() - 4);
            if (KyPath::fileExists(joinPath(folder, name + u".dic").c_str())) names.push_back(name);
        }
    }
    // unique() removes only neighbours that are equal, so the sort has to come before it.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// An empty word, or one the encoding cannot hold, encodes to nothing and is reported as not
// accepted.
bool KySpellDictionary::spell(const std::u16string& word) const
{
    const std::string bytes = impl->converter.encode(word);
    return !bytes.empty() && impl->hunspell.spell(bytes);
}

std::vector<std::u16string> KySpellDictionary::suggest(const std::u16string& word) const
{
    std::vector<std::u16string> out;
    const std::string bytes = impl->converter.encode(word);
    if (bytes.empty()) return out;
    // Hunspell's order is kept; a suggestion that cannot be decoded is left out.
    for (const std::string& s : impl->hunspell.suggest(bytes)) {
        std::u16string text = impl->converter.decode(s);
        if (!text.empty()) out.push_back(std::move(text));
    }
    return out;
}

// A word that encodes to nothing is ignored without notice.
void KySpellDictionary::add(const std::u16string& word)
{
    const std::string bytes = impl->converter.encode(word);
    if (!bytes.empty()) impl->hunspell.add(bytes);
}

std::vector<std::u16string> KySpellDictionary::readWordList(const std::u16string& path)
{
    std::vector<std::u16string> words;
    std::string bytes;
    // The limit passed is 64 MiB (64 << 20 = 67,108,864 bytes).
    if (!KyFile::readPrefix(path.c_str(), u"rb", 64u << 20, bytes)) return words;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        size_t stop = end;
        // Accepts CRLF line ends and skips empty lines: "cat\r\n\ndog" gives "cat" and "dog", the
        // last one without needing a line end.
        if (stop > start && bytes[stop - 1] == '\r') --stop;
        if (stop > start) words.push_back(KyWide::fromUtf8(std::string_view(bytes).substr(start, stop - start)));
        start = end + 1;
    }
    return words;
}

bool KySpellDictionary::writeWordList(const std::u16string& path, const std::vector<std::u16string>& words)
{
    const std::string bytes = KyPath::toBytes(path);
    const size_t lastSlash = bytes.rfind('/');
    // No folder is made for a path without a slash or for a file directly under "/", where the
    // part before the slash is empty.
    if (lastSlash != std::string::npos && lastSlash > 0 && !KyFileOps::createPrivateFolders(bytes.substr(0, lastSlash)))
        return false;
    std::string text;
    for (const std::u16string& word : words) text += KyWide::toUtf8(word) + "\n";
    KyFile::SaveFile file;
    if (!file.open(path.c_str(), false)) return false;
    // After a failed write the new text is abandoned; only commit() below completes the save, and
    // its result is the caller's answer.
    if (!KyFile::write(file.file(), text.data(), text.size())) {
        file.abandon();
        return false;
    }
    return file.commit();
}
