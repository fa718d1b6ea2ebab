// batchwizclass2: the options of a Batch Wizard target list and their "options" element.
#include "batchwizclass2.h"

#include "KyBatchWizardLink.h"
#include "KyException.h"
#include "KyWide.h"

namespace {

// Holds the options of a target list and moves them between members and the attributes of an
// "options" element. A table pairs attribute names with string members, and copying, loading and
// saving all walk it, so a new string option needs an entry there to take part. Setters store only
// text that differs; the numbered setter marks the open list as changed, while the file name
// setters just return whether something changed. The element read is kept and used as the base of
// the one written.
struct OptionAttribute {
    const char16_t* name;
    StrStore batchwizclass2::*member;
};

// The order in which a new "options" element gets its attributes.
const OptionAttribute OptionAttributes[] = {
    {u"htmlreportfilename", &batchwizclass2::htmlreportfilename},
    {u"htmlreportcssfilename", &batchwizclass2::htmlreportcssfilename},
    {u"htmlreportscripts", &batchwizclass2::htmlreportscripts},
    {u"functionsfilename", &batchwizclass2::functionsfilename},
    {u"bwofilename", &batchwizclass2::bwofilename},
    {u"veofilename", &batchwizclass2::veofilename},
    {u"htmlreportfooterfilename", &batchwizclass2::htmlreportfooterfilename},
    {u"excludestrings", &batchwizclass2::excludestrings},
    {u"excludelinkstrings", &batchwizclass2::excludelinkstrings},
    {u"checkonlylinkstrings", &batchwizclass2::checkonlylinkstrings},
    {u"cistrings", &batchwizclass2::cistrings},
    {u"processonlystrings", &batchwizclass2::processonlystrings},
};

void markOpenListChanged()
{
    if (KyBatchWizardLink* batchWizard = KyGetBatchWizardLink()) batchWizard->markTargetListChanged();
}

bool setIfDifferent(StrStore& member, const char16_t* text)
{
    // Null counts as empty text, so null against an empty member is no change.
    const char16_t* value = text ? text : u"";
    if (KyWide::cmp(member.c_str(), value) == 0) return false;
    member.setString(value);
    return true;
}

}  // namespace

// The members have their initial values by now, so the assignment finds null node pointers and
// deleting them does nothing.
batchwizclass2::batchwizclass2(const batchwizclass2& other)
{
    *this = other;
}

batchwizclass2& batchwizclass2::operator=(const batchwizclass2& other)
{
    if (&other == this) return *this;
    for (const OptionAttribute& a : OptionAttributes)
        this->*a.member = other.*a.member;
    // The new copy is made before the old node is deleted, so if copying throws, the pointer still
    // refers to a valid node.
    KyNodeClass* copy = other.optionsnode ? new KyNodeClass(*other.optionsnode) : nullptr;
    delete optionsnode;
    optionsnode = copy;
    copy = other.listnode ? new KyNodeClass(*other.listnode) : nullptr;
    delete listnode;
    listnode = copy;
    optionflags = other.optionflags;
    return *this;
}

batchwizclass2::~batchwizclass2()
{
    delete optionsnode;
    delete listnode;
}

const StrStore& batchwizclass2::getString(int number) const
{
    // Casting const away is harmless here because the other overload only selects a member and
    // changes nothing.
    return const_cast<batchwizclass2*>(this)->getString(number);
}

StrStore& batchwizclass2::getString(int number)
{
    // These numbers follow neither the order of the fields nor that of the attribute table, so
    // they cannot be used as an index into either.
    switch (number) {
    case 1: return htmlreportfilename;
    case 2: return htmlreportcssfilename;
    case 3: return excludestrings;
    case 4: return htmlreportfooterfilename;
    case 5: return cistrings;
    case 6: return excludelinkstrings;
    case 7: return checkonlylinkstrings;
    case 8: return processonlystrings;
    default: throw Exception(u"batchwizclass2::c_str(): bad stringtoget");
    }
}

void batchwizclass2::setStringEx(int number, const char16_t* text)
{
    // Null leaves the string as it is here, unlike in the file name setters, where it empties it.
    if (!text) return;
    StrStore* member = number == 9 ? &htmlreportscripts : nullptr;
    // The range check keeps getString from throwing: number 12 leaves the member null and nothing
    // happens.
    if (number >= 1 && number <= 8) member = &getString(number);
    if (member && setIfDifferent(*member, text)) markOpenListChanged();
}

bool batchwizclass2::setFunctionsFilename(const char16_t* text)
{
    return setIfDifferent(functionsfilename, text);
}

bool batchwizclass2::setBWOFilename(const char16_t* text)
{
    return setIfDifferent(bwofilename, text);
}

bool batchwizclass2::setVEOFilename(const char16_t* text)
{
    return setIfDifferent(veofilename, text);
}

bool batchwizclass2::hasOption(int32_t bit) const
{
    // NotSet has its low 16 bits set and would answer yes to each of them if tested directly.
    // Replaced first, it gives true for 0x1 and false for 0x2.
    const int32_t word = optionflags == NotSet ? IgnoreQueryStrings : optionflags;
    return (word & bit) != 0;
}

void batchwizclass2::loadFromNode(const KyNodeClass& element)
{
    KyNodeClass* copy = new KyNodeClass(element);
    delete optionsnode;
    optionsnode = copy;
    // An attribute that is absent leaves its member as it was, except for the report scripts
    // below.
    for (const OptionAttribute& a : OptionAttributes)
        if (const StrStore* value = element.getAttributeValueString2(a.name, KyNodeClass::LookupSkipTagName))
            this->*a.member = *value;
    // Saving leaves out the default scripts, so a missing attribute has to bring the default back.
    if (!element.getAttributeValueString2(u"htmlreportscripts", KyNodeClass::LookupSkipTagName))
        htmlreportscripts.setString(DefaultScripts);
    const StrStore* flags = element.getAttributeValueString2(u"optionflags", KyNodeClass::LookupSkipTagName);
    // The text "65537" gives 0x10001, which is IgnoreQueryStrings with NoMediaTypeCheck.
    optionflags = flags ? KyWide::toLong(flags->c_str()) : NotSet;
}

int batchwizclass2::saveToNode(KyNodeClass& parent) const
{
    // Starting from the kept element carries its unknown attributes along. It also brings old
    // values of the known ones, which is why unwritten options are removed below and not merely
    // skipped.
    KyNodeClass* element = optionsnode ? parent.addChildNodeCopy(*optionsnode) : parent.addChildNode(u"options", 0);
    if (!element) return -1;
    for (const OptionAttribute& a : OptionAttributes) {
        const StrStore& value = this->*a.member;
        const bool write =
            value.length > 0
            && (a.member != &batchwizclass2::htmlreportscripts || KyWide::cmp(value.c_str(), DefaultScripts) != 0);
        if (write)
            element->setAttributeValue_NotRaw(a.name, value.c_str(), KyNodeClass::SetAddWhenMissing);
        else
            element->removeAttributeCase(a.name);
    }
    // A word of 0 is written as "0", because all options off is different from not set.
    if (optionflags != NotSet)
        element->setAttributeValue_NotRaw(u"optionflags",
                                          KyWide::format(u"%u", static_cast<uint32_t>(optionflags)).c_str(),
                                          KyNodeClass::SetAddWhenMissing);
    else
        element->removeAttributeCase(u"optionflags");
    return 0;
}
