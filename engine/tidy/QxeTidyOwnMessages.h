// The engine's own messages on a page's source, beside libtidy's.
#pragma once

#include "QxeConformance.h"
#include "QxeOwnMessages.h"
#include "QxeRecords.h"
#include "QxeSourceText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxe::tidyrun {

using qxe::addOwnMessage;
using qxe::ownRule;

// The message refusing a document nested deeper than libtidy can take, at the start tag (byte
// offset `at`) that nests too deep (npos: where libtidy was stopped is not known).
Message tooDeepMessage(const Source& src, size_t at);
std::u16string tooDeepForTidy();

// One fault, one message: an accessibility message and a markup message at one place whose rules
// name the same fault become the markup message carrying the accessibility reference, its flag
// and its group; counted once.
void mergeSameFaults(std::vector<Message>& messages);

// Bytes that are no character of the page's encoding, declarations contradicted or unknown, an
// encoding other than UTF-8, NUL characters.
void encodingMessages(const Settings& s, int32_t mode, const Source& src, std::vector<Message>& out);

// The text with each template element's contents blanked, or empty when it has no template.
std::string withoutTemplateContents(const std::string& utf8);
// The text with each comment the standard's tokenizer closes at once blanked, or empty when none.
std::string withAbruptCommentsBlanked(const std::string& utf8);

// Start-tag syntax errors libtidy reads past without a word.
void tagSyntaxMessages(const Settings& s, int32_t mode, const Source& src, std::vector<Message>& out);
// A document type declaration other than the standard's.
void doctypeMessage(const Settings& s, int32_t mode, const Source& src, std::vector<Message>& out);
// The findings on the tree the standard's parsing algorithm builds, at their places.
void treeMessages(const Settings& s, int32_t mode, const Source& src, const Conformance& tree, std::vector<Message>& out);

}  // namespace qxe::tidyrun
