#include "KyEntityTable.h"

#include <cstdlib>

#include "KyWide.h"
#include "StrStore.h"

namespace KyUnicode {

constinit const HTMLEntityClass htmlentityarray[HtmlEntityCount + 1] = {
#include "KyEntityTable.inc"
    {nullptr, nullptr},
};

}  // namespace KyUnicode

int HTMLEntityClass::namesearch(const void* a, const void* b)
{
    return KyWide::cmp(static_cast<const HTMLEntityClass*>(a)->name,
                       static_cast<const HTMLEntityClass*>(b)->name);
}

const char16_t* HTMLEntityClass::getHTMLEntityChars(const char16_t* name)
{
    if (!name) return nullptr;
    HTMLEntityClass key{name, nullptr};
    auto* row = static_cast<const HTMLEntityClass*>(std::bsearch(
        &key, KyUnicode::htmlentityarray, KyUnicode::HtmlEntityCount, sizeof(HTMLEntityClass),
        &HTMLEntityClass::namesearch));
    return row ? row->chars : nullptr;
}

const char16_t* HTMLEntityClass::getHTMLEntityName(const char16_t* chars)
{
    if (!chars) return nullptr;
    for (const HTMLEntityClass* row = KyUnicode::htmlentityarray; row->name; ++row)
        if (KyWide::cmp(row->chars, chars) == 0) return row->name;
    return nullptr;
}

long long HTMLEntityClass::getHTMLEntityNames(StrStore& out, const char16_t* chars)
{
    out.reset();
    if (!chars) return 0;
    long long count = 0;
    StrStore item;
    for (const HTMLEntityClass* row = KyUnicode::htmlentityarray; row->name; ++row) {
        if (KyWide::cmp(row->chars, chars) != 0) continue;
        item.reset();
        item << u"\"&" << row->name << u";\"";
        out.append_WithComma(item);
        ++count;
    }
    return count;
}
