// The Go To Line dialog.
#include "GlobalConfigClass.h"

#include "TGoToLineForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// Builds the Go To Line dialog in code and runs it modally. The buttons only end the run with a
// result, and the typed text stays in the edits for the caller to read. The runner is static, so
// once set it answers for every instance until it is cleared.
std::function<int(TGoToLineForm&)> TGoToLineForm::modalRunner;

namespace {

QLineEdit* digitsEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The pattern also matches empty text and sets no length limit, so the reader of the edit must
    // cope with both.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QLabel* rightLabel(const QString& text, QLineEdit* buddy, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The buddy makes the ampersand in the label a shortcut that focuses the edit, so the edit
    // must exist before its label.
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TGoToLineForm::TGoToLineForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GoToLineForm"));
    setWindowTitle(QStringLiteral("Go To Line"));
    if (GlobalConfigClass* config = GlobalConfigClass::getGlobal()) config->KyInitializeForm(this);

    GoToLineEdit = digitsEdit(this, "GoToLineEdit");
    GoToLineLabel = rightLabel(QStringLiteral("Go to &line (1-1000):"), GoToLineEdit, this, "GoToLineLabel");
    GoToCharEdit = digitsEdit(this, "GoToCharEdit");
    GoToCharLabel = rightLabel(QStringLiteral("Go to &char position:"), GoToCharEdit, this, "GoToCharLabel");
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Without auto-default, Enter still goes to OK while Cancel has the focus.
    CancelBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(GoToLineLabel, 0, 0);
    grid->addWidget(GoToLineEdit, 0, 1);
    grid->addWidget(GoToCharLabel, 1, 0);
    grid->addWidget(GoToCharEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The dialog keeps to its size hint, so it follows a longer range put in the label and cannot
    // be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    GoToLineEdit->setFocus(Qt::OtherFocusReason);
}

int TGoToLineForm::runModal()
{
    if (modalRunner) return modalRunner(*this);
    return exec();
}
