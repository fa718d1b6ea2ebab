// InterpreterW: the built-ins that reach outside the interpreter: files and folders, starting
// programs, the date and time, pausing, the program's priority, sounds, the engine's cookie store
// and link cache, and the version test; and the clock they wait by.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "FileStore.h"
#include "InterpreterW.h"
#include "KyClock.h"
#include "KyDateTime.h"
#include "KyErrorNumbers.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyPath.h"
#include "KyProcess.h"
#include "KyScriptClock.h"
#include "KySound.h"
#include "KyUtility.h"
#include "KyWide.h"
#include "QXEBinding.h"

using namespace KyToken;

namespace {

// writeFile flags.
constexpr long long WriteAppend = 0x1;
constexpr long long WriteNoLineFeed = 0x2;       // files only: values follow each other directly
constexpr long long WriteByteOrderMark = 0x4;    // files only; on an append only to a new file
constexpr long long WriteToStdout = 0x8;
constexpr long long WriteToStderr = 0x10;        // when WriteToStdout is clear
constexpr long long WriteTimeStamp = 0x20;       // standard streams only

// writeFile results.
constexpr int WriteDone = 0;
constexpr int WriteNoValue = 2;
constexpr int WriteNotPermitted = 3;
constexpr int WriteFailed = -1;

// ShellExecute results.
constexpr int ShellStartedResult = 1;
constexpr int ShellFailedResult = 0;
constexpr int ShellNotPermitted = 3;
constexpr int ShellNoFile = -3;

// The pauses between link-cache resets, and the slice in which every wait checks the stop request.
constexpr unsigned int ResetPauseMs = 1000;
constexpr unsigned int PauseSliceMs = 50;

// The version scripts compare with in checkVersion().
constexpr double OwnVersion = 22.03;

// The text of a string, integer or float value; empty for every other type (and for none).
StrStore stringFormOf(const VarStore* v)
{
    const StrStore* text = v ? v->getValueString2_Ptr() : nullptr;
    return text ? StrStore(*text) : StrStore(0, 0, 0);
}

void appendUtf8(std::string& out, const StrStore& text)
{
    out += KyWide::toUtf8(std::u16string_view(text.c_str(), text.length));
}

void setKeyedInteger(VarStore& array, const char16_t* key, long long value)
{
    VarStore keyValue;
    const StrStore keyText(key);
    keyValue.setValue(&keyText);
    if (VarStore* element = array.getVarAtIndex_WithCreate_WithKey(keyValue, 0)) element->setValueInt(value);
}

}  // namespace

bool InterpreterW::pauseFor(KyProgramStore& prg, unsigned long long milliseconds)
{
    KyScriptClock& clock = KyScriptClock::current();
    const unsigned long long start = clock.now();
    for (;;) {
        if (stopRequested()) {
            checkRunLimits(prg);   // records the stop
            return false;
        }
        const unsigned long long elapsed = clock.now() - start;
        if (elapsed >= milliseconds) return true;
        clock.sleep(static_cast<unsigned int>(std::min<unsigned long long>(milliseconds - elapsed, PauseSliceMs)));
    }
}

// ---- programs ----

bool InterpreterW::process_ShellExecute(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.setValueInt(-1);
    if (!builtinOpen(prg, t)) return false;
    if (!prg.checkForVar()) {
        prg.setErrorWithSource(KyErr::ScriptShellExecuteNeedsVariable,
                               StrStore(u"variable array reference required for ShellExecute()"));
        return false;
    }
    KyVariablePath path;
    VarStore* record = resolveReference(path, prg, false);
    if (prg.isError()) return false;
    if (!record || record->type != VarStore::DATATYPE_ARRAY) {
        prg.setErrorWithSource(KyErr::ScriptShellExecuteNeedsArray,
                               StrStore(u"valid variable array reference required for ShellExecute()"));
        return false;
    }
    if (!builtinClose(prg, t)) return false;
    const VarStore* file = record->getVarWithKey(u"File");
    if (!file || file->type == VarStore::DATATYPE_UNDEFINED) {
        result.setValueInt(ShellNoFile);
        return true;
    }
    if (!(permissions & PermitFileFunctions)) {
        result.setValueInt(ShellNotPermitted);
        return true;
    }
    const StrStore fileText = stringFormOf(file);
    const StrStore parameters = stringFormOf(record->getVarWithKey(u"Parameters"));
    const StrStore folder = stringFormOf(record->getVarWithKey(u"Directory"));
    // The parameters become an argument vector; no shell ever reads them.
    std::vector<std::u16string> arguments;
    KyStuff::splitCommandLine(std::u16string(parameters.c_str(), parameters.length), arguments);
    const int outcome = KyProcess::shellOpen(std::u16string(fileText.c_str(), fileText.length), arguments,
                                             std::u16string(folder.c_str(), folder.length));
    if (outcome == KyProcess::ShellStarted) {
        result.setValueInt(ShellStartedResult);
    } else {
        result.setValueInt(ShellFailedResult);
        setKeyedInteger(*record, u"returncode", outcome);
    }
    return true;
}

// ---- files and folders ----

bool InterpreterW::process_deleteFile(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.setValueInt(0);
    if (!builtinOpen(prg, t)) return false;
    StrStore path;
    getString(path, prg);
    if (!builtinClose(prg, t)) return false;
    if ((permissions & PermitFileFunctions) && KyFileOps::deleteFile(path.c_str())) result.setValueInt(1);
    return true;
}

bool InterpreterW::process_existsFile(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    StrStore path;
    getString(path, prg);
    if (!builtinClose(prg, t)) return false;
    const bool exists =
        t->kind == kw_existsFolder ? KyPath::directoryExists(path.c_str()) : KyPath::fileExists(path.c_str());
    result.setValueInt(exists ? 1 : 0);
    return true;
}

bool InterpreterW::process_getFileInfo(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    StrStore path;
    getString(path, prg);
    const long long what = optionalInteger(prg, 0);
    if (!builtinClose(prg, t)) return false;
    if (what == 0 || path.length == 0) return true;
    FILETIME written;
    if (!KyFileOps::getLastWriteTime(path.c_str(), written, nullptr)) return true;
    SYSTEMTIME utc;
    if (!(what & 1) || !KyClock::fileTimeToSystemTime(written, utc)) return true;
    setKeyedInteger(result, u"lastwrite_year", utc.wYear);
    setKeyedInteger(result, u"lastwrite_month", utc.wMonth);
    setKeyedInteger(result, u"lastwrite_day", utc.wDay);
    setKeyedInteger(result, u"lastwrite_hour", utc.wHour);
    setKeyedInteger(result, u"lastwrite_min", utc.wMinute);
    setKeyedInteger(result, u"lastwrite_sec", utc.wSecond);
    return true;
}

bool InterpreterW::readBoundedFile(KyProgramStore& prg, const StrStore& path, std::string& bytes)
{
    bytes.clear();
    // The error names the file, what was found and the limit; nothing is returned.
    auto tooLarge = [&](uint64_t size, bool grew) {
        StrStore text(u"readFile(): the file \"");
        text << path.c_str();
        if (grew)
            text << u"\" grew past ";
        else
            text << u"\" has " << static_cast<unsigned long long>(size) << u" bytes, more than ";
        text << u"the limit of " << static_cast<unsigned long long>(readFileLimit) << u" bytes a script may read";
        prg.setErrorWithSource(KyErr::ScriptFileTooLarge, text);
        return false;
    };
    uint64_t size = 0;
    if (KyFile::getFileSize(path.c_str(), size) && size > readFileLimit) return tooLarge(size, false);
    std::FILE* file = KyFile::open(path.c_str(), u"rb");
    if (!file) return false;
    // Read in slices that watch the stop request: a slow or large file must not hold the script.
    constexpr size_t Slice = size_t(1) << 20;
    bool ok = true;
    for (;;) {
        if (stopRequested()) {
            checkRunLimits(prg);   // records the stop
            ok = false;
            break;
        }
        const size_t had = bytes.size();
        // One byte past the limit tells a file that grew since its size was asked.
        const uint64_t room = readFileLimit + 1 - had;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(Slice, room));
        bytes.resize(had + want);
        const size_t got = KyFile::read(file, bytes.data() + had, want);
        bytes.resize(had + got);
        if (bytes.size() > readFileLimit) {
            ok = tooLarge(bytes.size(), true);
            break;
        }
        if (got < want) {
            ok = !std::ferror(file);
            break;
        }
    }
    KyFile::close(file);
    if (!ok) bytes.clear();
    return ok;
}

bool InterpreterW::process_readFile(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    StrStore path;
    getString(path, prg);
    (void)optionalInteger(prg, 0);   // flags: none has a meaning
    if (!builtinClose(prg, t)) return false;
    if (!(permissions & PermitFileFunctions) || path.length == 0) return true;
    // A name in double quotes is the name inside them, as the file store reads one.
    while (path.length >= 2 && path.c_str()[0] == u'"' && path.c_str()[path.length - 1] == u'"') {
        const std::u16string inner(path.c_str() + 1, path.length - 2);
        path.setString(inner.c_str());
    }
    if (path.length == 0) return true;
    // Asked before the open: a pipe without a writer would hold the script for ever.
    if (KyPath::fileKind(path.c_str()) != KyFileTarget::Kind::Regular) return true;
    std::string bytes;
    if (!readBoundedFile(prg, path, bytes)) return !prg.isError();
    FileStore file;
    // The decoder wants two zero bytes after the data.
    const uint64_t size = bytes.size();
    bytes.append(2, '\0');
    if (file.loadWholeFile(bytes.data(), size + 2, 65001, 0) != FileStore::LoadSucceeded) return true;
    std::string().swap(bytes);
    file.parseWholeFile();
    StrStore text;
    file.getWholeFile(text, 0);
    result.setValue(&text);
    return true;
}

bool InterpreterW::writeFileRP(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    StrStore path;
    getString(path, prg);
    if (prg.isError()) return false;

    // The value: a variable written as it stands (an array included, nothing created when it is
    // missing), or any other expression.
    VarStore computed;
    KyVariablePath reference;
    bool given = false;
    bool byReference = false;
    if (nextIsComma(prg)) {
        given = true;
        const KyTokenClass* next = prg.peekToken();
        if (next && (next->kind == tkVar || next->kind == tkVarBeforeSeparator)) {
            const uint64_t start = prg.cursor++;
            resolveReference(reference, prg, false);
            if (prg.isError()) return false;
            const KyTokenClass* after = prg.peekToken();
            byReference = after && (after->kind == tkComma || after->kind == tkRightPar);
            if (!byReference) prg.setCurrentTokenIndex(start);
        }
        if (!byReference) getVar(computed, prg, true);
    }
    const long long flags = optionalInteger(prg, 0);
    if (!builtinClose(prg, t)) return false;
    // Found again: the flags' expression may have changed the variables.
    const VarStore* value = !given ? nullptr : byReference ? walkPath(reference, prg, false) : &computed;
    if (prg.isError()) return false;
    if (!value || value->type == VarStore::DATATYPE_UNDEFINED) {
        result.setValueInt(WriteNoValue);
        return true;
    }

    std::vector<StrStore> lines;
    if (value->type == VarStore::DATATYPE_ARRAY) {
        const uint64_t count = value->payload.array->nextIndex;
        for (uint64_t i = 0; i < count; ++i)
            lines.push_back(stringFormOf(value->getVarAtIndex(static_cast<long long>(i))));
    } else {
        lines.push_back(stringFormOf(value));
    }

    if (flags & (WriteToStdout | WriteToStderr)) {
        const unsigned long stream = (flags & WriteToStdout) ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
        // A line that did not arrive (a full disk, a closed pipe) fails the write, as a file's would.
        bool written = true;
        for (const StrStore& line : lines)
            written = KyStuff::write_std(line, stream, (flags & WriteTimeStamp) ? 1 : 0) && written;
        result.setValueInt(written ? WriteDone : WriteFailed);
        return true;
    }
    if (!(permissions & PermitFileFunctions)) {
        result.setValueInt(WriteNotPermitted);
        return true;
    }
    result.setValueInt(WriteFailed);
    if (path.length == 0) return true;
    // A regular file or a new one: a pipe or a device would be written in place, and one that
    // nobody reads would hold the script for ever.
    const KyFileTarget::Kind kind = KyPath::fileKind(path.c_str());
    if (kind != KyFileTarget::Kind::Regular && kind != KyFileTarget::Kind::Missing) return true;
    const bool append = (flags & WriteAppend) != 0;
    const bool existed = kind == KyFileTarget::Kind::Regular;
    std::string bytes;
    if ((flags & WriteByteOrderMark) && !(append && existed)) bytes = "\xEF\xBB\xBF";
    for (const StrStore& line : lines) {
        appendUtf8(bytes, line);
        if (!(flags & WriteNoLineFeed)) bytes += '\n';
    }
    // A new content goes to a temporary file renamed over the old one; an append is cut off again
    // when it fails. Either way a failure leaves the old file as it was.
    KyFile::SaveFile file;
    if (!file.open(path.c_str(), append)) return true;
    if (!KyFile::write(file.file(), bytes.data(), bytes.size()) || !file.commit()) {
        file.abandon();
        return true;
    }
    result.setValueInt(WriteDone);
    return true;
}

// ---- time, pauses and priority ----

bool InterpreterW::processTime(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    const bool isDate = t->kind == kw_date;
    StrStore format(isDate ? u"ddd',' MMM dd yyyy" : u"hh':'mm':'ss tt");
    const KyTokenClass* next = prg.peekToken();
    if (next && next->kind != tkRightPar) getString(format, prg);
    if (!builtinClose(prg, t)) return false;
    StrStore text;
    if (isDate) TimeDateClass::getDate(text, format.c_str(), nullptr);
    else TimeDateClass::getTime(text, format.c_str(), nullptr);
    result.setValue(&text);
    return true;
}

bool InterpreterW::process_sleep(VarStore&, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    if (!builtinOpen(prg, t)) return false;
    const long long milliseconds = getInteger(prg);
    if (!builtinClose(prg, t)) return false;
    if (milliseconds > 0) return pauseFor(prg, static_cast<unsigned long long>(milliseconds));
    return true;
}

bool InterpreterW::process_setPriority(VarStore&, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    if (!builtinOpen(prg, t)) return false;
    const long long level = getInteger(prg);
    if (!builtinClose(prg, t)) return false;
    // Idle, normal and high, as nice values; a refusal (raising needs the right to) is no error.
    static const int niceOfLevel[] = {19, 0, -5};
    if (level < 1 || level > 3) {
        prg.setErrorWithSource(KyErr::ScriptBadPriority, StrStore(u"invalid priority for setPriority()"));
        return false;
    }
    (void)KyProcess::setNiceForAllThreads(niceOfLevel[level - 1]);
    return true;
}

// playSound()'s flag that plays nothing.
constexpr long long PlaySoundDoNotPlay = 0x2;

bool InterpreterW::process_playSound(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    StrStore file;
    getString(file, prg);
    const long long flags = optionalInteger(prg, 0);
    if (!builtinClose(prg, t)) return false;
    if ((flags & PlaySoundDoNotPlay) || file.length == 0) {
        result.setValueInt(0);
        return true;
    }
    // The rest of the flags are the player's own (asynchronous, loop, do not stop a playing sound).
    const uint32_t playFlags = static_cast<uint32_t>(flags) & (KySound::PlayAsync | KySound::PlayLoop | KySound::PlayNoStop);
    result.setValueInt(KySound::play(file.c_str(), playFlags) ? 1 : 0);
    return true;
}

// ---- the engine ----

bool InterpreterW::process_clearCookies(VarStore&, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    if (!builtinOpen(prg, t) || !builtinClose(prg, t)) return false;
    if (QXEIsBound()) QXESetCookie(nullptr, u"*");
    return true;
}

bool InterpreterW::process_resetLinkCache(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    const long long attempts = getInteger(prg);
    if (!builtinClose(prg, t)) return false;
    result.setValueInt(0);
    if (attempts < 0) return true;
    const bool bound = QXEIsBound();
    if (bound) QXESetFlag2(QXEGlobalWordControl, QXEControlStopLinks, 1);
    if (attempts == 0) {
        result.setValueInt(1);
        return true;
    }
    if (!bound) return true;
    for (long long attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0 && !pauseFor(prg, ResetPauseMs)) return false;
        // Negative: the engine cannot reset the cache yet (its link checker is still stopping).
        if (QXESetInteger3(QXEGlobalIntLinksToCheck, 0) >= 0) {
            result.setValueInt(1);
            return true;
        }
    }
    return true;
}

// ---- small answers ----

bool InterpreterW::process_getSourceLine(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    if (!builtinOpen(prg, t)) return false;
    (void)getInteger(prg);   // which line: none is kept
    if (!builtinClose(prg, t)) return false;
    result.reset();
    return true;
}

bool InterpreterW::process_checkVersion(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    VarStore wanted;
    getVar(wanted, prg, true);
    if (!builtinClose(prg, t)) return false;
    bool met = false;
    if (wanted.type == VarStore::DATATYPE_INT64) met = static_cast<double>(wanted.payload.i64) <= OwnVersion;
    else if (wanted.type == VarStore::DATATYPE_DOUBLE) met = wanted.payload.dbl <= OwnVersion;
    result.setValueInt(met ? 1 : 0);
    return true;
}

bool InterpreterW::process_isDestructiveFunctionsEnabled(VarStore& result, KyProgramStore&, const KyTokenClass*, bool)
{
    result.setValueInt((permissions & PermitFileFunctions) ? 1 : 0);
    return true;
}
