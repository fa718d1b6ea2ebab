// The attribute-value checks of lists behind the script built-ins checkArray and checkArrayKeys:
// repeated values, accepted and allowed values, autofill detail tokens, the values of a reversed
// ordered list and lists of numbers, after a script has split an attribute into an array.
//
// The tests look at an array's elements in index order (empty slots are skipped) and, unless a
// check says otherwise, only at elements that hold strings. Problems in the values give 0 and leave
// their details in the detail variables of the given variable store (the interpreter's globals):
// checkarray1duplist, checkarray9badlist, checkarray11details and checkarray14badlist (strings),
// checkarray1duplistnum, checkarray9badlistnum, checkarray14badlistnum and checkarray11narrowfield
// (integers). Lists of values are written as VarStore::getAsList writes them with flag 4:
// "a", "a" and "b", "a", "b", and "c".
//
// Allocation failures throw EOutOfMemoryError. One thread at a time per variable store.
#pragma once

#include <cstdint>
#include <vector>

#include "ErrorStore2.h"
#include "StrStore.h"
#include "SymbolValueStoreW.h"
#include "VarStore.h"

namespace KyListChecks {

// checkArray: check number check over value with its flags; allowed holds the further arguments
// (used by check 14). A value that is no array records KyErr::ScriptCheckArrayNotArray in errors
// and gives 0. Check 9 has no list of accepted values, so every string element is reported.
int checkArrayRP(SymbolValueStoreW& details, ErrorStore2& errors, uint32_t flags, int32_t check,
                 const VarStore& value, const std::vector<StrStore>& allowed);
// Check 11: the elements form a sequence of autofill detail tokens.
int checkArrayRPAux11(SymbolValueStoreW& details, const VarStore& value);
// Check 12: at most the keyword "reversed" and one integer from 1, each once.
int checkArrayRPAux12(const VarStore& value);
// Check 14: every string element is one of allowed (without regard to case).
int checkArrayRPAux14(SymbolValueStoreW& details, const VarStore& value, const std::vector<StrStore>& allowed);

// checkArrayKeys with check 1: 1 when value is an array and the key of every keyed element is one of
// allowed (without regard to case); every other check, and a value that is no array, gives 0.
int checkArrayKeysRP(int32_t check, const VarStore& value, const std::vector<StrStore>& allowed);

}  // namespace KyListChecks
