// TFileEncodingDlg: the small dialog in which the user picks the encoding (code page) and, when
// saving, the byte-order mark ("encoding signature") of a file, with the file's path above. The
// main window makes one, keeps it and sets its caption before each use.
//
// ExecuteSave shows it modally in save mode: the encodings the editor can write (never the
// autodetect item), the "&Use encoding signature" box (enabled only for Unicode encodings; it keeps
// its check mark while disabled) and the path edit, which the caller fills and may make writable;
// the browse button (or a double-click on the path) runs the save dialog and shows its choice.
// On OK the chosen code page and mark come back and the path is edPath's text.
//
// ExecuteOpen shows it in open mode: "Unicode (autodetect)" first, no signature box; the path shows
// the file chosen in the open dialog (openFiles; several files make it read-only with a note), and
// browse runs the open dialog again. On OK the path, the code page (autodetect and 0 both as 0)
// and whether autodetect was chosen come back.
//
// The list is filled again only when the mode changes (open mode puts "Unicode (autodetect)"
// first). The modal run goes through modalRunner when one is set (tests answer there with the
// dialog's own widgets), else exec(). User-interface thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KyCodePage.h"
#include "KyServices.h"

class KySaveDialog;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TFileEncodingDlg : public QDialog {
public:
    // Code page of the autodetect item, and of an item that cannot be chosen.
    static constexpr codepage_t AutoDetect = -1;
    static constexpr codepage_t NotSelectable = -2;

    explicit TFileEncodingDlg(QWidget* owner);

    // True on OK, with codePage and byteOrderMark set; false leaves both as they were.
    bool ExecuteSave(KySaveDialog* dialog, codepage_t& codePage, bool& byteOrderMark);
    // True on OK, with fileName, codePage and autodetect set; false leaves them as they were.
    // request: the open dialog's title, folder and filters (browse shows it); not owned.
    bool ExecuteOpen(KyDialogs::FileRequest* request, std::u16string& fileName, codepage_t& codePage, bool& autodetect);
    // The path edit as the open dialog's choice says.
    void KyUpdate();

    void btnBrowseClick();
    void cbEncodingsChange(int index);
    // The code page of the selected item (NotSelectable when none is).
    codepage_t selectedCodePage() const;
    // Selects the first item of that code page (none: the selection stays).
    void SelectCodePage(codepage_t codePage);
    // The editor's Unicode encodings: UTF-8, UTF-7, UTF-16 and UTF-32 in either order.
    static bool isUnicodeEncoding(codepage_t codePage);

    // The mode this dialog's list was last filled for: -1 never, 1 open, 0 save.
    int filledFor = -1;
    static std::function<int(TFileEncodingDlg&)> modalRunner;

    QWidget* TipPanel = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edPath = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cbEncodings = nullptr;
    QCheckBox* cbPreamble = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    std::vector<codepage_t> codePages;   // one per item of cbEncodings
    KySaveDialog* saveDialog = nullptr;  // while in save mode; not owned
    KyDialogs::FileRequest* openDialog = nullptr;   // while in open mode; not owned
    std::vector<std::u16string> openFiles;         // the files chosen in the open dialog
    bool saveMode = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillEncodings();
    void SetPreambleEnable();
    int runModal();
};
