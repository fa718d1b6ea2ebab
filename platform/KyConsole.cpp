/*
 * Turns errno values into UTF-16 text, reports failures of standard output, and writes files
 * through a temporary that is renamed over its target. Two fields hold the state of an AtomicFile:
 * a set stream means it is still being written, a non-empty temporary without a stream means it is
 * closed and awaits its rename, and neither means idle. open() leads to the first state, close()
 * to the second, and commit() or abandon() back to idle.
 */
#include "KyConsole.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KyFileTarget.h"
#include "KyPath.h"
#include "KyWide.h"

namespace KyConsole {

std::u16string errorText(unsigned long code)
{
    // A larger code would change value in the cast to int and could pick another error's text.
    if (code > static_cast<unsigned long>(INT_MAX))
        return {};
    // The untranslated description; null for numbers the system does not know.
    const char* text = strerrordesc_np(static_cast<int>(code));
    if (!text)
        return {};
    std::u16string out = KyWide::fromUtf8(text);
    while (!out.empty() && (out.back() == u'\n' || out.back() == u'\r'))
        out.pop_back();
    return out;
}

unsigned long lastError()
{
    return static_cast<unsigned long>(errno);
}

void setLastError(unsigned long code)
{
    errno = static_cast<int>(code);
}

int flushStandardOutput()
{
    // Zeroed so that no stale number is reported; a failed flush that leaves 0 is told as EIO.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    const bool marked = std::ferror(stdout) != 0;
    std::clearerr(stdout);
    if (!flushed)
        return reason ? reason : EIO;
    return marked ? StandardOutputFailedBefore : 0;
}

void writeStandardOutput(std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

AtomicFile::~AtomicFile()
{
    abandon();
}

bool AtomicFile::open(const char16_t* path)
{
    abandon();
    if (!path || !*path)
        return false;
    target = KyPath::toBytes(path);
    std::string pattern;
    const int fd = KyFileTarget::createTemporaryBeside(target, pattern);
    if (fd < 0)
        return false;
    stream = ::fdopen(fd, "wb");
    if (!stream) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    }
    temporary = pattern;
    return true;
}

bool AtomicFile::close()
{
    if (!stream)
        return false;
    bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
    ok = ok && ::fsync(::fileno(stream)) == 0;
    // Complete and on disk: should the rename never come, the next open of the target finds it whole.
    if (ok) (void)KyFileTarget::markWhole(temporary);
    // fclose stands first so that the stream is released even after a failed flush or sync.
    ok = std::fclose(stream) == 0 && ok;
    stream = nullptr;
    if (!ok) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
    return ok;
}

bool AtomicFile::commit()
{
    if (stream && !close())
        return false;
    if (temporary.empty())
        return false;
    const bool ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    // Cleared on both outcomes, so that a later abandon() has no name left to unlink.
    temporary.clear();
    return ok;
}

void AtomicFile::abandon()
{
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
}

}  // namespace KyConsole
