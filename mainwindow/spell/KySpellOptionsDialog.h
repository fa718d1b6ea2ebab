// KySpellOptionsDialog: the spell checker's configuration dialog: live spelling, internet
// addresses, words with two leading capitals, and which of the available dictionaries are the
// main dictionaries. OK writes the choices into the checker (the caller saves its configuration).
#pragma once

#include <QDialog>

class KySpellChecker;
class QCheckBox;
class QListWidget;

class KySpellOptionsDialog : public QDialog {
public:
    KySpellOptionsDialog(KySpellChecker& checker, QWidget* parent);
    // Shows the dialog; true when the user accepted it (the checker then holds the choices).
    bool run();

    QCheckBox* liveSpelling = nullptr;
    QCheckBox* internetAddresses = nullptr;
    QCheckBox* dualCaps = nullptr;
    QListWidget* dictionaries = nullptr;

    // Writes the dialog's choices into the checker.
    void apply();

private:
    KySpellChecker& checker;
};
