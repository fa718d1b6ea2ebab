// A file store built from lines, and its lines read back, for the file store tests.
#pragma once

#include <string>
#include <vector>

#include "FileStore.h"

using Lines = std::vector<std::u16string>;

inline FileStore storeOf(const Lines& lines)
{
    FileStore store;
    for (const auto& line : lines) store.addLine_Raw(StrStore(line));
    return store;
}

// A missing line reads "<missing>".
inline Lines linesOf(const FileStore& store)
{
    Lines out;
    for (size_t i = 0; i < store.lines.size(); ++i) {
        const StrStore* line = store.lines.at(i);
        out.push_back(line ? std::u16string(line->c_str(), line->length) : u"<missing>");
    }
    return out;
}
