// The common value syntaxes of the HTML standard: dates, times and durations, language tags,
// input values of each type, MIME types, navigable names, integers and URLs. Each fault answers why
// a value is not valid (empty: it is).
#pragma once

#include "QxeHtmlAttributes.h"
#include "QxeInputTypes.h"

#include <string>
#include <string_view>

namespace qxe {

// The date and time strings of the standard (the datetime of time and of ins and del).
bool validDateTime(std::string_view s, bool onlyDateOrGlobal);

// Why a value is no well-formed BCP 47 language tag (empty: it is, or it is empty). The primary
// language subtag has two or three letters (none of four to eight letters is registered), or the
// tag is private use ("x-...") or one of the irregular "i-..." tags.
std::string languageTagFault(std::string_view v);

// Why a value is not of the syntax an input takes for its value, min and max (empty: it is, or the
// syntax is none checked here: url and email values are the input rules', which tell one address
// from a list).
std::string inputValueFault(std::string_view v, InputValueSyntax syntax);

// Why a value is no valid MIME type ("text/html; charset=utf-8"), empty when it is one.
std::string mimeTypeFault(std::string_view v);

// Why a value is not a navigable's name (or, `keywords`, one of "_blank", "_self", "_parent",
// "_top"); empty when it is.
std::string navigableFault(std::string_view v, bool keywords);

// Why a value is no valid integer of the kind asked (empty: it is valid).
std::string integerFault(std::string_view v, Syntax syntax, long long maximum);

// Why a URL is not valid (empty: it is); the characters a URL may not hold as they are.
std::string urlFault(std::string_view raw, bool nonEmpty);

}  // namespace qxe
