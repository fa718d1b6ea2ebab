// A Content Security Policy as a meta element gives it, read by the policy's grammar (directives,
// source lists and their expressions), and what it lets run inline.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct ContentPolicy {
    struct Sources {
        bool unsafeInline = false, unsafeEval = false, unsafeHashes = false, nonceOrHash = false, hash = false;
        std::vector<std::string> nonces;
    };
    enum Use { Element, Handler };  // a script element or script URL; an event handler attribute

    std::vector<std::pair<std::string, Sources>> directives;  // the source lists, names in lower case
    std::vector<std::string> faults;         // what the grammar refuses, each said in words
    std::vector<std::string> ignoredInMeta;  // directives a meta element's policy cannot give

    // The list that governs scripts of `use` (script-src-elem or -attr, else script-src, else
    // default-src); null when none does.
    const Sources* scriptSources(Use use) const;
    // Whether inline code of `use` runs under the policy (`nonce`: the script element's).
    bool allowsInline(Use use, std::string_view nonce) const;
};

ContentPolicy parseContentPolicy(std::string_view text);

}  // namespace qxe
