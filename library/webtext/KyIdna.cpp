/*
 * Turns domain names into their ASCII form through KyIdn. toASCII prepares the whole domain,
 * splits it at the dots, converts the labels that need it, checks lengths and joins the labels
 * again; each failure adds an error and returns before out is filled. convertToPunycode hands the
 * whole text to KyIdn in a single call and reports failure only by its result.
 */
#include "KyIdna.h"

#include <string>
#include <vector>

#include "ErrorStore2.h"
#include "KyIdn.h"
#include "KyWide.h"
#include "StrStore.h"

namespace KyUnicode {

namespace {

// The conversions write into a buffer of 1,024 characters, the NUL included.
constexpr size_t MaxResult = 1023;
constexpr size_t MaxLabel = 63;
constexpr size_t MaxDomain = 253;

bool hasNonAscii(const std::u16string& text)
{
    for (char16_t c : text)
        if (c >= 0x80) return true;
    return false;
}

}  // namespace

bool toASCII(StrStore& out, const char16_t* domain, bool useStd3AsciiRules, bool verifyDnsLength,
             uint32_t flags, ErrorStore2** errors)
{
    // domain must not point into out, which is reset before domain is read.
    out.reset();
    // Flag 1 lets code points through that IDNA 2003's Unicode 3.2 leaves unassigned (emoji
    // hosts); the URL parser asks for it.
    const bool allowUnassigned = flags & AllowUnassigned;
    std::u16string prepared;
    if (!domain || !KyIdn::nameprep(domain, prepared, useStd3AsciiRules, allowUnassigned) || prepared.size() > MaxResult) {
        ErrorStore2::add(errors, u"error in domain name");
        return false;
    }

    std::vector<std::u16string> labels;
    // Empty labels are kept: "a..b" gives "a", "" and "b", and a text without a dot gives one
    // label.
    for (size_t start = 0;;) {
        size_t dot = prepared.find(u'.', start);
        labels.push_back(prepared.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start));
        if (dot == std::u16string::npos) break;
        start = dot + 1;
    }

    for (std::u16string& label : labels) {
        // Plain ASCII labels pass through as nameprep left them; empty ones are left to the length
        // check.
        if (label.empty() || !hasNonAscii(label)) continue;
        std::u16string ascii;
        if (!KyIdn::labelToAscii(label, ascii, useStd3AsciiRules, allowUnassigned) || ascii.size() > MaxResult) {
            ErrorStore2::add(errors, u"punycode conversion of a label failed");
            return false;
        }
        label = std::move(ascii);
    }

    // Lengths are measured after the conversion because the limits apply to the ASCII form, which
    // can be longer than the label it came from.
    if (verifyDnsLength) {
        // For "ab.cde" this starts at 1 and ends at 1 + 2 + 3 = 6.
        size_t domainLength = labels.size() - 1;   // the dots between labels
        for (const std::u16string& label : labels) {
            if (label.empty()) {
                ErrorStore2::add(errors, u"domain contains a label of 0 length (perhaps an invalid '..' sequence)");
                return false;
            }
            if (label.size() > MaxLabel) {
                ErrorStore2::add(errors, u"domain contains a label greater than 63 characters");
                return false;
            }
            domainLength += label.size();
        }
        if (domainLength > MaxDomain) {
            ErrorStore2::add(errors, u"domain length (excluding root label and its dot) exceeds 253 characters");
            return false;
        }
    }

    std::u16string joined;
    for (size_t i = 0; i < labels.size(); ++i) {
        if (i) joined.push_back(u'.');
        joined += labels[i];
    }
    out.setStringAndStringLength(joined.c_str(), static_cast<long long>(joined.size()));
    return true;
}

bool convertToPunycode(StrStore& text, bool useStd3AsciiRules)
{
    // The result is built apart from text, so a failure leaves text as it was.
    std::u16string ascii;
    if (!KyIdn::domainToAscii(std::u16string_view(text.c_str(), text.length), ascii, useStd3AsciiRules) ||
        ascii.size() > MaxResult)
        return false;
    text.setStringAndStringLength(ascii.c_str(), static_cast<long long>(ascii.size()));
    return true;
}

}  // namespace KyUnicode
