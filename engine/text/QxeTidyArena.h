// The memory of one libtidy document. libtidy allocates and frees a node, an attribute or a text
// for almost everything it reads (about 2,000 blocks for a 10 KB page), and the C library's
// allocator takes its locks for each once the process has threads: the arena hands out blocks
// from large chunks instead and gives everything back at once when it goes.
//
// - Blocks up to SmallLimit bytes are cut from 64 KB chunks, 16-byte aligned. A freed block is
//   kept for the next request of its size (or given back to the chunk when it was the last one
//   cut), so a document that frees as it goes (libtidy formats every message in 2 KB buffers it
//   frees at once) holds no more than the most it held at one time, rounded to sizes.
// - A larger block comes from the C library and goes back to it when freed.
// - reallocate() grows the last block cut in place and shrinks any in place.
// - Destroying the arena frees every block it still holds, whatever libtidy did not free (a
//   document given up halfway). Chunks go to a small cache shared by all arenas, so that the next
//   document starts on memory already mapped.
// - A large document's arena (made for a page of more than LargeFrom bytes) cuts its blocks the
//   same way from 1 MB chunks mapped from the system for it alone and unmapped when it goes, so
//   that what it held is the system's again at once, not kept in the C library's heap of the
//   thread that freed it (a 32 MB page's trees take several hundred MB). Blocks from the C
//   library one by one, each with a head to free it by, cost a 32 MB page a fifth more memory and
//   half again libtidy's time (its free lists merged at every large request, millions of frees).
//
// One arena serves one thread at a time; the chunk cache has its own lock. Out of memory: null
// from allocate() and reallocate() (the block given to reallocate() is then unchanged); nothing
// throws.
#pragma once

#include <cstddef>

namespace qxe {

class TidyArena {
public:
    // The largest block cut from a chunk; larger ones come from the C library.
    static constexpr size_t SmallLimit = 4096 - 8;
    // Documents of more bytes than this get a large document's arena.
    static constexpr size_t LargeFrom = size_t(1) << 20;

    explicit TidyArena(size_t documentBytes = 0) : largeDocument_(documentBytes > LargeFrom) {}
    ~TidyArena();
    TidyArena(const TidyArena&) = delete;
    TidyArena& operator=(const TidyArena&) = delete;

    void* allocate(size_t bytes);
    void* reallocate(void* block, size_t bytes);  // null block: allocate()
    void release(void* block);                    // null: nothing

    // Bytes this arena holds from the C library in chunks and large blocks.
    size_t heldBytes() const { return held_; }
    // The same for all arenas now alive (the cache not counted).
    static size_t heldByAll();

private:
    struct Chunk;
    struct Large;
    static constexpr size_t Classes = (SmallLimit + 8) / 16 + 1;  // by 16-byte units

    bool newChunk();
    void* allocateLarge(size_t bytes);

    Chunk* chunks_ = nullptr;  // owned, a list
    Large* large_ = nullptr;   // owned, a ring through its sentinel when non-null
    char* cursor_ = nullptr;   // where the next block's size word goes
    char* end_ = nullptr;      // of the current chunk
    void* free_[Classes] = {}; // freed blocks by size, a list through their first word
    size_t held_ = 0;
    bool largeDocument_ = false;  // mapped chunks of LargeChunkBytes
};

}  // namespace qxe
