// TGoToLineForm: the "Go To Line" dialog of the Go to Line/Char command. It has no logic of its
// own: the command sets GoToLineLabel to the document's range, runs it modally and reads the two
// edits, which take digits only from the keyboard (a pasted text is taken as it is, and the
// command checks it). The modal run goes through modalRunner when one is set (tests answer there
// with the dialog's own widgets), else exec(). Made by its caller for one use. User-interface
// thread only.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TGoToLineForm : public QDialog {
public:
    explicit TGoToLineForm(QWidget* owner);

    // QDialog::Accepted or Rejected.
    int runModal();
    static std::function<int(TGoToLineForm&)> modalRunner;

    QLabel* GoToLineLabel = nullptr;
    QLineEdit* GoToLineEdit = nullptr;
    QLabel* GoToCharLabel = nullptr;
    QLineEdit* GoToCharEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
