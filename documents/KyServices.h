// The desktop services the editor's windows ask for: dialogs (open, save, folder, colour, font,
// encoding), the key state and the clipboard. The launcher of outside programs and documents is in
// core (KyLauncher.h), since the editor layer opens pages too; the clock is in KyClockService.h.
//
// Each service has current(): the Qt form unless another is installed. Tests install scriptable
// fakes (tests/documents/KyFakeServices.h), so that window tests never block on a dialog or touch
// the desktop. User-interface thread only.
#pragma once

#include <QFont>

#include <cstdint>
#include <string>
#include <vector>

#include "KyCodePage.h"
#include "KyLauncher.h"   // the launcher, below the windows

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
        bool confirmOverwrite = true;         // save: the dialog asks before replacing a file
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
    // Installs a service (null: the Qt form again); returns the one installed before.
    static KyDialogs* install(KyDialogs* dialogs);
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
    // Installs a service (null: the Qt form again); returns the one installed before.
    static KyKeyState* install(KyKeyState* keys);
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
    // Installs a service (null: the Qt form again); returns the one installed before.
    static KyClipboard* install(KyClipboard* clipboard);

protected:
    // One try: 1 text read, 0 no text, -1 busy (try again).
    virtual int tryRead(std::u16string& text) = 0;
    virtual void pause(int milliseconds);
};
