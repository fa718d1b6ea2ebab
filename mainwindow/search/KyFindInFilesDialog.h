// KyFindInFilesDialog: Find in Files over a folder on disk (Search > Find in Files, Ctrl+Shift+F).
// A folder, a file-name filter, the text, regular expression and case choices; Find runs a
// KyFolderSearch on a thread of its own, so that the window and the editor stay live, and the
// matches come into the list in batches as they are found; Stop (or closing the dialog) ends the
// search. Enter or a double click on a match opens its file at its line (onOpen). Files and
// folders left out are listed below the matches with the reason. The dialog is not modal: it
// stays open beside the documents and keeps its choices while the window lives.
//
// Children by object name (tests drive them): FolderEdit, BrowseButton, FilterEdit, FindText,
// RegularExpression, CaseSensitive (check boxes), FindButton, StopButton, CloseButton,
// ResultList (a tree: file, line, text), NoteList, StatusLabel. User-interface thread only; the
// worker thread only reads its own copy of the query and posts what it finds.
#pragma once

#include "KyFolderSearch.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class KyFindInFilesDialog : public QDialog {
public:
    // Item data of a match in ResultList's first column.
    static constexpr int PathRole = Qt::UserRole;
    static constexpr int LineRole = Qt::UserRole + 1;
    static constexpr int ColumnRole = Qt::UserRole + 2;

    explicit KyFindInFilesDialog(QWidget* parent, KyFolderSearch::Limits limits = {});
    ~KyFindInFilesDialog() override;

    // Starts a search with the fields as they are (a running one goes first). False when the
    // fields cannot make one (the status says why).
    bool startSearch();
    void stopSearch();
    bool searching() const { return worker.joinable(); }
    // Sets the folder offered when the dialog opens (a document's folder); the user's own choice
    // of this session wins once made.
    void offerFolder(const QString& folder);
    // The text to find, selected (a selection of the document when the dialog opens).
    void offerText(const QString& text);
    // The keys go to the text to find.
    void focusText();
    // Called when the last search has ended (tests wait for it).
    std::function<void(const KyFolderSearch::Summary&)> onFinished;
    // A match chosen by Enter or a double click: its file, line (from 1) and column.
    std::function<void(const std::u16string& path, int64_t line, int64_t column)> onOpen;
    // Runs on the worker thread before each file is read (tests hold the search there).
    std::function<void(const std::u16string& path)> beforeFile;
    // How the Browse button asks for a folder (tests answer for the user); empty: the file dialog.
    std::function<QString(const QString& current)> chooseFolder;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void addMatches(std::vector<KyFolderSearch::Match>&& matches);
    void addNotes(std::vector<KyFolderSearch::Note>&& notes);
    void finished(const KyFolderSearch::Summary& summary);
    void openItem(QTreeWidgetItem* item);
    void browse();
    void showRunning(bool running);

    KyFolderSearch::Limits limits;
    std::shared_ptr<KyFolderSearch> search;
    std::thread worker;
    std::u16string searchedFolder;
    uint64_t shownMatches = 0;
    uint64_t searchNumber = 0;
    bool folderChosen = false;

    QLineEdit* folderEdit = nullptr;
    QLineEdit* filterEdit = nullptr;
    QLineEdit* findText = nullptr;
    QCheckBox* regularExpression = nullptr;
    QCheckBox* caseSensitive = nullptr;
    QPushButton* findButton = nullptr;
    QPushButton* stopButton = nullptr;
    QTreeWidget* resultList = nullptr;
    QListWidget* noteList = nullptr;
    QLabel* statusLabel = nullptr;
};
