// The contrast of text with its background (WCAG 2.2, 1.4.3), from the page's own style sheets and
// style attributes, decided on the tree without layout; what cannot be decided so is said once.
#pragma once

#include "QxeConformance.h"

#include <gumbo.h>

#include <string_view>
#include <vector>

namespace qxe {

// `pageFile`: where the page was read from, whose folder its local sheets' addresses lead from
// (empty, or an address, for a page not from a local file).
void checkContrast(const GumboNode& document, std::string_view text, std::string_view pageFile,
                   std::vector<ConformanceFinding>& out);

}  // namespace qxe
