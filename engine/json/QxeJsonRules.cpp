// The JSON checker's rules: one row a rule, with its id, severity and message.
#include "QxeJson.h"

namespace qxe::json {

namespace {

// The rows stand in the order of Rule; a row's place gives its message id, so rows are only
// ever added at the end.
constexpr RuleRow Rules[] = {
    {Rule::Syntax, "json.syntax", true, "Invalid JSON: {0}."},
    {Rule::Depth, "json.depth", true,
     "Invalid JSON here: arrays and objects nest deeper than {0} levels, more than this checker reads and more "
     "than many readers take."},
    {Rule::Encoding, "json.encoding", true, "A JSON text must be UTF-8: {0}."},
    {Rule::Bom, "json.bom", false,
     "The text begins with a byte order mark (U+FEFF), which a JSON text must not have; it is skipped here, but "
     "other readers may refuse the text."},
    {Rule::DuplicateKey, "json.duplicate-key", false,
     "The name \"{0}\" is given twice in one object (first at line {1}, column {2}); readers differ on which "
     "value they keep."},
    {Rule::Precision, "json.precision", false,
     "The number {0} cannot be held exactly as a double-precision number; readers that use those (JavaScript "
     "among them) read it as {1}."},
    {Rule::NumberRange, "json.number-range", false,
     "The number {0} is beyond the range of double-precision numbers; readers that use those (JavaScript among "
     "them) read it as {1}."},
    {Rule::LoneSurrogate, "json.lone-surrogate", false,
     "The escape {0} is half of a surrogate pair without its other half: it names no character, and readers "
     "differ on what they make of it."},
};
static_assert(std::size(Rules) == size_t(Rule::LoneSurrogate) + 1);

constexpr bool rowsInOrder()
{
    for (size_t i = 0; i < std::size(Rules); ++i)
        if (size_t(Rules[i].rule) != i)
            return false;
    return true;
}
static_assert(rowsInOrder());

}  // namespace

std::span<const RuleRow> ruleTable()
{
    return Rules;
}

const RuleRow& ruleRow(Rule rule)
{
    return Rules[size_t(rule)];
}

}  // namespace qxe::json
