// The find and replace dialog.
#include "KyFindReplaceDialog.h"
#include "KyQtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows one dialog for finding or replacing, filled from a stored options record, and turns the
// user's answer into search arguments. The constructor sets the fields from the record, finish()
// notes which button ended the dialog, args() reads the widgets, and storeInto() writes the
// choices back for next time. The controls for replacing exist only in replace mode, so the later
// methods test their pointers or the mode first. Option bits without a check box are carried
// through unchanged.
std::u16string fromQ(const QString& text)
{
    return text.toStdU16String();
}

QComboBox* historyBox(QWidget* parent, const char* name, const StringArrayStore& history)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Enter must not add the typed text to the list; the history grows only through storeInto().
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(30);
    // The history is offered, never substituted: the text is used exactly as typed. (An inline,
    // case-blind completion would turn "dog" into a stored "DOG", and Enter would pick that entry.)
    if (QCompleter* completer = box->completer()) {
        completer->setCaseSensitivity(Qt::CaseSensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
    }
    // Entries without a stored string are skipped. The length is passed along, so the text isn't
    // cut at an embedded null character.
    for (size_t i = 0; i < history.getCount(); ++i)
        if (const StrStore* entry = history.getStrStorePtr(static_cast<long long>(i)))
            box->addItem(QString::fromUtf16(entry->c_str(), static_cast<qsizetype>(entry->getLength())));
    return box;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

}  // namespace

// The record is only read here; changes reach a record through storeInto().
KyFindReplaceDialog::KyFindReplaceDialog(QWidget* parent, const QString& title, bool replacing,
                                         const KySearchDialogOptions& record, const std::u16string& initialText)
    : QDialog(parent), replacing(replacing)
{
    setObjectName(replacing ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    setWindowTitle(title);
    constexpr unsigned int shown = soCaseSensitive | soRegexp | soRegexpSubstitute | soWholeWords;
    // Keeps the bits the dialog doesn't manage, so args() can start from them. soRegexpSubstitute
    // is masked out in find mode too, although it has no check box there; storeInto() puts it
    // back.
    keptOptions = static_cast<unsigned int>(record.Options) & ~shown;

    auto* fields = new QFormLayout;
    findText = historyBox(this, "FindText", record.Searches);
    // A text given by the caller wins; otherwise the newest search is offered.
    const std::u16string offered = initialText.empty() ? KySearchDialogOptions::newest(record.Searches) : initialText;
    findText->setEditText(toQ(offered));
    // With everything selected, typing replaces the offered text and Enter accepts it.
    findText->lineEdit()->selectAll();
    fields->addRow(tr("&Text to find:"), findText);
    if (replacing) {
        replaceText = historyBox(this, "ReplaceText", record.Replaces);
        replaceText->setEditText(toQ(KySearchDialogOptions::newest(record.Replaces)));
        fields->addRow(tr("R&eplace with:"), replaceText);
    }

    const unsigned int options = static_cast<unsigned int>(record.Options);
    auto* choices = new QGridLayout;
    caseSensitive = checkBox(this, "CaseSensitive", tr("&Case sensitive"), options & soCaseSensitive);
    wholeWords = checkBox(this, "WholeWords", tr("&Whole words only"), options & soWholeWords);
    regularExpressions = checkBox(this, "RegularExpressions", tr("Regular e&xpressions"), options & soRegexp);
    backward = checkBox(this, "Backward", tr("Search &backwards"), record.Direction == sdBackward);
    entireScope = checkBox(this, "EntireScope", tr("From the &start (the end backwards)"),
                           record.Start == ssTextStartEnd);
    choices->addWidget(caseSensitive, 0, 0);
    choices->addWidget(wholeWords, 1, 0);
    choices->addWidget(regularExpressions, 2, 0);
    choices->addWidget(backward, 0, 1);
    choices->addWidget(entireScope, 1, 1);
    // These two boxes are made in replace mode only, which is why args() and storeInto() test
    // their pointers before reading them.
    if (replacing) {
        regexSubstitute = checkBox(this, "RegexSubstitute", tr("Groups ($1, \\1 ...) in the replacement"),
                                   options & soRegexpSubstitute);
        selectionOnly = checkBox(this, "SelectionOnly", tr("Replace all in the se&lection only"),
                                 record.ReplaceAllBounds == rbSelection);
        choices->addWidget(regexSubstitute, 3, 0);
        choices->addWidget(selectionOnly, 2, 1);
    }

    auto* buttons = new QDialogButtonBox(this);
    // Each button's click goes to finish() with its own answer, captured by value. The box's
    // accepted and rejected signals aren't connected, so the roles serve for placing the buttons
    // and finish() alone decides whether the dialog closes.
    auto addButton = [this, buttons](const char* name, const QString& caption, QDialogButtonBox::ButtonRole role,
                                     Answer answer) {
        auto* button = buttons->addButton(caption, role);
        button->setObjectName(QString::fromLatin1(name));
        QObject::connect(button, &QPushButton::clicked, this, [this, answer] { finish(answer); });
        return button;
    };
    if (replacing) {
        // In replace mode findButton is the Replace button, so Enter replaces once rather than
        // everywhere.
        findButton = addButton("ReplaceButton", tr("&Replace"), QDialogButtonBox::AcceptRole, ReplaceChosen);
        addButton("ReplaceAllButton", tr("Replace &All"), QDialogButtonBox::AcceptRole, ReplaceAllChosen);
    } else {
        findButton = addButton("FindButton", tr("&Find"), QDialogButtonBox::AcceptRole, FindChosen);
    }
    findButton->setDefault(true);
    addButton("CancelButton", tr("Cancel"), QDialogButtonBox::RejectRole, Cancelled);
    auto* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("HelpButton"));
    // Help doesn't go through finish(), so the dialog stays open and no answer is recorded.
    QObject::connect(help, &QPushButton::clicked, this, [this] {
        if (onHelp) onHelp();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(choices);
    layout->addWidget(buttons);
    findText->setFocus();
}

// With an empty search text, every answer but Cancelled leaves the dialog open with the focus on
// that field. An empty replacement is let through, which deletes what is found.
void KyFindReplaceDialog::finish(Answer answer)
{
    if (answer != Cancelled && findText->currentText().isEmpty()) {
        findText->setFocus();
        return;
    }
    // Set before accept() or reject(), so that code reacting to the closing already sees the
    // answer.
    chosen = answer;
    if (answer == Cancelled)
        reject();
    else
        accept();
}

// Builds the arguments from the widgets as they are now. The options start from keptOptions and
// each ticked box adds its bit; an unticked one needs no clearing, because the constructor masked
// those bits out.
KySearchArgs KyFindReplaceDialog::args() const
{
    KySearchArgs a;
    a.text = fromQ(findText->currentText());
    if (replaceText) a.replacement = fromQ(replaceText->currentText());
    a.options = keptOptions;
    if (caseSensitive->isChecked()) a.options |= soCaseSensitive;
    if (wholeWords->isChecked()) a.options |= soWholeWords;
    if (regularExpressions->isChecked()) a.options |= soRegexp;
    if (regexSubstitute && regexSubstitute->isChecked()) a.options |= soRegexpSubstitute;
    a.direction = backward->isChecked() ? sdBackward : sdForward;
    a.start = entireScope->isChecked() ? ssTextStartEnd : ssCursor;
    return a;
}

// Writes nothing after Cancelled, so a dismissed dialog leaves both the histories and the options
// alone.
void KyFindReplaceDialog::storeInto(KySearchDialogOptions& record) const
{
    if (chosen == Cancelled) return;
    const KySearchArgs a = args();
    KySearchDialogOptions::remember(record.Searches, a.text);
    if (replacing) KySearchDialogOptions::remember(record.Replaces, a.replacement);
    // The replace dialog's substitution choice stays as it was when only finding.
    const unsigned int kept = replacing ? 0u : (static_cast<unsigned int>(record.Options) & soRegexpSubstitute);
    record.Options = static_cast<int>(a.options | kept);
    record.Direction = a.direction;
    record.Start = a.start;
    // Without the check box, in find mode, the stored bounds stay as they were.
    if (selectionOnly) record.ReplaceAllBounds = selectionOnly->isChecked() ? rbSelection : rbAllText;
    // Written for each accepted answer, so a plain Find or Replace resets an earlier Replace All
    // to false.
    record.WasReplaceAllChosen = chosen == ReplaceAllChosen;
}
