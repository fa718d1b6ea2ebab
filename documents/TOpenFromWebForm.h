// TOpenFromWebForm: the modal dialog in which the user enters an HTTP request (URL, agent,
// Accept-Language, POST data, user name and password, HTTP version) and a few fetch options, with
// six most-recent-first lists kept in the interface settings record and the settings store (user
// names and passwords as secrets, never in the clear). Mode ModeOpen: File > Open from the Web;
// ModeBatchTarget: the Batch Wizard's new URL target. The caller sets the mode, runs the dialog
// and, when accepted, takes getFileInfoExtraClass(). The dialog opens where the last one closed
// ("OpenFromWebFormPosition"). User-interface thread only.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class StringArrayStore;
class TKyListEditorForm;
class fileinfoextraclass;

class TOpenFromWebForm : public QDialog {
public:
    static constexpr unsigned int ModeBatchTarget = 0x1;
    static constexpr unsigned int ModeOpen = 0x2;
    static constexpr unsigned int ModeNoPasswordList = 0x4;  // set by the show: passwords are not kept

    // Versions the built-in lists are marked with.
    static constexpr int LanguagesVersion = 90191;
    static constexpr int PostDataVersion = 150205;
    static constexpr int AgentsVersion = 211020;

    explicit TOpenFromWebForm(QWidget* owner);
    ~TOpenFromWebForm() override;

    // Fills empty lists with the built-in entries and brings an older agent list up to date; true
    // when the agent list changed (it is stored again then).
    static bool prepareLists(StringArrayStore& languages, StringArrayStore& agents, StringArrayStore& postData);

    // Validates and records the entries; the dialog stays open without a URL.
    void OKBtnClick();
    // A new web origin from the fields; the caller owns it.
    fileinfoextraclass* getFileInfoExtraClass() const;
    // Reloads the user name and password combos from their lists.
    void KyUpdate();
    void UseUPCheckBoxClick();
    void PostDataEditButtonClick();

    unsigned int mode = ModeOpen;
    StringArrayStore* urlList = nullptr;
    StringArrayStore* agentList = nullptr;
    StringArrayStore* languageList = nullptr;
    StringArrayStore* usernameList = nullptr;
    StringArrayStore* passwordList = nullptr;
    StringArrayStore* postDataList = nullptr;
    TKyListEditorForm* listEditor = nullptr;

    QComboBox* URLCombo = nullptr;
    QComboBox* AgentCombo = nullptr;
    QComboBox* LangCombo = nullptr;
    QComboBox* PostDataCombo = nullptr;
    QPushButton* PostDataEditButton = nullptr;
    QPushButton* NewAgentHelpButton = nullptr;
    QPushButton* LangHelpButton = nullptr;
    QCheckBox* UseUPCheckBox = nullptr;
    QComboBox* UsernameCombo = nullptr;
    QComboBox* PasswordCombo = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLabel* UsernameLabel = nullptr;
    QLabel* PasswordLabel = nullptr;
    QCheckBox* HTTP11CheckBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* OptionsButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QMenu* OptionsPopupMenu = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void fill(QComboBox* combo, const StringArrayStore* list);
    void record(StringArrayStore* list, const QString& text, const char16_t* key, unsigned int flags);
    void AgentHelpButtonClick();
    void LangHelpButtonClick();
    void DeleteFromRegistryBtnClick();
    bool prepared = false;
};
