// displayMessage: the one routine through which the main window shows a message: an echo in the
// status bar and a task dialog owned by the window, as the flags say.
//
//   0x1    error: error icon, red status echo        0x100  no status echo
//   0x2    information icon (before the error icon)  0x200  no dialog (status echo only), answers 0
//   0x4    a Yes/No question; its answer is returned 0x400  the answer also for other dialogs
//   0x8    warning icon (a question shows it in place of the question icon)
//   0x800  each backslash-"n" pair of the text reaches the dialog doubled (backslash, backslash, "n")
//
// Without 0x4 or 0x400 the result is 0, whichever button closed the dialog. An empty caption is
// "Quillmark Orvane"; an empty text echoes the main instruction. The dialog goes through the task
// dialog layer (KyTaskDialogMBW), so the editor shows it and tests record it. displayMessageAux shows
// the stock messages. User-interface thread only.
#pragma once

class KyStatusBar;
class KyTDInfo;
class QWidget;

namespace KyMessageFlags {
inline constexpr unsigned int Error = 0x1;
inline constexpr unsigned int Information = 0x2;
inline constexpr unsigned int Question = 0x4;
inline constexpr unsigned int Warning = 0x8;
inline constexpr unsigned int NoStatus = 0x100;
inline constexpr unsigned int NoDialog = 0x200;
inline constexpr unsigned int ReturnAnswer = 0x400;
inline constexpr unsigned int EscapedNewLines = 0x800;
}  // namespace KyMessageFlags

// window owns the dialog (may be null); statusBar takes the echo (null: no echo).
int displayMessage(QWidget* window, KyStatusBar* statusBar, const char16_t* text, const char16_t* caption,
                   unsigned int flags, const char16_t* mainInstruction, KyTDInfo* info);

// Stock information messages, one per bit, in this order: 0x1 no messages available, 0x2 feature
// not yet implemented, 0x10 no HTML Tidy in this engine. Other bits show nothing.
void displayMessageAux(QWidget* window, KyStatusBar* statusBar, unsigned int which);
