/*
 * Turns message-box flags into a described box, splits anchor markup in box texts into runs, and
 * passes each box to the installed back end. A plain box runs from KyMessageBox, which fills the
 * content from its flags, through KyMessageBoxShow to the current handler, or to the
 * standard-error writer when none is set. The handler is shared by all threads and guarded by a
 * mutex. A recorder installs itself as that handler while it lives and puts the earlier one back,
 * so recorders must be destroyed in the reverse order of their creation.
 */
#include "KyMessageBox.h"

#include <algorithm>

#include <cstdio>
#include <mutex>
#include <string>

#include "KyWide.h"

namespace {

std::mutex handlerMutex;
// Read and replaced only under handlerMutex; while it is empty, boxes go to standard error.
KyMessageBoxHandler currentHandler;

bool isNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_' || c == u':';
}

// Parses "<a ...>" at pos; on success gives the href value and the position after '>'.
bool parseAnchorStart(const std::u16string& s, size_t pos, std::u16string& href, size_t& after)
{
    // A blank must follow the "a", so neither "<a>" nor "<abbr" counts as an anchor start.
    if (pos + 2 >= s.size() || s[pos] != u'<' || (s[pos + 1] != u'a' && s[pos + 1] != u'A')
        || !KyWide::isSpaceHTML5(s[pos + 2]))
        return false;
    size_t i = pos + 2;
    bool haveHref = false;
    while (i < s.size()) {
        while (i < s.size() && KyWide::isSpaceHTML5(s[i])) ++i;
        if (i >= s.size()) return false;
        if (s[i] == u'>') {
            after = i + 1;
            return haveHref;
        }
        const size_t nameStart = i;
        while (i < s.size() && isNameChar(s[i])) ++i;
        // Anything that is not a name character here, such as a "/" before ">", makes the whole
        // tag malformed. Refusing it also guarantees that each pass of the loop moves forward.
        if (i == nameStart) return false;
        const std::u16string name = s.substr(nameStart, i - nameStart);
        while (i < s.size() && KyWide::isSpaceHTML5(s[i])) ++i;
        std::u16string value;
        if (i < s.size() && s[i] == u'=') {
            ++i;
            while (i < s.size() && KyWide::isSpaceHTML5(s[i])) ++i;
            if (i >= s.size()) return false;
            if (s[i] == u'"' || s[i] == u'\'') {
                const char16_t quote = s[i];
                const size_t end = s.find(quote, i + 1);
                if (end == std::u16string::npos) return false;
                value = s.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                // An unquoted value ends at a blank or at ">", which is left for the next pass to
                // close the tag.
                const size_t start = i;
                while (i < s.size() && !KyWide::isSpaceHTML5(s[i]) && s[i] != u'>') ++i;
                value = s.substr(start, i - start);
            }
        }
        // The first href wins, even one without a value, which leaves the address empty. The
        // length test keeps "hreflang" from matching on its first four letters.
        if (!haveHref && name.size() == 4 && KyWide::nicmp(name.c_str(), u"href", 4) == 0) {
            href = value;
            haveHref = true;
        }
    }
    return false;
}

// Finds "</a>" (any case, blanks before '>') from pos: its start, and the position after it.
bool findAnchorEnd(const std::u16string& s, size_t pos, size_t& start, size_t& after)
{
    // Near misses such as "</abbr>" are passed over, because after the "a" only blanks may come
    // before ">".
    for (size_t i = s.find(u"</", pos); i != std::u16string::npos; i = s.find(u"</", i + 1)) {
        if (i + 2 >= s.size() || (s[i + 2] != u'a' && s[i + 2] != u'A')) continue;
        size_t j = i + 3;
        while (j < s.size() && KyWide::isSpaceHTML5(s[j])) ++j;
        if (j < s.size() && s[j] == u'>') {
            start = i;
            after = j + 1;
            return true;
        }
    }
    return false;
}

// Put after a "<", it separates the bracket from the "a" or "/" that the parsers expect next, so
// the text can neither open an anchor nor close one around it.
constexpr char16_t LiteralMark = 0x200B;

std::u16string withoutLiteralMarks(std::u16string text)
{
    // Only marks directly after "<" go; the same character elsewhere belongs to the text and
    // stays. After an erase the search resumes at the same index, since the next character has
    // moved there.
    for (size_t i = text.find(LiteralMark); i != std::u16string::npos; i = text.find(LiteralMark, i))
        if (i > 0 && text[i - 1] == u'<')
            text.erase(i, 1);
        else
            ++i;
    return text;
}

void addText(std::vector<KyMessageBoxTextRun>& runs, std::u16string text)
{
    text = withoutLiteralMarks(std::move(text));
    // Empty text adds no run, so two links side by side give two runs and an empty text gives
    // none.
    if (text.empty()) return;
    if (!runs.empty() && runs.back().link.empty())
        runs.back().text += text;
    else
        runs.push_back({text, u""});
}

}  // namespace

std::vector<KyMessageBoxTextRun> KyMessageBoxSplitLinks(const std::u16string& text)
{
    std::vector<KyMessageBoxTextRun> runs;
    size_t done = 0;
    for (size_t i = text.find(u'<'); i != std::u16string::npos; i = text.find(u'<', i + 1)) {
        std::u16string href;
        size_t afterStart = 0, endStart = 0, afterEnd = 0;
        if (!parseAnchorStart(text, i, href, afterStart)) continue;
        // No "</a>" after this one means none after any later start either.
        if (!findAnchorEnd(text, afterStart, endStart, afterEnd)) break;
        std::u16string label = text.substr(afterStart, endStart - afterStart);
        // An anchor without an address is no link. As done has not moved, its markup goes out
        // later as part of the plain text.
        if (href.empty()) continue;
        addText(runs, text.substr(done, i - done));
        label = withoutLiteralMarks(label);
        // An anchor with nothing between its tags shows its address, so the link remains visible.
        runs.push_back({label.empty() ? href : label, href});
        done = afterEnd;
        // The loop searches from i + 1, which is then the first character after the closing tag.
        i = afterEnd - 1;
    }
    addText(runs, text.substr(done));
    return runs;
}

std::vector<KyMessageBoxTextRun> KyMessageBoxTextRuns(const std::u16string& text, bool linksActive)
{
    if (linksActive) return KyMessageBoxSplitLinks(text);
    std::vector<KyMessageBoxTextRun> runs;
    addText(runs, text);
    return runs;
}

std::u16string KyMessageBoxLiteral(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        out += c;
        if (c == u'<') out += LiteralMark;
    }
    return out;
}

namespace {
std::u16string runsAsText(const std::vector<KyMessageBoxTextRun>& runs)
{
    std::u16string out;
    for (const KyMessageBoxTextRun& run : runs) {
        out += run.text;
        if (!run.link.empty() && run.link != run.text) out += u" (" + run.link + u")";
    }
    return out;
}
}  // namespace

std::u16string KyMessageBoxLinksAsText(const std::u16string& text)
{
    return runsAsText(KyMessageBoxSplitLinks(text));
}

bool KyMessageBoxLinkAllowed(const std::u16string& link)
{
    // The scheme must come first: leading blanks or controls could hide another one.
    for (const char16_t* scheme : {u"http://", u"https://", u"mailto:"}) {
        const size_t n = KyWide::len(scheme);
        if (link.size() > n && KyWide::nicmp(link.c_str(), scheme, n) == 0) {
            // The whole link is checked, so a blank, line break or other ASCII control character
            // anywhere refuses it.
            for (char16_t c : link)
                if (c < 0x21 || c == 0x7F) return false;
            return true;
        }
    }
    return false;
}

int KyMessageBoxDefaultAnswer(unsigned int flags)
{
    const std::vector<KyMessageBoxButton> buttons = KyMessageBoxButtons(flags);
    // The field holds a button index: MB_YESNO with MB_DEFBUTTON2 is 0x104, giving 1 and so IDNO.
    // An index past the last button, such as MB_DEFBUTTON3 on a two-button box, falls back to the
    // first.
    unsigned int def = (flags & MB_DEFMASK) >> 8;
    if (def >= buttons.size()) def = 0;
    return buttons[def].id;
}

std::u16string KyMessageBoxButtonCaption(int id)
{
    switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"&Abort";
    case IDRETRY: return u"&Retry";
    case IDIGNORE: return u"&Ignore";
    case IDYES: return u"&Yes";
    case IDNO: return u"&No";
    case IDTRYAGAIN: return u"&Try Again";
    case IDCONTINUE: return u"&Continue";
    default: return u"";
    }
}

std::vector<KyMessageBoxButton> KyMessageBoxButtons(unsigned int flags)
{
    // Indexed by the type value itself, so the rows must stay in the order of the MB_ constants 0
    // to 6. Types 7 to 15 have no row and get the single OK button.
    static const std::vector<int> ids[] = {
        {IDOK},                              // MB_OK
        {IDOK, IDCANCEL},                    // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},        // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},             // MB_YESNOCANCEL
        {IDYES, IDNO},                       // MB_YESNO
        {IDRETRY, IDCANCEL},                 // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
    };
    const unsigned int type = flags & MB_TYPEMASK;
    std::vector<KyMessageBoxButton> out;
    for (int id : ids[type > MB_CANCELTRYCONTINUE ? 0 : type]) out.push_back({id, KyMessageBoxButtonCaption(id)});
    return out;
}

KyMessageBoxIcon KyMessageBoxIconOf(unsigned int flags)
{
    // The field is compared as one number, not as separate bits: 0x30 is a warning, not error plus
    // question.
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return KyMessageBoxIcon::Error;
    case MB_ICONQUESTION: return KyMessageBoxIcon::Question;
    case MB_ICONWARNING: return KyMessageBoxIcon::Warning;
    case MB_ICONINFORMATION: return KyMessageBoxIcon::Information;
    default: return KyMessageBoxIcon::None;
    }
}

std::string KyMessageBoxStandardErrorText(const KyMessageBoxContent& box)
{
    auto shown = [&box](const std::u16string& text) {
        return KyWide::toUtf8(runsAsText(KyMessageBoxTextRuns(text, box.linksActive)));
    };
    std::string out;
    if (!box.caption.empty()) out = KyWide::toUtf8(box.caption) + ": ";
    // A heading that repeats the caption is left out. Caption "Save", heading "Disk full" and text
    // "Retry?" give "Save: Disk full", then "Retry?" on the next line.
    if (!box.mainInstruction.empty() && box.mainInstruction != box.caption) {
        out += shown(box.mainInstruction);
        if (!box.text.empty()) out += '\n' + shown(box.text);
    } else {
        out += shown(box.text);
    }
    out += '\n';
    // Nothing can be expanded here, so the expanded text is always written.
    if (!box.expandedText.empty()) out += shown(box.expandedText) + '\n';
    if (!box.footer.empty()) out += shown(box.footer) + '\n';
    return out;
}

int KyMessageBoxToStandardError(KyMessageBoxContent& box)
{
    std::string text = KyMessageBoxStandardErrorText(box);
    // A question nobody here can answer says which answer the program takes.
    if (box.buttons.size() > 1) {
        std::u16string chosen;
        for (const KyMessageBoxButton& button : box.buttons)
            if (button.id == box.defaultButton) chosen = button.caption;
        // Drops the access-key mark, so "&Yes" is reported as "Yes". When no button matches the
        // default, chosen is empty and the sentence is omitted.
        chosen.erase(std::remove(chosen.begin(), chosen.end(), u'&'), chosen.end());
        if (!chosen.empty()) text += "Nobody can answer here: the answer is \"" + KyWide::toUtf8(chosen) + "\".\n";
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return box.defaultButton;
}

int KyMessageBox(void* owner, const char16_t* text, const char16_t* caption, unsigned int flags)
{
    KyMessageBoxContent box;
    box.owner = owner;
    box.text = text ? text : u"";
    box.caption = caption ? caption : u"";
    box.flags = flags;
    box.icon = KyMessageBoxIconOf(flags);
    box.buttons = KyMessageBoxButtons(flags);
    box.defaultButton = KyMessageBoxDefaultAnswer(flags);
    box.topmost = (flags & MB_TOPMOST) != 0;
    // Yes/No and Abort/Retry/Ignore have no cancel button, so escapeButton stays 0 for them. Types
    // out of range must be treated as OK here too, to agree with KyMessageBoxButtons.
    const unsigned int type = flags & MB_TYPEMASK;
    if (type == MB_OK || type > MB_CANCELTRYCONTINUE)
        box.escapeButton = IDOK;
    else if (type != MB_YESNO && type != MB_ABORTRETRYIGNORE)
        box.escapeButton = IDCANCEL;
    return KyMessageBoxShow(box);
}

int KyMessageBoxShow(KyMessageBoxContent& box)
{
    KyMessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        // The copy keeps the handler callable even if another thread replaces the current one
        // meanwhile.
        handler = currentHandler;
    }
    // Called outside the lock: a back end may show a further box.
    if (handler) return handler(box);
    return KyMessageBoxToStandardError(box);
}

KyMessageBoxHandler KyMessageBoxSetHandler(KyMessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex);
    KyMessageBoxHandler previous = std::move(currentHandler);
    currentHandler = std::move(handler);
    return previous;
}

KyMessageBoxRecorder::KyMessageBoxRecorder()
{
    // The handler holds this object's address, so the recorder must stay where it was built.
    previous = KyMessageBoxSetHandler([this](KyMessageBoxContent& box) { return record(box); });
}

KyMessageBoxRecorder::~KyMessageBoxRecorder()
{
    KyMessageBoxSetHandler(previous);
}

void KyMessageBoxRecorder::script(const Answer& next)
{
    std::lock_guard<std::mutex> hold(lock);
    answers.push_back(next);
}

size_t KyMessageBoxRecorder::count()
{
    std::lock_guard<std::mutex> hold(lock);
    return boxes.size();
}

int KyMessageBoxRecorder::record(KyMessageBoxContent& box)
{
    // Used when no answer is scripted: the default button, with check box and input left alone.
    Answer next{box.defaultButton, std::nullopt, std::nullopt};
    {
        std::lock_guard<std::mutex> hold(lock);
        // Copied before the answer is applied, so the record keeps the check box and input as the
        // caller set them.
        boxes.push_back(box);
        if (!answers.empty()) {
            next = answers.front();
            answers.pop_front();
        }
    }
    // Called without the lock, so the callback may use count() or script(). This box's answer is
    // already taken, so one scripted here serves a later box.
    if (shown) shown(box);
    // A scripted check state is ignored when the box has no check box, and onVerify runs even if
    // the state does not change.
    if (next.checked && !box.verificationText.empty()) {
        box.verificationChecked = *next.checked;
        if (box.onVerify) box.onVerify(*next.checked);
    }
    if (next.input && box.inputKind != 6) box.inputText = *next.input;
    return next.button;
}
