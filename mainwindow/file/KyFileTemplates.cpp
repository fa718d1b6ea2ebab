// File > New from Template: the submenu built once from the template folders (the user's own, then
// the program's, then the program's "More"), a chosen template's text opened as a new Untitled
// document, and the Refresh and Quick Help items. A template whose name ends in "-" only places a
// separator where its name sorts.
#include "KyFileOps.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "KyWindowTips.h"
#include "StrStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "fileinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyQtText.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

namespace {

using Args = AddNewFileTabArgsClass;

// The template's text into a new Untitled document, marked saved, no type check, not validated,
// not in the recent lists.
constexpr unsigned int TemplateRequestFlags =
    Args::FlagContentOnly | Args::FlagMarkSaved | Args::FlagNoTypeCheck | Args::FlagNoValidation | Args::FlagNoRecent;
// Kinds the open pipeline cannot tell from a template's name.
constexpr int KindRobots = 39;
// displayMessage: status text only; an information dialog without status text.
constexpr unsigned int MessageStatusOnly = 0x200;
constexpr unsigned int MessageInformation = 0x102;
// The items the submenu's build made carry this property (the name of their template).
constexpr const char* TemplateProperty = "KyTemplate";
// Holds the folder kind as an int, which FileNewWithTemplate hands back to folderFor to find the
// directory the name came from.
constexpr const char* FolderTagProperty = "Tag";
// Stripped from file names by loadTemplateNames and put back by FileNewWithTemplate, so menu names
// and paths differ by exactly these four characters.
constexpr const char16_t* Extension = u".txt";

// Lowers copies of both strings, so the caller's text keeps its case. An empty part would match
// every text.
bool containsNoCase(const std::u16string& text, const char16_t* part)
{
    std::u16string a = text, b = part;
    KyWide::lowerInPlace(a.data(), a.size());
    KyWide::lowerInPlace(b.data(), b.size());
    return a.find(b) != std::u16string::npos;
}

// An empty result means there is no folder to use: loadTemplateNames then returns no names and
// FileNewWithTemplate opens nothing. A tag that is neither the user's nor "More" gets the
// program's folder.
std::u16string folderFor(int tag)
{
    if (!KyFileFeature::runtimeState()) return {};
    if (tag == KyFileFeature::TemplateCurrentUser) return KyFileFeature::runtimeState()->userTemplateFolder.c_str();
    std::u16string folder = KyFileFeature::runtimeState()->programTemplateFolder.c_str();
    // Without the empty test, an unset program folder would turn into "/More", a real path at the
    // root of the file system.
    if (tag == KyFileFeature::TemplateMore && !folder.empty()) folder += u"/More";
    return folder;
}

// Takes names with one ".txt" already removed: the file "robots.txt" arrives as "robots" and
// "robots.txt.txt" as "robots.txt", hence the two comparisons.
bool isRobots(const std::u16string& name)
{
    return KyWide::icmp(name.c_str(), u"robots") == 0 || KyWide::icmp(name.c_str(), u"robots.txt") == 0;
}

void clearMenu(QMenu* menu)
{
    // A copy of the list, because removeAction changes the menu's own while the loop runs.
    const QList<QAction*> items = menu->actions();
    for (QAction* item : items) {
        menu->removeAction(item);
        // Only actions the menu owns are deleted. A submenu's action belongs to that submenu, so
        // it is just taken out here.
        if (item->parent() == menu) delete item;
    }
}

}  // namespace

// Returns display names without the extension, sorted without regard to case. Names ending in "-"
// stay in the list, since their sorted position is what places the separator.
std::vector<std::u16string> KyFileFeature::loadTemplateNames(const std::u16string& folder)
{
    std::vector<std::u16string> names;
    if (folder.empty()) return names;
    const size_t cut = KyWide::len(Extension);
    for (const std::u16string& file : KyFileOps::listRegularFiles(folder.c_str())) {
        // The size test comes first: it keeps the pointer arithmetic inside the string and drops a
        // file called just ".txt", which would have an empty name. For "Letter.txt" the size is 10
        // and cut is 4, so the comparison starts at offset 6 and the name becomes "Letter".
        if (file.size() <= cut || KyWide::icmp(file.c_str() + file.size() - cut, Extension) != 0) continue;
        std::u16string name = file.substr(0, file.size() - cut);
        names.push_back(std::move(name));
    }
    std::stable_sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
        const int order = KyWide::icmp(a.c_str(), b.c_str());
        // Names that differ only in case compare equal at first, so the exact comparison decides.
        // That makes the order independent of how the folder was listed.
        return order != 0 ? order < 0 : KyWide::cmp(a.c_str(), b.c_str()) < 0;
    });
    // One robots.txt is enough, whether its template is "robots.txt" or "robots.txt.txt": the first
    // in order ("robots") stays.
    bool robots = false;
    // std::exchange returns the old flag: the first robots name sees false and stays, later ones
    // see true and go. The && keeps other names from setting the flag, and the capture by
    // reference lets copies of the predicate share it.
    std::erase_if(names, [&robots](const std::u16string& name) { return isRobots(name) && std::exchange(robots, true); });
    return names;
}

// Appends to the submenu and never clears it, so the caller decides the order of the groups. The
// flags say which folder the names came from, and that is recorded on each item.
void KyFileFeature::AddTemplatesToFileNewFromTemplate(QMenu* submenu, const std::vector<std::u16string>& names,
                                                      unsigned int flags)
{
    if (!submenu) return;
    // The current-user flag wins if both are set, and no flag means the program's folder.
    const int tag = (flags & TemplatesCurrentUser) ? TemplateCurrentUser
                    : (flags & TemplatesMore)      ? TemplateMore
                                                   : TemplateAllUsers;
    QAction* model = commands ? commands->find(u"FileNew") : nullptr;
    for (const std::u16string& name : names) {
        // The marker name itself is never shown: "Letters-" sorts right after "Letters" and leaves
        // a separator there.
        if (!name.empty() && name.back() == u'-') {
            submenu->addSeparator();
            continue;
        }
        const QString caption = QString::fromStdU16String(name);
        auto* item = new QAction(KyCaptionText(caption), submenu);
        // The plain name is kept apart from the displayed caption, because the click handler
        // builds the file path from this property.
        item->setProperty(TemplateProperty, caption);
        item->setProperty(FolderTagProperty, tag);
        if (model) item->setIcon(model->icon());
        const bool robots = isRobots(name);
        const QString hint = (robots ? QStringLiteral("New robots.txt file using \"")
                                     : QStringLiteral("New document using \""))
                             + caption + QStringLiteral(".txt\" as a template.");
        item->setStatusTip(hint);
        item->setToolTip(hint);
        // The item is also the connection's context, so deleting it in clearMenu ends the
        // connection too.
        QObject::connect(item, &QAction::triggered, item, [this, item] { FileNewWithTemplate(item); });
        submenu->addAction(item);
    }
    // Closes the group, so whatever the caller adds next stands apart. An empty group adds no
    // separator.
    if (!names.empty()) submenu->addSeparator();
}

// Can be called repeatedly: once templatesBuilt is set it returns at once, without reading the
// folders again.
void KyFileFeature::UpdateView_NewTemplates()
{
    QMenu* menu = commands ? commands->menu(u"FileNewFromTemplate") : nullptr;
    // When the menu is not there yet the flag stays false, so a later call still builds it.
    if (templatesBuilt || !menu || isShuttingDown()) return;
    clearMenu(menu);
    auto* blank = new QAction(QStringLiteral("Blank Document"), menu);
    if (QAction* model = commands->find(u"FileNew")) {
        blank->setIcon(model->icon());
        blank->setStatusTip(model->statusTip());
        blank->setToolTip(model->toolTip());
    }
    QObject::connect(blank, &QAction::triggered, blank, [this, blank] { FileNewClick(blank); });
    menu->addAction(blank);
    menu->addSeparator();

    // Both lists are read before either is added, because the user's names decide whether the
    // program's robots entry is dropped.
    const std::vector<std::u16string> own = loadTemplateNames(folderFor(TemplateCurrentUser));
    std::vector<std::u16string> shared = loadTemplateNames(folderFor(TemplateAllUsers));
    // The user's own robots.txt takes the place of the program's: one robots entry in the menu.
    if (std::any_of(own.begin(), own.end(), isRobots)) std::erase_if(shared, isRobots);
    AddTemplatesToFileNewFromTemplate(menu, own, TemplatesCurrentUser);
    AddTemplatesToFileNewFromTemplate(menu, shared, 0);
    const std::vector<std::u16string> more = loadTemplateNames(folderFor(TemplateMore));
    // The submenu is made only when the "More" folder yields names, so no empty submenu appears.
    if (!more.empty()) {
        auto* submenu = new QMenu(QStringLiteral("More"), menu);
        submenu->setObjectName(QStringLiteral("FileNewFromTemplateMore"));
        AddTemplatesToFileNewFromTemplate(submenu, more, TemplatesMore);
        menu->addMenu(submenu);
        menu->addSeparator();
    }

    auto* refresh = new QAction(QStringLiteral("Refresh"), menu);
    refresh->setStatusTip(QStringLiteral("Refresh new document templates to update for newly added templates."));
    QObject::connect(refresh, &QAction::triggered, refresh, [this] { FileNewTemplateRefresh(); });
    menu->addAction(refresh);
    auto* help = new QAction(QStringLiteral("Quick Help"), menu);
    help->setStatusTip(QStringLiteral("Help about editing and adding new document templates."));
    QObject::connect(help, &QAction::triggered, help, [this] { FileNewTemplateQuickHelp(); });
    menu->addAction(help);
    // Set last, after the whole menu stands; only FileNewTemplateRefresh clears it here.
    templatesBuilt = true;
}

// Rebuilds the template's path from the two properties set on the item, then picks the document
// kind from the name and sends one request to the open pipeline.
void KyFileFeature::FileNewWithTemplate(QAction* sender)
{
    if (!sender || isShuttingDown() || !context.frame.isStartupComplete()) return;
    const std::u16string name = sender->property(TemplateProperty).toString().toStdU16String();
    // An action without the template property gives an empty string and ends here.
    if (name.empty()) return;
    const std::u16string folder = folderFor(sender->property(FolderTagProperty).toInt());
    if (folder.empty()) return;
    const std::u16string path = folder + u"/" + name + Extension;

    // Names such as "HTML 4.01 Strict" or "XHTML 1.0" count as older. They bring up the HTML5
    // advice, which does not stop the document from opening, and they rule out the JavaScript kind
    // below.
    const bool older = containsNoCase(name, u"XHTML 1") || containsNoCase(name, u"HTML 4");
    if (older) {
        if (KyWindowTips* tips = KyGetWindowTips())
            tips->showTipOnForm(u"We recommend that new documents use HTML5, but be careful when using the parts of "
                                u"HTML5 that are not yet stable and well-supported.\n\nUsing HTML5 should improve "
                                u"document structure, compatibility, and accessibility.",
                                interfaceclass::TipFlagsHTML5Templates);
    }
    AddNewFileTabArgsClass request;
    request.set_filename(path.c_str());
    request.flags = TemplateRequestFlags;
    // A name can mention JavaScript and still be a page: "HTML5 with JavaScript" is not flagged,
    // while "JavaScript Module" is.
    if (containsNoCase(name, u"JavaScript") && !older && !containsNoCase(name, u"HTML 5")
        && !containsNoCase(name, u"HTML5"))
        request.flags |= Args::FlagKindJavaScript;
    // Tests the path because the name "robots" gains its ".txt" only there. The PHP test needs the
    // whole name to match, so "PHP Form" leaves the file type unset.
    if (containsNoCase(path, u"robots.txt"))
        request.filetype = KindRobots;
    else if (KyWide::icmp((name + Extension).c_str(), u"PHP.txt") == 0)
        request.filetype = fileinfoclass::KindPHP;
    addNewFileTab(request);
}

void KyFileFeature::FileNewTemplateRefresh()
{
    // Must be cleared before the call, or UpdateView_NewTemplates would return without rebuilding.
    templatesBuilt = false;
    UpdateView_NewTemplates();
    context.frame.displayMessage(u"New document templates refreshed.", u"", MessageStatusOnly,
                                 u"Templates refreshed.", nullptr);
}

void KyFileFeature::FileNewTemplateQuickHelp()
{
    // The folders are looked up on each click, so the text names the ones in use at that moment.
    const std::u16string user = folderFor(TemplateCurrentUser);
    const std::u16string all = folderFor(TemplateAllUsers);
    const std::u16string text =
        u"New current-user document templates are stored in the \"" + user
        + u"\" folder. New all-user document templates are stored in the \"" + all
        + u"\" folder. The existing templates may be edited or new ones may be created by creating new *.txt files "
          u"in the appropriate folder.\n\nNote that when the template menu is created, current-user templates appear "
          u"before all-user templates and the template filenames are alphabetized.\n\nEnding the template filename "
          u"with a '-' causes it to be a separator. Example: \"MyNewTemplate-.txt\". The actual filenames ending in "
          u"'-' will not appear in the template menu because they will only result in a new separator. The filename "
          u"before the '-' is used to determine where the separator will go because it is alphabetized with the "
          u"other filenames.";
    KyTDInfo info;
    info.setFooterInfo(u"If a new template is added, then Quillmark must be restarted or the Refresh menu option "
                       u"chosen so that the new template becomes available.",
                       0);
    context.frame.displayMessage(text.c_str(), u"Quillmark: New Document Template Help", MessageInformation,
                                 u"Information about adding and editing templates.", &info);
}
