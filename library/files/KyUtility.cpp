/*
 * Starts programs, writes console lines, opens documents, and copies, reads, closes and deletes
 * files. The system work goes through KyProcess, KyFileOps and KyClock, while this code prepares
 * arguments and paths and turns results into return values or message boxes. openProgram builds an
 * argument vector with the two command-line splitters, finds the file, spawns it and passes the
 * process id on to be waited for or reaped. The one piece of changeable shared state is the
 * deleteRetryPause pointer.
 */
#include "KyUtility.h"

#include <cerrno>

#include <chrono>
#include <cstdint>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "KyClock.h"
#include "KyDateTime.h"
#include "KyFileOps.h"
#include "KyMessageBox.h"
#include "KyProcess.h"
#include "KyWide.h"

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Splits a command-line tail into arguments the way a program's C run-time reads its command
// line: blanks separate, double quotes group, 2n backslashes before a quote give n backslashes,
// 2n + 1 give n and a literal quote, and "" inside quotes is a literal quote.
void splitArguments(const std::u16string& text, size_t i, std::vector<std::u16string>& args)
{
    const size_t n = text.size();
    for (;;) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n)
            return;
        // An argument begins as soon as a non-blank character is seen, so "" alone yields an empty
        // argument, and a quote never closed runs to the end of the text.
        std::u16string arg;
        bool quoted = false;
        while (i < n) {
            const char16_t c = text[i];
            if (!quoted && isBlank(c))
                break;
            if (c == u'\\') {
                size_t count = 0;
                while (i < n && text[i] == u'\\') {
                    ++count;
                    ++i;
                }
                // Two backslashes before a quote add one backslash and leave the quote for the
                // next round, where it opens or closes a group. Three add one backslash and a
                // literal quote, which is skipped here so that it does not toggle the group.
                if (i < n && text[i] == u'"') {
                    arg.append(count / 2, u'\\');
                    if (count % 2) {
                        arg += u'"';
                        ++i;
                    }
                } else {
                    arg.append(count, u'\\');
                }
                continue;
            }
            if (c == u'"') {
                if (quoted && i + 1 < n && text[i + 1] == u'"') {
                    arg += u'"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        args.push_back(arg);
    }
}

// The program of a command line: a quoted first word up to its closing quote, else the first
// word. i is left behind it.
std::u16string programOfCommandLine(const std::u16string& text, size_t& i)
{
    const size_t n = text.size();
    i = 0;
    while (i < n && KyWide::isSpace(text[i]))
        ++i;
    // Backslashes have no special meaning here, and a missing closing quote makes the rest of the
    // text the program name. Text directly behind the closing quote becomes the first argument, as
    // in "a"b, which gives program a and argument b.
    if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
        const char16_t quote = text[i++];
        const size_t start = i;
        while (i < n && text[i] != quote)
            ++i;
        std::u16string program = text.substr(start, i - start);
        if (i < n)
            ++i;
        return program;
    }
    const size_t start = i;
    while (i < n && !isBlank(text[i]))
        ++i;
    return text.substr(start, i - start);
}

std::u16string textOf(const KyStuff::StringBase& text)
{
    return std::u16string(text.c_str(), text.length);
}

int stdNumber(unsigned long stdHandle)
{
    const uint32_t low = static_cast<uint32_t>(stdHandle);
    if (low == static_cast<uint32_t>(-11))
        return 1;
    if (low == static_cast<uint32_t>(-12))
        return 2;
    // The input handle cannot be written.
    return -1;
}

std::u16string joinPath(const StrStore& folder, const char16_t* name)
{
    std::u16string path = textOf(folder);
    path += u'/';
    if (name)
        path += name;
    return path;
}

}  // namespace

namespace KyStuff {

// The pointer is called without a null test, so a replacement must be a real function.
void (*deleteRetryPause)(unsigned int milliseconds) = [](unsigned int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
};

void DeleteFileW(const char16_t* fileName)
{
    if (!fileName || !*fileName)
        return;
    // A file that cannot be deleted costs 5 pauses of 250 ms, 1250 ms in all, before the call
    // returns, and the caller is not told of the failure.
    for (int attempt = 0; attempt < DeleteAttempts; ++attempt) {
        if (KyFileOps::deleteFile(fileName))
            return;
        deleteRetryPause(DeleteRetryPauseMs);
    }
}

int openProgram(void* owner, unsigned short /*show*/, const StrStore& parameters, const StrStore& program,
                unsigned int flags)
{
    // A window's show state has no meaning for a program started here; flag 0x10 asked for a batch
    // file with a pause, which is not written: the program itself is started.
    const std::u16string programText = textOf(program);
    const std::u16string parameterText = textOf(parameters);
    std::vector<std::u16string> argv;
    std::u16string file;
    if (flags & 0x40) {
        file = programText;
        argv.push_back(programText);
        if (!parameterText.empty())
            argv.push_back(parameterText);
    } else {
        size_t first = 0;
        while (first < programText.size() && KyWide::isSpace(programText[first]))
            ++first;
        const bool quoted = first < programText.size() && (programText[first] == u'"' || programText[first] == u'\'');
        std::u16string name;
        if (quoted || (flags & 0x20)) {
            size_t rest = 0;
            name = programOfCommandLine(programText, rest);
            argv.push_back(name);
            splitArguments(programText, rest, argv);
        } else {
            name = KyWide::trimmed(programText);
            argv.push_back(name);
        }
        if (flags & 0x02)
            splitArguments(parameterText, 0, argv);
        else
            argv.push_back(parameterText);
        // argv keeps the name as it was written, and only file gets the search result. An empty
        // result means failure and is caught below before spawn runs.
        file = KyProcess::findProgram(name);
    }

    long pid = -1;
    if (file.empty() || !KyProcess::spawn(file, argv, &pid)) {
        std::u16string message = u"There was an error starting the application \"";
        message += programText;
        message += u"\".";
        KyMessageBox(owner, message.c_str(), u"Error Starting Application", MB_ICONERROR | MB_SETFOREGROUND);
        return -1;
    }
    // The process id goes to exactly one of the two calls. Waiting blocks the caller until the
    // program ends, and the return value is 1 in both cases.
    if (flags & 0x08)
        (void)KyProcess::wait(pid);
    else
        KyProcess::reapInBackground(pid);
    return 1;
}

void splitCommandLine(const std::u16string& text, std::vector<std::u16string>& args)
{
    splitArguments(text, 0, args);
}

bool write_std(const StringBase& text, unsigned long stdHandle)
{
    const int which = stdNumber(stdHandle);
    if (which < 0) {
        errno = EBADF;
        return false;
    }
    std::string bytes = KyWide::toUtf8(std::u16string_view(text.c_str(), text.length));
    bytes += '\n';
    return KyProcess::writeStd(which, bytes);
}

bool write_std(const StringBase& text, unsigned long stdHandle, unsigned int flags)
{
    if (!(flags & 1)) return write_std(text, stdHandle);
    StrStore line;
    TimeDateClass::getDateTime2(line, nullptr, nullptr);
    line << u": " << text;
    return write_std(line, stdHandle);
}

void checkRange(int& value, int low, int high)
{
    // With low above high the first test wins for small values: limits 5 and 2 turn 3 into 5 and 7
    // into 2.
    if (value < low)
        value = low;
    else if (value > high)
        value = high;
}

const char16_t* getString(int id)
{
    if (id == 1)
        return u"Options \u2BC6";
    return nullptr;
}

}  // namespace KyStuff

int KyCopyFileW(const char16_t* existing, const char16_t* target, unsigned int flags)
{
    // This test comes before the backup step, so an existing target stops the call with no .bak
    // written.
    if ((flags & 4) && KyFileOps::exists(target))
        return 2;
    int backupResult = 0;
    if (flags & 1) {
        std::u16string backup = target ? target : u"";
        backup += u".bak";
        if ((flags & 2) && KyFileOps::exists(backup.c_str()))
            return 1;
        // A failed backup does not stop the copy. -2 is returned only when the copy then succeeds,
        // since a failed copy gives -1 whatever happened to the backup.
        if (!KyFileOps::copyFile(target, backup.c_str(), false))
            backupResult = -2;
    }
    if (!KyFileOps::copyFile(existing, target, false))
        return -1;
    return backupResult;
}

void KyCopyFile200909W(const char16_t* fileName, const StrStore& targetFolder, const StrStore& firstSourceFolder,
                       const StrStore& secondSourceFolder, unsigned int flags)
{
    const std::u16string target = joinPath(targetFolder, fileName);
    if (firstSourceFolder.length != 0) {
        // The second source is tried even when the first copy fails with -1, and its file replaces
        // the first one when both copies go through. With flag 4 a successful first copy creates
        // the target, so the second call gives 2 and the first file stays.
        const int result = KyCopyFileW(joinPath(firstSourceFolder, fileName).c_str(), target.c_str(), flags);
        if (result == 1 || result == 2)
            return;
    }
    if (secondSourceFolder.length != 0)
        (void)KyCopyFileW(joinPath(secondSourceFolder, fileName).c_str(), target.c_str(), flags);
}

char* readFile(std::FILE* file, long& size, int* shortRead)
{
    size = -1;
    if (shortRead)
        *shortRead = 0;
    if (!file || std::fseek(file, 0, SEEK_END) != 0)
        return nullptr;
    // Once measured, size keeps the count even if a later step returns null, so callers must test
    // the pointer and not size.
    size = std::ftell(file);
    if (size == -1)
        return nullptr;
    if (size == 0) {
        char* empty = new (std::nothrow) char[1];
        if (empty)
            empty[0] = 0;
        return empty;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return nullptr;
    char* data = new (std::nothrow) char[static_cast<size_t>(size) + 1];
    if (!data)
        return nullptr;
    if (std::fread(data, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
        if (shortRead)
            *shortRead = 1;
        delete[] data;
        return nullptr;
    }
    data[size] = 0;
    return data;
}

bool KyCloseFile(void* owner, std::FILE* file)
{
    if (!file)
        return true;
    // fclose writes out buffered data, so a failure here can mean lost output. The stream is gone
    // either way and must not be used again, also when the result is false.
    if (std::fclose(file) == 0)
        return true;
    KyMessageBox(owner, u"There was an error closing the file.", u"Error", MB_ICONERROR);
    return false;
}

unsigned long long KyGetTickCount64Aux()
{
    return KyClock::tickCount64();
}

bool OpenURL(void* /*owner*/, const char16_t* url, unsigned int flags)
{
    if (!url || !*url)
        return false;
    StrStore copy(url);
    copy.chopSpaces();
    std::u16string target = textOf(copy);
    if ((flags & 1) && KyWide::nicmp(target.c_str(), u"file://", 7) != 0)
        target.insert(0, u"file://");
    if (KyProcess::openWithDesktop(target))
        return true;
    std::u16string message = u"The operating system was unable to open the document \"";
    message += url;
    message += u"\". If this document is a URL or HTML document, then you may need an installed web browser "
               u"and/or an active Internet connection to view it. Otherwise, you may need to tell Windows to "
               u"associate a program with the file extension of the document.";
    KyMessageBox(nullptr, message.c_str(), u"Error: Could Not Open Document", MB_ICONERROR | MB_SETFOREGROUND);
    return false;
}

bool GetHttpsEnabled()
{
    return false;
}

const char16_t* TRUEFALSEToYesNoW(bool value)
{
    return value ? u"YES" : u"NO";
}

namespace {

template <typename Char>
bool boundedCopy(Char* target, const Char* source, unsigned long long size)
{
    if (size == 0 || !target)
        return false;
    unsigned long long i = 0;
    // The loop stops one short of size to keep room for the terminator. With size 3, "abc" stores
    // "ab" and gives false because "c" is left over, while "ab" gives true.
    for (; i + 1 < size && source[i]; ++i)
        target[i] = source[i];
    target[i] = 0;
    return source[i] == 0;
}

}  // namespace

bool kystrcpy(char* target, const char* source, unsigned long long size)
{
    static const char empty = 0;
    // A null source is read as an empty text, so a target with room for the terminator is emptied
    // and the result is true.
    return boundedCopy(target, source ? source : &empty, size);
}

bool kystrcpy(char16_t* target, const char16_t* source, unsigned long long size)
{
    return boundedCopy(target, source ? source : u"", size);
}

int DebugInt(void* owner, int value)
{
    char16_t text[256];
    KyWide::formatTo(text, 256, u"DebugInt() reports %d.", value);
    return KyMessageBox(owner, text, u"DebugInt()", MB_OK);
}

int DebugString(void* owner, const char16_t* text)
{
    char16_t message[256];
    KyWide::formatTo(message, 256, u"DebugString() reports \"%s\".", text ? text : u"");
    return KyMessageBox(owner, message, u"DebugString()", MB_OK);
}

void DebugLogPrepend(StrStore& line)
{
    // The text is appended, so the line must still be empty for this to stand in front.
    line << u"Editor: ";
}
