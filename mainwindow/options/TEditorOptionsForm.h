// TEditorOptionsForm: the modal Editor Options dialog ("Quillmark Editor Options"). A tree of page
// names chooses a page; the pages edit a working copy of the program configuration and copies of
// the interface settings' option words. OK (saveOptions) copies them back into the records the
// dialog was made with; Cancel discards them. Every showing starts from fresh copies. The page
// set-up (the file types list, the style list) happens once per dialog object.
//
// The caller keeps one dialog for the run, sets openPageRequest before showing it and, when it
// returns accepted, stores and applies the settings. User-interface thread only.
#pragma once

#include "prgconfigclass.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class interfaceclass;
class KyEditDocument;
class KyEditView;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TEditorOptionsForm : public QDialog {
public:
    // ---- openPageRequest ----
    static constexpr int OpenNoPage = 0;
    static constexpr int OpenFileTypesPage = 1;
    static constexpr int OpenResultsPage = 2;
    static constexpr int PageRequestServed = -1;
    // ---- setUpPages ----
    static constexpr uint32_t SetUpFileTypes = 0x1;
    static constexpr uint32_t SetUpFontsAndColors = 0x2;
    static constexpr uint32_t SetUpStyleList = 0x4;
    // The results window's font when none is stored.
    static constexpr const char16_t* DefaultResultsFont = u"Segoe UI";

    // The records edited; both outlive the dialog. The style chosen for the next start is the
    // program object's (KyOptionsSettings.h).
    TEditorOptionsForm(QWidget* owner, prgconfigclass& config, interfaceclass& ui);
    ~TEditorOptionsForm() override;

    // Takes fresh copies of the records and sets every control from them (FormShow's work; also
    // run by showEvent).
    void FormShow();
    // OK's work: the controls and copies go back into the records (see the accept rules below).
    void saveOptions();
    // Shows the page of the node (null: the selected one; nothing when none is selected).
    void EditorOptionsTreeViewChange(QTreeWidgetItem* node);
    // Edits the selected file type's parser entry in place (Cancel of the parser dialog keeps it).
    void EditRowBtnClick();
    // The object name of the page shown ("" for none); the selected node's help topic.
    QString pageName() const;
    const char16_t* helpTopic() const;

    // Accept rules of the number edits: the text as a decimal integer taken when at least minimum;
    // false (the setting left as it is) for text that is no number or is below the minimum.
    static bool takeNumber(const QString& text, int32_t minimum, int32_t& setting);
    // The maximum line length to parse: below 256 becomes 256; no number leaves it.
    static bool takeMaxLineLength(const QString& text, uint32_t& setting);
    // Documents before single-line tabs: unsigned, below 6 becomes 5; no number leaves it.
    static bool takeMaxDocs(const QString& text, uint32_t& setting);

    // The spelling options behind "More Spelling Options...": opened over the dialog from the
    // live-spelling choice given, they answer the choice they end with (empty: the button changes nothing).
    std::function<bool(QWidget* owner, bool liveSpelling)> moreSpellingOptions;
    // The button's work: the live-spelling choice goes to the options and comes back into the
    // copy, the interface record and the check box.
    void MoreSpellingOptionsButtonClick();
    // Puts the running live spelling back to a choice (empty: nothing follows the record's bit).
    std::function<void(bool on)> restoreLiveSpelling;
    // Cancel, Escape and the close box: the live spelling the spelling options changed goes back
    // to what it was when the dialog was shown; everything else is discarded.
    void reject() override;

    int openPageRequest = OpenNoPage;
    uint32_t setUpPages = 0;

    // ---- the working copies ----
    prgconfigclass workConfig;
    uint32_t workFlags40 = 0;
    uint32_t workFlags2 = 0;
    uint32_t workFlags3 = 0;
    uint32_t workFlags4 = 0;
    uint32_t workFlags5 = 0;
    uint32_t workTipFlags = 0;
    uint32_t workMaxLineLength = 0;
    uint32_t workMaxDocs = 100;
    bool savedLiveSpelling = false;   // the live-spelling bit when the dialog was shown
    QString workResultsFontName;

    // ---- controls (object names as the form names them) ----
    QTreeWidget* EditorOptionsTreeView = nullptr;
    QStackedWidget* EditorOptionsPageControl = nullptr;
    QLabel* EOTopLabel = nullptr;
    QWidget* TopPanel = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* VEOButton = nullptr;
    QLineEdit* ClipboardWatchTags = nullptr;
    QLineEdit* MaxDocsBeforeSingleLineTabsEdit = nullptr;
    QLineEdit* FocusTimeEdit = nullptr;
    QLineEdit* RightMarginEdit = nullptr;
    QLineEdit* TabWidthEdit = nullptr;
    QLineEdit* IndentWidthEdit = nullptr;
    QLineEdit* MaxLineLengthEdit = nullptr;
    QLineEdit* DefaultExtEdit = nullptr;
    QLineEdit* PreviewExtensionsEdit = nullptr;
    QLineEdit* AutoUpdateFolderEdit = nullptr;
    QPushButton* AutoUpdateFolderBtn = nullptr;
    QLabel* DownloadUpdatedFolderLabel = nullptr;
    QLabel* FontLabel = nullptr;
    QComboBox* NoExtensionFileTypeComboBox = nullptr;
    QTreeWidget* FileTypesListView = nullptr;   // rows keep their parser entry (not owned)
    QFontComboBox* ResultsFontComboBox = nullptr;
    QComboBox* StyleThemeComboBox = nullptr;
    std::vector<QRadioButton*> DocumentChangesRadioGroup;
    std::vector<QRadioButton*> SaveFileFormatRadioGroup;

    // The Fonts and Colors page's sample editor (editable) and its document: set up the first time
    // the page is shown; each colour chosen there but the focus colour shows in it at once.
    KyEditView* LMDEditView1 = nullptr;
    std::unique_ptr<KyEditDocument> LMDEditDocument1;
    // The sample's line colours: 1 (error), 2 (warning) or 3 (message line) for a line holding
    // " line" whose letters hold "errorline", "warningline" or "messageline"; 0 for other lines.
    static int sampleLineStyle(const std::u16string& line);

    // A check box of the pages by object name (null for none).
    QCheckBox* checkBox(const char* name) const;

private:
    struct BitBox {
        QCheckBox* box;
        uint32_t* word;
        uint32_t bit;
    };
    struct PageNode {
        QTreeWidgetItem* node;
        int page;
        const char16_t* help;
        unsigned int labelFlags;
    };
    void buildPages();
    void buildButtons();
    QWidget* addPage(const char* name);
    void setControlsFromCopies();
    void updateEnabledStates();
    void fillFileTypes();
    void fillStyleList();
    void updateFontLabel();
    void chooseFont();
    // True when a colour was chosen (stored into color).
    bool chooseColor(int32_t& color, bool askFocusLine, bool askCurrentLine);
    // The sample editor (TEditorOptionsFormSample.cpp).
    void buildSample(QWidget* page);
    void setUpSample();
    void updateSampleColors();
    void updateSampleFont();
    void updateSampleLineStyles();
    void fontColorChosen();
    void chooseUpdateFolder();
    void showHelp();

    prgconfigclass& config;
    interfaceclass& ui;
    std::vector<BitBox> bitBoxes;
    std::vector<PageNode> pageNodes;
    QTreeWidgetItem* blankNodeFallback = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // FormHide: the placement is stored.
    void hideEvent(QHideEvent* event) override;
};
