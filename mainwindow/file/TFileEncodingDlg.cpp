// The encoding dialog.
#include "KySaveDialog.h"
#include "fileinfoclass.h"

#include "TFileEncodingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The encodings the editor writes, in the order of its encoding list; their names are the editor's.
const codepage_t EditorEncodings[] = {65001, 1200,  1201,  12000, 12001, 65000, 1252, 28591, 28605, 1250,
                                      28592, 1251,  20866, 1253,  1254,  1255,  1256, 1257,  1258,  874,
                                      932,   50220, 51932, 936,   54936, 950,   949,  437,   20127};

}  // namespace

// Shared by all dialogs of this type and empty until someone sets it, in which case the dialog
// runs through exec().
std::function<int(TFileEncodingDlg&)> TFileEncodingDlg::modalRunner;

// Builds the widgets once and leaves the encoding list empty, since its contents depend on the
// mode that ExecuteSave or ExecuteOpen sets. The dialog can then be used repeatedly; those two
// methods bring its state up to date each time.
TFileEncodingDlg::TFileEncodingDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FileEncodingDlg"));
    setMinimumWidth(500);
    setFixedHeight(165);

    Label1 = new QLabel(QStringLiteral("&File path:"), this);
    edPath = new QLineEdit(QStringLiteral("(read only - to change use browse button or double-click)"), this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setReadOnly(true);
    // A line edit has no double-click signal, so eventFilter watches for the event instead.
    edPath->installEventFilter(this);
    Label1->setBuddy(edPath);
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // An auto-default button takes over the Enter key when it has the focus. Turning this off here
    // and on Cancel leaves Enter to OK.
    btnBrowse->setAutoDefault(false);
    Label2 = new QLabel(QStringLiteral("&Encoding:"), this);
    cbEncodings = new QComboBox(this);
    cbEncodings->setObjectName(QStringLiteral("cbEncodings"));
    cbEncodings->setMaxVisibleItems(20);
    Label2->setBuddy(cbEncodings);
    cbPreamble = new QCheckBox(QStringLiteral("&Use encoding signature"), this);
    cbPreamble->setObjectName(QStringLiteral("cbPreamble"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    TipPanel = new QWidget(this);
    TipPanel->setObjectName(QStringLiteral("TipPanel"));
    TipPanel->setFixedHeight(30);
    Label3 = new QLabel(
        QStringLiteral("TIP: To use this dialog, hold 'Shift' while selecting most Open/Save commands."), TipPanel);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    auto* tipLayout = new QHBoxLayout(TipPanel);
    tipLayout->setContentsMargins(4, 0, 4, 0);
    tipLayout->addWidget(Label3);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(edPath, 0, 1);
    grid->addWidget(btnBrowse, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(cbEncodings, 1, 1);
    grid->addWidget(OKBtn, 1, 2);
    grid->addWidget(cbPreamble, 2, 1);
    grid->addWidget(CancelBtn, 2, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(TipPanel);

    QObject::connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    QObject::connect(cbEncodings, &QComboBox::currentIndexChanged, this,
                     [this](int index) { cbEncodingsChange(index); });
    QObject::connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The order matters: the mode decides what FillEncodings puts in, and the signature box has to be
// made visible first, because SetPreambleEnable leaves a hidden box alone. The arguments are
// written only after OK and a valid selection.
bool TFileEncodingDlg::ExecuteSave(KySaveDialog* dialog, codepage_t& codePage, bool& byteOrderMark)
{
    saveMode = true;
    saveDialog = dialog;
    cbPreamble->setVisible(true);
    FillEncodings();
    SelectCodePage(codePage);
    cbPreamble->setChecked(byteOrderMark);
    if (runModal() != QDialog::Accepted) return false;
    const codepage_t chosen = selectedCodePage();
    if (chosen == NotSelectable) return false;
    codePage = chosen;
    // The mark is read whether or not the box is enabled, so a code page such as 1252 can come
    // back together with true.
    byteOrderMark = cbPreamble->isChecked();
    return true;
}

// The caller puts any files already chosen into openFiles beforehand, as KyUpdate fills the path
// from there. The request is kept for btnBrowseClick and must stay alive while the dialog runs.
bool TFileEncodingDlg::ExecuteOpen(KyDialogs::FileRequest* request, std::u16string& fileName, codepage_t& codePage,
                                   bool& autodetect)
{
    saveMode = false;
    openDialog = request;
    saveDialog = nullptr;
    cbPreamble->setVisible(false);
    FillEncodings();
    SelectCodePage(codePage);
    KyUpdate();
    if (runModal() != QDialog::Accepted) return false;
    const codepage_t chosen = selectedCodePage();
    if (chosen == NotSelectable) return false;
    fileName = edPath->text().toStdU16String();
    autodetect = chosen == AutoDetect;
    // The autodetect marker is internal to the dialog: choosing that item returns code page 0 with
    // autodetect true, while choosing UTF-8 returns 65001 with false.
    codePage = chosen == AutoDetect ? 0 : chosen;
    return true;
}

void TFileEncodingDlg::KyUpdate()
{
    // Made writable first, so that choosing one file after several lifts the read-only state
    // again.
    edPath->setReadOnly(false);
    if (openFiles.empty()) {
        edPath->clear();
    } else if (openFiles.size() == 1) {
        edPath->setText(QString::fromStdU16String(openFiles.front()));
    } else {
        // The text is only a note in this case; the file names themselves are in openFiles.
        edPath->setText(QStringLiteral("(multiple files selected - use browse button or double-click to change)"));
        edPath->setReadOnly(true);
    }
}

int TFileEncodingDlg::runModal()
{
    if (modalRunner) {
        const int answer = modalRunner(*this);
        // exec() would record the answer in the dialog; doing so here keeps result() right for a
        // run that did not use it.
        setResult(answer);
        return answer;
    }
    return exec();
}

// Keeps codePages in step with the combo box, entry for entry, because selectedCodePage uses the
// box's index to look up the code page.
void TFileEncodingDlg::FillEncodings()
{
    const int mode = saveMode ? 0 : 1;
    // When the mode is unchanged, the list and also the last selection are kept.
    if (filledFor == mode && cbEncodings->count() > 0) return;
    // Clearing and adding items changes the current index, and cbEncodingsChange would then run
    // while the two lists are only partly filled.
    const QSignalBlocker quiet(cbEncodings);
    cbEncodings->clear();
    codePages.clear();
    if (!saveMode) {
        cbEncodings->addItem(QStringLiteral("Unicode (autodetect)"));
        codePages.push_back(AutoDetect);
    }
    for (codepage_t cp : EditorEncodings) {
        const char16_t* name = fileinfoclass::codePageName(cp);
        // An encoding without a name is left out of both lists, so their indexes still agree.
        if (!name) continue;
        cbEncodings->addItem(QString::fromUtf16(name));
        codePages.push_back(cp);
    }
    cbEncodings->setCurrentIndex(0);
    filledFor = mode;
    // The blocked signals would have done this, so it is called directly.
    SetPreambleEnable();
}

codepage_t TFileEncodingDlg::selectedCodePage() const
{
    const int index = cbEncodings->currentIndex();
    // The index is -1 when nothing is selected, and that must not reach the vector.
    if (index < 0 || static_cast<size_t>(index) >= codePages.size()) return NotSelectable;
    return codePages[static_cast<size_t>(index)];
}

void TFileEncodingDlg::SelectCodePage(codepage_t codePage)
{
    for (size_t i = 0; i < codePages.size(); ++i) {
        if (codePages[i] == codePage) {
            cbEncodings->setCurrentIndex(static_cast<int>(i));
            break;
        }
    }
    // The combo box sends no signal when the index found is already the current one, or when no
    // item matches, so the signature box is brought up to date here in any case.
    if (cbPreamble->isVisibleTo(this)) SetPreambleEnable();
}

void TFileEncodingDlg::SetPreambleEnable()
{
    // isVisibleTo asks whether the box would show if the dialog did. Plain isVisible would be
    // false before the dialog is shown, which is when the Execute methods prepare it.
    if (!cbPreamble->isVisibleTo(this)) return;
    cbPreamble->setEnabled(isUnicodeEncoding(selectedCodePage()));
}

// The dialog's own markers, AutoDetect and NotSelectable, fall under the default and count as not
// Unicode.
bool TFileEncodingDlg::isUnicodeEncoding(codepage_t codePage)
{
    switch (codePage) {
    case 1200:
    case 1201:
    case 12000:
    case 12001:
    case 65000:
    case 65001: return true;
    default: return false;
    }
}

void TFileEncodingDlg::cbEncodingsChange(int index)
{
    if (index > 0 && static_cast<size_t>(index) < codePages.size()
        && codePages[static_cast<size_t>(index)] == NotSelectable)
        cbEncodings->setCurrentIndex(index - 1);
    SetPreambleEnable();
}

void TFileEncodingDlg::btnBrowseClick()
{
    if (saveMode) {
        if (!saveDialog) return;
        // The save dialog starts from the path shown (the document's own, or one typed).
        const std::u16string shown = edPath->text().trimmed().toStdU16String();
        // Splits the path at its last slash: "/home/docs/a.txt" gives the folder "/home/docs" and
        // the name "a.txt", and "/a.txt" gives the folder "/". Text without a slash, or ending in
        // one, leaves the save dialog's own folder and name in place.
        const size_t slash = shown.find_last_of(u'/');
        if (slash != std::u16string::npos && slash + 1 < shown.size()) {
            saveDialog->InitialDir = slash ? shown.substr(0, slash) : std::u16string(u"/");
            saveDialog->FileName = shown.substr(slash + 1);
        }
        if (saveDialog->Execute(this)) edPath->setText(QString::fromStdU16String(saveDialog->FileName));
        return;
    }
    if (!openDialog) return;
    std::vector<std::u16string> chosen;
    // Cancelling the open dialog keeps the files chosen before and the path shown for them.
    if (!KyDialogs::current().openFile(this, *openDialog, chosen)) return;
    openFiles = chosen;
    KyUpdate();
}

bool TFileEncodingDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edPath && event->type() == QEvent::MouseButtonDblClick) {
        btnBrowseClick();
        // Returning true ends the event here, so the line edit does not also select the word under
        // the mouse.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
