// Batch Wizard reports: the report file, its names and pages' names, asking before another's file
// is replaced, deleting an earlier report, the style sheet, the footer file, writing a page's file
// and opening the finished report.
#include "BatchWizardJobClass.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "FileStore.h"
#include "GlobalConfigClass.h"
#include "KyBatchWizardWindow.h"
#include "KyCodePage.h"
#include "KyException.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyHelpPages.h"
#include "KyLauncher.h"
#include "KyTaskDialogMBW.h"
#include "KyURL.h"
#include "KyWide.h"
#include "prgclass.h"

namespace {

constexpr uint32_t OptionLastReportFile = 0x80;  // BatchWizClass::setString
// The further reports' file suffixes, pages -2 .. -6.
constexpr const char16_t* PageSuffixes[] = {u"_MLR", u"_imsgs", u"_DPT", u"_DMD", u"_bymsg"};
// Runs parallel to PageSuffixes: both are indexed by -page - 2, so page -2 takes entry 0 and page
// -6 entry 4. The anchors must match the ids that the sections of a one-file report write.
constexpr const char16_t* PageAnchors[] = {u"#masterlinkreport", u"#importantmsgs", u"#duppagetitlereport",
                                           u"#dupmetadescreport", u"#bymessagereport"};
// What the head of every report file holds; old files without it are not ours to delete.
constexpr const char* OwnMark = "<!-- Created by Quillmark Orvane";
// Only this many bytes of a file are read; a mark further down does not make it ours.
constexpr size_t OwnMarkSearch = 1024;

bool startsWithNoCase(const StrStore& text, const char16_t* prefix)
{
    const size_t n = KyWide::len(prefix);
    return text.length >= n && KyWide::nicmp(text.c_str(), prefix, n) == 0;
}

bool endsWithNoCase(const std::u16string& text, const char16_t* suffix)
{
    const size_t n = KyWide::len(suffix);
    return text.size() >= n && KyWide::nicmp(text.c_str() + text.size() - n, suffix, n) == 0;
}

// The position of a path's last component.
size_t nameStart(const std::u16string& path)
{
    // For out/report.html the slash is at 3 and the name starts at 4; in a path without a slash it
    // starts at 0.
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? 0 : slash + 1;
}

// Compares with case and over the full length, not just to a first null character.
bool sameText(const StrStore& a, const StrStore& b)
{
    return a.length == b.length && std::u16string_view(a.c_str(), a.length) == std::u16string_view(b.c_str(), b.length);
}

bool isWebAddress(const StrStore& name)
{
    return startsWithNoCase(name, u"http:") || startsWithNoCase(name, u"https:");
}

// A file that cannot be read counts as not ours, so it is asked about or left alone rather than
// replaced or deleted.
bool isOurReport(const std::u16string& path)
{
    std::string head;
    if (!KyFile::readPrefix(path.c_str(), u"rb", OwnMarkSearch, head)) return false;
    return head.find(OwnMark) != std::string::npos;
}

}  // namespace

// ---- a page's file ----

void ReportPageClass::ready()
{
    // Gives the page an empty FileStore and clears the texts of the page before it, so that no
    // title or navigation carries over.
    out = std::make_unique<FileStore>();
    lines.lines.clear();
    for (StrStore* text : {&titlePrefix, &navBar, &defaultFooter, &title, &h1Id})
        text->setString(u"");
}

namespace {

// Makes the temporary file of name; false with the reason when that failed.
bool openFile(KyFile::SaveFile& file, const StrStore& name, StrStore& error)
{
    if (file.open(name.c_str(), false)) return true;
    // The error is read right after the failed call, before another call can change it.
    error.setString(
        KyWide::format(u"can't create the file; error %d", static_cast<int>(KyConsole::lastError())).c_str());
    return false;
}

// Puts a written file in place (or with close, only syncs and closes it until then); false with
// the reason when that failed.
bool commitFile(KyFile::SaveFile& file, StrStore& error, bool close = false)
{
    if (close ? file.close() : file.commit()) return true;
    error.setString(
        KyWide::format(u"can't complete writing; error %d", static_cast<int>(KyConsole::lastError())).c_str());
    return false;
}

// FileStore::writeFile's flags: UTF-8 (0x8), the lines emptied after writing (0x80), appended
// without a mark (0x4).
constexpr unsigned int WriteUtf8 = 0x88;
// 0x8C is 0x88 with the append flag 0x4 added: only a file's first lines carry the byte-order
// mark.
constexpr unsigned int WriteAppendUtf8 = 0x8C;

// Writes out's lines into file (then empties out); false with the reason when that failed.
bool writeLines(FileStore& out, KyFile::SaveFile& file, unsigned int flags, StrStore& error)
{
    // On success the flag 0x80 empties out; on failure the lines are dropped by hand, so the store
    // is empty for the next lines in both cases.
    out.hasBOM = true;
    if (out.writeFile(file.file(), nullptr, flags) == 0) return true;
    error.setString(u"");
    if (out.errorRecord && out.errorRecord->text) error << *out.errorRecord->text;
    out.lines.clear();
    return false;
}

}  // namespace

bool ReportPageClass::begin(StrStore& error)
{
    // A file still open from an earlier page is given up first. Without a file name nothing is
    // opened, and write() then drops the page's lines without an error.
    abandon();
    if (fileName.length == 0) return true;
    // With a committer, begin, write and finish report success at once; a real failure comes later
    // from the committer's wait() or publish().
    if (committer) {
        // The lane makes the file as well: the compiler goes on with the page meanwhile.
        handed = std::make_shared<KyBatchReportCommitter::File>();
        handed->fileName = fileName;
        committer->open(handed);
    } else {
        file = std::make_unique<KyFile::SaveFile>();
        if (!openFile(*file, fileName, error)) {
            file.reset();
            if (out) out->lines.clear();
            return false;
        }
    }
    // UTF-8 with a byte-order mark.
    return writeOut(error, WriteUtf8);
}

bool ReportPageClass::write(StrStore& error)
{
    // After a failed write the file is gone, so later lines of the page are dropped here and the
    // failure is reported once.
    if (!isOpen()) {
        if (out) out->lines.clear();
        return true;
    }
    return writeOut(error, WriteAppendUtf8);
}

bool ReportPageClass::writeOut(StrStore& error, unsigned int flags)
{
    if (!out) return true;
    if (handed) {
        committer->write(handed, *out, flags);
        return true;
    }
    if (writeLines(*out, *file, flags, error)) return true;
    // A half-written file is not put in place: the temporary file is given up instead of being
    // committed under the final name.
    abandon();
    return false;
}

bool ReportPageClass::finish(StrStore& error)
{
    // Handing over ends this page's hold on the file; the committer's steps keep it alive through
    // the shared pointer.
    if (handed) {
        committer->commit(handed);
        handed.reset();
        return true;
    }
    if (!file) return true;
    const bool done = commitFile(*file, error);
    file.reset();
    return done;
}

// Does nothing when no file is open, so it can be called after finish() or twice.
void ReportPageClass::abandon()
{
    if (handed) committer->abandon(handed);
    handed.reset();
    if (file) file->abandon();
    file.reset();
}

// A lane runs the steps of its files one after another on its queue and uses the queue's idle time
// to collect finished commits. Both callbacks keep the lane's address, so a lane must not move
// once made.
KyBatchReportCommitter::Lane::Lane(KyBatchReportCommitter& owner)
    : queue(WaitingLimit, [this, &owner](Waiting& step) { owner.perform(*this, step); },
            [this, &owner] { return owner.commitWhileIdle(*this); })
{}

KyBatchReportCommitter::KyBatchReportCommitter()
{
    for (std::unique_ptr<Lane>& lane : lanes) lane = std::make_unique<Lane>(*this);
}

KyBatchReportCommitter::~KyBatchReportCommitter()
{
    // All queues end before any lane is destroyed, because the steps still waiting use the
    // committer's lists and mutex.
    for (std::unique_ptr<Lane>& lane : lanes) lane->queue.finish();
}

void KyBatchReportCommitter::write(const std::shared_ptr<File>& file, FileStore& out, unsigned int flags)
{
    // The lines are moved, not copied, into a store of their own, so the compiler can fill out
    // again while the lane writes.
    auto lines = std::make_unique<FileStore>();
    lines->lines = std::move(out.lines);
    hand({Step::Write, file, std::move(lines), flags});
}

void KyBatchReportCommitter::open(const std::shared_ptr<File>& file)
{
    hand({Step::Open, file, nullptr, 0});
}

void KyBatchReportCommitter::commit(const std::shared_ptr<File>& file)
{
    hand({Step::Commit, file, nullptr, 0});
}

void KyBatchReportCommitter::abandon(const std::shared_ptr<File>& file)
{
    hand({Step::Abandon, file, nullptr, 0});
}

void KyBatchReportCommitter::hand(Waiting step)
{
    File& file = *step.file;
    // A file gets its lane at its first step and keeps it, which keeps open, write and commit in
    // order. New files take the lanes in turn: with three lanes, 1 is followed by 2 and then by 0
    // again.
    if (file.lane < 0) {
        file.lane = nextLane;
        nextLane = (nextLane + 1) % LaneCount;
    }
    // The compiler runs ahead of the disk by a bounded number of steps. Without a thread for the
    // lane the step is taken now.
    Lane& lane = *lanes[file.lane];
    if (!lane.queue.hand(step)) perform(lane, step);
}

// Waits for the steps handed over so far and returns their failures. Swapping the list out means
// that each failure is returned once. The files that succeeded are then written and closed, but
// not in place until publish().
std::vector<std::pair<StrStore, StrStore>> KyBatchReportCommitter::wait()
{
    for (std::unique_ptr<Lane>& lane : lanes) {
        lane->queue.drain();
        // A lane that never had a thread put its files in place here.
        if (!lane->queue.started()) collectCommits(*lane, 0);
    }
    std::lock_guard lock(failedMutex);
    std::vector<std::pair<StrStore, StrStore>> out;
    out.swap(failed);
    return out;
}

// True between a file's commit and its publishing: publish() and withdraw() take it off the list.
bool KyBatchReportCommitter::isWritten(const StrStore& fileName)
{
    std::lock_guard lock(failedMutex);
    return std::any_of(written.begin(), written.end(),
                       [&](const std::shared_ptr<File>& file) { return sameText(file->fileName, fileName); });
}

// A withdrawn file is no longer in the list that publish() works through, so it is not put in
// place.
void KyBatchReportCommitter::withdraw(const StrStore& fileName)
{
    std::lock_guard lock(failedMutex);
    std::erase_if(written, [&](const std::shared_ptr<File>& file) { return sameText(file->fileName, fileName); });
}

std::vector<std::pair<StrStore, StrStore>> KyBatchReportCommitter::publish()
{
    std::vector<std::shared_ptr<File>> files;
    {
        // The list is taken under the lock and worked through outside it, so the slow file work
        // holds up nobody.
        std::lock_guard lock(failedMutex);
        files.swap(written);
    }
    std::vector<std::pair<StrStore, StrStore>> failures;
    for (const std::shared_ptr<File>& file : files) {
        StrStore reason;
        if (!commitFile(*file->file, reason)) failures.emplace_back(file->fileName, reason);
        file->file.reset();
    }
    return failures;
}

// Waits for all the commits of the lane that are still out. The result says whether there were any
// to collect.
bool KyBatchReportCommitter::commitWhileIdle(Lane& lane)
{
    if (lane.commits.empty()) return false;
    collectCommits(lane, 0);
    return true;
}

void KyBatchReportCommitter::perform(Lane& lane, Waiting& step)
{
    File& target = *step.file;
    StrStore error;
    // Open is handled apart, since every other step needs the file that it makes.
    if (step.step == Step::Open) {
        auto made = std::make_unique<KyFile::SaveFile>();
        if (openFile(*made, target.fileName, error)) {
            target.file = std::move(made);
        } else {
            target.failed = true;
            addFailure(std::make_pair(target.fileName, error));
        }
        return;
    }
    // After a failed open, a failed write or an abandon there is no file, so the steps still
    // queued for it pass without effect and without a second failure.
    if (!target.file) return;
    bool done = true;
    switch (step.step) {
    case Step::Open: break;
    case Step::Write:
        if (target.failed) return;
        done = writeLines(*step.lines, *target.file, step.flags, error);
        break;
    case Step::Commit: {
        if (target.failed) return;
        // Makes room for one more commit: with a limit of 4, it waits until at most 3 are
        // uncollected, then the new one makes 4.
        collectCommits(lane, CommitsAtOnce - 1);
        // The file waits, closed, until the report is published; until then only this task uses it.
        auto commit = [this, file = step.file]() -> Failure {
            StrStore reason;
            // Closing and syncing happen on the commit's own thread; the lane can take the next
            // file's steps meanwhile. The captured shared pointer keeps the file alive.
            if (commitFile(*file->file, reason, true)) {
                std::lock_guard lock(failedMutex);
                written.push_back(file);
                return std::nullopt;
            }
            file->file.reset();
            return std::make_pair(file->fileName, reason);
        };
        try {
            // std::launch::async makes std::async throw std::system_error if it cannot start a
            // thread, instead of putting the task off until get().
            lane.commits.push_back(std::async(std::launch::async, commit));
        } catch (const std::system_error&) {
            // No thread to be had: this one puts the file in place.
            std::promise<Failure> now;
            // The result goes into a ready future, so collectCommits treats this case like the
            // others.
            now.set_value(commit());
            lane.commits.push_back(now.get_future());
        }
        return;
    }
    case Step::Abandon:
        target.file->abandon();
        target.file.reset();
        return;
    }
    if (done) return;
    // Only a failed write arrives here. The temporary file is given up, and the flag marks the
    // file as failed for its later steps.
    target.failed = true;
    if (target.file) target.file->abandon();
    target.file.reset();
    addFailure(std::make_pair(target.fileName, error));
}

void KyBatchReportCommitter::collectCommits(Lane& lane, size_t count)
{
    // get() blocks, so the oldest commit is waited for even if a later one is done. count is the
    // number that may stay: 0 waits for all of them.
    while (lane.commits.size() > count) {
        Failure failure = lane.commits.front().get();
        lane.commits.pop_front();
        addFailure(std::move(failure));
    }
}

void KyBatchReportCommitter::addFailure(Failure failure)
{
    // An empty Failure means success. Lanes call this from several threads, hence the lock.
    if (!failure) return;
    std::lock_guard lock(failedMutex);
    failed.push_back(std::move(*failure));
}

void BatchWizardJobClass::reports_WriteOut(int step)
{
    ReportPageClass& page = reportPageBuilder;
    if (page.fileName.length == 0) {
        if (page.out) page.out->lines.clear();
        return;
    }
    StrStore error;
    // The name is noted before the file is opened, so that the deletion of old reports spares the
    // earlier file of a page that fails.
    if (step == WriteCreate) reportFilesWritten.emplace(page.fileName.c_str(), page.fileName.length);
    // The finishing step writes the lines still left, then completes the file; if that write
    // fails, finish is not tried.
    bool done = step == WriteCreate ? page.begin(error) : page.write(error);
    if (done && step == WriteFinish) done = page.finish(error);
    if (!done) reports_WriteError(page.fileName, error);
}

void BatchWizardJobClass::reports_WriteError(const StrStore& fileName, const StrStore& error)
{
    StrStore line(u"*** Error writing report file \"");
    line << fileName << u"\". ";
    if (error.length) line << u"More: " << error << u' ';
    line << u"***";
    progress_AddLine(KindAlways, line.c_str(), LineError);
}

// ---- names ----

bool BatchWizardJobClass::linkChecking()
{
    std::lock_guard lock(jobVarsMutex);
    return isJobVarTrue(u"linkcheck");
}

void BatchWizardJobClass::process_InitializePart1_ReportFilename()
{
    std::u16string name;
    {
        // The name is copied while the lock is held, as the value lives in the job's variables.
        std::lock_guard lock(jobVarsMutex);
        const VarStore* report = reportArray();
        const VarStore* value = report ? definedValue(report->getVarWithKey(u"filename")) : nullptr;
        if (const StrStore* text = value ? value->getValueString2_Ptr() : nullptr)
            name.assign(text->c_str(), text->length);
    }
    if (name.empty()) throw Exception(u"2018101500");
    // The comparison ignores case, so run.XML becomes run.html: 7 - 4 = 3 is where the replacement
    // starts.
    if (endsWithNoCase(name, u".xml")) name.replace(name.size() - 4, 4, u".html");
    const StrStore file(name.c_str());
    if (!process_InitializePart1_CheckReportFile(file)) return;
    // The run does not wait for the window to note the name; the options it notes it in are those
    // in place when it does.
    KyPostToWindowThread([name] {
        if (BatchWizClass* current = BatchWizClass::current()) current->setLastReportFilename(name.c_str());
    });
    // Sets reportBase and reportExt, which reports_FilesNotOurs needs to recognise the report's
    // file names.
    setReportFilename(file);
    // The old report's files go once the new report is in place (reports_Compile_All).
    if (stopRequested()) return;
    const std::vector<std::u16string> others = reports_FilesNotOurs();
    if (!others.empty() && !reports_ConfirmReplacing(others)) {
        StrStore line(u"The report file \"");
        line << file << u"\" would replace " << (others.size() == 1 ? u"a file" : u"files")
             << u" that the Batch Wizard did not write. Aborting...";
        progress_AddLine(KindAlways, line.c_str(), LineError);
        // Both bits are added with fetch_or, which leaves the other bits of controlWord as they
        // are.
        controlWord.fetch_or(KyBatchWizardWindow::ControlStop | KyBatchWizardWindow::ControlAbort);
    }
}

bool BatchWizardJobClass::process_InitializePart1_CheckReportFile(const StrStore& name)
{
    // A web address is refused before the file system could read it as a relative path. An
    // existing report is opened for appending, which changes nothing; where there is none yet,
    // a file beside it is made and removed: the name stays free until the report is whole.
    bool writable = false;
    if (!isWebAddress(name)) {
        if (KyFileOps::exists(name.c_str())) {
            if (std::FILE* file = KyFile::open(name.c_str(), u"a+")) {
                KyFile::close(file);
                writable = true;
            }
        } else {
            StrStore probe(name);
            probe << u".~check";
            writable = KyFileOps::createNewFile(probe.c_str());
            // Only a probe made here is removed, so a file that already had that name stays.
            if (writable) KyFileOps::deleteFile(probe.c_str());
        }
    }
    if (writable) {
        StrStore line(u"Report file is \"");
        line << name << u"\".";
        progress_AddLine(KindNotQuiet, line.c_str(), LinePlain | LineImportant | LineDebugLog);
        if (verbose()) {
            line.setString(u"Successfully verified write access to the report file \"");
            line << name << u"\".";
            progress_AddLine(KindVerbose, line.c_str(), LinePlain | LineDebugLog);
        }
        return true;
    }
    StrStore line(u"Cannot write to the report file \"");
    line << name << u"\". "
         << (isWebAddress(name) ? u"The report file must be a file. It cannot be an HTTP/HTTPS link."
                                : u"Does the folder path exist? Do you have permission to write to the report file "
                                  u"and folder?")
         << u" Aborting...";
    progress_AddLine(KindAlways, line.c_str(), LineError);
    controlWord.fetch_or(KyBatchWizardWindow::ControlStop | KyBatchWizardWindow::ControlAbort);
    return false;
}

void BatchWizardJobClass::setReportFilename(const StrStore& name)
{
    {
        std::lock_guard lock(jobVarsMutex);
        setJobVar_WithKey(name.c_str(), u"filename", true);
    }
    const std::u16string path(name.c_str(), name.length);
    const size_t start = nameStart(path);
    // Splits out/report.v2.html at the last dot into the base out/report.v2 and the extension
    // html; the name without folder is report.v2. The dot must lie in the last component: in
    // my.dir/report it is at 2, before the name's start at 7, so there is no extension.
    const size_t dot = path.find_last_of(u'.');
    std::u16string base = path;
    if (dot != std::u16string::npos && dot >= start) {
        reportExt.setString(path.substr(dot + 1).c_str());
        base.resize(dot);
    } else {
        reportExt.setString(u"");
    }
    reportBase.setString(base.c_str());
    // The folder keeps its closing slash, as in out/ for the example; it is empty for a name
    // without a folder.
    if (userFunctionsOn) {
        std::lock_guard lock(jobVarsMutex);
        setJobVar_WithKey(base.substr(0, start).c_str(), u"folder", true);
    }
    reportBaseName.setString(base.substr(start).c_str());
}

StrStore& BatchWizardJobClass::getReportPage_Work(StrStore& out, int64_t page, uint32_t withExt, uint32_t flags)
{
    // The further reports have negative page numbers, from PageMasterLinks down to PageByMessage.
    const bool further = page <= PageMasterLinks && page >= PageByMessage;
    const size_t index = further ? static_cast<size_t>(-page - 2) : 0;
    // In a one-file report the further reports are sections, so a link to one is its anchor alone,
    // without file name or extension.
    if ((flags & PageOneFileAnchors) && currentReportPage == PageOneFile && further) {
        out.setString(PageAnchors[index]);
        return out;
    }
    // With flag 0x1 the result lacks the folder; with 0x2 a star takes the place of the page part.
    // From the base out/report and the extension html, page 3 gives out/report-3.html.
    out.setString((flags & 0x1) ? reportBaseName.c_str() : reportBase.c_str());
    if (out.length == 0) return out;
    if (flags & 0x2) {
        out << u'*';
    } else if (further) {
        // Without link checking there is no master link report to name.
        if (page == PageMasterLinks && !(linkChecking() && (optionFlags2 & BatchWizClass::Flag2MasterLinkReport))) {
            out.setString(u"");
            return out;
        }
        out << PageSuffixes[index];
    } else if (page > 0) {
        out << u'-' << StrStore(static_cast<long long>(page));
    }
    if (withExt == 1 && reportExt.length) out << u'.' << reportExt;
    return out;
}

bool BatchWizardJobClass::isReportFileName(const std::u16string& full, bool styleSheet) const
{
    // True only for names this report could use itself. With out/report and html,
    // out/report-12.html leaves -12.html, then .html, and fits; out/report-old.html leaves
    // -old.html and does not, so a neighbour with a similar name is not taken for a page.
    if (reportBase.length == 0) return false;
    const std::u16string_view base(reportBase.c_str(), reportBase.length);
    const std::u16string_view name(full);
    if (!name.starts_with(base)) return false;
    std::u16string_view rest = name.substr(base.size());
    if (styleSheet && rest == u".css") return true;
    // "-" and a page number, or a further report's suffix; then the extension.
    if (rest.starts_with(u'-') && rest.size() > 1 && KyWide::isDigit(rest[1])) {
        rest.remove_prefix(1);
        while (!rest.empty() && KyWide::isDigit(rest.front()))
            rest.remove_prefix(1);
    } else {
        for (const char16_t* suffix : PageSuffixes)
            if (rest.starts_with(suffix)) {
                rest.remove_prefix(KyWide::len(suffix));
                break;
            }
    }
    // What is left must be exactly the dot and the extension, in the same case.
    if (reportExt.length == 0) return rest.empty();
    return rest.size() == reportExt.length + 1 && rest.front() == u'.'
           && rest.substr(1) == std::u16string_view(reportExt.c_str(), reportExt.length);
}

std::vector<std::u16string> BatchWizardJobClass::reports_FilesNotOurs()
{
    std::vector<std::u16string> out;
    const std::u16string base(reportBase.c_str(), reportBase.length);
    const size_t start = nameStart(base);
    // The listing needs a folder, but reportBase may have none; the names are then compared
    // without the ./ in front.
    const std::u16string folder = start ? base.substr(0, start) : std::u16string(u"./");
    const auto notOurs = [](const std::u16string& path) {
        uint64_t size = 0;
        // A missing or empty file holds nothing to lose, so it is not counted.
        return KyFile::getFileSize(path.c_str(), size) && size > 0 && !isOurReport(path);
    };
    // The report file itself may be a link to a page: it is written through.
    StrStore root;
    getReportPage_Work(root, PageSummary, 1, 0);
    const std::u16string rootName(root.c_str(), root.length);
    if (!rootName.empty() && notOurs(rootName)) out.push_back(rootName);
    for (const std::u16string& file : KyFileOps::listRegularFiles(folder.c_str())) {
        const std::u16string full = start ? folder + file : file;
        // The root file was checked on its own above; leaving it out here keeps it from being
        // listed twice.
        if (full != rootName && isReportFileName(full, false) && notOurs(full)) out.push_back(full);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool BatchWizardJobClass::reports_ConfirmReplacing(const std::vector<std::u16string>& files)
{
    constexpr size_t Named = 10;
    StrStore text(files.size() == 1
                      ? u"The report would replace this file, which the Batch Wizard did not write:\n\n"
                      : u"The report would replace these files, which the Batch Wizard did not write:\n\n");
    // At most 10 names are shown: 13 files give 10 lines and then a note of 3 more.
    for (size_t i = 0; i < files.size() && i < Named; ++i)
        text << files[i].c_str() << u"\n";
    if (files.size() > Named)
        text << u"... and " << StrStore(static_cast<unsigned long long>(files.size() - Named)) << u" more\n";
    text << (files.size() == 1 ? u"\nReplace it?" : u"\nReplace them?");
    // Nobody to answer (no window): the default, No, keeps the files.
    KyTDInfo info;
    info.flags = 0;
    info.defaultButton = IDNO;
    return KyTaskDialogMBW(nullptr, text.c_str(), u"Quillmark Batch Wizard: Replace Files?",
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2,
                           u"Replace files that are not Batch Wizard reports?", &info)
           == IDYES;
}

void BatchWizardJobClass::process_InitializePart1_DeleteOldReportFiles_Work(const StrStore& name, uint32_t mode)
{
    (void)name;
    if (mode != 1) return;
    StrStore patternText;
    // The pattern is shown in the log line and gives the folder; which files go is decided by
    // isReportFileName and isOurReport.
    getReportPage_Work(patternText, 1, 1, PageDeletionPattern);
    if (patternText.length <= 1) return;
    const std::u16string pattern(patternText.c_str(), patternText.length);
    StrStore line(u"Deleting old report files \"");
    line << patternText << u"\"...";
    progress_AddLine(KindAlways, line.c_str(), LinePlain | LineHandOver | LineDebugLog);
    const size_t start = nameStart(pattern);
    if (start == 0) return;
    const std::u16string folder = pattern.substr(0, start);
    for (const std::u16string& file : KyFileOps::listRegularFiles(folder.c_str())) {
        // The false leaves the style sheet out, so an old .css file is not deleted.
        const std::u16string full = folder + file;
        // The new report's own files stay, and a page that could not be written keeps its old file.
        if (!isReportFileName(full, false) || reportFilesWritten.contains(full)) continue;
        if (!isOurReport(full)) {
            if (verbose()) {
                line.setString(u"-- Not deleting \"");
                line << full.c_str() << u"\": it is not a report that this program wrote.";
                progress_AddLine(KindVerbose, line.c_str(), LinePlain);
            }
            continue;
        }
        if (verbose()) {
            line.setString(u"-- Deleting \"");
            line << full.c_str() << u"\"...";
            progress_AddLine(KindVerbose, line.c_str(), LinePlain);
        }
        KyFileOps::deleteFile(full.c_str());
    }
}

// ---- the style sheet ----

void BatchWizardJobClass::process_InitializePart1_StyleSheet()
{
    // Until the end cssFilename is a path with its folder. Only a sheet that is really in use
    // reaches the last lines, which cut it to the bare name and set StateExternalStyleSheet; each
    // early return leaves that flag alone.
    cssFilename = reportBase;
    cssFilename << u".css";
    StrStore source;
    try {
        source = options().getString(BatchWizClass::GetPreferList | BatchWizClass::GetStyleSheet);
    } catch (const Exception&) {
        source.setString(u"");
    }
    constexpr const char16_t* FallBack = u"Falling back to using the internal default CSS instead.";
    StrStore line;
    uint64_t size = 0;
    if (source.length == 0) {
        // The internal sheet is what a run without a sheet of the user's uses: a note, no error (a
        // clean run must not count an error line).
        line << u"No external CSS file specified. " << FallBack;
        progress_AddLine(KindAlways, line.c_str(), LinePlain);
        return;
    }
    // size is kept for the comparison of contents further down. A folder is treated like a missing
    // file.
    if (!KyFile::getFileSize(source.c_str(), size)
        || (KyFileOps::getFileAttributes(source.c_str()) & KyFileOps::AttributeDirectory)) {
        // A new profile has nothing at the default place: that is no fault, the internal sheet is
        // the default.
        const GlobalConfigClass* global = GlobalConfigClass::getGlobal();
        if (global && sameText(source, StrStore(global->appDataFolder) << u"/" << BatchWizClass::DefaultStyleSheetName)
            && !KyFileOps::exists(source.c_str())) {
            if (verbose()) {
                line << u"No style sheet at \"" << source << u"\". Using the internal default CSS.";
                progress_AddLine(KindVerbose, line.c_str(), LinePlain);
            }
            return;
        }
        line << u"External CSS file \"" << source << u"\" cannot be accessed. Does it exist? " << FallBack;
        progress_AddLine(KindAlways, line.c_str(), LineError);
        return;
    }
    // Copying a file onto itself is skipped; the sheet is already at the place it would be copied
    // to.
    if (sameText(source, cssFilename)) {
        if (verbose()) {
            line << u"Not copying external CSS file \"" << source
                 << u"\" to itself but still using this external stylesheet.";
            progress_AddLine(KindVerbose, line.c_str(), LinePlain);
        }
    } else {
        // A style sheet of that name beside a report of this program is that report's copy; any
        // other one with a different content is someone's own.
        const std::u16string target(cssFilename.c_str(), cssFilename.length);
        std::string now, wanted;
        uint64_t targetSize = 0;
        StrStore root;
        getReportPage_Work(root, PageSummary, 1, 0);
        // The sheet at the target counts as someone else's only if it exists, is not empty, has no
        // report of ours beside it and differs in content. Reading size + 1 bytes, 501 for a sheet
        // of 500, shows a file that has grown since its size was taken.
        const bool foreign = KyFile::getFileSize(target.c_str(), targetSize) && targetSize > 0
                             && !isOurReport(std::u16string(root.c_str(), root.length))
                             && !(targetSize == size && KyFile::readPrefix(target.c_str(), u"rb", size + 1, now)
                                  && KyFile::readPrefix(source.c_str(), u"rb", size + 1, wanted) && now == wanted);
        if (foreign && !reports_ConfirmReplacing({target})) {
            line << u"Not replacing \"" << cssFilename << u"\", which the Batch Wizard did not write. " << FallBack;
            progress_AddLine(KindAlways, line.c_str(), LineError);
            return;
        }
        if (!KyFileOps::copyFile(source.c_str(), cssFilename.c_str(), false)) {
            line << u"Failed to copy external CSS file \"" << source << u"\" to \"" << cssFilename << u"\". "
                 << FallBack;
            progress_AddLine(KindAlways, line.c_str(), LineError);
            return;
        }
        if (verbose()) {
            line << u"Successfully copied external CSS file \"" << source << u"\" to \"" << cssFilename
                 << u"\". Using this external stylesheet.";
            progress_AddLine(KindVerbose, line.c_str(), LinePlain);
        }
    }
    const std::u16string path(cssFilename.c_str(), cssFilename.length);
    cssFilename.setString(path.substr(nameStart(path)).c_str());
    stateFlags.fetch_or(StateExternalStyleSheet);
}

// ---- the footer file ----

namespace {

constexpr int32_t DeclarationAsHtml = 1;  // FileStore::declarationMode

// A footer is an HTML fragment: a byte-order mark or a declared charset decides; without them, text
// that is valid UTF-8 is read as UTF-8 and anything else in the system code page. A file whose
// declaration does not fit its bytes is read as before, in the system code page.
bool loadFooter(FileStore& footer, const StrStore& name)
{
    footer.declarationMode = DeclarationAsHtml;
    if (footer.loadFileEx(name.c_str(), u"rb", -1, FileStore::LoadFindDeclaration | FileStore::LoadUndeclaredUtf8) ==
        FileStore::LoadSucceeded)
        return true;
    return footer.loadFileEx(name.c_str(), u"rb", -1, 0) == FileStore::LoadSucceeded;
}

}  // namespace

void BatchWizardJobClass::process_InitializePart1_GetFooter()
{
    // Tools without a report need no footer and skip the user function as well.
    if (!isReportTool(tool)) return;
    const BatchWizClass& o = options();
    StrStore name;
    // If the lookup with GetPreferList throws, the plain setting is used.
    try {
        name = o.getString(BatchWizClass::GetPreferList | BatchWizClass::GetFooterFile);
    } catch (const Exception&) {
        name = o.getString(BatchWizClass::GetFooterFile);
    }
    if (name.length == 0) {
        if (verbose())
            progress_AddLine(KindVerbose, u"Footer filename not specified so using internal default footer.",
                             LinePlain);
    } else {
        FileStore footer;
        StrStore line;
        if (loadFooter(footer, name)) {
            StrStore text;
            footer.getWholeFile(text, 0);
            {
                // The lock stays until after the replacements, because date and time point into
                // the job's variables. A missing one replaces its placeholder with nothing.
                std::lock_guard lock(jobVarsMutex);
                const StrStore* date = getJobVar(u"startdate");
                const StrStore* time = getJobVar(u"starttime");
                text.replaceStringCase(u"$\"CURRENTDATE\"", date ? date->c_str() : u"");
                text.replaceStringCase(u"$\"CURRENTTIME\"", time ? time->c_str() : u"");
                setJobVar_WithKey(text.c_str(), u"footer", true);
            }
            if (verbose()) {
                line << u"Successfully using footer file \"" << name << u"\".";
                progress_AddLine(KindVerbose, line.c_str(), LinePlain);
            }
        } else {
            line << u"External footer file \"" << name
                 << u"\" cannot be opened. Does it exist? Falling back to using the internal default footer "
                    u"instead.";
            progress_AddLine(KindAlways, line.c_str(), LineError);
        }
    }
    // Called for a report tool whether the footer was loaded, not given or not readable.
    processUserFunction_CS(u"onReportFooterLoaded", -1, nullptr, UserFunctionAnnounce);
}

// ---- opening ----

void BatchWizardJobClass::reports_OpenReport()
{
    bool open = (options().flags40 & BatchWizClass::FlagOpenReport) != 0;
    // The hook gets the option's value and has the last word: it can open a report although the
    // option is off, or the reverse.
    open = hook_BeforeReportOpen(open);
    if (!open) {
        progress_AddLine(KindAlways,
                         u"Report file(s) successfully written. The option to automatically open the report is not "
                         u"enabled.",
                         LinePlain);
        return;
    }
    if (!quiet()) progress_AddLine(KindNotQuiet, u"Opening HTML report file...", LinePlain);
    StrStore name;
    {
        std::lock_guard lock(jobVarsMutex);
        const VarStore* report = reportArray();
        const VarStore* value = report ? definedValue(report->getVarWithKey(u"filename")) : nullptr;
        // The name is copied under the lock; the lambda below gets its own copy, because it can
        // run after this method has returned.
        if (const StrStore* text = value ? value->getValueString2_Ptr() : nullptr) name = *text;
    }
    KyPostToWindowThread([last = std::u16string(name.c_str(), name.length)] {
        if (BatchWizClass* current = BatchWizClass::current()) current->setString(last.c_str(), OptionLastReportFile);
    });
    if (name.length == 0) return;
    // The report is whole whatever the desktop does with it: not being shown is no failure.
    StrStore line(u"The report was written to \"");
    line << name << u"\".";
    progress_AddLine(KindAlways, line.c_str(), LinePlain);
    if (KyLauncher::current().openWithDesktop(std::u16string(name.c_str(), name.length))) return;
    // Without a program of the desktop for it, the editor's own browser shows it.
    StrStore address;
    // The fallback needs an installed page shower and a file address; if either is missing, only
    // the last line is written.
    if (KyPageShowerInstalled() && KyURL::createUrlFromPath(address, name.c_str())) {
        progress_AddLine(KindAlways, u"The desktop has no program that opens the report: it is shown in the editor's browser.",
                         LinePlain);
        KyPostToWindowThread([page = std::u16string(address.c_str(), address.length)] { KyShowPageInWindow(page); });
        return;
    }
    progress_AddLine(KindAlways, u"The report could not be shown: the desktop has no program that opens it.", LinePlain);
}
