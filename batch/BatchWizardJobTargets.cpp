// BatchWizardJobClass: the add rule, inserting made targets, folder expansion with its limits, and
// moving a run's results back into the window's list.
#include "BatchWizardJobClass.h"

#include <algorithm>
#include <vector>

#include "BatchWizClass.h"
#include "KyBatchWizardWindow.h"
#include "KyClock.h"
#include "KyDateTime.h"
#include "KyException.h"
#include "KyPath.h"
#include "KyScriptClock.h"
#include "KyWide.h"
#include "PathProcessorW.h"
#include "batchwizclass2.h"
#include "fileinfoclass.h"

namespace {

// Decides which targets a run accepts, grows the run's list from folders on disk and afterwards
// carries the results up to the targets they came from. expandDirectories() walks the list and
// gives each directory entry to expandDirectoriesAux(), which filters it and inserts what passes
// into that same list, so depth is handled by walking on, not by recursive calls. One
// EDAParmsClass carries the current folder, the counts and the full flag between the two. The
// parent pointers set during expansion are the path updateArrayFromArray() later follows, so an
// inserted target without one would keep its counts to itself.
constexpr unsigned int AddFileEntry =
    BatchWizardJobClass::AddRefreshMode1 | BatchWizTargetClass::KindFile | BatchWizardJobClass::AddNoWindow;
constexpr unsigned int AddFolderEntry = BatchWizardJobClass::AddRefreshMode1 | BatchWizTargetClass::KindFolder
                                        | BatchWizTargetClass::KindSubfolders | BatchWizardJobClass::AddNoWindow;

// Keeps at least one character, so "/" stays "/" while "docs//" becomes "docs"; an empty path is
// left alone.
void dropTrailingSeparator(StrStore& path)
{
    size_t length = path.length;
    while (length > 1 && PathProcessorW::isSeparatorOf(path.c_str(), path.c_str()[length - 1]))
        --length;
    // The shortened text is copied into a temporary first, so the assignment doesn't read from the
    // buffer it replaces.
    if (length != path.length) path = StrStore(std::u16string(path.c_str(), length));
}

StrStore twoDecimals(double value)
{
    return StrStore(KyWide::format(u"%.2f", value));
}

}  // namespace

// ---- adding ----

bool BatchWizardJobClass::addTarget_WithFunctionRun(BatchWizardJobClass*, BatchWizTargetList* list,
                                                    BatchWizTargetClass* target)
{
    if (!list || !target) return false;
    // The target goes to its sorted place, not to the end, so later indexes shift; a loop running
    // over the same list by index has to allow for that.
    BatchWizTargetClass::insertSorted(*list, target);
    return true;
}

// Without link flags the nofollow state comes from the target's own flags2.
bool BatchWizardJobClass::canAdd(BatchWizTargetClass* target)
{
    if (!target) return false;
    StrStore name;
    return canAdd(target->getFullTarget(name), target, nullptr);
}

// Both string lists must agree: with process-only strings present, a text has to match one of them
// and still match no exclude string. With none present, the exclude strings decide alone.
bool BatchWizardJobClass::canAdd(const StrStore& text, BatchWizTargetClass* target, const uint32_t* linkFlags)
{
    bool add = true;
    if (processOnlyStrings.size() > 0 && !processOnlyStrings.isMatchWW(text, nullptr))
        add = false;
    else
        add = !excludeStrings.isMatchWW(text, nullptr);
    // Link flags, when given, take precedence over the target's flag. With neither, as in folder
    // expansion, the text doesn't count as nofollow.
    const bool nofollow =
        linkFlags ? (*linkFlags & LinkNoFollow) != 0 : target && (target->flags2 & Flag2FoundThroughNoFollow);
    if (nofollow) {
        const batchwizclass2* list = window.listOptions();
        if (list && list->hasOption(batchwizclass2::NoCrawlNoFollow)) add = false;
    }
    // The hook receives the verdict so far, and its return value is the final answer, whichever
    // way add stood.
    return hook_TargetCanAdd(text, add, nofollow);
}

void BatchWizardJobClass::setTargetListLimitReached()
{
    // Makes the message appear once, however often the limit is hit while the flag stays set.
    if (memoryLimitReached) return;
    memoryLimitReached = true;
    StrStore line(u"No more new targets will be added for processing because maximum number of targets (");
    line << StrStore(static_cast<unsigned long long>(maxTargets))
         << u") has been reached. You may be able to increase this limit in the 'Limits' page of the Batch "
            u"Wizard Options.";
    progress_AddLine(KindAlways, line.c_str(), LinePlain | LineImportant | LineHighlighted);
}

// ---- folder expansion ----

size_t BatchWizardJobClass::documentTargets() const
{
    // Folders and null slots don't count towards the limit: three files and two folders give 3.
    // expandDirectories() takes this as its starting value, and each added file then raises it
    // without a recount.
    size_t n = 0;
    for (size_t i = 0; i < targets.size(); ++i)
        if (const BatchWizTargetClass* target = targets.at(i);
            target && !(target->flags & BatchWizTargetClass::FlagFolder))
            ++n;
    return n;
}

void BatchWizardJobClass::expandDirectories()
{
    KyScriptClock& clock = KyScriptClock::current();
    const unsigned long long start = clock.now();
    EDAParmsClass parms;
    parms.list = &targets;
    parms.documents = documentTargets();
    bool finished = false;
    KyDirectoryList directory;
    std::vector<KyDirectoryList::Entry> entries;
    while (!finished && targets.size() > 0) {
        bool expandedAny = false;
        // Entries are inserted at their sorted places meanwhile; the next pass finds what this one
        // passed over.
        for (size_t i = 0; i < targets.size(); ++i) {
            // Ends the outer loop as well; folders not reached yet keep their process flag.
            if (stopRequested() || parms.full) {
                finished = true;
                break;
            }
            BatchWizTargetClass* target = targets.at(i);
            const uint32_t both = BatchWizTargetClass::FlagFolder | BatchWizTargetClass::FlagProcess;
            if (!target || (target->flags & both) != both) continue;
            // Cleared before the early exits below, so a folder that is missing or can't be opened
            // isn't tried again on every pass, which would keep the outer loop running. It also
            // covers inserts before index i: they push this folder to a later index, where the
            // loop meets it again and now skips it.
            target->flags &= ~BatchWizTargetClass::FlagProcess;
            expandedAny = true;
            StrStore folder(target->target);
            dropTrailingSeparator(folder);
            hook_TargetExpandFolder(target, folder);
            StrStore line;
            // The length test also protects the separator check below, which reads the character
            // at length - 1.
            if (folder.length == 0 || !KyPath::directoryExists(folder.c_str())) {
                line << u"Can't expand folder target \"" << folder << u"\". Does it exist?";
                progress_AddLine(KindAlways, line.c_str(), LineError);
                continue;
            }
            line << u"Expanding folder target \"" << folder << u"\"...";
            progress_AddLine(KindAlways, line.c_str(), LinePlain);
            // expandDirectoriesAux() appends the bare entry name, so the folder must end in a
            // separator: "/site" becomes "/site/", while "/" isn't doubled.
            if (!PathProcessorW::isSeparatorOf(folder.c_str(), folder.c_str()[folder.length - 1])) folder << u"/";
            if (!directory.open(folder.c_str())) continue;
            // In name order, so that a target limit leaves out the same files on every run.
            entries.clear();
            for (KyDirectoryList::Entry entry; directory.next(entry);)
                entries.push_back(std::move(entry));
            directory.close();
            std::sort(entries.begin(), entries.end(),
                      [](const KyDirectoryList::Entry& a, const KyDirectoryList::Entry& b) {
                          if (const int c = KyWide::icmp(a.name.c_str(), b.name.c_str())) return c < 0;
                          // Orders names that the first comparison calls equal; without it their
                          // order could vary, as std::sort isn't stable.
                          return KyWide::cmp(a.name.c_str(), b.name.c_str()) < 0;
                      });
            parms.folderTarget = target;
            parms.folder = folder;
            for (KyDirectoryList::Entry& entry : entries) {
                parms.entry = std::move(entry);
                expandDirectoriesAux(parms);
                // Checked after each entry, so a stop takes effect in the middle of a large
                // folder.
                if (stopRequested() || parms.full) {
                    finished = true;
                    break;
                }
            }
            if (finished) break;
        }
        // A pass that expanded nothing found no folder with both flags, so another would find none
        // either.
        if (!expandedAny) break;
    }
    // A stopped run gets the abort line instead of the totals; a run that reached the target limit
    // still gets its totals.
    if (stopRequested()) {
        progress_AddAbortLine();
        return;
    }
    const double seconds = static_cast<double>(clock.now() - start) / 1000.0;
    StrStore line(u"Finished expanding folders in ");
    line << twoDecimals(seconds) << u" seconds. " << StrStore(static_cast<long long>(parms.added)) << u" file "
         << StrStore::pluralize(u"target", parms.added) << u" added, "
         << StrStore(static_cast<long long>(parms.excluded)) << u" excluded.";
    progress_AddLine(KindAlways, line.c_str(), LinePlain);
}

// Handles one entry of the current folder. The added and excluded counts cover files only; folders
// are reported by progress lines but not counted.
void BatchWizardJobClass::expandDirectoriesAux(EDAParmsClass& parms)
{
    const KyDirectoryList::Entry& entry = parms.entry;
    BatchWizTargetClass& folderTarget = *parms.folderTarget;
    const bool lines = !(optionFlags2 & BatchWizClass::Flag2Quiet);
    StrStore full(parms.folder);
    full << entry.name.c_str();
    const StrStore name(entry.name.c_str());
    StrStore line;
    const auto say = [&] {
        if (lines) progress_AddLine(KindNotQuiet, line.c_str(), LinePlain);
        // Cleared even when nothing is printed, so a file with two reasons gets two separate
        // texts.
        line.setString(u"");
    };
    if (!entry.isDirectory) {
        const int kind =
            fileinfoclass::getFileType(name.c_str(), nullptr, fileinfoclass::TypeConfiguredWithoutExtension);
        // Other file types count as excluded but get no progress line, unlike the exclusions
        // below.
        if (kind != fileinfoclass::KindHTML && kind != fileinfoclass::KindCSS) {
            ++parms.excluded;
            return;
        }
        // The editor's copies (the preview's, or one left by an editor that ended) are not documents of the site.
        if (fileinfoclass::isCopyFileName(name.c_str())) {
            ++parms.excluded;
            line << u"Excluding file target \"" << name
                 << u"\" because it is the editor's temporary copy of a document.";
            say();
            return;
        }
        // Reasons are gathered as bits so that a file failing both name tests is reported for
        // each. The age is tested only when no bit is set, so 0x4 never joins the others.
        uint32_t reasons = 0;
        // Only the report's own names: another page that begins like it is a target.
        if (isReportFileName(std::u16string(full.c_str(), full.length), true)) reasons |= 0x1;
        if (!canAdd(full, nullptr, nullptr)) reasons |= 0x2;
        double age = 0;
        // A limit of zero or less means no age test. With a limit of 30, a file 30 days old stays
        // and one of 30.5 days is left out. If the time conversion fails, the file stays.
        if (!reasons && folderTarget.daysLimit > 0) {
            SYSTEMTIME now;
            FILETIME nowFile;
            KyClock::getSystemTime(now);
            if (KyClock::systemTimeToFileTime(now, nowFile)) {
                age = TimeDateClass::getDaysBetween(nowFile, entry.lastWriteTime);
                if (age > folderTarget.daysLimit) reasons |= 0x4;
            }
        }
        if (!reasons) {
            // Only the tools that write reports have a target limit; an editing tool changes every file.
            if (isReportTool(tool) && maxTargets > 0 && parms.documents >= maxTargets) {
                setTargetListLimitReached();
                parms.full = true;
                return;
            }
            BatchWizTargetClass* added = addTarget(this, parms.list, full.c_str(), AddFileEntry);
            if (!added) return;  // already in the list
            ++parms.documents;
            // updateArrayFromArray() needs this link to bring the file's counts up to its folder.
            added->parent = &folderTarget;
            added->copyFrom2(folderTarget, BatchWizTargetClass::CopyLimits | BatchWizTargetClass::CopyFollowLinks);
            ++parms.added;
            line << u"Added file target \"" << name << u"\".";
            say();
            return;
        }
        ++parms.excluded;
        if (reasons & 0x1) {
            line << u"Excluding file target \"" << name
                 << u"\" because it appears to be a report file from a previous Batch Wizard run.";
            say();
        }
        if (reasons & 0x2) {
            line << u"Excluding file target \"" << name
                 << u"\" because the full path and filename matches an exclude string.";
            say();
        }
        if (reasons & 0x4) {
            line << u"Excluding file target \"" << name << u"\" because it's too old (" << twoDecimals(age)
                 << u" days old). The limit is " << twoDecimals(folderTarget.daysLimit) << u" days.";
            say();
        }
        return;
    }
    // Without the flag, sub-folders are passed over with no line and no count.
    if (!(folderTarget.flags & BatchWizTargetClass::FlagSubfolders)) return;
    // A link to a folder is never descended: a link to a folder above it would expand for ever.
    if (entry.isSymbolicLink) {
        line << u"Excluding folder target \"" << name << u"\" because it is a symbolic link.";
        say();
        return;
    }
    if (folderTarget.flags & BatchWizTargetClass::FlagSkipSpecialFolders) {
        // The first character alone decides, so "_notes" is skipped.
        if (name.c_str()[0] == u'_') {
            line << u"Excluding folder target \"" << name << u"\" due to underscore and option set to do so.";
            say();
            return;
        }
        if (KyWide::icmp(name.c_str(), u"cvs") == 0) {
            line << u"Excluding folder target \"" << name
                 << u"\" because the option is set to exclude this folder name.";
            say();
            return;
        }
    }
    // Leaving out a folder also leaves out what lies below it, because its entries are read only
    // once it is a target itself.
    if (!canAdd(full, nullptr, nullptr)) {
        line << u"Excluding folder target \"" << name << u"\" because the full path matches an exclude string.";
        say();
        return;
    }
    // Only inserted here; expandDirectories() opens it when its walk reaches it. parms.documents
    // stays as it is, so folders don't use up maxTargets.
    BatchWizTargetClass* added = addTarget(this, parms.list, full.c_str(), AddFolderEntry);
    if (!added) return;
    added->parent = &folderTarget;
    // The sub-folder will be the folderTarget of its own entries, so the settings have to be
    // handed down at each level.
    added->copyFrom2(folderTarget, BatchWizTargetClass::CopyLimits | BatchWizTargetClass::CopyFollowLinks);
    line << u"Added folder target \"" << name << u"\".";
    say();
}

// ---- results back to the window's list ----

void BatchWizardJobClass::updateArrayFromArray(BatchWizTargetList& runList, BatchWizTargetList& windowList)
{
    KyScriptClock& clock = KyScriptClock::current();
    const unsigned long long start = clock.now();
    try {
        for (size_t i = 0; i < windowList.size(); ++i) {
            BatchWizTargetClass* target = windowList.at(i);
            if (!target) throw Exception(u"BatchWizardJobClass::updateArrayFromArray(): 2011120601");
            // Only targets marked for processing are cleared; the others keep their earlier
            // results. This has to come before the moves, or new counts would meet old ones.
            if (target->flags & BatchWizTargetClass::FlagProcess) target->reset(BatchWizTargetClass::ResetCounters);
        }
        // Counts travel one step of the parent chain per pass (file, sub-folder, folder, the window's entry).
        bool moved = true;
        // Ends after a pass in which no moveTo() reports a move, so it relies on a move leaving
        // nothing behind to be moved again.
        while (moved) {
            moved = false;
            for (size_t i = 0; i < runList.size(); ++i) {
                BatchWizTargetClass* target = runList.at(i);
                if (!target) throw Exception(u"BatchWizardJobClass::updateArrayFromArray(): 2011120602");
                if (target->parent && target->moveTo(*target->parent)) moved = true;
            }
        }
    } catch (const Exception& e) {
        StrStore line(u"2011120600 in updateArrayFromArray(): ");
        line << e.ToString().c_str();
        progress_AddLine(KindAlways, line.c_str(), LinePlain | LineError | LineHandOver);
        // Passes the same exception on after logging it, since the counts may be only partly moved
        // by then.
        throw;
    }
    if (optionFlags & BatchWizClass::FlagVerbose) {
        StrStore line(u"Updated target list in ");
        line << twoDecimals(static_cast<double>(clock.now() - start) / 1000.0) << u" seconds.";
        progress_AddLine(KindVerbose, line.c_str(), LinePlain);
    }
}
