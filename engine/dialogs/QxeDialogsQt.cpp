// The validator engine's dialogs (QxeDialogsApi.h): Qt widgets in a library of their own that the
// engine loads beside itself on demand.
#include "QxeDialogsApi.h"
#include "qxeapi.h"
#include "text/QxeSettingsText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>

#include <unistd.h>

// extern "C" keeps the names as they are written, so that the engine's dlsym() calls find them;
// the visibility keeps them exported even in a build that hides symbols by default.
#define QXE_DIALOGS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A variable that is set but empty counts as not set.
bool hasText(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

// Why no display can be reached, or empty. Qt ends the process when it cannot connect to the
// display it was given, so a local X display is looked for first (its socket).
std::string noDisplay()
{
    // With one of these set, the choice of display is left to Qt and DISPLAY is not looked at.
    if (hasText("QT_QPA_PLATFORM") || hasText("WAYLAND_DISPLAY"))
        return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "neither DISPLAY nor WAYLAND_DISPLAY nor QT_QPA_PLATFORM is set";
    if (display[0] != ':')
        return {};  // another machine's display: Qt tries it
    // Takes the display number without the screen: ":0.1" gives "0", so the socket looked for is
    // /tmp/.X11-unix/X0. What is not a plain number is left to Qt.
    std::string number(display + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return {};
    // The test is whether the socket's file is there; no connection is made.
    if (::access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0)
        return std::string("the X display ") + display + " does not answer";
    return {};
}

// The owner's window (a window id of this process), else the active window.
QWidget* parentFor(uint64_t owner)
{
    // The id may be that of a child widget, so its top-level window is taken. An id that
    // QWidget::find() does not know falls through to the active window, which may be null; the
    // dialog then has no parent.
    if (owner)
        if (QWidget* w = QWidget::find(static_cast<WId>(owner)))
            return w->window();
    return QApplication::activeWindow();
}

// A null text from the C side becomes an empty one.
QString fromUtf8(const char* s) { return QString::fromUtf8(s ? s : ""); }

// Settings lines ("flag.1001=512") by key.
std::map<std::string, long long> parseValues(const char* text)
{
    // Reads lines of all kinds, so text lines land here too, with whatever number they begin with
    // or 0; their real values come from parseTexts(). A key given twice keeps its last value, and
    // a line without '=' is skipped.
    std::map<std::string, long long> out;
    const std::string all = text ? text : "";
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        // The last line needs no line break after it.
        if (end == std::string::npos)
            end = all.size();
        const std::string line = all.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        // long long rather than int, so that a flag word with its top bit set, such as 2147483648,
        // arrives whole.
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = std::strtoll(line.c_str() + eq + 1, nullptr, 10);
    }
    return out;
}

// The texts of settings lines ("text.7120=/srv/a|http://a/\n/srv/b|http://b/"), unescaped, by key.
std::map<std::string, std::string> parseTexts(const char* text)
{
    std::map<std::string, std::string> out;
    const std::string all = text ? text : "";
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = all.substr(start, end - start);
        start = end + 1;
        // The first '=' ends the key, so a value may hold more of them, as web addresses often do.
        const size_t eq = line.find('=');
        if (eq == std::string::npos || line.compare(0, 5, "text.") != 0)
            continue;
        std::string value;
        for (size_t i = eq + 1; i < line.size(); ++i) {
            // Undoes the escapes: a backslash and 'n' become a line break, a backslash and 'r' a
            // CR, and a backslash before another character gives that character, so two of them
            // give one. A single backslash at the line's end stays. Line breaks have to be escaped
            // in a value, since a raw one has already ended the line above.
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char n = line[++i];
                value += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
            } else {
                value += line[i];
            }
        }
        out[line.substr(0, eq)] = value;
    }
    return out;
}

// The first line of the connections to the user's hosts ("<host>[:<port>] <connections>") that is
// not one, or empty when all are (the engine reads them the same way).
QString badHostConnectionsLine(const QString& text)
{
    // The line is returned trimmed and blank ones are skipped, so a returned fault is never empty
    // and an empty answer can mean that all is well.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        bool number = false;
        // Anything but two parts leaves number false, so a host alone or a line of three words is
        // refused by the test below. toInt() also clears it for "10x" and for a number too large
        // for an int.
        const int connections = parts.size() == 2 ? parts[1].toInt(&number) : 0;
        if (!number || connections < 1 || connections > QXELinkConnectionsPerHostMost
            || parts[0].contains(QRegularExpression(QStringLiteral("[/@?#]"))))
            return line;
    }
    return {};
}

// One check box: word is the id in the "flag.<id>" key, and bit the part of that word the box
// switches. The word's other bits are not the box's to change.
struct Group {
    int32_t word;
    uint32_t bit;
    const char* caption;
    const char* unavailable;   // why this engine cannot do it; null when it can
};

// The message groups, as the editor's Options menu names them. Those this engine has no checks
// for are shown switched off and disabled with the reason; their stored settings are kept.
const Group Groups[] = {
    {QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, "Enable HTML Tidy messages", nullptr},
    {QXEConfigWordAccessibility, QXEConfigAccessibilityOn, "Enable accessibility checking", nullptr},
    {QXEConfigWordCSS, QXEConfigGroupOn, "Enable CSS checking", nullptr},
    {QXEConfigWordExtended, QXEConfigExtendedOn, "Enable extended messages", "this engine has no extended messages"},
    {QXEConfigWordNsgmls, QXEConfigGroupOn, "Enable nsgmls messages", "this engine has no SGML parser"},
    {QXEConfigWordPHP, QXEConfigGroupOn, "Enable PHP syntax messages (php -l on PHP pages, when php is installed)", nullptr},
    {QXEConfigWordJavaScriptLint, QXEConfigJavaScriptLintOn,
     "Enable JavaScript Lint messages (likely mistakes in scripts, by ESLint's recommended rules)", nullptr},
    {QXEConfigWordJSLint, QXEConfigGroupOn,
     "Enable JSLint messages (==, implicit globals, with, eval, unused parameters, shadowing, missing semicolons, "
     "var, ++, unfiltered for-in)",
     nullptr},
    {QXEConfigWordJSHint, QXEConfigGroupOn,
     "Enable JSHint messages (==, implicit globals, with, eval, unused parameters, shadowing, missing semicolons, "
     "new for side effects)",
     nullptr},
    {QXEConfigWordSEO, QXEConfigSEOOn,
     "Enable SEO messages (title, description, indexing, link texts, canonical and language links, structured data)",
     nullptr},
    {QXEConfigWordMobile, QXEConfigMobileOn, "Enable mobile messages (viewport, small text, fixed widths, plug-ins)", nullptr},
    {QXEConfigWordSecurity, QXEConfigSecurityOn,
     "Enable security messages (mixed content, password forms, integrity, vulnerable libraries, Content Security Policy)",
     nullptr},
};

// The path mappings' page: one row a mapping, a local folder and the address it is published at.
class MappingsPage : public QWidget {
public:
    // Takes the mappings with their escapes already undone, one to a line, and fills the table
    // from them. The widgets made here belong to the page through Qt's parent links, so nothing
    // has to delete them.
    explicit MappingsPage(const std::string& lines)
    {
        auto* layout = new QVBoxLayout(this);
        auto* intro = new QLabel(QStringLiteral("A local folder that a web server publishes at an address: the preview opens "
                                                "its pages at that address, and root-relative links (\"/page.html\") of its "
                                                "pages start from the folder."),
                                 this);
        intro->setWordWrap(true);
        layout->addWidget(intro);
        table = new QTableWidget(0, 2, this);
        table->setObjectName(QStringLiteral("mappings"));
        table->setHorizontalHeaderLabels({QStringLiteral("Local folder"), QStringLiteral("Address")});
        table->horizontalHeader()->setStretchLastSection(true);
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        layout->addWidget(table);
        // The rows are added before the buttons are connected; an empty text simply leaves an
        // empty table.
        size_t start = 0;
        while (start < lines.size()) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos)
                end = lines.size();
            const QString line = QString::fromUtf8(lines.data() + start, int(end - start)).trimmed();
            start = end + 1;
            const qsizetype bar = line.lastIndexOf(QLatin1Char('|'));
            // Lines without '|' or with nothing before it get no row. As lines() writes from the
            // table alone, such a line is gone after the next OK.
            if (bar > 0)
                addRow(line.left(bar).trimmed(), line.mid(bar + 1).trimmed());
        }
        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton(QStringLiteral("&Add"), this);
        add->setObjectName(QStringLiteral("addMapping"));
        auto* remove = new QPushButton(QStringLiteral("&Remove"), this);
        remove->setObjectName(QStringLiteral("removeMapping"));
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        layout->addLayout(buttons);
        problem = new QLabel(this);
        problem->setObjectName(QStringLiteral("mappingProblem"));
        problem->setStyleSheet(QStringLiteral("color: #b00020"));
        problem->setWordWrap(true);
        // Stays hidden until showProblem() has something to say.
        problem->hide();
        layout->addWidget(problem);
        QObject::connect(add, &QPushButton::clicked, this, [this] {
            addRow(QString(), QStringLiteral("http://"));
            table->setCurrentCell(table->rowCount() - 1, 0);
            // Opens the folder cell for typing at once.
            table->editItem(table->item(table->rowCount() - 1, 0));
        });
        QObject::connect(remove, &QPushButton::clicked, this, [this] {
            // currentRow() is -1 when no cell is current, as in an empty table.
            const int row = table->currentRow();
            if (row >= 0)
                table->removeRow(row);
        });
    }

    // The mappings as the configuration keeps them, one "<folder>|<address>" a line; empty with
    // `why` set when a row is not a mapping (rows left empty are dropped).
    std::string lines(QString& why) const
    {
        // The caller has to judge by why and not by the text returned, since a table without
        // mappings gives an empty text as well. why is not cleared here, so it must come in empty.
        std::string out;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString folder = cell(row, 0), address = cell(row, 1);
            // Must agree with the text that the Add button puts in a new row.
            const bool noAddress = address.isEmpty() || address == QStringLiteral("http://");
            if (folder.isEmpty() && noAddress)
                continue;
            // Rows are counted from 1 for the user.
            const QString which = QStringLiteral("Mapping %1: ").arg(row + 1);
            // A relative folder would have no fixed place to start from, so only paths from the
            // root pass.
            if (!folder.startsWith(QLatin1Char('/'))) {
                why = which + QStringLiteral("the local folder must be a full path (starting with \"/\").");
                return {};
            }
            const QString scheme = address.section(QLatin1Char(':'), 0, 0).toLower();
            if ((scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) || !address.contains(QStringLiteral("://")) ||
                address.size() <= scheme.size() + 3) {
                why = which + QStringLiteral("the address must be a web address (http:// or https://).");
                return {};
            }
            if (folder.contains(QLatin1Char('|'))) {
                why = which + QStringLiteral("the local folder cannot hold \"|\".");
                return {};
            }
            // Each mapping ends with a line break, the last one too. These breaks are raw;
            // chosenValues() sends the text through settingsEscape() before it becomes one
            // settings line.
            out += (folder + QLatin1Char('|') + address).toStdString() + "\n";
        }
        return out;
    }

    // The page does not bring itself to the front; acceptable() switches to its tab first.
    void showProblem(const QString& why)
    {
        problem->setText(QStringLiteral("Not saved: ") + why);
        problem->show();
    }

private:
    void addRow(const QString& folder, const QString& address)
    {
        // The row count before the insert is the index of the new last row. The table takes
        // ownership of both items.
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(folder));
        table->setItem(row, 1, new QTableWidgetItem(address));
    }
    QString cell(int row, int column) const
    {
        // item() is null for a cell that holds no item, which reads as empty. Trimming here means
        // that stray spaces round a folder or address are neither checked nor saved.
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text().trimmed() : QString();
    }

    QTableWidget* table = nullptr;
    QLabel* problem = nullptr;
};

// The convert tool's choices.
struct Encoding {
    const char* caption;
    int32_t codePage;
    int32_t byteOrderMark;
};
// The order is that of the dialog's list: qxeDialogsConvert() uses the index chosen in the box as
// the index into this table, so the box has to be filled from it in full and without sorting.
const Encoding Encodings[] = {
    {"UTF-8", 65001, 0},
    {"UTF-8 with byte-order mark", 65001, 1},
    {"UTF-16 little-endian (with byte-order mark)", 1200, 1},
    {"UTF-16 big-endian (with byte-order mark)", 1201, 1},
    {"Windows-1252 (Western European)", 1252, 0},
    {"ISO-8859-1 (Latin-1)", 28591, 0},
};

struct LineEnd {
    const char* caption;
    int32_t value;
};
// Tied to its box by index in the same way as Encodings.
const LineEnd LineEnds[] = {
    {"LF (Linux, macOS)", QXELineEndLf},
    {"CR LF (Windows)", QXELineEndCrLf},
    {"CR (classic Mac OS)", QXELineEndCr},
};

// Builds the keys of the settings lines, "flag.1001" from "flag" and 1001. Reading and writing
// both use it, so that a value goes back under the key it came from.
std::string key(const char* kind, int32_t id) { return std::string(kind) + "." + std::to_string(id); }

// Runs the body of an entry point and stops C++ exceptions at the C boundary, where the caller
// could not handle them. An exception looks like a cancelled dialog to the caller. The bodies name
// int32_t as their return type, because they return values of an enum and both ways out must
// agree.
template <class Work>
int32_t guarded(Work&& work)
{
    try {
        return work();
    } catch (...) {
        return QxeDialogNo;
    }
}

// The validator engine's options dialog: its pages made from the values given, checked on OK,
// and the values chosen written out as "kind.id=value" lines.
class OptionsDialog {
public:
    // The same text is parsed twice, once for numbers and once for texts. Both maps are declared
    // before dialog_ and are filled before the pages are built, which the page functions rely on.
    OptionsDialog(uint64_t owner, const char* values)
        : v_(parseValues(values)), texts_(parseTexts(values)), dialog_(parentFor(owner))
    {
        dialog_.setObjectName(QStringLiteral("QxeValidatorOptionsDialog"));
        dialog_.setWindowTitle(QStringLiteral("Quillmark: Validator Engine Options"));
        layout_ = new QVBoxLayout(&dialog_);
        tabs_ = new QTabWidget(&dialog_);
        tabs_->setObjectName(QStringLiteral("pages"));
        layout_->addWidget(tabs_);
        tabs_->addTab(messagesPage(), QStringLiteral("Messages"));
        tabs_->addTab(linksPage(), QStringLiteral("Link Checking"));
        // A missing key gives an empty text here, and so a page without mappings.
        mappings_ = new MappingsPage(texts_[MappingsKey()]);
        mappings_->setObjectName(QStringLiteral("pathMapping"));
        tabs_->addTab(mappings_, QStringLiteral("Path Mapping"));
        tabs_->addTab(loggingPage(), QStringLiteral("Logging"));
        tabs_->addTab(dateTimePage(), QStringLiteral("Date and Time"));
    }

    // Shows the dialog and, after a good OK, hands all values to put in one text. It adds the
    // buttons itself, so one object serves one call; a second would add a second row of them.
    int32_t run(int32_t flags, QxeDialogsPut put, void* context)
    {
        // The first flag that matches decides when several are set. With none of them the dialog
        // opens on Messages, the first tab added.
        if (flags & QXEOptionsLinkCheckingPage)
            tabs_->setCurrentWidget(links_);
        else if (flags & QXEOptionsPathMappingPage)
            tabs_->setCurrentWidget(mappings_);
        else if (flags & QXEOptionsDateTimePage)
            tabs_->setCurrentWidget(dateTime_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog_);
        // OK does not close the dialog by itself: a fault found by acceptable() leaves it open
        // with the user's entries in place. Cancel goes straight to reject() and checks nothing.
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog_, [this] {
            if (acceptable())
                dialog_.accept();
        });
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog_, &QDialog::reject);
        layout_->addWidget(buttons);
        if (dialog_.exec() != QDialog::Accepted)
            return QxeDialogNo;
        // The text is a temporary that ends with this statement, so a receiver that needs it later
        // has to copy it during the call.
        put(context, chosenValues().c_str());
        return QxeDialogYes;
    }

private:
    static std::string MappingsKey() { return key("text", QXEConfigTextPathMappings); }

    // Makes a number field for "int.<id>" and notes it in spins_, which is all that chosenValues()
    // needs to write it back.
    QSpinBox* spin(QFormLayout* form, int32_t id, const char* caption, int low, int high)
    {
        auto* s = new QSpinBox;
        // The name is data as well: chosenValues() cuts off "int" and uses the rest as the id, so
        // changing the name here changes the key that is saved.
        s->setObjectName(QStringLiteral("int%1").arg(id));
        // The range must be set before the value. A new QSpinBox goes from 0 to 99, so a stored
        // 5000 would be cut to 99 if the value came first.
        s->setRange(low, high);
        // A missing key reads as 0 and is raised to the lowest value allowed, so a field from 1 to
        // 600000 then shows 1.
        s->setValue(int(v_[key("int", id)]));
        form->addRow(QString::fromLatin1(caption), s);
        spins_.push_back(s);
        return s;
    }

    // A note in red under a page's fields, shown when OK finds a value that cannot be saved.
    static QLabel* problemLabel(QWidget* page, const char* name)
    {
        // The label is a child of the page but in no layout yet; the caller puts it where it
        // belongs.
        auto* label = new QLabel(page);
        label->setObjectName(QString::fromLatin1(name));
        label->setStyleSheet(QStringLiteral("color: #b00000"));
        label->hide();
        return label;
    }

    QWidget* messagesPage()
    {
        auto* messages = new QWidget;
        auto* messageLayout = new QVBoxLayout(messages);
        for (const Group& g : Groups) {
            // Keeps the whole stored word, not just the box's bit, so that bits without a box here
            // go back as they came.
            words_[g.word] = uint32_t(v_[key("flag", g.word)]);
            auto* box = new QCheckBox(QString::fromLatin1(g.caption), messages);
            box->setObjectName(QStringLiteral("group%1").arg(g.word));
            // A group that is not available shows no tick even when its bit is stored.
            // chosenValues() passes over such a box, which is how the stored bit survives.
            box->setChecked(!g.unavailable && (words_[g.word] & g.bit));
            if (g.unavailable) {
                const QString why = QStringLiteral("Not available: %1.").arg(QString::fromLatin1(g.unavailable));
                box->setText(box->text() + QStringLiteral(" (not available: %1)").arg(QString::fromLatin1(g.unavailable)));
                box->setEnabled(false);
                box->setToolTip(why);
                box->setWhatsThis(why);
            }
            messageLayout->addWidget(box);
            // The pointer is to an element of the constant table Groups, so it stays good for as
            // long as the dialog lives.
            boxes_.emplace_back(&g, box);
        }
        auto* limits = new QFormLayout;
        spin(limits, QXEConfigIntMaxErrors, "Most errors reported per document:", 1, 1000000);
        messageLayout->addLayout(limits);
        return messages;
    }

    // Other sites get two connections at once; a site of the user's may take more.
    void addHostConnections(QFormLayout* linkForm)
    {
        // links_ must already exist, as it is the parent of all widgets made here; linksPage()
        // creates it before calling this.
        hostConnections_ = new QPlainTextEdit(links_);
        hostConnections_->setObjectName(QStringLiteral("text%1").arg(QXEConfigTextLinkHostConnections));
        // The example is shown only while the field is empty and is not part of its text, so it is
        // never saved.
        hostConnections_->setPlaceholderText(QStringLiteral("intranet.example.com 10"));
        hostConnections_->setPlainText(QString::fromStdString(texts_[key("text", QXEConfigTextLinkHostConnections)]));
        hostConnections_->setToolTip(QStringLiteral(
            "One host a line with the number of links checked at once on it (1 to %1), as in "
            "\"intranet.example.com 10\" or, for one port, \"127.0.0.1:8080 10\". Only for hosts you run: every other "
            "host gets %2 at once.")
                                         .arg(QXELinkConnectionsPerHostMost)
                                         .arg(QXELinkConnectionsPerHost));
        auto* hostConnectionsLabel = new QLabel(QStringLiteral("&Connections to your own hosts:"), links_);
        // The buddy makes the label's shortcut, Alt+C, move to the field.
        hostConnectionsLabel->setBuddy(hostConnections_);
        linkForm->addRow(hostConnectionsLabel, hostConnections_);
        hostConnectionsProblem_ = problemLabel(links_, "hostConnectionsProblem");
        hostConnectionsProblem_->setWordWrap(true);
        linkForm->addRow(hostConnectionsProblem_);
    }

    QWidget* linksPage()
    {
        // Kept in a member because run() and acceptable() switch to this page later, and
        // addHostConnections() needs it as a parent.
        links_ = new QWidget;
        auto* linkForm = new QFormLayout(links_);
        spin(linkForm, QXEConfigIntFastResponseMs, "Answers slower than this are a warning (ms):", 1, 600000);
        spin(linkForm, QXEConfigIntSlowResponseMs, "No answer within this is a bad link (ms):", 1, 600000);
        // 0 is a value of its own here, so the range starts there; a missing key reads as 0 too
        // and so leaves the choice to the engine.
        spin(linkForm, QXEConfigIntLinkThreads, "Links checked at once (0: the engine's choice):", 0,
             QXELinkThreadsMost);
        addHostConnections(linkForm);
        // Only the offline bit of this word has a box; the others are kept in words_ and written
        // back unchanged.
        words_[QXEConfigWordNetwork] = uint32_t(v_[key("flag", QXEConfigWordNetwork)]);
        offline_ = new QCheckBox(QStringLiteral("Work offline (check no web links)"), links_);
        offline_->setObjectName(QStringLiteral("offline"));
        offline_->setChecked(words_[QXEConfigWordNetwork] & QXEConfigOffline);
        linkForm->addRow(offline_);
        return links_;
    }

    QWidget* loggingPage()
    {
        auto* logging = new QWidget;
        logging->setObjectName(QStringLiteral("logging"));
        auto* loggingLayout = new QVBoxLayout(logging);
        // The logging word is kept whole like the others. Its box is not in Groups, so
        // chosenValues() sets its bit in a step of its own.
        words_[QXEConfigWordLogging] = uint32_t(v_[key("flag", QXEConfigWordLogging)]);
        logOn_ = new QCheckBox(QStringLiteral("Enable logging of validations"), logging);
        logOn_->setObjectName(QStringLiteral("group%1").arg(QXEConfigWordLogging));
        logOn_->setChecked(words_[QXEConfigWordLogging] & QXEConfigLoggingOn);
        loggingLayout->addWidget(logOn_);
        auto* logNote = new QLabel(QStringLiteral("Each validation adds a line to the log file: the document, the number of "
                                                  "errors and warnings, and the time and date. Options > Logging > View Log "
                                                  "opens it."),
                                   logging);
        logNote->setWordWrap(true);
        loggingLayout->addWidget(logNote);
        loggingLayout->addStretch();
        return logging;
    }

    // Makes a text field for "text.<id>" on the date and time page, whose widget dateTime_ must
    // exist before. The field is noted in pictures_, so that acceptable() checks it and
    // chosenValues() writes it.
    QLineEdit* picture(QFormLayout* form, int32_t id, const char* caption)
    {
        auto* edit = new QLineEdit(dateTime_);
        // As with the number fields, the id is read back from this name, here after the four
        // letters of "text".
        edit->setObjectName(QStringLiteral("text%1").arg(id));
        const auto stored = texts_.find(key("text", id));
        // A missing setting leaves the field empty, and acceptable() refuses an empty one: the
        // user then has to fill it in before OK closes the dialog, whatever page was changed.
        edit->setText(QString::fromStdString(stored == texts_.end() ? std::string() : stored->second));
        auto* label = new QLabel(QString::fromLatin1(caption), dateTime_);
        label->setBuddy(edit);
        form->addRow(label, edit);
        pictures_.push_back(edit);
        return edit;
    }

    // The pictures the editor's Tags > Insert Time/Date items (and the template tool) use.
    QWidget* dateTimePage()
    {
        // Created before the picture() calls, which use it as the parent of their widgets.
        dateTime_ = new QWidget;
        dateTime_->setObjectName(QStringLiteral("dateTime"));
        auto* dateTimeLayout = new QVBoxLayout(dateTime_);
        auto* pictureForm = new QFormLayout;
        picture(pictureForm, QXEConfigTextTimeFormat, "&Time format:");
        picture(pictureForm, QXEConfigTextDateFormat, "&Date format:");
        dateTimeLayout->addLayout(pictureForm);
        auto* pictureNote = new QLabel(QStringLiteral("Pictures as in \"hh:nn:ss\" and \"yyyy-mm-dd\": yyyy or yy the year; "
                                                      "m, mm, mmm or mmmm the month (in a date); d or dd the day, ddd or "
                                                      "dddd its name; h or hh the hour (of 12 with am/pm in the picture); "
                                                      "n or nn the minutes; s or ss the seconds; text between single quotes "
                                                      "as it is."),
                                       dateTime_);
        pictureNote->setWordWrap(true);
        dateTimeLayout->addWidget(pictureNote);
        pictureProblem_ = problemLabel(dateTime_, "pictureProblem");
        dateTimeLayout->addWidget(pictureProblem_);
        dateTimeLayout->addStretch();
        return dateTime_;
    }

    // Nothing is saved that would not be read back: the path mappings, the host connections and
    // the date and time pictures are checked, and the first fault is shown on its page.
    bool acceptable()
    {
        QString why;
        // The text is kept for chosenValues(), which does not read the table again. So
        // chosenValues() may run only after this function has returned true, as run() makes sure.
        mappingLines_ = mappings_->lines(why);
        if (!why.isEmpty()) {
            tabs_->setCurrentWidget(mappings_);
            mappings_->showProblem(why);
            return false;
        }
        // An empty field is good: the check passes over blank lines and finds nothing wrong.
        if (const QString bad = badHostConnectionsLine(hostConnections_->toPlainText()); !bad.isEmpty()) {
            // The tab is changed before the focus is set, since a field on a hidden page could not
            // show that it has it.
            tabs_->setCurrentWidget(links_);
            hostConnectionsProblem_->setText(
                QStringLiteral("Not saved: \"%1\" is not a host and a number of connections from 1 to %2.")
                    .arg(bad)
                    .arg(QXELinkConnectionsPerHostMost));
            hostConnectionsProblem_->show();
            hostConnections_->setFocus();
            return false;
        }
        for (QLineEdit* edit : pictures_) {
            // Only emptiness is checked, with spaces alone counting as empty; the letters of a
            // picture are not looked at. What is saved is the text as typed, untrimmed.
            if (!edit->text().trimmed().isEmpty())
                continue;
            tabs_->setCurrentWidget(dateTime_);
            pictureProblem_->setText(QStringLiteral("Not saved: a date or time format cannot be empty."));
            pictureProblem_->show();
            edit->setFocus();
            return false;
        }
        return true;
    }

    // Changes one flag and leaves the rest: with word 5 and bit 4, off gives 1 and on gives 5
    // again.
    static uint32_t withBit(uint32_t word, uint32_t bit, bool on) { return on ? (word | bit) : (word & ~bit); }

    // Writes every value the dialog holds, whether the user changed it or not, as lines that
    // parseValues() and parseTexts() can read. The flag words are brought up to date first and
    // written after, so that a word with several bits gets one line.
    std::string chosenValues()
    {
        // Boxes that are switched off are skipped, since their missing tick does not say what is
        // stored.
        for (const auto& [g, box] : boxes_)
            if (!g->unavailable)
                words_[g->word] = withBit(words_[g->word], g->bit, box->isChecked());
        words_[QXEConfigWordNetwork] = withBit(words_[QXEConfigWordNetwork], QXEConfigOffline, offline_->isChecked());
        words_[QXEConfigWordLogging] = withBit(words_[QXEConfigWordLogging], QXEConfigLoggingOn, logOn_->isChecked());
        std::string out;
        // The map is sorted, so the lines come in the order of the ids.
        for (const auto& [word, value] : words_)
            out += key("flag", word) + "=" + std::to_string(value) + "\n";
        // mid(3) drops "int" from the field's name: a field named "int12" with the value 50 gives
        // "int.12=50".
        for (QSpinBox* s : spins_)
            out += "int." + s->objectName().mid(3).toStdString() + "=" + std::to_string(s->value()) + "\n";
        out += MappingsKey() + "=" + qxe::settingsEscape(mappingLines_) + "\n";
        // The field holds a line for each host, while a setting must stay on one line: a raw line
        // break would end the value at the first host. settingsEscape() is applied for that
        // reason.
        out += key("text", QXEConfigTextLinkHostConnections) + "="
               + qxe::settingsEscape(hostConnections_->toPlainText().toStdString()) + "\n";
        // mid(4) drops "text" from the name, so that "text12" is written under "text.12".
        for (QLineEdit* edit : pictures_)
            out += "text." + edit->objectName().mid(4).toStdString() + "="
                   + qxe::settingsEscape(edit->text().toStdString()) + "\n";
        return out;
    }

    // The numbers as they came in. Reading with [] adds a 0 for a missing key, which does no harm,
    // because chosenValues() writes from words_ and spins_ and not from this map.
    std::map<std::string, long long> v_;
    std::map<std::string, std::string> texts_;
    // Held by value, and the owner of the pages and their fields: they go when it goes, so the
    // plain pointers below must not be deleted or used after that.
    QDialog dialog_;
    QVBoxLayout* layout_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    // The flag words by id, filled while the pages are built and changed only in chosenValues(),
    // after OK.
    std::map<int32_t, uint32_t> words_;
    std::vector<std::pair<const Group*, QCheckBox*>> boxes_;
    std::vector<QSpinBox*> spins_;       // most errors, fast, slow, threads
    std::vector<QLineEdit*> pictures_;   // time, date
    QWidget* links_ = nullptr;
    QWidget* dateTime_ = nullptr;
    MappingsPage* mappings_ = nullptr;
    QPlainTextEdit* hostConnections_ = nullptr;
    QLabel* hostConnectionsProblem_ = nullptr;
    QCheckBox* offline_ = nullptr;
    QCheckBox* logOn_ = nullptr;
    QLabel* pictureProblem_ = nullptr;
    // Set by acceptable() and read by chosenValues().
    std::string mappingLines_;
};

}  // namespace

// Answers whether a dialog can be shown from this thread, and with make creates the application
// that it needs. The other entry points build widgets without asking, so this one has to have
// answered QxeDialogYes on the same thread before they are called.
QXE_DIALOGS_EXPORT int32_t qxeDialogsReady(int32_t make)
{
    return guarded([make]() -> int32_t {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // A process can have one application object only. If it has one that cannot carry
            // widgets, a QApplication cannot be added beside it, so the answer is no, with make as
            // well.
            if (!qobject_cast<QApplication*>(app))
                return QxeDialogNo;
            // Widgets live on the application's thread only; a worker's run asks nobody.
            return QThread::currentThread() == app->thread() ? QxeDialogYes : QxeDialogNotHere;
        }
        if (!make)
            return QxeDialogNo;
        // Has to come before the QApplication is made, as there is no way back once its
        // constructor has failed to connect.
        if (const std::string why = noDisplay(); !why.empty()) {
            std::fprintf(stderr, "Quillmark: the validator engine's dialog cannot be shown: no display is available (%s).\n",
                         why.c_str());
            std::fflush(stderr);
            return QxeDialogNoDisplay;
        }
        // Made for the process's life: a program without a user interface (qmvcmd) showing a dialog.
        static int argc = 1;
        // Static, because QApplication keeps referring to argc and argv for as long as it lives;
        // locals would be gone when this function returns.
        static char name[] = "Quillmark";
        static char* argv[] = {name, nullptr};
        // The thread that comes here becomes the application's thread. Later calls from it get
        // QxeDialogYes through the first branch, and calls from other threads QxeDialogNotHere.
        new QApplication(argc, argv);
        return QxeDialogYes;
    });
}

QXE_DIALOGS_EXPORT int32_t qxeDialogsOptions(uint64_t owner, int32_t flags, const char* values, QxeDialogsPut put,
                                            void* context)
{
    // Capturing by reference is fine here and in the functions below, since guarded() runs the
    // body before it returns.
    return guarded([&]() -> int32_t {
        OptionsDialog dialog(owner, values);
        return dialog.run(flags, put, context);
    });
}

// Shows the text in a plain editor and keeps the dialog open until check accepts the text or the
// user cancels. The same context goes to check and to put, so both can work on one object of the
// caller's.
QXE_DIALOGS_EXPORT int32_t qxeDialogsEdit(uint64_t owner, const char* title, const char* path, const char* text,
                                         QxeDialogsCheck check, QxeDialogsPut put, void* context)
{
    return guarded([&]() -> int32_t {
        QDialog dialog(parentFor(owner));
        dialog.setObjectName(QStringLiteral("QxeConfigurationEditorDialog"));
        dialog.setWindowTitle(fromUtf8(title));
        dialog.resize(720, 520);
        auto* layout = new QVBoxLayout(&dialog);
        auto* where = new QLabel(fromUtf8(path), &dialog);
        where->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(where);
        auto* editor = new QPlainTextEdit(&dialog);
        editor->setObjectName(QStringLiteral("text"));
        // Long lines are not wrapped, so a line on the screen is a line of the file.
        editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        editor->setPlainText(fromUtf8(text));
        layout->addWidget(editor);
        auto* problem = new QLabel(&dialog);
        problem->setObjectName(QStringLiteral("problem"));
        problem->setStyleSheet(QStringLiteral("color: #b00020"));
        problem->setWordWrap(true);
        problem->hide();
        layout->addWidget(problem);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(buttons);
        // Filled by the handler of Save and read after exec() has returned, so it has to be
        // declared outside the handler.
        std::string saved;
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
            // Nothing is saved that the engine would not read back.
            const std::string edited = editor->toPlainText().toStdString();
            // Without a check function the text is accepted as it is. The reason returned is valid
            // only until the next check, and so it is copied into the label at once.
            if (const char* why = check ? check(context, edited.c_str()) : nullptr) {
                problem->setText(QStringLiteral("Not saved: ") + fromUtf8(why));
                problem->show();
                return;
            }
            saved = edited;
            dialog.accept();
        });
        if (dialog.exec() != QDialog::Accepted)
            return QxeDialogNo;
        // Ends the last line when the user did not: "a" is handed on as "a" with a line break,
        // while an empty text stays empty. The check has seen the text without this break.
        if (!saved.empty() && saved.back() != '\n')
            saved.push_back('\n');
        put(context, saved.c_str());
        return QxeDialogYes;
    });
}

QXE_DIALOGS_EXPORT int32_t qxeDialogsFile(uint64_t owner, int32_t save, const char* title, const char* filter,
                                         const char* start, QxeDialogsPut put, void* context)
{
    return guarded([&]() -> int32_t {
        QFileDialog dialog(parentFor(owner), fromUtf8(title), fromUtf8(start), fromUtf8(filter));
        dialog.setObjectName(QStringLiteral("QxeFileDialog"));
        // Uses Qt's own dialog instead of the desktop's.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // AnyFile lets the user type a name that does not exist yet, which saving needs;
        // ExistingFile accepts one file that is there.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QxeDialogNo;
        // encodeName() gives the bytes that file calls on this system take. They are held in a
        // local, so the pointer stays good during put, but not after it.
        const QByteArray chosen = QFile::encodeName(dialog.selectedFiles().first());
        put(context, chosen.constData());
        return QxeDialogYes;
    });
}

QXE_DIALOGS_EXPORT int32_t qxeDialogsAbout(uint64_t owner, const char* text)
{
    return guarded([&]() -> int32_t {
        QDialog dialog(parentFor(owner));
        dialog.setObjectName(QStringLiteral("QxeAboutDialog"));
        dialog.setWindowTitle(QStringLiteral("About Quillmark"));
        auto* layout = new QVBoxLayout(&dialog);
        // The engine's text begins with the program's name and version.
        const QString about =
            QStringLiteral("%1\nQt %2\n\n").arg(fromUtf8(text), QString::fromLatin1(qVersion())) +
            QStringLiteral("Quillmark and its validator engine: copyright Brightfold, all rights reserved.\n"
                           "HTML Tidy (libtidy): copyright the HTML Tidy authors, under the HTML Tidy licence "
                           "(a W3C-style licence that allows use, copying and changing with its notice kept).\n"
                           "Qt: copyright The Qt Company, under the GNU Lesser General Public License version 3.");
        auto* label = new QLabel(about, &dialog);
        label->setObjectName(QStringLiteral("about"));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        auto* buttons = new QDialogButtonBox(&dialog);
        // A button with the action role does not close a dialog by itself, so both buttons are
        // connected to done() below, with the answer as the result.
        QPushButton* update = buttons->addButton(QStringLiteral("Check for Updates"), QDialogButtonBox::ActionRole);
        update->setObjectName(QStringLiteral("checkForUpdates"));
        QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
        close->setObjectName(QStringLiteral("close"));
        QObject::connect(update, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(QxeDialogYes); });
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(QxeDialogNo); });
        layout->addWidget(buttons);
        // Closing the window or pressing Escape ends with 0, which is QxeDialogNo, so only the
        // update button gives yes.
        return dialog.exec() == QxeDialogYes ? QxeDialogYes : QxeDialogNo;
    });
}

QXE_DIALOGS_EXPORT int32_t qxeDialogsAsk(uint64_t owner, const char* title, const char* question)
{
    return guarded([&]() -> int32_t {
        QMessageBox box(QMessageBox::Question, fromUtf8(title), fromUtf8(question), QMessageBox::Yes | QMessageBox::No,
                        parentFor(owner));
        box.setObjectName(QStringLiteral("QxeAskDialog"));
        // Pressing Enter at once therefore answers yes.
        box.setDefaultButton(QMessageBox::Yes);
        // Whatever ends the box other than the Yes button counts as no.
        return box.exec() == QMessageBox::Yes ? QxeDialogYes : QxeDialogNo;
    });
}

QXE_DIALOGS_EXPORT int32_t qxeDialogsTell(uint64_t owner, const char* title, const char* text)
{
    return guarded([&]() -> int32_t {
        QMessageBox box(QMessageBox::Warning, fromUtf8(title), fromUtf8(text), QMessageBox::Ok, parentFor(owner));
        box.setObjectName(QStringLiteral("QxeTellDialog"));
        // Waits until the user has closed the warning. There is nothing to choose, so the answer
        // does not depend on how it was closed.
        box.exec();
        return QxeDialogYes;
    });
}

// Reads the three values as the starting choice and writes them only after Convert, so that a
// cancelled dialog leaves the caller's values as they were.
QXE_DIALOGS_EXPORT int32_t qxeDialogsConvert(uint64_t owner, const char* file, int32_t* codePage,
                                            int32_t* byteOrderMark, int32_t* lineEnd)
{
    return guarded([&]() -> int32_t {
        // Tested before anything is shown, because all three are read while the boxes are filled.
        if (!codePage || !byteOrderMark || !lineEnd)
            return QxeDialogNo;
        QDialog dialog(parentFor(owner));
        dialog.setObjectName(QStringLiteral("ConvertFormatDialog"));
        dialog.setWindowTitle(QStringLiteral("Convert Text File Format"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* label = new QLabel(QStringLiteral("Convert \"%1\" to:").arg(fromUtf8(file)), &dialog);
        label->setObjectName(QStringLiteral("FileLabel"));
        label->setWordWrap(true);
        layout->addWidget(label);
        auto* form = new QFormLayout;
        auto* encodingBox = new QComboBox(&dialog);
        encodingBox->setObjectName(QStringLiteral("EncodingBox"));
        for (const Encoding& e : Encodings) {
            encodingBox->addItem(QString::fromLatin1(e.caption));
            // Both parts must match. The index is that of the item just added. When nothing
            // matches, the box keeps its first item, which Qt selects by itself: code page 1200
            // with mark 0 is not in the table, so the dialog then starts on plain UTF-8.
            if (e.codePage == *codePage && e.byteOrderMark == *byteOrderMark)
                encodingBox->setCurrentIndex(encodingBox->count() - 1);
        }
        auto* lineEndBox = new QComboBox(&dialog);
        lineEndBox->setObjectName(QStringLiteral("LineEndBox"));
        for (const LineEnd& l : LineEnds) {
            lineEndBox->addItem(QString::fromLatin1(l.caption));
            // A value that is not in the table leaves the first entry, LF, selected.
            if (l.value == *lineEnd)
                lineEndBox->setCurrentIndex(lineEndBox->count() - 1);
        }
        form->addRow(QStringLiteral("&Encoding:"), encodingBox);
        form->addRow(QStringLiteral("&Line ends:"), lineEndBox);
        layout->addLayout(form);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        // Changes the caption only; the button is still the box's OK button, so it raises accepted
        // as before.
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("C&onvert"));
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted)
            return QxeDialogNo;
        const int e = encodingBox->currentIndex();
        // currentIndex() is -1 when nothing is selected; the caller's values then stay. Code page
        // and mark are taken from the same entry, so they always fit together.
        if (e >= 0 && e < int(std::size(Encodings))) {
            *codePage = Encodings[e].codePage;
            *byteOrderMark = Encodings[e].byteOrderMark;
        }
        const int l = lineEndBox->currentIndex();
        // Checked on its own, so the line ends are set whether or not an encoding was taken.
        if (l >= 0 && l < int(std::size(LineEnds)))
            *lineEnd = LineEnds[l].value;
        return QxeDialogYes;
    });
}
