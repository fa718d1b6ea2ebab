// The main window's message display.
#include "KyTaskDialogMBW.h"

#include "KyFormMessages.h"
#include "KyStatusBar.h"

#include <string>

// Echoes a message in the status bar and then asks KyTaskDialogMBW for the dialog;
// displayMessageAux feeds it ready-made texts. The flags are read in a fixed order: the echo, the
// early return for NoDialog, the text, then the question or the plain dialog. The echo takes the
// text as it came, since the escaping touches only the copy made for the dialog.
int displayMessage(QWidget* window, KyStatusBar* statusBar, const char16_t* text, const char16_t* caption,
                   unsigned int flags, const char16_t* mainInstruction, KyTDInfo* info)
{
    using namespace KyMessageFlags;
    const char16_t* title = caption && *caption ? caption : u"Quillmark Orvane";
    if (!(flags & NoStatus) && statusBar)
        statusBar->setStatusBarText(text && *text ? text : mainInstruction, (flags & Error) ? KyStatusBar::Red : 0);
    if (flags & NoDialog) return 0;

    std::u16string shown = text ? text : u"";
    if (flags & EscapedNewLines) {
        // The search resumes behind the pair just widened: for a pair at 4 the insert leaves
        // backslashes at 4 and 5 and the "n" at 6, so it goes on at 7. From at + 1 it would find
        // the same pair forever.
        for (size_t at = shown.find(u"\\n"); at != std::u16string::npos; at = shown.find(u"\\n", at + 3))
            shown.insert(at, 1, u'\\');
    }
    // A question ignores the Information and Error bits for its icon and returns its answer even
    // without ReturnAnswer.
    if (flags & Question) {
        const unsigned int style = MB_SETFOREGROUND | MB_YESNO | ((flags & Warning) ? MB_ICONWARNING : MB_ICONQUESTION);
        return KyTaskDialogMBW(window, shown.c_str(), title, style, mainInstruction, info);
    }
    unsigned int style = MB_SETFOREGROUND;
    if (flags & Information)
        style |= MB_ICONINFORMATION;
    else if (flags & Error)
        style |= MB_ICONERROR;
    // The warning icon replaces the others: added to the information bits it would make no icon.
    if (flags & Warning) style = (style & ~MB_ICONMASK) | MB_ICONWARNING;
    const int answer = KyTaskDialogMBW(window, shown.c_str(), title, style, mainInstruction, info);
    return (flags & ReturnAnswer) ? answer : 0;
}

void displayMessageAux(QWidget* window, KyStatusBar* statusBar, unsigned int which)
{
    const struct {
        unsigned int bit;
        const char16_t* text;
        const char16_t* caption;
        const char16_t* instruction;
    } stock[] = {
        {0x1, u"There are no messages available.", u"Quillmark: No Messages", u"No messages available."},
        {0x2, u"This feature is not yet implemented.", u"Quillmark: Feature Not Available", u"Feature not yet available."},
        {0x10,
         u"HTML Tidy support and the Pretty Print/Fix HTML Tool are not available in the version of the validator DLL "
         u"that you are using.",
         u"Quillmark: Not Available", u"HTML Tidy is not available in this DLL version."},
    };
    // The bits are tested one by one, so 0x12 shows the second message and then the third.
    for (const auto& message : stock)
        if (which & message.bit)
            displayMessage(window, statusBar, message.text, message.caption, KyMessageFlags::Information,
                           message.instruction, nullptr);
}
