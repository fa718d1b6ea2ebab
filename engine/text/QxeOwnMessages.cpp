// The engine's own messages made from its findings: the rule each own message id stands for, and
// a finding turned into a message as the settings and the mode keep it.
#include "QxeOwnMessages.h"

#include "QxeText.h"
#include "qxeapi.h"

namespace qxe {

namespace {

// The rule each of the engine's own message ids stands for, where its finding names no finer one
// (content-model and obsolete findings take theirs from the markup rules' rows).
struct OwnRule {
    int32_t id;
    const char* rule;
};
constexpr OwnRule OwnRules[] = {
    {QXEMessageIdDeclaredUtf8, "encoding.declared-utf8-not-utf8"},
    {QXEMessageIdBytesNotUtf8, "encoding.bytes-not-utf8"},
    {QXEMessageIdUndecodable, "encoding.undecodable"},
    {QXEMessageIdContradicted, "encoding.contradicted"},
    {QXEMessageIdUnknownEncoding, "encoding.unknown"},
    {QXEMessageIdLegacyEncoding, "encoding.legacy"},
    {QXEMessageIdNulCharacter, "html.nul-character"},
    {QXEMessageIdObsoleteDoctype, "html.doctype.obsolete"},
    {QXEMessageIdMissingDoctype, "html.doctype.missing"},
    {QXEMessageIdNoSpaceBetweenAttributes, "html.attr.no-space-between"},
    {QXEMessageIdHeadingSkipsLevel, "html.heading.skips-level"},
    {QXEMessageIdBadRole, "html.aria.role"},
    {QXEMessageIdStrayParagraphEnd, "html.end-tag.stray-p"},
    {QXEMessageIdParseError, "html.parse-error"},
    {QXEMessageIdBadAttributeValue, "html.attr.bad-value"},
    {QXEMessageIdMissingAttribute, "html.attr.missing-required"},
    {QXEMessageIdIdReference, "html.id.reference"},
    {QXEMessageIdDuplicateId, "html.id.duplicate"},
    {QXEMessageIdUnknownElement, "html.element.unknown"},
    {QXEMessageIdUnknownAttribute, "html.attr.not-allowed"},
    {QXEMessageIdRedundantRole, "html.aria.role-redundant"},
    {QXEMessageIdObsoleteButConforming, "html.obsolete-but-conforming"},
    {QXEMessageIdTooManyErrors, "engine.too-many-errors"},
    {QXEMessageIdMissingTitle, "html.title.missing"},
    {QXEMessageIdStyleSheet, "css.syntax"},
};

}  // namespace

const char* ownRule(int32_t id)
{
    for (const OwnRule& r : OwnRules)
        if (r.id == id)
            return r.rule;
    return "engine.message";
}

// One of the engine's own findings as a message: an error unless a message option retypes it,
// left out when disabled or when the mode drops its type.
void addOwnMessage(const Settings& s, int32_t mode, int32_t id, int64_t line, int32_t character, int32_t span,
                   std::u16string text, std::vector<Message>& out, int32_t type)
{
    if (auto it = s.idEnabled.find(id); it != s.idEnabled.end() && it->second == 0)
        return;
    Message m;
    // Allowed, only not needed or vestigial: warnings.
    m.type = id == QXEMessageIdRedundantRole || id == QXEMessageIdObsoleteButConforming ? QXETypeWarning : QXETypeError;
    if (type)
        m.type = type;
    if (auto it = s.typeOverride.find(id);
        it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
        m.type = it->second;
    if ((mode == QXEModeErrorsOnly && m.type != QXETypeError) || (mode == QXEModeErrorsWarnings && m.type > QXETypeWarning))
        return;
    m.id = id;
    m.rule = fromUtf8(ownRule(id));
    m.line = line;
    m.character = character;
    m.span = span;
    m.text = templateText(std::move(text), m.rule);
    out.push_back(std::move(m));
}

}  // namespace qxe
