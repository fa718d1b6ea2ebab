// Setting up edit views and memos by role: colours, font, widths, gutter bars, special characters.
#include "KyEditViewSetup.h"

#include "FlashLineClass.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditMarkers.h"
#include "KyEditSetup.h"
#include "KyEditView.h"
#include "KyEditViewSettings.h"
#include "KyFont.h"
#include "KyWide.h"
#include "KyWindowHelpers.h"
#include "interfaceclass.h"

#include <QPalette>
#include <QPlainTextEdit>

// Turns the stored editor settings into the state of views and memos. A view's colours and font
// travel through its Look, which is copied, changed in part and set again, so a colour pass keeps
// the font and a font pass keeps the colours; a memo gets a palette and a font instead. Colour
// values are resolved by KyEditColor, after a detour through the active style where one applies.
// The set-up by role runs in a fixed order: the role's own settings, then widths, colours and font
// if a configuration is present, then the hook, so what the hook sets stands.
std::function<void(QWidget*, unsigned int)> KyEditRoleApplied;
// Index 0 belongs to EditRoleScratchPad1 and index 1 to EditRoleScratchPad2; a null entry leaves
// the view with the document it has.
KyEditDocument* KyScratchPadEditDoc[2] = {nullptr, nullptr};

namespace {

// The class library's system colours and named colours.
constexpr int32_t clWindow = static_cast<int32_t>(0xFF000005u);
// The high byte 0xFF marks a system colour; index 8 has no case of its own in KyEditColor and so
// ends as the palette's text colour, while index 5 of clWindow becomes its base colour.
constexpr int32_t clWindowText = static_cast<int32_t>(0xFF000008u);
constexpr int32_t clBlack = 0x000000;
constexpr int32_t clLime = 0x00FF00;
constexpr int32_t clGray = 0x808080;
// Blue stands in the high place: red 0xFF, green 0xFB, blue 0xF0.
constexpr int32_t clCream = 0xF0FBFF;
constexpr int32_t BookmarkBarColor = 0x00D8E9EC;
constexpr int32_t GutterBarColor = 0x00F4F4F4;
constexpr int32_t White = 0x00FFFFFF;

// Widths the control takes; others are a broken configuration.
constexpr int MaxWidth = 256;
constexpr int DefaultTabWidth = 4;
// Both defaults must pass validWidth, since KyInitializeEdit falls back on them without testing
// the result.
constexpr int DefaultIndentWidth = 1;
// Line-number bar padding in pixels: left, and right when no fold bar follows.
constexpr int NumberPaddingLeft = 4;
constexpr int NumberPaddingRight = 7;

// A colour as the active style paints it.
QColor styled(int32_t value)
{
    // KyEditColor takes plain and system values alike, so either form of the style's answer
    // resolves.
    return KyEditColor(KyEditSettings::styledColor(value));
}

QFont fontOf(const KyFont& font)
{
    // The length is passed along, so the name need not be measured again.
    QFont out(QString::fromUtf16(font.name.c_str(), static_cast<qsizetype>(font.name.getLength())));
    // Qt refuses point sizes of zero or less; such a font keeps Qt's default size.
    if (font.size > 0) out.setPointSize(font.size);
    out.setBold((font.style & KyFont::Bold) != 0);
    out.setItalic((font.style & KyFont::Italic) != 0);
    out.setUnderline((font.style & KyFont::Underline) != 0);
    out.setStrikeOut((font.style & KyFont::StrikeOut) != 0);
    return out;
}

void applyFont(KyEditView* view, const KyFont& font)
{
    // Starts from the view's present look, because setLook takes a whole Look and a fresh one
    // would drop the colours.
    KyEditView::Look look = view->viewLook();
    look.fontSet = true;
    look.font = fontOf(font);
    view->setLook(look);
}

bool validWidth(int width) { return width >= 1 && width <= MaxWidth; }

// False when the widths are not ones the control takes (nothing is changed then).
bool applyWidths(KyEditView* view, int tab, int indent)
{
    // Both widths are tested before either is set, so a bad indent cannot leave the view with a
    // new tab width and an old indent. The range includes both ends: 1 and 256 pass, 0 and 257 do
    // not.
    if (!validWidth(tab) || !validWidth(indent)) return false;
    view->setTabWidth(tab);
    view->setIndentationWidth(indent);
    // The view's own indent step is a separate field and has to follow the control's indentation
    // width.
    view->indentStep = indent;
    return true;
}

void memoColors(QPlainTextEdit* memo, const QColor& text, const QColor& background, const QColor& selection)
{
    QPalette colours = memo->palette();
    // An invalid colour means "leave this role as it is", which lets callers change one colour
    // without knowing the others.
    if (text.isValid()) colours.setColor(QPalette::Text, text);
    if (background.isValid()) colours.setColor(QPalette::Base, background);
    if (selection.isValid()) colours.setColor(QPalette::Highlight, selection);
    memo->setPalette(colours);
}

void memoFont(QPlainTextEdit* memo, const KyEditViewSettings& settings)
{
    if (settings.present) memo->setFont(fontOf(settings.font));
}

}  // namespace

QColor KyEditColor(int32_t value)
{
    // System values are negative as signed numbers, so the tests work on the unsigned bits.
    // clWindow, -16777211, is 0xFF000005: high byte 0xFF, index 5, hence the palette's base
    // colour. A value of -1 also counts as a system colour; its index 255 is unknown and gives the
    // text colour.
    const uint32_t bits = static_cast<uint32_t>(value);
    const uint32_t high = bits & 0xFF000000u;
    if (high != 0x80000000u && high != 0xFF000000u) return KyEditView::toQColor(value);
    QPalette::ColorRole role = QPalette::Text;   // the default font colour and unknown indexes: text
    switch (bits & 0xFF) {
    case 5: role = QPalette::Base; break;
    case 13: role = QPalette::Highlight; break;
    case 14: role = QPalette::HighlightedText; break;
    case 15: role = QPalette::Button; break;
    case 18: role = QPalette::ButtonText; break;
    default: break;
    }
    return KyGetSystemColor(role);
}

// ---- views ----

void KyInitializeEdit_Colors(KyEditView* view, unsigned int flags)
{
    if (!view) return;
    const KyEditViewSettings config = KyEditSettings::read();
    const int style = config.style;
    KyEditView::Look look = view->viewLook();
    if (style == 0 || (flags & ColorsConfigured)) {
        // Leaves before setLook, so the view keeps its present look. The style branch needs no
        // such test, as it takes no colour from the configuration.
        if (!config.present) return;
        look.text = KyEditColor(config.fontColor);
        look.background = KyEditColor(config.backgroundColor);
        look.lineNumberText = KyEditColor(config.lineNumberColor);
        look.bookmarkBar = KyEditColor(BookmarkBarColor);
        look.gutterBars = KyEditColor(GutterBarColor);
        look.caretLine = KyEditColor(config.selectedLineBgColor);
        look.searchBack = KyEditColor(clBlack);
        look.searchText = KyEditColor(clLime);
        look.wrapRuler = KyEditColor(clGray);
        look.foldLines = KyEditColor(clBlack);
    } else {
        look.background = styled(clWindow);
        look.text = look.lineNumberText = styled(clWindowText);
        look.bookmarkBar = look.gutterBars = look.background;
        // Highlights swap their colours under a style: black on lime here, lime on black in the
        // configured set.
        look.searchBack = KyEditColor(clLime);
        look.searchText = KyEditColor(clBlack);
        look.wrapRuler = KyEditColor(clCream);
        // The slate-grey style has a black current line, the others a dark teal one.
        look.caretLine = KyEditColor(style == 2 ? 0x00000000 : 0x00003030);
        look.foldLines = styled(clWindowText);
    }
    view->setLook(look);
}

void KyInitializeEdit(KyEditView* view, unsigned int role)
{
    if (!view) return;
    // The role is compared whole, not bit by bit: two roles combined, such as 0x41, would match no
    // case and get just the common part below.
    switch (role) {
    case EditRoleStructure:
        // Read-only is the shown document's state in the control: a document the view already
        // shows keeps its owner's choice (its owner fills it).
        if (!view->editDocument()) view->setReadOnly(true);
        view->setFocusPolicy(Qt::StrongFocus);
        view->tabsAsInput = false;
        view->setEnabled(true);
        break;
    case EditRoleScratchPad1:
    case EditRoleScratchPad2: {
        KyEditDocument* pad = KyScratchPadEditDoc[role == EditRoleScratchPad1 ? 0 : 1];
        if (pad) {
            // The document goes in before view->setReadOnly(false) below, because the control's
            // read-only state belongs to the document it shows at that moment.
            KySetEditDocument(view, pad);
            pad->setReadOnly(false);
        }
        view->setWrapMode(QsciScintilla::WrapWord);
        view->setFocusPolicy(Qt::StrongFocus);
        view->tabsAsInput = true;
        view->setReadOnly(false);
        break;
    }
    case EditRoleLog:
        view->highlighting = false;
        // highlighting is a plain field; changing it has no effect on a view already set up until
        // the schemes are applied again.
        view->applySchemes();
        break;
    default:
        break;
    }
    const KyEditViewSettings config = KyEditSettings::read();
    if (config.present) {
        if (!applyWidths(view, config.tabWidth, config.indentWidth)) {
            // A width the control refuses would stay broken in every view: the defaults replace it.
            KyEditSettings::setWidths(DefaultTabWidth, DefaultIndentWidth);
            // config still holds the refused widths, so the defaults are passed by name.
            applyWidths(view, DefaultTabWidth, DefaultIndentWidth);
        }
        // The options preview's role, 0x40, has the same bit as ColorsConfigured; the other roles
        // give 0 here and follow the style.
        KyInitializeEdit_Colors(view, role & ColorsConfigured);
        applyFont(view, config.font);
        view->setAutoCompletionSource(QsciScintilla::AcsNone);
        // Lets Scintilla widen the horizontal scroll range as it meets longer lines.
        view->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    }
    // Runs even when no configuration is present.
    if (KyEditRoleApplied) KyEditRoleApplied(view, role);
}

void KySetLMDEditOption(KyEditView* view, int group)
{
    if (!view) return;
    const KyEditViewSettings settings = KyEditSettings::read();
    // Null without interface settings, and then the gutter and special-character groups change
    // nothing; the tab widths depend on the configuration instead.
    const KyEditViewSettings* ui = settings.hasInterface ? &settings : nullptr;
    if (group == EditOptionAll) {
        for (int each : {EditOptionGutter, EditOptionSpecialChars, EditOptionTabWidths}) KySetLMDEditOption(view, each);
        return;
    }
    using namespace KyEditMarkers;
    if (group == EditOptionGutter && ui) {
        const bool bookmarks = (ui->flags4 & interfaceclass::Flags4BookmarkBar) != 0;
        const bool folds = (ui->flags4 & interfaceclass::Flags4FoldingBar) != 0;
        const bool numbers = (ui->flags40 & interfaceclass::Flags40LineNumbers) != 0;
        view->setMarginWidth(BookmarkMargin, bookmarks ? 16 : 0);
        view->setFolding(folds ? QsciScintilla::BoxedTreeFoldStyle : QsciScintilla::NoFoldStyle, FoldMargin);
        view->setMarginLineNumbers(LineNumberMargin, numbers);
        int width = 0;
        if (numbers) {
            // Room for five digits, measured in the line-number style as it is now. If that
            // style's font changes later, the width is stale until this group is applied again.
            const long digits = view->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER, "99999");
            // With digits 40 pixels wide the bar takes 44 beside a fold bar and 51 without one.
            width = static_cast<int>(digits) + NumberPaddingLeft + (folds ? 0 : NumberPaddingRight);
        }
        view->setMarginWidth(LineNumberMargin, width);
        for (int margin = FirstHiddenMargin; margin < MarginCount; ++margin) view->setMarginWidth(margin, 0);
    } else if (group == EditOptionSpecialChars && ui) {
        const bool shown = (ui->flags2 & interfaceclass::Flags2SpecialSymbols) != 0;
        view->setWhitespaceVisibility(shown ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
        view->setEolVisibility(shown);
        // The wrap mark has its own flag and can show while the other special characters are
        // hidden.
        view->setWrapVisualFlags((ui->flags3 & interfaceclass::Flags3WrapSymbol) ? QsciScintilla::WrapFlagByBorder
                                                                                 : QsciScintilla::WrapFlagNone);
    } else if (group == EditOptionTabWidths) {
        // Refused widths leave the view's present ones in place; the stored defaults are not
        // restored here, unlike in KyInitializeEdit.
        if (settings.present) applyWidths(view, settings.tabWidth, settings.indentWidth);
    }
}

// ---- glyphs ----

KySpecialCharGlyphs KySpecialCharGlyphsFor(const std::u16string& fontName)
{
    // Names must match whole, so "Courier" and "Courier New" get different glyphs whatever the
    // order of the tests.
    auto is = [&fontName](const char16_t* name) { return KyWide::icmp(fontName.c_str(), name) == 0; };
    if (is(u"Courier New") || is(u"Lucida Console")) return {u"#9472", u"#9658", u"#8729"};
    if (is(u"Consolas") || is(u"Segoe UI") || is(u"Verdana")) return {u"#8213", u"#$BB", u"#8729"};
    if (is(u"Courier")) return {u"#$BB", u"#$BB", u"#$B7"};
    return {u"#$BB", u"#$BB", u"#8729"};
}

char16_t KyParseSpecialChar(const char16_t* glyph)
{
    if (!glyph || glyph[0] != u'#') return 0;
    const bool hex = glyph[1] == u'$';
    const char16_t* digits = glyph + (hex ? 2 : 1);
    // "#" and "#$" without digits are not glyphs.
    if (!*digits) return 0;
    uint32_t code = 0;
    for (const char16_t* c = digits; *c; ++c) {
        const int digit = hex ? KyWide::hexValue(*c) : (*c >= u'0' && *c <= u'9' ? *c - u'0' : -1);
        if (digit < 0) return 0;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
        // Tested after every digit, so code is at most 0xFFFF before the next step and cannot
        // overflow 32 bits. "#$BB" gives 11, then 11 * 16 + 11 = 187; "#65536" gives 0.
        if (code > 0xFFFF) return 0;
    }
    return static_cast<char16_t>(code);
}

void updateView2Aux_SpecialChars(KyEditView* view, const std::u16string& fontName)
{
    if (!view) return;
    const KySpecialCharGlyphs glyphs = KySpecialCharGlyphsFor(fontName);
    // The control draws its own tab arrow and space dot: a tail drawn as a line becomes the long
    // arrow, and the bullet a dot larger than the middle dot.
    const char16_t tail = KyParseSpecialChar(glyphs.tabTail);
    // These are the tails "#9472" and "#8213"; "#$BB" is no line and gets the strike-out drawing.
    const bool lineTail = tail == u'\u2500' || tail == u'\u2015';
    view->SendScintilla(QsciScintillaBase::SCI_SETTABDRAWMODE,
                        lineTail ? QsciScintillaBase::SCTD_LONGARROW : QsciScintillaBase::SCTD_STRIKEOUT);
    // Of the glyph sets above, the one for "Courier" has the middle dot and gets size 1; the
    // others use "#8729" and get size 2.
    view->setWhitespaceSize(KyParseSpecialChar(glyphs.space) == u'\u00B7' ? 1 : 2);
    view->setProperty("tabTailGlyph", QString::fromUtf16(glyphs.tabTail));
    view->setProperty("tabHeadGlyph", QString::fromUtf16(glyphs.tabHead));
    view->setProperty("spaceGlyph", QString::fromUtf16(glyphs.space));
}

void updateView2Aux(KyEditView* view, unsigned int flags)
{
    // View2AuxMemoColors alone does nothing to a view.
    if (!view || !(flags & View2AuxFont)) return;
    const KyEditViewSettings config = KyEditSettings::read();
    if (!config.present) return;
    applyFont(view, config.font);
    updateView2Aux_SpecialChars(view, std::u16string(config.font.name.c_str(), config.font.name.getLength()));
    // Flags of 0 mean that under a style the view takes the style's colours, even if it was set up
    // with the configured ones.
    KyInitializeEdit_Colors(view, 0);
}

// ---- memos ----

void KyInitializeEdit(QPlainTextEdit* memo, unsigned int role)
{
    if (!memo) return;
    const KyEditViewSettings config = KyEditSettings::read();
    const bool style = config.style != 0;
    if (config.present) {
        memoColors(memo, QColor(), style ? styled(clWindow) : KyEditColor(config.backgroundColor), QColor());
        memoFont(memo, config);
    }
    switch (role) {
    case MemoRoleReadOnly:
        memo->setReadOnly(true);
        memo->setFocusPolicy(Qt::StrongFocus);
        memo->setTabChangesFocus(true);
        memo->setEnabled(true);
        break;
    case MemoRoleLog:
        // Comes before the settings below, so that these stand over whatever it sets.
        KyEdit::initialize(memo);
        memo->setReadOnly(true);
        memo->setTabChangesFocus(true);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        break;
    default:
        break;
    }
    // Measured after the font is set, since the stop is in pixels: a space 7 pixels wide and a tab
    // width of 4 give 28.
    if (config.present) memo->setTabStopDistance(memo->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * config.tabWidth);
    if (KyEditRoleApplied) KyEditRoleApplied(memo, role);
}

void updateView2Aux(QPlainTextEdit* memo, unsigned int flags)
{
    const KyEditViewSettings config = KyEditSettings::read();
    if (!memo || !config.present) return;
    const bool style = config.style != 0;
    const QColor background = style ? styled(clWindow) : KyEditColor(config.backgroundColor);
    // Wins when both flags are given: the text colour is then set and the selection colour left
    // alone.
    if (flags & View2AuxMemoColors) {
        memoFont(memo, config);
        memoColors(memo, style ? styled(clWindowText) : KyEditColor(config.fontColor), background, QColor());
    } else if (flags & View2AuxFont) {
        memoFont(memo, config);
        // The reverse of the branch above: the text colour stays, and the current-line colour
        // becomes the selection's.
        memoColors(memo, QColor(), background, KyEditColor(config.selectedLineBgColor));
    }
}

// ---- flash ----

bool KyEditFlashLineWithOffset(KyEditView* view, int64_t offset, int32_t color)
{
    FlashLineClass::List* list = FlashLineClass::installed();
    // Tested before the entry is made, so a failed call allocates nothing.
    if (!view || !list) return false;
    auto* entry = new FlashLineClass(view, offset, color);
    // Set before the entry joins the list, so the list receives it complete.
    entry->textColor = White;
    FlashLineClass::add(list, entry);
    // Asks for a repaint, which Qt carries out later from the event loop, not within this call.
    view->viewport()->update();
    return true;
}
