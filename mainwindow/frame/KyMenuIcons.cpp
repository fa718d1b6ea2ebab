// The images of the main window's items.
#include "KyMenuIcons.h"
#include "KyMenuTables.h"

#include <QAction>
#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QStringList>

#include <string_view>

namespace {

// Gives menu and toolbar items their images. Each entry pairs an item's name with either an icon
// name of the desktop theme or, when it starts with a colon, a path into the program's Qt
// resources. Constructing a KyMenuIconSet first prepares Qt's theme settings; apply then looks an
// item up here and lets icon turn the entry into an image. An item without an entry keeps whatever
// image it had. Several items may share one icon, as a menu item and its toolbar button do.
const KyMenuIcon icons[] = {
    // File
    {u"FileNew", "document-new"},
    {u"FileNewBtn", "document-new"},
    {u"FileOpen", "document-open"},
    {u"FileOpenBtn", "document-open"},
    {u"FileRecentFiles", "document-open-recent"},
    {u"FileOpenFromTheWeb", "web-browser"},
    {u"FileOpenFromTheWebBtn", "web-browser"},
    {u"FileReload", "view-refresh"},
    {u"FileReloadBtn", "view-refresh"},
    {u"EditorPopupReload", "view-refresh"},
    {u"FileSave", "document-save"},
    {u"FileSaveBtn", "document-save"},
    {u"EditorPopupSave", "document-save"},
    {u"FileSaveAs", "document-save-as"},
    {u"FileSaveAll", "document-save-as"},
    {u"FileSaveAllBtn", "document-save-as"},
    {u"FileClose", "window-close"},
    {u"FileCloseBtn", "window-close"},
    {u"FileCloseSmallBtn", "window-close"},
    {u"EditorPopupClose", "window-close"},
    {u"FilePrint", "document-print"},
    {u"FilePrintSubmenuBtn", "document-print"},
    {u"FilePrintBtn", "document-print"},
    {u"FilePrintPreview", "document-print-preview"},
    {u"TBItem10", "document-print-preview"},
    {u"FileOpenFileLocation", "folder-open"},
    {u"FileExit", "application-exit"},
    // Edit
    {u"EditUndo", "edit-undo"},
    {u"EditUndoBtn", "edit-undo"},
    {u"EditRedo", "edit-redo"},
    {u"EditRedoBtn", "edit-redo"},
    {u"EditCut", "edit-cut"},
    {u"EditCutBtn", "edit-cut"},
    {u"EditorPopupCut", "edit-cut"},
    {u"EditCopy", "edit-copy"},
    {u"EditCopyBtn", "edit-copy"},
    {u"EditorPopupCopy", "edit-copy"},
    {u"EditPaste", "edit-paste"},
    {u"EditPasteBtn", "edit-paste"},
    {u"EditorPopupPaste", "edit-paste"},
    {u"EditSelectAll", "edit-select-all"},
    {u"EditClearHighlights", "edit-clear"},
    {u"IndentBtn", "format-indent-more"},
    {u"UnindentBtn", "format-indent-less"},
    {u"EditorPopupIndent", "format-indent-more"},
    {u"EditorPopupUnindent", "format-indent-less"},
    // Search
    {u"SearchFind", "edit-find"},
    {u"SearchFindBtn", "edit-find"},
    {u"SearchReplace", "edit-find-replace"},
    {u"SearchReplaceBtn", "edit-find-replace"},
    // View
    {u"ViewFullScreen", "view-fullscreen"},
    {u"ViewFullScreenBtn", "view-fullscreen"},
    {u"ViewExternalViewer", ":/menuicons/external-viewer.svg"},
    {u"ViewExternalBtn", ":/menuicons/external-viewer.svg"},
    {u"ViewLineNumbersBtn", ":/menuicons/line-numbers.svg"},
    {u"OptionsWordWrapBtn", ":/menuicons/word-wrap.svg"},
    {u"LineHighlightButton", ":/menuicons/line-highlight.svg"},
    {u"ViewSymbolsBtn", ":/menuicons/special-symbols.svg"},
    {u"ViewSplitViewBtn", ":/menuicons/split-view.svg"},
    {u"ViewHorzSplitBtn", ":/menuicons/horizontal-split.svg"},
    {u"ViewShell1Btn", "utilities-terminal"},
    {u"ViewBrowserBtn", "web-browser"},
    {u"ViewPreviousDocument", "go-previous"},
    {u"ViewNextDocument", "go-next"},
    {u"ViewFirstDocument", "go-first"},
    {u"ViewLastDocument", "go-last"},
    {u"ViewPreviousMessage", ":/menuicons/previous-message.svg"},
    {u"ViewNextMessage", ":/menuicons/next-message.svg"},
    {u"SpTBXItem4", ":/menuicons/previous-message.svg"},
    {u"SpTBXItem7", ":/menuicons/next-message.svg"},
    {u"PreviousResultsTabBtn", ":/menuicons/results-tab-previous.svg"},
    {u"NextResultsTabBtn", ":/menuicons/results-tab-next.svg"},
    {u"ViewPreviousResultsPage", ":/menuicons/results-tab-previous.svg"},
    {u"ViewNextResultsPage", ":/menuicons/results-tab-next.svg"},
    // Tags, tools and validation
    {u"TagsStartTag", ":/menuicons/tag-insert.svg"},
    {u"EditorPopupInsert", ":/menuicons/tag-insert.svg"},
    {u"ValidateBigBtn", ":/menuicons/validate.svg"},
    {u"ValidateBtn", ":/menuicons/validate.svg"},
    {u"EditorPopupValidate", ":/menuicons/validate.svg"},
    {u"ResultsPopupValidateHTML", ":/menuicons/validate.svg"},
    {u"SpTBXSubmenuItem7", "preferences-system"},
    {u"TidyBtn", ":/menuicons/tidy.svg"},
    {u"ToolsTidy", ":/menuicons/tidy.svg"},
    {u"ToolsSpellCheck", "tools-check-spelling"},
    {u"SpellCheckBigBtn", "tools-check-spelling"},
    {u"SpellCheckSmallBtn", "tools-check-spelling"},
    {u"OptionsEditorOptions", "preferences-system"},
    // Help
    {u"HelpContents", "help-browser"},
    {u"HelpContentsBtn", "help-browser"},
    {u"HelpAboutQXE", "help-about"},
    // Browser and links
    {u"WBBackBtn", "go-previous"},
    {u"WBForwardBtn", "go-next"},
    {u"WBStopBtn", "process-stop"},
    {u"WBRefreshBtn", "view-refresh"},
    {u"TBItem9", ":/menuicons/browser-source.svg"},
    {u"WBOptions", "emblem-system"},
    {u"LinksPlayBtn", ":/menuicons/link-check.svg"},
    {u"LinksStopBtn", "process-stop"},
    {u"SpTBXItem5", "preferences-system"},
    {u"SpTBXItem6", "help-browser"},
};

}  // namespace

// A view of the static table, valid for the whole run; no entry is copied.
std::span<const KyMenuIcon> KyMenuIcons()
{
    return icons;
}

// Changes Qt's icon settings for the whole application, and they outlast this object. Constructing
// a second set changes nothing further, because the folders are then present and the theme names
// are no longer empty or hicolor.
KyMenuIconSet::KyMenuIconSet()
{
    // Without a desktop's platform theme (offscreen, a bare window manager) Qt searches no icon
    // folder of the system: the data folders' ones are added.
    QStringList paths = QIcon::themeSearchPaths();
    // The search paths are set again only if a folder was really new. New folders go to the end,
    // so those Qt already had are searched first.
    bool added = false;
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!paths.contains(folder)) {
            paths.push_back(folder);
            added = true;
        }
    if (added) QIcon::setThemeSearchPaths(paths);
    // The fallback serves icons that the current theme lacks. A fallback already chosen by the
    // platform is kept; hicolor counts as none.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // No desktop theme: hicolor, the base of every theme, has hardly any action icons.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

// Tries the resource path, the theme's icon, an image tinted earlier and last the symbolic form.
// If none exists the result is a null icon, and the item shows no image. The tinted images are
// shared by all sets without a lock and are made from pixmaps, so this belongs on the
// user-interface thread.
QIcon KyMenuIconSet::icon(const char* name)
{
    const QString text = QString::fromLatin1(name);
    if (text.startsWith(u':')) return QIcon(text);
    // The theme is asked before the cache, so a full icon of the current theme is preferred to a
    // tinted one made earlier.
    QIcon found = QIcon::fromTheme(text);
    if (!found.isNull()) return found;
    // Themes that have only the symbolic form (Adwaita) answer to that name. Its near-black
    // strokes would vanish on a dark style: they are painted in a mid-tone, once per name.
    static QHash<QString, QIcon> tinted;
    if (const auto cached = tinted.constFind(text); cached != tinted.constEnd()) return *cached;
    // "go-first" is looked up as "go-first-symbolic" here. A miss is not cached, so the next
    // request for that name searches again.
    const QIcon symbolic = QIcon::fromTheme(text + QStringLiteral("-symbolic"));
    if (symbolic.isNull()) return symbolic;
    QIcon result;
    // Each size is painted from its own rendering, so small menu icons need not be scaled down
    // from the largest.
    for (const int size : {16, 24, 32}) {
        QPixmap pixmap = symbolic.pixmap(size, size);
        QPainter painter(&pixmap);
        // SourceIn puts the colour only where the pixmap already has paint, in proportion to its
        // opacity. The strokes keep their shape and smooth edges and the background stays
        // transparent; a plain fill would give a solid square.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The rectangle comes from the pixmap, since QIcon may return one smaller than the size
        // asked for.
        painter.fillRect(pixmap.rect(), QColor(0x6E, 0x7F, 0x96));
        // Painting has to end before the icon takes a copy of the pixmap.
        painter.end();
        result.addPixmap(pixmap);
    }
    tinted.insert(text, result);
    return result;
}

// Searches the table from the top and stops at the first match, so a second entry for the same
// item would have no effect.
void KyMenuIconSet::apply(const char16_t* item, QAction* action) const
{
    // The view makes the comparison go by characters. Two equal literals from different source
    // files need not share an address, so comparing the pointers could miss a match.
    const std::u16string_view name(item);
    for (const KyMenuIcon& entry : icons)
        if (name == entry.item) {
            action->setIcon(icon(entry.icon));
            return;
        }
}
