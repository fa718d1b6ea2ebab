// KySpellCheckDialog: the "Spelling" dialog of the interactive check: the word not in the
// dictionary (which the user may type over), the suggestions, and the answers Ignore, Ignore All,
// Change, Change All, Add and Cancel. The check asks it once per refused word (ask), modally.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class KySpellCheckDialog : public QDialog {
public:
    enum Answer { Ignore, IgnoreAll, Change, ChangeAll, Add, Cancel };

    explicit KySpellCheckDialog(QWidget* parent);

    // Shows the word with its suggestions and waits for the answer; replacement: the text the word
    // is to become (Change, ChangeAll).
    Answer ask(const std::u16string& word, const std::vector<std::u16string>& suggestions,
               std::u16string& replacement);

    QLineEdit* wordEdit = nullptr;
    QListWidget* suggestionList = nullptr;
    QPushButton* ignoreButton = nullptr;
    QPushButton* ignoreAllButton = nullptr;
    QPushButton* changeButton = nullptr;
    QPushButton* changeAllButton = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void answer(Answer a);
    Answer given = Cancel;
    std::u16string asked;
};
