// The results window: its sheets, views, images and the rich-text tree delegate.
//
// The system's headers come before Qt's: Qt defines "slots" as a macro, which the library's
// containers use as a name.
#include "TResultsWindow.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyEditViewSetup.h"
#include "KyMessageListModel.h"
#include "KyWindowHelpers.h"
#include "fileinfoclass.h"

#include <QAbstractTextDocumentLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

QIcon square(const QColor& color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(1, 1, 10, 10, color);
    painter.setPen(Qt::black);
    painter.drawRect(1, 1, 9, 9);
    return QIcon(pixmap);
}

// A flat list's look: its column widths (0: the column's own), the last column filling the rest.
void setUpList(QTreeView* list, const QList<int>& widths)
{
    list->setRootIsDecorated(false);
    for (int i = 0; i < widths.size(); ++i)
        if (widths[i] > 0) list->setColumnWidth(i, widths[i]);
    list->header()->setStretchLastSection(true);
    list->setUniformRowHeights(true);
}

QTreeWidget* reportList(const QStringList& columns, const QList<int>& widths)
{
    auto* list = new QTreeWidget();
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    setUpList(list, widths);
    return list;
}

QTreeWidget* htmlTree(QAbstractItemDelegate* delegate)
{
    auto* tree = new QTreeWidget();
    tree->setHeaderHidden(true);
    tree->setItemDelegate(delegate);
    return tree;
}

// Header clicks sort a list: the record the list shows (its Tag) keeps the sort state.
void sortOnHeaderClick(QTreeView* list, const std::function<void(fileinfoclass*, int column)>& sort)
{
    list->header()->setSectionsClickable(true);
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list, sort](int column) {
        sort(static_cast<fileinfoclass*>(KyResultsViews::viewTag(list)), column);
    });
}

void sortMessagesOnHeaderClick(QTreeView* list)
{
    sortOnHeaderClick(list, [list](fileinfoclass* record, int column) {
        if (record) record->SortMessages(list, column, 1);
    });
}

KyEditView* readOnlyView()
{
    auto* view = new KyEditView();
    view->setReadOnly(true);
    return view;
}

// A sheet page holding one view that fills it (none yet: the view comes later).
QWidget* page(QWidget* view)
{
    auto* sheet = new QWidget();
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    if (view) layout->addWidget(view);
    return sheet;
}

// The Links sheet: the list of links over the panel that shows the selected link.
QWidget* linksPage(KyResultsViews& views)
{
    auto* sheet = new QWidget();
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    views.linksList = reportList({QStringLiteral("Order"), QStringLiteral("Link"), QStringLiteral("Absolute URL"),
                                  QStringLiteral("Status"), QStringLiteral("Type"), QStringLiteral("Bytes"),
                                  QStringLiteral("Content-Type"), QStringLiteral("Comment")},
                                 {-1, 150, 200, 150, 100, 60, 150, 600});
    views.linksList->setObjectName(QStringLiteral("LinksListView"));
    views.linksList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The Comment column is hidden with width 0 when no link has a comment.
    views.linksList->header()->setStretchLastSection(false);
    auto* panel = new QWidget();
    panel->setObjectName(QStringLiteral("LinksPanel"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 2, 4, 2);
    views.linkLabel = new QLabel(QStringLiteral("NA"));
    views.linkLabel->setObjectName(QStringLiteral("LinkLabel"));
    views.absoluteLabel = new QLabel(QStringLiteral("NA"));
    views.absoluteLabel->setObjectName(QStringLiteral("AbsoluteLabel"));
    for (QLabel* label : {views.linkLabel, views.absoluteLabel})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(new QLabel(QStringLiteral("Link:")), 0, 0);
    grid->addWidget(views.linkLabel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Abs:")), 1, 0);
    grid->addWidget(views.absoluteLabel, 1, 1);
    grid->setColumnStretch(1, 1);
    // The two lines stay under the list, left and top, whatever room the sheet has: the list takes it.
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(views.linksList, 1);
    // While the list is hidden (no links yet) the room stays empty above the two lines.
    layout->addStretch(0);
    layout->addWidget(panel);
    return sheet;
}

QStringList messageColumns()
{
    return {QStringLiteral("Type"), QStringLiteral("Line"), QStringLiteral("Message")};
}

QList<int> messageWidths()
{
    return {100, 40, 0};
}

// A message list of the Main, Errors or Warnings sheet: its rows are the messages themselves.
QTreeView* messageList(const QIcon (&images)[5])
{
    auto* list = new QTreeView();
    list->setModel(new KyMessageListModel(images, list));
    setUpList(list, messageWidths());
    return list;
}

QTextDocument* htmlDocument(const QString& html, const QIcon (&icons)[5], const QFont& font)
{
    auto* doc = new QTextDocument();
    doc->setDefaultFont(font);
    for (int i = 0; i < 5; ++i)
        doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("idx:%1").arg(i)), icons[i].pixmap(12, 12).toImage());
    doc->setHtml(html);
    return doc;
}

}  // namespace

// ---- the delegate ----

TResultsHtmlDelegate::TResultsHtmlDelegate(const QIcon (&images)[5], QObject* parent)
    : QStyledItemDelegate(parent), icons(images)
{
}

void TResultsHtmlDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString html = opt.text;
    opt.text.clear();
    opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    std::unique_ptr<QTextDocument> doc(htmlDocument(html, icons, opt.font));
    painter->save();
    painter->translate(opt.rect.topLeft());
    doc->drawContents(painter, QRectF(0, 0, opt.rect.width(), opt.rect.height()));
    painter->restore();
}

QSize TResultsHtmlDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    std::unique_ptr<QTextDocument> doc(htmlDocument(opt.text, icons, opt.font));
    return QSize(static_cast<int>(doc->idealWidth()), static_cast<int>(doc->size().height()));
}

// ---- the window ----

TResultsWindow::TResultsWindow(QWidget* parent, bool deferSheets)
    : QWidget(parent), master(new KyEditDocument())
{
    own[0] = new KyEditDocument();
    views.images[0] = square(QColor(0xE6, 0x00, 0x00));
    views.images[1] = square(QColor(0xFF, 0xFF, 0x00));
    views.images[2] = square(QColor(0x00, 0x00, 0xFF));
    views.images[3] = square(QColor(0x00, 0xE6, 0x00));
    views.images[4] = square(QColor(0xC0, 0xC0, 0xC0));
    delegate = new TResultsHtmlDelegate(views.images, this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    views.pageControl = new QTabWidget();
    views.pageControl->setObjectName(QStringLiteral("ResultsPageControl"));
    views.resultsList = messageList(views.images);
    views.structureEdit2 = readOnlyView();
    views.messageEdit = readOnlyView();
    views.messageEdit->setObjectName(QStringLiteral("ResultsMessageEdit"));
    views.openedList = reportList({QStringLiteral("Name"), QStringLiteral("Results"), QStringLiteral("Parser"),
                                   QStringLiteral("Full Name")},
                                  {130, 60, 60, 500});
    views.openedList->setObjectName(QStringLiteral("OpenedListView"));

    static const struct {
        KyResultsViews::Sheet sheet;
        const char* caption;
    } defs[] = {
        {KyResultsViews::MainSheet, "Main ()"},
        {KyResultsViews::ErrorsSheet, "Errors ()"},
        {KyResultsViews::WarningsSheet, "Warnings ()"},
        {KyResultsViews::LineSheet, "Line"},
        {KyResultsViews::GroupedSheet, "Grouped ()"},
        {KyResultsViews::AccessibilitySheet, "Access ()"},
        {KyResultsViews::StylesSheet, "CSS ()"},
        {KyResultsViews::LinksSheet, "Links"},
        {KyResultsViews::StructureSheet, "Structure"},
        {KyResultsViews::ScratchSheet, "Scratch"},
        {KyResultsViews::ResponseSheet, "Response"},
    };
    for (const auto& def : defs) {
        views.sheets[def.sheet] = page(def.sheet == KyResultsViews::MainSheet    ? views.resultsList
                                       : def.sheet == KyResultsViews::LinksSheet ? linksPage(views)
                                                                                 : nullptr);
        views.pageControl->addTab(views.sheets[def.sheet], QString());
    }
    // Every tab has a close button (the main window's: it hides the results window). Each button
    // lays out every tab again: the captions come after them, and are laid out once.
    views.pageControl->setTabsClosable(true);
    for (int i = 0; i < views.pageControl->count(); ++i)
        views.pageControl->setTabText(i, QString::fromLatin1(defs[i].caption));
    // Only a document fetched from the web has a response to show; none is there yet.
    views.pageControl->setTabVisible(views.pageControl->indexOf(views.sheets[KyResultsViews::ResponseSheet]), false);
    // The prompt lives on the Main sheet, over its list, until a result replaces it.
    auto* prompt = new QLabel(views.sheets[KyResultsViews::MainSheet]);
    prompt->setWordWrap(true);
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setObjectName(QStringLiteral("MessagesPanel"));
    prompt->hide();
    views.messagesPanel = prompt;
    views.masterDocument = master;
    views.messageEdit->showDocument(own[0]);

    auto* splitter = new QSplitter();
    splitter->addWidget(views.pageControl);
    splitter->addWidget(views.messageEdit);
    layout->addWidget(splitter);
    // The open-documents list and the Document Structure view live in the main window's panels;
    // until it places them they stay hidden children of this window.
    for (QWidget* docked : {static_cast<QWidget*>(views.openedList), static_cast<QWidget*>(views.structureEdit2)}) {
        docked->setParent(this);
        docked->hide();
    }
    views.textFileIcon = KyGetFileTypeIcon(u"*.txt");
    sortMessagesOnHeaderClick(views.resultsList);
    // The open-documents order is the program's, whichever record a row holds.
    sortOnHeaderClick(views.openedList, [](fileinfoclass*, int column) { fileinfoclass::sortOpenedFiles(column, 1); });
    // A sheet is made before it shows (the connection comes before any of the owner's).
    QObject::connect(views.pageControl, &QTabWidget::currentChanged, this, [this] { completeViews(); });
    if (!deferSheets) completeViews();
    KySetResultsViews(&views);
}

bool TResultsWindow::completeViews()
{
    if (complete) return false;
    complete = true;
    views.errorsList = messageList(views.images);
    views.warningsList = messageList(views.images);
    views.lineList = reportList(messageColumns(), messageWidths());
    views.groupedTree = htmlTree(delegate);
    views.accessibilityTree = htmlTree(delegate);
    views.styleTree = htmlTree(delegate);
    views.tagCountList = reportList({QStringLiteral("Element"), QStringLiteral("Used"), QStringLiteral("Start"),
                                     QStringLiteral("End"), QStringLiteral("Percent")},
                                    {65, 45, 45, 40, 60});
    views.structureEdit = readOnlyView();
    views.progressEdit = readOnlyView();
    views.structureSplitter = new QSplitter();
    views.structureSplitter->addWidget(views.tagCountList);
    views.structureSplitter->addWidget(views.structureEdit);
    // The two scratch pads side by side; the main window makes them writable and loads their files
    // when the Scratch sheet is first shown.
    auto* scratch = new QSplitter();
    scratch->setObjectName(QStringLiteral("ScratchSplitter"));
    KyEditView* pads[2] = {readOnlyView(), readOnlyView()};
    pads[0]->setObjectName(QStringLiteral("LMDScratchPad1Edit"));
    pads[1]->setObjectName(QStringLiteral("LMDScratchPad2Edit"));
    for (KyEditView* pad : pads)
        scratch->addWidget(pad);
    const std::pair<KyResultsViews::Sheet, QWidget*> made[] = {
        {KyResultsViews::ErrorsSheet, views.errorsList},
        {KyResultsViews::WarningsSheet, views.warningsList},
        {KyResultsViews::LineSheet, views.lineList},
        {KyResultsViews::GroupedSheet, views.groupedTree},
        {KyResultsViews::AccessibilitySheet, views.accessibilityTree},
        {KyResultsViews::StylesSheet, views.styleTree},
        {KyResultsViews::StructureSheet, views.structureSplitter},
        {KyResultsViews::ScratchSheet, scratch},
        {KyResultsViews::ResponseSheet, views.progressEdit},
    };
    for (const auto& [sheet, view] : made) {
        views.sheets[sheet]->layout()->addWidget(view);
        // A sheet on show (the one being shown now) shows its view with it, not at the next pass.
        if (views.sheets[sheet]->isVisible()) view->show();
    }
    // Tab from the tabs goes into the message list of the sheet on show: views placed after the
    // window was laid out would otherwise come last in the focus chain, out of the keyboard's reach.
    QWidget* before = views.pageControl;
    for (QWidget* list : {static_cast<QWidget*>(views.errorsList), static_cast<QWidget*>(views.warningsList),
                          static_cast<QWidget*>(views.lineList), static_cast<QWidget*>(views.groupedTree),
                          static_cast<QWidget*>(views.accessibilityTree), static_cast<QWidget*>(views.styleTree)}) {
        QWidget::setTabOrder(before, list);
        before = list;
    }
    own[1] = new KyEditDocument();
    own[2] = new KyEditDocument();
    own[3] = new KyEditDocument();
    views.progressEdit->showDocument(own[1]);
    for (int pad = 0; pad < 2; ++pad) {
        pads[pad]->showDocument(own[2 + pad]);
        KyScratchPadEditDoc[pad] = own[2 + pad];
    }
    for (QTreeView* list : {views.errorsList, views.warningsList, static_cast<QTreeView*>(views.lineList)})
        sortMessagesOnHeaderClick(list);
    sortOnHeaderClick(views.tagCountList, [](fileinfoclass* record, int column) {
        if (record) record->sortTagCount(column, 1);
    });
    if (onViewsCompleted) onViewsCompleted();
    return true;
}

TResultsWindow::~TResultsWindow()
{
    if (KyGetResultsViews() == &views) KySetResultsViews(nullptr);
    for (KyEditView* view : {views.structureEdit, views.structureEdit2})
        if (view) view->showDocument(nullptr);
    delete master;
    for (int pad = 0; pad < 2; ++pad)
        if (KyScratchPadEditDoc[pad] == own[2 + pad]) KyScratchPadEditDoc[pad] = nullptr;
    // The views detach themselves from documents that go first.
    for (KyEditDocument* document : own) delete document;
}
