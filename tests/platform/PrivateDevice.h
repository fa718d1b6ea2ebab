// Character devices of a test's own, made in its folder: saves aimed at a device must never be
// tried on the machine's /dev/null or /dev/full, where a fault in the save path would replace them.
// Making one needs root (mknod) and a folder whose file system allows devices; where either is
// missing the test says why and skips.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace privatedevice {

// The kernel's numbers of the memory devices.
enum class Device : unsigned { Null = 3, Zero = 5, Full = 7 };

// Makes the device at path: empty when it is there and can be written, else why not.
inline std::string make(const std::string& path, Device device)
{
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, static_cast<unsigned>(device))) != 0)
        return "no device of the test's own can be made (" + std::string(std::strerror(errno)) + ")";
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) {
        const std::string why = "the test's own device cannot be used (" + std::string(std::strerror(errno)) + ")";
        ::unlink(path.c_str());
        return why;
    }
    ::close(fd);
    return std::string();
}

}  // namespace privatedevice
