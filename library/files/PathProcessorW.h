// PathProcessorW: static helpers on the characters of local paths and URLs.
//
// Nothing here parses a URL fully; the helpers look at separators only. Two separator modes:
// 1 = backslash paths, 2 = URL paths ("/").
//
// Besides Windows texts (drive letters, "\", "\\server", "file:///C:/") every helper takes POSIX
// paths: a text that begins with a single "/" (see isPosixPath) is a local absolute path whose
// separator is "/", and its file URL is "file://" followed by the path.
#pragma once

#include "StrStore.h"

class PathProcessorW {
public:
    // Separator modes.
    static constexpr unsigned ModeBackslash = 0x1;
    static constexpr unsigned ModeUrl = 0x2;

    // Flags of getAbsolutePathFromRelative.
    static constexpr unsigned FlagBaseIsFile = 0x4;        // drop the base's last segment
    static constexpr unsigned FlagSlashesToBackslash = 0x8;
    static constexpr unsigned FlagKeepBaseIfRelative = 0x10;
    static constexpr unsigned FlagAnchorKeepsBase = 0x20;
    static constexpr unsigned FlagModeFromBase = 0x80;

    // Result codes of the resolver.
    static constexpr int Ok = 0;
    static constexpr int AboveBaseRoot = -1;
    static constexpr int AboveFirstSegment = -3;

    // Replaces the text by its full path (relative to the current folder), unless it begins with
    // "http:" or "https:"; unchanged when that fails or gives the same text.
    static void getAbsoluteFilePath(StrStore& path);
    // The same through the program search (program folder, current folder, PATH).
    static void getAbsoluteSearchFilePath(StrStore& path);

    // Resolves `relative` against `base` into `out`: 0, or -1 / -3 with an empty `out`.
    // Throws Exception KyErr::PathModeRequired ("...: flag 1 or 2 is required") when no mode is given or found.
    static int getAbsolutePathFromRelative(StrStore& out, const char16_t* base, const char16_t* relative,
                                           unsigned flags);
    // The network-path case ("//host/..."); *status < 0 when the dot segments climb too far.
    static void getAbsolutePathFromRelativeAux(StrStore& out, StrStore& base, StrStore& relative, int* status);
    // `out` becomes `path` with "." and ".." segments resolved; *status is 0, or -2 with an empty
    // `out` when a ".." has nothing to drop. `path` may be out's own text.
    // Throws Exception KyErr::PathDotsModeRequired without mode 1 or 2.
    static void removeRelativeDirs(StrStore& out, const char16_t* path, unsigned mode, int* status);

    static void getPathMinusQuery(StrStore& out, const char16_t* path);
    static void getPathMinusAnchor(StrStore& out, const char16_t* path);

    // A scheme or drive letter ends with ":" before the first "/" or "\" (white space trimmed).
    // A POSIX path is not absolute here: in a URL, "/x" is rooted at the base's host.
    static bool isAbsolutePath(const char16_t* text);
    // FileOrDirDriveAndRoot: drive, ":" and "\" begin the text; FileOrDirDrive: drive and ":"; a POSIX path under
    // either flag. Nothing is looked up in the file system.
    static constexpr unsigned int FileOrDirDriveAndRoot = 0x1;
    static constexpr unsigned int FileOrDirDrive = 0x2;
    static bool isFileOrDir(const char16_t* text, unsigned flags);
    static bool isDirectory(const char16_t* text);
    static bool isFilename(const char16_t* text);
    // A single "/" begins the text ("//" opens a network path or follows a scheme).
    static bool isPosixPath(const char16_t* text);
    // "/" separates the segments of any path, "\" those of any but a POSIX path (there it is part
    // of a name).
    static bool isSeparatorOf(const char16_t* path, char16_t c);

    static bool getFilenameFromPath(StrStore& out, const char16_t* path, bool url);
    // URLNoAnchor: an anchor after the last "/" is cut off too.
    static constexpr unsigned int URLNoAnchor = 0x2;
    static void getFilenameFromURL(StrStore& out, const char16_t* url, unsigned flags);
    // A "file:/" URL becomes a local path: "file:///C:/a/b" gives C:\a\b, "file:///a/b" gives /a/b.
    static bool normalizeFile(StrStore& path);

    // Parts of old-scheme URLs; flag 0x1 takes the host.
    static void getFTPToken(StrStore& out, const char16_t* url, unsigned flags);
    static void getGopherToken(StrStore& out, const char16_t* url, unsigned flags);
    static void getMMSToken(StrStore& out, const char16_t* url, unsigned flags);
    static void getRTSPToken(StrStore& out, const char16_t* url, unsigned flags);
    static void getTelnetToken(StrStore& out, const char16_t* url, unsigned flags);
};
