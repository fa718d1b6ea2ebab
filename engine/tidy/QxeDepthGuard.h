// How deep libtidy will nest a document, found before libtidy sees it. libtidy parses, cleans,
// checks and prints a document with one level of C recursion per level of element nesting, so a
// document nested deep enough overflows any thread's stack. nestingBeyond() reads the markup once,
// the way libtidy's lexer splits it, and follows how deep libtidy's element tree can grow
// (implied end tags, inline elements libtidy reopens in later blocks, raw text of script and
// style, comments, CDATA ...). It counts at least as deep as libtidy nests (more for some badly
// nested markup); the engine refuses documents deeper than MaxNesting before libtidy sees them
// and works on the others on a stack sized for that depth (QxeTidyStack.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qxe {

// Deepest element nesting the engine hands to libtidy; far beyond any real document.
constexpr int32_t MaxNesting = 10000;

// Byte offset of the start tag at which the markup (UTF-8, as libtidy reads it) first nests more
// than `limit` elements deep, or npos when it never does. Linear in the length of the markup.
size_t nestingBeyond(std::string_view html, int32_t limit = MaxNesting);

}  // namespace qxe
