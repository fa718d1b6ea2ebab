/*
 * Finds the HTML Tidy profiles and the link checker's configuration in the user's settings folder,
 * falling back to the files shipped beside the engine library, and appends validation summaries to
 * a log. Profiles are listed from disk once and cached under a lock; lookups by name go through
 * that cache, and an import drops it so that the next lookup reads the folder again. The user's
 * profiles folder is seeded from the shipped one when it is first needed. Without a usable
 * settings folder the shipped files are read in place and imports are refused.
 */
#include "QxeProfiles.h"

#include "QxeFiles.h"
#include "QxeText.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qxe {

namespace {

const char* const ProfileExtension = ".cfg";
const char* const ShippedProfiles = "/qxe-tidy-profiles";
const char* const ShippedLinkChecker = "/qxe-linkchecker.conf";

std::string profilesFolder() { return settingsFolder() + "/profiles"; }

// The first comment line of a profile, without its comment mark.
std::u16string hintOf(const std::string& path)
{
    std::string bytes;
    if (!readFileBytes(path, bytes))
        return {};
    std::string_view rest(bytes);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a newline takes everything that is left, so the loop ends.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        size_t mark = line.find_first_not_of(" \t\r");
        if (mark == std::string_view::npos)
            continue;
        line.remove_prefix(mark);
        if (line.substr(0, 2) == "//")
            line.remove_prefix(2);
        else if (line.substr(0, 1) == "#")
            line.remove_prefix(1);
        else
            return {};  // options before any comment: no hint
        return std::u16string(trim(fromUtf8(line)));
    }
    return {};
}

// The result is sorted by name without regard to ASCII case, and tidyProfilesFileFor relies on
// that order for its fallback. Hints are read last, one file read per profile.
std::vector<TidyProfile> listProfiles(const std::string& folder)
{
    std::vector<TidyProfile> out;
    std::error_code ec;
    // The error_code forms do not throw: a missing or unreadable folder gives an empty list, and
    // an error midway ends the list with what was found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        const size_t ext = std::string_view(ProfileExtension).size();
        // A name must be longer than the extension, so a file called just ".cfg" is no profile;
        // hidden files are passed over as well.
        if (file.size() <= ext || file.compare(file.size() - ext, ext, ProfileExtension) != 0 || file[0] == '.')
            continue;
        if (!fileExists(it->path().string()))
            continue;
        out.push_back(TidyProfile{pathFromBytes(file.substr(0, file.size() - ext)), {}, it->path().string()});
    }
    std::sort(out.begin(), out.end(), [](const TidyProfile& a, const TidyProfile& b) {
        return lowerAsciiCopy(a.name) < lowerAsciiCopy(b.name);
    });
    for (TidyProfile& p : out)
        p.hint = hintOf(p.path);
    return out;
}

// The user's profiles folder, made and filled with the shipped profiles on first use; the shipped
// folder itself where the settings folder cannot be used.
std::string usableProfilesFolder()
{
    const std::string shipped = engineLibraryFolder() + ShippedProfiles;
    if (!settingsFolderUsable())
        return shipped;
    const std::string folder = profilesFolder();
    std::error_code ec;
    // An existing folder is left as it is, even when empty, so a shipped profile that the user
    // deleted does not come back.
    if (std::filesystem::exists(folder, ec))
        return folder;
    for (const TidyProfile& p : listProfiles(shipped)) {
        std::string bytes;
        if (readFileBytes(p.path, bytes))
            (void)writeFileReplacing(folder + "/" + pathBytes(p.name) + ProfileExtension, bytes, ReplacedFile::Settings);
    }
    // Looked for again because the copies above may all have failed; the shipped profiles then
    // serve directly.
    return std::filesystem::exists(folder, ec) ? folder : shipped;
}

// The lock guards all the fields. The profiles count only while read is set and settings still
// equals the current settings folder.
struct ProfileCache {
    std::mutex m;
    bool read = false;
    std::string settings;   // the settings folder they were read for
    std::vector<TidyProfile> profiles;
};

ProfileCache& cache()
{
    static ProfileCache c;
    return c;
}

}  // namespace

std::vector<TidyProfile> tidyProfiles()
{
    ProfileCache& c = cache();
    std::lock_guard<std::mutex> lock(c.m);
    // A changed settings folder makes the cached list stale just as a reload does. The folder is
    // read with the lock held, so threads asking at the same time wait for one reading.
    if (!c.read || c.settings != settingsFolder()) {
        c.profiles = listProfiles(usableProfilesFolder());
        c.settings = settingsFolder();
        c.read = true;
    }
    // Returned as a copy, so callers can walk it without the lock while another thread reloads.
    return c.profiles;
}

void reloadTidyProfiles()
{
    ProfileCache& c = cache();
    std::lock_guard<std::mutex> lock(c.m);
    // Nothing is read here; the next call of tidyProfiles does that.
    c.read = false;
    c.profiles.clear();
}

bool importTidyProfile(const std::string& path)
{
    std::string bytes;
    if (!readFileBytes(path, bytes) || !settingsFolderUsable())
        return false;
    TidyDoc doc = tidyCreate();
    TidyBuffer errors;
    tidyBufInit(&errors);
    tidySetErrorBuffer(doc, &errors);
    // Tidy itself judges the file, on a document made only for this: one that cannot be loaded, or
    // has even one configuration error, is refused before anything is written.
    const bool taken = tidyLoadConfig(doc, path.c_str()) >= 0 && tidyConfigErrorCount(doc) == 0;
    tidyBufFree(&errors);
    tidyRelease(doc);
    if (!taken)
        return false;
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
    // Only the last extension goes: "/tmp/my.style.txt" is imported as "my.style".
    std::string name = path.substr(path.rfind('/') + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    (void)usableProfilesFolder();  // seeded first, so that the shipped ones are not lost
    if (!writeFileReplacing(profilesFolder() + "/" + name + ProfileExtension, bytes, ReplacedFile::Settings))
        return false;
    // Must follow the write: a list cached before it lacks the new profile.
    reloadTidyProfiles();
    return true;
}

std::string tidyProfileFile(std::u16string_view name)
{
    if (name.empty())
        return {};
    for (const TidyProfile& p : tidyProfiles())
        if (iequals(p.name, name))
            return p.path;
    return {};
}

// An empty or unknown name falls back to the first profile in sorted order. The result is empty
// only when there are no profiles at all.
std::string tidyProfilesFileFor(std::u16string_view currentProfile)
{
    std::string file = tidyProfileFile(currentProfile);
    if (file.empty()) {
        const std::vector<TidyProfile> all = tidyProfiles();
        if (!all.empty())
            file = all.front().path;
    }
    return file;
}

std::string linkCheckerFile(bool seed)
{
    const std::string shipped = engineLibraryFolder() + ShippedLinkChecker;
    if (!settingsFolderUsable())
        return shipped;
    const std::string file = settingsFolder() + "/LinkChecker.conf";
    // Without seed the path is returned even if no file is there yet, so a caller that only reads
    // creates nothing.
    if (seed && !fileExists(file)) {
        std::string bytes;
        if (readFileBytes(shipped, bytes))
            (void)writeFileReplacing(file, bytes, ReplacedFile::Settings);
    }
    return file;
}

std::vector<std::u16string> linkCheckerSkips(const Settings& s)
{
    const std::u16string named = s.text(QXEConfigTextLinkCheckerFile);
    const std::string path = named.empty() ? linkCheckerFile(false) : pathBytes(named);
    std::string bytes;
    std::vector<std::u16string> skips;
    if (!settingsFileUsable(path) || !readFileBytes(path, bytes))
        return skips;
    std::vector<std::u16string> lines;
    appendLines(fromUtf8(bytes), lines);
    for (const std::u16string& line : lines) {
        const std::u16string_view l = trim(line);
        // The key must match exactly, in lower case and with no space before "=": "skip= /old "
        // adds "/old", while "skip =/old" and an empty value add nothing.
        if (l.substr(0, 5) == u"skip=" && !trim(l.substr(5)).empty())
            skips.emplace_back(trim(l.substr(5)));
    }
    return skips;
}

std::string defaultLogFile()
{
    return settingsFolder() + "/Validation.log";
}

void logValidation(const Settings& s, const Result& r)
{
    // A flag word that was never set reads as 0, so logging stays off until a configuration turns
    // it on.
    if (!(s.flag(QXEConfigWordLogging) & QXEConfigLoggingOn))
        return;
    const std::u16string named = s.text(QXEConfigTextLogFile);
    const std::string path = named.empty() ? defaultLogFile() : pathBytes(named);
    if (!settingsFileUsable(path))
        return;
    // Stays an empty string if the local time cannot be had; the line is then written without a
    // time.
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    // Only exactly 1 takes the singular, so the counts read like "0 errors, 1 warning, 2
    // comments".
    auto count = [&](int32_t type, const char* one, const char* more) {
        const int64_t n = r.counts[type];
        return std::to_string(n) + " " + (n == 1 ? one : more);
    };
    const std::string line = std::string(when) + "  " + toUtf8(r.name.empty() ? u"(no name)" : r.name) + ": " +
                             count(QXETypeError, "error", "errors") + ", " +
                             count(QXETypeWarning, "warning", "warnings") + ", " +
                             count(QXETypeComment, "comment", "comments") + ", " +
                             count(QXETypeMessage, "message", "messages") + "\n";
    if (named.empty())  // the settings folder, made private as for the configuration
        makePrivateFoldersAbove(path);
    // Appended in one write, so that lines of runs at the same time do not mix.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    // A log that cannot be opened is passed over silently, and the caller is not told.
    if (fd < 0)
        return;
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace qxe
