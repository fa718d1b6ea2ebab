// The result variables of a style sheet's references (url() values and @import rules, read by
// css/QxeCssReferences.h), as a browser fetches them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QxeCssReferences.h"
#include "QxeRecords.h"

namespace qxe {

// The result variables of a style sheet's links ("links", "linkstypes", "links_line", "links_char",
// "links_flags", "links_expmediatype"), as a page's are: an @import is a style sheet.
std::vector<Variable> cssLinkVariables(std::u16string_view css);

}  // namespace qxe
