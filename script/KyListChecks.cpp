// The attribute-value checks of lists (checkArray, checkArrayKeys) and their built-ins.
#include "KyListChecks.h"

#include "InterpreterW.h"
#include "KyErrorNumbers.h"
#include "KyHtmlText.h"
#include "KyStringChecks.h"
#include "KyTextPredicates.h"
#include "KyWide.h"

using KyStringChecks::setDetail;
using KyToken::KyTokenClass;

namespace {

// ---- the autofill detail tokens (each list ends with an empty text) ----
const char16_t* const FieldNames[] = {
    u"name", u"honorific-prefix", u"given-name", u"additional-name", u"family-name", u"honorific-suffix",
    u"nickname", u"username", u"new-password", u"current-password", u"one-time-code", u"organization-title",
    u"organization", u"street-address", u"address-line1", u"address-line2", u"address-line3", u"address-level4",
    u"address-level3", u"address-level2", u"address-level1", u"country", u"country-name", u"postal-code",
    u"cc-name", u"cc-given-name", u"cc-additional-name", u"cc-family-name", u"cc-number", u"cc-exp",
    u"cc-exp-month", u"cc-exp-year", u"cc-csc", u"cc-type", u"transaction-currency", u"transaction-amount",
    u"language", u"bday", u"bday-day", u"bday-month", u"bday-year", u"sex", u"url", u"photo", u""};
// A contact type is optional, but once given it must be followed by one of ContactFieldNames.
const char16_t* const ContactTypes[] = {u"home", u"work", u"mobile", u"fax", u"pager", u""};
const char16_t* const ContactFieldNames[] = {u"tel", u"tel-country-code", u"tel-national", u"tel-area-code",
                                             u"tel-local", u"tel-local-prefix", u"tel-local-suffix",
                                             u"tel-extension", u"email", u"impp", u""};
// Each of these is also in FieldNames, so this list never decides whether a token is accepted; it
// only sets checkarray11narrowfield.
const char16_t* const NarrowFieldNames[] = {u"honorific-prefix", u"given-name", u"additional-name", u"family-name",
                                            u"honorific-suffix", u"address-line1", u"address-line2",
                                            u"address-line3", u"cc-given-name", u"cc-additional-name",
                                            u"cc-family-name", u""};
const char16_t* const BillingOrShipping[] = {u"shipping", u"billing", u""};

// The elements of an array in index order, empty slots left out.
std::vector<const VarStore*> elementsOf(const VarStore& value)
{
    // The pointers lead into value and hold only while it is unchanged. With empty slots left out,
    // a position in the result can be lower than the array index. A value without an array gives
    // an empty result.
    std::vector<const VarStore*> out;
    if (const VarStore::ArrayData* a = value.getArray()) {
        for (uint64_t i = 0; i < a->nextIndex; ++i)
            if (const VarStore* e = a->values.at(i)) out.push_back(e);
    }
    return out;
}

const StrStore* stringOf(const VarStore* e)
{
    // A string value may have no text object; it is then read as this shared empty text, so that
    // null means only "no string".
    static const StrStore empty(0, 0, 0);
    if (!e || e->type != VarStore::DATATYPE_STRING) return nullptr;
    return e->text ? e->text : &empty;
}

bool isIn(const StrStore& text, const char16_t* const* list)
{
    // The cast only fits the helper's parameter type; the tables themselves are constant.
    return KyStuff::isStringInArrayNoCase(text, const_cast<const char16_t**>(list));
}

bool isInNoCase(const StrStore& text, const std::vector<StrStore>& list)
{
    // An empty list accepts nothing, which is how check 9 comes to report every string element.
    for (const StrStore& entry : list)
        if (entry.matchNoCase(text)) return true;
    return false;
}

// A list of values as an array value, kept for its list text.
class ReportedValues {
public:
    // Making the value an array at once lets count() use getArray() without a null test, even when
    // nothing was added.
    ReportedValues() { values.setDataTypeAux(VarStore::DATATYPE_ARRAY); }
    // Adds text unless an equal text (without regard to case) is there already.
    void addOnce(const StrStore& text)
    {
        // The first spelling stays: after "Red", a later "red" is not added.
        if (values.getIndexOf_WithStartIndex(text, 0, false) < 0) values.appendValueToArray(text);
    }
    long long count() const { return static_cast<long long>(values.getArray()->nextIndex); }
    // Sets the list text and its count when the list is not empty; 1 when it is empty, else 0.
    int report(SymbolValueStoreW& details, const char16_t* listName, const char16_t* countName) const
    {
        // Returning here leaves both detail variables as they were, so after a result of 1 they
        // may still hold the values of an earlier check.
        if (count() == 0) return 1;
        StrStore list;
        values.getAsList(list, VarStore::ListAndBeforeLast);
        setDetail(details, countName, count());
        setDetail(details, listName, list);
        return 0;
    }

private:
    VarStore values;
};

int duplicates(SymbolValueStoreW& details, uint32_t flags, const VarStore& value)
{
    // The caller must have made sure that value is an array, as checkArrayRP does.
    const VarStore::ArrayData& a = *value.getArray();
    if (elementsOf(value).size() < 2) return 1;
    ReportedValues found;
    for (uint64_t i = 0; i + 1 < a.nextIndex; ++i) {
        const StrStore* text = stringOf(a.values.at(i));
        // The search starts behind the element itself, so it finds only later repeats. Flag 0x1
        // makes it respect case: "a", "A" gives 0 and reports "a" without the flag, but gives 1
        // with it.
        if (text && value.getIndexOf_WithStartIndex(*text, static_cast<size_t>(i) + 1, flags & 0x1) >= 0)
            found.addOnce(*text);
    }
    return found.report(details, u"checkarray1duplist", u"checkarray1duplistnum");
}

int badValues(SymbolValueStoreW& details, const VarStore& value, const std::vector<StrStore>& accepted,
              const char16_t* listName, const char16_t* countName)
{
    ReportedValues bad;
    // Elements that are no strings are passed over, not reported, so an array without strings
    // gives 1.
    for (const VarStore* e : elementsOf(value))
        if (const StrStore* text = stringOf(e); text && !isInNoCase(*text, accepted)) bad.addOnce(*text);
    return bad.report(details, listName, countName);
}

int decimalNumbers(uint32_t flags, const VarStore& value)
{
    // A minus sign and a decimal point are accepted whatever the flags; 0x1 adds leading blanks
    // and 0x2 trailing ones, so 3 allows both.
    const unsigned options = KyStuff::NumMinusAllowed | KyStuff::NumPointAllowed
                             | ((flags & 0x1) ? KyStuff::NumSkipLeadingBlanks : 0u)
                             | ((flags & 0x2) ? KyStuff::NumSkipTrailingBlanks : 0u);
    for (const VarStore* e : elementsOf(value)) {
        const StrStore* text = stringOf(e);
        // Unlike in badValues, an element that is no string fails the whole check, even if it
        // holds an integer. An empty array gives 1.
        if (!text || !KyStuff::isNumberEx(text->c_str(), options)) return 0;
    }
    return 1;
}

}  // namespace

namespace KyListChecks {

int checkArrayRP(SymbolValueStoreW& details, ErrorStore2& errors, uint32_t flags, int32_t check,
                 const VarStore& value, const std::vector<StrStore>& allowed)
{
    // The checks below rely on this test, as duplicates uses the array without a null test of its
    // own.
    if (value.type != VarStore::DATATYPE_ARRAY) {
        errors.setError(KyErr::ScriptCheckArrayNotArray, u"checkArrayRP(): variable is not an array");
        return 0;
    }
    switch (check) {
    case 1: return duplicates(details, flags, value);
    // No list of accepted values is defined for check 9: every string element is reported, as the
    // check has always done.
    case 9: return badValues(details, value, {}, u"checkarray9badlist", u"checkarray9badlistnum");
    case 11: return checkArrayRPAux11(details, value);
    case 12: return checkArrayRPAux12(value);
    case 13: return decimalNumbers(flags, value);
    case 14: return checkArrayRPAux14(details, value, allowed);
    // An unknown check number gives the same 0 as a failed check and records no error.
    default: return 0;
    }
}

int checkArrayRPAux11(SymbolValueStoreW& details, const VarStore& value)
{
    // The order is an optional "section-" token, an optional "shipping" or "billing", then either
    // a field name or a contact field name with an optional contact type before it. For
    // "section-x", "shipping", "home", "tel", i moves from 0 to 3, nothing is left over and the
    // result is 1.
    const std::vector<const VarStore*> tokens = elementsOf(value);
    StrStore problem;
    const auto quoted = [](const char16_t* what, const StrStore& token) {
        StrStore text(what);
        text << u'"' << token << u'"';
        return text;
    };
    // The token after index i, or a problem when it is missing or no string.
    const auto next = [&](size_t& i) -> const StrStore* {
        // This is never null when used, because i only ever moves onto elements that hold strings.
        // On failure i stays where it is, problem is set and the result is null.
        const StrStore* current = stringOf(tokens[i]);
        const StrStore* following = i + 1 < tokens.size() ? stringOf(tokens[i + 1]) : nullptr;
        if (!following) problem = quoted(u"missing or bad token after ", *current);
        else ++i;
        return following;
    };
    const StrStore* token = tokens.empty() ? nullptr : stringOf(tokens[0]);
    size_t i = 0;
    if (!token) problem = StrStore(u"no autofill detail tokens");
    // The 8 is the length of "section-". A token of just that length has no section name;
    // "section-a" with 9 characters passes.
    if (token && token->length >= 8 && KyWide::nicmp(token->c_str(), u"section-", 8) == 0) {
        if (token->length == 8) problem = quoted(u"missing section name in token ", *token);
        else token = next(i);
    }
    // The test of problem is needed beside that of token: after a bare "section-" the token is
    // still set, and going on would replace the first problem with another.
    if (token && problem.length == 0 && isIn(*token, BillingOrShipping)) token = next(i);
    if (token && problem.length == 0 && !isIn(*token, FieldNames)) {
        if (isIn(*token, ContactTypes)) token = next(i);
        // A contact field name is also valid without a contact type, so "tel" alone passes, while
        // "home", "name" ends here with the bad token "name".
        if (token && problem.length == 0 && !isIn(*token, ContactFieldNames)) problem = quoted(u"bad token ", *token);
    }
    // i is the index of the last token used, so anything behind it is surplus. That element may be
    // of any type; if it yields no text, the message quotes an empty one.
    if (problem.length == 0 && i + 1 < tokens.size()) {
        StrStore following;
        if (const StrStore* text = tokens[i + 1]->getValueString2_Ptr()) following = *text;
        problem = quoted(u"too many autofill tokens starting with token ", following);
    }
    if (problem.length > 0) {
        setDetail(details, u"checkarray11details", problem);
        return 0;
    }
    bool narrow = false;
    // Reached only when the sequence is accepted. A failed check writes checkarray11details and
    // leaves checkarray11narrowfield alone; a passed one does the reverse.
    for (const VarStore* e : tokens)
        if (const StrStore* text = stringOf(e); text && isIn(*text, NarrowFieldNames)) narrow = true;
    setDetail(details, u"checkarray11narrowfield", narrow ? 1 : 0);
    return 1;
}

int checkArrayRPAux12(const VarStore& value)
{
    const std::vector<const VarStore*> elements = elementsOf(value);
    // Two entries are the most that can pass, one of each kind. An empty list passes as well.
    if (elements.size() > 2) return 0;
    bool reversed = false;
    bool start = false;
    for (const VarStore* e : elements) {
        // Elements of other types are read through their text if they have one, so this check is
        // not limited to strings.
        const StrStore* text = e->type == VarStore::DATATYPE_STRING ? stringOf(e) : e->getValueString2_Ptr();
        if (!text) return 0;
        int64_t number = 0;
        // A second "reversed" falls through to the number test and fails there. "reversed", "5"
        // gives 1; "3", "4" gives 0 because start is already set, and "0" gives 0 because it is
        // below 1.
        if (text->matchNoCase(u"reversed") && !reversed) {
            reversed = true;
        } else if (!start && KyStuff::getInt_NonNegative_HTML5(&number, text->c_str(), nullptr, nullptr, 0)
                   && number >= 1) {
            start = true;
        } else {
            return 0;
        }
    }
    return 1;
}

int checkArrayRPAux14(SymbolValueStoreW& details, const VarStore& value, const std::vector<StrStore>& allowed)
{
    return badValues(details, value, allowed, u"checkarray14badlist", u"checkarray14badlistnum");
}

int checkArrayKeysRP(int32_t check, const VarStore& value, const std::vector<StrStore>& allowed)
{
    const VarStore::ArrayData* a = value.getArray();
    if (check != 1 || !a) return 0;
    for (uint64_t i = 0; i < a->nextIndex; ++i) {
        // The key is read only for a filled slot. An element without a key cannot fail the check,
        // and an empty array gives 1.
        const StrStore_WithCounter* key = a->values.at(i) ? a->getArrayKey(static_cast<size_t>(i)) : nullptr;
        if (key && !isInNoCase(*key, allowed)) return 0;
    }
    return 1;
}

}  // namespace KyListChecks

// ---- the built-ins ----

namespace {

// Reads ", text" arguments until the next token is no comma.
void readStringArguments(InterpreterW& interpreter, KyProgramStore& prg, std::vector<StrStore>& out)
{
    // On success the cursor is left on the first token that is no comma, which the callers then
    // test for ")".
    for (const KyTokenClass* next = prg.getTokenAt(prg.cursor); next && next->kind == KyToken::tkComma;
         next = prg.getTokenAt(prg.cursor)) {
        ++prg.cursor;
        StrStore text;
        interpreter.getString(text, prg);
        // After an error the texts read so far stay in out, so callers must test prg.isError()
        // before using it.
        if (prg.isError()) return;
        out.push_back(std::move(text));
    }
}

// Reads "(" flags "," check "," of checkArray and checkArrayKeys; false after an error.
bool readFlagsAndCheck(InterpreterW& interpreter, KyProgramStore& prg, const char16_t* context, uint32_t& flags,
                       int32_t& check)
{
    if (!prg.checkForLeftPar(context)) return false;
    flags = static_cast<uint32_t>(interpreter.getInteger(prg));
    if (prg.isError() || !InterpreterW::expectComma(prg, context)) return false;
    // Only the low 32 bits count, read as a signed number: 4294967310 selects check 14.
    check = static_cast<int32_t>(static_cast<uint32_t>(interpreter.getInteger(prg)));
    // The comma after the check number is consumed too, leaving the cursor at the next argument.
    return !prg.isError() && InterpreterW::expectComma(prg, context);
}

}  // namespace

bool InterpreterW::process_checkArray(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    const char16_t* const context = u" for checkArray()";
    result.reset();
    uint32_t flags = 0;
    int32_t check = 0;
    if (!readFlagsAndCheck(*this, prg, context, flags, check)) return false;
    VarStore value;
    getVar(value, prg, true);
    std::vector<StrStore> allowed;
    // Only check 14 takes further texts; with any other check the closing parenthesis must follow
    // the value.
    if (!prg.isError() && check == 14) readStringArguments(*this, prg, allowed);
    // prg.error is tested because the next statement dereferences it.
    if (prg.isError() || !prg.checkForRightPar(context) || !prg.error) return false;
    result.setValueInt(KyListChecks::checkArrayRP(globals, *prg.error, flags, check, value, allowed));
    // The check itself may have recorded an error, for a value that is no array, so the state is
    // asked again after the result is set.
    return !prg.isError();
}

bool InterpreterW::process_checkArrayKeys(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    const char16_t* const context = u" for checkArrayKeys()";
    result.reset();
    uint32_t flags = 0;
    int32_t check = 0;
    if (!readFlagsAndCheck(*this, prg, context, flags, check)) return false;
    // The bounds min (flag 0x2) and max (flag 0x4) are read and not used.
    for (const uint32_t bound : {0x2u, 0x4u}) {
        // The bounds stand before the value, min first. With check 1 and flags 0x6 two integers
        // are read, with 0x4 only one, and with any other check none.
        if (check != 1 || !(flags & bound)) continue;
        getInteger(prg);
        if (prg.isError() || !expectComma(prg, context)) return false;
    }
    VarStore value;
    getVar(value, prg, true);
    std::vector<StrStore> allowed;
    if (!prg.isError() && check == 1) readStringArguments(*this, prg, allowed);
    if (prg.isError() || !prg.checkForRightPar(context)) return false;
    result.setValueInt(KyListChecks::checkArrayKeysRP(check, value, allowed));
    // checkArrayKeysRP is given no error store, so no further error test follows it.
    return true;
}
