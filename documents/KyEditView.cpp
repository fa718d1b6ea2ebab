// The edit view: documents, editor commands with their hooks, offsets and highlights.
#include "KyEditView.h"

#include <utility>
#include <QKeyEvent>
#include <QMouseEvent>

#include "KyQsci.h"
#include "KyEditAccessible.h"

#include <algorithm>
#include <bit>

#include "KyEditDocument.h"
#include "KyEditMarkers.h"
#include "KyEditViewSettings.h"
#include "KySchemeSet.h"
#include "KyWide.h"
#include "prgconfigclass.h"

namespace {

// The current-line band, see-through: drawn solid it would take the place of a message line's or
// the focus line's colour and leave their white text on a light band. (The control sets an opaque
// colour's band solid again.)
void setCaretLineBand(QsciScintilla& view, QColor color)
{
    // Opaque, so that the control draws it behind the text: a translucent band is laid over the
    // text and fades it.
    color.setAlpha(255);
    view.setCaretLineBackgroundColor(color);
    view.SendScintilla(QsciScintillaBase::SCI_SETCARETLINEBACKALPHA,
                       static_cast<unsigned long>(QsciScintillaBase::SC_ALPHA_NOALPHA));
}

// While word wrap is on, the control lays out every line at once when it is handed a document or
// its styles change (seconds for a large page); wrapping switched on again afterwards wraps only
// the lines it paints.
class WrapPause {
public:
    explicit WrapPause(QsciScintillaBase& view) : view(view), wrap(view.SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE))
    {
        if (wrap != QsciScintillaBase::SC_WRAP_NONE)
            view.SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, static_cast<unsigned long>(QsciScintillaBase::SC_WRAP_NONE));
    }
    ~WrapPause()
    {
        if (wrap != QsciScintillaBase::SC_WRAP_NONE)
            view.SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, static_cast<unsigned long>(wrap));
    }
    WrapPause(const WrapPause&) = delete;
    WrapPause& operator=(const WrapPause&) = delete;

private:
    QsciScintillaBase& view;
    const long wrap;
};

}  // namespace

KyEditView::KyEditView(QWidget* parent) : QsciScintilla(parent)
{
    KyInstallEditAccessibility();
    setUtf8(true);
    setAutoIndent(false);   // sedNewLine indents; the control's own would indent twice
    SendScintilla(SCI_SETBACKSPACEUNINDENTS, 1);
    // No view shows annotations; while they are on (the control's default) a wrapping control lays
    // out every line of a text it is handed, and again at each change of styles, to count the rows.
    SendScintilla(SCI_ANNOTATIONSETVISIBLE, static_cast<unsigned long>(ANNOTATION_HIDDEN));
    SendScintilla(SCI_SETPOSITIONCACHE, PositionCacheRunsFew);
    SendScintilla(SCI_INDICSETSTYLE, HighlightIndicator, INDIC_STRAIGHTBOX);
    SendScintilla(SCI_INDICSETFORE, HighlightIndicator, QColor(0x00, 0xFF, 0x00));
    SendScintilla(SCI_INDICSETALPHA, HighlightIndicator, 120);
    SendScintilla(SCI_INDICSETSTYLE, KyEditMarkers::HighlightTextIndicator, INDIC_TEXTFORE);
    SendScintilla(SCI_INDICSETFORE, KyEditMarkers::HighlightTextIndicator, QColor(Qt::black));
    // Bookmarks show their digit in the bookmark bar.
    SendScintilla(SCI_SETMARGINMASKN, KyEditMarkers::BookmarkMargin, KyEditMarkers::BookmarkMarginMask);
    for (int number = 0; number < KyEditMarkers::BookmarkCount; ++number)
        SendScintilla(SCI_MARKERDEFINE, KyEditMarkers::BookmarkMarker(number), SC_MARK_CHARACTER + '0' + number);
    // Message marks are invisible; line styles and the flash paint the line's background and text
    // (the flash only in the view that flashes, see setFlashColor).
    SendScintilla(SCI_MARKERDEFINE, KyEditDocument::MessageMarker, SC_MARK_EMPTY);
    setLineStylesShown(true);
    setFlashColor(-1);
    // As in the document's hidden control: nothing listens for marker and indicator changes, and
    // every view of a validated document would signal each of its tens of thousands of marks.
    SendScintilla(SCI_SETMODEVENTMASK,
                  SC_MODEVENTMASKALL & ~static_cast<unsigned long>(SC_MOD_CHANGEMARKER | SC_MOD_CHANGEINDICATOR));
    connect(this, &QsciScintillaBase::SCN_MODIFIED,
            [this](int position, int type, const char*, int length, int linesAdded, int, int, int, int, int) {
                if (type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) beforeChange(position);
                if (type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))
                    keepLongLineStyled(position, type & SC_MOD_INSERTTEXT ? length : 0, linesAdded);
                // A large paste into a small text.
                if ((type & SC_MOD_INSERTTEXT) && length >= PositionCacheFromBytes / 2) fitPositionCache();
            });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, [this](int) { KyReportEditCursor(this); });
    connect(this, &QsciScintillaBase::SCN_CHARADDED, [this](int ch) {
        if (charFromCommand || !afterCommand) return;
        // Typed: heard once the document and the views have heard of the edit.
        if (typing) {
            typedChar = static_cast<char16_t>(ch);
            return;
        }
        afterCommand(*this, sedChar, static_cast<char16_t>(ch));
    });
}

KyEditView::~KyEditView()
{
    if (shown) shown->detachView(this);
    QsciLexer* old = lexer();
    setLexer(nullptr);
    delete old;
}

void KyEditView::showDocument(KyEditDocument* document)
{
    if (shown == document) return;
    if (shown) shown->detachView(this);
    shown = document;
    showText(document);
    applyWrap();
}

void KyEditView::showText(KyEditDocument* document)
{
    const WrapPause pause(*this);
    if (document) {
        setDocument(document->document());
        document->attachView(this);
    } else {
        setDocument(QsciDocument());
    }
    setUtf8(true);
    // New lines follow the line ends the text already has; a text without any (a new document)
    // takes the ones the options choose.
    size_t size = 0;
    const char* bytes = document ? document->utf8(size) : "";
    const std::string_view all(bytes, size);
    const size_t eol = all.find_first_of("\r\n");
    if (eol != std::string_view::npos && all[eol] == '\r')
        setEolMode(eol + 1 < size && all[eol + 1] == '\n' ? EolWindows : EolMac);
    else if (eol != std::string_view::npos)
        setEolMode(EolUnix);
    else
        setEolMode(defaultEolMode());
    applySchemes();
}

QsciScintilla::EolMode KyEditView::defaultEolMode()
{
    const int32_t chosen = KyEditSettings::saveLineEnds();
    if (chosen == prgconfigclass::SaveLineEndsWindows) return EolWindows;
    return chosen == prgconfigclass::SaveLineEndsMac ? EolMac : EolUnix;
}

QColor KyEditView::toQColor(int32_t color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// ---- the parse limit on the highlighter ----

namespace {

// Where the line after the position's line starts (the text's end on the last line).
long nextLineStart(const QsciScintillaBase& view, long position)
{
    using Sci = QsciScintillaBase;
    const long line = view.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    if (line + 1 >= view.SendScintilla(Sci::SCI_GETLINECOUNT)) return view.SendScintilla(Sci::SCI_GETLENGTH);
    return view.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
}

}  // namespace

void KyEditView::beforeChange(long position)
{
    lineWasStyled = shown && SendScintilla(SCI_GETLEXER) > SCLEX_NULL && SendScintilla(SCI_GETENDSTYLED) >= nextLineStart(*this, position);
}

void KyEditView::keepLongLineStyled(long position, long length, long linesAdded)
{
    const bool wasStyled = lineWasStyled;
    lineWasStyled = false;
    if (!wasStyled || linesAdded != 0 || !shown) return;
    // Another view of the text may have done it already.
    const long next = nextLineStart(*this, position);
    if (SendScintilla(SCI_GETENDSTYLED) >= next) return;
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long limit = shown->maxLineLengthToParse;
    if (next - start <= limit) return;
    // Characters, from the text's index of line starts in UTF-16 (no walk along the line).
    const auto unitsFrom = [this](long n) {
        return SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(n), SC_LINECHARACTERINDEX_UTF16);
    };
    if (unitsFrom(line + 1) - unitsFrom(line) <= limit) return;
    if (length > 0) {
        const long beside = position > start ? position - 1 : std::min(position + length, next - 1);
        const long style = SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(std::max(beside, start)));
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(position), 0L);
        SendScintilla(SCI_SETSTYLING, static_cast<unsigned long>(length), style);
    }
    // Marks the line styled up to its end without changing its styles; the next line is the
    // highlighter's again.
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(next), 0L);
}

void KyEditView::setFlashColor(int32_t color, int32_t textColor)
{
    // Defining a marker or an indicator has the control measure its fonts and text anew at its next
    // paint, even when nothing changed: every jump flashes, mostly in the same colours.
    if (color < 0) textColor = -1;
    if (color == flashDefined[0] && textColor == flashDefined[1]) return;
    flashDefined[0] = color;
    flashDefined[1] = textColor;
    if (color < 0) {
        SendScintilla(SCI_MARKERDEFINE, KyEditDocument::FlashMarker, SC_MARK_EMPTY);
        SendScintilla(SCI_INDICSETSTYLE, KyEditDocument::FlashIndicator, INDIC_HIDDEN);
        return;
    }
    SendScintilla(SCI_MARKERDEFINE, KyEditDocument::FlashMarker, SC_MARK_BACKGROUND);
    SendScintilla(SCI_MARKERSETBACK, KyEditDocument::FlashMarker, toQColor(color));
    SendScintilla(SCI_INDICSETSTYLE, KyEditDocument::FlashIndicator, INDIC_TEXTFORE);
    SendScintilla(SCI_INDICSETFORE, KyEditDocument::FlashIndicator, toQColor(textColor));
}

int32_t KyEditView::lineStyleColor(int style, bool text, bool darkStyle)
{
    // Maroon with white text, yellow (a darker one under a dark style) with black text, navy with
    // white text.
    static const int32_t back[3] = {0x000080, 0x00FFFF, 0x800000};
    static const int32_t fore[3] = {0xFFFFFF, 0x000000, 0xFFFFFF};
    if (style < 1 || style > 3) return -1;
    if (text) return fore[style - 1];
    return style == 2 && darkStyle ? 0x00D7D7 : back[style - 1];
}

void KyEditView::setCaretLineVisible(bool on)
{
    caretLineWanted = on;
    caretLineGivenWay = false;
    QsciScintilla::setCaretLineVisible(on);
}

void KyEditView::paintEvent(QPaintEvent* event)
{
    // The control's opaque band would cover a line's own background (a flash, a line style): on
    // such a line the band gives way.
    if (caretLineWanted) {
        unsigned long ownBackgrounds = 0;
        for (int marker : {int(KyEditDocument::FlashMarker), KyEditDocument::lineStyleMarker(1),
                           KyEditDocument::lineStyleMarker(2), KyEditDocument::lineStyleMarker(3)})
            if (SendScintilla(SCI_MARKERSYMBOLDEFINED, marker) == SC_MARK_BACKGROUND) ownBackgrounds |= 1UL << marker;
        const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
        const bool giveWay = (static_cast<unsigned long>(SendScintilla(SCI_MARKERGET, static_cast<unsigned long>(line)))
                              & ownBackgrounds) != 0;
        if (giveWay != caretLineGivenWay) {
            caretLineGivenWay = giveWay;
            SendScintilla(SCI_SETCARETLINEVISIBLE, static_cast<unsigned long>(!giveWay));
        }
    }
    QsciScintilla::paintEvent(event);
}

bool KyEditView::showsLineStyles() const
{
    return SendScintilla(SCI_MARKERSYMBOLDEFINED, KyEditDocument::lineStyleMarker(1)) == SC_MARK_BACKGROUND;
}

void KyEditView::setLineStylesShown(bool on, bool darkStyle)
{
    for (int style = 1; style <= 3; ++style) {
        const int marker = KyEditDocument::lineStyleMarker(style);
        const int indicator = KyEditDocument::lineStyleIndicator(style);
        SendScintilla(SCI_MARKERDEFINE, marker, on ? SC_MARK_BACKGROUND : SC_MARK_EMPTY);
        SendScintilla(SCI_MARKERSETBACK, marker, toQColor(lineStyleColor(style, false, darkStyle)));
        SendScintilla(SCI_INDICSETSTYLE, indicator, on ? INDIC_TEXTFORE : INDIC_HIDDEN);
        SendScintilla(SCI_INDICSETFORE, indicator, toQColor(lineStyleColor(style, true)));
    }
}

void KyEditView::refreshSchemes()
{
    if (shown && applied.document == shown && applied.schemes == shown->schemes && applied.color == shown->colorScheme()
        && applied.syntax == shown->syntaxScheme() && applied.separators == shown->separators)
        return;
    applySchemes();
}

void KyEditView::applySchemes()
{
    const WrapPause pause(*this);
    applied = {};
    if (shown) applied = {shown, shown->schemes, shown->colorScheme(), shown->syntaxScheme(), shown->separators};
    const KySchemeSet::Scheme* color = nullptr;
    const KySchemeSet::Scheme* syntax = nullptr;
    if (shown && shown->schemes) {
        color = shown->schemes->find(shown->colorScheme(), true);
        syntax = shown->schemes->find(shown->syntaxScheme(), false);
    }
    if (!highlighting) syntax = nullptr;
    QsciLexer* old = lexer();
    QsciLexer* made = syntax ? KySchemeSet::makeLexer(syntax->lexer, this) : nullptr;
    QColor fore = color ? color->fore : QColor(Qt::black);
    QColor back = color ? color->back : QColor(Qt::white);
    if (look.text.isValid()) fore = look.text;
    if (look.background.isValid()) back = look.background;
    if (made) {
        if (look.fontSet) {
            made->setDefaultFont(look.font);
            made->setFont(look.font, -1);
        }
        made->setDefaultPaper(back);
        made->setPaper(back, -1);
        made->setDefaultColor(fore);
        for (const KySchemeSet::StyleColour& style : syntax->styles) {
            if (style.fore.isValid()) made->setColor(style.fore, style.style);
            if (style.back.isValid()) made->setPaper(style.back, style.style);
            if (style.bold >= 0) {
                QFont font = made->font(style.style);
                font.setBold(style.bold != 0);
                made->setFont(font, style.style);
            }
        }
    }
    setLexer(made);
    delete old;
    if (!made) {
        if (look.fontSet) setFont(look.font);
        setPaper(back);
        setColor(fore);
        if (syntax && !syntax->lexer.empty()) {
            // A lexer of the control that has no lexer class: chosen by name, styled by number.
            SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, syntax->lexer.c_str());
            SendScintilla(SCI_SETKEYWORDS, 0UL, syntax->keywords.c_str());
            for (const KySchemeSet::StyleColour& style : syntax->styles) {
                if (style.fore.isValid()) SendScintilla(SCI_STYLESETFORE, style.style, style.fore);
                if (style.back.isValid()) SendScintilla(SCI_STYLESETBACK, style.style, style.back);
                if (style.bold >= 0) SendScintilla(SCI_STYLESETBOLD, style.style, static_cast<long>(style.bold));
            }
            recolor();
        }
    }
    if (color && color->caretLine.isValid()) setCaretLineBand(*this, color->caretLine);
    if (color && color->selection.isValid()) setSelectionBackgroundColor(color->selection);
    applyLook();
    if (shown && !shown->separators.empty()) {
        // Word characters are what the separators leave over among the printable ASCII characters.
        std::string word;
        for (char c = '!'; c <= '~'; ++c)
            if (shown->separators.find(static_cast<char16_t>(c)) == std::u16string::npos) word += c;
        SendScintilla(SCI_SETWORDCHARS, 0UL, word.c_str());
    }
}

void KyEditView::recolor(int start, int end)
{
    if (end != -1) {
        QsciScintilla::recolor(start, end);
        return;
    }
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(start < 0 ? 0 : start), 0L);
    viewport()->update();
}

void KyEditView::setLook(const Look& wanted)
{
    look = wanted;
    applied = {};
    applySchemes();
}

void KyEditView::applyLook()
{
    using namespace KyEditMarkers;
    if (look.lineNumberText.isValid()) setMarginsForegroundColor(look.lineNumberText);
    if (look.gutterBars.isValid()) {
        setMarginsBackgroundColor(look.gutterBars);
        setFoldMarginColors(look.gutterBars, look.gutterBars);
    }
    if (look.bookmarkBar.isValid()) {
        SendScintilla(SCI_SETMARGINTYPEN, BookmarkMargin, SC_MARGIN_COLOUR);
        SendScintilla(SCI_SETMARGINBACKN, BookmarkMargin, look.bookmarkBar);
    }
    if (look.caretLine.isValid()) setCaretLineBand(*this, look.caretLine);
    if (look.searchBack.isValid()) {
        // A highlight colour of the settings is the text's background: solid, under the text.
        SendScintilla(SCI_INDICSETFORE, HighlightIndicator, look.searchBack);
        SendScintilla(SCI_INDICSETALPHA, HighlightIndicator, 255);
        SendScintilla(SCI_INDICSETUNDER, HighlightIndicator, 1);
    }
    if (look.searchText.isValid()) SendScintilla(SCI_INDICSETFORE, HighlightTextIndicator, look.searchText);
    if (look.wrapRuler.isValid()) setEdgeColor(look.wrapRuler);
    if (look.foldLines.isValid())
        for (int marker = SC_MARKNUM_FOLDEREND; marker <= static_cast<int>(SC_MARKNUM_FOLDEROPEN); ++marker)
            SendScintilla(SCI_MARKERSETBACK, marker, look.foldLines);
}

// ---- commands ----

void KyEditView::setWrapMode(WrapMode mode)
{
    wantedWrap = mode;
    applyWrap();
}

void KyEditView::applyWrap()
{
    const bool wraps = isVisible() && viewport()->width() >= NarrowestWrap && SendScintilla(SCI_GETLENGTH) <= LargestWrapped;
    const WrapMode effective = wraps ? wantedWrap : WrapNone;
    if (SendScintilla(SCI_GETWRAPMODE) != static_cast<long>(effective)) QsciScintilla::setWrapMode(effective);
    // The control's own choice for a wrapping view keeps the layout of every line: for a large page
    // hundreds of megabytes, built while the whole text is wrapped after the open.
    if (SendScintilla(SCI_GETLAYOUTCACHE) != static_cast<long>(SC_CACHE_PAGE))
        SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
    fitPositionCache();
}

void KyEditView::fitPositionCache()
{
    // A line is measured again at each key from the widths kept for its short runs: a large page
    // on one line has more distinct runs (ids, numbers) than the default room, and each key then
    // had Qt measure most of them again. Room for about one run in 32 bytes of a large text.
    const auto length = static_cast<unsigned long>(SendScintilla(SCI_GETLENGTH));
    const unsigned long runs = length < static_cast<unsigned long>(PositionCacheFromBytes)
                                   ? PositionCacheRunsFew
                                   : std::clamp(std::bit_ceil(length / 32), PositionCacheRuns, PositionCacheRunsMost);
    if (SendScintilla(SCI_GETPOSITIONCACHE) < static_cast<long>(runs)) SendScintilla(SCI_SETPOSITIONCACHE, runs);
}

void KyEditView::showEvent(QShowEvent* event)
{
    QsciScintilla::showEvent(event);
    applyWrap();
}

void KyEditView::hideEvent(QHideEvent* event)
{
    QsciScintilla::hideEvent(event);
    applyWrap();
}

void KyEditView::resizeEvent(QResizeEvent* event)
{
    QsciScintilla::resizeEvent(event);
    applyWrap();
}

void KyEditView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier);
    EditorCommand command = sedNone;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) command = sedNewLine;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!tabsAsInput && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            // The control's own override keeps Tab in a writable text.
            QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backtab)
            command = sedUnIndent;
        else if (mods == Qt::NoModifier)
            command = sedTab;
        break;
    case Qt::Key_Backspace:
        if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) command = sedBackspaceOrUnindent;
        break;
    default:
        break;
    }
    if (command != sedNone) {
        executeCommand(command);
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        EditorCommand asked = sedChar;
        char16_t arg = typed.at(0).unicode();
        bool allow = true;
        if (beforeCommand) beforeCommand(*this, asked, arg, allow);
        if (!allow) {
            event->accept();
            return;
        }
        if (asked != sedChar || arg != typed.at(0).unicode()) {
            runCommand(asked, arg, {});
            if (afterCommand) afterCommand(*this, asked, arg);
            event->accept();
            return;
        }
        // The control types it; its character-added notification reports sedChar.
    }
    KyEditDocument* typedInto = shown;
    if (typedInto) typedInto->beginKeyEdits();
    typing = true;
    QsciScintilla::keyPressEvent(event);
    typing = false;
    if (typedInto) typedInto->endKeyEdits();
    if (const std::optional<char16_t> ch = std::exchange(typedChar, std::nullopt); ch && afterCommand)
        afterCommand(*this, sedChar, *ch);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (afterCommand) afterCommand(*this, sedMove, 0);
        break;
    default:
        break;
    }
}

void KyEditView::mousePressEvent(QMouseEvent* event)
{
    QsciScintilla::mousePressEvent(event);
    if (afterCommand) afterCommand(*this, sedMove, 0);
}

bool KyEditView::executeCommand(EditorCommand command, char16_t arg, const std::u16string& text)
{
    bool allow = true;
    if (beforeCommand) beforeCommand(*this, command, arg, allow);
    if (!allow) return false;
    // Its edits heard as a typed key's are, before the command is reported.
    KyEditDocument* editedIn = shown;
    if (editedIn) editedIn->beginKeyEdits();
    runCommand(command, arg, text);
    if (editedIn) editedIn->endKeyEdits();
    if (afterCommand) afterCommand(*this, command, arg);
    return true;
}

void KyEditView::runCommand(EditorCommand command, char16_t arg, const std::u16string& text)
{
    charFromCommand = true;
    switch (command) {
    case sedChar: {
        const std::string bytes = KyWide::toUtf8(std::u16string(1, arg));
        SendScintilla(SCI_REPLACESEL, 0UL, bytes.c_str());
        break;
    }
    case sedStr: {
        const std::string bytes = KyWide::toUtf8(text);
        SendScintilla(SCI_REPLACESEL, 0UL, bytes.c_str());
        break;
    }
    case sedNewLine: {
        const long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
        SendScintilla(SCI_BEGINUNDOACTION);
        SendScintilla(SCI_NEWLINE);
        // Measured before the blanks go: a line of blanks only still gives its indent.
        const int indent = autoIndentOn ? lineIndentation(line) : 0;
        if (!keepTrailingBlanks) {
            const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
            const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
            long from = end;
            while (from > start) {
                const long ch = SendScintilla(SCI_GETCHARAT, from - 1);
                if (ch != ' ' && ch != '\t') break;
                --from;
            }
            if (from < end) {
                SendScintilla(SCI_SETTARGETRANGE, from, end);
                SendScintilla(SCI_REPLACETARGET, 0UL, "");
            }
        }
        if (autoIndentOn) {
            if (indent > 0) {
                const long now = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
                SendScintilla(SCI_SETLINEINDENTATION, now, indent);
                SendScintilla(SCI_GOTOPOS, SendScintilla(SCI_GETLINEINDENTPOSITION, now));
            }
        }
        SendScintilla(SCI_ENDUNDOACTION);
        break;
    }
    case sedTab:
    case sedIndent:
        SendScintilla(SCI_TAB);
        break;
    case sedUnIndent:
        SendScintilla(SCI_BACKTAB);
        break;
    case sedBackspace:
        SendScintilla(SCI_DELETEBACKNOTLINE);
        break;
    case sedBackspaceOrUnindent:
        SendScintilla(SCI_DELETEBACK);
        break;
    case sedDelete:
        SendScintilla(SCI_CLEAR);
        break;
    case sedIndentToPrevIndent:
        indentToPrevious();
        break;
    case sedUnIndentToPrevIndent:
        unindentToPrevious();
        break;
    case sedDeleteLine:
        SendScintilla(SCI_LINEDELETE);
        break;
    case sedDeleteToLineEnd:
        SendScintilla(SCI_DELLINERIGHT);
        break;
    case sedDeletePrevWord:
        SendScintilla(SCI_DELWORDLEFT);
        break;
    case sedDeleteWord:
        SendScintilla(SCI_DELWORDRIGHT);
        break;
    case sedUndo:
        undo();
        break;
    case sedRedo:
        redo();
        break;
    case sedCopy:
        copy();
        break;
    case sedCut:
        cut();
        break;
    case sedPaste:
        paste();
        break;
    case sedSelectAll:
        selectAll(true);
        break;
    case sedNone:
    case sedMove:
        break;
    }
    charFromCommand = false;
}

int KyEditView::lineIndentation(long line) const
{
    // The nearest line at or above that is not blank gives the indentation.
    for (long l = line; l >= 0; --l) {
        const long indentPos = SendScintilla(SCI_GETLINEINDENTPOSITION, l);
        if (indentPos < SendScintilla(SCI_GETLINEENDPOSITION, l)) return static_cast<int>(SendScintilla(SCI_GETLINEINDENTATION, l));
    }
    return 0;
}

void KyEditView::indentToPrevious()
{
    const long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
    const int current = static_cast<int>(SendScintilla(SCI_GETLINEINDENTATION, line));
    const int previous = line > 0 ? lineIndentation(line - 1) : 0;
    const int step = indentStep > 0 ? indentStep : 1;
    const int target = previous > current ? previous : current + step;
    SendScintilla(SCI_SETLINEINDENTATION, line, target);
    const long indentPos = SendScintilla(SCI_GETLINEINDENTPOSITION, line);
    if (SendScintilla(SCI_GETCURRENTPOS) < indentPos) SendScintilla(SCI_GOTOPOS, indentPos);
}

void KyEditView::unindentToPrevious()
{
    // The nearest line above that is indented less: the block the line stands in.
    const long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
    const int current = static_cast<int>(SendScintilla(SCI_GETLINEINDENTATION, line));
    int target = 0;
    for (long l = line - 1; l >= 0; --l) {
        const long indentPos = SendScintilla(SCI_GETLINEINDENTPOSITION, l);
        if (indentPos == SendScintilla(SCI_GETLINEENDPOSITION, l)) continue;
        const int indent = static_cast<int>(SendScintilla(SCI_GETLINEINDENTATION, l));
        if (indent < current) {
            target = indent;
            break;
        }
    }
    if (target == current) return;
    SendScintilla(SCI_SETLINEINDENTATION, line, target);
    const long indentPos = SendScintilla(SCI_GETLINEINDENTPOSITION, line);
    if (SendScintilla(SCI_GETCURRENTPOS) < indentPos) SendScintilla(SCI_GOTOPOS, indentPos);
}

// ---- offsets ----

int64_t KyEditView::cursorOffset() const
{
    return shown ? shown->offsetFromPosition(SendScintilla(SCI_GETCURRENTPOS)) : 0;
}

void KyEditView::setCursorOffsetRaw(int64_t offset)
{
    if (!shown) return;
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(shown->positionFromOffset(offset)));
}

bool KyEditView::hasSelection() const
{
    return SendScintilla(SCI_GETSELECTIONSTART) != SendScintilla(SCI_GETSELECTIONEND);
}

void KyEditView::selectionOffsets(int64_t& start, int64_t& end) const
{
    start = end = 0;
    if (!shown) return;
    start = shown->offsetFromPosition(SendScintilla(SCI_GETSELECTIONSTART));
    end = shown->offsetFromPosition(SendScintilla(SCI_GETSELECTIONEND));
}

void KyEditView::setSelectionOffsets(int64_t anchor, int64_t caret)
{
    if (!shown) return;
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(shown->positionFromOffset(anchor)),
                  static_cast<long>(shown->positionFromOffset(caret)));
}

std::u16string KyEditView::selectedText16() const
{
    int64_t start = 0, end = 0;
    selectionOffsets(start, end);
    return shown && end > start ? shown->textRange(start, end) : std::u16string();
}

void KyEditView::addHighlightOffsets(int64_t offset, int64_t length)
{
    if (!shown) return;
    const int64_t a = shown->positionFromOffset(offset);
    const int64_t b = shown->positionFromOffset(offset + length);
    for (int indicator : {HighlightIndicator, KyEditMarkers::HighlightTextIndicator}) {
        SendScintilla(SCI_SETINDICATORCURRENT, indicator);
        SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(a), static_cast<long>(b - a));
    }
}

void KyEditView::clearHighlights()
{
    for (int indicator : {HighlightIndicator, KyEditMarkers::HighlightTextIndicator}) {
        SendScintilla(SCI_SETINDICATORCURRENT, indicator);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
    }
}
