// Accessibility checks of the tree the HTML standard's parsing algorithm builds: the rules of WCAG
// 2.2 (levels A and AA) that markup and the page's own style sheets can decide.
#pragma once

#include "QxeConformance.h"

#include <gumbo.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace qxe {

// Whether a validation in `mode` reports accessibility: the accessibility mode always, the others
// when the accessibility group is on (each mode then filters by its severities).
bool accessibilityChecked(int32_t mode, bool groupOn);

// Adds the accessibility findings of the parsed `document` of `text` (their offsets are bytes of it);
// `pageFile` is where the page was read from (its linked local style sheets are read beside it).
void checkAccessibility(const GumboNode& document, std::string_view text, std::vector<ConformanceFinding>& out,
                        std::string_view pageFile = {});

}  // namespace qxe
