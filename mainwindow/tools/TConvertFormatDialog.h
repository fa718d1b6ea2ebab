// TConvertFormatDialog: the small dialog of Tools > Convert Text File Format, in which the user
// picks the encoding and the line ends a file is converted to, with the file's name above. The
// modal run goes through modalRunner when one is set (tests answer there with the dialog's own
// widgets), else exec(). User-interface thread only.
#pragma once

#include "KyValidationRuns.h"

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

class TConvertFormatDialog : public QDialog {
public:
    TConvertFormatDialog(QWidget* owner, const std::u16string& file);

    // True on OK with the choice set; false leaves it as it was. The dialog opens on it.
    bool execute(KyConvertChoice& choice);
    KyConvertChoice selected() const;

    static std::function<int(TConvertFormatDialog&)> modalRunner;

    QLabel* fileLabel = nullptr;
    QComboBox* encodingBox = nullptr;
    QComboBox* lineEndBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
