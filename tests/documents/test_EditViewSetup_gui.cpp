// The set-up of edit views and memos by role on real widgets offscreen: colours by style, refused
// widths, the structure view's Tab, the scratch pads, the gutter and special-character options,
// the glyphs of fonts, saving the scratch pads, the template list and the flash of a line.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>
#include <filesystem>
#include <memory>

#include "DocumentTestSupport.h"
#include "FlashLineClass.h"
#include "KyEditFiles.h"
#include "KyEditMarkers.h"
#include "KyEditView.h"
#include "KyEditViewSetup.h"
#include "KyHtmlLexer.h"
#include "KySchemeSet.h"
#include "StrStoreEx.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"

using namespace doctest;

namespace {

// Fills the records of a sandboxed program with settings, runs the set-up functions on real views
// and memos, and reads the outcome back from the widgets, from Scintilla messages or from painted
// pixels. Settings are written before the set-up call that reads them; a later change needs
// another call. The highlighter tests set a text, have it styled and ask for the style at a byte
// position. Tests also use global pointers to documents, a callback and the installed flash list;
// TearDown clears the callback and the scratch pads, while the tests that install a master
// document or flash list take it out themselves.
class EditViewSetup : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The callback captures a local of its test by reference and the pads are locals too. They
        // are gone once the test body returns, before TearDown runs, so these globals would
        // otherwise dangle into the next test.
        KyEditRoleApplied = nullptr;
        KyScratchPadEditDoc[0] = KyScratchPadEditDoc[1] = nullptr;
    }
    // The configuration keeps colours with blue in the high byte and red in the low one: red 0x30,
    // green 0x20 and blue 0x10 give 0x00102030.
    int32_t bgr(const QColor& c) { return (c.blue() << 16) | (c.green() << 8) | c.red(); }

    DocumentSandbox box;
    prgclass& program = *box.program;
    prgconfigclass& config = *box.program->configRecord;
    interfaceclass& ui = *box.program->interfaceRecord;
};

TEST_F(EditViewSetup, CurrentLineColourFollowsTheStyle)
{
    config.selectedLineBgColor = 0x00CEFFFC;
    const struct {
        int style;
        unsigned int role;
        int32_t caretLine;
    } cases[] = {
        {0, EditRoleMain, 0x00CEFFFC},
        {1, EditRoleMain, 0x00003030},
        {2, EditRoleMain, 0x00000000},
        {3, EditRoleMain, 0x00003030},
        // The options preview shows the configured colours even under a style.
        {2, EditRoleOptionsPreview, 0x00CEFFFC},
    };
    for (const auto& c : cases) {
        // The style is set before the view is made and set up, and each case has a fresh view, so
        // no colour is left over from the case before.
        program.styleInUse = c.style;
        KyEditView view;
        KyInitializeEdit(&view, c.role);
        EXPECT_EQ(bgr(view.viewLook().caretLine), c.caretLine) << "style " << c.style << " role " << c.role;
    }
    program.styleInUse = 0;
}

// The HTML highlighter knows the names of the current standard, its obsolete ones, event handlers,
// data- and aria- attributes, and SVG and MathML inline, in any case; made-up names stay unknown.
TEST_F(EditViewSetup, TheHtmlHighlighterKnowsTheCurrentStandard)
{
    KyEditView view;
    view.setLexer(KySchemeSet::makeLexer("html", &view));
    const auto styleOf = [&view](const std::string& text, const std::string& name) {
        view.setText(QString::fromStdString(text));
        // Scintilla styles text lazily, when it is painted. This styles from 0 to the end (-1) at
        // once, so the style can be read from a view that is never shown.
        view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        // The texts are plain ASCII, so an index in the string is also the byte position Scintilla
        // expects.
        return view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(text.rfind(name)));
    };
    // "navv" begins with a known name and must still be unknown, so names have to match whole.
    const struct {
        const char* name;
        bool known;
    } elements[] = {{"nav", true},        {"header", true},  {"main", true},      {"section", true},
                    {"article", true},    {"aside", true},   {"footer", true},    {"figcaption", true},
                    {"details", true},    {"dialog", true},  {"template", true},  {"picture", true},
                    {"video", true},      {"canvas", true},  {"output", true},    {"progress", true},
                    {"meter", true},      {"time", true},    {"mark", true},      {"search", true},
                    {"slot", true},       {"NAV", true},     {"marquee", true},   {"frameset", true},
                    {"svg", true},        {"linearGradient", true}, {"math", true}, {"mrow", true},
                    {"foo", false},       {"navv", false}};
    for (const auto& e : elements)
        EXPECT_EQ(styleOf(std::string("<p>x</p><") + e.name + ">", e.name),
                  e.known ? QsciLexerHTML::Tag : QsciLexerHTML::UnknownTag)
            << e.name;
    // The unknown names mark the limits: "datax" lacks the hyphen of the data- prefix, and "onfoo"
    // shows that beginning with "on" does not make a name an event handler.
    const struct {
        const char* name;
        bool known;
    } attributes[] = {{"popovertarget", true},   {"enterkeyhint", true}, {"fetchpriority", true}, {"inert", true},
                      {"data-anything", true},   {"aria-describedby", true}, {"onbeforetoggle", true},
                      {"bgcolor", true},         {"viewBox", true},      {"bogus", false},        {"datax", false},
                      {"onfoo", false}};
    for (const auto& a : attributes)
        EXPECT_EQ(styleOf(std::string("<div ") + a.name + "=\"x\">", a.name),
                  a.known ? QsciLexerHTML::Attribute : QsciLexerHTML::UnknownAttribute)
            << a.name;
}

// Script frameworks' attribute syntax is drawn in a style of its own, marks included, neither as
// an unknown attribute nor ([value]) as a known one; plain names keep their styles.
TEST_F(EditViewSetup, FrameworkAttributesHaveAStyleOfTheirOwn)
{
    KyEditView view;
    view.setLexer(KySchemeSet::makeLexer("html", &view));
    // The cast through unsigned char keeps a style number of 128 or more from reading as negative.
    const auto styleAt = [&view](size_t at) {
        return static_cast<int>(static_cast<unsigned char>(view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, at)));
    };
    // Near pairs show what decides: "[value]" against "value", "v-if" against "vif". In
    // "xml:space" a colon inside the name is not enough to make it a framework's attribute.
    const struct {
        const char* written;
        int style;
    } cases[] = {{"[value]", KyHtmlLexer::FrameworkAttribute},     {"[disabled]", KyHtmlLexer::FrameworkAttribute},
                 {"(click)", KyHtmlLexer::FrameworkAttribute},     {"*ngIf", KyHtmlLexer::FrameworkAttribute},
                 {"[(ngModel)]", KyHtmlLexer::FrameworkAttribute}, {"#ref", KyHtmlLexer::FrameworkAttribute},
                 {"@click", KyHtmlLexer::FrameworkAttribute},      {":href", KyHtmlLexer::FrameworkAttribute},
                 {"v-if", KyHtmlLexer::FrameworkAttribute},        {"v-bind:id", KyHtmlLexer::FrameworkAttribute},
                 {"x-on:click", KyHtmlLexer::FrameworkAttribute},  {"on:click", KyHtmlLexer::FrameworkAttribute},
                 {"value", QsciLexerHTML::Attribute},              {"xml:space", QsciLexerHTML::Attribute},
                 {"bogus", QsciLexerHTML::UnknownAttribute},       {"vif", QsciLexerHTML::UnknownAttribute}};
    for (const auto& c : cases) {
        const std::string text = std::string("<p>x</p>\n<input class=\"a\" ") + c.written + "=\"b\" id=\"c\">\n<p>";
        view.setText(QString::fromStdString(text));
        view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        // Runs work queued by the styling before the styles are read.
        QCoreApplication::processEvents();
        // The name starts at byte 26, after 9 bytes of the first line and 17 of the tag. For
        // "[value]" the loop below covers 26 to 32, and its neighbours are the space at 25 and the
        // equals sign at 33.
        const size_t at = text.find(c.written);
        for (size_t i = at; i < at + std::strlen(c.written); ++i) EXPECT_EQ(styleAt(i), c.style) << c.written << " at " << i;
        // The neighbours keep the control's styles.
        EXPECT_EQ(styleAt(at - 1), QsciLexerHTML::OtherInTag) << c.written;
        EXPECT_EQ(styleAt(at + std::strlen(c.written)), QsciLexerHTML::OtherInTag) << c.written;
        // Searches from the end because "v-bind:id" is itself followed by an equals sign; a search
        // from the front would find that name instead of the next attribute.
        EXPECT_EQ(styleAt(text.rfind("id=")), QsciLexerHTML::Attribute) << c.written;
        // The tag on the following line must be styled as usual, so the framework style does not
        // run on past its attribute.
        EXPECT_EQ(styleAt(text.rfind("<p>") + 1), QsciLexerHTML::Tag) << c.written;
    }
    // The style has its colour in the control.
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, KyHtmlLexer::FrameworkAttribute),
              bgr(view.lexer()->color(KyHtmlLexer::FrameworkAttribute)));
    EXPECT_NE(view.lexer()->color(KyHtmlLexer::FrameworkAttribute), view.lexer()->color(QsciLexerHTML::UnknownAttribute));

    // Typing: removing the bracket makes the name a plain attribute again, adding one makes it a binding.
    view.setText(QStringLiteral("<input [value]=\"v\">"));
    view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    QCoreApplication::processEvents();
    view.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 7UL, 1L);   // "<input value]..."
    view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    QCoreApplication::processEvents();
    EXPECT_EQ(styleAt(7), QsciLexerHTML::Attribute);
    // Byte 7 is the first after "<input ". The text now reads "<input (value]=", so the opening
    // mark is enough: its partner need not match for the name to be a binding.
    view.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 7UL, "(");
    view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    QCoreApplication::processEvents();
    EXPECT_EQ(styleAt(7), KyHtmlLexer::FrameworkAttribute);
    EXPECT_EQ(styleAt(8), KyHtmlLexer::FrameworkAttribute);
}

// A paint styles the shown text and draws the frameworks' names in their style in the same frame:
// no frame shows them as unknown first.
TEST_F(EditViewSetup, FrameworkAttributesAreStyledBeforeTheFirstPaint)
{
    KyEditView view;
    view.setLexer(KySchemeSet::makeLexer("html", &view));
    view.resize(400, 200);
    view.show();
    // Handles the events of the empty view first, so that the grab below is the first paint of the
    // text set after this.
    QCoreApplication::processEvents();
    view.setText(QStringLiteral("<button (click)=\"go()\">Go</button>"));
    view.grab();   // paints the view at once, before any queued work runs
    // "<button " takes bytes 0 to 7, so 8 is the bracket and 9 the "c" of click.
    EXPECT_EQ(static_cast<unsigned char>(view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 9UL)),
              KyHtmlLexer::FrameworkAttribute);
}

TEST_F(EditViewSetup, ConfiguredColoursAndFontReachTheView)
{
    config.backgroundColor = 0x00102030;
    config.fontColor = 0x00405060;
    config.editorFont.name.setString(u"DejaVu Sans Mono");
    config.editorFontSize = 13;
    KyEditDocument doc;
    doc.setText(u"<p>x</p>");
    KyEditView view;
    view.showDocument(&doc);
    KyInitializeEdit(&view, EditRoleMain);
    EXPECT_EQ(bgr(view.paper()), 0x00102030);
    EXPECT_EQ(bgr(view.color()), 0x00405060);
    EXPECT_EQ(bgr(view.viewLook().gutterBars), 0x00F4F4F4);
    EXPECT_EQ(bgr(view.viewLook().bookmarkBar), 0x00D8E9EC);
    EXPECT_EQ(view.viewLook().font.pointSize(), 13);
    EXPECT_EQ(view.viewLook().font.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(view.autoCompletionSource(), QsciScintilla::AcsNone);
}

TEST_F(EditViewSetup, RefusedWidthsFallBackToFourAndOne)
{
    // Both values are refused: 0 as a tab width and 3 as an indent. The set-up writes the
    // replacements back into the configuration, so the record is checked along with the view.
    config.tabWidth = 0;
    config.indentWidth = 3;
    KyEditView view;
    KyInitializeEdit(&view, EditRoleMain);
    EXPECT_EQ(config.tabWidth, 4);
    EXPECT_EQ(config.indentWidth, 1);
    EXPECT_EQ(view.tabWidth(), 4);
    EXPECT_EQ(view.indentStep, 1);

    config.tabWidth = 8;
    config.indentWidth = 2;
    // Applies changed widths to a view already set up, without running its whole set-up again; 8
    // and 2 are accepted as they are.
    KySetLMDEditOption(&view, EditOptionTabWidths);
    EXPECT_EQ(view.tabWidth(), 8);
    EXPECT_EQ(view.indentationWidth(), 2);
}

TEST_F(EditViewSetup, StructureViewIsReadOnlyAndTabLeavesIt)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new KyEditView(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(next);
    std::vector<unsigned int> applied;
    // Records each role reported, so the comparison below also fails if the set-up reports the
    // role twice.
    KyEditRoleApplied = [&applied](QWidget*, unsigned int role) { applied.push_back(role); };
    KyInitializeEdit(view, EditRoleStructure);
    EXPECT_EQ(applied, std::vector<unsigned int>{EditRoleStructure});
    EXPECT_TRUE(view->isReadOnly());
    KyEditDocument doc;
    doc.setText(u"html\n  body");
    view->showDocument(&doc);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // Focus moves between widgets, and hasFocus() answers true, only in the active window, so the
    // key has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(doc.text(), u"html\n  body");
    EXPECT_TRUE(next->hasFocus());

    // A pane view takes Tab as input.
    KyEditDocument paneDoc;
    auto* pane = new KyEditView(&window);
    layout->addWidget(pane);
    pane->showDocument(&paneDoc);
    KyInitializeEdit(pane, EditRoleMain);
    pane->show();
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_Tab);
    EXPECT_TRUE(pane->hasFocus());
    EXPECT_FALSE(paneDoc.text().empty());
    // Removes the pane while paneDoc, which it shows, still exists; the window that owns the pane
    // is destroyed after that document.
    delete pane;
}

TEST_F(EditViewSetup, ScratchPadViewShowsItsWritablePad)
{
    KyEditDocument pad;
    // Starts read-only so that the set-up has something to undo: the second pad's role takes the
    // document at index 1 and makes it writable.
    pad.setReadOnly(true);
    KyScratchPadEditDoc[1] = &pad;
    KyEditView view;
    KyInitializeEdit(&view, EditRoleScratchPad2);
    EXPECT_EQ(view.editDocument(), &pad);
    EXPECT_FALSE(pad.isReadOnly());
    EXPECT_FALSE(view.isReadOnly());
    EXPECT_EQ(view.wrapMode(), QsciScintilla::WrapWord);
}

TEST_F(EditViewSetup, LogViewHasNoHighlighting)
{
    box.buildParsers();
    KyEditDocument master;
    ASSERT_EQ(parserclass::loadLMDSchemes(box.parsers.get(), &master), 0);
    KyMasterEditDocument = &master;
    KyEditDocument doc;
    doc.setText(u"<p>x</p>");
    KyEditView view;
    view.showDocument(&doc);
    parserclass* html = parserclass::getParserClassPointer(box.parsers.get(), 1, 0, u"html");
    ASSERT_NE(html, nullptr);
    // The document gets the loaded schemes before the parser is set on it; the parser's
    // highlighter comes from there.
    doc.schemes = master.schemes;
    parserclass::set(html, &doc, 0);
    // A lexer has to be present first, or its absence after the log role would prove nothing.
    ASSERT_NE(view.lexer(), nullptr);
    KyInitializeEdit(&view, EditRoleLog);
    EXPECT_EQ(view.lexer(), nullptr);
    KyMasterEditDocument = nullptr;
}

TEST_F(EditViewSetup, GutterBarsAndSpecialCharactersFollowTheirBits)
{
    using namespace KyEditMarkers;
    KyEditView view;
    const struct {
        uint32_t flags4, flags40, flags2, flags3;
        bool bookmarks, folds, numbers, symbols, wrapMark;
    } cases[] = {
        {0x800 | 0x400, 0x80, 0x8, 0x100, true, true, true, true, true},
        {0, 0, 0, 0, false, false, false, false, false},
        {0x800, 0, 0x8, 0, true, false, false, true, false},
    };
    // The same view goes through the rows in order, all on, all off, then a mixture, so an option
    // must be switched off as well as on. The third row also tells bits of one word apart: 0x800
    // shows the bookmarks while the missing 0x400 keeps the fold bar away.
    for (const auto& c : cases) {
        ui.flags4 = c.flags4;
        ui.flags40 = c.flags40;
        ui.flags2 = c.flags2;
        ui.flags3 = c.flags3;
        KySetLMDEditOption(&view, EditOptionAll);
        EXPECT_EQ(view.marginWidth(BookmarkMargin) > 0, c.bookmarks);
        EXPECT_EQ(view.folding() != QsciScintilla::NoFoldStyle, c.folds);
        EXPECT_EQ(view.marginWidth(LineNumberMargin) > 0, c.numbers);
        EXPECT_EQ(view.whitespaceVisibility() == QsciScintilla::WsVisible, c.symbols);
        EXPECT_EQ(view.eolVisibility(), c.symbols);
        EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETWRAPVISUALFLAGS) != 0, c.wrapMark);
        for (int margin = FirstHiddenMargin; margin < MarginCount; ++margin) EXPECT_EQ(view.marginWidth(margin), 0);
    }
    // Without a fold bar the line numbers keep a right padding.
    ui.flags40 = 0x80;
    ui.flags4 = 0x400;
    KySetLMDEditOption(&view, EditOptionGutter);
    const int withFolds = view.marginWidth(LineNumberMargin);
    ui.flags4 = 0;
    KySetLMDEditOption(&view, EditOptionGutter);
    // The two calls differ in the fold bit alone, so the 7 extra pixels are the padding that
    // stands in for the bar.
    EXPECT_EQ(view.marginWidth(LineNumberMargin), withFolds + 7);
}

TEST(SpecialCharGlyphs, FollowTheFontWithoutCase)
{
    // The whole font name counts, not its beginning: "Courier" gets other glyphs than "Courier
    // New".
    const struct {
        const char16_t* font;
        const char16_t* tail;
        const char16_t* head;
        const char16_t* space;
    } cases[] = {
        {u"Courier New", u"#9472", u"#9658", u"#8729"},
        {u"lucida console", u"#9472", u"#9658", u"#8729"},
        {u"Consolas", u"#8213", u"#$BB", u"#8729"},
        {u"consolas", u"#8213", u"#$BB", u"#8729"},
        {u"VERDANA", u"#8213", u"#$BB", u"#8729"},
        {u"Courier", u"#$BB", u"#$BB", u"#$B7"},
        {u"DejaVu Sans Mono", u"#$BB", u"#$BB", u"#8729"},
    };
    for (const auto& c : cases) {
        const KySpecialCharGlyphs g = KySpecialCharGlyphsFor(c.font);
        EXPECT_EQ(std::u16string(g.tabTail), c.tail) << u8(c.font);
        EXPECT_EQ(std::u16string(g.tabHead), c.head) << u8(c.font);
        EXPECT_EQ(std::u16string(g.space), c.space) << u8(c.font);
    }
    // After "#" comes a decimal number, or a hexadecimal one after "#$", in either case of letter:
    // "#9472" is 0x2500. A missing "#", no digits, a stray letter or null gives 0, and so does
    // 99999, which does not fit a char16_t.
    const struct {
        const char16_t* glyph;
        char16_t code;
    } codes[] = {{u"#9472", 0x2500}, {u"#$BB", 0xBB}, {u"#$b7", 0xB7}, {u"#8729", 0x2219},
                 {u"#", 0},          {u"#$", 0},      {u"#12a", 0},     {u"9472", 0},
                 {u"#99999", 0},     {nullptr, 0}};
    for (const auto& c : codes) EXPECT_EQ(KyParseSpecialChar(c.glyph), c.code) << (c.glyph ? u8(c.glyph) : "null");

    KyEditView view;
    // The chosen glyphs are left on the view as dynamic properties, from which the checks read
    // them.
    updateView2Aux_SpecialChars(&view, u"courier new");
    EXPECT_EQ(view.property("tabHeadGlyph").toString(), QStringLiteral("#9658"));
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETTABDRAWMODE), QsciScintillaBase::SCTD_LONGARROW);
    updateView2Aux_SpecialChars(&view, u"Courier");
    EXPECT_EQ(view.property("spaceGlyph").toString(), QStringLiteral("#$B7"));
    EXPECT_EQ(view.whitespaceSize(), 1);
}

TEST_F(EditViewSetup, MemoRolesSetReadOnlyAndTabs)
{
    config.backgroundColor = 0x00102030;
    QPlainTextEdit memo;
    KyInitializeEdit(&memo, MemoRoleReadOnly);
    EXPECT_TRUE(memo.isReadOnly());
    EXPECT_TRUE(memo.tabChangesFocus());
    EXPECT_EQ(bgr(memo.palette().color(QPalette::Base)), 0x00102030);
    QPlainTextEdit log;
    KyInitializeEdit(&log, MemoRoleLog);
    EXPECT_TRUE(log.isReadOnly());
    EXPECT_EQ(log.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(log.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The memo is already set up; this changes the configured colour and has the colours alone
    // applied again. 0x80 in the low byte is a dark red.
    config.fontColor = 0x00000080;
    updateView2Aux(&memo, View2AuxMemoColors);
    EXPECT_EQ(bgr(memo.palette().color(QPalette::Text)), 0x00000080);
}

TEST_F(EditViewSetup, ScratchPadsAreSavedOnlyWhenKeptLoadedAndModified)
{
    KyEditDocument pad1, pad2;
    KyScratchPadEditDoc[0] = &pad1;
    KyScratchPadEditDoc[1] = &pad2;
    const std::string file1 = box.file("pad1.txt"), file2 = box.file("pad2.txt");
    // Pad 1's file cannot be written (its folder is missing); pad 2 is saved anyway.
    config.scratchPad1File.setString(u16(box.file("missing/pad1.txt")).c_str());
    config.scratchPad2File.setString(u16(file2).c_str());
    // As their load found the files (none yet).
    KyNoteScratchPadFile(0, config.scratchPad1File.c_str());
    // The note records the state of the file as this window knows it. With no file there yet, the
    // later save may create one without taking it for another window's work.
    KyNoteScratchPadFile(1, config.scratchPad2File.c_str());
    pad1.setText(u"one");
    pad2.setText(u"two \u00E9");
    pad1.setModified(true);
    pad2.setModified(true);

    // The two conditions are tried one at a time: first loaded but not kept, then kept but not
    // loaded. Neither alone may write a file, although both pads are modified.
    config.flags40 &= ~prgconfigclass::Flags40ScratchPads;
    program.runtime.flags |= volatileclass::FlagScratchPadsLoaded;
    KySaveScratchPads();
    EXPECT_FALSE(std::filesystem::exists(file2));
    config.flags40 |= prgconfigclass::Flags40ScratchPads;
    program.runtime.flags &= ~volatileclass::FlagScratchPadsLoaded;
    KySaveScratchPads();
    EXPECT_FALSE(std::filesystem::exists(file2));

    program.runtime.flags |= volatileclass::FlagScratchPadsLoaded;
    KySaveScratchPads();
    // The file is UTF-8 with a byte order mark, and U+00E9 becomes the two bytes C3 A9. A
    // successful save clears the modified mark; pad 1 failed, so it keeps its mark and its text
    // can still be saved later.
    EXPECT_EQ(readBytes(file2), "\xEF\xBB\xBFtwo \xC3\xA9");
    EXPECT_FALSE(pad2.isModified());
    EXPECT_TRUE(pad1.isModified());
    // Unmodified: not written again.
    std::filesystem::remove(file2);
    // With the file deleted, any write would show as a new file. Pad 2 is unmodified and must be
    // passed over.
    KySaveScratchPads();
    EXPECT_FALSE(std::filesystem::exists(file2));
    (void)file1;
}

// Another editor's window wrote the pad's file since this one read it: a timer save waits, the
// save at a close keeps the other window's text and adds this window's after it.
TEST_F(EditViewSetup, AScratchPadAnotherWindowSavedIsNeverWrittenOver)
{
    // In the first case the text both sides began with is kept once and just "mine" is added.
    // Where the other text lacks a final line end, one is put between. A rewritten pad no longer
    // begins with the start text, so it is added whole, and nothing is added if the other text
    // already contains it.
    const struct {
        const char* name;
        const char* start;    // the file as this window read it; null: none
        const char* theirs;   // as the other window left it
        const char16_t* mine;
        const char* saved;
    } cases[] = {
        {"both added at the end", "start\n", "start\ntheirs\n", u"start\nmine\n", "start\ntheirs\nmine\n"},
        {"no file at first", nullptr, "theirs", u"mine", "theirs\nmine"},
        {"this window rewrote it", "start", "start theirs", u"rewritten", "start theirs\nrewritten"},
        {"the other window has it already", "start", "start mine and theirs", u"start mine", "start mine and theirs"},
    };
    KyEditDocument pad;
    KyScratchPadEditDoc[0] = &pad;
    config.flags40 |= prgconfigclass::Flags40ScratchPads;
    program.runtime.flags |= volatileclass::FlagScratchPadsLoaded;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the table gives each case its own file, so the file of one case never
        // counts as the start of the next.
        const std::string file = box.file(std::string("pad-") + std::to_string(&c - cases) + ".txt");
        config.scratchPad1File.setString(u16(file).c_str());
        if (c.start) writeBytes(file, c.start);
        KyNoteScratchPadFile(0, config.scratchPad1File.c_str());
        pad.setText(c.mine);
        pad.setModified(true);
        // Written after the note and after the pad was changed, this plays the other window; done
        // before the note, it would pass for the text this window had read.
        writeBytes(file, "\xEF\xBB\xBF" + std::string(c.theirs));
        KySaveScratchPads();
        EXPECT_EQ(readBytes(file), "\xEF\xBB\xBF" + std::string(c.theirs)) << "a timer save waits";
        EXPECT_TRUE(pad.isModified());
        KySaveScratchPads(true);
        EXPECT_EQ(readBytes(file), "\xEF\xBB\xBF" + std::string(c.saved));
        EXPECT_EQ(u8(pad.text()), c.saved) << "the pad shows what was saved";
        // Now this window's own: typed on, it is saved as it is.
        pad.setText(u"next");
        pad.setModified(true);
        // The save at the close has made the file's present state this window's own, so an
        // ordinary save now replaces it whole instead of waiting or merging.
        KySaveScratchPads();
        EXPECT_EQ(readBytes(file), "\xEF\xBB\xBFnext");
    }
}

TEST_F(EditViewSetup, TemplatesListTxtFilesSortedWithOneRobots)
{
    namespace fs = std::filesystem;
    const fs::path folder = box.sandbox.sandbox.root / "templates";
    // A folder whose name matches the pattern; it must not appear in the list.
    fs::create_directories(folder / "c.txt");
    for (const char* name : {"robots.txt", "zeta.txt", "a.txt", "B.TXT", "robots.txt.txt", "page.html", "Apple.txt"})
        writeBytes((folder / name).string(), "x");
    PointerArrayManagerT<StrStoreEx> list(true);
    StrStore pattern;
    pattern.setString((u16(folder.string()) + u"/*.txt").c_str());
    KyLoadTemplatesFromFile(&list, pattern);
    std::vector<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) names.push_back(u8(list.at(i)->c_str()));
    // Six files match, "B.TXT" among them, and the two robots files count as one, which leaves
    // five. Names lose their last extension and sort without regard to case: a, Apple, B.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "a");
    EXPECT_EQ(names[1], "Apple");
    EXPECT_EQ(names[2], "B");
    // "robots.txt.txt" is listed as "robots.txt". Either of the pair may be the one that stays, so
    // the test accepts both.
    EXPECT_TRUE(names[3] == "robots" || names[3] == "robots.txt");
    EXPECT_EQ(names[4], "zeta");

    PointerArrayManagerT<StrStoreEx> none(true);
    pattern.setString((u16(folder.string()) + u"/*.lst").c_str());
    KyLoadTemplatesFromFile(&none, pattern);
    EXPECT_EQ(none.size(), 0u);
}

// A minified page of megabytes has more distinct runs than the control's default room for their
// widths: a view showing one makes room for a run in 32 bytes, and the room stays when the text
// becomes small again. The room is allocated whole when it is set: a small text gets little, a
// large paste into it more.
TEST_F(EditViewSetup, ALargeTextGetsRoomForTheWidthsOfItsRuns)
{
    KyEditDocument small;
    small.setText(u"<p>x</p>");
    KyEditView view;
    view.showDocument(&small);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETPOSITIONCACHE), long(KyEditView::PositionCacheRunsFew));
    KyEditDocument pasted;
    pasted.setText(u"<p>x</p>");
    KyEditView pastedInto;
    pastedInto.showDocument(&pasted);
    // Adds the threshold's number of bytes to the 8 already there, so the text passes the
    // threshold by an edit and not by showing another document.
    pastedInto.append(QString(KyEditView::PositionCacheFromBytes, QLatin1Char('a')));
    EXPECT_EQ(pastedInto.SendScintilla(QsciScintillaBase::SCI_GETPOSITIONCACHE), long(KyEditView::PositionCacheRuns));
    KyEditDocument large;
    // 9 << 20 is 9437184 bytes; one run in 32 bytes makes 294912, and the room is the next power
    // of two, 524288.
    large.setText(std::u16string(9 << 20, u'a'));
    view.showDocument(&large);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETPOSITIONCACHE), 524288L);
    view.showDocument(&small);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETPOSITIONCACHE), 524288L);
}

// The current-line band lies behind the text, which keeps its own colour, and gives way to a line's
// own background such as a flash.
TEST_F(EditViewSetup, TheCurrentLineBandLiesBehindTheTextAndGivesWayToAFlash)
{
    config.selectedLineBgColor = 0x00FFC080;
    KyEditDocument doc;
    doc.setText(u"MMMMMMMMMM\nMMMMMMMMMM\nMMMMMMMMMM\n");
    KyEditView view;
    KyInitializeEdit(&view, EditRoleMain);
    view.showDocument(&doc);
    view.setCaretLineVisible(true);
    // The band of a view without the focus, as the focused one's.
    view.SendScintilla(QsciScintillaBase::SCI_SETCARETLINEVISIBLEALWAYS, 1UL);
    view.resize(500, 200);
    view.setCursorPosition(0, 0);
    const int height = static_cast<int>(view.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
    // The text starts to the right of the margins, so their widths are added up to find where to
    // look for letters.
    int textLeft = 0;
    for (unsigned long margin = 0; margin < 5; ++margin)
        textLeft += static_cast<int>(view.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, margin));
    // Finds the darkest grey in an 80 pixel strip at the start of a line, which is the letters'
    // own colour where a stroke is solid.
    const auto darkest = [&](const QImage& image, int line) {
        int least = 255;
        for (int y = line * height; y < (line + 1) * height; ++y)
            for (int x = textLeft; x < textLeft + 80; ++x) least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    // Column 450 is far to the right of the ten letters, so the pixel shows the line's background
    // alone.
    const auto backOf = [&](const QImage& image, int line) { return image.pixel(450, line * height + height / 2); };

    QImage shot = view.viewport()->grab().toImage();
    ASSERT_GT(shot.width(), 450);
    // A band drawn over the letters would lighten them; the 8 grey levels leave room for
    // differences in edge smoothing.
    EXPECT_LE(darkest(shot, 0), darkest(shot, 1) + 8) << "the current line's text is not faded";
    EXPECT_NE(backOf(shot, 0), backOf(shot, 1)) << "the band is there";

    FlashLineClass::List list(true);
    FlashLineClass::install(&list);
    ASSERT_TRUE(KyEditFlashLineWithOffset(&view, 0, 0x000000FF));
    shot = view.viewport()->grab().toImage();
    EXPECT_EQ(QColor(backOf(shot, 0)), QColor(Qt::red)) << "the flash shows on the current line";
    // Emptying the list ends the flash without waiting for time to pass, so the next picture must
    // show the band again.
    list.clear();
    FlashLineClass::install(nullptr);
    shot = view.viewport()->grab().toImage();
    EXPECT_NE(QColor(backOf(shot, 0)), QColor(Qt::red));
    EXPECT_NE(backOf(shot, 0), backOf(shot, 1)) << "the band is back";

    // Switched off while it gives way, the band stays off after the flash.
    FlashLineClass::List again(true);
    FlashLineClass::install(&again);
    ASSERT_TRUE(KyEditFlashLineWithOffset(&view, 0, 0x000000FF));
    // The picture is not used: painting it makes the band give way to the flash, so the switch
    // below happens in that state.
    view.viewport()->grab();
    view.setCaretLineVisible(false);
    again.clear();
    FlashLineClass::install(nullptr);
    shot = view.viewport()->grab().toImage();
    EXPECT_EQ(backOf(shot, 0), backOf(shot, 1)) << "the user's choice holds";
}

TEST_F(EditViewSetup, FlashNeedsAnInstalledList)
{
    KyEditDocument doc;
    doc.setText(u"one\ntwo\n");
    KyEditView view;
    view.showDocument(&doc);
    FlashLineClass::install(nullptr);
    EXPECT_FALSE(KyEditFlashLineWithOffset(&view, 4, 0x00FF0000));
    FlashLineClass::List list(true);
    FlashLineClass::install(&list);
    EXPECT_FALSE(KyEditFlashLineWithOffset(nullptr, 4, 0x00FF0000));
    // Offset 4 is the first character of "two". The flash is recorded in the installed list with
    // its view and colour, and white is chosen for the text on this blue.
    ASSERT_TRUE(KyEditFlashLineWithOffset(&view, 4, 0x00FF0000));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.at(0)->color, 0x00FF0000);
    EXPECT_EQ(list.at(0)->textColor, 0x00FFFFFF);
    EXPECT_EQ(list.at(0)->view, &view);
    list.clear();
    // The installed list is a local; taking it out here keeps later code from reaching a destroyed
    // list.
    FlashLineClass::install(nullptr);
}

}  // namespace

QM_GUI_TEST_MAIN()
