// The desktop opener with its checks, and its process-layer form.
#include "KyLauncher.h"

#include <atomic>

#include "KyMainWindowStatus.h"
#include "KyMessageBox.h"
#include "KyPath.h"
#include "KyProcess.h"
#include "KyURL.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

class ProcessLauncher : public KyLauncher {
public:
    bool start(const std::u16string& program, const std::vector<std::u16string>& arguments) override
    {
        // The program comes first because argv[0] is by convention the program itself; the
        // caller's arguments follow.
        std::vector<std::u16string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        long pid = 0;
        // Success means only that the process was spawned; how it ends is not reported.
        if (!KyProcess::spawn(program, argv, &pid)) return false;
        KyProcess::reapInBackground(pid);
        return true;
    }

protected:
    bool handOver(const std::u16string& target) override { return KyProcess::openWithDesktop(target); }
};

std::atomic<KyLauncher*> installedLauncher{nullptr};

bool hasPrefix(const std::u16string& text, const char16_t* prefix)
{
    const size_t n = std::char_traits<char16_t>::length(prefix);
    // The text must be longer than the prefix: "HTTP:x" matches u"http:", while "http:" alone does
    // not.
    return text.size() > n && KyWide::nicmp(text.c_str(), prefix, n) == 0;
}

}  // namespace

bool KyLauncher::isWebAddress(const std::u16string& target)
{
    return hasPrefix(target, u"http:") || hasPrefix(target, u"https:") || hasPrefix(target, u"mailto:");
}

bool KyLauncher::isProgram(const std::u16string& target)
{
    const std::u16string scheme = KyProcess::schemeOf(target);
    StrStore path(target.c_str());
    if (!scheme.empty()) {
        // Any other scheme, such as "https", cannot name a local program; a file URL is turned
        // into a path in place for the checks below.
        if (scheme != u"file") return false;
        if (!KyURL::createPathFromUrl(path)) return false;
    }
    const std::u16string file(path.c_str(), path.length);
    // Directories are ruled out before the executable test, since their execute bit means search
    // permission.
    if (file.empty() || !KyPath::fileExists(file.c_str()) || KyPath::directoryExists(file.c_str())) return false;
    // A desktop entry runs the program it names, executable or not.
    static constexpr std::u16string_view Entry = u".desktop";
    // The length test also keeps the subtraction from wrapping around on paths shorter than the
    // suffix.
    if (file.size() > Entry.size()
        && KyWide::nicmp(file.c_str() + file.size() - Entry.size(), Entry.data(), Entry.size()) == 0)
        return true;
    return KyProcess::isExecutableFile(file);
}

KyLauncher::Result KyLauncher::open(const std::u16string& target, const Ask& ask)
{
    if (target.empty()) return Result::Failed;
    // Tested before asking, so the user is never questioned about a target that is refused anyway.
    if (isProgram(target)) return Result::Refused;
    // Without an ask callback the target counts as accepted; web addresses skip the question.
    if (ask && !isWebAddress(target) && !ask()) return Result::Declined;
    return handOver(target) ? Result::Opened : Result::Failed;
}

bool KyLauncher::openWithDesktop(const std::u16string& target)
{
    const Result result = open(target);
    // Only a refusal puts a message in the status bar; the other failures just return false.
    if (result == Result::Refused)
        if (KyMainWindowStatus* status = KyGetMainWindowStatus())
            status->setStatusBarText((u"Not opened: \"" + target + u"\" is a program, and the desktop never runs programs.").c_str(),
                                     KyMainWindowStatus::StatusError);
    return result == Result::Opened;
}

bool KyLauncher::openLink(const std::u16string& link)
{
    // The link check comes first, so a rejected link never reaches open.
    return KyMessageBoxLinkAllowed(link) && openWithDesktop(link);
}

KyLauncher& KyLauncher::current()
{
    static ProcessLauncher process;
    KyLauncher* installed = installedLauncher.load();
    return installed ? *installed : process;
}

// Returns the previous launcher, so a caller can put it back later; null brings the process
// launcher back into use.
KyLauncher* KyLauncher::install(KyLauncher* launcher) { return installedLauncher.exchange(launcher); }
