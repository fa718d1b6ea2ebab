// The utility core: file copies with backups, whole-file reads, deletes with retries, the tick
// count, opening documents and URLs, starting programs, console lines and small helpers.
// Hashing and MD5 are in KyHash.h.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "KyHash.h"
#include "StrStore.h"

// Standard handle numbers for KyStuff::write_std (only the low 32 bits are compared, so the
// 32-bit forms work too).
constexpr unsigned long STD_INPUT_HANDLE = static_cast<unsigned long>(-10);
constexpr unsigned long STD_OUTPUT_HANDLE = static_cast<unsigned long>(-11);
constexpr unsigned long STD_ERROR_HANDLE = static_cast<unsigned long>(-12);

namespace KyStuff {

// Deletes a file: up to five attempts, 250 ms apart (also after the last). A null or empty name
// does nothing.
void DeleteFileW(const char16_t* fileName);
constexpr int DeleteAttempts = 5;
constexpr unsigned int DeleteRetryPauseMs = 250;
// The wait between attempts (a sleep); tests put in one that only counts.
extern void (*deleteRetryPause)(unsigned int milliseconds);

// Starts a program with an argument vector; no shell and no batch file is involved.
//  - the program text: with flag 0x40 it is the program file itself, used without search; else,
//    when it begins with a double or single quote or flag 0x20 is set, it is read as a command
//    line (the program first, arguments after it); otherwise the whole text names the program.
//    A program name without "/" is looked up in this program's folder, then in PATH.
//  - the parameters: flag 0x02 reads them as a command line of arguments; otherwise they are one
//    argument, as they stand (also when empty); with flag 0x40 only when not empty.
//  - flag 0x08 waits until the program has ended (its exit code is not passed on).
// show and flag 0x10 have no effect here. 1 when started; -1 after the "Error Starting
// Application" message.
int openProgram(void* owner, unsigned short show, const StrStore& parameters, const StrStore& program,
                unsigned int flags);

// Appends the arguments of a command-line text to args, read as a program's C run-time reads its
// command line: blanks separate, double quotes group, 2n backslashes before a quote give n
// backslashes, 2n + 1 give n and a literal quote, and "" inside quotes is a literal quote. Nothing
// else is special: ";", "$(...)" and "'" are plain characters.
void splitCommandLine(const std::u16string& text, std::vector<std::u16string>& args);

// Writes the text and a line feed as UTF-8 to standard output (STD_OUTPUT_HANDLE) or standard
// error (STD_ERROR_HANDLE); other handles write nothing. False (errno set) when the line did not
// all arrive (a full disk, a closed pipe) or the handle is none of the two.
bool write_std(const StringBase& text, unsigned long stdHandle);
// Flag bit 0 puts the current date and time ("2026-03-01 14:05:09") and ": " in front.
bool write_std(const StringBase& text, unsigned long stdHandle, unsigned int flags);

// Clamps value to low (tested first) and high.
void checkRange(int& value, int low, int high);
// Caption texts by number: 1 gives "Options ⯆"; others null.
const char16_t* getString(int id);

}  // namespace KyStuff

// Copies existing to target. flags: 0x4 an existing target gives 2 and copies nothing; 0x1 first
// copies the target to target + ".bak" (0x2 as well: an existing backup gives 1 and copies
// nothing). Results: 0 copied, -2 copied but the backup failed, -1 the copy failed.
int KyCopyFileW(const char16_t* existing, const char16_t* target, unsigned int flags);
// Copies fileName into targetFolder from the first source folder and then (unless that gave 1 or 2)
// from the second, through KyCopyFileW with the flags. Folders and names are joined with "/".
void KyCopyFile200909W(const char16_t* fileName, const StrStore& targetFolder, const StrStore& firstSourceFolder,
                       const StrStore& secondSourceFolder, unsigned int flags);

// Reads a whole open file into a new zero-terminated array (free it with delete[]); null on
// failure. size becomes the byte count (-1 on failure); *shortRead (when given) becomes 1 when
// fewer bytes arrived than the size promised. The stream is left at its end.
char* readFile(std::FILE* file, long& size, int* shortRead);
// Closes the stream (null: true). A failed close shows "There was an error closing the file." and
// gives false.
bool KyCloseFile(void* owner, std::FILE* file);

// Milliseconds since the system started.
unsigned long long KyGetTickCount64Aux();

// Opens a document or URL with the desktop: the URL is trimmed of white space; flag bit 0 puts
// "file://" in front unless it is there. Only http, https, mailto and file URLs and file paths are
// opened. False (after the "Error: Could Not Open Document" message) when it cannot be opened; a
// null or empty URL gives false without a message.
bool OpenURL(void* owner, const char16_t* url, unsigned int flags);

bool GetHttpsEnabled();                           // always false
const char16_t* TRUEFALSEToYesNoW(bool value);    // "YES" / "NO"
// Bounded copy into a buffer of size characters: true when the whole source fitted; otherwise the
// first size - 1 characters and a terminator, false. Size 0 writes nothing and gives false.
bool kystrcpy(char* target, const char* source, unsigned long long size);
bool kystrcpy(char16_t* target, const char16_t* source, unsigned long long size);
// Debug boxes; texts beyond 255 characters are cut.
int DebugInt(void* owner, int value);
int DebugString(void* owner, const char16_t* text);
// Begins a debug-log line.
void DebugLogPrepend(StrStore& line);
