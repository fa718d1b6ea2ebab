// The drag-and-drop default-tool dialog and the drop window.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "KyQtText.h"
#include "QXEBinding.h"

#include "TDragDropForms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

// ---- TDragDropToolForm ----

TDragDropToolForm::TDragDropToolForm(QWidget* owner, toolsclass& settings) : QDialog(owner), settings(settings)
{
    setObjectName(QStringLiteral("DragDropToolForm"));
    setWindowTitle(QStringLiteral("Drag and Drop Default Tool Select"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Default Tool for Drag and Drop"), this);
    group->setObjectName(QStringLiteral("ToolSelectRadioGroup"));
    auto* groupLayout = new QVBoxLayout(group);
    // The captions must stay in step with ToolNumbers, which is indexed by the button's position:
    // the third caption, Quick Quote, belongs to the third number, 11. An item added here needs
    // its number there, since the loops run over the buttons and would otherwise read past the
    // array. The common parent makes the buttons exclude each other.
    for (const char16_t* caption : {u"Quick &Lowercase", u"Quick &Uppercase", u"Quick &Quote", u"Quick &Strip HTML Tags",
                                    u"&Template", u"&Convert File Format", u"HTML Ti&dy (with dialog)",
                                    u"HTML Tidy (&no dialog)"}) {
        ToolSelectRadioGroup.push_back(new QRadioButton(toQ(caption), group));
        groupLayout->addWidget(ToolSelectRadioGroup.back());
    }
    layout->addWidget(group);
    auto* other = new QGroupBox(QStringLiteral("Other"), this);
    other->setObjectName(QStringLiteral("DragDropToolOptionsGroupBox"));
    auto* otherLayout = new QVBoxLayout(other);
    ShowDragDropToolDialogCheckBox = new QCheckBox(QStringLiteral("S&how this when files are dropped for tool processing"), other);
    ShowDragDropToolDialogCheckBox->setObjectName(QStringLiteral("ShowDragDropToolDialogCheckBox"));
    otherLayout->addWidget(ShowDragDropToolDialogCheckBox);
    layout->addWidget(other);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    layout->addLayout(buttons);
    // Uses clicked, which setChecked does not emit, so the preset in showEvent does not come back
    // through here. The bit changes in the copy, and Cancel therefore drops it.
    QObject::connect(ShowDragDropToolDialogCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            tools.flags40 |= toolsclass::Flags40ShowOnDrop;
        else
            tools.flags40 &= ~toolsclass::Flags40ShowOnDrop;
    });
    QObject::connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    QObject::connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (QXEIsBound() && QXEDisplayHelpW)
            QXEDisplayHelpW(static_cast<QXEOwner>(winId()), QXEHelpTopic, u"draganddrop_defaulttool_dialog.htm", 0);
    });
}

// Takes a fresh copy of the settings at each showing, so changes left from a cancelled one are
// gone. The four fields copied here are the ones OKBtnClick writes back; a further field the
// dialog is to edit belongs in both places.
void TDragDropToolForm::showEvent(QShowEvent* event)
{
    tools.defaultDragAndDropTool = settings.defaultDragAndDropTool;
    tools.flags40 = settings.flags40;
    tools.lastToolFile = settings.lastToolFile;
    tools.lastValidateToolFile = settings.lastValidateToolFile;
    ShowDragDropToolDialogCheckBox->setChecked((tools.flags40 & toolsclass::Flags40ShowOnDrop) != 0);
    // Finds the button by the stored number: 11 stands at index 2 and checks Quick Quote. A number
    // missing from ToolNumbers checks no button.
    for (size_t i = 0; i < ToolSelectRadioGroup.size(); ++i)
        if (ToolNumbers[i] == tools.defaultDragAndDropTool) ToolSelectRadioGroup[i]->setChecked(true);
    QDialog::showEvent(event);
}

// The reverse of the search in showEvent, from the checked button's position to its tool number.
int TDragDropToolForm::GetSelectedTool() const
{
    for (size_t i = 0; i < ToolSelectRadioGroup.size(); ++i)
        if (ToolSelectRadioGroup[i]->isChecked()) return ToolNumbers[i];
    return -1;
}

// Writes back field by field, which leaves the other members of the settings as they are. This
// happens before accept(), so the caller finds the new values as soon as the dialog has closed.
void TDragDropToolForm::OKBtnClick()
{
    tools.defaultDragAndDropTool = GetSelectedTool();
    settings.defaultDragAndDropTool = tools.defaultDragAndDropTool;
    settings.flags40 = tools.flags40;
    settings.lastToolFile = tools.lastToolFile;
    settings.lastValidateToolFile = tools.lastValidateToolFile;
    accept();
}

// ---- TDragDropForm ----

namespace {

// One row per menu item, in menu order. The name serves both as the action's object name and as
// the text handed to onMenuItem, so changing it here means changing whatever compares it. An empty
// key stands for no shortcut.
const struct {
    const char16_t* name;
    const char16_t* caption;
    const char* key;
    bool checkable;
    bool separatorBefore;
} menuItems[] = {
    {u"RevalidateLastDocumentPopup", u"&Revalidate Last Document", "F12", false, false},
    {u"HideDragDropWindowPopup", u"&Hide Window", "", false, true},
    {u"DragDropUseToolPopup", u"Use Selected &Tool on Dropped Files", "", true, true},
    {u"DragDropUseValidatorPopup", u"Use &Validator on Dropped Files", "Ctrl+F2", true, false},
    {u"DragDropOptionsPopup", u"&Drag and Drop Options...", "", false, true},
    {u"DragDropValidatorEngineOptions", u"Validator &Engine Options...", "Ctrl+F4", false, false},
    {u"DragDropHTMLConfigurationEditor", u"C&onfiguration Editor...", "Ctrl+F5", false, false},
    {u"DragDropBatchWizard", u"&Batch Wizard", "F2", false, true},
};

}  // namespace

// Without a frame the window has no title bar to move or close it by, which is why the mouse
// handlers move it and the menu offers Hide Window.
TDragDropForm::TDragDropForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("DragDropForm"));
    setWindowTitle(QStringLiteral("Quillmark Drag and Drop Window"));
    // Without this Qt delivers no drag or drop events to the window.
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QuillmarkIconImage = new QLabel(this);
    QuillmarkIconImage->setObjectName(QStringLiteral("QuillmarkIconImage"));
    QuillmarkIconImage->setToolTip(QStringLiteral("Drag and Drop Window"));
    // The style's file icon stands in when the application has set none, so the window is not
    // blank.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_FileIcon);
    QuillmarkIconImage->setPixmap(icon.pixmap(48, 48));
    QuillmarkIconImage->setAlignment(Qt::AlignCenter);
    layout->addWidget(QuillmarkIconImage);
    // The same size as the pixmap. With the layout margins at 0 the icon fills the whole window.
    setFixedSize(48, 48);
    DragDropPopupMenu = new QMenu(this);
    DragDropPopupMenu->setObjectName(QStringLiteral("DragDropPopupMenu"));
    for (const auto& item : menuItems) {
        if (item.separatorBefore) DragDropPopupMenu->addSeparator();
        QAction* action = DragDropPopupMenu->addAction(toQ(item.caption));
        action->setObjectName(toQ(item.name));
        action->setCheckable(item.checkable);
        if (item.key[0]) action->setShortcut(QKeySequence(QString::fromLatin1(item.key)));
        // The pointer leads to a string literal, which lives as long as the program, so the
        // handler may keep it without a copy.
        const char16_t* name = item.name;
        QObject::connect(action, &QAction::triggered, this, [this, name] {
            if (onMenuItem) onMenuItem(name);
        });
    }
    // aboutToShow comes before the menu is drawn, so the owner can still set marks and enabling
    // for this opening. Like the other callbacks it is tested at the call, so the owner may set it
    // after construction.
    QObject::connect(DragDropPopupMenu, &QMenu::aboutToShow, this, [this] {
        if (onMenuPopup) onMenuPopup(DragDropPopupMenu);
    });
}

// Keeps the order of the drop. A file URL for /tmp/a.html gives "/tmp/a.html"; a web URL dragged
// from a browser is skipped.
std::vector<std::u16string> TDragDropForm::droppedFiles(const QList<QUrl>& urls)
{
    std::vector<std::u16string> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files.push_back(toU16(url.toLocalFile()));
    return files;
}

// Qt sends the drop only if the entering drag was accepted. Any URL is enough at this point;
// droppedFiles sorts out the non-local ones later.
void TDragDropForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Copies the paths out of the event, brings the window forward and calls the owner last. A drop
// with web URLs alone gives an empty list and no call, so onDrop can count on at least one file.
void TDragDropForm::dropEvent(QDropEvent* event)
{
    const std::vector<std::u16string> files = droppedFiles(event->mimeData()->urls());
    event->acceptProposedAction();
    raise();
    activateWindow();
    if (onDrop && !files.empty()) onDrop(files);
}

// Remembers where inside the window the button went down. With the window at (500, 300) and the
// press at (510, 310) the offset is (10, 10); when the pointer then reaches (600, 400),
// mouseMoveEvent puts the window at (590, 390), so it stays under the pointer.
void TDragDropForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void TDragDropForm::mouseMoveEvent(QMouseEvent* event)
{
    // The window has no caption to drag it by: the left button drags the window itself.
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset);
    QWidget::mouseMoveEvent(event);
}

// Sends the name of the first menu row, so a double click takes the same way through the owner as
// the menu item.
void TDragDropForm::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (onMenuItem) onMenuItem(u"RevalidateLastDocumentPopup");
    QWidget::mouseDoubleClickEvent(event);
}

// popup() returns at once, unlike exec(); the choice arrives later through the action's triggered
// signal.
void TDragDropForm::contextMenuEvent(QContextMenuEvent* event)
{
    DragDropPopupMenu->popup(event->globalPos());
}
