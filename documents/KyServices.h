// The desktop services the editor's windows ask for, each with a Qt form and a scriptable fake:
// dialogs (open, save, folder, colour, font, encoding), the key state, the clipboard and the
// launcher of outside programs and documents. The clock is in KyClockService.h.
//
// Each service has current(): the Qt form unless a fake is installed. A fake installs itself for its
// life and answers from a script, recording what it was asked, so that window tests never block on
// a dialog or touch the desktop. User-interface thread only.
#pragma once

#include <QFont>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "KyCodePage.h"

class QWidget;

// ---- dialogs ----

class KyDialogs {
public:
    struct FileRequest {
        std::u16string title;
        std::u16string folder;
        std::u16string fileName;              // proposed name (save) or empty
        std::vector<std::u16string> filters;  // "HTML files (*.htm *.html)", ...
        int filterIndex = 1;                  // 1-based; the chosen one on return
        bool multiple = false;                // open: more than one file
    };

    virtual ~KyDialogs() = default;
    // False when cancelled. chosen receives the files (one for a save).
    virtual bool openFile(QWidget* owner, FileRequest& request, std::vector<std::u16string>& chosen) = 0;
    virtual bool saveFile(QWidget* owner, FileRequest& request, std::u16string& chosen) = 0;
    virtual bool chooseFolder(QWidget* owner, const std::u16string& title, std::u16string& folder) = 0;
    // Colours as 0x00BBGGRR.
    virtual bool chooseColor(QWidget* owner, int32_t& color) = 0;
    virtual bool chooseFont(QWidget* owner, QFont& font) = 0;
    virtual bool chooseEncoding(QWidget* owner, const std::u16string& title, codepage_t& codePage, bool& byteOrderMark) = 0;

    static KyDialogs& current();
    static void install(KyDialogs* dialogs);
};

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

private:
    KyDialogs* previous;
    Answer next(const char* what);
};

// ---- key state ----

class KyKeyState {
public:
    virtual ~KyKeyState() = default;
    // The keyboard modifiers held down now (Qt::ShiftModifier, Qt::ControlModifier, ...).
    virtual Qt::KeyboardModifiers modifiers() const = 0;
    bool isShiftDown() const { return modifiers() & Qt::ShiftModifier; }
    bool isControlDown() const { return modifiers() & Qt::ControlModifier; }

    static KyKeyState& current();
    static void install(KyKeyState* keys);
};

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

class KyClipboard {
public:
    static constexpr int ReadTries = 3;
    static constexpr int ReadRetryMs = 100;

    virtual ~KyClipboard() = default;
    // The clipboard's text; false when it holds none or cannot be read (ReadTries tries, ReadRetryMs
    // apart, since another program may hold it for a moment).
    bool getText(std::u16string& text);
    virtual bool setText(const std::u16string& text) = 0;

    static KyClipboard& current();
    static void install(KyClipboard* clipboard);

protected:
    // One try: 1 text read, 0 no text, -1 busy (try again).
    virtual int tryRead(std::u16string& text) = 0;
    virtual void pause(int milliseconds);
};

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

class KyLauncher {
public:
    virtual ~KyLauncher() = default;
    // Opens a document, folder or address with the desktop's program for it.
    virtual bool openWithDesktop(const std::u16string& target) = 0;
    // Starts a program with arguments (no shell); it runs on its own.
    virtual bool start(const std::u16string& program, const std::vector<std::u16string>& arguments) = 0;

    static KyLauncher& current();
    static void install(KyLauncher* launcher);
};

class KyFakeLauncher : public KyLauncher {
public:
    KyFakeLauncher();
    ~KyFakeLauncher() override;
    KyFakeLauncher(const KyFakeLauncher&) = delete;
    KyFakeLauncher& operator=(const KyFakeLauncher&) = delete;
    bool openWithDesktop(const std::u16string& target) override;
    bool start(const std::u16string& program, const std::vector<std::u16string>& arguments) override;

    std::vector<std::u16string> opened;
    std::vector<std::vector<std::u16string>> started;   // program first
    bool answer = true;

private:
    KyLauncher* previous;
};
