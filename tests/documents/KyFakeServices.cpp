// The fakes of the desktop services and of the clock.
#include "KyFakeServices.h"

// ---- dialogs ----

KyFakeDialogs::KyFakeDialogs() : previous(install(this)) {}

// Puts back the service that was installed before this one. Nested fakes must therefore be
// destroyed in reverse order of creation, or a destroyed one would be installed again.
KyFakeDialogs::~KyFakeDialogs() { install(previous); }

// Logs the kind of dialog and takes the next scripted answer. With an empty script the dialog
// counts as cancelled, so an unexpected dialog neither blocks nor fails here but shows up in
// asked.
KyFakeDialogs::Answer KyFakeDialogs::next(const char* what)
{
    asked.emplace_back(what);
    if (script.empty()) {
        Answer cancelled;
        cancelled.ok = false;
        return cancelled;
    }
    Answer answer = script.front();
    script.pop_front();
    return answer;
}

bool KyFakeDialogs::openFile(QWidget*, FileRequest& request, std::vector<std::u16string>& chosen)
{
    // Copied before filterIndex may change below, so the test sees the request as the caller made
    // it.
    requests.push_back(request);
    const Answer a = next("open");
    // An accepted answer without files is treated as a cancel, and the caller's values stay
    // untouched.
    if (!a.ok || a.files.empty()) return false;
    chosen = a.files;
    // 0 means that the script chose no filter, and the caller's index is kept.
    if (a.filterIndex) request.filterIndex = a.filterIndex;
    return true;
}

bool KyFakeDialogs::saveFile(QWidget*, FileRequest& request, std::u16string& chosen)
{
    requests.push_back(request);
    const Answer a = next("save");
    if (!a.ok || a.files.empty()) return false;
    chosen = a.files.front();
    if (a.filterIndex) request.filterIndex = a.filterIndex;
    return true;
}

bool KyFakeDialogs::chooseFolder(QWidget*, const std::u16string&, std::u16string& folder)
{
    const Answer a = next("folder");
    if (!a.ok || a.files.empty()) return false;
    folder = a.files.front();
    return true;
}

bool KyFakeDialogs::chooseColor(QWidget*, int32_t& color)
{
    // Keeps the initial colour, which an accepted answer overwrites.
    colorsOffered.push_back(color);
    const Answer a = next("color");
    if (a.ok) color = a.color;
    return a.ok;
}

bool KyFakeDialogs::chooseFont(QWidget*, QFont& font)
{
    const Answer a = next("font");
    if (a.ok) font = a.font;
    return a.ok;
}

bool KyFakeDialogs::chooseEncoding(QWidget*, const std::u16string&, codepage_t& codePage, bool& byteOrderMark)
{
    const Answer a = next("encoding");
    if (!a.ok) return false;
    codePage = a.codePage;
    byteOrderMark = a.byteOrderMark;
    return true;
}


// ---- key state ----

KyFakeKeyState::KyFakeKeyState() : previous(install(this)) {}

KyFakeKeyState::~KyFakeKeyState() { install(previous); }


// ---- clipboard ----

KyFakeClipboard::KyFakeClipboard() : previous(install(this)) {}

KyFakeClipboard::~KyFakeClipboard() { install(previous); }

bool KyFakeClipboard::setText(const std::u16string& text)
{
    content = text;
    hasText = true;
    return true;
}

// Returns -1 while busy, 0 without text and 1 with text. With busyReads at 2, two reads give -1
// and the third gives the real result, leaving reads at 3.
int KyFakeClipboard::tryRead(std::u16string& text)
{
    ++reads;
    if (busyReads > 0) {
        --busyReads;
        return -1;
    }
    if (!hasText) return 0;
    text = content;
    return 1;
}


// ---- launcher ----

KyFakeLauncher::KyFakeLauncher() : previous(install(this)) {}

KyFakeLauncher::~KyFakeLauncher() { install(previous); }

// Only records the target; the test sets the result through answer.
bool KyFakeLauncher::handOver(const std::u16string& target)
{
    opened.push_back(target);
    return answer;
}

bool KyFakeLauncher::start(const std::u16string& program, const std::vector<std::u16string>& arguments)
{
    // The program comes first, so its arguments start at index 1.
    std::vector<std::u16string> call{program};
    call.insert(call.end(), arguments.begin(), arguments.end());
    started.push_back(call);
    return answer;
}

// ---- clock ----

KyFakeClock::KyFakeClock(int64_t start) : now(start), previous(install(this))
{
    // The date is fixed and does not follow from start, so a test that needs both to agree has to
    // set them itself.
    date.wYear = 2026;
    date.wMonth = 1;
    date.wDay = 1;
    date.wDayOfWeek = static_cast<uint16_t>(KyClock::dayOfWeek(2026, 1, 1));
}

KyFakeClock::~KyFakeClock() { install(previous); }
