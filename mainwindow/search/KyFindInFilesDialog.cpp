// The Find in Files dialog.
#include "KyFindInFilesDialog.h"
#include "KyQtText.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Runs one folder search at a time on a worker thread and shows its progress in a modeless dialog.
// startSearch() turns the fields into a query and hands the worker a set of callbacks that post
// batches, notes and the final summary back as queued calls. On the interface thread those calls
// become addMatches(), addNotes() and finished(), each dropped if its search number is no longer
// current. The thread object doubles as the running state: it stays joinable until finished(),
// startSearch() or the destructor joins it. Stopping only asks the search to end; the controls go
// back to idle when finished() runs.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* made = new QPushButton(caption, parent);
    made->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, so a focused Browse or Close would take Enter.
    // Turned off here, Enter goes to the button made default explicitly, which is Find.
    made->setAutoDefault(false);
    return made;
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

KyFindInFilesDialog::KyFindInFilesDialog(QWidget* parent, KyFolderSearch::Limits limits)
    : QDialog(parent), limits(limits)
{
    setObjectName(QStringLiteral("FindInFilesDialog"));
    setWindowTitle(tr("Find in Files"));
    setModal(false);

    folderEdit = lineEdit(this, "FolderEdit");
    auto* browseButton = button(this, "BrowseButton", tr("&Browse..."));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderEdit, 1);
    folderRow->addWidget(browseButton);
    filterEdit = lineEdit(this, "FilterEdit");
    filterEdit->setText(QStringLiteral("*.html;*.htm;*.css;*.js"));
    filterEdit->setToolTip(tr("File names to search, such as *.html;*.css (empty: every file)"));
    findText = lineEdit(this, "FindText");
    auto* fields = new QFormLayout;
    fields->addRow(tr("&Text to find:"), findText);
    // A row of a layout gets no buddy from the form: the label names the edit itself.
    auto* folderLabel = new QLabel(tr("In &folder:"), this);
    folderLabel->setBuddy(folderEdit);
    fields->addRow(folderLabel, folderRow);
    fields->addRow(tr("File &names:"), filterEdit);

    regularExpression = checkBox(this, "RegularExpression", tr("Regular e&xpression"));
    caseSensitive = checkBox(this, "CaseSensitive", tr("&Case sensitive"));
    findButton = button(this, "FindButton", tr("F&ind"));
    findButton->setDefault(true);
    stopButton = button(this, "StopButton", tr("&Stop"));
    // Nothing runs yet. From here on showRunning() keeps Find and Stop in opposite states.
    stopButton->setEnabled(false);
    auto* closeButton = button(this, "CloseButton", tr("Close"));
    auto* choices = new QHBoxLayout;
    choices->addWidget(regularExpression);
    choices->addWidget(caseSensitive);
    choices->addStretch(1);
    choices->addWidget(findButton);
    choices->addWidget(stopButton);
    choices->addWidget(closeButton);

    resultList = new QTreeWidget(this);
    resultList->setObjectName(QStringLiteral("ResultList"));
    resultList->setHeaderLabels({tr("File"), tr("Line"), tr("Text")});
    resultList->setRootIsDecorated(false);
    resultList->setUniformRowHeights(true);
    resultList->setAllColumnsShowFocus(true);
    resultList->header()->setStretchLastSection(true);
    // The filter sees the list's key presses before the list does, which eventFilter() needs to
    // claim Enter.
    resultList->installEventFilter(this);
    noteList = new QListWidget(this);
    noteList->setObjectName(QStringLiteral("NoteList"));
    noteList->setMaximumHeight(80);
    noteList->hide();
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("StatusLabel"));
    statusLabel->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(choices);
    layout->addWidget(resultList, 1);
    layout->addWidget(noteList);
    layout->addWidget(statusLabel);
    resize(720, 480);

    connect(findButton, &QPushButton::clicked, this, [this] { startSearch(); });
    connect(stopButton, &QPushButton::clicked, this, [this] { stopSearch(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    // textEdited fires for typing but not for setText(), so offerFolder() can fill the field
    // without it counting as the user's choice.
    connect(folderEdit, &QLineEdit::textEdited, this, [this] { folderChosen = true; });
    connect(resultList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openItem(item); });
    findText->setFocus();
}

// The order matters: stop() first, so that join() doesn't wait for the whole folder to be
// searched. The join can't be left out, since destroying a joinable std::thread terminates the
// program.
KyFindInFilesDialog::~KyFindInFilesDialog()
{
    // The worker posts to this dialog: it ends before the dialog does (what it posted is dropped).
    if (search) search->stop();
    if (worker.joinable()) worker.join();
}

// An empty folder leaves the field as it is, so a document without a folder doesn't wipe an
// earlier offer.
void KyFindInFilesDialog::offerFolder(const QString& folder)
{
    if (!folderChosen && !folder.isEmpty()) folderEdit->setText(QDir::toNativeSeparators(folder));
}

void KyFindInFilesDialog::offerText(const QString& text)
{
    findText->setText(text);
    findText->selectAll();
}

void KyFindInFilesDialog::focusText()
{
    findText->setFocus(Qt::ActiveWindowFocusReason);
    findText->selectAll();
}

// Ends any running search, checks the fields, clears the old results and only then starts the new
// worker. A return at one of the checks leaves searchNumber unchanged, so the queued finished() of
// the search just stopped still runs and puts the buttons back.
bool KyFindInFilesDialog::startSearch()
{
    stopSearch();
    // Assigning a new thread to a joinable std::thread terminates the program, so the old one is
    // joined here. This blocks the window until run() returns, but can't deadlock on the posts,
    // because queued calls don't wait for the interface thread.
    if (worker.joinable()) worker.join();
    KyFolderSearch::Query query;
    query.folder = folderEdit->text().trimmed().toStdU16String();
    query.filter = filterEdit->text().toStdU16String();
    // Unlike the folder, the text isn't trimmed: spaces are part of what is searched for, and a
    // single space is a valid search.
    query.text = findText->text().toStdU16String();
    query.regularExpression = regularExpression->isChecked();
    query.caseSensitive = caseSensitive->isChecked();
    if (query.text.empty()) {
        statusLabel->setText(tr("Type the text to find."));
        findText->setFocus();
        return false;
    }
    if (query.folder.empty()) {
        statusLabel->setText(tr("Choose the folder to search."));
        folderEdit->setFocus();
        return false;
    }
    resultList->clear();
    noteList->clear();
    noteList->hide();
    shownMatches = 0;
    // Copied before the query is moved away below. addMatches() makes paths relative to this copy,
    // so editing the folder field during a search doesn't change how its results are shown.
    searchedFolder = query.folder;
    statusLabel->setText(tr("Searching..."));
    showRunning(true);

    search = std::make_shared<KyFolderSearch>(std::move(query), limits);
    // The worker copies what it found into events of this dialog; it never waits for the window.
    KyFolderSearch::Sink sink;
    // What an earlier search posted after it was stopped is dropped by its number.
    const uint64_t number = ++searchNumber;
    // The lambda is mutable so that the batch is really moved on; in a const closure std::move
    // would fall back to a copy.
    sink.matches = [this, number](std::vector<KyFolderSearch::Match>&& found) {
        QMetaObject::invokeMethod(
            this,
            [this, number, found = std::move(found)]() mutable {
                if (number == searchNumber) addMatches(std::move(found));
            },
            Qt::QueuedConnection);
    };
    sink.notes = [this, number](std::vector<KyFolderSearch::Note>&& notes) {
        QMetaObject::invokeMethod(
            this,
            [this, number, notes = std::move(notes)]() mutable {
                if (number == searchNumber) addNotes(std::move(notes));
            },
            Qt::QueuedConnection);
    };
    sink.beforeFile = beforeFile;
    // The worker holds its own shared_ptr to the search, so the object lives as long as run()
    // does. The summary is posted last, and queued calls to one object run in posting order, so
    // finished() comes after the batches and notes posted during run().
    worker = std::thread([this, number, running = search, sink] {
        const KyFolderSearch::Summary summary = running->run(sink);
        QMetaObject::invokeMethod(
            this,
            [this, number, summary] {
                if (number == searchNumber) finished(summary);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Returns at once without waiting. searchNumber stays the same, so matches already posted are
// still listed and finished() still reports the end.
void KyFindInFilesDialog::stopSearch()
{
    if (search) search->stop();
}

// The title is set only for the start; finished() chooses the closing title from the outcome.
void KyFindInFilesDialog::showRunning(bool running)
{
    findButton->setEnabled(!running);
    stopButton->setEnabled(running);
    if (running) setWindowTitle(tr("Find in Files - searching"));
}

// Appends one batch. The row shows a short form, while the item data keeps what openItem() needs:
// with the folder /site, the match /site/css/a.css is shown as css/a.css but PathRole holds the
// full path. Trimming affects only the shown text, not the stored column.
void KyFindInFilesDialog::addMatches(std::vector<KyFolderSearch::Match>&& matches)
{
    const QDir base(toQ(searchedFolder));
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(matches.size()));
    for (KyFolderSearch::Match& match : matches) {
        const QString path = toQ(match.path);
        auto* item = new QTreeWidgetItem({QDir::toNativeSeparators(base.relativeFilePath(path)),
                                          QString::number(match.line), toQ(match.text).trimmed()});
        item->setData(0, PathRole, path);
        item->setData(0, LineRole, static_cast<qlonglong>(match.line));
        item->setData(0, ColumnRole, static_cast<qlonglong>(match.column));
        item->setToolTip(0, path);
        items.append(item);
    }
    // Read before the batch is added, so only the first matches set the current row. Later batches
    // leave the user's place in the list alone.
    const bool first = resultList->topLevelItemCount() == 0;
    resultList->addTopLevelItems(items);
    shownMatches += matches.size();
    if (first && resultList->topLevelItemCount() > 0) resultList->setCurrentItem(resultList->topLevelItem(0));
    if (searching()) statusLabel->setText(tr("Searching... %n match(es) so far.", nullptr, static_cast<int>(shownMatches)));
}

void KyFindInFilesDialog::addNotes(std::vector<KyFolderSearch::Note>&& notes)
{
    for (const KyFolderSearch::Note& note : notes)
        noteList->addItem(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(toQ(note.path)), toQ(note.why)));
    // The list takes up room only once there is something in it; startSearch() hides it again.
    noteList->setVisible(noteList->count() > 0);
}

// Runs as the worker's last queued call. The thread has nothing left to do after posting it, so
// the join is short, and from then on searching() is false.
void KyFindInFilesDialog::finished(const KyFolderSearch::Summary& summary)
{
    if (worker.joinable()) worker.join();
    showRunning(false);
    using Outcome = KyFolderSearch::Outcome;
    const QString counts = tr("%1 match(es) in %2 of %3 file(s) searched.")
                               .arg(summary.matches)
                               .arg(summary.filesWithMatches)
                               .arg(summary.filesSearched);
    // The notes were queued before the summary, so the count is complete here. The leading space
    // lets the sentence be appended straight to the counts.
    QString left = noteList->count() ? tr(" %n file(s) or folder(s) left out (listed below).", nullptr, noteList->count())
                                     : QString();
    if (summary.notesNotListed)
        left += tr(" %1 more left out and not listed.").arg(summary.notesNotListed);
    QString text;
    switch (summary.outcome) {
    case Outcome::Finished: text = counts + left; break;
    case Outcome::Stopped: text = tr("Stopped. ") + counts + left; break;
    case Outcome::LimitReached:
        // Names the limit instead of the usual counts, since the search ended before covering
        // everything.
        text = tr("Stopped at %1 matches: the list holds no more. Narrow the folder, the file names or the text.")
                   .arg(limits.maxMatches)
               + left;
        break;
    // summary.error holds the pattern's error message here, but the folder's name in the next
    // case.
    case Outcome::BadPattern: text = tr("The regular expression is not valid: %1").arg(toQ(summary.error)); break;
    case Outcome::NoFolder: text = tr("There is no folder \"%1\".").arg(toQ(summary.error)); break;
    }
    statusLabel->setText(text);
    // The title tells the count too, where the window is seen but its list is not.
    const bool counted = summary.outcome != Outcome::BadPattern && summary.outcome != Outcome::NoFolder;
    setWindowTitle(counted ? tr("Find in Files - %n match(es)", nullptr, static_cast<int>(summary.matches))
                           : tr("Find in Files"));
    // Focus goes where the user has to act: to the field at fault, or to the matches, where Enter
    // opens the current row.
    if (summary.outcome == Outcome::BadPattern) findText->setFocus();
    else if (summary.outcome == Outcome::NoFolder) folderEdit->setFocus();
    else if (resultList->topLevelItemCount() > 0) resultList->setFocus();
    // Comes last, with the thread joined and the controls reset, so the callback may itself call
    // startSearch().
    if (onFinished) onFinished(summary);
}

// The item is null when Enter is pressed in a list with no current row; nothing is opened then.
void KyFindInFilesDialog::openItem(QTreeWidgetItem* item)
{
    if (!item || !onOpen) return;
    onOpen(item->data(0, PathRole).toString().toStdU16String(), item->data(0, LineRole).toLongLong(),
           item->data(0, ColumnRole).toLongLong());
}

bool KyFindInFilesDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a match opens it; the dialog's default button must not start a new search.
    if (watched == resultList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true consumes
        // the press even when there is no match to open.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openItem(resultList->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Escape, the Close button and closing the window all come through here. The search is only asked
// to stop, so its finished() may still arrive while the dialog is hidden.
void KyFindInFilesDialog::reject()
{
    stopSearch();
    QDialog::reject();
}

void KyFindInFilesDialog::browse()
{
    const QString current = folderEdit->text();
    const QString chosen = chooseFolder ? chooseFolder(current)
                                        : QFileDialog::getExistingDirectory(this, tr("Find in Files: Folder"), current);
    // An empty answer means the user cancelled, so both the folder and folderChosen keep their
    // values.
    if (chosen.isEmpty()) return;
    folderEdit->setText(QDir::toNativeSeparators(chosen));
    // setText() doesn't emit textEdited, so the choice has to be recorded by hand.
    folderChosen = true;
}
