// The dynamic help: its timer, the scan of the caret line, the menu-bar item and its click.
#include "KyErrorNumbers.h"
#include "KyStatusBar.h"
#include "QXEBinding.h"
#include "StrStore.h"
#include "KyHelpSettings.h"
#include "interfaceclass.h"

#include "KyEditView.h"
#include "KyWindowHelpers.h"

#include "KyDynamicHelpWatch.h"
#include "KyDynamicHelpScan.h"
#include "KyFormCommands.h"
#include "KyHelpFeature.h"

#include "KyQsci.h"
#include "KyWide.h"

#include <QAction>
#include <QMainWindow>

#include <algorithm>

namespace {


// Keeps the menu-bar help item in step with the caret. At each timeout the text around the caret
// goes to KyDynamicHelpScan, and a match is stored as dynamicHelpWord and dynamicHelpKind, which
// updateDynamicHelpStuff() displays and DynamicHelpClick() opens. A scan without a match leaves
// the last word in place, so the item may name something the caret has since left.
// CreateDynamicHelpTimer() has to run after the setting changes, because it starts or stops the
// timer and drops the stored word.
bool settingOn()
{
    const interfaceclass* settings = KyHelpSettings::interfaceRecord();
    return settings && (settings->flags5 & interfaceclass::Flags5DynamicHelp);
}

// The caret's line as text, or on a line longer than the parse limit only that many characters
// each side of the caret: the scan reads the word at the caret and the markup just before it.
std::u16string caretLineWindow(KyEditView& pane, long caret, long line, int64_t& column)
{
    using Sci = QsciScintillaBase;
    const interfaceclass* settings = KyHelpSettings::interfaceRecord();
    const long limit = settings ? static_cast<long>(settings->maxLineLengthToParse) : 2000L;
    long from = pane.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    long to = pane.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    // Byte counts bound the characters from above; the window then starts and ends on characters.
    if (caret - from > 4 * limit) from = pane.SendScintilla(Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(caret), -limit);
    // A UTF-8 character takes at most 4 bytes, so more than 4 * limit bytes must hold more than
    // limit characters and the relative move stays within the line. With a limit of 2000, a side
    // of 8000 bytes is taken whole and one of 8001 is cut to 2000 characters.
    if (to - caret > 4 * limit) to = pane.SendScintilla(Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(caret), limit);
    // The pointer leads into Scintilla's own buffer and is good only until the control is used
    // again, so the bytes are converted at once and bounded by their length, not by a terminator.
    const auto* bytes = reinterpret_cast<const char*>(
        pane.SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), std::max(0L, to - from)));
    if (!bytes || to <= from) return {};
    const std::string_view all(bytes, static_cast<size_t>(to - from));
    // Converting the two sides separately yields the caret's column in UTF-16 units, which the
    // scan needs: after a single "é" the caret is 2 bytes into the line, but the column is 1.
    std::u16string out = KyWide::fromUtf8(all.substr(0, static_cast<size_t>(caret - from)));
    column = static_cast<int64_t>(out.size());
    out += KyWide::fromUtf8(all.substr(static_cast<size_t>(caret - from)));
    return out;
}

// A std::u16string must not be built from a null pointer, so null becomes the empty string, which
// the callers treat as no description.
std::u16string text(const char16_t* value)
{
    return value ? std::u16string(value) : std::u16string();
}

}  // namespace

void KyDynamicHelpWatch::registerCommands(KyFormCommands& commands)
{
    // Both handlers capture this, so the object must live for as long as the commands can be
    // triggered.
    commands.handle(u"DynamicHelpClick", [this](QAction*) { DynamicHelpClick(); });
    commands.handle(u"ViewMenusDynamicHelpClick", [this](QAction*) { ViewMenusDynamicHelpClick(); });
}

// Answers the scan's queries. Without a valid configuration it knows nothing, and just the words
// that the scan compares itself, such as "role" and "!DOCTYPE", can still match.
bool KyDynamicHelpWatch::engineKnows(int32_t query, const std::u16string& word)
{
    if (!QXEIsBound()) return false;
    const int64_t configuration = KyHelpSettings::editorConfiguration();
    // A failed call answers a negative number, which knows nothing.
    return configuration >= 0 && QXEGetInteger4EZW(configuration, query, word.c_str()) > 0;
}

void KyDynamicHelpWatch::updateDynamicHelpVisibility()
{
    if (QAction* item = context.parts.actions.find(u"DynamicHelpItem")) item->setVisible(settingOn());
}

void KyDynamicHelpWatch::CreateDynamicHelpTimer()
{
    updateDynamicHelpVisibility();
    if (settingOn()) {
        // Created and connected once, then reused: connecting again each time the setting is
        // turned on would run the handler several times per timeout. The main window is the
        // connection's context, so the connection ends with it.
        if (!dynamicHelpTimer) {
            dynamicHelpTimer = std::make_unique<QTimer>();
            dynamicHelpTimer->setInterval(TimerIntervalMs);
            QObject::connect(dynamicHelpTimer.get(), &QTimer::timeout, &context.frame.mainWindow(),
                             [this] { DynamicHelpTimerTimer(); });
        }
        dynamicHelpTimer->start();
        return;
    }
    // With the word gone, a click explains that help is off and does not open a stale page. The
    // caption is left to updateDynamicHelpStuff(), which the caller runs afterwards.
    dynamicHelpWord.clear();
    dynamicHelpKind = KyDynamicHelpScan::KindNone;
    if (dynamicHelpTimer) dynamicHelpTimer->stop();
}

void KyDynamicHelpWatch::DynamicHelpTimerTimer()
{
    if (context.frame.shuttingDown() || !KyHelpSettings::engineLoaded() || !QXEIsBound()) return;
    const int64_t suspended = context.parts.suspendCounters.dynamicHelpSuspend();
    // Any count other than 0 pauses help. A negative one is reported as an internal error and then
    // handled as a pause too; clearing the word is what lets the caption change to "(Help
    // Paused)".
    if (suspended != 0) {
        if (suspended < 0)
            context.frame.setStatusBarText((u"[INTERNAL ERROR]: " + KyErr::text(KyErr::DynamicHelpSuspendNegative)).c_str(),
                                           KyStatusBar::Red);
        dynamicHelpWord.clear();
        dynamicHelpKind = KyDynamicHelpScan::KindNone;
        updateDynamicHelpStuff();
        return;
    }
    KyEditView* pane = context.parts.activeEdit;
    if (!pane) return;
    if (!pane->editDocument()) return;
    // Positions, not the control's (line, index): its index counts the characters from the line's
    // start one message at a time, and a minified page is one line of megabytes.
    const long caret = pane->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long line = pane->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    // An unmoved caret costs two messages per timeout and no line fetch. The position is stored
    // before the scan, so a place without a match is not scanned again either.
    if (caret == dynamicHelpCaret[0] && line == dynamicHelpCaret[1]) return;
    dynamicHelpCaret[0] = caret;
    dynamicHelpCaret[1] = line;
    int64_t column = 0;
    dynamicHelpLine = caretLineWindow(*pane, caret, line, column);
    if (dynamicHelpLine.empty()) return;
    KyDynamicHelpScan::Found found;
    if (!KyDynamicHelpScan(&KyDynamicHelpWatch::engineKnows).scan(dynamicHelpLine, column, found)) return;
    dynamicHelpWord = found.word;
    dynamicHelpKind = found.kind;
    updateDynamicHelpStuff();
}

void KyDynamicHelpWatch::updateDynamicHelpStuff()
{
    QAction* item = context.parts.actions.find(u"DynamicHelpItem");
    if (!item) return;
    // The empty word stands for both paused and nothing found yet; the suspend counter tells the
    // two apart.
    if (dynamicHelpWord.empty()) {
        item->setText(context.parts.suspendCounters.dynamicHelpSuspend() != 0 ? QStringLiteral("(Help Paused)")
                                                                              : QStringLiteral("Dynamic Help"));
        return;
    }
    const bool known = dynamicHelpKind == KyDynamicHelpScan::KindCssProperty
                       || dynamicHelpKind == KyDynamicHelpScan::KindElement
                       || dynamicHelpKind == KyDynamicHelpScan::KindBeforeColon
                       || dynamicHelpKind == KyDynamicHelpScan::KindFunction || dynamicHelpKind == KyDynamicHelpScan::KindAria;
    if (!known) {
        item->setText(QStringLiteral("Dynamic Help"));
        return;
    }
    if (QXEIsBound()) {
        // ARIA words share the element query and before-colon words the function query. Functions
        // are handled separately below because their description is shown without the word in
        // front of it.
        std::u16string description;
        if (dynamicHelpKind == KyDynamicHelpScan::KindCssProperty)
            description = text(QXEGetString5W(QXECssPropertyDescription, dynamicHelpWord.c_str()));
        else if (dynamicHelpKind == KyDynamicHelpScan::KindElement || dynamicHelpKind == KyDynamicHelpScan::KindAria)
            description = text(QXEGetString5W(QXEElementDescription, dynamicHelpWord.c_str()));
        else if (dynamicHelpKind == KyDynamicHelpScan::KindBeforeColon)
            description = text(QXEGetString5W(QXECssFunctionDescription, dynamicHelpWord.c_str()));
        if (dynamicHelpKind == KyDynamicHelpScan::KindFunction) {
            const std::u16string function = text(QXEGetString5W(QXECssFunctionDescription, dynamicHelpWord.c_str()));
            // The joined string is a temporary that lasts until the call returns; storing its
            // c_str() in a variable first would leave a dangling pointer.
            context.frame.setStatusBarText(function.empty() ? (dynamicHelpWord + u"()").c_str() : function.c_str(),
                                           KyStatusBar::Plain);
        } else {
            // A word without a description (!DOCTYPE) replaces the last word's description too.
            context.frame.setStatusBarText(
                description.empty() ? dynamicHelpWord.c_str() : (dynamicHelpWord + u": " + description).c_str(),
                KyStatusBar::Plain);
        }
    }
    // The function "rgb" ends up as "rgb() (F1)"; the stored word stays bare because the link
    // lookup uses it without the parentheses.
    QString caption = QString::fromStdU16String(dynamicHelpWord);
    if (dynamicHelpKind == KyDynamicHelpScan::KindFunction) caption += QStringLiteral("()");
    // A caption's '&' would mark an access key.
    caption.replace(u'&', QStringLiteral("&&"));
    item->setText(caption + QStringLiteral(" (F1)"));
}

void KyDynamicHelpWatch::DynamicHelpClick()
{
    if (context.frame.shuttingDown()) return;
    // The reasons are tried in order: setting off, then paused, then no match. A user with help
    // both off and paused is therefore told about the setting first.
    if (dynamicHelpKind < 0 || dynamicHelpWord.empty()) {
        if (!settingOn())
            context.frame.setStatusBarText(
                u"Dyanmic help is not on. Choose 'View > Menus > Dynamic Help' to turn it on.", KyStatusBar::Blue | KyStatusBar::Beep);
        else if (context.parts.suspendCounters.dynamicHelpSuspend() != 0)
            context.frame.setStatusBarText(u"Dynamic help is currently paused.", KyStatusBar::Blue | KyStatusBar::Beep);
        else
            context.frame.setStatusBarText(u"Move cursor near a recognized tag, ARIA attribute, function, or CSS "
                                           u"property before using dynamic help.",
                                           KyStatusBar::Red | KyStatusBar::Beep);
        return;
    }
    context.frame.setStatusBarText(u"Opening dynamic help web page, please wait...", KyStatusBar::Green);
    StrStore link;
    // The page is opened only if a link could be made, and failure of either step replaces the
    // waiting message; on success that message stays.
    if (!KyStuff::getDynamicHelpLink(link, dynamicHelpKind, dynamicHelpWord.c_str())
        || !KyHelpFeature::openWebPage(QString::fromUtf16(link.c_str())))
        context.frame.setStatusBarText(u"A problem occurred opening the help page.", KyStatusBar::Red);
}

void KyDynamicHelpWatch::ViewMenusDynamicHelpClick()
{
    interfaceclass* settings = KyHelpSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !settings) return;
    // The order matters from here: the flag is flipped first because the check mark and the timer
    // both read it, and the caption comes last because turning help off empties the word it is
    // built from.
    settings->flags5 ^= interfaceclass::Flags5DynamicHelp;
    if (QAction* item = context.parts.actions.find(u"ViewMenusDynamicHelp")) item->setChecked(settingOn());
    CreateDynamicHelpTimer();
    updateDynamicHelpStuff();
}
