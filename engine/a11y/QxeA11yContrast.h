// The contrast of text with its background (WCAG 2.2, 1.4.3), from the page's own style sheets and
// style attributes, decided on the tree without layout; what cannot be decided so is said once.
#pragma once

#include "QxeConformance.h"

#include <gumbo.h>

#include <string_view>
#include <vector>

namespace qxe {

void checkContrast(const GumboNode& document, std::string_view text, std::vector<ConformanceFinding>& out);

}  // namespace qxe
