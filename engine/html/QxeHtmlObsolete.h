// The HTML standard's non-conforming features: the elements and the attributes (per element) it
// keeps only so that browsers render old pages, and what an author uses instead. They are errors
// under every document type, an older one included.
#pragma once

#include <string_view>

namespace qxe {

// What to use instead of the obsolete element `element` (lower case); null when it is not obsolete.
const char* obsoleteElementAdvice(std::string_view element);
// What to use instead of `attribute` on `element` (both lower case) with `value`; null when it is
// not obsolete there, or is with a value that is obsolete but conforming (an image's border of "0").
const char* obsoleteAttributeAdvice(std::string_view element, std::string_view attribute, std::string_view value = "");

}  // namespace qxe
