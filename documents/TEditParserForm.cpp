// The parser options dialog.
#include "GlobalConfigClass.h"
#include "parserclass.h"

#include "TEditParserForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

// Shared by all instances, so a newly opened dialog takes the width the last one was given. 0
// means that none has been remembered yet.
int TEditParserForm::rememberedWidth = 0;

namespace {

// The length is passed, so the text is not searched for its terminating null.
QString parserFormText(const StrStore& text)
{
    return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.getLength()));
}

void store(StrStore& target, const QString& text)
{
    const std::u16string value = text.toStdU16String();
    target.setString(value.c_str());
}

}  // namespace

TEditParserForm::TEditParserForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("EditParserForm"));
    // Runs before any child widget exists, so it is given the bare dialog.
    if (GlobalConfigClass* config = GlobalConfigClass::getGlobal()) config->KyInitializeForm(this);

    ParserOptionsGroupBox = new QGroupBox(QStringLiteral("Parser Options"), this);
    ParserOptionsGroupBox->setObjectName(QStringLiteral("ParserOptionsGroupBox"));
    FileExtEdit = new QLineEdit(ParserOptionsGroupBox);
    FileExtEdit->setObjectName(QStringLiteral("FileExtEdit"));
    FileExtensionsLabel = new QLabel(QStringLiteral("&File extensions:"), ParserOptionsGroupBox);
    // The buddy makes the label's shortcut, Alt+F here, move the focus to the edit field.
    FileExtensionsLabel->setBuddy(FileExtEdit);
    DelimitersEdit = new QLineEdit(ParserOptionsGroupBox);
    DelimitersEdit->setObjectName(QStringLiteral("DelimitersEdit"));
    DelimitersLabel = new QLabel(QStringLiteral("&Delimiters:"), ParserOptionsGroupBox);
    DelimitersLabel->setBuddy(DelimitersEdit);
    EnableParserCheckBox = new QCheckBox(QStringLiteral("&Enable syntax highlighting"), ParserOptionsGroupBox);
    EnableParserCheckBox->setObjectName(QStringLiteral("EnableParserCheckBox"));
    LiveSpellCheckBox = new QCheckBox(QStringLiteral("&Live-spelling"), ParserOptionsGroupBox);
    LiveSpellCheckBox->setObjectName(QStringLiteral("LiveSpellCheckBox"));
    // Hidden, but still in use: init() loads the live-spelling flag into it and OKBtnClick()
    // writes it back, which keeps the flag unchanged. Removing the box would mean changing both.
    LiveSpellCheckBox->hide();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Without this, Enter would press Cancel whenever that button has the focus; now it goes to
    // the default button, OK.
    CancelBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(ParserOptionsGroupBox);
    grid->addWidget(FileExtensionsLabel, 0, 0);
    grid->addWidget(FileExtEdit, 0, 1, 1, 2);
    grid->addWidget(DelimitersLabel, 1, 0);
    grid->addWidget(DelimitersEdit, 1, 1);
    grid->addWidget(EnableParserCheckBox, 1, 2);
    grid->addWidget(LiveSpellCheckBox, 2, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ParserOptionsGroupBox);
    layout->addLayout(buttons);

    setMinimumWidth(400);
    // Comes after the layouts are filled, since sizeHint() takes its height from them. The height
    // is then fixed, so the user can change only the width.
    resize(rememberedWidth > 0 ? rememberedWidth : 542, sizeHint().height());
    setFixedHeight(height());
    FileExtEdit->setFocus(Qt::OtherFocusReason);
}

void TEditParserForm::init(parserclass* entry)
{
    // Only the pointer is kept, so the entry must live until the dialog is closed. With null the
    // fields stay empty and OK closes the dialog without storing anything.
    parser = entry;
    if (!entry) return;
    setWindowTitle(QStringLiteral("Edit Options for ") + parserFormText(entry->description) + QStringLiteral(" Documents"));
    FileExtEdit->setText(parserFormText(entry->extensions));
    DelimitersEdit->setText(parserFormText(entry->delimiters));
    EnableParserCheckBox->setChecked((entry->flags & parserclass::FlagHighlighting) != 0);
    LiveSpellCheckBox->setChecked((entry->flags & parserclass::FlagLiveSpelling) != 0);
}

void TEditParserForm::OKBtnClick()
{
    if (parser) {
        store(parser->extensions, FileExtEdit->text());
        store(parser->delimiters, DelimitersEdit->text());
        const uint32_t shown = (EnableParserCheckBox->isChecked() ? parserclass::FlagHighlighting : 0u)
                               | (LiveSpellCheckBox->isChecked() ? parserclass::FlagLiveSpelling : 0u);
        // Clears the two flags shown in the dialog and puts in their new state; the entry's other
        // flags pass through. With highlighting unchecked and live spelling checked, only
        // FlagLiveSpelling is put back.
        parser->flags = (parser->flags & ~(parserclass::FlagHighlighting | parserclass::FlagLiveSpelling)) | shown;
    }
    accept();
}

void TEditParserForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only sizes taken while the dialog is on screen count, so the constructor's own resize() does
    // not pass for a width the user chose.
    if (isVisible()) rememberedWidth = event->size().width();
}
