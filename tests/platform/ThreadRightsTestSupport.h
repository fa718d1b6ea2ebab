// Helper of tests that need a refusal from the file system while they run as root: a thread gives
// up the capabilities that let root read, write and search past the mode bits of files and folders.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace threadrights {

// Capabilities belong to a thread: after this call the calling thread (and what it starts) is
// refused by a folder's mode bits like any other user. False when they cannot be dropped.
inline bool dropFileOverridesInThisThread()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) data[0].effective &= ~(1u << cap);
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace threadrights
