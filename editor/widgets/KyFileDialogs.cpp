// The file types and start folder of file dialogs (KyWindowHelpers.h, "file dialogs").
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "KyQtText.h"

#include "KyWindowHelpers.h"

#include <QFileDialog>
#include <QStringList>
#include <QVariant>

namespace {

QString nameFilter(const QString& displayName, const QString& mask)
{
    QString name = displayName.trimmed();
    if (name.endsWith(u')')) {
        const qsizetype open = name.lastIndexOf(u'(');
        // A name that is nothing but parentheses, such as "(*.txt)", has its "(" at 0 and is kept
        // whole; cutting it would leave no name.
        if (open > 0) name = name.left(open).trimmed();
    }
    QStringList patterns;
    QString current;
    // Semicolons, commas and blanks all end a pattern. Empty pieces are dropped, so "*.a;;*.b"
    // gives two patterns.
    for (const QChar c : mask) {
        if (c == u';' || c == u',' || c.isSpace()) {
            if (!current.isEmpty()) patterns << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last pattern has no separator after it, so the loop has not stored it yet.
    if (!current.isEmpty()) patterns << current;
    for (QString& p : patterns)
        if (p == QLatin1String("*.*")) p = QStringLiteral("*");   // every name, with or without a dot
    return name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

}  // namespace

namespace KyStuff {

// Appends one type to those the dialog already has. Qt's list is read, extended and set again as a
// whole; a null argument leaves the dialog unchanged.
void addFileTypeItem(QFileDialog* dialog, const char16_t* displayName, const char16_t* mask)
{
    if (!dialog || !displayName || !mask) return;
    QStringList filters = dialog->nameFilters();
    // A dialog without types reports the catch-all "All Files (*)"; it is not one of ours.
    if (filters.size() == 1 && dialog->property("kyFileTypes").toInt() == 0) filters.clear();
    filters << nameFilter(toQ(displayName), toQ(mask));
    dialog->setNameFilters(filters);
    // The count tells a single type added here from Qt's own catch-all. After the first call it is
    // 1, so the second call keeps that type and appends to it.
    dialog->setProperty("kyFileTypes", static_cast<int>(filters.size()));
}

// Takes the mask from the text itself: what stands between the first "(" and the next ")". "Text
// Files (*.txt)" gives the mask "*.txt". Without such a pair nothing is added.
void addFileTypeItem(QFileDialog* dialog, const char16_t* text)
{
    if (!dialog || !text) return;
    const QString whole = toQ(text);
    const qsizetype open = whole.indexOf(u'(');
    if (open < 0) return;
    const qsizetype close = whole.indexOf(u')', open + 1);
    if (close < 0) return;
    const std::u16string mask = toU16(whole.mid(open + 1, close - open - 1));
    addFileTypeItem(dialog, text, mask.c_str());
}

// Empties the type list and sets the count back to 0 with it. The two must change together, since
// addFileTypeItem judges a list of one entry by the count. The string argument is not read.
void getFileTypesFromString(QFileDialog* dialog, const char16_t*)
{
    if (!dialog) return;
    dialog->setNameFilters(QStringList());
    dialog->setProperty("kyFileTypes", 0);
}

// Replaces the dialog's types with the given one, followed by all files, and selects the first. A
// null name or mask adds no type of its own, so all files is then the first. A null extension sets
// an empty default suffix.
void setFileTypeItems_work(QFileDialog* dialog, const char16_t* displayName, const char16_t* mask,
                           const char16_t* defaultExtension)
{
    if (!dialog) return;
    dialog->setDefaultSuffix(toQ(defaultExtension));
    getFileTypesFromString(dialog, nullptr);
    addFileTypeItem(dialog, displayName, mask);
    addFileTypeItem(dialog, u"All Files (*.*)", u"*.*");
    if (!dialog->nameFilters().isEmpty()) dialog->selectNameFilter(dialog->nameFilters().first());
}

// Offers all files alone. Unlike setFileTypeItems_work, it leaves the default suffix as it was.
void setFileTypeItems_all(QFileDialog* dialog)
{
    if (!dialog) return;
    getFileTypesFromString(dialog, nullptr);
    addFileTypeItem(dialog, u"All Files (*.*)", u"*.*");
    dialog->selectNameFilter(dialog->nameFilters().first());
}

void setFileTypeItems_bwo(QFileDialog* d) { setFileTypeItems_work(d, u"Batch Wizard Options (*.bwo)", u"*.bwo", u"bwo"); }
void setFileTypeItems_cfg(QFileDialog* d) { setFileTypeItems_work(d, u"Quillmark Config Files (*.cfg)", u"*.cfg", u"cfg"); }
void setFileTypeItems_css(QFileDialog* d) { setFileTypeItems_work(d, u"CSS Files (*.css)", u"*.css", u"css"); }
void setFileTypeItems_exe(QFileDialog* d) { setFileTypeItems_work(d, u"Application (*.exe)", u"*.exe", u"exe"); }
void setFileTypeItems_html(QFileDialog* d)
{
    setFileTypeItems_work(d, u"HTML Files (*.html,*.htm;*.xhtml)", u"*.html;*.htm;*.xhtml", u"html");
}
void setFileTypeItems_txt(QFileDialog* d) { setFileTypeItems_work(d, u"Text Files (*.txt)", u"*.txt", u"txt"); }
void setFileTypeItems_user_function(QFileDialog* d)
{
    setFileTypeItems_work(d, u"User Function Files (*.cfg,*.txt)", u"*.cfg;*.txt", u"cfg");
}
void setFileTypeItems_veo(QFileDialog* d) { setFileTypeItems_work(d, u"Validator Engine Options (*.veo)", u"*.veo", u"veo"); }
void setFileTypeItems_wav(QFileDialog* d) { setFileTypeItems_work(d, u"WAV Files (*.wav)", u"*.wav", u"wav"); }
void setFileTypeItems_xsl(QFileDialog* d) { setFileTypeItems_work(d, u"XSLT Style Sheet (*.xsl)", u"*.xsl", u"xsl"); }

// Sets the dialog's folder and file name from one path. Flag 0x1 takes the path as a list
// separated by semicolons and uses its first entry; flag 0x2 sets the folder only. An empty path
// clears both, whatever 0x2 says.
void KyInitializeDialog(QFileDialog* dialog, const StrStore& path, unsigned int flags)
{
    if (!dialog) return;
    QString p = toQ(path);
    if (flags & 0x1) p = p.section(u';', 0, 0);
    if (p.isEmpty()) {
        dialog->setDirectory(QString());
        dialog->selectFile(QString());
        return;
    }
    // A backslash counts as separator only where the path has no "/". "C:\docs\a.txt" gives the
    // folder "C:\docs" and the name "a.txt".
    qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0) slash = p.lastIndexOf(u'\\');
    // For "/a.txt" the slash is at 0, and the folder must stay "/" rather than become empty. A
    // path without a separator is a bare file name.
    const QString folder = slash < 0 ? QString() : (slash == 0 ? p.left(1) : p.left(slash));
    const QString name = slash < 0 ? p : p.mid(slash + 1);
    dialog->setDirectory(folder);
    if (!(flags & 0x2)) dialog->selectFile(name);
}

}  // namespace KyStuff
