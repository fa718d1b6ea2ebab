// TEditParserForm: the dialog that edits one parser entry of the parser table (parserclass): its
// file extensions, delimiters and whether syntax highlighting is on. The parser list makes one for
// each use, calls init with the entry and shows it modally; OK (OKBtnClick) writes the fields back
// into the entry, Cancel leaves it as it was. The live-spelling box is hidden: it shows and
// writes back the stored bit unchanged.
//
// One width is remembered for the whole program: the form's width whenever it is resized while
// visible; a new form takes it when it is positive. User-interface thread only.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class parserclass;

class TEditParserForm : public QDialog {
public:
    explicit TEditParserForm(QWidget* owner);

    // Shows the entry's values (null: nothing changes). Not owned.
    void init(parserclass* entry);
    // Writes the fields into the entry (other flag bits unchanged), then accepts.
    void OKBtnClick();

    // The remembered width (0: none yet).
    static int rememberedWidth;

    parserclass* parser = nullptr;   // not owned
    QGroupBox* ParserOptionsGroupBox = nullptr;
    QLabel* FileExtensionsLabel = nullptr;
    QLineEdit* FileExtEdit = nullptr;
    QLabel* DelimitersLabel = nullptr;
    QLineEdit* DelimitersEdit = nullptr;
    QCheckBox* EnableParserCheckBox = nullptr;
    QCheckBox* LiveSpellCheckBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    // FormResize: the width is remembered while the form is visible.
    void resizeEvent(QResizeEvent* event) override;
};
