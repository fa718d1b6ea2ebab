// The main window's status bar: messages with their hold rule, the state panels and clicks.
#include "GlobalConfigClass.h"
#include "KyClockService.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyResultsViews.h"
#include "KyTaskDialogMBW.h"
#include "QXEBinding.h"
#include "StrStore.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyStatusBar.h"
#include "KyWindowHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <string>

namespace {

// Shows messages, the caret position, the insert mode and the changed state in four labels, and
// turns clicks on two of them into actions. A message passes the hold rule, becomes rich text,
// goes to its label or is kept while paints are held, and is then painted at once or left to the
// event loop. The hold, the pace of painting and the caret refresh compare times of the same
// millisecond clock. The state panels are refreshed by flags and read the active view and document
// through the hooks at the moment of the call.
const int panelWidths[3] = {70, 40, 90};
// The order is the panel number used throughout: 0 location, 1 insert mode, 2 changed state, 3
// messages.
const char* const panelNames[4] = {"StatusBar_Location", "StatusBar_INS", "StatusBar_CHANGED", "StatusBar_MainText"};

int64_t now()
{
    return KyClockService::current().milliseconds();
}

QString toQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The first of red, green and blue that the flags hold, in the style's colours.
const char16_t* colourOf(unsigned int flags)
{
    const bool dark = prg && prg->isDarkStyle();
    if (flags & KyStatusBar::Red) return dark ? u"#FFCCCC" : u"#FF0000";
    if (flags & KyStatusBar::Green) return dark ? u"#80FF80" : u"#008000";
    // Left for Blue, as setMainText asks for a colour only when one of the three colour flags is
    // set.
    return dark ? u"#00BFFF" : u"#000080";
}

std::u16string escaped(const std::u16string& text)
{
    // The text is copied character by character into a new string, so the ampersands written here
    // are not escaped a second time.
    std::u16string out;
    out.reserve(text.size() + 16);
    for (const char16_t c : text) {
        if (c == u'&')
            out += u"&amp;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else
            out += c;
    }
    return out;
}

// Runs of line feeds become one blank.
std::u16string flattened(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (c != u'\n')
            out += c;
        else if (out.empty() || out.back() != u'\n')
            out += c;
    }
    // The line feeds stay until this second pass so that the first one can tell a run of them from
    // blanks already in the text: "A", two line feeds and "B" give "A B", while two blanks stay
    // two.
    for (char16_t& c : out)
        if (c == u'\n') c = u' ';
    return out;
}

void debugEcho(const std::u16string& text, unsigned int flags)
{
    GlobalConfigClass* log = GlobalConfigClass::debugLogger();
    if (!log) return;
    StrStore line(u"TQMVQEForm::setStatusBarText(): ");
    line << text.c_str() << u", flags: " << static_cast<unsigned long long>(flags);
    line.removeNonprintable();
    log->DebugLog(line.c_str());
}

}  // namespace

KyStatusBar::KyStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("HTMLStatusBar"));
    setSizeGripEnabled(false);
    // These texts stand until the first update. As changedTag starts at -1, the first
    // setChangedPanel call writes its panel whatever stands there.
    const char16_t* initial[4] = {u"1: 1", u"INS", u"CHANGED", u"Quillmark"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(panelNames[i]));
        label->setText(QString::fromUtf16(initial[i]));
        if (i < 3) {
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setFixedWidth(KyDPI::scale(parent ? parent : this, panelWidths[i]));
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            addWidget(label);
        } else {
            label->setTextFormat(Qt::RichText);
            label->setTextInteractionFlags(Qt::NoTextInteraction);
            addWidget(label, 1);
        }
        // The filter brings a label's mouse events to eventFilter with the label as the watched
        // object, which is how a click is matched to its panel.
        label->installEventFilter(this);
        panels[i] = label;
    }
}

QLabel* KyStatusBar::panel(int index) const
{
    return index >= 0 && index < 4 ? panels[index] : nullptr;
}

QString KyStatusBar::panelText(int index) const
{
    // While paints are held the label lags behind, so the kept text is the current one.
    if (index == 3 && textHeld) return heldText;
    const QLabel* label = panel(index);
    return label ? label->text() : QString();
}

// ---- the message panel ----

int KyStatusBar::setStatusBarText(const char16_t* text, unsigned int flags)
{
    const std::u16string given = text ? text : u"";
    // Echoed before the hold rule is applied, so a coloured or beeping message that is then held
    // back still reaches the log.
    if (!given.empty() && (flags & (Colours | Beep))) debugEcho(given, flags);

    const int64_t at = now();
    if (statusHeld) {
        // No timer ends a hold: it lapses when the next message arrives. The test is strict, so at
        // exactly 2000 ms the hold still stands and at 2001 ms it is over.
        if (static_cast<double>(at - statusHoldTick) / 1000.0 > static_cast<double>(HoldMs) / 1000.0)
            statusHeld = false;
        else if ((flags & (Green | Blue)) && !(lastStatusFlags & Red))
            statusHeld = false;
    }
    if (!(flags & Red) && statusHeld) {
        // The message is dropped, not queued; only its time is noted.
        statusTextTick = at;
        return 2;
    }
    // Returns before statusHoldTick and lastStatusFlags are written, so clearing the panel starts
    // no hold, even with a colour flag.
    if (flags & Clear) {
        setMainText(std::u16string(), flags);
        repaintNow();
        return 1;
    }
    // An empty or null text without Clear leaves the panel as it is and still answers 1.
    if (given.empty()) return 1;

    std::u16string shown = given;
    if (flags & Markup) {
        StrStore bare(given.c_str());
        bare.removeTags();
        shown.assign(bare.c_str(), bare.getLength());
    }
    // Done after the tags are gone, as line feeds on both sides of a removed tag then form one
    // run.
    if (shown.find(u'\n') != std::u16string::npos) shown = flattened(shown);
    setMainText(shown, flags);
    if (flags & Caption) {
        if (setCaption)
            setCaption(toQString(shown));
        else
            window()->setWindowTitle(toQString(shown));
    }

    // The notice is compared and remembered as given, tags included, not as shown. The call must
    // come before the beep below, because it may take Beep out of flags.
    if (flags & Notification) notify(given, flags);
    if (flags & Colours) {
        // This is the time read on entry, so time spent in a notification box counts toward the
        // hold.
        statusHoldTick = at;
        statusHeld = true;
    }
    repaintNow();
    // With Markup the beep sounds even when the bar is hidden; without it only a visible bar
    // beeps.
    if ((flags & Beep) && ((flags & Markup) || isVisible())) {
        if (beep)
            beep();
        else
            QApplication::beep();
    }
    lastStatusFlags = flags;
    return 1;
}

void KyStatusBar::setMainText(const std::u16string& text, unsigned int flags)
{
    std::u16string html;
    if (flags & Colours) {
        html = u"<b><font color=\"";
        html += colourOf(flags);
        html += u"\">";
        html += escaped(text);
        html += u"</font></b>";
    } else if (text.find_first_of(u"<&") == std::u16string::npos) {
        // Without an opening angle bracket or an ampersand nothing can be read as markup, so the
        // text needs no escaping; a lone closing bracket is harmless.
        html = text;
    } else {
        html = escaped(text);
    }
    if (paintsHeld) {
        // Each message overwrites the one before, so only the latest survives the hold. textHeld
        // is needed beside it because the latest text may be an empty one from Clear.
        heldText = toQString(html);
        textHeld = true;
    } else {
        panels[3]->setText(toQString(html));
    }
    statusTextTick = now();
}

// An update notice is remembered with its day; its box opens once per distinct text, and again
// when the same text comes after 21 days.
void KyStatusBar::notify(const std::u16string& text, unsigned int& flags)
{
    if (!prg || !prg->interfaceRecord) return;
    interfaceclass& settings = *prg->interfaceRecord;
    const int64_t today = prgclass::dayNumber(KyClockService::current().localTime());
    const auto lastDiffers = [&] {
        return std::u16string(settings.quickUpdateCheckLastMessage.c_str(), settings.quickUpdateCheckLastMessage.getLength())
               != text;
    };
    if (flags & NotificationBox) {
        // Forgetting a text that is 21 days old makes the comparison below see a difference, so
        // the box opens again. For a notice stored on day 100, day 120 stays silent and day 121
        // opens the box.
        if (today - settings.quickUpdateCheckLastMessageDays >= NotificationRepeatDays
            && settings.quickUpdateCheckLastMessage.getLength() > 0) {
            settings.quickUpdateCheckLastMessage.setString(u"");
            settings.quickUpdateCheckLastMessageDays = today;
        }
        if (lastDiffers()) {
            StrStore instruction(text.c_str());
            if (flags & Markup) instruction.removeTags();
            if (flags & Beep) {
                if (beep)
                    beep();
                else
                    QApplication::beep();
                // The flags are the caller's own: with Beep left in, setStatusBarText would beep a
                // second time.
                flags &= ~Beep;
            }
            KyTaskDialogMBW(window(), u"", u"Quillmark: New Update Notification", MB_ICONINFORMATION | MB_SETFOREGROUND,
                            instruction.c_str());
        }
    }
    // This also runs without NotificationBox, so a notice first seen without a box counts as known
    // later. An unchanged text keeps its first day, and the 21 days run from there.
    if (lastDiffers()) {
        settings.quickUpdateCheckLastMessage.setString(text.c_str());
        settings.quickUpdateCheckLastMessageDays = today;
    }
}

bool KyStatusBar::holdPaints(bool hold)
{
    // The former state is answered so that a nested hold can put back the outer one instead of
    // ending it.
    const bool was = paintsHeld;
    paintsHeld = hold;
    if (!hold) flushHeldText();
    return was;
}

void KyStatusBar::flushHeldText()
{
    if (!textHeld) return;
    textHeld = false;
    panels[3]->setText(heldText);
    heldText.clear();
}

void KyStatusBar::repaintNow()
{
    // Messages must show during long operations that do not return to the event loop; a paint at
    // once also paints every other changed widget of the window (the tab rows), so they are paced.
    if (!isVisible()) return;
    // The first message paints at once because paintedAt is -1. After a paint at 1000 ms, messages
    // up to 1099 ms wait for the event loop and one at 1100 ms paints at once.
    if (paintLater || paintsHeld || (paintedAt >= 0 && now() - paintedAt < PaintEveryMs)) {
        update();
        return;
    }
    repaint();
    // The clock is read again after painting, so a slow paint does not use up the pause that
    // follows it.
    paintedAt = now();
}

void KyStatusBar::updateStatusBarText()
{
    if (!prg || prg->runtime.exiting || QCoreApplication::closingDown()) return;
    fileinfoclass* document = activeDocument ? activeDocument() : nullptr;
    if (!document) return;
    // Set for every way out of this method, so a message that the linksSummary hook sends to the
    // bar also waits for the event loop.
    const QScopedValueRollback<bool> later(paintLater, true);
    if (const KyResultsViews* views = KyGetResultsViews()) {
        if (views->activeSheet() == KyResultsViews::LinksSheet) {
            if (linksSummary) linksSummary(document);
            return;
        }
    }
    if (document->results < 0 || !QXEIsBound()) {
        // The clear obeys the hold rule too: a coloured message still within its hold stays on the
        // panel.
        setStatusBarText(nullptr, Clear);
        return;
    }
    const struct {
        int32_t id;
        const char* word;
    } counts[] = {{QXEResultIntErrors, "error"},
                  {QXEResultIntWarnings, "warning"},
                  {QXEResultIntTypeMessages, "message"},
                  {QXEResultIntComments, "comment"}};
    std::string line;
    for (const auto& count : counts) {
        const int64_t n = QXEGetIntegerEZ(document->results, count.id);
        if (!line.empty()) line += ", ";
        line += std::to_string(n) + " " + count.word + (n == 1 ? "" : "s");
    }
    line += ".";
    // The line holds ASCII characters only, so widening them one by one gives correct UTF-16.
    setStatusBarText(std::u16string(line.begin(), line.end()).c_str(), Green);
}

// ---- the state panels ----

void KyStatusBar::updateStatusBar(unsigned int flags, bool unchanged, bool readOnly)
{
    if (!prg || prg->runtime.exiting || QCoreApplication::closingDown() || !prg->runtime.startupComplete) return;
    // The flags are applied in a fixed order, so when several of them set the changed panel the
    // last one tested wins: ShowChanged with EmptyChanged leaves it empty.
    if (flags & ShowChanged) setChangedPanel(ChangedChanged);
    if (flags & ShowUnchanged) setChangedPanel(ChangedUnchanged);
    if (flags & ShowReadOnly) setChangedPanel(ChangedReadOnly);
    if (flags & ShowFromArguments)
        setChangedPanel(readOnly ? ChangedReadOnly : (unchanged ? ChangedUnchanged : ChangedChanged));
    if (flags & RefreshInsertMode) {
        const KyEditView* view = activeView ? activeView() : nullptr;
        panels[1]->setText(view && view->overwriteMode() ? QStringLiteral("OVR") : QStringLiteral("INS"));
    }
    if (flags & RefreshCaret) updateCaretLocation();
    if (flags & ChangedFromDocument) {
        const fileinfoclass* document = activeDocument ? activeDocument() : nullptr;
        if (!document)
            setChangedPanel(ChangedNone);
        else if (!document->editDoc)
            setChangedPanel(ChangedUnchanged);
        else if (document->editDoc->isReadOnly())
            setChangedPanel(ChangedReadOnly);
        else
            setChangedPanel(document->editDoc->isModified() ? ChangedChanged : ChangedUnchanged);
    }
    if (flags & EmptyChanged) setChangedPanel(ChangedNone);
}

void KyStatusBar::setChangedPanel(int text)
{
    // Spares the label a rewrite when nothing changed. The tag is true only as long as panel 2 is
    // written nowhere but here.
    if (text == changedTag) return;
    changedTag = text;
    switch (text) {
    case ChangedReadOnly: panels[2]->setText(QStringLiteral("READ ONLY")); break;
    case ChangedChanged: panels[2]->setText(QStringLiteral("CHANGED")); break;
    case ChangedUnchanged: panels[2]->setText(QStringLiteral("UNCHANGED")); break;
    default: panels[2]->clear(); break;
    }
}

void KyStatusBar::updateCaretLocation()
{
    const int64_t at = now();
    // After a refresh at 1000 ms, a request at 1200 ms is only marked as pending and the next one
    // from 1500 ms on goes through.
    if (at - caretUpdateTick < CaretRefreshMs) {
        caretUpdatePending = true;
        return;
    }
    caretUpdateTick = at;
    caretUpdatePending = false;
    KyEditView* view = activeView ? activeView() : nullptr;
    KyEditDocument* document = view ? view->editDocument() : nullptr;
    QString text;
    if (document) {
        const KyEdit::Point caret = KyEdit::getCursorTPoint(view);
        // The caret's point counts from 0, so y 0 and x 4 show as "1: 5".
        text = QStringLiteral("%1: %2").arg(caret.y + 1).arg(caret.x + 1);
        if (caret.y == 0 && document->lineCount() <= 1 && caretOnOnlyLine) caretOnOnlyLine();
    }
    panels[0]->setText(text);
    if (const KyResultsViews* views = KyGetResultsViews()) {
        if (views->activeSheet() == KyResultsViews::LineSheet) {
            // The Line sheet is refreshed together with the caret panel, and so at the same
            // limited pace.
            if (fileinfoclass* active = activeDocument ? activeDocument() : nullptr) active->updateResults(128);
        }
    }
}

void KyStatusBar::catchUpCaretLocation()
{
    // Still subject to the 500 ms limit: a call that comes too soon leaves the request pending for
    // the next one.
    if (caretUpdatePending) updateCaretLocation();
}

// ---- clicks ----

bool KyStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (QLabel* label : panels) {
            if (watched == label) {
                HTMLStatusBarMouseUp(label, static_cast<QMouseEvent*>(event)->button());
                break;
            }
        }
    }
    // The click is not consumed here; the base class decides whether the event goes on to the
    // label.
    return QStatusBar::eventFilter(watched, event);
}

void KyStatusBar::HTMLStatusBarMouseUp(QWidget* panel, Qt::MouseButton button)
{
    if (button != Qt::LeftButton) return;
    if (panel == panels[0]) {
        if (goToLine) goToLine();
    } else if (panel == panels[1]) {
        KyEditView* view = activeView ? activeView() : nullptr;
        if (!view) return;
        view->setOverwriteMode(!view->overwriteMode());
        // The view does not report the change of its mode: the panel follows it here.
        panels[1]->setText(view->overwriteMode() ? QStringLiteral("OVR") : QStringLiteral("INS"));
    }
}
