// Path mappings: lines "<local folder>|<address>" of the configuration text
// QXEConfigTextPathMappings. The longest folder that holds a path wins.
#include "QxePathMapping.h"

#include "QxeText.h"

#include <mutex>
#include <vector>

namespace qxe {
namespace {

// The weak reference keeps no configuration alive: once the last owner lets go of it, mapPath
// finds no source and answers nothing until another configuration is noted.
struct PathMappingSource {
    std::mutex m;
    std::weak_ptr<Config> config;
    bool explicitly = false;
};

PathMappingSource& source()
{
    static PathMappingSource s;
    return s;
}

struct Mapping {
    std::u16string folder;   // ends in "/"
    std::u16string address;  // ends in "/"
};

std::vector<Mapping> mappingsOf(const std::u16string& text)
{
    std::vector<Mapping> out;
    std::vector<std::u16string> lines;
    appendLines(text, lines);
    for (const std::u16string& raw : lines) {
        const size_t bar = raw.rfind(u'|');
        if (bar == std::u16string::npos)
            continue;
        std::u16string folder(trim(std::u16string_view(raw).substr(0, bar)));
        std::u16string address(trim(std::u16string_view(raw).substr(bar + 1)));
        if (folder.empty() || folder[0] != u'/' || address.empty())
            continue;
        // With the closing slash a prefix test stops at a folder boundary: "/srv/www/" holds
        // "/srv/www/a" but not "/srv/www2/a".
        if (folder.back() != u'/')
            folder += u'/';
        if (address.back() != u'/')
            address += u'/';
        out.push_back({std::move(folder), std::move(address)});
    }
    return out;
}

// A path's part below a folder as an address path: every byte outside the unreserved characters
// and "/" percent-encoded (UTF-8).
std::u16string encodePath(std::u16string_view rest)
{
    static const char hex[] = "0123456789ABCDEF";
    std::u16string out;
    // The bytes are unsigned, so both nibbles index hex within 0 to 15: "é" is C3 A9 in UTF-8 and
    // becomes "%C3%A9".
    for (const unsigned char b : toUtf8(rest)) {
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~' || b == '/';
        if (plain) {
            out += char16_t(b);
        } else {
            out += u'%';
            out += char16_t(hex[b >> 4]);
            out += char16_t(hex[b & 15]);
        }
    }
    return out;
}

}  // namespace

void notePathMappingSource(const std::shared_ptr<Config>& c, bool explicitly)
{
    PathMappingSource& s = source();
    std::lock_guard<std::mutex> lock(s.m);
    // A newer editor configuration does not take over from one whose mappings were set.
    if (!explicitly && s.explicitly && !s.config.expired())
        return;
    s.config = c;
    s.explicitly = explicitly;
}

std::optional<std::u16string> mapPath(int32_t id, std::u16string_view path)
{
    std::shared_ptr<Config> c;
    {
        PathMappingSource& s = source();
        std::lock_guard<std::mutex> lock(s.m);
        // The strong reference keeps the configuration alive after the source's lock is gone. Its
        // own lock is taken only afterwards, so the two are not held together here.
        c = s.config.lock();
    }
    if (!c || path.empty())
        return std::nullopt;
    std::u16string text;
    {
        std::lock_guard<std::mutex> lock(c->m);
        text = c->s.text(QXEConfigTextPathMappings);
    }
    // A file address stands for its path.
    std::u16string local(path);
    if (local.rfind(u"file://", 0) == 0) {
        local.erase(0, 7);
        local = pathFromBytes(percentDecoded(toUtf8(local)));
    }
    const std::vector<Mapping> mappings = mappingsOf(text);
    const Mapping* best = nullptr;
    for (const Mapping& m : mappings) {
        // The second test accepts the mapped folder itself written without its slash, as
        // "/srv/www" for "/srv/www/".
        const bool inside = local.rfind(m.folder, 0) == 0 || local + u"/" == m.folder;
        // The comparison is strict, so of two lines for the same folder the first one wins.
        if (inside && (!best || m.folder.size() > best->folder.size()))
            best = &m;
    }
    if (!best)
        return std::nullopt;
    if (id == QXERootRelativeFolder)
        return best->folder;
    // "/srv/www" is shorter than its folder "/srv/www/", and substr past the end would throw. The
    // rest is then empty and the result is the bare address.
    const std::u16string rest = local.size() > best->folder.size() ? local.substr(best->folder.size()) : u"";
    return best->address + encodePath(rest);
}

}  // namespace qxe
