// The program object's settings of the commands on the text under the caret.
#include "KyCaretSettings.h"

#include "prgclass.h"
#include "prgconfigclass.h"

namespace KyCaretSettings {

std::u16string colorPageTemplate()
{
    if (!prg || !prg->configRecord) return {};
    const StrStore& text = prg->configRecord->openColorURL;
    return std::u16string(text.c_str(), text.length);
}

bool toggleLineHighlighting()
{
    if (!prg || !prg->configRecord) return false;
    prg->configRecord->flags40 ^= prgconfigclass::Flags40LineHighlighting;
    return (prg->configRecord->flags40 & prgconfigclass::Flags40LineHighlighting) != 0;
}

}  // namespace KyCaretSettings
