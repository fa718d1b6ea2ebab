// Message boxes: the one layer every part of the system shows its boxes through.
//
// Without a handler (qmvcmd, which has no window) the caption and text go to standard error as
// UTF-8 and the box answers with its default button. The editor installs a handler that shows a
// real dialog; tests install one that records every box and answers it, so nothing ever blocks.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Buttons.
constexpr unsigned int MB_OK = 0x0;
constexpr unsigned int MB_OKCANCEL = 0x1;
constexpr unsigned int MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned int MB_YESNOCANCEL = 0x3;
constexpr unsigned int MB_YESNO = 0x4;
constexpr unsigned int MB_RETRYCANCEL = 0x5;
constexpr unsigned int MB_CANCELTRYCONTINUE = 0x6;
constexpr unsigned int MB_TYPEMASK = 0xF;
// Icons.
constexpr unsigned int MB_ICONERROR = 0x10;
constexpr unsigned int MB_ICONQUESTION = 0x20;
constexpr unsigned int MB_ICONWARNING = 0x30;
constexpr unsigned int MB_ICONINFORMATION = 0x40;
constexpr unsigned int MB_ICONMASK = 0xF0;
// Default button.
constexpr unsigned int MB_DEFBUTTON1 = 0x0;
constexpr unsigned int MB_DEFBUTTON2 = 0x100;
constexpr unsigned int MB_DEFBUTTON3 = 0x200;
constexpr unsigned int MB_DEFMASK = 0xF00;
// Behaviour.
constexpr unsigned int MB_APPLMODAL = 0x0;
constexpr unsigned int MB_SYSTEMMODAL = 0x1000;
constexpr unsigned int MB_TASKMODAL = 0x2000;
constexpr unsigned int MB_SETFOREGROUND = 0x10000;
constexpr unsigned int MB_TOPMOST = 0x40000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

using KyMessageBoxHandler =
    std::function<int(void* owner, const char16_t* text, const char16_t* caption, unsigned int flags)>;

// Shows a box and returns the button chosen (IDOK, IDYES, ...). Null texts count as empty.
int KyMessageBox(void* owner, const char16_t* text, const char16_t* caption, unsigned int flags);

// Installs the handler that shows every box from now on (an empty one restores the standard-error
// form) and returns the one it replaces. Safe to call while other threads show boxes.
KyMessageBoxHandler KyMessageBoxSetHandler(KyMessageBoxHandler handler);

// The answer of a box that nobody can click: its default button.
int KyMessageBoxDefaultAnswer(unsigned int flags);

// Captures every box shown while it lives and answers it, so that no test waits on a dialog.
class KyMessageBoxRecorder {
public:
    struct Box {
        void* owner;
        std::u16string text, caption;
        unsigned int flags;
    };
    std::vector<Box> boxes;

    KyMessageBoxRecorder()
    {
        previous = KyMessageBoxSetHandler([this](void* owner, const char16_t* text, const char16_t* caption,
                                                 unsigned int flags) {
            boxes.push_back({owner, text ? text : u"", caption ? caption : u"", flags});
            return IDOK;
        });
    }
    ~KyMessageBoxRecorder() { KyMessageBoxSetHandler(previous); }
    KyMessageBoxRecorder(const KyMessageBoxRecorder&) = delete;
    KyMessageBoxRecorder& operator=(const KyMessageBoxRecorder&) = delete;

private:
    KyMessageBoxHandler previous;
};
