// The desktop services: their Qt forms.
#include "KyServices.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QThread>

#include <utility>

#include "KyEditView.h"

namespace {

// Dialogs, modifier keys and the clipboard are reached through three replaceable objects: each
// current() answers the installed one, or else a Qt form kept in a function static. install()
// swaps the pointer and returns the previous one so that a caller can put it back; installed
// objects are not owned here and must outlive their installation. Dialog arguments serve as both
// proposal and answer, and a cancelled dialog leaves them unchanged. The file dialogs share run(),
// which applies the filters, shows the dialog and collects the chosen paths.
QString qs(const std::u16string& s) { return QString::fromStdU16String(s); }

// ---- Qt forms ----

// The open dialog takes a name with wildcards typed into it ("*.html", "pages/*.htm") as a filter of
// the files it shows, as desktop dialogs do, instead of looking for a file of that name.
class OpenFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void accept() override
    {
        // Found by the object name Qt gives the field in its own dialog. When there is none, the
        // typed text counts as empty and the ordinary accept runs, so the code further down can
        // rely on the field.
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text().trimmed() : QString();
        const bool wildcard = typed.contains(u'*') || typed.contains(u'?');
        // A file whose real name contains * or ? is still opened by typing that name.
        if (!wildcard || QFileInfo::exists(directory().absoluteFilePath(typed))) {
            QFileDialog::accept();
            return;
        }
        QString pattern = typed;
        const qsizetype slash = typed.lastIndexOf(u'/');
        if (slash >= 0) {
            const QString folder = directory().absoluteFilePath(typed.left(slash + 1));
            if (QFileInfo(folder).isDir()) setDirectory(folder);
            pattern = typed.mid(slash + 1);
        }
        QStringList filters = nameFilters();
        // Typing the same pattern again moves it to the front instead of listing it twice.
        filters.removeAll(pattern);
        filters.prepend(pattern);
        setNameFilters(filters);
        selectNameFilter(pattern);
        // The dialog is still open here, as the base accept was not called; a pattern left in the
        // field would be taken again at the next accept.
        edit->clear();
        // What the typing selected in the lists would be taken with the next name typed.
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
            if (view->selectionModel()) view->selectionModel()->clearSelection();
    }
};

class QtDialogs : public KyDialogs {
public:
    bool openFile(QWidget* owner, FileRequest& request, std::vector<std::u16string>& chosen) override
    {
        OpenFileDialog dialog(owner, qs(request.title), qs(request.folder));
        dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        return run(dialog, request, chosen);
    }
    bool saveFile(QWidget* owner, FileRequest& request, std::u16string& chosen) override
    {
        QFileDialog dialog(owner, qs(request.title), qs(request.folder));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        std::vector<std::u16string> files;
        // The name proposed in its folder: a bare name would be taken in the dialog's own folder.
        std::u16string proposed = request.fileName;
        // "page.html" with the folder "/docs" becomes "/docs/page.html"; an absolute name is left
        // alone, and a folder that ends in a slash gets no second one.
        if (!proposed.empty() && proposed.front() != u'/' && !request.folder.empty())
            proposed = request.folder + (request.folder.back() == u'/' ? u"" : u"/") + proposed;
        if (!run(dialog, request, files, &proposed) || files.empty()) return false;
        chosen = files.front();
        return true;
    }
    bool chooseFolder(QWidget* owner, const std::u16string& title, std::u16string& folder) override
    {
        const QString chosen = QFileDialog::getExistingDirectory(owner, qs(title), qs(folder));
        if (chosen.isEmpty()) return false;
        folder = chosen.toStdU16String();
        return true;
    }
    bool chooseColor(QWidget* owner, int32_t& color) override
    {
        const QColor initial = KyEditView::toQColor(color);
        const QColor chosen = QColorDialog::getColor(initial, owner);
        if (!chosen.isValid()) return false;
        // Red goes in the lowest byte, then green, then blue: 255, 128, 0 gives 255 + 128 * 256 =
        // 33023. Transparency is not kept.
        color = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
        return true;
    }
    bool chooseFont(QWidget* owner, QFont& font) override
    {
        bool ok = false;
        // On cancel Qt returns the initial font, so only the flag tells whether a choice was made.
        const QFont chosen = QFontDialog::getFont(&ok, font, owner);
        if (ok) font = chosen;
        return ok;
    }
    bool chooseEncoding(QWidget* owner, const std::u16string& title, codepage_t& codePage, bool& byteOrderMark) override
    {
        // The row number links the list shown to this table, so the names must be unique. Code
        // page and mark together pick a row: the two UTF-8 rows differ only in the mark.
        static const struct {
            const char* name;
            codepage_t codePage;
            bool mark;
        } encodings[] = {
            {"Unicode (UTF-8)", 65001, false},          {"Unicode (UTF-8) with byte-order mark", 65001, true},
            {"Unicode (UTF-16 little-endian)", 1200, true}, {"Unicode (UTF-16 big-endian)", 1201, true},
            {"Western European (Windows-1252)", 1252, false}, {"Western European (ISO 8859-1)", 28591, false},
            {"Central European (Windows-1250)", 1250, false}, {"Cyrillic (Windows-1251)", 1251, false},
            {"Japanese (Shift-JIS)", 932, false},        {"Chinese Simplified (GBK)", 936, false},
        };
        QStringList items;
        int current = 0;
        for (size_t i = 0; i < std::size(encodings); ++i) {
            items << QString::fromLatin1(encodings[i].name);
            // A pair the table lacks, such as 1200 without a mark, leaves the first row
            // preselected.
            if (encodings[i].codePage == codePage && encodings[i].mark == byteOrderMark) current = static_cast<int>(i);
        }
        bool ok = false;
        const QString chosen = QInputDialog::getItem(owner, qs(title), QStringLiteral("Encoding:"), items, current, false, &ok);
        if (!ok) return false;
        const int index = static_cast<int>(items.indexOf(chosen));
        if (index < 0) return false;
        codePage = encodings[index].codePage;
        byteOrderMark = encodings[index].mark;
        return true;
    }

private:
    // proposed: the name a save dialog offers.
    static bool run(QFileDialog& dialog, FileRequest& request, std::vector<std::u16string>& chosen,
                    const std::u16string* proposed = nullptr)
    {
        QStringList filters;
        for (const std::u16string& f : request.filters) filters << qs(f);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // The request counts filters from 1: of three filters, 2 selects filters.at(1). Zero
            // or a number past the end falls back to the first.
            const int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex : 1;
            dialog.selectNameFilter(filters.at(index - 1));
        }
        // After the filter: selecting a filter gives the name in the dialog the filter's first
        // extension ("page.html" would become "page.htm").
        if (proposed) dialog.selectFile(qs(*proposed));
        // Returns before the path list and the filter index are touched.
        if (dialog.exec() != QDialog::Accepted) return false;
        chosen.clear();
        for (const QString& f : dialog.selectedFiles()) chosen.push_back(f.toStdU16String());
        // A wildcard typed into the open dialog is normally not among the request's filters:
        // indexOf gives -1 and the index becomes 0, which the next run treats as the first filter.
        if (!filters.isEmpty()) request.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return !chosen.empty();
    }
};

class QtKeyState : public KyKeyState {
public:
    // Asks the window system for the keys held now, whereas keyboardModifiers() would tell the
    // state as of the last event received.
    Qt::KeyboardModifiers modifiers() const override { return QGuiApplication::queryKeyboardModifiers(); }
};

class QtClipboard : public KyClipboard {
public:
    bool setText(const std::u16string& text) override
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return false;
        clipboard->setText(qs(text));
        return true;
    }

protected:
    // Answers 1 for text read, 0 for a clipboard without text and -1 for one that cannot be read
    // yet; the caller's text changes only with 1.
    int tryRead(std::u16string& text) override
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data) return -1;   // the owner is busy handing it over
        if (!data->hasText()) return 0;
        text = data->text().toStdU16String();
        return 1;
    }
};

KyDialogs* installedDialogs = nullptr;
KyKeyState* installedKeys = nullptr;
KyClipboard* installedClipboard = nullptr;

}  // namespace

// ---- dialogs ----

KyDialogs& KyDialogs::current()
{
    static QtDialogs qt;
    return installedDialogs ? *installedDialogs : qt;
}

// Installing null brings the Qt form back; null is returned when nothing was installed before.
KyDialogs* KyDialogs::install(KyDialogs* dialogs) { return std::exchange(installedDialogs, dialogs); }

// ---- key state ----

KyKeyState& KyKeyState::current()
{
    static QtKeyState qt;
    return installedKeys ? *installedKeys : qt;
}

KyKeyState* KyKeyState::install(KyKeyState* keys) { return std::exchange(installedKeys, keys); }

// ---- clipboard ----

bool KyClipboard::getText(std::u16string& text)
{
    // Only a negative result is tried again; a clipboard without text ends the loop at once. No
    // pause follows the last attempt, so three tries would wait twice.
    for (int attempt = 1; attempt <= ReadTries; ++attempt) {
        const int result = tryRead(text);
        if (result >= 0) return result == 1;
        if (attempt < ReadTries) pause(ReadRetryMs);
    }
    return false;
}

// Blocks the calling thread, which handles no events meanwhile.
void KyClipboard::pause(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

KyClipboard& KyClipboard::current()
{
    static QtClipboard qt;
    return installedClipboard ? *installedClipboard : qt;
}

KyClipboard* KyClipboard::install(KyClipboard* clipboard) { return std::exchange(installedClipboard, clipboard); }
