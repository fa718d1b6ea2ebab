// Tables of short texts that the loader need not touch: at compile time the texts of a table are
// packed into one array of code units, each ended by a null, and its rows hold offsets into that
// array instead of pointers. A table of pointers in a position-independent program is rewritten
// by the loader at every start, each of its pages copied on the way; an offset table stays in the
// program's read-only pages until something reads it.
//
// Use (all in one source file, at namespace scope):
//   consteval std::array<KyTextPool::Texts<2>, Rows> texts() { return {{ {u"a", u"b"}, ... }}; }
//   constexpr auto packed = KyTextPool::pack<KyTextPool::poolSize(texts())>(texts());
//   constexpr auto pool = packed.text;    // the only part kept in the program
// A null text gets the offset None; KyTextPool::at turns an offset back into a text (null for None).
// Nothing here runs at run time but at().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace KyTextPool {

inline constexpr uint32_t None = UINT32_MAX;

// The texts of one row as written in the source.
template <size_t Columns>
using Texts = std::array<const char16_t*, Columns>;

consteval size_t length(const char16_t* text)
{
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Code units the texts take in the pool, nulls included.
template <size_t Columns, size_t Rows>
consteval size_t poolSize(const std::array<Texts<Columns>, Rows>& rows)
{
    size_t size = 0;
    for (const Texts<Columns>& row : rows)
        for (const char16_t* text : row)
            if (text) size += length(text) + 1;
    return size;
}

template <size_t Size, size_t Columns, size_t Rows>
struct Packed {
    std::array<char16_t, Size> text{};
    std::array<std::array<uint32_t, Columns>, Rows> offsets{};
};

template <size_t Size, size_t Columns, size_t Rows>
consteval Packed<Size, Columns, Rows> pack(const std::array<Texts<Columns>, Rows>& rows)
{
    static_assert(Size < None, "the pool is too large for 32-bit offsets");
    Packed<Size, Columns, Rows> packed;
    size_t next = 0;
    for (size_t r = 0; r < Rows; ++r) {
        for (size_t c = 0; c < Columns; ++c) {
            const char16_t* text = rows[r][c];
            if (!text) {
                packed.offsets[r][c] = None;
                continue;
            }
            packed.offsets[r][c] = static_cast<uint32_t>(next);
            for (size_t i = 0; text[i]; ++i) packed.text[next++] = text[i];
            packed.text[next++] = 0;
        }
    }
    return packed;
}

inline const char16_t* at(const char16_t* pool, uint32_t offset)
{
    return offset == None ? nullptr : pool + offset;
}

}  // namespace KyTextPool
