// The names a script may use without declaring them: the environments' globals (generated from
// the globals package's lists by scripts/gen_js_globals.py) and what a script's own comments add
// (/* global a, b:writable */, /* eslint-env node */, /* exported c */), with the comments that
// silence rules where their authors looked (eslint-disable, -line, -next-line, eslint-enable).
// Internal to engine/js.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe::js {

// Environment bits, in the order of the generated table.
enum : uint32_t { EnvBuiltin = 1, EnvBrowser = 2, EnvNode = 4, EnvCommonJs = 8 };

// The bit of an environment's name as an eslint-env comment writes it; 0 when not known.
uint32_t environmentBit(std::u16string_view name);
bool isGlobalName(std::u16string_view name, uint32_t environments);

// Rules silenced between two offsets of the text (all rules when none is named).
struct Silence {
    uint32_t from;
    uint32_t to;
    std::vector<std::u16string> rules;
};

struct CommentNames {
    std::vector<std::u16string> globals;   // global and globals comments
    std::vector<std::u16string> exported;  // exported comments
    uint32_t environments = 0;             // eslint-env comments
    std::vector<Silence> silenced;
    bool silences(uint32_t at, std::string_view rule) const;
};

void readNameComments(std::u16string_view src, CommentNames& out);

}  // namespace qxe::js
