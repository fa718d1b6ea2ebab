// The user manual shipped beside the engine (a "help" folder of HTML pages): the topics the
// programs name, Quick Help for a message, and the pages handed to the caller's page shower.
#pragma once

#include "qxeapi.h"

#include <optional>
#include <string>
#include <string_view>

namespace qxe {

void setPageShower(QXEShowPageCallbackW shower);

// The page and anchor ("editor.html#find-replace") of a topic, nothing when it is unknown.
std::optional<std::u16string> helpTopicPage(std::u16string_view topic);
// The anchor of the validation page that explains a message of that id (0: none chosen).
std::u16string messageHelpAnchor(int32_t messageId);

// Each answers 1 when the page was shown, 0 when it was not (no shower, no such page).
int32_t showHelpTopic(std::u16string_view topic);
int32_t showMessageHelp(int32_t messageId);
int32_t showFlagHelp(int64_t flag);
int32_t showAddress(std::u16string_view address);

}  // namespace qxe
