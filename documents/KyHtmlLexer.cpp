#include "KyHtmlLexer.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <string>

#include "KyHtmlKeywords.h"

namespace {

// Punctuation a framework writes around an attribute name: Angular's bindings [x], (x), [(x)], *x
// and references #x, Vue's shorthands @x and :x. The control's lexer leaves what stands before
// the name in its "other" style, except ':' and '#', which it takes into the name.
constexpr std::string_view OpeningMarks = "[(*@";
constexpr std::string_view ClosingMarks = ")]";
constexpr std::string_view LeadingMarks = ":#@";
// Name prefixes of framework directives (lower case): Vue's v-, Alpine's x-, AngularJS's ng- and
// Svelte's directives.
constexpr std::string_view DirectivePrefixes[] = {"v-",  "x-",       "ng-",  "on:",  "bind:", "class:",
                                                  "use:", "style:", "let:", "transition:", "in:", "out:",
                                                  "animate:"};
// The control's styles the second pass reads.
constexpr int OtherInTag = QsciLexerHTML::OtherInTag;
constexpr int AttributeStyles[] = {QsciLexerHTML::Attribute, QsciLexerHTML::UnknownAttribute};
// #ref is drawn as a number by the control's lexer (as a colour value would be).
constexpr int HashStyle = QsciLexerHTML::HTMLNumber;
// Styled text is read in pieces of this many characters.
constexpr long Piece = 1 << 16;
// How far around a changed range a name and its marks are looked for.
constexpr long Margin = 64;

// The control's range of a styled-text request (its headers leave the type out).
struct StyledRange {
    long start;
    long end;
    char* cells;
};

bool isAttributeStyle(int style)
{
    return std::find(std::begin(AttributeStyles), std::end(AttributeStyles), style) != std::end(AttributeStyles);
}

}  // namespace

const char* KyHtmlLexer::keywords(int set) const
{
    // Set 1 is HTML's elements and attributes; the others (scripts, SGML) stay the control's.
    return set == 1 ? KyHtmlKeywords::list() : QsciLexerHTML::keywords(set);
}

QString KyHtmlLexer::description(int style) const
{
    return style == FrameworkAttribute ? QStringLiteral("Framework attribute") : QsciLexerHTML::description(style);
}

QColor KyHtmlLexer::defaultColor(int style) const
{
    return style == FrameworkAttribute ? QColor(0xB0, 0x5A, 0x00) : QsciLexerHTML::defaultColor(style);
}

bool KyHtmlLexer::isFrameworkAttribute(std::string_view written)
{
    if (written.empty()) return false;
    if (OpeningMarks.find(written.front()) != std::string_view::npos
        || LeadingMarks.find(written.front()) != std::string_view::npos)
        return true;
    std::string lower(written);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view prefix : DirectivePrefixes)
        if (lower.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

void KyHtmlLexer::setEditor(QsciScintilla* editor)
{
    if (watchedEditor) {
        disconnect(watchedEditor, nullptr, this, nullptr);
        watchedEditor->viewport()->removeEventFilter(this);
    }
    QsciLexerHTML::setEditor(editor);
    watchedEditor = editor;
    pending.clear();
    if (!editor) return;
    connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                styleChanged(position, type, length);
            });
    editor->viewport()->installEventFilter(this);
}

bool KyHtmlLexer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watchedEditor && watched == watchedEditor->viewport())
        restyleBeforePaint();
    return QsciLexerHTML::eventFilter(watched, event);
}

void KyHtmlLexer::styleChanged(int position, int modificationType, int length)
{
    if (restyling || !(modificationType & QsciScintillaBase::SC_MOD_CHANGESTYLE) || length <= 0) return;
    if (!pending.empty() && pending.back().second >= position)
        pending.back().second = std::max<long>(pending.back().second, position + length);
    else
        pending.emplace_back(position, position + length);
    if (!queued) {
        queued = true;
        QTimer::singleShot(0, this, [this] {
            queued = false;
            restylePending();
        });
    }
}

void KyHtmlLexer::restyleBeforePaint()
{
    QsciScintilla* editor = watchedEditor;
    const long lines = editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    const long firstShown = editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long shown = editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    const long lastLine = std::min(
        lines - 1, editor->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, firstShown + shown + 1));
    const long end = editor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, lastLine);
    const long styled = editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    if (styled < end) editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, styled, end);
    restylePending();
}

void KyHtmlLexer::restylePending()
{
    if (!watchedEditor || pending.empty()) return;
    std::vector<std::pair<long, long>> ranges;
    ranges.swap(pending);
    for (const auto& [start, end] : ranges) restyleRange(start, end);
}

void KyHtmlLexer::restyleRange(long start, long end)
{
    QsciScintilla* editor = watchedEditor;
    const long styledEnd = editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    start = std::max(0L, start - Margin);
    end = std::min(styledEnd, end + Margin);
    if (start >= end) return;
    restyling = true;
    std::vector<char> cells;
    for (long from = start; from < end; from += Piece) {
        // The piece with room on both sides for the marks and a name that runs over its ends.
        const long to = std::min(end, from + Piece);
        const long readFrom = std::max(0L, from - Margin);
        const long readTo = std::min(styledEnd, to + Margin);
        cells.assign(2 * (readTo - readFrom) + 2, 0);
        StyledRange range{readFrom, readTo, cells.data()};
        editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, 0UL, &range);
        const auto charAt = [&](long at) { return cells[2 * (at - readFrom)]; };
        const auto styleAt = [&](long at) {
            return static_cast<int>(static_cast<unsigned char>(cells[2 * (at - readFrom) + 1]));
        };
        for (long at = from; at < to;) {
            const int style = styleAt(at);
            const bool name = isAttributeStyle(style) || (style == HashStyle && charAt(at) == '#');
            if (!name || (at > readFrom && styleAt(at - 1) == style)) {
                ++at;
                continue;
            }
            long nameEnd = at;
            while (nameEnd < readTo && styleAt(nameEnd) == style) ++nameEnd;
            long first = at;
            while (first > readFrom && at - first < 2 && styleAt(first - 1) == OtherInTag
                   && OpeningMarks.find(charAt(first - 1)) != std::string_view::npos)
                --first;
            long last = nameEnd;
            while (last < readTo && last - nameEnd < 2 && styleAt(last) == OtherInTag
                   && ClosingMarks.find(charAt(last)) != std::string_view::npos)
                ++last;
            std::string written;
            for (long i = first; i < nameEnd; ++i) written += charAt(i);
            if (isFrameworkAttribute(written)) {
                editor->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, first, 0xFF);
                editor->SendScintilla(QsciScintillaBase::SCI_SETSTYLING, last - first, FrameworkAttribute);
            }
            at = nameEnd;
        }
    }
    // Styling moved the control's styled end: it goes back where the control's lexer left it.
    editor->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, styledEnd, 0xFF);
    restyling = false;
}
