// The main window's commands: the menus the features fill, the features themselves, and the
// routing of the commands' keys. Commands whose work comes with later parts of the window do
// nothing yet.
#include "KyException.h"
#include "prgclass.h"

#include "KyEditView.h"

#include "KyBrowserFeature.h"
#include "KyEditFeature.h"
#include "KyEditorPane.h"
#include "KyFileFeature.h"
#include "KyHelpFeature.h"
#include "KyOptionsFeature.h"
#include "KyOutsideProgramsFeature.h"
#include "KyInsertConvertFeature.h"
#include "KyPrintFeature.h"
#include "KyResultsFeature.h"
#include "KySearchFeature.h"
#include "KySpellFeature.h"
#include "KyStatusBar.h"
#include "KyLinksFeature.h"
#include "KyTagsFeature.h"
#include "KyToolsFeature.h"
#include "KyUpdateFeature.h"
#include "KyValidateFeature.h"
#include "KyViewFeature.h"
#include "TQMVQEForm.h"
#include "TResultsWindow.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QToolBar>
#include <QTreeWidget>

#include <string>
#include <utility>

namespace {

// The key of a key event as a shortcut names it: Shift+Tab arrives as Shift+Backtab.
QKeySequence keyOf(const QKeyEvent* event)
{
    int key = event->key();
    Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

// Typed text and lone modifiers are never a command's key.
bool canBeCommandKey(const QKeyEvent* event)
{
    const int key = event->key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return modifiers != Qt::NoModifier || key >= Qt::Key_Escape;
}

// The keys of the window's commands reach them from every widget of the window, the edit views
// included, whose key map would otherwise take some of them (Ctrl+Tab) and type others (Alt+1); a
// command's key whose command is disabled types nothing either, nor does any Alt+character.
// A command's key also wins over a menu title's Alt+letter (Close Complete's Alt+W over "Vie&w"):
// Qt calls the two ambiguous and runs neither, so whichever of them hears the key runs the command.
class KyCommandKeys : public QObject {
public:
    explicit KyCommandKeys(QMainWindow* window) : QObject(window), window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut: {
            auto* shortcut = static_cast<QShortcutEvent*>(event);
            if (!shortcut->isAmbiguous() || !isOwn(watched)) return false;
            QAction* command = commandKey(shortcut->key());
            if (command) command->trigger();
            return command != nullptr;
        }
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!watched->isWidgetType() || !canBeCommandKey(key) || !inWindow(static_cast<QWidget*>(watched)))
                return false;
            bool any = false;
            QAction* command = commandKey(keyOf(key), &any);
            if (!any) {
                // Alt with a character is a key for menus and commands, never text (AltGr is no Alt).
                if (event->type() != QEvent::KeyPress || !typesWithAlt(key)) return false;
                key->accept();
                return true;
            }
            if (event->type() == QEvent::ShortcutOverride) {
                // Not the widget's while its command can run: the window's shortcuts get the key.
                if (!command) return false;
                key->ignore();
                return true;
            }
            // A key press of a command's key is one no shortcut took: the widget took it (its
            // command runs all the same), or the command is disabled (the widget may act on the key,
            // as an edit view undoes on Ctrl+Z, but never types it).
            if (command) {
                command->trigger();
            } else if (!typesText(key)) {
                return false;
            }
            key->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // The enabled command of a key, or null; any says whether the key is a command's at all.
    QAction* commandKey(const QKeySequence& sequence, bool* any = nullptr) const
    {
        QAction* command = nullptr;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (!action->shortcuts().contains(sequence)) continue;
            if (any) *any = true;
            if (!command && action->isEnabled()) command = action;
        }
        return command;
    }
    // A key that a widget would type (a Ctrl key never is text).
    static bool typesText(const QKeyEvent* key)
    {
        return !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !key->text().isEmpty()
               && key->text().at(0).isPrint();
    }
    static bool typesWithAlt(const QKeyEvent* key)
    {
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        return modifiers == Qt::AltModifier && !key->text().isEmpty() && key->text().at(0).isPrint();
    }
    // The window's menu bar or one of its actions.
    bool isOwn(const QObject* object) const
    {
        if (object != window->menuBar() && !qobject_cast<const QAction*>(object))
            return false;
        for (const QObject* o = object; o; o = o->parent())
            if (o == window) return true;
        return false;
    }
    // A widget of the window or of one of its floating docks.
    bool inWindow(const QWidget* widget) const
    {
        const QWidget* top = widget->window();
        if (const auto* dock = qobject_cast<const QDockWidget*>(top); dock && dock->parentWidget())
            top = dock->parentWidget()->window();
        return top == window;
    }

    QMainWindow* window;
};

}  // namespace

void TQMVQEForm::search(StrStore& lastPattern, const char16_t* pattern, unsigned int flags)
{
    if (features.search) features.search->search(lastPattern, pattern, flags);
}

void TQMVQEForm::repeatSearch()
{
    if (features.search) features.search->SearchFindNextClick(nullptr);
}

void TQMVQEForm::buildActions()
{
    formCommands = std::make_unique<KyFormCommands>(*this, actions);
    KyFormCommands& commands = *formCommands;
    // The menu bar, toolbars and context menus from their tables; the features bind their handlers.
    commands.buildTables();

    const KyFormContext context{*this, *this, *this, features};
    auto make = [this](auto feature) {
        auto* raw = feature.get();
        ownedFeatures.push_back(std::move(feature));
        return raw;
    };
    features.file = make(std::make_unique<KyFileFeature>(context, *this));
    features.edit = make(std::make_unique<KyEditFeature>(context));
    features.search = make(std::make_unique<KySearchFeature>(context));
    features.view = make(std::make_unique<KyViewFeature>(context));
    features.results = make(std::make_unique<KyResultsFeature>(context));
    features.validate = make(std::make_unique<KyValidateFeature>(context));
    features.tools = make(std::make_unique<KyToolsFeature>(context));
    features.spell = make(std::make_unique<KySpellFeature>(context));
    features.options = make(std::make_unique<KyOptionsFeature>(context));
    features.outside = make(std::make_unique<KyOutsideProgramsFeature>(context));
    features.tags = make(std::make_unique<KyTagsFeature>(context));
    make(std::make_unique<KyInsertConvertFeature>(context));
    features.print = make(std::make_unique<KyPrintFeature>(context));
    features.update = make(std::make_unique<KyUpdateFeature>(context));
    features.links = make(std::make_unique<KyLinksFeature>(context));
    features.help = make(std::make_unique<KyHelpFeature>(context));
    features.browser = make(std::make_unique<KyBrowserFeature>(context));
    // Going online runs the Links tab's check again when the option asks for it.
    features.options->startLinkCheck = [links = features.links] {
        links->LinksPlayBtnClickAux(nullptr, KyLinksFeature::PlayStayOnTab | KyLinksFeature::PlayAutomatic
                                                 | KyLinksFeature::PlayAgain);
    };
    for (const auto& feature : ownedFeatures) feature->registerCommands(commands);
    commands.layOut();
    // The context menus of the parts that exist; the others wait for their owners.
    KyFormCommands::attachContextMenu(LMDEdit1, commands.menu(u"EditorPopupMenu"));
    KyFormCommands::attachContextMenu(LMDEdit2, commands.menu(u"EditorPopupMenu"));
    KyFormCommands::attachContextMenu(HTMLStatusBar, commands.menu(u"StatusBarPopupMenu"));
    // The results window's tabs (its lists have the results popup).
    KyFormCommands::attachContextMenu(ResultsPanel, commands.menu(u"ResultsTabsPopup"));
    KyFormCommands::attachContextMenu(resultsWindow->views.openedList, commands.menu(u"OpenDocsPopup"));
    features.links->hookViews();

    // It hears the key events of every widget and the shortcuts of every action, also of those made
    // later (the results sheets, the mode items).
    qApp->installEventFilter(new KyCommandKeys(this));
}
