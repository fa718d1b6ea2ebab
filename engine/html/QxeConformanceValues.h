// Attribute values of the HTML standard whose syntax is more than a number, a date or a keyword:
// image candidate lists (srcset), source size lists (sizes), autofill detail tokens
// (autocomplete) and link types (rel). Each answers why a value is not valid (empty: it is).
#pragma once

#include "QxeText.h"

#include <string>
#include <string_view>

namespace qxe {

// A valid floating-point number: "-1", "0.5", "1e3" (no "+", no "." at either end).
bool validFloatingPoint(std::string_view s);

// Why a link's sizes are not "any" or WIDTHxHEIGHT tokens, each once (empty: they are).
std::string iconSizesFault(std::string_view v);

// Why an input's accept is not a comma-separated list of file types (empty: it is).
std::string acceptFault(std::string_view v);


// `srcset` of img or source; `sizes`: whether the element has a sizes attribute. `widths` tells
// whether any candidate has a width descriptor.
std::string srcsetFault(std::string_view value, bool sizes, bool& widths);
// `sizes` of img or source; `lazy`: the img loads lazily ("auto" allowed first).
std::string sizesFault(std::string_view value, bool lazy);
// `autocomplete` of form, input (`inputType` lower case, empty for text), select or textarea.
// contextOnly: the fault is a purpose named where it may not stand (the field still names one).
std::string autocompleteFault(std::string_view value, std::string_view element, std::string_view inputType,
                              bool* contextOnly = nullptr);
// `rel` of link, a, area or form.
std::string relFault(std::string_view value, std::string_view element);

}  // namespace qxe
