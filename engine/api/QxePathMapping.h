// The configuration's path mappings: local folders that a web server publishes at an address,
// for the preview (QXEPathToUrl) and for root-relative links of local files (QXERootRelativeFolder).
#pragma once

#include "QxeObjects.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qxe {

// The configuration whose mappings answer the queries: the one whose mappings were set last,
// else the newest editor configuration. `explicitly`: its mappings text was just set.
void notePathMappingSource(const std::shared_ptr<Config>& c, bool explicitly);

// QXEPathToUrl: the address of a local path under a mapped folder; QXERootRelativeFolder: the
// mapped folder (ending in "/") that holds the path. Nothing when no mapping applies.
std::optional<std::u16string> mapPath(int32_t id, std::u16string_view path);

}  // namespace qxe
