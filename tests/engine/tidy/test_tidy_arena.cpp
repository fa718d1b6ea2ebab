// The memory of a libtidy document (the arena, linked in directly): blocks keep their contents
// when they grow and shrink, large blocks come and go with the C library, memory freed as a
// document goes is used again, and everything goes back when the document is released or given
// up halfway.
#include "NestingTestSupport.h"
#include "QxeTidyArena.h"
#include "QxeTidyStack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using nestingtest::Head;
using nestingtest::onSmallStack;
using nestingtest::repeated;
using nestingtest::tidyThroughGuard;
using nestingtest::Tail;

namespace {

constexpr size_t Small = qxe::TidyArena::SmallLimit;

bool aligned(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

void fill(void* p, size_t bytes, unsigned char seed)
{
    auto* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < bytes; ++i)
        b[i] = static_cast<unsigned char>(seed + i * 7);
}

bool holds(const void* p, size_t bytes, unsigned char seed)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < bytes; ++i)
        if (b[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}

}  // namespace

// Each case: a block of `from` bytes (cut last, or with another block cut after it), reallocated
// to `to` bytes; the bytes both sizes share stay, and where the block stays is as stated.
TEST(TidyArena, ReallocatedBlocksKeepTheirContents)
{
    enum Where { Stays, Moves, Either };  // Either: the C library's realloc decides
    struct Case {
        const char* name;
        size_t from, to;
        bool last;  // nothing cut after the block
        Where where;
    };
    const Case cases[] = {
        {"the last block grows in place", 40, 1000, true, Stays},
        {"a block with one after it moves to grow", 40, 1000, false, Moves},
        {"a block shrinks in place", 1000, 10, false, Stays},
        {"the last block shrinks in place", 1000, 10, true, Stays},
        {"growing within its 16 bytes", 20, 24, false, Stays},
        {"from small to large", 1000, Small + 1, true, Moves},
        {"a large block grows", Small + 100, 3 << 20, true, Either},
        {"from large to small keeps the first bytes", 1 << 20, 100, true, Either},
        {"to zero bytes", 64, 0, false, Stays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qxe::TidyArena arena;
        void* p = arena.allocate(c.from);
        ASSERT_NE(p, nullptr);
        fill(p, c.from, 3);
        void* after = c.last ? nullptr : arena.allocate(16);
        void* q = arena.reallocate(p, c.to);
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(aligned(q));
        if (c.where == Stays) {
            EXPECT_EQ(q, p);
        } else if (c.where == Moves) {
            EXPECT_NE(q, p);
        }
        EXPECT_TRUE(holds(q, std::min(c.from, c.to), 3));
        fill(q, c.to, 5);  // the whole new size is the caller's
        if (after) {
            fill(after, 16, 9);
            EXPECT_TRUE(holds(q, c.to, 5)) << "the block after it is not overwritten";
        }
        arena.release(q);
        arena.release(after);
    }
}

// In a small document's arena and in a large one's (whose chunks are bigger and mapped), blocks of
// every size, over several chunks, are aligned and hold what was put in them.
TEST(TidyArena, BlocksAreAlignedAndDistinct)
{
    for (const size_t documentBytes : {size_t(0), qxe::TidyArena::LargeFrom + 1}) {
        SCOPED_TRACE(documentBytes);
        const size_t before = qxe::TidyArena::heldByAll();
        {
            qxe::TidyArena arena(documentBytes);
            std::vector<std::pair<void*, size_t>> blocks;
            for (size_t bytes : {size_t(0), size_t(1), size_t(8), size_t(9), size_t(100), Small, Small + 1, size_t(200000)})
                for (int k = 0; k < (bytes == Small ? 600 : 20); ++k) {
                    void* p = arena.allocate(bytes);
                    ASSERT_NE(p, nullptr);
                    EXPECT_TRUE(aligned(p));
                    fill(p, bytes, static_cast<unsigned char>(blocks.size()));
                    blocks.emplace_back(p, bytes);
                }
            for (size_t i = 0; i < blocks.size(); ++i)
                EXPECT_TRUE(holds(blocks[i].first, blocks[i].second, static_cast<unsigned char>(i))) << "block " << i;
            EXPECT_GT(arena.heldBytes(), 600 * Small);
        }
        EXPECT_EQ(qxe::TidyArena::heldByAll(), before);
    }
}

TEST(TidyArena, LargeBlocksComeFromTheLibraryAndGoBackWhenFreed)
{
    qxe::TidyArena arena;
    void* small = arena.allocate(100);
    const size_t chunks = arena.heldBytes();
    void* large = arena.allocate(8 << 20);
    ASSERT_NE(large, nullptr);
    std::memset(large, 0xAB, 8 << 20);
    EXPECT_GE(arena.heldBytes(), chunks + (8 << 20));
    arena.release(large);
    EXPECT_EQ(arena.heldBytes(), chunks);
    arena.release(small);
}

TEST(TidyArena, FreedMemoryIsUsedAgain)
{
    qxe::TidyArena arena;
    // A block freed while others come after it goes to the next request of its size...
    void* a = arena.allocate(112);
    void* b = arena.allocate(112);
    arena.release(a);
    EXPECT_EQ(arena.allocate(110), a);
    // ... and the last block cut goes back to the chunk, whatever size comes next.
    arena.release(b);
    EXPECT_EQ(arena.allocate(40), b);

    // libtidy formats each message in 2 KB buffers it frees at once, between nodes it keeps: a
    // document with a million messages holds its nodes, not its messages' buffers.
    const size_t before = arena.heldBytes();
    for (int i = 0; i < 1000000; ++i) {
        void* text = arena.allocate(2048);
        void* node = i % 100 == 0 ? arena.allocate(112) : nullptr;
        arena.release(text);
        (void)node;
    }
    EXPECT_LE(arena.heldBytes(), before + 10000 * 128 + 2 * 65536);
}

TEST(TidyArena, EverythingGoesBackWithTheArena)
{
    const size_t before = qxe::TidyArena::heldByAll();
    {
        qxe::TidyArena arena;
        for (int i = 0; i < 10000; ++i)
            arena.allocate(static_cast<size_t>(i % 300));
        arena.allocate(5 << 20);
        arena.reallocate(arena.allocate(Small + 10), 1 << 20);
        EXPECT_GT(qxe::TidyArena::heldByAll(), before + (6 << 20));
    }
    EXPECT_EQ(qxe::TidyArena::heldByAll(), before);
}

// Released, refused or given up halfway, a document leaves nothing behind.
TEST(TidyArena, ADocumentLeavesNothingBehind)
{
    tidySetLanguage("en");
    const size_t before = qxe::TidyArena::heldByAll();
    struct Case {
        const char* name;
        std::string html;
        bool finished;
    };
    const Case cases[] = {
        {"a page", Head + repeated("<p>Some <b>text</b> <a href=x>link</a></p>\n", 2000) + Tail, true},
        {"markup libtidy cannot make sense of", repeated("<</x=\"<!--<![CDATA[<?", 5000) + "\xFF\xFE", true},
        {"a document nested deeper than the stack takes",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><body>" + repeated("<div>x", 100000) + Tail,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool finished = !c.finished;
        size_t held = 0;
        ASSERT_TRUE(onSmallStack(1 << 20, [&] { finished = tidyThroughGuard(c.html, nullptr, &held); }));
        EXPECT_EQ(finished, c.finished);
        EXPECT_GT(held, 0u);
        EXPECT_EQ(qxe::TidyArena::heldByAll(), before);
    }
}

// A large document and one given up halfway, each in a large document's arena, leave nothing
// behind: all their chunks and large blocks go with the guard.
TEST(TidyArena, ALargeDocumentGivesEverythingBack)
{
    const size_t before = qxe::TidyArena::heldByAll();
    tidySetLanguage("en");
    const std::string deep = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><body>" +
                             repeated("<div>x", 200000) + Tail;
    const std::string page = Head + repeated("<p>Some <b>text</b> <a href=x>link</a></p>\n", 30000) + Tail;
    for (const auto& [document, finishes] : {std::pair{&page, true}, std::pair{&deep, false}}) {
        bool finished = !finishes;
        size_t held = 0;
        // A lambda takes no structured binding in every compiler (clang 14): a variable of its own.
        const std::string* html = document;
        ASSERT_GT(html->size(), qxe::TidyArena::LargeFrom);
        ASSERT_TRUE(onSmallStack(1 << 20, [&] { finished = tidyThroughGuard(*html, nullptr, &held, html->size()); }));
        EXPECT_EQ(finished, finishes);
        EXPECT_GT(held, 0u);
        EXPECT_EQ(qxe::TidyArena::heldByAll(), before);
    }
}
