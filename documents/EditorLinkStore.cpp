// Link records: their texts, the decoded address and local path, the whole comment and the
// master-list order.
#include "EditorLinkStore.h"

#include "KyException.h"
#include "KyURL.h"
#include "KyWide.h"
#include "VarStore.h"

namespace {

// Case-sensitive by code unit; an absent text reads as empty.
int compareTexts(const StrStore* a, const StrStore* b)
{
    return KyWide::cmp(a ? a->c_str() : u"", b ? b->c_str() : u"");
}

int compareTexts(const std::unique_ptr<StrStore>& a, const std::unique_ptr<StrStore>& b)
{
    return compareTexts(a.get(), b.get());
}

size_t sizeOf(const std::unique_ptr<StrStore>& text) { return text ? text->getSizeOf() : 0; }

}  // namespace

EditorLinkStore_Main::EditorLinkStore_Main() = default;

EditorLinkStore_Main::EditorLinkStore_Main(EditorLinkStoreSupport* pools) : support(pools) {}

EditorLinkStore_Main::~EditorLinkStore_Main() = default;

void EditorLinkStore_Main::getComment_Total(StrStore& out) const
{
    out.setString(checkComment ? checkComment->c_str() : u"");
    if (!comment || comment->getLength() == 0) return;
    // The separator depends on the last character of the check comment: "Timeout" and "old link"
    // give "Timeout; old link", while "Timeout." gives "Timeout. old link". With no check comment,
    // none is added.
    if (out.getLength() > 0) out.append(out.c_str()[out.getLength() - 1] == u'.' ? u" " : u"; ");
    out.append(comment->c_str());
}

const char16_t* EditorLinkStore_Main::getAgent_ForLinkCheck() const
{
    if (checkVars && checkVars->isArray()) {
        const VarStore* value = checkVars->getVarWithKey(u"useragent");
        // A "useragent" entry that is not a string, or has no text, falls through to the pooled
        // agent.
        if (value && value->isString() && value->text) return value->text->c_str();
    }
    return agent ? agent->c_str() : nullptr;
}

size_t EditorLinkStore_Main::getSizeOf() const
{
    // sizeof(*this) already contains the absoluteLink object, so its fixed part is subtracted to
    // avoid counting it twice. Pooled texts are left out because the record does not own them.
    size_t size = sizeof(*this) + absoluteLink.getSizeOf() - sizeof(StrStore);
    for (const auto* text : {&username, &password, &actualLink, &checkComment, &contentTypeString, &acceptLanguage,
                             &comment, &host, &absDecoded})
        size += sizeOf(*text);
    if (checkVars) size += sizeof(VarStore) + (checkVars->text ? checkVars->text->getSizeOf() : 0);
    return size;
}

void EditorLinkStore_Main::setAbsoluteLink(const char16_t* text)
{
    // In this state getAbsDecoded returns absoluteLink, so a new address would silently become the
    // decoded form too. Calling setAbsDecoded with a differing text ends the state.
    if (absDecodedIsLink) throw Exception(u"EditorLinkStore::setString(): 2011020703");
    absoluteLink.setString(text ? text : u"");
}

void EditorLinkStore_Main::setAbsDecoded(const KyStuff::StringBase& decoded)
{
    if (decoded.getLength() == absoluteLink.getLength()
        && KyWide::ncmp(decoded.c_str(), absoluteLink.c_str(), decoded.getLength()) == 0) {
        absDecoded.reset();
        absDecodedIsLink = true;
    } else {
        absDecoded = std::make_unique<StrStore>(decoded);
        absDecodedIsLink = false;
    }
}

bool EditorLinkStore_Main::getLocalPath(StrStore& out) const
{
    const StrStore* text = getAbsDecoded();
    // The prefix is matched without regard to case, so "FILE:" passes too. Up to here out is
    // untouched.
    if (!text || KyWide::nicmp(text->c_str(), u"file:", 5) != 0) return false;
    out.setString(text->c_str());
    // Converts in place, so out has lost its former text even when this returns false.
    return KyURL::createPathFromUrl(out);
}

void EditorLinkStore_Main::setStatusString(const char16_t* text)
{
    statusString = support && text ? support->statusStrings.getOrAdd(text) : nullptr;
}

void EditorLinkStore_Main::setLinkType(const char16_t* text)
{
    linkType = support && text ? support->linkTypes.getOrAdd(text) : nullptr;
}

void EditorLinkStore_Main::setText(std::unique_ptr<StrStore>& field, const char16_t* text)
{
    if (!text || !*text) {
        field.reset();
    } else if (field) {
        // Keeps the existing StrStore object, so a pointer to the object itself stays valid,
        // unlike after a reset.
        field->setString(text);
    } else {
        field = std::make_unique<StrStore>(text);
    }
}

void EditorLinkStore_Main::setVars_LinkCheck_Move(VarStore* vars)
{
    if (!vars) {
        checkVars.reset();
        return;
    }
    if (!checkVars) checkVars = std::make_unique<VarStore>();
    // The contents move, but the object vars points to still belongs to the caller.
    checkVars->move(*vars);
}

void EditorLinkStore_Main::shrink_to_fit()
{
    absoluteLink.shrink_to_fit2();
    // Pooled texts are not touched here, as other records may share them.
    for (auto* text : {&username, &password, &actualLink, &checkComment, &contentTypeString, &acceptLanguage, &comment,
                       &host, &absDecoded})
        if (*text) (*text)->shrink_to_fit2();
    if (checkVars && checkVars->text) checkVars->text->shrink_to_fit2();
}

int EditorLinkStore_Main::sortFunction(const void* first, const void* second)
{
    const auto* a = static_cast<const EditorLinkStore_Main*>(first);
    const auto* b = static_cast<const EditorLinkStore_Main*>(second);
    if (int c = compareTexts(&a->absoluteLink, &b->absoluteLink)) return c;
    if (int c = compareTexts(a->actualLink, b->actualLink)) return c;
    // Equal pointers mean the same pooled text and save the comparison. Different pointers prove
    // nothing, because records from two lists use separate pools and can hold equal texts at
    // different addresses, so the characters decide.
    if (a->linkType != b->linkType)
        if (int c = compareTexts(a->linkType, b->linkType)) return c;
    // Goes through the getter because absDecoded is null when the decoded form is the address
    // itself; the bare field would then read as empty.
    if (int c = compareTexts(a->getAbsDecoded(), b->getAbsDecoded())) return c;
    if (a->agent != b->agent)
        if (int c = compareTexts(a->agent, b->agent)) return c;
    if (int c = compareTexts(a->acceptLanguage, b->acceptLanguage)) return c;
    // One flagged record is enough: flags 0x2 and 0x0 combine to 0x2, and absent credentials
    // compare as empty texts. When neither is flagged, the names and passwords do not affect the
    // order.
    if ((a->flags | b->flags) & FlagCredentials) {
        if (int c = compareTexts(a->username, b->username)) return c;
        if (int c = compareTexts(a->password, b->password)) return c;
    }
    // Records without a status from the result come first: false against true gives 0 - 1 = -1.
    return static_cast<int>(a->preChecked) - static_cast<int>(b->preChecked);
}
