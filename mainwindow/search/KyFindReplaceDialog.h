// KyFindReplaceDialog: the window's find dialog and, with a replacement field, its replace dialog.
// It shows the search-dialog record (histories newest first, options, direction, start, scope)
// and, when accepted, puts its choices back into the record: the texts go to the front of their
// histories. It searches nothing itself; its answer says which button closed it. The history boxes
// offer their entries as the user types (case counts) but never change what was typed. Access
// keys are unique: Alt+R is the Replace button, Alt+E the replacement field.
//
// Children by object name (tests drive them): FindText, ReplaceText (editable combo boxes),
// CaseSensitive, WholeWords, RegularExpressions, RegexSubstitute, Backward, EntireScope,
// SelectionOnly (check boxes), FindButton, ReplaceButton, ReplaceAllButton, CancelButton,
// HelpButton. User-interface thread only.
#pragma once

#include "KySearchTypes.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QPushButton;

class KyFindReplaceDialog : public QDialog {
public:
    enum Answer { Cancelled = 0, FindChosen, ReplaceChosen, ReplaceAllChosen };

    // replacing: the replace dialog. initialText: the text offered (else the newest history entry).
    KyFindReplaceDialog(QWidget* parent, const QString& title, bool replacing, const KySearchDialogOptions& record,
                        const std::u16string& initialText);

    Answer answer() const { return chosen; }
    // The record as the dialog leaves it (histories, options, direction, start, scope, the chosen
    // button); nothing is changed for a cancelled dialog.
    void storeInto(KySearchDialogOptions& record) const;
    // The arguments of the search chosen.
    KySearchArgs args() const;

    // The Help button calls it (nothing when empty).
    std::function<void()> onHelp;

private:
    void finish(Answer answer);
    QComboBox* findText = nullptr;
    QComboBox* replaceText = nullptr;
    QCheckBox* caseSensitive = nullptr;
    QCheckBox* wholeWords = nullptr;
    QCheckBox* regularExpressions = nullptr;
    QCheckBox* regexSubstitute = nullptr;
    QCheckBox* backward = nullptr;
    QCheckBox* entireScope = nullptr;
    QCheckBox* selectionOnly = nullptr;
    QPushButton* findButton = nullptr;
    bool replacing = false;
    unsigned int keptOptions = 0;   // option bits the dialog does not show
    Answer chosen = Cancelled;
};
