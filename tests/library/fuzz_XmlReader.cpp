// libFuzzer target for the XML reader: the input is taken as file bytes (code page detected as
// for a file on disk) and read with each combination of reader flags. Built by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FileStore.h"
#include "KyNodeClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loader wants two zero bytes behind the data.
    std::vector<char> bytes(size + 2, 0);
    if (size) std::memcpy(bytes.data(), data, size);

    FileStore source;
    if (source.loadWholeFile(bytes.data(), bytes.size(), -1, 0x4) != FileStore::LoadSucceeded) return 0;
    source.parseWholeFile();

    for (unsigned int flags : {1u, 1u | 4u, 1u | 2u, 1u | 2u | 4u}) {
        FileStore store(source);
        KyNodeClass root;
        const int result = root.loadNodeTree(store, flags);
        if (result > 2 || result < -10) __builtin_trap();

        // Walk what was read the way its users do: copy, compare, read every value and text.
        KyNodeClass copy;
        copy = root;
        if (!(copy == root)) __builtin_trap();
        std::vector<const KyNodeClass*> pending{&root};
        StrStore text;
        while (!pending.empty()) {
            const KyNodeClass* node = pending.back();
            pending.pop_back();
            node->getNodeText_NoLoc(text);
            if (node->isElement && node->payload.tag->attributes) {
                const auto* attributes = node->payload.tag->attributes;
                for (size_t i = 0; i < attributes->inarray; ++i)
                    if (const KyNodeAttributeStore2* a = attributes->at(i)) a->getPlainValue();
            }
            if (node->children)
                for (size_t i = 0; i < node->children->inarray; ++i)
                    if (const KyNodeClass* child = node->children->at(i)) pending.push_back(child);
        }
        root.shrink_to_fit();
    }
    return 0;
}
