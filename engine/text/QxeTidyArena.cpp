// The memory of one libtidy document: blocks cut from chunks, freed all at once.
#include "QxeTidyArena.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/mman.h>

namespace qxe {

namespace {

constexpr size_t ChunkBytes = size_t(64) << 10;
constexpr size_t LargeChunkBytes = size_t(1) << 20;
// Chunks kept for the next documents: more than an ordinary page's document needs (a 50 KB page
// holds about 300 KB at its most).
constexpr size_t CachedChunks = 8;
// A block's size word, just before the block: its size in bytes with the word (a multiple of 16),
// or LargeMark for a block from the C library.
constexpr size_t LargeMark = 1;
constexpr size_t SizeWord = sizeof(size_t);

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees chunks go back to the C library: a use after the document's release is caught.
constexpr bool CacheChunks = false;
#else
constexpr bool CacheChunks = true;
#endif

std::atomic<size_t> heldByAllArenas{0};

size_t& wordOf(void* block)
{
    return *reinterpret_cast<size_t*>(static_cast<char*>(block) - SizeWord);
}

// A request's size with its size word, rounded up to keep blocks 16-byte aligned.
size_t unitOf(size_t bytes)
{
    return (bytes + SizeWord + 15) & ~size_t(15);
}

}  // namespace

struct TidyArena::Chunk {
    Chunk* next;
    size_t unused;  // the first size word; blocks start 16 bytes in
};

struct TidyArena::Large {
    Large* prev;
    Large* next;
    size_t bytes;  // with this head
    size_t word;   // LargeMark
};

namespace {

// The large blocks hang in a list with a head, linked both ways, so that one is unlinked at once
// when freed and all go with the arena.
template <class Block>
void linkFirst(Block*& head, Block* b)
{
    b->prev = nullptr;
    b->next = head;
    if (head)
        head->prev = b;
    head = b;
}

template <class Block>
void unlink(Block*& head, Block* b)
{
    (b->prev ? b->prev->next : head) = b->next;
    if (b->next)
        b->next->prev = b->prev;
}

// A block the C library moved: its neighbours (read before the move) point at it again.
template <class Block>
void relink(Block*& head, Block* prev, Block* next, Block* moved)
{
    (prev ? prev->next : head) = moved;
    if (next)
        next->prev = moved;
}

struct ChunkCache {
    std::mutex lock;
    void* chunks[CachedChunks] = {};
    size_t count = 0;
};

ChunkCache& chunkCache()
{
    static ChunkCache* cache = new ChunkCache;  // never destroyed: arenas may outlive static destruction
    return *cache;
}

void* takeChunk()
{
    if (CacheChunks) {
        ChunkCache& cache = chunkCache();
        std::lock_guard<std::mutex> hold(cache.lock);
        if (cache.count > 0)
            return cache.chunks[--cache.count];
    }
    return std::malloc(ChunkBytes);
}

void giveChunk(void* chunk)
{
    if (CacheChunks) {
        ChunkCache& cache = chunkCache();
        std::lock_guard<std::mutex> hold(cache.lock);
        if (cache.count < CachedChunks) {
            cache.chunks[cache.count++] = chunk;
            return;
        }
    }
    std::free(chunk);
}

}  // namespace

TidyArena::~TidyArena()
{
    while (large_) {
        Large* next = large_->next;
        std::free(large_);
        large_ = next;
    }
    while (chunks_) {
        Chunk* next = chunks_->next;
        if (largeDocument_)
            ::munmap(chunks_, LargeChunkBytes);
        else
            giveChunk(chunks_);
        chunks_ = next;
    }
    heldByAllArenas.fetch_sub(held_, std::memory_order_relaxed);
}

size_t TidyArena::heldByAll()
{
    return heldByAllArenas.load(std::memory_order_relaxed);
}

bool TidyArena::newChunk()
{
    const size_t bytes = largeDocument_ ? LargeChunkBytes : ChunkBytes;
    void* memory = nullptr;
    if (largeDocument_) {
        memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            memory = nullptr;
    } else {
        memory = takeChunk();
    }
    if (!memory)
        return false;
    auto* chunk = static_cast<Chunk*>(memory);
    chunk->next = chunks_;
    chunks_ = chunk;
    cursor_ = static_cast<char*>(memory) + sizeof(Chunk) - SizeWord;
    end_ = static_cast<char*>(memory) + bytes;
    held_ += bytes;
    heldByAllArenas.fetch_add(bytes, std::memory_order_relaxed);
    return true;
}

void* TidyArena::allocateLarge(size_t bytes)
{
    if (bytes > SIZE_MAX - sizeof(Large))
        return nullptr;
    auto* b = static_cast<Large*>(std::malloc(sizeof(Large) + bytes));
    if (!b)
        return nullptr;
    linkFirst(large_, b);
    b->bytes = sizeof(Large) + bytes;
    b->word = LargeMark;
    held_ += b->bytes;
    heldByAllArenas.fetch_add(b->bytes, std::memory_order_relaxed);
    return b + 1;
}

void* TidyArena::allocate(size_t bytes)
{
    if (bytes > SmallLimit)
        return allocateLarge(bytes);
    const size_t unit = unitOf(bytes);
    void*& freed = free_[unit / 16];
    if (freed) {
        void* block = freed;
        freed = *static_cast<void**>(block);
        return block;
    }
    if (size_t(end_ - cursor_) < unit && !newChunk())
        return nullptr;
    char* block = cursor_ + SizeWord;
    wordOf(block) = unit;
    cursor_ += unit;
    return block;
}

void TidyArena::release(void* block)
{
    if (!block)
        return;
    const size_t word = wordOf(block);
    if (word == LargeMark) {
        Large* b = static_cast<Large*>(block) - 1;
        unlink(large_, b);
        held_ -= b->bytes;
        heldByAllArenas.fetch_sub(b->bytes, std::memory_order_relaxed);
        std::free(b);
        return;
    }
    char* end = static_cast<char*>(block) + word - SizeWord;
    if (end == cursor_) {
        cursor_ -= word;  // the last block cut: back to the chunk
        return;
    }
    *static_cast<void**>(block) = free_[word / 16];
    free_[word / 16] = block;
}

void* TidyArena::reallocate(void* block, size_t bytes)
{
    if (!block)
        return allocate(bytes);
    const size_t word = wordOf(block);
    if (word == LargeMark) {
        if (bytes > SIZE_MAX - sizeof(Large))
            return nullptr;
        Large* b = static_cast<Large*>(block) - 1;
        Large* prev = b->prev;
        Large* next = b->next;
        const size_t before = b->bytes;
        auto* moved = static_cast<Large*>(std::realloc(b, sizeof(Large) + bytes));
        if (!moved)
            return nullptr;  // still linked where it was
        relink(large_, prev, next, moved);
        moved->bytes = sizeof(Large) + bytes;
        held_ = held_ - before + moved->bytes;
        heldByAllArenas.fetch_add(moved->bytes - before, std::memory_order_relaxed);  // wraps when smaller
        return moved + 1;
    }
    const bool last = static_cast<char*>(block) + word - SizeWord == cursor_;
    if (bytes <= SmallLimit) {
        const size_t unit = unitOf(bytes);
        if (unit <= word) {
            if (last) {
                cursor_ -= word - unit;
                wordOf(block) = unit;
            }
            return block;
        }
        if (last && size_t(end_ - cursor_) >= unit - word) {
            cursor_ += unit - word;
            wordOf(block) = unit;
            return block;
        }
    }
    void* moved = allocate(bytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, std::min(word - SizeWord, bytes));
    release(block);
    return moved;
}

}  // namespace qxe
