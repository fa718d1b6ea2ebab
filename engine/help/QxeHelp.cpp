// The user manual: topic names of the programs mapped to pages and anchors, found in the "help"
// folder beside the engine library, and handed to the caller's page shower (the editor's browser
// or the desktop's). The engine opens nothing itself: without a shower nothing is shown.
#include "QxeHelp.h"
#include "QxeA11yRules.h"

#include "QxeFiles.h"
#include "QxeJs.h"
#include "QxeLinks.h"
#include "QxeText.h"

#include <tidy/tidy.h>
#include <tidy/tidyenum.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>

namespace qxe {
namespace {

// Atomic because it may be set on one thread while another shows a page; null until a caller sets
// it.
std::atomic<QXEShowPageCallbackW> pageShower{nullptr};

struct Topic {
    // Must be written in lower case: helpTopicPage lowers the topic asked for and compares it
    // exactly, so a capital here would never match.
    std::u16string_view name;
    // The file's name within the help folder, with the anchor after '#'; pageAddress takes the two
    // apart.
    std::u16string_view page;
};

// Every topic the programs ask for, by the names their help buttons pass.
constexpr Topic topics[] = {
    {u"getting_started.htm", u"getting-started.html#start"},
    {u"validate_a_url.htm", u"getting-started.html#validate-url"},
    {u"tools.htm", u"editor.html#tools"},
    {u"selected_text_processing.htm", u"editor.html#selection"},
    {u"html_tidy_tool.htm", u"editor.html#html-tidy"},
    {u"findreplace_dialog.htm", u"editor.html#find-replace"},
    {u"draganddrop_defaulttool_dialog.htm", u"editor.html#draganddrop"},
    {u"integrated_web_browser.htm", u"editor.html#browser"},
    {u"editor_options.htm", u"editor.html#options"},
    {u"editor_clipboard_node.htm", u"editor.html#options-clipboard"},
    {u"editor_document_tabs_node.htm", u"editor.html#options-document-tabs"},
    {u"editor_fonts_and_colors_node.htm", u"editor.html#options-fonts-colors"},
    {u"editor_html_node.htm", u"editor.html#options-html"},
    {u"editor_line_highlighting_node.htm", u"editor.html#options-line-highlighting"},
    {u"editor_other_editor_node.htm", u"editor.html#options-other-editor"},
    {u"editor_spell_checking_node.htm", u"editor.html#options-spelling"},
    {u"editor_file_options_node.htm", u"editor.html#options-file-options"},
    {u"editor_file_types_node.htm", u"editor.html#options-file-types"},
    {u"editor_link_checking_node.htm", u"editor.html#options-link-checking"},
    {u"editor_miscellaneous_node.htm", u"editor.html#options-miscellaneous"},
    {u"editor_results_window_node.htm", u"editor.html#options-results-window"},
    {u"editor_startup_node.htm", u"editor.html#options-startup"},
    {u"editor_styletheme_node.htm", u"editor.html#options-style"},
    {u"editor_updates_node.htm", u"editor.html#options-updates"},
    {u"editor_web_browser_node.htm", u"editor.html#options-web-browser"},
    {u"editor_ie_node.htm", u"editor.html#options-ie"},
    {u"editor_results_window_links_tab.htm", u"links.html#links-tab"},
    {u"validation.htm", u"validation.html#validation"},
    {u"wizard_main.htm", u"batch-wizard.html#wizard"},
    {u"wizard_tips.htm", u"batch-wizard.html#tips"},
    {u"wizard_target_list_options_tab.htm", u"batch-wizard.html#list-options"},
    {u"wizard_options.htm", u"batch-wizard.html#options"},
    {u"wizard_options_limits_node.htm", u"batch-wizard.html#options-limits"},
    {u"wizard_options_miscellaneous_node.htm", u"batch-wizard.html#options-miscellaneous"},
    {u"wizard_options_file_options_node.htm", u"batch-wizard.html#options-file"},
    {u"wizard_options_link_report_node.htm", u"batch-wizard.html#options-link-report"},
    {u"wizard_options_report_format_node.htm", u"batch-wizard.html#options-report-format"},
    {u"wizard_options_include_reports_node.htm", u"batch-wizard.html#options-include-reports"},
    {u"wizard_options_tool_to_use_node.htm", u"batch-wizard.html#options-tool"},
    {u"wizard_options_when_done_node.htm", u"batch-wizard.html#options-when-done"},
    {u"wizard_options_when_running_node.htm", u"batch-wizard.html#options-when-running"},
    {u"wizard_options_exportimport.htm", u"batch-wizard.html#options-export-import"},
    {u"wizard_target_properties_dialog.htm", u"batch-wizard.html#target-properties"},
    {u"wizard_target_properties_general.htm", u"batch-wizard.html#target-general"},
    {u"wizard_target_properties_folder_specific.htm", u"batch-wizard.html#target-folder"},
    {u"wizard_target_properties_url_specific.htm", u"batch-wizard.html#target-url"},
    {u"wizard_target_properties_follow_links.htm", u"batch-wizard.html#target-follow-links"},
    {u"wizard_target_properties_limit_to_age.htm", u"batch-wizard.html#target-age"},
    {u"scripts.htm", u"scripts.html#scripts"},
    {u"qmvcmd.htm", u"qmvcmd.html#qmvcmd"},
};


// The address of a page ("editor.html#tools") of the help folder; nothing when the page is missing.
std::optional<std::u16string> pageAddress(std::u16string_view page)
{
    // Worked out on the first call and kept, so the folder is not looked up again while the
    // library stays loaded.
    static const std::string folder = engineLibraryFolder() + "/help/";
    // "editor.html#tools" has its '#' at 11, giving the file "editor.html" and the fragment
    // "#tools". Without a '#', as in "index.html", the whole string is the file and the fragment
    // is empty.
    const size_t hash = page.find(u'#');
    const std::u16string file(page.substr(0, hash));
    const std::string path = folder + toUtf8(file);
    // Only the file is looked for; an anchor that the page lacks is not noticed here.
    if (!fileExists(path))
        return std::nullopt;
    const std::u16string fragment(hash == std::u16string_view::npos ? u"" : page.substr(hash));
    // The fragment is added after the conversion, so its '#' is never taken for part of the path.
    return fileUrlFromPath(pathFromBytes(path)) + fragment;
}

int32_t show(const std::u16string& address)
{
    // Read once into a local, so the pointer tested for null is the one called even if
    // setPageShower changes it in between.
    const QXEShowPageCallbackW shower = pageShower.load();
    // Only an answer of exactly 1 counts as shown. The text belongs to the caller of show() and is
    // not kept after it, so a shower that needs it longer must copy it.
    return shower && shower(address.c_str()) == 1 ? 1 : 0;
}

int32_t showPage(std::u16string_view page)
{
    const std::optional<std::u16string> address = pageAddress(page);
    // When the file is missing, the shower is not called and the answer is 0.
    return address ? show(*address) : 0;
}

bool keyHas(const char* key, std::initializer_list<const char*> parts)
{
    // Finds a part anywhere in the key, with case counting, so short parts match many keys.
    for (const char* part : parts)
        if (std::strstr(key, part))
            return true;
    return false;
}

}  // namespace

void setPageShower(QXEShowPageCallbackW shower)
{
    // Storing null turns showing off: show() then answers 0.
    pageShower.store(shower);
}

std::optional<std::u16string> helpTopicPage(std::u16string_view topic)
{
    // Spaces around the topic and its case do not matter: " Tools.HTM " finds "tools.htm".
    const std::u16string name = lowerAsciiCopy(trim(topic));
    for (const Topic& t : topics)
        if (t.name == name)
            return std::u16string(t.page);
    return std::nullopt;
}

std::u16string messageHelpAnchor(int32_t id)
{
    // The first test that matches decides. The engine's own ids are settled before the id is taken
    // for one of Tidy's, whose keys are searched last.
    if (id == QXEMessageIdDeclaredUtf8 || id == QXEMessageIdBytesNotUtf8)
        return u"msg-characters";
    if (id == QXEMessageIdUnknownAttribute)
        return u"msg-attributes";
    if (id == QXEMessageIdObsolete || id == QXEMessageIdUnknownElement)
        return u"msg-elements";
    // The end is exclusive, so a rule added before Count is covered without a change here.
    if (id >= QXEMessageIdAccessibilityFirst && id < QXEMessageIdAccessibilityFirst + int32_t(A11yRule::Count))
        return u"msg-accessibility";
    if (id == QXEMessageIdMissingTitle || id == QXEMessageIdMissingDoctype || id == QXEMessageIdObsoleteDoctype)
        return u"msg-document";
    // Other script groups, and ids without one, go on to the tests below.
    if (const std::string_view group = js::scriptMessageGroup(id); group == "jshint" || group == "jslint")
        return u"msg-jshint-jslint";
    // Must stay ahead of the cast to uint below, which would turn a negative id into a large
    // positive one.
    if (id <= 0)
        return u"quick-help";
    // The bounds come from Tidy's own enum, so they follow the headers this is built with. Taken
    // by number, these messages never reach the key search.
    if (id >= IMG_MISSING_ALT && id < TIDYSTRINGS_LAST)
        return u"msg-accessibility";
    const char* key = tidyErrorCodeAsKey(uint(id));
    // Tidy answers "UNDEFINED" for a code it has no key for; such an id gets the general section.
    if (!key || std::strcmp(key, "UNDEFINED") == 0)
        return u"quick-help";
    // The order of the three searches matters when a key holds parts from more than one.
    // "ILLEGAL_URI_CODEPOINT" has both "CODEPOINT" and "URI", and goes to the characters because
    // they are tried first.
    if (keyHas(key, {"UTF", "ENTITY", "ENCODING", "CHARACTER", "NCR", "SURROGATE", "CODEPOINT", "VENDOR_SPECIFIC_CHARS",
                     "UNICODE"}))
        return u"msg-characters";
    if (keyHas(key, {"DOCTYPE", "TITLE", "XML_DECLARATION", "XMLDECL", "CONTENT_AFTER_BODY", "MALFORMED_COMMENT",
                     "HTML_NAMESPACE", "DTYPE"}))
        return u"msg-document";
    if (keyHas(key, {"ATTR", "ID_NAME", "ANCHOR", "URI", "QUOTEMARK", "UNEXPECTED_GT", "EQUALSIGN", "PREVIOUS_LOCATION",
                     "XML_ID", "MISMATCHED_ATTRIBUTE", "PROPRIETARY_ATTR"}))
        return u"msg-attributes";
    // What no part matched lands here, for example "MISSING_ENDTAG_FOR".
    return u"msg-elements";
}

int32_t showHelpTopic(std::u16string_view topic)
{
    // A topic the programs do not name opens the contents.
    const std::optional<std::u16string> page = helpTopicPage(topic);
    // The view points into `page`, which lives until the call returns. Both sides are made views
    // so that the conditional has one type.
    return showPage(page ? std::u16string_view(*page) : std::u16string_view(u"index.html"));
}

int32_t showMessageHelp(int32_t messageId)
{
    // The joined string is a temporary that lives until showPage returns, so the view of it stays
    // valid. Each name messageHelpAnchor returns has to be an anchor in validation.html.
    return showPage(u"validation.html#" + messageHelpAnchor(messageId));
}

int32_t showFlagHelp(int64_t)
{
    // The argument is unused: every flag leads to the same section.
    return showPage(u"validation.html#flags");
}

int32_t showAddress(std::u16string_view address)
{
    const std::u16string a(trim(address));
    // Without a ':' find gives npos and the whole address is compared, so a bare host name is
    // refused below.
    const std::u16string scheme = lowerAsciiCopy(std::u16string_view(a).substr(0, a.find(u':')));
    // Other schemes, such as "file" or "javascript", never reach the shower. Help pages have file
    // addresses and go through showPage instead.
    if (scheme != u"http" && scheme != u"https")
        return 0;
    // The trimmed address is passed with its case as given; only the copy used for the test was
    // lowered, since paths can depend on case.
    return show(a);
}

}  // namespace qxe
