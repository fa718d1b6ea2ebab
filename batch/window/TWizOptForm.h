// TWizOptForm: the Batch Wizard options dialog. It edits a copy of the program's options
// (workingOptions, taken at each show): check boxes and radio buttons change the copy at once, OK
// reads the text fields into it, brings every number into its range and assigns it to the
// program's options; Cancel drops it. Its "More" menu exports the options to a ".bwo" file and
// imports one into the copy.
//
// The Batch Wizard window makes it once as its child and shows it modally. User-interface thread.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

#include "BatchWizClass.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TWizOptForm : public QDialog {
public:
    // modeFlags bits, each cleared when used (the Tool page also clears the Limits page).
    static constexpr uint32_t ModeToolPage = 0x1;
    static constexpr uint32_t ModeLimitsPage = 0x2;
    // saveOptions flag: only into workingOptions.
    static constexpr unsigned int SaveWorkingOnly = 0x1;
    // loadBWOFile flag and results.
    static constexpr unsigned int LoadAsk = 0x1;
    static constexpr int LoadCancelled = -4;
    // The number of targets above which OK warns about resources.
    static constexpr unsigned long long LargeTargetCount = 5000;

    explicit TWizOptForm(QWidget* owner);

    // Shows the dialog modally: QDialog::Accepted after OK.
    int runModal();
    // workingOptions into the controls.
    void update();
    // The controls' texts into workingOptions (brought into range); without SaveWorkingOnly then
    // workingOptions into the program's options.
    void saveOptions(unsigned int flags);
    // LoadAsk: the user chooses the file first. LoadCancelled, or loadBWOFile's result.
    int loadBWOFile(QWidget* owner, StrStore& file, BatchWizClass& options, unsigned int flags);

    void FormShow();
    void FormClose();
    void OKBtnClick();
    void HelpBtnClick();
    void WizOptionsExportClick();
    void ValOptionsImportClick();
    void WizardOptionsTreeViewChange(QTreeWidgetItem* node);
    void ToolComboBoxChange();
    void MultipleHTMLPageReportClick();

    BatchWizClass workingOptions;
    uint32_t modeFlags = ModeLimitsPage;

    // Tests answer the dialog here instead of a modal loop (after FormShow has filled it).
    static std::function<int(TWizOptForm&)> modalRunner;

    QTreeWidget* WizardOptionsTreeView;
    QLabel* BWOTopLabel;
    QStackedWidget* WizardOptionsPageControl;
    QLineEdit* DefaultLinkFollowExtensionsEdit;
    QLineEdit* MaximumTargetsEdit;
    QLineEdit* MaximumHTTPRequests;
    QLineEdit* URLTimeout;
    QLineEdit* PreRequestWait;
    QLineEdit* SourceSpreadEdit;
    QLineEdit* NavSpreadEdit;
    QLineEdit* ReportsPerPageEdit;
    QLabel* NavSpreadLabel;
    QLabel* ReportsPerPageLabel;
    QLineEdit* HTMLReportFilenameEdit;
    QLineEdit* HTMLReportCSSFilenameEdit;
    QLineEdit* HTMLReportFooterFilenameEdit;
    QComboBox* ToolComboBox;
    QComboBox* ToolSubtypeComboBox;
    QLabel* ToolToUseLabel;
    QButtonGroup* VerbosityRadioGroup;
    QPushButton* VEOButton;
    QPushButton* LinkConnectionsButton;   // the engine's options on their link page
    QPushButton* WizOptionsButton;
    QMenu* WizOptionsPopupMenu;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    // A check box and the bit it shows.
    struct Box {
        QCheckBox* box;
        bool second;  // flags2, else flags
        uint32_t bit;
    };
    std::vector<Box> boxes;
    // The check box of an object name, or null.
    QCheckBox* checkBox(const char* name) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setLayoutEnabled();
    QWidget* pageOf(const QString& node) const;
    bool shownByRunner = false;
};
