// What is made from files that many pages of a site name (their style sheets, their scripts), kept
// while each file stays as it was read: the pages of a site then read and parse each such file once.
#pragma once

#include "QxeFiles.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

// Whether a file read at that identity may be kept: one changed in the last seconds may change
// again within the same tick of the file system's clock, which its identity would not show.
inline bool settledFile(const FileIdentity& identity)
{
    constexpr int64_t SettledSeconds = 2;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return identity.known && int64_t(now.tv_sec) - identity.modifiedSeconds >= SettledSeconds;
}

template <typename T>
class FileProducts {
public:
    FileProducts(size_t mostFiles, size_t mostBytes) : mostFiles(mostFiles), mostBytes(mostBytes) {}

    // What make() makes of the bytes of the file at `path` (for `variant`, what else it depends
    // on): the kept product while the file has not changed, whichever name it is reached by, else
    // made again. Null when the file cannot be read or holds more than maxBytes.
    std::shared_ptr<const T> get(const std::string& path, std::string_view variant, size_t maxBytes,
                                 const std::function<T(const std::string& bytes)>& make)
    {
        // By the file itself, not its name: the manuals of a system link one copy of a library
        // under many names.
        const FileIdentity now = fileIdentity(path);
        if (!now.known || uint64_t(now.size) > maxBytes)
            return nullptr;
        std::string key = std::to_string(now.device) + ":" + std::to_string(now.inode);
        key.push_back('\0');
        key.append(variant);
        {
            std::lock_guard<std::mutex> lock(m);
            for (size_t i = 0; i < kept.size(); ++i) {
                if (kept[i].key != key)
                    continue;
                if (kept[i].identity == now) {
                    kept[i].used = ++clock;
                    return kept[i].product;
                }
                bytes -= kept[i].bytes;
                kept.erase(kept.begin() + std::ptrdiff_t(i));
                break;
            }
        }
        std::string read;
        FileIdentity readAt;
        if (!readFileBytes(path, read, &readAt) || read.size() > maxBytes)
            return nullptr;
        auto product = std::make_shared<const T>(make(read));
        if (readAt == now && settledFile(readAt) && read.size() <= mostBytes)
            keep(std::move(key), readAt, product, read.size());
        return product;
    }

private:
    struct Kept {
        std::string key;
        FileIdentity identity;
        std::shared_ptr<const T> product;
        size_t bytes;
        uint64_t used;
    };

    void keep(std::string key, const FileIdentity& identity, const std::shared_ptr<const T>& product, size_t size)
    {
        std::lock_guard<std::mutex> lock(m);
        for (const Kept& k : kept)
            if (k.key == key)
                return;  // another thread made it meanwhile
        while (!kept.empty() && (kept.size() >= mostFiles || bytes + size > mostBytes)) {
            size_t oldest = 0;
            for (size_t i = 1; i < kept.size(); ++i)
                if (kept[i].used < kept[oldest].used)
                    oldest = i;
            bytes -= kept[oldest].bytes;
            kept.erase(kept.begin() + std::ptrdiff_t(oldest));
        }
        kept.push_back({std::move(key), identity, product, size, ++clock});
        bytes += size;
    }

    const size_t mostFiles, mostBytes;
    std::mutex m;
    std::vector<Kept> kept;
    size_t bytes = 0;
    uint64_t clock = 0;
};

}  // namespace qxe
