// Language tags against the IANA language subtag registry.
#include "QxeLanguageTag.h"

#include <algorithm>
#include <vector>

namespace qxe {

namespace langtag {

#include "QxeLanguageSubtagTable.inc"

// One kind of the registry's subtags, sorted, for binary search.
class Subtags {
public:
    // The words are views into `list`, so its text must outlive this object. The list has to be in
    // ascending byte order already, since nothing here sorts it and has() relies on that order.
    explicit Subtags(std::string_view list)
    {
        for (size_t from = 0; from < list.size();) {
            size_t to = list.find(' ', from);
            if (to == std::string_view::npos)
                to = list.size();
            words.push_back(list.substr(from, to - from));
            from = to + 1;
        }
    }
    bool has(std::string_view s) const { return std::binary_search(words.begin(), words.end(), s); }

private:
    std::vector<std::string_view> words;
};

bool letters(std::string_view s)
{
    // True for an empty string too, so callers that need a length test it separately.
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}
bool digits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string unregistered(const char* kind, std::string_view subtag)
{
    return std::string("The ") + kind + " subtag \"" + std::string(subtag) + "\" is not in the IANA language subtag registry.";
}

std::string subtagFault(std::string_view tag)
{
    // Built on the first call and shared by later ones.
    static const Subtags languages(RegisteredLanguage), extlangs(RegisteredExtlang), scripts(RegisteredScript),
        regions(RegisteredRegion), variants(RegisteredVariant), grandfathered(RegisteredGrandfathered);
    // Comparisons are made on this lower-case copy, so messages quote the subtag in lower case.
    // The views in `parts` point into it, so it must not change once they are taken.
    std::string lower(tag);
    for (char& c : lower)
        c = char(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    // Grandfathered tags are matched whole, before splitting: "i-klingon" would otherwise fail at
    // "i" as a language.
    if (lower.empty() || grandfathered.has(lower))
        return std::string();
    std::vector<std::string_view> parts;
    // With `<=`, a hyphen at the end gives a last empty part: "en-" becomes "en" and "", and the
    // empty one is reported further down.
    for (size_t from = 0; from <= lower.size();) {
        size_t to = lower.find('-', from);
        if (to == std::string::npos)
            to = lower.size();
        parts.push_back(std::string_view(lower).substr(from, to - from));
        from = to + 1;
    }
    size_t k = 0;
    if (parts[0] == "x")
        return std::string();
    if (!letters(parts[0]) || parts[0].size() == 4 || !languages.has(parts[0]))
        return unregistered("language", parts[0]);
    ++k;
    // Optional subtags are told apart by length and characters, in fixed order: "zh-cmn-hans-cn"
    // takes "cmn" here, then "hans" as script and "cn" as region.
    for (int n = 0; n < 3 && k < parts.size() && parts[k].size() == 3 && letters(parts[k]); ++n, ++k)
        if (!extlangs.has(parts[k]))
            return unregistered("extlang", parts[k]);
    // `k++` runs only once the shape fits, so k passes the subtag whether registered or not, and
    // the message reads it back at k - 1.
    if (k < parts.size() && parts[k].size() == 4 && letters(parts[k]) && !scripts.has(parts[k++]))
        return unregistered("script", parts[k - 1]);
    if (k < parts.size() && ((parts[k].size() == 2 && letters(parts[k])) || (parts[k].size() == 3 && digits(parts[k]))) &&
        !regions.has(parts[k++]))
        return unregistered("region", parts[k - 1]);
    std::vector<std::string_view> seen;
    for (; k < parts.size() && parts[k].size() > 1; ++k) {
        if (std::find(seen.begin(), seen.end(), parts[k]) != seen.end())
            return "The variant subtag \"" + std::string(parts[k]) + "\" is given twice.";
        // Only a part shaped like a variant (five or more characters, or four starting with a
        // digit) is called unregistered; the second region in "en-us-gb" is called misplaced.
        if (!variants.has(parts[k]))
            return parts[k].size() >= 5 || (parts[k].size() == 4 && parts[k][0] >= '0' && parts[k][0] <= '9')
                       ? unregistered("variant", parts[k])
                       : "The subtag \"" + std::string(parts[k]) + "\" is not where a language tag can have it.";
        seen.push_back(parts[k]);
    }
    // Extensions and private use: a singleton, then subtags of two to eight (private use: one to eight).
    while (k < parts.size()) {
        const std::string_view singleton = parts[k++];
        const size_t least = singleton == "x" ? 1 : 2;
        // A singleton needs a subtag after it, so "en-a" fails; an empty part fails by its size.
        if (singleton.size() != 1 || k >= parts.size() || parts[k].size() < least)
            return "The subtag \"" + std::string(singleton) + "\" is not where a language tag can have it.";
        // After "x" one-character parts are taken too; otherwise such a part ends the run and is
        // read as the next singleton.
        while (k < parts.size() && parts[k].size() >= least && (singleton == "x" || parts[k].size() > 1))
            ++k;
    }
    return std::string();
}

}  // namespace langtag

std::string languageSubtagFault(std::string_view tag) { return langtag::subtagFault(tag); }

}  // namespace qxe
