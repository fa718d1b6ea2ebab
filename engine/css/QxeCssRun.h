// Style sheets in the engine's runs: a style sheet job (a .css document) and the style elements
// and style attributes of a validated page, made into the engine's messages.
//
// Messages carry QXEMessageStyle, the id QXEMessageIdStyleSheet and a category naming what they
// are about; the configuration's CSS group (QXEConfigWordCSS) off makes none. The validation
// mode, the most errors reported, disabled ids and type overrides count as for other messages.
#pragma once

#include "QxeCssPageStyles.h"
#include "QxeRecords.h"
#include "QxeSourceText.h"

#include <string>
#include <vector>

namespace qxe {

bool cssCheckingOn(const Settings& s);
// The messages of a style sheet job's text: the file's bytes as they are, or the job's lines.
void styleSheetMessages(const Settings& s, const JobData& job, const Source& src, std::vector<Message>& out);
// The messages of a page's style elements and style attributes, at their places in the page.
void pageStyleMessages(const Settings& s, int32_t mode, const Source& src, const std::vector<PageStyle>& styles, std::vector<Message>& out);

}  // namespace qxe
