// HTML validation and the HTML Tidy tool on a job's source, as a job's run asks them.
#pragma once

#include "QxeRecords.h"
#include "QxeSourceText.h"

#include <string>
#include <vector>

namespace qxe {

// HTML validation (QXEJobTypeValidate, QXEJobTypeLinksOnly): messages, counts, variables, outline.
void validateHtml(const Settings& s, const JobData& job, const Source& src, Result& r, bool withMessages);
// HTML Tidy tool: tidied lines, false with a reason when libtidy refuses the document.
// With a profile (a libtidy configuration file), libtidy's options are that file's.
bool tidyDocument(const Source& src, const std::string& profile, std::vector<std::u16string>& out,
                  std::u16string& error);

}  // namespace qxe
