/*
 * Answers lookups between HTML entity names and their characters from a table built wholly at
 * compile time. The generated rows are packed into one pool of texts, and each public row keeps
 * two offsets that name() and chars() turn back into pointers. Lookup by name is a binary search;
 * lookup by characters scans until the row whose name is null.
 */
#include "KyEntityTable.h"

#include <algorithm>

#include "KyTextPool.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

consteval std::array<KyTextPool::Texts<2>, KyUnicode::HtmlEntityCount + 1> entityTexts()
{
    return {{
#include "KyEntityTable.inc"
        {nullptr, nullptr},
    }};
}

constexpr auto packed = KyTextPool::pack<KyTextPool::poolSize(entityTexts())>(entityTexts());
// Only this copy of the texts is read at run time; the offsets go into htmlentityarray below.
constexpr auto pool = packed.text;

}  // namespace

namespace KyUnicode {

constinit const std::array<HTMLEntityClass, HtmlEntityCount + 1> htmlentityarray = [] {
    std::array<HTMLEntityClass, HtmlEntityCount + 1> rows{};
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = {packed.offsets[i][0], packed.offsets[i][1]};
    return rows;
}();

}  // namespace KyUnicode

const char16_t* HTMLEntityClass::name() const
{
    return KyTextPool::at(pool.data(), nameAt);
}

const char16_t* HTMLEntityClass::chars() const
{
    return KyTextPool::at(pool.data(), charsAt);
}

const char16_t* HTMLEntityClass::getHTMLEntityChars(const char16_t* name)
{
    if (!name) return nullptr;
    const auto first = KyUnicode::htmlentityarray.begin();
    // The terminating row stays outside the range, since its null name must not reach the
    // comparison.
    const auto last = first + KyUnicode::HtmlEntityCount;
    const auto row = std::lower_bound(first, last, name, [](const HTMLEntityClass& r, const char16_t* key) {
        return KyWide::cmp(r.name(), key) < 0;
    });
    return row != last && KyWide::cmp(row->name(), name) == 0 ? row->chars() : nullptr;
}

const char16_t* HTMLEntityClass::getHTMLEntityName(const char16_t* chars)
{
    if (!chars) return nullptr;
    // The table is sorted by name, not by characters, so this has to scan. For "&" it meets "AMP"
    // before "amp", capitals sorting first.
    for (const HTMLEntityClass* row = KyUnicode::htmlentityarray.data(); row->name(); ++row)
        if (KyWide::cmp(row->chars(), chars) == 0) return row->name();
    return nullptr;
}

long long HTMLEntityClass::getHTMLEntityNames(StrStore& out, const char16_t* chars)
{
    // chars must not point into out, which is reset before the rows are compared.
    out.reset();
    if (!chars) return 0;
    long long count = 0;
    StrStore item;
    for (const HTMLEntityClass* row = KyUnicode::htmlentityarray.data(); row->name(); ++row) {
        if (KyWide::cmp(row->chars(), chars) != 0) continue;
        item.reset();
        item << u"\"&" << row->name() << u";\"";
        out.append_WithComma(item);
        ++count;
    }
    return count;
}
