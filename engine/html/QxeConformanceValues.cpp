// Attribute values with a syntax of their own, as the HTML standard defines them: "srcset"
// (image candidate strings), "sizes" (a source size list), "autocomplete" (autofill detail tokens)
// and "rel" (link types: duplicates, the standard's own keywords on an element its table of link
// types does not allow them on, and keywords neither it nor its registry of extensions has).
#include "QxeConformanceValues.h"

#include "QxeText.h"
#include "QxeUrlParser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <set>
#include <vector>

namespace qxe {

namespace {

// Returns lower-cased copies in source order, so autocompleteFault and relFault can compare
// keywords with plain equality. "Home TEL" becomes "home" and "tel", and messages quote that
// lower-cased form.
std::vector<std::string> tokens(std::string_view v)
{
    std::vector<std::string> out;
    eachHtmlToken(v, [&](std::string_view t) { out.push_back(lowerAsciiCopy(t)); });
    return out;
}


// Accepts one or more ASCII digits and nothing else: no sign, point or space. The empty string is
// refused, so a bare "w" descriptor in srcset has no number and is not taken for a width.
bool integerDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// CSS's absolute and relative length units (no percentages in a source size).
constexpr const char* LengthUnits =
    "em ex ch rem cap ic rex rch rcap ric lh rlh vw svw lvw dvw vh svh lvh dvh vi svi lvi dvi vb svb lvb dvb vmin svmin "
    "lvmin dvmin vmax svmax lvmax dvmax cqw cqh cqi cqb cqmin cqmax cm mm q in pt pc px";
// This list and the length units are both matched as words and quoted whole in messages, so adding
// an entry changes what is accepted and what the author is told.
constexpr const char* MathFunctions =
    "calc min max clamp round mod rem sin cos tan asin acos atan atan2 pow sqrt hypot log exp abs sign";

// Why `size` is no source size value (a length, or a CSS math function), empty when it is one.
std::string sizeValueFault(std::string_view size)
{
    if (size.empty())
        return "Expected a source size value but found nothing.";
    // A closing parenthesis at the end marks a function call. Only the name before the first
    // parenthesis is looked up, and the arguments are not examined: "calc(100vw - 2em)" passes on
    // "calc".
    if (size.back() == ')') {
        const size_t open = size.find('(');
        const std::string function = lowerAsciiCopy(size.substr(0, open));
        if (open != std::string_view::npos && inWordList(MathFunctions, function))
            return std::string();
        return "Expected a length or a function (" + std::string(MathFunctions) + ") but found \"" + std::string(size) +
               "\".";
    }
    // Splits the number from its unit. An "e" belongs to the number only when a digit follows, so
    // "2em" gives "2" and "em", while "1e3px" gives "1e3" and "px".
    size_t i = 0;
    while (i < size.size() && ((size[i] >= '0' && size[i] <= '9') || size[i] == '.' || size[i] == '-' || size[i] == '+' ||
                               ((size[i] == 'e' || size[i] == 'E') && i + 1 < size.size() &&
                                (size[i + 1] >= '0' && size[i + 1] <= '9'))))
        ++i;
    const std::string_view number = size.substr(0, i), unit = size.substr(i);
    // The scan above also takes signs and points in odd places, such as "5-3", so the number is
    // validated here as a whole. A leading plus is removed first because validFloatingPoint
    // refuses one, though "+5px" is a proper CSS length.
    if (number.empty() || std::strtod(std::string(number).c_str(), nullptr) < 0 ||
        !validFloatingPoint(number.starts_with('+') ? number.substr(1) : number))
        return "Expected a length but found \"" + std::string(size) + "\".";
    // Zero is the one number that may stand without a unit: "0" passes, "100" is reported.
    if (unit.empty())
        return std::strtod(std::string(number).c_str(), nullptr) == 0
                   ? std::string()
                   : "Expected units after the number \"" + std::string(number) + "\".";
    if (unit == "%")
        return "A source size must not be a percentage.";
    if (!inWordList(LengthUnits, lowerAsciiCopy(unit)))
        return "Expected units (" + std::string(LengthUnits) + ") but found \"" + std::string(unit) + "\".";
    return std::string();
}

// The autofill field names: the plain ones, and those that may follow a kind of contact.
constexpr const char* FieldNames =
    "name honorific-prefix given-name additional-name family-name honorific-suffix nickname username new-password "
    "current-password one-time-code organization-title organization street-address address-line1 address-line2 "
    "address-line3 address-level4 address-level3 address-level2 address-level1 country country-name postal-code "
    "cc-name cc-given-name cc-additional-name cc-family-name cc-number cc-exp cc-exp-month cc-exp-year cc-csc "
    "cc-type transaction-currency transaction-amount language bday bday-day bday-month bday-year sex url photo";
constexpr const char* ContactFieldNames =
    "tel tel-country-code tel-national tel-area-code tel-local tel-local-prefix tel-local-suffix tel-extension email "
    "impp";

// The link types of the standard: where each may be used ("l": link, "a": a and area, "f": form).
struct LinkType {
    // Lower case, since relFault compares it with lower-cased tokens.
    const char* keyword;
    // A set of letters searched for one kind: "laf" contains 'a', so the keyword is allowed on a
    // and area.
    const char* on;
};
// Searched from front to back, so the order of rows has no effect, unlike the extensions table,
// which must stay sorted.
constexpr LinkType LinkTypes[] = {
    {"alternate", "la"}, {"canonical", "l"}, {"author", "la"}, {"bookmark", "a"}, {"dns-prefetch", "l"},
    {"expect", "l"}, {"external", "af"}, {"help", "laf"}, {"icon", "l"}, {"manifest", "l"},
    {"modulepreload", "l"}, {"license", "laf"}, {"next", "laf"}, {"nofollow", "af"}, {"noopener", "af"},
    {"noreferrer", "af"}, {"opener", "af"}, {"pingback", "l"}, {"preconnect", "l"}, {"prefetch", "l"},
    {"preload", "l"}, {"prev", "laf"}, {"privacy-policy", "la"}, {"search", "laf"}, {"stylesheet", "l"},
    {"tag", "a"}, {"terms-of-service", "la"},
};

#include "QxeLinkTypeExtensions.inc"

// The binary search in registeredExtension gives wrong answers on an unsorted table, so an entry
// put in the wrong place stops the build instead.
static_assert(std::is_sorted(std::begin(LinkTypeExtensions), std::end(LinkTypeExtensions)), "sorted, for the search");

// Looks for a keyword outside the standard's own table. Names beginning "schema." count on link
// elements only, and need at least one character after the prefix, which is 7 long: "schema.dc"
// passes, "schema." does not.
bool registeredExtension(std::string_view keyword, char kind)
{
    return std::binary_search(std::begin(LinkTypeExtensions), std::end(LinkTypeExtensions), keyword) ||
           (kind == 'l' && keyword.starts_with("schema.") && keyword.size() > 7);
}

}  // namespace

// Reads left to right with one index: optional minus, digits, optional fraction, optional
// exponent. The value is valid only if the index ends at the end of the text. "-1.5e+3" passes;
// "+1", "1." and "1e" fail. Callers check here before relying on strtod, which ignores trailing
// text.
bool validFloatingPoint(std::string_view s)
{
    size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    // Moves the shared index past a run of digits and tells whether there was at least one.
    auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i > from;
    };
    // The comma expression steps over the point before asking for digits, so "1." fails because
    // nothing follows the point.
    if (!digits() || (i < s.size() && s[i] == '.' && (++i, !digits())))
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == s.size();
}

// Walks the candidates one by one and returns the first fault, or an empty string. `widths` is
// reset on entry and set once a valid width descriptor is met, so it may already be true when a
// later candidate returns a fault.
std::string srcsetFault(std::string_view value, bool sizes, bool& widths)
{
    widths = false;
    bool densities = false;
    std::set<double> densitySeen;
    std::set<long long> widthSeen;
    size_t i = 0, candidates = 0;
    while (true) {
        // Commas are skipped along with white space, so the URL that follows starts with neither.
        // It is therefore never empty, and calling back() on it is valid.
        while (i < value.size() && (isHtmlSpace(value[i]) || value[i] == ','))
            ++i;
        if (i >= value.size())
            break;
        size_t k = i;
        // A URL runs to the next white space, not to the next comma. "a.png,b.png 2x" is thus one
        // candidate whose URL contains a comma.
        while (k < value.size() && !isHtmlSpace(value[k]))
            ++k;
        std::string_view url = value.substr(i, k - i);
        std::string_view descriptor;
        // A comma at the end of the URL closes the candidate without a descriptor. In "a.png,
        // b.png 2x" the first URL is cut to "a.png", and scanning resumes after the comma.
        if (url.back() == ',') {
            while (!url.empty() && url.back() == ',')
                url.remove_suffix(1);
            i = k;
        } else {
            // Otherwise everything up to the next comma is the descriptor. The index stops on that
            // comma, and the next turn of the loop skips it.
            size_t end = value.find(',', k);
            if (end == std::string_view::npos)
                end = value.size();
            descriptor = trim(value.substr(k, end - k));
            i = end;
        }
        ++candidates;
        const std::string at = " at \"" + std::string(url) + (descriptor.empty() ? "" : " ") + std::string(descriptor) + "\".";
        if (const std::string bad = urlValueFault(url); !bad.empty())
            return "Bad image-candidate URL \"" + std::string(url) + "\": " + bad;
        if (descriptor.find_first_of(" \t\n\r\f") != std::string_view::npos)
            return "Expected a single descriptor but found \"" + std::string(descriptor) + "\"" + at;
        // A candidate without a descriptor counts as 1x, so "a.png, b.png 1x" is reported as two
        // images of the same density.
        double density = 1;
        if (!descriptor.empty()) {
            const char kind = descriptor.back();
            const std::string_view number = descriptor.substr(0, descriptor.size() - 1);
            // Widths must be whole numbers. "1.5w" fails this test and falls through to the
            // message about "w" or "x".
            if (kind == 'w' && integerDigits(number)) {
                const long long w = std::atoll(std::string(number).c_str());
                if (w <= 0)
                    return "Expected number greater than zero but found \"" + std::string(number) + "\"" + at;
                if (!widthSeen.insert(w).second)
                    return "Width for image \"" + std::string(url) + "\" is identical to the width of another image.";
                widths = true;
                // Skips the density steps below; otherwise a candidate with a width would also be
                // recorded as density 1.
                continue;
            }
            if (kind != 'x' || !validFloatingPoint(number))
                return "Expected number followed by \"w\" or \"x\" but found \"" + std::string(descriptor) + "\"" + at;
            density = std::strtod(std::string(number).c_str(), nullptr);
            if (density <= 0)
                return "Expected number greater than zero but found \"" + std::string(number) + "\"" + at;
        }
        if (sizes)
            return "Expected width descriptor" + at +
                   " (When the \"sizes\" attribute is present, all image candidate strings must specify a width.)";
        densities = true;
        // Densities are compared as numbers, not as text, so "2x" and "2.0x" are duplicates.
        if (!densitySeen.insert(density).second)
            return "Density for image \"" + std::string(url) + "\" is identical to the density of another image.";
    }
    if (candidates == 0)
        return "Must contain one or more image candidate strings.";
    // Mixing can be judged only after the whole list is read, since either kind may come first.
    // With `sizes` set, a candidate without a width has already been refused inside the loop.
    if (widths && densities)
        return "An image candidate string without a width descriptor among ones with a width descriptor.";
    return std::string();
}

// Splits the list into entries first, then checks each as an optional media condition followed by
// a size. The condition is tested only for being there; its text is not checked.
std::string sizesFault(std::string_view value, bool lazy)
{
    std::vector<std::string_view> entries;
    int depth = 0;
    size_t from = 0;
    // The index runs one past the end so that the last entry is stored too. An empty value
    // therefore gives one empty entry, which is reported, as is a trailing comma.
    for (size_t i = 0; i <= value.size(); ++i) {
        // Commas inside parentheses do not split: "(min-width: 40em) 50vw, min(10px, 5vw)" has two
        // entries, not three.
        if (i == value.size() || (value[i] == ',' && depth == 0)) {
            entries.push_back(trim(value.substr(from, i - from)));
            from = i + 1;
        } else if (value[i] == '(') {
            ++depth;
        } else if (value[i] == ')' && depth > 0) {
            --depth;
        }
    }
    for (size_t n = 0; n < entries.size(); ++n) {
        const std::string_view entry = entries[n];
        if (entry.empty())
            return "Expected a source size but found nothing.";
        // Skipping the rest of the checks also exempts "auto" from the rule that only the last
        // size may lack a condition, so "auto, 100vw" passes on a lazy image.
        if (n == 0 && lazy && lowerAsciiCopy(entry) == "auto")
            continue;
        // The value is the entry's last component: a function call, or the word after the last space.
        std::string_view size, condition;
        if (entry.back() == ')') {
            int d = 0;
            size_t k = entry.size();
            while (k-- > 0) {
                if (entry[k] == ')')
                    ++d;
                else if (entry[k] == '(' && --d == 0)
                    break;
            }
            size_t name = k;
            while (name > 0 && (std::isalnum(static_cast<unsigned char>(entry[name - 1])) || entry[name - 1] == '-'))
                --name;
            size = entry.substr(name);
            condition = trim(entry.substr(0, name));
        } else {
            // "(min-width: 40em) 50vw" splits at its last space into the size "50vw" and the
            // condition "(min-width: 40em)". An entry with no space is all size.
            const size_t space = entry.find_last_of(" \t\n\r\f");
            size = space == std::string_view::npos ? entry : entry.substr(space + 1);
            condition = space == std::string_view::npos ? std::string_view() : trim(entry.substr(0, space));
        }
        std::string fault = sizeValueFault(size);
        if (!fault.empty())
            return fault;
        if (condition.empty() && n + 1 < entries.size())
            return "Only the last source size may be without a media condition (\"" + std::string(entry) + "\").";
    }
    return std::string();
}

// Consumes the tokens in a fixed order: section, shipping or billing, contact kind, field name,
// "webauthn". Only the field name is required. "section-a shipping home tel webauthn" uses all
// five steps.
std::string autocompleteFault(std::string_view value, std::string_view element, std::string_view inputType,
                              bool* contextOnly)
{
    // Marks faults where the value is well formed but does not suit this element or field. The
    // flag is only ever set, never cleared, so the caller must initialise it to false; a null
    // pointer is accepted.
    auto inContext = [contextOnly](std::string fault) {
        if (contextOnly)
            *contextOnly = true;
        return fault;
    };
    const std::vector<std::string> t = tokens(value);
    // "on" and "off" count only as the sole token. In "on name", "on" is read as a field name and
    // refused.
    const bool onOff = t.size() == 1 && (t[0] == "on" || t[0] == "off");
    if (element == "form")
        return onOff ? std::string() : std::string("The value must be \"on\" or \"off\".");
    if (onOff) {
        if (inputType == "hidden")
            return inContext("An \"input\" element of the type \"hidden\" must not have an \"autocomplete\" attribute "
                             "whose value is \"on\" or \"off\".");
        return std::string();
    }
    if (t.empty())
        return "The empty string is not a valid autofill field name.";
    size_t i = 0;
    if (t[i].starts_with("section-"))
        ++i;
    if (i < t.size() && (t[i] == "shipping" || t[i] == "billing"))
        ++i;
    // Remembered until the field name is known: "home tel" is allowed, but "home bday" is refused
    // because a birthday is no contact field.
    bool contact = false;
    if (i < t.size() && inWordList("home work mobile fax pager", t[i])) {
        contact = true;
        ++i;
    }
    if (i >= t.size())
        return "A list of autofill details tokens must contain an autofill field name.";
    const std::string& field = t[i];
    if (inWordList(ContactFieldNames, field)) {
        // Any of these may be used with or without a kind of contact.
    } else if (inWordList(FieldNames, field)) {
        // A multi-line field fits a text area, a select or a hidden input, not a one-line control.
        if (contact || (field == "street-address" && element == "input" && inputType != "hidden"))
            return inContext("The autofill field name \"" + field + "\" is not allowed in this context.");
    } else {
        return "The string \"" + field + "\" is not a valid autofill field name.";
    }
    ++i;
    if (i < t.size() && t[i] == "webauthn")
        ++i;
    // Any token left over is a fault. A second field name gets a message of its own, as in "name
    // email".
    if (i < t.size()) {
        if (inWordList(FieldNames, t[i]) || inWordList(ContactFieldNames, t[i]))
            return "A list of autofill details tokens must not contain more than one autofill field name.";
        return "The token \"" + t[i] + "\" is not allowed after the autofill field name.";
    }
    return std::string();
}

// Returns the first fault in token order. An element that is neither link nor form is judged by
// the rules for a and area.
std::string relFault(std::string_view value, std::string_view element)
{
    const char kind = element == "link" ? 'l' : element == "form" ? 'f' : 'a';
    std::set<std::string> seen;
    for (const std::string& keyword : tokens(value)) {
        // Comes before the exemption for "shortcut", so a repeated "shortcut" is still a
        // duplicate.
        if (!seen.insert(keyword).second)
            return "Duplicate keyword \"" + keyword + "\".";
        if (keyword == "shortcut" && kind == 'l')
            continue;   // "shortcut icon"
        const auto standard = std::find_if(std::begin(LinkTypes), std::end(LinkTypes), [&](const LinkType& t) { return keyword == t.keyword; });
        if (standard != std::end(LinkTypes) && std::string_view(standard->on).find(kind) == std::string_view::npos)
            return "The keyword \"" + keyword + "\" is not allowed on \"" + std::string(element) + "\" elements.";
        // Unknown keywords are reported on links but not on forms, where only duplicates and
        // standard keywords that do not belong are faults.
        if (standard == std::end(LinkTypes) && kind != 'f' && !registeredExtension(keyword, kind))
            return "The string \"" + keyword + "\" is not a registered keyword.";
    }
    return std::string();
}

// An icon's sizes: "any" or WIDTHxHEIGHT (no leading zero), each once.
std::string iconSizesFault(std::string_view v)
{
    std::vector<std::string> seen;
    std::string fault;
    eachHtmlToken(v, [&](std::string_view t) {
        const std::string token = lowerAsciiCopy(t);
        // The callback cannot end the walk over the tokens, so later tokens are ignored once a
        // fault is found, and the first one is kept.
        if (!fault.empty())
            return;
        // A repeated token passed the syntax check the first time, or the walk would have stopped
        // judging, so the check below cannot replace this message.
        if (std::find(seen.begin(), seen.end(), token) != seen.end())
            fault = "Duplicate size \"" + token + "\".";
        seen.push_back(token);
        if (token == "any")
            return;
        const size_t x = token.find('x');
        auto dimension = [](std::string_view d) {
            return !d.empty() && d[0] != '0' &&
                   std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        // The split is at the first "x", so "16x16x16" leaves "16x16" as its height and fails on
        // the letter. The test for a missing "x" must come first, because the position is used to
        // cut the token.
        if (x == std::string::npos || !dimension(std::string_view(token).substr(0, x)) ||
            !dimension(std::string_view(token).substr(x + 1)))
            fault = "\"" + token + "\" is neither \"any\" nor a width, \"x\" and a height.";
    });
    if (seen.empty())
        return "Must not be empty.";
    return fault;
}

// Why an input's accept is not a list of file types: "audio/*", "video/*", "image/*", MIME types
// without parameters, or extensions starting with ".".
std::string acceptFault(std::string_view v)
{
    // Has no loop condition, because the last piece must be checked before stopping. An empty
    // value, or one ending in a comma such as "image/png,", yields an empty last piece and is
    // reported.
    for (size_t from = 0;;) {
        const size_t comma = std::min(v.find(',', from), v.size());
        const std::string token = lowerAsciiCopy(trim(v.substr(from, comma - from)));
        if (token.empty())
            return "An empty file type between commas.";
        if (token[0] != '.' && !inWordList("audio/* video/* image/*", token)) {
            const size_t slash = token.find('/');
            // Accepts printable ASCII apart from separators. Since ";" and "=" are among these,
            // "text/html;charset=utf-8" is refused for its parameter, and a second "/" is refused
            // too.
            auto tokenChars = [](std::string_view t) {
                return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
                    const auto u = static_cast<unsigned char>(c);
                    return u > 0x20 && u < 0x7F && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
                });
            };
            if (slash == std::string::npos || !tokenChars(std::string_view(token).substr(0, slash)) ||
                !tokenChars(std::string_view(token).substr(slash + 1)))
                return "\"" + token + "\" is neither a MIME type without parameters, \"audio/*\", \"video/*\", "
                       "\"image/*\", nor an extension starting with \".\".";
        }
        if (comma == v.size())
            return std::string();
        from = comma + 1;
    }
}

}  // namespace qxe
