// What the node queries (KyNodeQueries.cpp) and the XML writer (KyXmlWriter.cpp) both read of a
// node's records. Not for other files: KyNodeClass.h has the node's own interface.
#pragma once

#include <cstddef>

#include "KyNodeClass.h"

// The tag-name record of an element, or null.
inline const KyNodeAttributeStore2* tagRecord(const KyNodeClass* node)
{
    if (!node || !node->isElement || node->kind != KyNodeClass::KyNodeElement || !node->payload.tag) return nullptr;
    return node->payload.tag->tagName;
}

// How many children a node has (none for null).
inline size_t childCount(const KyNodeClass* node) { return node && node->children ? node->children->inarray : 0; }
