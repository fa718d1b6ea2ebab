// The message groups made on the page's built tree: SEO, mobile and security, each only when its
// switch is on; and the PHP group's work on server pages (their blocks read as text, `php -l`).
#pragma once

#include "QxeConformance.h"

#include <gumbo.h>

#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct GroupSwitches {
    bool seo = false, mobile = false, security = false;
    // Where the page comes from (its file name or address, UTF-8): an https address makes it an
    // https page.
    std::string address;
    std::vector<std::string> headers;  // the response's header lines of a page from the web
    bool any() const { return seo || mobile || security; }
};

// Adds the findings of the groups switched on. `earlier` findings (the markup's and accessibility's,
// already in `out`) are not said again: a fault is one message.
void checkGroups(const GumboNode& document, std::string_view text, const std::vector<PageStyle>& styles,
                 const GroupSwitches& on, std::vector<ConformanceFinding>& out);

}  // namespace qxe
