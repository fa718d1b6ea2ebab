// The CSS standards' definitions as data: every property's, type's, function's and at-rule
// descriptor's value grammar (the value-definition syntax of CSS Values and Units), the media and
// container features, and the names of the pseudo-classes and pseudo-elements.
// QxeCssPropertyTable.cpp, QxeCssValueTables.cpp and QxeCssRuleTables.cpp are made by
// scripts/gen_css_tables.py; each table is sorted by name in byte order (the test of the tables
// checks it). Names are lower case but those the definitions write otherwise; descriptors are
// named "@rule/descriptor". Functions are named "name()".
#pragma once

#include <cstddef>
#include <string_view>

namespace qxe::css {

struct Definition {
    std::string_view name;
    std::string_view syntax;
};

struct Feature {
    std::string_view name;
    std::string_view syntax;
    bool range;  // takes min-/max- prefixes and range comparisons
};

extern const Definition Properties[];
extern const size_t PropertiesCount;
extern const Definition Types[];
extern const size_t TypesCount;
extern const Definition Functions[];
extern const size_t FunctionsCount;
extern const Definition Descriptors[];
extern const size_t DescriptorsCount;
extern const Definition AtRules[];
extern const size_t AtRulesCount;
extern const Feature MediaFeatures[];
extern const size_t MediaFeaturesCount;
extern const Feature ContainerFeatures[];
extern const size_t ContainerFeaturesCount;
extern const std::string_view PseudoNames[];  // ":name", "::name", "name()" for functional ones
extern const size_t PseudoNamesCount;

// The entry of a name in a sorted table; null when it has none.
const Definition* findDefinition(const Definition* table, size_t count, std::string_view name);
const Feature* findFeature(const Feature* table, size_t count, std::string_view name);
bool isKnownPseudo(std::string_view name);

}  // namespace qxe::css
