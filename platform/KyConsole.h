// The small operating-system part of the text helpers: the system's error texts, the calling
// thread's last error, and files that are written beside their target and renamed over it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace KyConsole {

// The system's text for an error number (errno values), without a final line end; an empty text
// when the system has none for the number.
std::u16string errorText(unsigned long code);

// The calling thread's last error number (errno), and setting it.
unsigned long lastError();
void setLastError(unsigned long code);

// Standard output: sends what the process holds for it and tells whether everything written to it
// since the last call arrived: 0; the system's error number of a failure now; StandardOutputFailedBefore
// when only the stream's error mark tells of an earlier failure (its reason is gone). The mark is
// cleared, so each failure is told once. Any thread.
constexpr int StandardOutputFailedBefore = -1;
int flushStandardOutput();
// Writes bytes to standard output in the stream the engine's results go to; a failure is left to
// flushStandardOutput to tell.
void writeStandardOutput(std::string_view bytes);

// A file written in full before it replaces its target: open() creates a temporary file in the
// target's folder, commit() flushes, syncs and closes it and renames it over the target. Until
// commit() succeeds the old file stays as it was; a file never committed is removed.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    bool open(const char16_t* path);
    std::FILE* file() const { return stream; }
    bool commit();
    // Flushes, syncs and closes the file without putting it in place: a later commit() only
    // renames it, abandon() removes it. False (the file removed) when a step failed.
    bool close();
    void abandon();

private:
    std::FILE* stream = nullptr;
    std::string target;
    std::string temporary;
};

}  // namespace KyConsole
