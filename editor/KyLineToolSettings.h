// What the editor's line tools and indent commands read of the program object: the tab width an
// unindent removes and the two interface bits that steer Indent and Unindent. Without a program
// object (or its records) the defaults below answer. User-interface thread only.
#pragma once

#include <cstdint>

struct KyLineToolSettings {
    // interfaceclass::flags40: Indent and Unindent work line by line on a selection.
    static constexpr uint32_t Flags40IndentLineByLine = 0x20000000;
    // interfaceclass::flags4: the editor's own indent commands indent to the previous line's indent.
    static constexpr uint32_t Flags4IndentToPrevious = 0x04000000;

    int tabWidth = 4;  // prgconfigclass::tabWidth: spaces one unindent removes at most
    bool indentLineByLine = false;
    bool indentToPrevious = false;

    static KyLineToolSettings current();
};
