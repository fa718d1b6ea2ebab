// The inserters' toolbars in the window and their places.
//
// Every inserter has its toolbar's place from the window's start: a hidden, empty stand-in under
// the toolbar's name, in a row of the inserters' own below the window's toolbars. The saved
// positions, loaded when the window is made, place the stand-ins with the other toolbars, and every
// save keeps their places, also of inserters not shown in this run. The first showing of an
// inserter fills its stand-in where it stands; a toolbar made again (its file reloaded) takes the
// positions saved just before the old one went.
#include "KyTagsFeature.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>

#include "InserterClass.h"
#include "KyFormCommands.h"
#include "KyTagSettings.h"
#include "ticlass.h"

namespace {

// The stand-in stays hidden, whatever a restored state says, until its inserter takes it.
class InserterToolbar : public QToolBar {
public:
    explicit InserterToolbar(QWidget* parent) : QToolBar(parent) {}
    void setVisible(bool visible) override { QToolBar::setVisible(visible && taken); }
    void take()
    {
        taken = true;
        toggleViewAction()->setVisible(true);
    }
    bool taken = false;
};

}  // namespace

QToolBar* KyTagsFeature::makeInserterToolbar(const QString& name)
{
    QMainWindow& window = context.frame.mainWindow();
    // The inserters share a row of their own below the window's toolbars.
    if (!inserterRowMade) window.addToolBarBreak(Qt::TopToolBarArea);
    inserterRowMade = true;
    auto* toolbar = new InserterToolbar(&window);
    toolbar->setObjectName(name);
    // Not offered in the toolbars' menu before its inserter takes it.
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->hide();
    window.addToolBar(Qt::TopToolBarArea, toolbar);
    // Locked like the window's other toolbars.
    for (QToolBar* other : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (other != toolbar) {
            toolbar->setMovable(other->isMovable());
            break;
        }
    // Hiding it through the toolbars' menu closes the inserter.
    QObject::connect(toolbar->toggleViewAction(), &QAction::triggered, toolbar, [this, toolbar](bool on) {
        if (!on) InserterOnClose(toolbar);
    });
    // Undocked or docked again by hand: the positions are saved at the next five-minute tick.
    QObject::connect(toolbar, &QToolBar::topLevelChanged, toolbar, [this] {
        if (ready()) context.parts.formFlags |= KyFormParts::FormFlagToolbarMoved;
    });
    return toolbar;
}

void KyTagsFeature::installToolbarHost(KyFormCommands& commands)
{
    QMainWindow* window = &commands.mainWindow();
    for (const InserterClass::Row& row : InserterClass::Rows)
        makeInserterToolbar(QString::fromUtf16(row.toolbarName));

    InserterClass::ToolbarHost host;
    host.create = [this, window](InserterClass& inserter) -> QToolBar* {
        const QString name = QString::fromStdU16String(inserter.toolbarName.c_str());
        auto* toolbar = window->findChild<InserterToolbar*>(name, Qt::FindDirectChildrenOnly);
        toolbarInPlace = toolbar && !toolbar->taken;
        if (!toolbarInPlace) toolbar = static_cast<InserterToolbar*>(makeInserterToolbar(name));
        toolbar->take();
        return toolbar;
    };
    host.savePositions = [this] { context.frame.saveToolbarPositions(0); };
    // A stand-in stands where the positions put it; a new toolbar goes where they were saved.
    host.restorePositions = [this] {
        if (!toolbarInPlace) context.frame.loadToolbarPositions(KyFormFrame::ToolbarPositionsReload);
        toolbarInPlace = false;
    };
    host.owner = [window] { return static_cast<QWidget*>(window); };
    // The items are gone: Repeat Last must not run one of them.
    host.menusDestroyed = [this] {
        if (repeat.kind == RepeatLastClass::KindInserterItem) repeat = RepeatLastClass{};
    };
    host.menus.click = [this](QAction* item) { InserterMenuItemClick(item); };
    host.menus.select = [this](QAction* item, bool selecting) { InserterSelectItem(item, selecting); };
    host.menus.icon = [this](int32_t image) {
        const char16_t* item = nullptr;
        switch (image) {
        case ticlass::ImageExit: item = u"FileExit"; break;
        case ticlass::ImageNewFromTemplate: item = u"FileNewFromTemplate"; break;
        case ticlass::ImageReload: item = u"FileReload"; break;
        case ticlass::ImageEditorSubmenu: item = u"ViewEditorSubmenu"; break;
        case ticlass::ImageComment: item = u"TagsComment"; break;
        default: return QIcon();
        }
        QAction* action = context.parts.actions.find(item);
        return action ? action->icon() : QIcon();
    };
    host.menus.firstMenuIcon = [this] {
        QAction* action = context.parts.actions.find(u"ViewInserters");
        return action ? action->icon() : QIcon();
    };
    InserterClass::setToolbarHost(std::move(host));
}
