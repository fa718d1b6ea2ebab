// BatchWizardJobClass: the job variables on given arrays, the interpreter's host side of the job and
// the hooks with their variables.
//
// Nothing here keeps a pointer into _JOB or to a hook variable past the lock it was found under: a
// user function may delete either (unDefine) or change its type at any call.
#include "BatchWizardJobClass.h"

#include "KyCharRef.h"
#include "KyErrorNumbers.h"
#include "SymbolValueStoreW.h"

namespace {

// The global variable name of the job's interpreter, made when absent. Caller holds jobVarsMutex.
VarStore& hookVar(InterpreterW& interpreter, const char16_t* name)
{
    return *interpreter.globals.getVar_WithCreate(name);
}

void setHookText(InterpreterW& interpreter, const char16_t* name, const StrStore& text)
{
    hookVar(interpreter, name).setValue(&text);
}

void setHookInt(InterpreterW& interpreter, const char16_t* name, long long value)
{
    hookVar(interpreter, name).setValueInt(value);
}

// A hook variable that a script unset counts as absent.
const VarStore* readHookVar(const InterpreterW& interpreter, const char16_t* name)
{
    return BatchWizardJobClass::definedValue(interpreter.globals.getVar(name));
}

// A hook variable's text form (numbers too); null when absent or of another type.
const StrStore* readHookText(const InterpreterW& interpreter, const char16_t* name)
{
    const VarStore* value = readHookVar(interpreter, name);
    return value ? value->getValueString2_Ptr() : nullptr;
}

// A yes-or-no hook variable read back: absent gives absentValue, else the truth rule.
bool hookTruth(const InterpreterW& interpreter, const char16_t* name, bool absentValue)
{
    const VarStore* value = readHookVar(interpreter, name);
    // Absent and unusable differ: a script that unsets the variable gets absentValue, but one that
    // stores an array in it gets false from isTrue().
    return value ? BatchWizardJobClass::isTrue(value) : absentValue;
}

}  // namespace

// ---- job variables on given arrays ----

const VarStore* BatchWizardJobClass::definedValue(const VarStore* value)
{
    // Folds absent and undefined into null, so that callers need one test for both.
    return value && value->getDataType() != VarStore::DATATYPE_UNDEFINED ? value : nullptr;
}

bool BatchWizardJobClass::isTrue(const VarStore* value)
{
    if (!value) return false;
    switch (value->getDataType()) {
    case VarStore::DATATYPE_STRING: return VarStore::readInt32(value->text) != 0;
    case VarStore::DATATYPE_INT64: return value->payload.i64 != 0;
    case VarStore::DATATYPE_DOUBLE: return VarStore::truncToInt64(value->payload.dbl) != 0;
    default: return false;
    }
}

// Takes no lock: the caller holds jobVarsMutex and copies the text before releasing it. A null
// array means the job's own one; a missing array, a value that is no array, a null key or an
// unknown key gives null.
StrStore* BatchWizardJobClass::getJobVar(VarStore* array, const char16_t* key, uint64_t keyLength) const
{
    if (!array) array = jobArray();
    if (!array || !array->isArray() || !key) return nullptr;
    const VarStore* value = array->getVarWithKey(key, static_cast<size_t>(keyLength));
    return value ? value->getValueString2_Ptr() : nullptr;
}

// Looks up like getJobVar() and needs the same lock. The result 0 can be a stored 0 as well as a
// missing or unusable value, so it cannot tell them apart; a double of 2.9 gives 2.
int64_t BatchWizardJobClass::getJobVarInt(VarStore* array, const char16_t* key, uint64_t keyLength) const
{
    if (!array) array = jobArray();
    if (!array || !array->isArray() || !key) return 0;
    const VarStore* value = array->getVarWithKey(key, static_cast<size_t>(keyLength));
    if (!value) return 0;
    switch (value->getDataType()) {
    case VarStore::DATATYPE_STRING: return VarStore::readInt32(value->text);
    case VarStore::DATATYPE_INT64: return value->payload.i64;
    case VarStore::DATATYPE_DOUBLE: return VarStore::truncToInt64(value->payload.dbl);
    default: return 0;
    }
}

StrStore* BatchWizardJobClass::setJobVar_WithKey(VarStore* array, const StrStore& value, const char16_t* key)
{
    // Unlike the getters, the setters create _JOB when it is absent.
    if (!array) array = interpreter.globals.getVar_WithCreate(u"_JOB");
    // setValue_WithKey makes array an array first; the copy is taken before anything changes.
    const StrStore copy(value);
    return array->setValue_WithKey(copy.c_str(), key, 0);
}

void BatchWizardJobClass::setJobVar_WithKey(VarStore* array, long long value, const char16_t* key)
{
    if (!array) array = interpreter.globals.getVar_WithCreate(u"_JOB");
    VarStore name;
    const StrStore text(key);
    name.setValue(&text);
    // When no element comes back the value is dropped without a message.
    if (VarStore* element = array->getVarAtIndex_WithCreate_WithKey(name, 0)) element->setValueInt(value);
}

// For callers that do not hold jobVarsMutex: the overload called here does not lock by itself.
int64_t BatchWizardJobClass::getJobVarInt(const char16_t* key)
{
    std::lock_guard lock(jobVarsMutex);
    return getJobVarInt(nullptr, key, 0);
}

// The copy is made while the lock is held, since the pointer from getJobVar() may be gone once a
// user function changes the variable. When false is returned, out is unchanged.
bool BatchWizardJobClass::getJobVarCopy(const char16_t* key, StrStore& out)
{
    std::lock_guard lock(jobVarsMutex);
    const StrStore* text = getJobVar(nullptr, key, 0);
    if (!text) return false;
    out = *text;
    return true;
}

// The stored text is needed only during the escaping, so the lock ends there and the append works
// on a local. An absent variable appends nothing.
void BatchWizardJobClass::getJobVar_Append_XML(const char16_t* key, StrStore& out)
{
    StrStore escaped;
    {
        std::lock_guard lock(jobVarsMutex);
        const StrStore* text = getJobVar(nullptr, key, 0);
        if (!text) return;
        KyStuff::replaceHTMLSpecialCharsEx(escaped, *text, nullptr, 0);
    }
    out << escaped;
}

// ---- the interpreter's host ----

int64_t BatchWizardJobClass::currentTargetResultsHandle() const
{
    // The value -1 stands for no current target, here and in currentTargetJobHandle().
    return currentTarget ? currentTarget->valresults : -1;
}

int64_t BatchWizardJobClass::currentTargetJobHandle() const
{
    return currentTarget ? currentTarget->jobhandle : -1;
}

// Writes out in both cases, so a text left from an earlier call does not pass for the current
// target's name.
void BatchWizardJobClass::currentTargetFullName(StrStore& out) const
{
    if (currentTarget)
        currentTarget->getFullTarget(out);
    else
        out.setString(u"");
}

void BatchWizardJobClass::currentTargetWithRedirect(StrStore& out) const
{
    if (currentTarget)
        out = currentTarget->getFullTarget_WithRedirect();
    else
        out.setString(u"");
}

// ---- the hooks ----

int64_t BatchWizardJobClass::hookStartIndex(HookSlot slot, const char16_t* name)
{
    int64_t& index = hookStartIndexes[slot];
    if (index == -2) index = userFunctionsOn ? interpreter.functionStartIndex(name) : -1;
    return index;
}

// Shows the pattern of the hooks with a result: set the variables, run the user function, read the
// variables back. One lock spans all three steps, because the variables are global to the
// interpreter and a hook on another thread could otherwise overwrite them in between. Without a
// function, or when the call gives false, the answer is the add passed in.
bool BatchWizardJobClass::hook_TargetCanAdd(const StrStore& text, bool add, bool nofollow)
{
    std::lock_guard lock(jobVarsMutex);
    const int64_t index = hookStartIndex(HookTargetCanAdd, u"onTargetCanAdd");
    if (index < 0) return add;
    setHookText(interpreter, u"otca_target", text);
    setHookInt(interpreter, u"otca_add", add ? 1 : 0);
    setHookInt(interpreter, u"otca_flags", nofollow ? 1 : 0);
    if (!processUserFunction_NoCS(u"onTargetCanAdd", index, nullptr, 0)) return add;
    // If the script unsets otca_add, the answer is true even when add came in as false.
    return hookTruth(interpreter, u"otca_add", true);
}

// The folder is changed only after a call that succeeded. Then the script's text replaces it, and
// a variable that is empty, unset or without a text form empties it.
void BatchWizardJobClass::hook_TargetExpandFolder(BatchWizTargetClass* target, StrStore& folder)
{
    std::lock_guard lock(jobVarsMutex);
    const int64_t index = hookStartIndex(HookTargetExpandFolder, u"onTargetExpandFolder");
    if (index < 0) return;
    setHookText(interpreter, u"otef_folder", folder);
    if (!processUserFunction_NoCS(u"onTargetExpandFolder", index, target, 0)) return;
    const StrStore* text = readHookText(interpreter, u"otef_folder");
    if (text && text->length > 0)
        folder = *text;
    else
        folder.setString(u"");
}

// A false result refuses the cookie; having no function, or a call that gives false, accepts it
// with data unchanged.
bool BatchWizardJobClass::hook_CookieSending(BatchWizTargetClass* target, const StrStore& url, StrStore* data,
                                             bool& hasData)
{
    hasData = data != nullptr;
    std::lock_guard lock(jobVarsMutex);
    const int64_t index = hookStartIndex(HookCookieSending, u"onCookieSending");
    if (index < 0) return true;
    setHookInt(interpreter, u"ocs_accept", 1);
    if (data) setHookText(interpreter, u"ocs_data", *data);
    setHookText(interpreter, u"ocs_url", url);
    if (!processUserFunction_NoCS(u"onCookieSending", index, target, 0)) return true;
    // On a refusal data is not touched, and hasData still says whether data was passed in.
    if (!hookTruth(interpreter, u"ocs_accept", true)) return false;
    const StrStore* text = readHookText(interpreter, u"ocs_data");
    // A script can withdraw the data by unsetting ocs_data: hasData becomes false while data keeps
    // its old text.
    hasData = text != nullptr;
    if (text && data) *data = *text;
    return true;
}

// Here data and url are both input and output: a script may rewrite either of them, but changes
// arrive only when it leaves ocr_accept true.
bool BatchWizardJobClass::hook_CookieReceived(BatchWizTargetClass* target, StrStore& data, StrStore& url)
{
    std::lock_guard lock(jobVarsMutex);
    const int64_t index = hookStartIndex(HookCookieReceived, u"onCookieReceived");
    if (index < 0) return true;
    setHookInt(interpreter, u"ocr_accept", 1);
    setHookText(interpreter, u"ocr_data", data);
    setHookText(interpreter, u"ocr_url", url);
    if (!processUserFunction_NoCS(u"onCookieReceived", index, target, 0)) return true;
    if (!hookTruth(interpreter, u"ocr_accept", true)) return false;
    // Each text is taken over on its own, so unsetting one variable keeps the caller's text for
    // it; an empty text does replace it.
    if (const StrStore* text = readHookText(interpreter, u"ocr_data")) data = *text;
    if (const StrStore* text = readHookText(interpreter, u"ocr_url")) url = *text;
    return true;
}

bool BatchWizardJobClass::hook_LinkCanLinkCheck(const StrStore& link, bool check, BatchLinkRecord* record)
{
    std::lock_guard lock(jobVarsMutex);
    const int64_t index = hookStartIndex(HookLinkCanLinkCheck, u"onLinkCanLinkCheck");
    if (index < 0) return check;
    // Cleared before the call, or settings left for an earlier link would go along with this one.
    if (VarStore* settings = interpreter.globals.getVar(u"olclc")) settings->reset();
    setHookText(interpreter, u"olclc_link", link);
    setHookInt(interpreter, u"olclc_check", check ? 1 : 0);
    if (!processUserFunction_NoCS(u"onLinkCanLinkCheck", index, nullptr, 0)) return check;
    // From here the script's answer replaces the check passed in, in both directions: a link that
    // came with false can be turned on.
    check = hookTruth(interpreter, u"olclc_check", true);
    // The per-link settings the hook may leave in olclc go with the link to the checker.
    if (check && record) {
        VarStore* settings = interpreter.globals.getVar(u"olclc");
        // Anything but an array is passed on as null. A refused link does not get here, and its
        // record is left alone.
        record->setVars_LinkCheck_Move(settings && settings->isArray() ? settings : nullptr);
    }
    return check;
}

void BatchWizardJobClass::hook_TargetProcessed(BatchWizTargetClass* target)
{
    std::lock_guard lock(jobVarsMutex);
    const int64_t index = hookStartIndex(HookTargetProcessed, u"onTargetProcessed");
    // Nothing is read back: this hook only tells the script that the target is done.
    if (index >= 0) processUserFunction_NoCS(u"onTargetProcessed", index, target, 0);
}

void BatchWizardJobClass::hook_ReportPrepare(BatchWizTargetClass* target, const StrStore& fullName, StrStore& html)
{
    // Emptied before the lookup, so that the early returns below give an empty text too. For this
    // reason fullName must not be the same object as html.
    html.setString(u"");
    std::lock_guard lock(jobVarsMutex);
    const int64_t index = hookStartIndex(HookReportPrepare, u"onReportPrepare");
    if (index < 0) return;
    setHookText(interpreter, u"orp_target", fullName);
    // Reset for each target, as the variable is global and would otherwise still hold the HTML of
    // an earlier report.
    setHookText(interpreter, u"orp_html", StrStore(u""));
    if (!processUserFunction_NoCS(u"onReportPrepare", index, target, 0)) return;
    if (const StrStore* text = readHookText(interpreter, u"orp_html")) html = *text;
}

bool BatchWizardJobClass::hook_LinkReportAdding(BatchWizTargetClass* target, const StrStore& link,
                                                const StrStore* comment, const StrStore* linkType,
                                                const StrStore* status)
{
    std::lock_guard lock(jobVarsMutex);
    const int64_t index = hookStartIndex(HookLinkReportAdding, u"onLinkReportAdding");
    if (index < 0) return true;
    // Preset to 1, so a script that does not touch olra_add lets the link into the report; it has
    // to set 0 to leave the link out.
    setHookInt(interpreter, u"olra_add", 1);
    if (comment) setHookText(interpreter, u"olra_comment", *comment);
    setHookText(interpreter, u"olra_link", link);
    if (linkType) setHookText(interpreter, u"olra_linktype", *linkType);
    if (status) setHookText(interpreter, u"olra_statusstring", *status);
    if (!processUserFunction_NoCS(u"onLinkReportAdding", index, target, 0)) return true;
    return hookTruth(interpreter, u"olra_add", true);
}

bool BatchWizardJobClass::hook_BeforeReportOpen(bool open)
{
    std::lock_guard lock(jobVarsMutex);
    // Looked up at each call rather than through hookStartIndex(), so this hook follows the
    // present state of userFunctionsOn.
    const int64_t index = userFunctionsOn ? interpreter.functionStartIndex(u"onBeforeReportOpen") : -1;
    if (index < 0) return open;
    setHookInt(interpreter, u"obro_open", open ? 1 : 0);
    if (!processUserFunction_NoCS(u"onBeforeReportOpen", index, nullptr, UserFunctionAnnounce)) return open;
    // The open passed in counts only when no function ran: a script that unsets obro_open gives
    // true, even if open was false.
    return hookTruth(interpreter, u"obro_open", true);
}
