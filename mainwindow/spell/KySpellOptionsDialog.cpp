// The spelling options dialog.
#include "KySpellOptionsDialog.h"
#include "KyQtText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "KySpellChecker.h"

// Shows the checker's options and main dictionaries as check marks and writes them back only on
// OK. The constructor copies the checker's state into the widgets, run shows the dialog modally,
// and apply transfers the marks after acceptance. The dialog keeps a reference to the checker,
// which must outlive it. Storing the configuration is left to the caller.
KySpellOptionsDialog::KySpellOptionsDialog(KySpellChecker& checker, QWidget* parent) : QDialog(parent), checker(checker)
{
    setObjectName(QStringLiteral("SpellOptionsDialog"));
    setWindowTitle(QStringLiteral("Spelling Options"));
    auto* layout = new QVBoxLayout(this);
    const uint32_t options = checker.options();
    liveSpelling = new QCheckBox(QStringLiteral("Check spelling as you &type"), this);
    liveSpelling->setChecked(options & KySpellChecker::OptionLiveSpelling);
    internetAddresses = new QCheckBox(QStringLiteral("Ignore &Internet and e-mail addresses"), this);
    internetAddresses->setChecked(options & KySpellChecker::OptionInternetAddresses);
    dualCaps = new QCheckBox(QStringLiteral("Report words with two leading &capitals"), this);
    dualCaps->setChecked(options & KySpellChecker::OptionDualCaps);
    for (QCheckBox* box : {liveSpelling, internetAddresses, dualCaps}) layout->addWidget(box);
    auto* dictionariesLabel = new QLabel(QStringLiteral("&Main dictionaries:"), this);
    layout->addWidget(dictionariesLabel);
    dictionaries = new QListWidget(this);
    // Lets the label's shortcut, Alt+M, move the focus to the list, which has no caption of its
    // own.
    dictionariesLabel->setBuddy(dictionaries);
    // Rows come from the available dictionaries alone, so a main dictionary in use but not
    // available gets no row.
    for (const std::u16string& name : checker.availableDictionaries()) {
        auto* item = new QListWidgetItem(toQ(name), dictionaries);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checker.hasMainDictionary(name) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(dictionaries);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void KySpellOptionsDialog::apply()
{
    // Clears just the three bits that have a box and keeps the others as they are. Each ticked box
    // then sets its bit again, so an unticked one ends up off.
    uint32_t options = checker.options() & ~(KySpellChecker::OptionLiveSpelling | KySpellChecker::OptionInternetAddresses |
                                             KySpellChecker::OptionDualCaps);
    if (liveSpelling->isChecked()) options |= KySpellChecker::OptionLiveSpelling;
    if (internetAddresses->isChecked()) options |= KySpellChecker::OptionInternetAddresses;
    if (dualCaps->isChecked()) options |= KySpellChecker::OptionDualCaps;
    checker.setOptions(options);
    // Main dictionaries that are not installed stay in the list; the shown ones follow their marks.
    for (int i = 0; i < dictionaries->count(); ++i) {
        const QString text = dictionaries->item(i)->text();
        // Copied into a string of its own, because the pointer from utf16 belongs to text, which
        // lasts for one round of the loop.
        const std::u16string name(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
        const bool wanted = dictionaries->item(i)->checkState() == Qt::Checked;
        // A ticked dictionary is added only if it is not yet in use, so pressing OK repeatedly
        // does not add it twice. Removal is asked for every unticked row, whether or not it was in
        // use.
        if (wanted && !checker.hasMainDictionary(name)) checker.addMainDictionary(name);
        if (!wanted) checker.removeMainDictionary(name);
    }
}

bool KySpellOptionsDialog::run()
{
    // Cancel, Escape and the close box all end here, with the checker untouched.
    if (exec() != QDialog::Accepted) return false;
    apply();
    return true;
}
