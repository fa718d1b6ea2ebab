// Message boxes: the one layer every part of the system shows its boxes through.
//
// A box is described once (KyMessageBoxContent) and handed to the current back end: the editor
// installs one that shows a real dialog; tests install a recorder that captures every box and
// answers it as scripted, so nothing ever blocks; without either (qmvcmd, which has no window) the
// caption, main instruction and text go to standard error as UTF-8 and the box answers with its
// default button. KyMessageBox builds a plain box from message-box flags; the task dialogs of the
// application core build richer ones (custom buttons, footer, expandable text, check box, links).
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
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

struct KyMessageBoxButton {
    int id = IDOK;
    std::u16string caption;   // "&" marks the access key
    bool operator==(const KyMessageBoxButton&) const = default;
};

// The icon a box shows.
enum class KyMessageBoxIcon { None, Error, Question, Warning, Information };

// One box as every back end sees it. A back end may change the members marked "out".
struct KyMessageBoxContent {
    void* owner = nullptr;               // the owner window (a widget of the editor), or null
    std::u16string text, caption;
    unsigned int flags = 0;              // the MB_ flags the caller gave
    bool taskDialog = false;             // built by the task-dialog layer rather than KyMessageBox
    std::u16string mainInstruction;      // task dialogs: the heading above the text
    KyMessageBoxIcon icon = KyMessageBoxIcon::None;
    std::vector<KyMessageBoxButton> buttons;   // in the order shown
    int defaultButton = IDOK;            // what Enter presses, and what a box nobody can click answers
    int escapeButton = 0;                // what Esc and the close box answer; 0: the box cannot be closed so
    bool topmost = false;
    // In the texts, <a href="...">...</a> are links (only when linksActive; everything else is text).
    bool linksActive = false;
    bool commandLinks = false;           // buttons of ids 100 and above shown as command links
    bool progressMarquee = false;
    std::u16string footer;
    KyMessageBoxIcon footerIcon = KyMessageBoxIcon::None;
    std::u16string expandedText;         // shown only after the expand control is used
    std::u16string expandCaption;        // caption of the control that shows the expanded text
    std::u16string collapseCaption;      // caption of the control that hides it again
    std::u16string verificationText;     // caption of the check box; no check box when empty
    bool verificationChecked = false;    // in and out
    int inputKind = 6;                   // 6: no input field; 0 edit, 1 memo, 2 combo box with edit,
                                         // 3 combo list, 4 date, 5 custom, 7 time, 8 password
    std::u16string inputText;            // in and out
    // Called by interactive back ends while the box is shown (may be empty).
    std::function<void(bool checked)> onVerify;
    std::function<void(const std::u16string& link)> onLink;   // empty: KyLauncher::openLink
};

using KyMessageBoxHandler = std::function<int(KyMessageBoxContent& box)>;

// Shows a plain box and returns the button chosen (IDOK, IDYES, ...). Null texts count as empty.
int KyMessageBox(void* owner, const char16_t* text, const char16_t* caption, unsigned int flags);

// Hands a described box to the current back end and returns its answer.
int KyMessageBoxShow(KyMessageBoxContent& box);

// Installs the back end that shows every box from now on (an empty one restores the standard-error
// form) and returns the one it replaces. Safe to call while other threads show boxes.
KyMessageBoxHandler KyMessageBoxSetHandler(KyMessageBoxHandler handler);

// The standard-error back end: never blocks, answers the box's default button.
int KyMessageBoxToStandardError(KyMessageBoxContent& box);
// The text the standard-error back end writes for a box (UTF-8, ending in a line feed).
std::string KyMessageBoxStandardErrorText(const KyMessageBoxContent& box);

// The answer of a plain box that nobody can click: its default button.
int KyMessageBoxDefaultAnswer(unsigned int flags);
// The buttons of a plain box of those flags, in order.
std::vector<KyMessageBoxButton> KyMessageBoxButtons(unsigned int flags);
// The icon of the MB_ICON bits.
KyMessageBoxIcon KyMessageBoxIconOf(unsigned int flags);
// The caption of a common button ("&Yes"), empty for other ids.
std::u16string KyMessageBoxButtonCaption(int id);

// A text with links split into runs; a run with a link is the text of one anchor. Only
// <a href="...">text</a> (any case, double or single quotes, other attributes ignored) is taken as
// a link; anything else, malformed anchors included, stays plain text.
struct KyMessageBoxTextRun {
    std::u16string text;
    std::u16string link;   // empty for plain text
    bool operator==(const KyMessageBoxTextRun&) const = default;
};
std::vector<KyMessageBoxTextRun> KyMessageBoxSplitLinks(const std::u16string& text);
// The runs a back end shows: the links when they are active, else the whole text as one run.
std::vector<KyMessageBoxTextRun> KyMessageBoxTextRuns(const std::u16string& text, bool linksActive);
// The text with each link written as "text (address)".
std::u16string KyMessageBoxLinksAsText(const std::u16string& text);
// A text from outside (a server's answer, a file name, an engine message) put into a box whose
// links are active: it shows literally, and anchors in it stay text. (A zero-width space after
// each "<" that the back ends take out again.)
std::u16string KyMessageBoxLiteral(const std::u16string& text);

// Links in boxes may open only web and mail addresses: any other scheme could start whatever
// program the desktop has registered for it.
bool KyMessageBoxLinkAllowed(const std::u16string& link);

// Captures every box shown while it lives and answers it: with the scripted answers in order, then
// with each box's default button, so that no test waits on a dialog. Boxes may come from any thread.
class KyMessageBoxRecorder {
public:
    using Box = KyMessageBoxContent;
    struct Answer {
        int button;
        std::optional<bool> checked;           // the check box's final state; unset: unchanged
        std::optional<std::u16string> input;   // the entered text; unset: unchanged
    };
    std::vector<Box> boxes;                    // as shown, before the answer
    // Called as each box is shown, before it is answered (on the thread that shows it).
    std::function<void(const Box&)> shown;

    KyMessageBoxRecorder();
    ~KyMessageBoxRecorder();
    KyMessageBoxRecorder(const KyMessageBoxRecorder&) = delete;
    KyMessageBoxRecorder& operator=(const KyMessageBoxRecorder&) = delete;

    void answer(int button) { script(Answer{button, std::nullopt, std::nullopt}); }
    void script(const Answer& next);
    size_t count();

private:
    int record(KyMessageBoxContent& box);

    std::mutex lock;
    std::deque<Answer> answers;
    KyMessageBoxHandler previous;
};
