// The Convert Text File Format dialog: encoding and line ends.
#include "TConvertFormatDialog.h"

#include "qxeapi.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

// Shared by all instances and empty until set. Its result is judged like that of exec(), so a
// runner must return QDialog::Accepted for the choice to be taken.
std::function<int(TConvertFormatDialog&)> TConvertFormatDialog::modalRunner;

namespace {

// The code page alone does not name a row: 65001 stands in the table twice, told apart by
// byteOrderMark.
struct Encoding {
    const char* caption;
    int32_t codePage;
    bool byteOrderMark;
};
// The constructor fills the box in this order, so a row's index is also the box index that
// selected() and execute() use. Rows may be moved or added here without other changes, as long as
// each pair of code page and mark stays unique.
const Encoding encodings[] = {
    {"UTF-8", 65001, false},
    {"UTF-8 with byte-order mark", 65001, true},
    {"UTF-16 little-endian (with byte-order mark)", 1200, true},
    {"UTF-16 big-endian (with byte-order mark)", 1201, true},
    {"Windows-1252 (Western European)", 1252, false},
    {"ISO-8859-1 (Latin-1)", 28591, false},
};

// The row index is the box index here too.
struct LineEnd {
    const char* caption;
    int32_t value;
};
const LineEnd lineEnds[] = {
    {"LF (Linux, macOS)", QXELineEndLf},
    {"CR LF (Windows)", QXELineEndCrLf},
    {"CR (classic Mac OS)", QXELineEndCr},
};

}  // namespace

TConvertFormatDialog::TConvertFormatDialog(QWidget* owner, const std::u16string& file) : QDialog(owner)
{
    setObjectName(QStringLiteral("ConvertFormatDialog"));
    setWindowTitle(QStringLiteral("Convert Text File Format"));
    auto* layout = new QVBoxLayout(this);
    fileLabel = new QLabel(QStringLiteral("Convert \"%1\" to:").arg(QString::fromStdU16String(file)), this);
    fileLabel->setObjectName(QStringLiteral("FileLabel"));
    fileLabel->setWordWrap(true);
    layout->addWidget(fileLabel);
    auto* form = new QFormLayout;
    encodingBox = new QComboBox(this);
    encodingBox->setObjectName(QStringLiteral("EncodingBox"));
    for (const Encoding& e : encodings)
        encodingBox->addItem(QString::fromLatin1(e.caption));
    lineEndBox = new QComboBox(this);
    lineEndBox->setObjectName(QStringLiteral("LineEndBox"));
    for (const LineEnd& l : lineEnds)
        lineEndBox->addItem(QString::fromLatin1(l.caption));
    form->addRow(QStringLiteral("&Encoding:"), encodingBox);
    form->addRow(QStringLiteral("&Line ends:"), lineEndBox);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    // Only the caption changes. The button keeps its accept role in the button box, so it still
    // leads to accept().
    okButton->setText(QStringLiteral("C&onvert"));
    okButton->setObjectName(QStringLiteral("OKBtn"));
    cancelButton = buttons->button(QDialogButtonBox::Cancel);
    cancelButton->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Turns the box indexes back into table values: encoding index 1 gives code page 65001 with the
// mark. An index of -1, when nothing is selected, leaves that part of the choice at its default.
KyConvertChoice TConvertFormatDialog::selected() const
{
    KyConvertChoice choice;
    const int e = encodingBox->currentIndex();
    if (e >= 0 && e < static_cast<int>(std::size(encodings))) {
        choice.codePage = encodings[e].codePage;
        choice.byteOrderMark = encodings[e].byteOrderMark;
    }
    const int l = lineEndBox->currentIndex();
    if (l >= 0 && l < static_cast<int>(std::size(lineEnds))) choice.lineEnds = lineEnds[l].value;
    return choice;
}

// Preselects the rows that match the given choice, runs the dialog and reads the boxes back. For
// 1252 without a mark, encoding index 4 is selected. A pair found in no row leaves the box on its
// current item, the first one in a new dialog.
bool TConvertFormatDialog::execute(KyConvertChoice& choice)
{
    for (int i = 0; i < static_cast<int>(std::size(encodings)); ++i)
        if (encodings[i].codePage == choice.codePage && encodings[i].byteOrderMark == choice.byteOrderMark)
            encodingBox->setCurrentIndex(i);
    for (int i = 0; i < static_cast<int>(std::size(lineEnds)); ++i)
        if (lineEnds[i].value == choice.lineEnds) lineEndBox->setCurrentIndex(i);
    const int answer = modalRunner ? modalRunner(*this) : exec();
    if (answer != QDialog::Accepted) return false;
    // Written only after acceptance, so a cancelled dialog leaves the caller's value alone.
    choice = selected();
    return true;
}
