// Scriptable fakes of the documents layer's desktop services (KyServices.h), of core's desktop
// opener (KyLauncher.h) and of the clock (KyClockService.h), for the window tests of documents/,
// mainwindow/ and batch/.
//
// Each fake installs itself for its life (the one installed before comes back at its end), answers
// from a script and records what it was asked, so that no test blocks on a dialog, touches the
// desktop or sleeps. User-interface thread only.
#pragma once

#include <QFont>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "KyClockService.h"
#include "KyServices.h"

// ---- dialogs ----

// Answers from a script, first in first out; an empty script answers "cancelled".
class KyFakeDialogs : public KyDialogs {
public:
    struct Answer {
        bool ok = true;
        std::vector<std::u16string> files;   // open, save (first), folder (first)
        int filterIndex = 0;                 // 0: unchanged
        int32_t color = 0;
        QFont font;
        codepage_t codePage = -1;
        bool byteOrderMark = false;
    };
    KyFakeDialogs();
    ~KyFakeDialogs() override;
    KyFakeDialogs(const KyFakeDialogs&) = delete;
    KyFakeDialogs& operator=(const KyFakeDialogs&) = delete;

    bool openFile(QWidget* owner, FileRequest& request, std::vector<std::u16string>& chosen) override;
    bool saveFile(QWidget* owner, FileRequest& request, std::u16string& chosen) override;
    bool chooseFolder(QWidget* owner, const std::u16string& title, std::u16string& folder) override;
    bool chooseColor(QWidget* owner, int32_t& color) override;
    bool chooseFont(QWidget* owner, QFont& font) override;
    bool chooseEncoding(QWidget* owner, const std::u16string& title, codepage_t& codePage, bool& byteOrderMark) override;

    std::deque<Answer> script;
    std::vector<std::string> asked;   // "open", "save", "folder", "color", "font", "encoding"
    std::vector<FileRequest> requests;
    std::vector<int32_t> colorsOffered;   // the colour each colour dialog opened with

private:
    KyDialogs* previous;
    Answer next(const char* what);
};

// ---- key state ----

class KyFakeKeyState : public KyKeyState {
public:
    KyFakeKeyState();
    ~KyFakeKeyState() override;
    KyFakeKeyState(const KyFakeKeyState&) = delete;
    KyFakeKeyState& operator=(const KyFakeKeyState&) = delete;
    Qt::KeyboardModifiers modifiers() const override { return held; }
    Qt::KeyboardModifiers held = Qt::NoModifier;

private:
    KyKeyState* previous;
};

// ---- clipboard ----

class KyFakeClipboard : public KyClipboard {
public:
    KyFakeClipboard();
    ~KyFakeClipboard() override;
    KyFakeClipboard(const KyFakeClipboard&) = delete;
    KyFakeClipboard& operator=(const KyFakeClipboard&) = delete;
    bool setText(const std::u16string& text) override;

    std::u16string content;
    bool hasText = false;
    int busyReads = 0;   // reads that find the clipboard busy before one succeeds
    int reads = 0;
    std::vector<int> pauses;

protected:
    int tryRead(std::u16string& text) override;
    void pause(int milliseconds) override { pauses.push_back(milliseconds); }

private:
    KyClipboard* previous;
};

// ---- launcher ----

class KyFakeLauncher : public KyLauncher {
public:
    KyFakeLauncher();
    ~KyFakeLauncher() override;
    KyFakeLauncher(const KyFakeLauncher&) = delete;
    KyFakeLauncher& operator=(const KyFakeLauncher&) = delete;
    bool start(const std::u16string& program, const std::vector<std::u16string>& arguments) override;

    std::vector<std::u16string> opened;   // what passed the launcher's checks
    std::vector<std::vector<std::u16string>> started;   // program first
    bool answer = true;

protected:
    bool handOver(const std::u16string& target) override;

private:
    KyLauncher* previous;
};

// ---- clock ----

// A clock that stands still until told to move. Installs itself while it lives.
class KyFakeClock : public KyClockService {
public:
    explicit KyFakeClock(int64_t start = 1000000);
    ~KyFakeClock() override;
    KyFakeClock(const KyFakeClock&) = delete;
    KyFakeClock& operator=(const KyFakeClock&) = delete;

    int64_t milliseconds() const override { return now; }
    SYSTEMTIME localTime() const override { return date; }
    void advance(int64_t ms) { now += ms; }

    int64_t now;
    SYSTEMTIME date;   // 1 January 2026, midnight, unless a test sets it
private:
    KyClockService* previous;
};
