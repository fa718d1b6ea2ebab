// Recovery copies of changed documents: writing, listing, reading and discarding them.
#include "KyRecoveryCopies.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "KyEditDocument.h"
#include "KyException.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyMemoryStream.h"
#include "KyPath.h"
#include "KyWide.h"

namespace KyRecoveryCopies {

namespace {

// Keeps each recovery copy as two files with the same number in one folder: the text as UTF-8, and
// an info file of key=value lines. snapshot() takes the text and details out of a document,
// writeInto() claims a number and stores them, and list() finds the pairs again for readText,
// adopt and discard. A Session holds a lock file while its editor runs; a copy that names a
// session whose lock is held counts as in use, and list() can leave it out.
constexpr std::u16string_view TextExtension = u".text";
constexpr std::u16string_view InfoExtension = u".info";
// Copies numbered beyond this are not made: something is wrong with the folder.
constexpr unsigned long MaxCopies = 100000;
constexpr std::u16string_view SessionPrefix = u"session-";
// A lock file younger than this may be one an editor has made and not locked yet.
constexpr long StaleSessionSeconds = 60;

// An empty folder gives the bare name, and a slash already at the end is not doubled.
std::u16string join(const std::u16string& folder, const std::u16string& name)
{
    return folder.empty() || folder.back() == u'/' ? folder + name : folder + u"/" + name;
}

// A path may contain a line break, which would split its info line; as hex digits it stays on one
// line. "/a" becomes "2f61".
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// Reverses hex(): "2f" gives 2 * 16 + 15 = 47, the slash. An odd length or a foreign character
// fails, and out may then hold the part read so far.
bool unhex(std::string_view text, std::string& out)
{
    if (text.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = KyWide::hexValue(static_cast<char16_t>(text[i]));
        const int low = KyWide::hexValue(static_cast<char16_t>(text[i + 1]));
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

bool writeFile(const std::u16string& path, const std::string& bytes)
{
    KyFile::SaveFile out;
    if (!out.open(path.c_str(), false)) return false;
    if (!KyFile::write(out.file(), bytes.data(), bytes.size())) {
        // abandon() may change errno, so the error of the write is carried across it for the
        // caller.
        const int error = errno;
        out.abandon();
        errno = error;
        return false;
    }
    return out.commit();
}

// Turns the stream's exception into false; bytes is changed only on success.
bool readFile(const std::u16string& path, std::string& bytes)
{
    KyMemoryStream stream;
    try {
        stream.LoadFromFile(path.c_str());
    } catch (const Exception&) {
        return false;
    }
    bytes.assign(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    return true;
}

// The copy an info file describes; false for an empty (reserved) or damaged one.
bool parseInfo(const std::string& info, Copy& copy)
{
    // describe() writes a codepage line for every copy, so an info file without one was reserved
    // but not completed. The path and session lines may be absent.
    bool sawCodePage = false;
    size_t start = 0;
    while (start < info.size()) {
        size_t end = info.find('\n', start);
        // The last line counts even without a line break after it.
        if (end == std::string::npos) end = info.size();
        const std::string_view line(info.data() + start, end - start);
        start = end + 1;
        const size_t equals = line.find('=');
        // Lines without "=" are skipped, and so are unknown keys further down.
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "path") {
            std::string bytes;
            if (!unhex(value, bytes)) return false;
            copy.original = KyPath::fromBytes(bytes);
        } else if (key == "codepage") {
            copy.codePage = static_cast<codepage_t>(std::atoi(std::string(value).c_str()));
            sawCodePage = true;
        } else if (key == "bom") {
            copy.byteOrderMark = value == "1";
        } else if (key == "session") {
            copy.session = KyPath::fromBytes(std::string(value));
        }
    }
    return sawCodePage;
}

// The counterpart of parseInfo(), which has to know each key written here. An empty original or
// session leaves its line out and is read back as empty. The session name goes in as it is, not as
// hex, so it must not hold a line break.
std::string describe(const std::u16string& original, codepage_t codePage, bool byteOrderMark,
                     const std::u16string& session)
{
    std::string info = "codepage=" + std::to_string(codePage) + "\nbom=" + (byteOrderMark ? "1" : "0") + "\n";
    if (!original.empty()) info += "path=" + hex(KyPath::toBytes(original)) + "\n";
    if (!session.empty()) info += "session=" + KyPath::toBytes(session) + "\n";
    return info;
}

}  // namespace

std::u16string folderIn(const std::u16string& appDataFolder)
{
    return join(appDataFolder, u"Recovery");
}

Snapshot snapshot(KyEditDocument* document, const std::u16string& original, codepage_t codePage, bool byteOrderMark,
                  const std::u16string& session)
{
    Snapshot out;
    out.info = describe(original, codePage, byteOrderMark, session);
    // Without a document the snapshot has its info and an empty text.
    if (!document) return out;
    size_t size = 0;
    const char* utf8 = document->utf8(size);
    // The text is copied, so the snapshot can be written later without the document.
    out.text.assign(utf8, size);
    return out;
}

Session::Session(const std::u16string& folder)
{
    if (folder.empty() || !KyFileOps::createPrivateFolders(folder.c_str())) return;
    // Marks of editors that ended without removing theirs (their copies are offered all the same),
    // and the temporary files of copies whose writing such an end cut short (a writer at work holds
    // its file's lock).
    for (const std::u16string& name : KyFileOps::listRegularFiles(folder.c_str())) {
        // Only the prefix with exactly six characters after it counts as a session mark; other
        // names that start alike are left alone.
        const bool session = name.starts_with(SessionPrefix) && name.size() == SessionPrefix.size() + 6;
        const bool partial = name.starts_with(u".") && (name.find(u".qmpart-") != std::u16string::npos
                                                        || name.find(u".qmsave-") != std::u16string::npos);
        if (session || partial) KyFileOps::removeFreeLockFile(join(folder, name).c_str(), StaleSessionSeconds);
    }
    fd = KyFileOps::holdNewLockFile(folder.c_str(), std::u16string(SessionPrefix).c_str(), lockPath);
    // Just the file name is kept, because list() puts the folder in front of a copy's session
    // again. If there is no slash, rfind gives npos, npos + 1 is 0 and the whole path is taken.
    if (fd >= 0) lockName = lockPath.substr(lockPath.rfind(u'/') + 1);
}

Session::~Session()
{
    if (fd >= 0) KyFileOps::closeLockFile(fd, lockPath.c_str());
}

// An empty stem asks for a new number and receives it; passing the same stem again overwrites that
// pair. On failure errno tells the reason.
bool writeInto(const std::u16string& folder, std::u16string& stem, const Snapshot& snapshot)
{
    if (folder.empty()) {
        errno = EINVAL;
        return false;
    }
    // Noted before the stem is filled, as the clean-up after a failure depends on it.
    const bool fresh = stem.empty();
    if (fresh) {
        if (!KyFileOps::createPrivateFolders(folder.c_str())) return false;
        // The number is taken by creating its info file exclusively: two editors never share one.
        for (unsigned long n = 1; n <= MaxCopies && stem.empty(); ++n) {
            const std::u16string candidate = join(folder, KyWide::fromUtf8(std::to_string(n)));
            if (KyFileOps::createNewFile((candidate + std::u16string(InfoExtension)).c_str()))
                stem = candidate;
            else if (errno != EEXIST)
                return false;
        }
        // Every number up to MaxCopies was taken.
        if (stem.empty()) {
            errno = EEXIST;
            return false;
        }
    }
    const std::u16string textFile = stem + std::u16string(TextExtension),
                         infoFile = stem + std::u16string(InfoExtension);
    // The text goes first: until the info is written, a new copy has only its empty reserved info
    // file, which parseInfo() refuses, so list() does not show a half-written copy.
    if (writeFile(textFile, snapshot.text) && writeFile(infoFile, snapshot.info)) return true;
    // Only a number claimed in this call is given back. When an existing copy is rewritten, its
    // files and stem stay for the next try.
    if (fresh) {
        const int error = errno;
        discardStem(stem);
        stem.clear();
        errno = error;
    }
    return false;
}

bool write(const std::u16string& folder, KyEditDocument* document, const std::u16string& original, codepage_t codePage,
           bool byteOrderMark)
{
    if (!document) {
        errno = EINVAL;
        return false;
    }
    // The stem is dropped after the call, so each call makes a new copy. It names no session, so
    // list() offers it even while this editor runs.
    std::u16string stem;
    return writeInto(folder, stem, snapshot(document, original, codePage, byteOrderMark, {}));
}

std::u16string stemOf(const Copy& copy)
{
    // "7.info" gives "7", which writeInto() takes to go on writing the same copy. Any other ending
    // gives an empty stem, which discardStem() ignores.
    if (!std::u16string_view(copy.infoFile).ends_with(InfoExtension)) return {};
    return copy.infoFile.substr(0, copy.infoFile.size() - InfoExtension.size());
}

void discardStem(const std::u16string& stem)
{
    if (stem.empty()) return;
    // The text first: an info file left alone names no whole copy.
    KyFileOps::deleteFile((stem + std::u16string(TextExtension)).c_str());
    KyFileOps::deleteFile((stem + std::u16string(InfoExtension)).c_str());
}

bool adopt(Copy& copy, const std::u16string& session)
{
    // The info file is rewritten whole from the copy's fields, so these must be as list() read
    // them. The text file is not touched, and copy.session changes only once the file is written.
    if (!writeFile(copy.infoFile, describe(copy.original, copy.codePage, copy.byteOrderMark, session))) return false;
    copy.session = session;
    return true;
}

std::vector<Copy> list(const std::u16string& folder, Which which)
{
    std::vector<std::pair<unsigned long, Copy>> found;
    for (const std::u16string& name : KyFileOps::listRegularFiles(folder.c_str())) {
        if (name.size() <= InfoExtension.size() || !std::u16string_view(name).ends_with(InfoExtension)) continue;
        const std::u16string number = name.substr(0, name.size() - InfoExtension.size());
        // At most nine digits are accepted, so the largest number, 999999999, fits the unsigned
        // long that stoul returns below.
        if (number.empty() || number.size() > 9
            || !std::all_of(number.begin(), number.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
            continue;
        Copy copy;
        copy.infoFile = join(folder, name);
        copy.textFile = join(folder, number + std::u16string(TextExtension));
        std::string info;
        // An incomplete pair is passed over, not deleted: another editor may be writing it at this
        // moment.
        if (!readFile(copy.infoFile, info) || !parseInfo(info, copy) || !KyPath::fileExists(copy.textFile.c_str()))
            continue;
        // A copy without a session, or whose session lock nobody holds, counts as left behind.
        if (which == Which::OnlyLeft && !copy.session.empty()
            && KyFileOps::lockFileHeld(join(folder, copy.session).c_str()))
            continue;
        found.emplace_back(std::stoul(KyWide::toUtf8(number)), std::move(copy));
    }
    // Sorted as numbers, since as text "10" would come before "9". This need not be the order of
    // age: writeInto() takes the lowest free number, so a discarded 2 is used again after 3.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Copy> copies;
    for (auto& [number, copy] : found)
        copies.push_back(std::move(copy));
    return copies;
}

bool readText(const Copy& copy, std::string& utf8)
{
    return readFile(copy.textFile, utf8);
}

void discard(const Copy& copy)
{
    // The text goes first here as well: if only the info file remains, list() skips it for want of
    // its text.
    KyFileOps::deleteFile(copy.textFile.c_str());
    KyFileOps::deleteFile(copy.infoFile.c_str());
}

}  // namespace KyRecoveryCopies
