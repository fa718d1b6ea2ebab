// BatchWizardJobClass: the display form of a message text in the reports.
#include "BatchWizardJobClass.h"

#include "KyURL.h"
#include "UniCodeRangeClass.h"

StrStore& BatchWizardJobClass::getMessageText_HTML(StrStore& out, const KyStuff::StringBase& text, int32_t msgId,
                                                   uint32_t flags)
{
    if (static_cast<const KyStuff::StringBase*>(&out) != &text) out = text;
    // Addresses are found in the plain text: escaping first would let "&quot;" run into them.
    KyURL::linkLinksEx(out, KyURL::LinksNewWindow | KyURL::LinksPlainText);
    if (flags & MessageTextAppendId) {
        if (msgId < 0)
            out << u" [MSGID:NONE]";
        else
            out << u" [MSGID:" << StrStore(static_cast<int>(msgId)) << u"]";
    }
    KyUnicode::convertToValidUTF16(out, nullptr);
    return out;
}

StrStore& BatchWizardJobClass::getMessageText_HTML(StrStore& out, const char16_t* text, int32_t msgId, uint32_t flags)
{
    const StrStore copy(text ? text : u"");
    return getMessageText_HTML(out, copy, msgId, flags);
}
