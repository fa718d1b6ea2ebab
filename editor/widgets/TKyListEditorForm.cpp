// The list editor dialog.
#include "GlobalConfigClass.h"
#include "KyMessageBox.h"
#include "KyQtText.h"
#include "KyTaskDialogMBW.h"
#include "StringArrayStore.h"

#include "TKyListEditorForm.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <string_view>

// While this is set, runModal calls it and takes its result as the dialog's result.
std::function<int(TKyListEditorForm&)> TKyListEditorForm::modalRunner;

namespace {

// Compared exactly and case-sensitively in editList_PostData; it is shown to the user as an empty
// memo and written back when the list ends up empty.
const char16_t* const NoPostData = u"(none)";

// A POST-data name or value as the memo shows it: decoded, special characters as escapes.
void showPart(StrStore& part)
{
    // Decoding can produce a real line break, which would split the entry over two memo lines.
    // Escaping afterwards keeps it on one: "a%0Ab" is shown as a, backslash, n, b.
    part.percentDecode_utf8(0);
    part.JSON_encode_chars(1);
}

// And back: escapes converted, then URL-encoded.
void encodePart(StrStore& part)
{
    // The reverse order of showPart: the escapes must become characters before the URL encoding,
    // or the backslashes themselves would be encoded.
    part.convertEscaped(0);
    StrStore encoded;
    encoded.encodeURL(part.c_str(), 1);
    part = std::move(encoded);
}

// Applies treat to the name and the value of "name=value", or to the whole entry without '='.
template <typename Treat>
void treatPair(StrStore& entry, Treat treat)
{
    // Only the first '=' divides the entry: "a=b=c" gives the name "a" and the value "b=c".
    // Splitting before treat keeps the dividing '=' out of the decoding and encoding.
    const std::u16string whole(entry.c_str(), entry.length);
    const size_t equals = whole.find(u'=');
    if (equals == std::u16string::npos) {
        treat(entry);
        return;
    }
    StrStore name(whole.substr(0, equals));
    StrStore value(whole.substr(equals + 1));
    treat(name);
    treat(value);
    entry = std::move(name);
    // The '=' is put back even when the value is empty, so "name=" stays different from "name".
    entry << u'=' << value;
}

}  // namespace

TKyListEditorForm::TKyListEditorForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("KyListEditorForm"));
    // Without a global configuration the form simply keeps Qt's defaults.
    if (GlobalConfigClass* config = GlobalConfigClass::getGlobal()) config->KyInitializeForm(this);
    resize(534, 311);
    setMinimumSize(430, 200);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Qt would otherwise make a focused button the default one; this way OK stays the dialog's
        // default button.
        b->setAutoDefault(false);
        return b;
    };
    ClearBtn = button(QStringLiteral("Clear"), "ClearBtn");
    OKBtn = button(QStringLiteral("OK"), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = button(QStringLiteral("Cancel"), "CancelBtn");
    HelpBtn = button(QStringLiteral("Help"), "HelpBtn");
    connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ClearBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
}

void TKyListEditorForm::setMode(int newMode)
{
    // A dialog in a fixed mode ignores every later change, also the one asked for by reset.
    if (mode >= FixedModes) return;
    mode = newMode;
    // Modes other than these two leave the separator as it was.
    if (mode == ModeList) separator = u';';
    else if (mode == ModePostData) separator = u'&';
}

void TKyListEditorForm::reset()
{
    // The text being edited is not cleared. In a fixed mode only the caption is reset, as setMode
    // then returns early.
    caption.setString(u"");
    setMode(ModeList);
}

QString TKyListEditorForm::linesOf(const StrStore& text, int mode, char16_t separator)
{
    StringArrayStore entries;
    // Empty entries get no line: "a;;b;" fills the memo with the two lines a and b.
    entries.setArrayFromString_Append(text.c_str(), separator,
                                      StringArrayStore::SplitDropEmpty | StringArrayStore::SplitSkipSeparatorRuns);
    QString lines;
    for (size_t i = 0; i < entries.getCount(); ++i) {
        StrStore entry(*entries.getStrStorePtr(static_cast<long long>(i)));
        if (mode == ModePostData) treatPair(entry, showPart);
        // Line breaks go between entries only, so the memo does not end in an empty line.
        if (i > 0) lines += QLatin1Char('\n');
        lines += toQ(entry);
    }
    return lines;
}

void TKyListEditorForm::listOf(const QString& lines, int mode, char16_t separator, StrStore& out)
{
    out.setString(u"");
    // Tracks whether anything has been written, not the line number: blank lines at the top must
    // not leave a separator at the start. The lines " a ", "" and "b" become "a;b".
    bool first = true;
    for (const QString& raw : lines.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        StrStore entry;
        assign(entry, toU16(line));
        if (mode == ModePostData) treatPair(entry, encodePart);
        // The treatment may leave nothing of an entry, and an empty one would put two separators
        // side by side.
        if (entry.length == 0) continue;
        if (!first) out << separator;
        out << entry;
        first = false;
    }
}

void TKyListEditorForm::getList(StrStore& out) const
{
    listOf(Memo1->toPlainText(), mode, separator, out);
}

void TKyListEditorForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing fills the memo from text, so a reused dialog starts from the caller's current list
    // and not from what was typed last time.
    FormShow();
}

void TKyListEditorForm::FormShow()
{
    // A caption given by the caller wins over the mode's own title. Fixed modes without one get
    // the title for plain strings.
    if (caption.length != 0) setWindowTitle(toQ(caption));
    else if (mode == ModePostData) setWindowTitle(QStringLiteral("Enter one name=value per line; do not URL encode"));
    else setWindowTitle(QStringLiteral("Enter one string per line"));
    Memo1->setPlainText(linesOf(text, mode, separator));
    Memo1->setFocus(Qt::OtherFocusReason);
}

int TKyListEditorForm::runModal()
{
    // Tests have no modal loop: the memo is filled as showing would fill it.
    if (modalRunner) {
        FormShow();
        return modalRunner(*this);
    }
    return exec();
}

// Only the memo is emptied; text and the caller's value stay, so Cancel still undoes it.
void TKyListEditorForm::ClearBtnClick()
{
    if (KyTaskDialogMBW(this, u"Are you sure you want to delete all the lines?", u"Quillmark: Clear?",
                        MB_YESNO | MB_ICONQUESTION) == IDYES)
        Memo1->clear();
}

void TKyListEditorForm::HelpBtnClick()
{
    StrStore help;
    const char16_t* instruction = u"Sorry, no help available.";
    // Quotes the separator in use, as editList may have set one other than ';'. Modes beyond the
    // two known ones get the apology and an empty help text.
    if (mode == ModeList) {
        instruction = u"Enter one value per line.";
        help.setString(u"The lines will be combined and separated with a '");
        help << separator << u"' character when you press the OK button to exit the editor.";
    } else if (mode == ModePostData) {
        instruction = u"Enter one name=value per line.";
        help.setString(u"Do not use URL encoding here; it will be encoded automatically when you press the OK "
                       u"button to exit the editor.\n\nYou can use these escape sequences:\n\n"
                       u"\\\\ - backslash character\n\\b - backspace\n\\f - form feed\n\\\\n - newline\n"
                       u"\\r - carriage return\n\\t - tab");
    }
    KyTaskDialogMBW(this, help.c_str(), u"Editor Help", MB_OK | MB_ICONINFORMATION, instruction);
}

// The dialog is made on first use and handed back through the reference. It is a child of owner,
// so the caller's pointer must not be used once owner has been destroyed.
void TKyListEditorForm::editList(QWidget* owner, TKyListEditorForm*& dialog, QLineEdit* edit, char16_t separator)
{
    if (!dialog) dialog = new TKyListEditorForm(owner);
    // Set on each call, because one dialog may serve fields with different separators.
    dialog->separator = separator;
    assign(dialog->text, toU16(edit->text()));
    if (dialog->runModal() != QDialog::Accepted) return;
    StrStore list;
    dialog->getList(list);
    const QString joined = toQ(list);
    // An equal text is not set again, which spares the field a needless change signal. Tidying
    // counts as a change: "a;;b" accepted untouched comes back as "a;b".
    if (joined != edit->text()) edit->setText(joined);
}

bool TKyListEditorForm::editList_PostData(QWidget* owner, TKyListEditorForm*& dialog, StrStore& text)
{
    if (!dialog) {
        dialog = new TKyListEditorForm(owner);
        // The mode is set only for a new dialog and brings the '&' separator with it; a dialog
        // passed in must already be in this mode.
        dialog->setMode(ModePostData);
    }
    const bool wasNone = std::u16string_view(text.c_str()) == NoPostData;
    dialog->text.setString(wasNone ? u"" : text.c_str());
    if (dialog->runModal() != QDialog::Accepted) return false;
    StrStore list;
    dialog->getList(list);
    // An empty result is stored as "(none)". It counts as no change if the text was "(none)"
    // before, while a text that was truly empty is replaced and reported as changed.
    if (list.length == 0) {
        if (wasNone) return false;
        text.setString(NoPostData);
        return true;
    }
    // The comparison uses the re-encoded list, so a text that only differs in how it was encoded
    // also counts as changed.
    if (std::u16string_view(list.c_str()) == std::u16string_view(text.c_str())) return false;
    text = std::move(list);
    return true;
}
