// Removing the user's file associations of this program.
#include "DashXStuff.h"

#include "KyEnvironment.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyMessageBox.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"

#include <optional>
#include <vector>

namespace DashXStuff {

namespace {

// Removes this program's desktop entries and takes their ids out of the user's MIME association
// lists. deleteAssociationsFromRegistry() finds the two folders through folderOf(), deletes the
// entry files, then reads each list, filters its text with removeEntriesFromMimeApps() and writes
// it back only if something changed. A failed step clears a shared ok flag but does not stop the
// later steps, and that flag decides both the message and the return value.
std::u16string folderOf(const char16_t* variable, const char16_t* fallback)
{
    std::optional<std::u16string> value = KyEnvironment::get(variable);
    // A relative or empty value counts as unset. With HOME=/home/user and no usable
    // XDG_CONFIG_HOME the result is /home/user/.config.
    if (value && !value->empty() && (*value)[0] == u'/') return *value;
    std::optional<std::u16string> home = KyEnvironment::get(u"HOME");
    return (home ? *home : std::u16string()) + fallback;
}

bool isOurs(const std::string& id)
{
    // Compares whole ids byte for byte, in UTF-8 because the list text is handled as bytes.
    return id == KyWide::toUtf8(EditEntry) || id == KyWide::toUtf8(ValidateEntry);
}

// Reads a whole small file; false when it does not exist (missing is no failure: ok stays).
bool readText(const std::u16string& path, std::string& text, bool& ok)
{
    if (!KyFileOps::exists(path.c_str())) return false;
    if (!KyFile::readPrefix(path.c_str(), u"rb", 16u << 20, text)) {
        // The list exists but could not be read, so its lines may remain and the result must not
        // be reported as complete.
        ok = false;
        return false;
    }
    return true;
}

bool writeText(const std::u16string& path, const std::string& text)
{
    KyFile::SaveFile file;
    if (!file.open(path.c_str(), false)) return false;
    if (!text.empty() && !KyFile::write(file.file(), text.data(), text.size())) {
        // Gives up the new content, so a partly written list is never committed.
        file.abandon();
        return false;
    }
    return file.commit();
}

}  // namespace

std::string removeEntriesFromMimeApps(const std::string& text, bool& changed)
{
    changed = false;
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool lastLine = end == std::string::npos;
        if (lastLine) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = line.find('=');
        // Comments, section headers and lines without '=' are copied unchanged, even if one of our
        // ids appears in them.
        const bool entry = equals != std::string::npos && !line.empty() && line[0] != '#' && line[0] != '[';
        if (!entry) {
            out += line;
            if (!lastLine) out += '\n';
            continue;
        }
        std::vector<std::string> kept;
        bool removed = false;
        std::string value = line.substr(equals + 1);
        // A carriage return would otherwise stick to the last id and keep it from matching.
        if (!value.empty() && value.back() == '\r') value.pop_back();
        size_t from = 0;
        // The <= lets an empty value or a final semicolon give one last empty id, which is
        // skipped. "a;b;" yields a, b and an empty piece, then from is 5 and the loop ends.
        while (from <= value.size()) {
            size_t semicolon = value.find(';', from);
            if (semicolon == std::string::npos) semicolon = value.size();
            const std::string id = value.substr(from, semicolon - from);
            if (isOurs(id)) removed = true;
            else if (!id.empty()) kept.push_back(id);
            from = semicolon + 1;
        }
        // Lines without our ids are copied as they were, so their spacing and line ends survive.
        if (!removed) {
            out += line;
            if (!lastLine) out += '\n';
            continue;
        }
        changed = true;
        if (kept.empty()) continue;
        out += line.substr(0, equals + 1);
        // Each kept id gets a semicolon, even if the last one had none:
        // "text/html=brightfold-quillmark-edit.desktop;a.desktop" becomes "text/html=a.desktop;".
        for (const std::string& id : kept) out += id + ';';
        if (!lastLine) out += '\n';
    }
    return out;
}

bool deleteAssociationsFromRegistry(QWidget* window, bool showResult)
{
    const std::u16string applications = folderOf(u"XDG_DATA_HOME", u"/.local/share") + u"/applications";
    const std::u16string config = folderOf(u"XDG_CONFIG_HOME", u"/.config");
    bool ok = true;
    for (const char16_t* entry : {EditEntry, ValidateEntry}) {
        const std::u16string path = applications + u"/" + entry;
        // An entry that is not there was never made or is already removed: not all were removed now.
        if (!KyFileOps::exists(path.c_str()) || !KyFileOps::deleteFile(path.c_str())) ok = false;
    }
    for (const std::u16string& list : {config + u"/mimeapps.list", applications + u"/mimeapps.list"}) {
        std::string text;
        if (!readText(list, text, ok)) continue;
        bool changed = false;
        const std::string updated = removeEntriesFromMimeApps(text, changed);
        // An unchanged list is not rewritten.
        if (changed && !writeText(list, updated)) ok = false;
    }
    if (showResult) {
        if (ok) {
            KyTaskDialogMBW(window, u"The Quillmark Orvane file associations were successfully removed from your desktop's settings.",
                            u"Quillmark: Success", MB_ICONINFORMATION, u"Success!");
        } else {
            KyTaskDialogMBW(window,
                            u"Not all Quillmark Orvane file associations were successfully removed from your desktop's "
                            u"settings.\n\nSome or all file associations may have already been removed or this "
                            u"program may need to have higher privileges so that the changes can be made.",
                            u"Quillmark: Status", MB_ICONINFORMATION, u"Not all associations removed.");
        }
    }
    return ok;
}

}  // namespace DashXStuff
