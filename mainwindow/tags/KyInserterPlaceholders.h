// The placeholder language of inserter items: their texts with placeholders ("inserttext2") and the
// programs they run ("shellexecute", "shellparams").
//
//   %%          one "%"
//   %1          the current document's full target (its web address, else its path)
//   %3          the same, mapped to a URL by the engine's path mappings when it has one
//   %4          the document's file name without folder
//   %2          a path taken from the selected text (its first line), resolved against the document
//   %name%      appdata_qmv: the application-data folder; qmv_date, qmv_time: now in the engine
//               configuration's format; qmv_date_<picture>, qmv_time_<picture>: now in that picture
//               (yyyy-MM-dd); qmv_version; other qmv_ names: nothing; any other name: the
//               environment variable (nothing when unset)
//
// A placeholder that cannot be filled puts its reason into errors (replacing an earlier reason) and
// the expansion goes on; a "%" without its closing "%" appends "missing end '%' for start '%' at "
// and the rest of the text in double quotes, and ends it. A result is used only when errors stays
// empty. With checkExists, a path that %1 to %4 yields must name an existing file ("file does not
// exist: " and the path's last 60 characters). The source answers what the window knows; tests fake it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct KyPlaceholderSource {
    bool hasDocument = false;
    std::u16string fullTarget;  // %1
    std::u16string fileName;    // %4
    // %2: whether the focus is in an editor view or memo, and its selected text.
    bool selectionAvailable = false;
    std::u16string selection;
    std::u16string appData;
    bool checkExists = false;
    // The engine's answers (nothing: none): a target's URL, the folder root-relative links of a local
    // file start from.
    std::function<std::optional<std::u16string>(const std::u16string& target)> mapToUrl;
    std::function<std::optional<std::u16string>(const std::u16string& target)> rootFolder;
    std::function<std::optional<std::u16string>(const std::u16string& name)> environment;
    // Now as a date or time in the picture (empty: the engine configuration's format).
    std::function<std::u16string(const std::u16string& picture, bool time)> now;
    std::function<bool(const std::u16string& path)> fileExists;
};

// Expands text into result (emptied first); errors gets the reasons as above.
void KyExpandPlaceholders(const KyPlaceholderSource& source, const std::u16string& text, std::u16string& result,
                          std::u16string& errors);

// A program's parameters as its argument vector: split into words first (blanks separate, double
// quotes group, two double quotes inside stand for one), then each word expanded on its own, so that
// what a placeholder yields stays inside its argument whatever it holds.
std::vector<std::u16string> KyExpandArguments(const KyPlaceholderSource& source, const std::u16string& parameters,
                                              std::u16string& errors);
