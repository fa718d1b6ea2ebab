// TWizardPropertiesForm: the modal dialog in which one target of the Batch Wizard's list is viewed
// and edited (its text, process and never-validate flags, folder options, a URL's request settings,
// the follow-links settings). The Batch Wizard window makes it once, sets editedTarget (and
// modeFlags) before each show, and reads targetChanged after OK. Nothing reaches the target before
// OK, and OK writes only what differs from the target's values.
//
// The dialog is a child of the Batch Wizard window and goes with it; its two list editors are its
// children. User-interface thread.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

#include "StrStore.h"

class BatchWizTargetClass;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TKyListEditorForm;

class TWizardPropertiesForm : public QDialog {
public:
    // modeFlags bits, each cleared when used.
    static constexpr uint32_t ModeFollowLinksPage = 0x1;   // open on the Follow Links page
    static constexpr uint32_t ModeCheckFollowLinks = 0x2;  // check Follow links when shown
    static constexpr const char16_t* NoPostData = u"(none)";
    static constexpr const char16_t* DefaultList = u"(default)";

    explicit TWizardPropertiesForm(QWidget* owner);

    // Shows the dialog modally for editedTarget: QDialog::Accepted after OK.
    int runModal();
    // Writes the controls into the target (only what differs) and sets targetChanged.
    void saveOptions();
    // Sets or clears bits in word by on; targetChanged when the word changed.
    void saveOptionsAux(bool on, uint32_t& word, uint32_t bits);
    void updateFollowLinksCheckBox();
    void updateUseUPCheckBox();

    // Events.
    void FormShow();
    void OKBtnClick();
    void HelpBtnClick();
    void MIMETypesEditButtonClick();
    void PostDataEditButtonClick();
    void LimitToResetBtnClick();

    BatchWizTargetClass* editedTarget = nullptr;  // not owned
    bool targetChanged = false;
    uint32_t modeFlags = 0;
    TKyListEditorForm* mimeTypesEditor = nullptr;  // a child
    TKyListEditorForm* postDataEditor = nullptr;   // a child

    // Tests answer the dialog here instead of a modal loop (after FormShow has filled it).
    static std::function<int(TWizardPropertiesForm&)> modalRunner;

    QTabWidget* WizardPropertiesPageControl;
    QWidget* GeneralSheet;
    QWidget* FolderSheet;
    QWidget* URLSheet;
    QWidget* FollowLinksSheet;
    QWidget* LimitAgeSheet;
    QLineEdit* TargetEdit;
    QCheckBox* ProcessTargetCheckBox;
    QCheckBox* NeverValidateCheckBox;
    QCheckBox* IncludeSubdirectoriesCheckBox;
    QCheckBox* ExcludeUnderscoreDirsCheckBox;
    QLineEdit* AgentEdit;
    QLineEdit* PostDataEdit;
    QPushButton* PostDataEditButton;
    QLineEdit* LangEdit;
    QLabel* UsernameLabel;
    QLineEdit* UsernameEdit;
    QLabel* PasswordLabel;
    QLineEdit* PasswordEdit;
    QCheckBox* UseUPCheckBox;
    QCheckBox* FollowLinksCheckBox;
    QLabel* LimitToLabel;
    QLineEdit* LimitToEdit;
    QPushButton* LimitToResetBtn;
    QLabel* ExtensionsLabel;
    QLineEdit* ExtensionsEdit;
    QLabel* Extensions_NoFollowLabel;
    QLineEdit* Extensions_NoFollowEdit;
    QLabel* MIMELabel;
    QLineEdit* MIMETypesEdit;
    QPushButton* MIMETypesEditButton;
    QLabel* DepthLabel;
    QLineEdit* DepthEdit;
    QLabel* DepthNoteLabel;
    QLabel* FollowLinksLabel;
    QLineEdit* DaysLimitEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    void showEvent(QShowEvent* event) override;
    // The minimum width and the height that show every page's captions whole.
    void fitToPages();

private:
    void setPageVisible(QWidget* page, bool visible);
};
