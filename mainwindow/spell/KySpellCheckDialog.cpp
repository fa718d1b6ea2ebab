// The Spelling dialog of the interactive check.
#include "KySpellCheckDialog.h"
#include "KyQtText.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Builds the window that checkRange asks about each refused word; one dialog serves many ask
// calls. The constructor ties each button to its own Answer code, and answer stores that code in
// given and ends the modal loop. ask then refills the widgets, runs the loop and turns given and
// the edit's text into the result. Picking a suggestion copies it into the edit, so the edit alone
// normally holds the replacement.
KySpellCheckDialog::KySpellCheckDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SpellCheckDialog"));
    setWindowTitle(QStringLiteral("Spelling"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    wordEdit = new QLineEdit(this);
    wordEdit->setObjectName(QStringLiteral("SpellWord"));
    wordEdit->setStyleSheet(QStringLiteral("color: #d00000"));
    grid->addWidget(wordEdit, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 2, 0);
    suggestionList = new QListWidget(this);
    suggestionList->setObjectName(QStringLiteral("SpellSuggestions"));
    grid->addWidget(suggestionList, 3, 0, 4, 1);
    auto button = [this, grid](QPushButton*& slot, const char* name, const QString& caption, int row, Answer a) {
        slot = new QPushButton(caption, this);
        slot->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so the one with the focus would take Enter;
        // turning this off keeps Enter on Change, the default button.
        slot->setAutoDefault(false);
        grid->addWidget(slot, row, 1);
        connect(slot, &QPushButton::clicked, this, [this, a] { answer(a); });
    };
    button(ignoreButton, "SpellIgnore", QStringLiteral("&Ignore"), 0, Ignore);
    button(ignoreAllButton, "SpellIgnoreAll", QStringLiteral("I&gnore All"), 1, IgnoreAll);
    button(changeButton, "SpellChange", QStringLiteral("&Change"), 2, Change);
    button(changeAllButton, "SpellChangeAll", QStringLiteral("Change A&ll"), 3, ChangeAll);
    button(addButton, "SpellAdd", QStringLiteral("&Add"), 4, Add);
    button(cancelButton, "SpellCancel", QStringLiteral("Cancel"), 6, Cancel);
    changeButton->setDefault(true);
    connect(suggestionList, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // The text is empty when no row is current, and copying that would wipe the word being
        // shown.
        if (!text.isEmpty()) wordEdit->setText(text);
    });
    connect(suggestionList, &QListWidget::itemDoubleClicked, this, [this] { answer(Change); });
}

void KySpellCheckDialog::answer(Answer a)
{
    // Stored before the dialog closes, because ask reads given once exec returns and ignores
    // exec's own result.
    given = a;
    if (a == Cancel)
        reject();
    else
        accept();
}

KySpellCheckDialog::Answer KySpellCheckDialog::ask(const std::u16string& word,
                                                   const std::vector<std::u16string>& suggestions,
                                                   std::u16string& replacement)
{
    asked = word;
    // Refilling the list can change its current row, which would send currentTextChanged and
    // overwrite the edit; the signals stay blocked until no row is current.
    suggestionList->blockSignals(true);
    suggestionList->clear();
    for (const std::u16string& s : suggestions) suggestionList->addItem(toQ(s));
    suggestionList->setCurrentRow(-1);
    suggestionList->blockSignals(false);
    wordEdit->setText(toQ(word));
    wordEdit->setFocus();
    // Escape and the window's close box reject the dialog without passing through answer, so
    // Cancel has to be in place beforehand; it also clears the answer to the previous word.
    given = Cancel;
    exec();
    // For "teh" with the suggestions "the" and "ten", Change on the untouched edit gives "the";
    // after a click on "ten" the edit already reads "ten" and is used as it stands.
    QString text = wordEdit->text();
    // Change without an edit takes the chosen suggestion, else the first.
    if (text == toQ(word) && suggestionList->count())
        text = (suggestionList->currentItem() ? suggestionList->currentItem() : suggestionList->item(0))->text();
    replacement.assign(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    // Change with nothing to change to ignores the word once.
    if ((given == Change || given == ChangeAll) && (replacement.empty() || replacement == word)) return Ignore;
    return given;
}
