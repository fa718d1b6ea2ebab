// What the editor's line tools and indent commands read of the program object: the tab width an
// unindent removes and the two interface bits that steer Indent and Unindent. Without a program
// object (or its records) the defaults below answer. User-interface thread only.
#pragma once

#include <cstdint>

struct KyLineToolSettings {
    int tabWidth = 4;  // prgconfigclass::tabWidth: spaces one unindent removes at most
    bool indentLineByLine = false;
    bool indentToPrevious = false;

    static KyLineToolSettings current();
};
