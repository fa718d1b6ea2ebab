/*
 * Shows a message box described by a KyMessageBoxContent as a Qt dialog and returns the id of the
 * button chosen. showModal() brings the call to the user-interface thread, builds the dialog and
 * runs it; the constructor lays out texts, input, buttons and footer from the content. Each way of
 * answering, be it a button, Esc or the close box, ends in press(), which stores the id, has
 * collect() write the input and the check mark back to the content, and closes the dialog.
 * install() makes showModal() the handler for message boxes.
 */
#include "KyTaskDialogQt.h"

#include "KyLauncher.h"
#include "KyQtText.h"
#include "TSplashForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QPointer>
#include <QThread>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Any other kind gives a null icon, which the constructor tests for in order to leave out the
// icon's label.
QIcon iconOf(QStyle* style, KyMessageBoxIcon icon)
{
    switch (icon) {
    case KyMessageBoxIcon::Error: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case KyMessageBoxIcon::Question: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case KyMessageBoxIcon::Warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case KyMessageBoxIcon::Information: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    default: return QIcon();
    }
}

// The owner only when it is a widget that still exists: the layer passes owners as plain pointers.
QWidget* liveWidget(void* owner)
{
    // The pointer is only compared with those of existing widgets and not dereferenced, since it
    // may be out of date. The result is the window that holds the widget, so the dialog belongs to
    // a whole window.
    if (!owner) return nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w == owner) return w->window();
    return nullptr;
}

}  // namespace

// Joins the runs into one text and tells through format how the label must read it. Text and
// format belong together: escaped text shown as plain would display its entities.
QString KyTaskDialogQt::labelText(const std::u16string& text, bool linksActive, Qt::TextFormat& format)
{
    const std::vector<KyMessageBoxTextRun> runs = KyMessageBoxTextRuns(text, linksActive);
    bool anyLink = false;
    for (const KyMessageBoxTextRun& run : runs) anyLink = anyLink || !run.link.empty();
    if (!anyLink) {
        // Set explicitly, so that a text that happens to contain tags is shown letter by letter.
        format = Qt::PlainText;
        QString plain;
        for (const KyMessageBoxTextRun& run : runs) plain += toQ(run.text);
        return plain;
    }
    // Everything but the links is escaped: a text from outside cannot bring markup of its own.
    format = Qt::RichText;
    // Rich text would otherwise fold several spaces into one; the style keeps them as the plain
    // form does.
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap\">");
    for (const KyMessageBoxTextRun& run : runs) {
        // Escaping comes first; done after the replacement, it would turn the inserted line breaks
        // into visible text.
        const QString shown = toQ(run.text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (run.link.empty())
            html += shown;
        else
            html += QStringLiteral("<a href=\"") + toQ(run.link).toHtmlEscaped() + QStringLiteral("\">") + shown +
                    QStringLiteral("</a>");
    }
    return html + QStringLiteral("</span>");
}

// The object name lets the label be found among the dialog's children.
QLabel* KyTaskDialogQt::addLabel(QWidget* parent, const char* name, const std::u16string& text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    Qt::TextFormat format = Qt::PlainText;
    label->setText(labelText(text, box.linksActive, format));
    label->setTextFormat(format);
    label->setWordWrap(true);
    // Links are not left to Qt; the handler below gives them to the box's own callback or, without
    // one, to the launcher.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(format == Qt::RichText ? Qt::TextBrowserInteraction : Qt::TextSelectableByMouse);
    connect(label, &QLabel::linkActivated, this, [this](const QString& link) {
        const std::u16string target = toU16(link);
        if (box.onLink)
            box.onLink(target);
        else
            KyLauncher::current().openLink(target);
    });
    return label;
}

// Makes a button that answers with its id. The caller places it in a layout, since command links
// and plain buttons stand in different ones.
QPushButton* KyTaskDialogQt::addButton(const KyMessageBoxButton& button, bool commandLink)
{
    QPushButton* b = nullptr;
    const QString caption = toQ(button.caption);
    if (commandLink) {
        // A title of one line and, after its first new line, a note that wraps to the dialog's
        // width: a command link never wraps its title, which a long caption would push past the edge.
        // The note's own new lines become line separators, which the link's measure of its height
        // counts as well as its drawing does.
        const qsizetype cut = caption.indexOf(u'\n');
        b = cut < 0 ? new QCommandLinkButton(caption, this)
                    : new QCommandLinkButton(caption.left(cut),
                                             caption.mid(cut + 1).replace(u'\n', QChar::LineSeparator), this);
    } else {
        b = new QPushButton(caption, this);
    }
    b->setProperty("kyButtonId", button.id);
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would then take over Enter from the box's default button.
    b->setAutoDefault(false);
    if (button.id == box.defaultButton) {
        b->setDefault(true);
        b->setFocus();
    }
    // Copied, so that the connection holds the id itself and not a reference to the caller's
    // button.
    const int id = button.id;
    connect(b, &QPushButton::clicked, this, [this, id] { press(id); });
    return b;
}

// Builds the whole dialog from the content; parts whose text is empty are left out. The default
// button's id stands as the answer until press() stores another.
KyTaskDialogQt::KyTaskDialogQt(KyMessageBoxContent& content, QWidget* owner)
    : QDialog(owner), box(content), chosen(content.defaultButton)
{
    setWindowTitle(toQ(box.caption));
    Qt::WindowFlags shape = windowFlags() & ~Qt::WindowContextHelpButtonHint;
    if (box.topmost) shape |= Qt::WindowStaysOnTopHint;
    // Without an escape button, reject() ignores the close box, so it is not offered either.
    if (!box.escapeButton) shape &= ~Qt::WindowCloseButtonHint;
    setWindowFlags(shape);

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top);
    const QIcon icon = iconOf(style(), box.icon);
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setObjectName(QStringLiteral("icon"));
        iconLabel->setPixmap(icon.pixmap(32, 32));
        iconLabel->setAlignment(Qt::AlignTop);
        top->addWidget(iconLabel);
    }
    auto* texts = new QVBoxLayout;
    top->addLayout(texts, 1);
    if (!box.mainInstruction.empty()) {
        QLabel* heading = addLabel(this, "mainInstruction", box.mainInstruction);
        QFont font = heading->font();
        font.setBold(true);
        // A quarter larger than the label's font: 10 points become 12.5.
        font.setPointSizeF(font.pointSizeF() * 1.25);
        heading->setFont(font);
        texts->addWidget(heading);
    }
    texts->addWidget(addLabel(this, "content", box.text));

    if (box.progressMarquee) {
        auto* progress = new QProgressBar(this);
        progress->setObjectName(QStringLiteral("progress"));
        // An empty range makes the bar run without end instead of showing a share done.
        progress->setRange(0, 0);
        texts->addWidget(progress);
    }

    // Kind 6 means no input. Kind 1 is a text of several lines, 2 an editable combo box, 3 one for
    // choosing only, 4 a date and 7 a time; any other is a single line, masked for kind 8. A new
    // control type also needs its branch in collect().
    if (box.inputKind != 6) {
        const QString initial = toQ(box.inputText);
        switch (box.inputKind) {
        case 1: {
            auto* memo = new QPlainTextEdit(initial, this);
            input = memo;
            break;
        }
        case 2:
        case 3: {
            auto* combo = new QComboBox(this);
            combo->setEditable(box.inputKind == 2);
            if (!initial.isEmpty()) combo->addItem(initial);
            input = combo;
            break;
        }
        case 4: {
            auto* date = new QDateEdit(this);
            date->setCalendarPopup(true);
            // The same ISO form that collect() writes, so a stored answer can be given back as the
            // initial text. Empty or impossible dates, such as 2023-02-30, fall back to today.
            const QDate given = QDate::fromString(initial, Qt::ISODate);
            date->setDate(given.isValid() ? given : QDate::currentDate());
            input = date;
            break;
        }
        case 7: {
            auto* time = new QTimeEdit(this);
            const QTime given = QTime::fromString(initial, Qt::ISODate);
            time->setTime(given.isValid() ? given : QTime::currentTime());
            input = time;
            break;
        }
        default: {
            auto* edit = new QLineEdit(initial, this);
            if (box.inputKind == 8) edit->setEchoMode(QLineEdit::Password);
            input = edit;
            break;
        }
        }
        // One name for every kind of control, so the input can be found without knowing its type.
        input->setObjectName(QStringLiteral("input"));
        texts->addWidget(input);
        input->setFocus();
    }

    if (!box.expandedText.empty()) {
        auto* toggle = new QPushButton(toQ(box.expandCaption), this);
        toggle->setObjectName(QStringLiteral("expandButton"));
        toggle->setAutoDefault(false);
        toggle->setFlat(true);
        QLabel* expanded = addLabel(this, "expandedText", box.expandedText);
        // Hidden at first, to match the expand caption on the button; each click changes the
        // visibility and the caption together.
        expanded->setVisible(false);
        texts->addWidget(toggle, 0, Qt::AlignLeft);
        texts->addWidget(expanded);
        connect(toggle, &QPushButton::clicked, this, [this, toggle, expanded] {
            const bool show = !expanded->isVisible();
            expanded->setVisible(show);
            toggle->setText(toQ(show ? box.collapseCaption : box.expandCaption));
            // Fits the dialog to its content again, so it grows with the text and shrinks when the
            // text is hidden.
            adjustSize();
        });
    }

    // Custom buttons as command links stand in a column; common ones in the button row.
    auto* links = new QVBoxLayout;
    outer->addLayout(links);
    auto* row = new QHBoxLayout;
    if (!box.verificationText.empty()) {
        auto* check = new QCheckBox(toQ(box.verificationText), this);
        check->setObjectName(QStringLiteral("verification"));
        // Set before the connection is made, so the initial state does not call onVerify.
        check->setChecked(box.verificationChecked);
        connect(check, &QCheckBox::toggled, this, [this](bool checked) {
            box.verificationChecked = checked;
            if (box.onVerify) box.onVerify(checked);
        });
        row->addWidget(check);
    }
    // The stretch keeps the check box at the left edge and moves the buttons to the right.
    row->addStretch(1);
    for (const KyMessageBoxButton& button : box.buttons) {
        // Ids from 100 up are the custom buttons. With command links on, a button with id 100 goes
        // to the column and one with id 2 stays in the row.
        const bool commandLink = box.commandLinks && button.id >= 100;
        QPushButton* b = addButton(button, commandLink);
        if (commandLink)
            links->addWidget(b);
        else
            row->addWidget(b);
    }
    outer->addLayout(row);

    if (!box.footer.empty()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        outer->addWidget(line);
        auto* footerRow = new QHBoxLayout;
        const QIcon small = iconOf(style(), box.footerIcon);
        if (!small.isNull()) {
            auto* footerIcon = new QLabel(this);
            footerIcon->setObjectName(QStringLiteral("footerIcon"));
            footerIcon->setPixmap(small.pixmap(16, 16));
            footerIcon->setAlignment(Qt::AlignTop);
            footerRow->addWidget(footerIcon);
        }
        footerRow->addWidget(addLabel(this, "footer", box.footer), 1);
        outer->addLayout(footerRow);
    }
    // Keeps the window from being made smaller than its content needs, also after the expanded
    // text is shown.
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    // At least 420 wide, so short texts do not give a very narrow box.
    resize(qMax(sizeHint().width(), 420), sizeHint().height());
}

// collect() must run before done(), which ends exec(): the content has to hold the input by the
// time showModal() goes on.
void KyTaskDialogQt::press(int id)
{
    chosen = id;
    collect();
    done(id);
}

void KyTaskDialogQt::reject()
{
    // Esc and the close box answer only where the box allows it.
    if (!box.escapeButton) return;
    // Counts as a press of that button, so the input and the check mark are collected here as
    // well.
    press(box.escapeButton);
}

// Reads the controls back into the content. The check box has no member of its own and is found by
// its object name; it is missing when the box has no verification text.
void KyTaskDialogQt::collect()
{
    if (auto* check = findChild<QCheckBox*>(QStringLiteral("verification")))
        box.verificationChecked = check->isChecked();
    // Without an input control the content's text stays as it was given.
    if (!input) return;
    QString text;
    // The control is held as a plain widget, so its type decides how it is read. Dates and times
    // come back in ISO form, such as 2024-03-05 and 14:30:00.
    if (auto* edit = qobject_cast<QLineEdit*>(input))
        text = edit->text();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(input))
        text = memo->toPlainText();
    else if (auto* combo = qobject_cast<QComboBox*>(input))
        text = combo->currentText();
    else if (auto* date = qobject_cast<QDateEdit*>(input))
        text = date->date().toString(Qt::ISODate);
    else if (auto* time = qobject_cast<QTimeEdit*>(input))
        text = time->time().toString(Qt::ISODate);
    box.inputText = toU16(text);
}

// Can be called from any thread and returns only when the box is answered.
int KyTaskDialogQt::showModal(KyMessageBoxContent& box)
{
    // Widgets need an application object; before it exists or after it is gone, the box goes to
    // standard error.
    if (!qApp) return KyMessageBoxToStandardError(box);
    if (QThread::currentThread() != qApp->thread()) {
        // Another thread waits while the user-interface thread shows the box.
        int answer = box.defaultButton;
        // A blocking call deadlocks when made to the caller's own thread, which the test above
        // rules out. The references stay valid because this thread waits until the box is
        // answered.
        QMetaObject::invokeMethod(qApp, [&box, &answer] { answer = showModal(box); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    // A box asked for during start-up (a scheme that cannot be loaded) would open behind the splash
    // window, which stays on top: the splash goes, so that the box can be seen and answered.
    CloseSplashForm();
    // The pointer turns null if the owner is deleted during exec(), which the activation at the
    // end depends on. An owner that is not a living widget gives a dialog without a parent.
    QPointer<QWidget> owner = liveWidget(box.owner);
    // On the heap: while the box waits, its owner may go (a window the event loop deletes), taking
    // the box with it; the box then answers as if cancelled.
    QPointer<KyTaskDialogQt> dialog = new KyTaskDialogQt(box, owner);
    dialog->exec();
    // The owner took the dialog along: neither answer() nor the delete may be reached, and the
    // input has not been collected.
    if (!dialog) return box.defaultButton;
    // Read before the dialog is deleted.
    const int answer = dialog->answer();
    delete dialog.data();
    // Brings the owner back to the front once the dialog is gone, provided it still exists.
    if (owner) owner->activateWindow();
    return answer;
}

// Passes on what KyMessageBoxSetHandler returns. The handler captures nothing, so it depends on no
// object's lifetime.
KyMessageBoxHandler KyTaskDialogQt::install()
{
    return KyMessageBoxSetHandler([](KyMessageBoxContent& box) { return showModal(box); });
}
