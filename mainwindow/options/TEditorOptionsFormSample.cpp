// The Editor Options dialog's sample editor on the Fonts and Colors page: an editable HTML document
// in an editor view with the working copy's font and colours, whose comment lines show the error,
// warning and message line colours.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "interfaceclass.h"
#include "KyEditDocument.h"
#include "KyEditMarkers.h"
#include "KyEditSetup.h"
#include "KyEditView.h"
#include "KyEditViewSetup.h"
#include "KyFont.h"
#include "KyQtText.h"
#include "KyWindowTips.h"

#include "TEditorOptionsForm.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The leading comment holds the three coloured lines; the rest shows the syntax colours.
constexpr const char16_t* SampleText =
    u"<!--\n"
    u" error line\n"
    u" warning line\n"
    u" message line\n"
    u"-->\n"
    u"<!DOCTYPE html>\n"
    u"<html lang=\"en\">\n"
    u"<head>\n"
    u"<title>Sample</title>\n"
    u"<style>p { color: navy; }</style>\n"
    u"</head>\n"
    u"<body>\n"
    u"<h1 class=\"top\">Heading</h1>\n"
    u"<p>Some <b>bold</b> text &amp; a <a href=\"page.html\">link</a>.</p>\n"
    u"</body>\n"
    u"</html>\n";

constexpr const char16_t* FontColorTip =
    u"Please note that the font color setting has a different effect depending on whether or not syntax "
    u"highlighting is being used.\n\nIf syntax highlighting is not being used, then the entire document text will "
    u"be the font color.\n\nIf syntax highlighting is being used, then only certain portions of the document text "
    u"may be affected by the font color setting.";

constexpr int SampleMinimumHeight = 160;

}  // namespace

int TEditorOptionsForm::sampleLineStyle(const std::u16string& line)
{
    if (line.find(u" line") == std::u16string::npos) return 0;
    std::u16string letters;
    for (char16_t c : line)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) letters += c;
    const struct {
        const char16_t* word;
        int style;
    } styles[] = {{u"errorline", 1}, {u"warningline", 2}, {u"messageline", 3}};
    for (const auto& entry : styles)
        if (letters.find(entry.word) != std::u16string::npos) return entry.style;
    return 0;
}

void TEditorOptionsForm::buildSample(QWidget* page)
{
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    auto* note = new QLabel(QStringLiteral("The sample editor is editable."), page);
    layout->addWidget(note);
    LMDEditDocument1 = std::make_unique<KyEditDocument>();
    LMDEditView1 = new KyEditView(page);
    LMDEditView1->setObjectName(QStringLiteral("LMDEditView1"));
    LMDEditView1->setMinimumHeight(SampleMinimumHeight);
    layout->addWidget(LMDEditView1, 1);
}

void TEditorOptionsForm::setUpSample()
{
    if (!LMDEditView1 || !LMDEditDocument1) return;
    KyEditDocument* document = LMDEditDocument1.get();
    // The main window's schemes with the HTML entry's syntax scheme.
    KyInitializeEditDoc(document, InitHtmlParser);
    document->setText(SampleText);
    LMDEditView1->showDocument(document);
    KyInitializeEdit(LMDEditView1, EditRoleOptionsPreview);
    KySetLMDEditOption(LMDEditView1, EditOptionAll);
    // Line numbers on every line, and the current line, whatever the views' own switches say:
    // the sample shows their colours.
    using namespace KyEditMarkers;
    LMDEditView1->setMarginLineNumbers(LineNumberMargin, true);
    LMDEditView1->setMarginWidth(LineNumberMargin, QStringLiteral("9999"));
    LMDEditView1->setCaretLineVisible(true);
    LMDEditView1->setLineStylesShown(true);
    LMDEditView1->setReadOnly(false);
    updateSampleFont();
    updateSampleColors();
    updateSampleLineStyles();
    // The colours follow the lines as the user edits the sample.
    document->onChanged = [this](KyEditDocument&) { updateSampleLineStyles(); };
}

void TEditorOptionsForm::updateSampleColors()
{
    if (!LMDEditView1 || !(setUpPages & SetUpFontsAndColors)) return;
    KyEditView::Look look = LMDEditView1->viewLook();
    look.text = KyEditColor(workConfig.fontColor);
    look.background = KyEditColor(workConfig.backgroundColor);
    look.lineNumberText = KyEditColor(workConfig.lineNumberColor);
    look.caretLine = KyEditColor(workConfig.selectedLineBgColor);
    LMDEditView1->setLook(look);
}

void TEditorOptionsForm::updateSampleFont()
{
    if (!LMDEditView1 || !(setUpPages & SetUpFontsAndColors)) return;
    KyFont font;
    workConfig.getMemoFont(LMDEditView1, &font, prgconfigclass::MemoFontOwnColor);
    KyEditView::Look look = LMDEditView1->viewLook();
    look.fontSet = true;
    look.font = QFont(toQ(font.name));
    if (font.size > 0) look.font.setPointSize(font.size);
    look.font.setBold((font.style & KyFont::Bold) != 0);
    look.font.setItalic((font.style & KyFont::Italic) != 0);
    LMDEditView1->setLook(look);
    updateView2Aux_SpecialChars(LMDEditView1, std::u16string(font.name.c_str(), font.name.getLength()));
}

void TEditorOptionsForm::updateSampleLineStyles()
{
    KyEditDocument* document = LMDEditDocument1.get();
    if (!document) return;
    // Styles kept on their lines are not drawn again.
    document->retireLineStyles();
    document->beginLineStyles();
    for (int64_t line = 0; line < document->lineCount(); ++line)
        if (const int style = sampleLineStyle(document->line(line))) KySetLineStyle(document, line, style);
    document->endLineStyles();
}

void TEditorOptionsForm::fontColorChosen()
{
    workConfig.editorFont.color = workConfig.fontColor;
    updateSampleColors();
    if (KyWindowTips* tips = KyGetWindowTips()) tips->showTipOnForm(FontColorTip, interfaceclass::TipFlagsFontColor);
}
