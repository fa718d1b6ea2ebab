// JSON in the engine's runs: JSON documents (.json, .webmanifest; .jsonl and .ndjson a value a
// line) and the JSON blocks of a validated page, made into the engine's messages.
//
// Messages carry the id QXEMessageIdJsonFirst plus their rule's row, the rule's id, the category
// "JSON", no flags and no group: JSON is checked whenever its document or page is. The validation
// mode, the most errors reported, disabled ids and texts and type overrides count as for other
// messages.
#pragma once

#include "QxeJsonPageBlocks.h"
#include "QxeRecords.h"
#include "QxeSourceText.h"

#include <vector>

namespace qxe {

bool isJsonJob(int32_t type);
// The messages of a JSON job's text: the file's bytes as they are, or the job's lines.
void jsonDocumentMessages(const Settings& s, const JobData& job, int32_t type, const Source& src, std::vector<Message>& out);
// The messages of a page's JSON blocks, at their places in the page.
void pageJsonMessages(const Settings& s, int32_t mode, const Source& src, const std::vector<PageJsonBlock>& jsonBlocks, std::vector<Message>& out);

}  // namespace qxe
