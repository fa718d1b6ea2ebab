// The walk of the lint rules over a tree: each node met with its ancestors, and the helpers the
// rules share. Internal to engine/js.
#pragma once

#include "QxeJsGlobals.h"
#include "QxeJsLint.h"
#include "QxeJsScopeTree.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qxe::js {

struct Lint {
    const Tree& tree;
    std::u16string_view src;
    std::vector<LintFinding>& out;
    std::vector<const Node*> ancestors;  // from the program down to the node's parent
    int row = 0;                         // the rule being run
    const ScopeTree* scopes = nullptr;   // declarations and references, for the rules of names
    const LintContext* context = nullptr;
    const CommentNames* comments = nullptr;
    std::shared_ptr<const void> shared = nullptr;  // what several checks of the run read, made by the first

    void report(const Node* at, const std::string& word = {});
    void reportAt(uint32_t start, uint32_t end, const std::string& word = {});
    const Node* parent() const { return ancestors.empty() ? nullptr : ancestors.back(); }
    std::u16string_view text(const Node* n) const { return src.substr(n->start, n->end - n->start); }
    const std::u16string& name(const Node* n) const { return tree.atoms.text(n->atom); }
    bool isName(const Node* n, std::u16string_view s) const { return n && n->kind == K::Ident && name(n) == s; }
};

using LintCheck = void (*)(Lint&, const Node*);

// Whether control never reaches the end of the statement (return, throw, break, continue on
// every path); whether every path returns a value or throws.
bool terminates(const Node* s);
bool returnsValue(const Node* s);
// A comparison's operator: ==, ===, !=, !==, <, >, <=, >=.
bool isComparison(Op op);
// The node with its parentheses taken off.
const Node* unparen(const Node* n);
// The key of a property, method or field as text, empty when computed or not a plain name.
std::string keyName(const Lint& lint, const Node* member);

}  // namespace qxe::js
