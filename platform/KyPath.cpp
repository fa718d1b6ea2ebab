/*
 * Converts file names between UTF-16 and the file system's bytes, and builds on that full paths,
 * existence tests and the program search. toBytes runs before a path reaches a system call, and
 * fromBytes turns what the system returns back into UTF-16. Full paths are made from text alone: a
 * relative path is joined to the current folder and collapseSegments then removes the dots and
 * doubled separators. searchPath tries a list of folders in order and makes the first hit full.
 * Nothing is kept between calls, but results depend on the process's current folder and PATH at
 * that moment.
 */
#include "KyPath.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "KyWide.h"

namespace KyPath {

namespace {

bool statPath(const char16_t* path, struct stat& st) {
    if (!path || !*path) return false;
    std::string fs = toBytes(path);
    return ::stat(fs.c_str(), &st) == 0;
}

}  // namespace

std::u16string fromBytes(std::string_view bytes) {
    std::u16string out;
    // The byte count is enough room: a sequence of one to three bytes gives one unit, one of four
    // bytes gives two, and an escaped byte gives one.
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        char32_t cp;
        size_t subpart;
        const size_t n = KyWide::utf8Sequence(p, end, cp, subpart);
        if (n == 0) {
            // Each byte on its own, so that toBytes gives back exactly these bytes.
            out.push_back(escapeByte(*p++));
            continue;
        }
        KyWide::appendUtf16(out, cp);
        p += n;
    }
    return out;
}

std::string toBytes(std::u16string_view path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        char32_t cp = c;
        // The pair test must come before the escape test, because the low half of a valid pair can
        // lie in the escape range. U+1F480 is D83D DC80: read as a pair it gives 0x10000 + (0x3D
        // << 10) + 0x80 = 0x1F480, while DC80 on its own would be written as the byte 0x80.
        if (KyWide::isHighSurrogate(c) && i + 1 < path.size() && KyWide::isLowSurrogate(path[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (path[++i] - 0xDC00);
        } else if (escapedByte(c) >= 0) {
            out.push_back(static_cast<char>(escapedByte(c)));
            continue;
        } else if (KyWide::isHighSurrogate(c) || KyWide::isLowSurrogate(c)) {
            cp = 0xFFFD;
        }
        unsigned char buffer[4];
        out.append(reinterpret_cast<const char*>(buffer), KyWide::codePointToUtf8(cp, buffer));
    }
    return out;
}

bool hasEscapedBytes(std::u16string_view path) {
    for (const char16_t c : path)
        if (escapedByte(c) >= 0) return true;
    return false;
}

std::string toBytes(const char16_t* path) {
    return path ? toBytes(std::u16string_view(path)) : std::string();
}

// Keeps the root as it stands and treats the rest as a stack of names, where ".." pops the last
// one. With "/" and a root length of 1, "/a/./b//../c/" pushes a and b, pops b, pushes c and gives
// "/a/c/".
std::u16string collapseSegments(const std::u16string& path, char16_t separator, size_t rootLength) {
    if (rootLength > path.size()) rootLength = path.size();
    std::u16string root = path.substr(0, rootLength);
    std::vector<std::u16string> segments;
    size_t i = rootLength;
    bool trailing = false;
    while (i < path.size()) {
        size_t next = path.find(separator, i);
        if (next == std::u16string::npos) next = path.size();
        std::u16string seg = path.substr(i, next - i);
        // Overwritten for each segment, so the last one decides: "/a/b/../" becomes "/a/", but
        // "/a/b/.." becomes "/a".
        trailing = next < path.size();
        if (seg == u"..") {
            // Above the root there is nothing to climb to: the root stays.
            if (!segments.empty()) segments.pop_back();
        } else if (!seg.empty() && seg != u".") {
            segments.push_back(std::move(seg));
        }
        i = next + 1;
    }
    std::u16string out = root;
    for (size_t k = 0; k < segments.size(); ++k) {
        if (k) out += separator;
        out += segments[k];
    }
    // With no segments left the root already ends the path, so "/../" gives "/" and not "//".
    if (trailing && !segments.empty()) out += separator;
    return out;
}

std::u16string currentDirectory() {
    std::vector<char> buf(4096);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return fromBytes(buf.data());
        // ERANGE means the buffer was too small. It doubles from 4096 bytes, and the attempt with
        // 2 MiB is the last; any other error ends the search at once.
        if (errno != ERANGE || buf.size() > (1u << 20)) return std::u16string();
        buf.resize(buf.size() * 2);
    }
}

namespace {

// The running program's file with its links resolved. Started by an absolute path (as a search of
// PATH starts it), that path resolved names the same file as /proc/self/exe does, and a process's
// first look into /proc costs tens of microseconds, a noticeable part of a small validation; a
// relative path may no longer hold (the current folder may have changed since), so it is left to
// the kernel's link.
std::string programFile() {
    const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (started && started[0] == '/') {
        // realpath allocates the result with malloc, hence the copy and the free. When it fails,
        // the kernel's link below is used instead.
        if (char* real = ::realpath(started, nullptr)) {
            std::string file(real);
            std::free(real);
            return file;
        }
    }
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        // readlink adds no NUL and cuts a long target without an error, so a completely filled
        // buffer may hold a shortened path and is read again at twice the size.
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        if (buf.size() > (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

std::u16string programDirectory() {
    const std::string exe = programFile();
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return std::u16string();
    // "/usr/bin/tool" gives "/usr/bin". For "/tool" the slash itself is kept, since the folder is
    // the root and not an empty text.
    return fromBytes(exe.substr(0, slash == 0 ? 1 : slash));
}

// out is written last and full is a copy, so path may point into out's own text;
// KyProcess::shellOpen calls it that way.
bool getFullPathName(const char16_t* path, std::u16string& out, size_t maxChars) {
    if (!path || !*path) return false;
    std::u16string full;
    if (path[0] == u'/') {
        full = path;
    } else {
        std::u16string cwd = currentDirectory();
        if (cwd.empty()) return false;
        full = cwd;
        // In the root folder this makes "//name"; collapseSegments drops the empty segment.
        full += u'/';
        full += path;
    }
    std::u16string result = collapseSegments(full, u'/', 1);
    // maxChars counts the terminating NUL, so with 4096 the longest accepted path has 4095
    // characters.
    if (result.size() >= maxChars) return false;
    out = std::move(result);
    return true;
}

bool fileExists(const char16_t* path) {
    struct stat st;
    // Anything but a folder counts as a file here, pipes and devices included.
    return statPath(path, st) && !S_ISDIR(st.st_mode);
}

bool fileReadable(const char16_t* path) {
    struct stat st;
    return statPath(path, st) && !S_ISDIR(st.st_mode) && ::access(toBytes(path).c_str(), R_OK) == 0;
}

bool directoryExists(const char16_t* path) {
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

KyFileTarget::Kind fileKind(const char16_t* path) {
    return KyFileTarget::kindOf(toBytes(path));
}

bool fileIdentity(const char16_t* path, KyFileTarget::Identity& out) {
    return KyFileTarget::identityOf(toBytes(path), out);
}

bool searchPath(const char16_t* name, std::u16string& out, size_t maxChars) {
    if (!name || !*name) return false;
    if (name[0] == u'/') {
        if (!fileExists(name)) return false;
        return getFullPathName(name, out, maxChars);
    }
    std::vector<std::u16string> folders;
    std::u16string program = programDirectory();
    if (!program.empty()) folders.push_back(program);
    std::u16string cwd = currentDirectory();
    if (!cwd.empty()) folders.push_back(cwd);
    if (const char* env = std::getenv("PATH")) {
        std::u16string list = fromBytes(env);
        size_t i = 0;
        for (;;) {
            size_t colon = list.find(u':', i);
            // "/usr/bin::/bin" gives "/usr/bin", an empty entry and "/bin". The text after the
            // last colon is taken too, before the loop ends.
            std::u16string entry = list.substr(i, colon == std::u16string::npos ? std::u16string::npos : colon - i);
            // An empty entry of PATH means the current folder.
            folders.push_back(entry.empty() ? cwd : entry);
            if (colon == std::u16string::npos) break;
            i = colon + 1;
        }
    }
    for (const std::u16string& folder : folders) {
        // An empty entry of PATH is still empty here when the current folder is unknown; it must
        // be skipped, as back() below needs a character.
        if (folder.empty()) continue;
        std::u16string candidate = folder;
        if (candidate.back() != u'/') candidate += u'/';
        candidate += name;
        // The first existing file decides: if its full path is too long the search fails and later
        // folders are not tried.
        if (fileExists(candidate.c_str())) return getFullPathName(candidate.c_str(), out, maxChars);
    }
    return false;
}

}  // namespace KyPath
