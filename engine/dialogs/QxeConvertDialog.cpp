// The convert tool's dialog: the encoding and line ends a file is converted to. Built into a
// library of its own (qxevalidatordialogs), which the engine loads only in a program that runs Qt,
// so that the engine itself links nothing of Qt and qmvcmd loads none of it.
#include "qxeapi.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <iterator>

namespace {

struct Encoding {
    const char* caption;
    int32_t codePage;
    int32_t byteOrderMark;
};
const Encoding encodings[] = {
    {"UTF-8", 65001, 0},
    {"UTF-8 with byte-order mark", 65001, 1},
    {"UTF-16 little-endian (with byte-order mark)", 1200, 1},
    {"UTF-16 big-endian (with byte-order mark)", 1201, 1},
    {"Windows-1252 (Western European)", 1252, 0},
    {"ISO-8859-1 (Latin-1)", 28591, 0},
};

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

// Asks for the encoding and line ends to convert `file` to, starting from the values given.
// 1 on Convert (the values set), 0 on Cancel, -1 when no dialog can be shown here (no
// application, or not on its thread).
extern "C" __attribute__((visibility("default"))) int32_t QxeAskConvertFormat(const char16_t* file, int32_t* codePage,
                                                                               int32_t* byteOrderMark, int32_t* lineEnd)
{
    if (!QApplication::instance() || QThread::currentThread() != QApplication::instance()->thread() || !codePage ||
        !byteOrderMark || !lineEnd)
        return -1;
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("ConvertFormatDialog"));
    dialog.setWindowTitle(QStringLiteral("Convert Text File Format"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Convert \"%1\" to:").arg(QString::fromUtf16(file ? file : u"")), &dialog);
    label->setObjectName(QStringLiteral("FileLabel"));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* form = new QFormLayout;
    auto* encodingBox = new QComboBox(&dialog);
    encodingBox->setObjectName(QStringLiteral("EncodingBox"));
    for (const Encoding& e : encodings) {
        encodingBox->addItem(QString::fromLatin1(e.caption));
        if (e.codePage == *codePage && e.byteOrderMark == *byteOrderMark)
            encodingBox->setCurrentIndex(encodingBox->count() - 1);
    }
    auto* lineEndBox = new QComboBox(&dialog);
    lineEndBox->setObjectName(QStringLiteral("LineEndBox"));
    for (const LineEnd& l : lineEnds) {
        lineEndBox->addItem(QString::fromLatin1(l.caption));
        if (l.value == *lineEnd)
            lineEndBox->setCurrentIndex(lineEndBox->count() - 1);
    }
    form->addRow(QStringLiteral("&Encoding:"), encodingBox);
    form->addRow(QStringLiteral("&Line ends:"), lineEndBox);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("C&onvert"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const int e = encodingBox->currentIndex();
    if (e >= 0 && e < int(std::size(encodings))) {
        *codePage = encodings[e].codePage;
        *byteOrderMark = encodings[e].byteOrderMark;
    }
    const int l = lineEndBox->currentIndex();
    if (l >= 0 && l < int(std::size(lineEnds)))
        *lineEnd = lineEnds[l].value;
    return 1;
}
