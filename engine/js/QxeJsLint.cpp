// The walk of the lint rules: every node once, ancestors on a stack of their own (no recursion),
// and the flow helpers the rules share.
#include "QxeJsLintWalk.h"

#include "QxeJsKeywords.h"

#include <cstdio>

namespace qxe::js {

// The finding covers the node's whole range. A check that marks only part of a node calls reportAt
// itself.
void Lint::report(const Node* at, const std::string& word)
{
    reportAt(at->start, at->end, word);
}

// The rule is whatever row lintRun stored before calling the check, so a check passes only the
// place and the word.
void Lint::reportAt(uint32_t start, uint32_t end, const std::string& word)
{
    std::string text = lintRule(row).text;
    // Only the first {0} is filled. A template without one is used as it stands and the word is
    // dropped.
    const size_t slot = text.find("{0}");
    if (slot != std::string::npos)
        text.replace(slot, 3, word);
    out.push_back({start, end, row, std::move(text)});
}

const Node* unparen(const Node* n)
{
    while (n && n->kind == K::Paren)
        n = n->a;
    return n;
}

bool isComparison(Op op)
{
    return op == Op::Eq || op == Op::Ne || op == Op::StrictEq || op == Op::StrictNe || op == Op::Lt || op == Op::Gt ||
           op == Op::Le || op == Op::Ge;
}

// An empty result means the member has no name that can be read from the text, as with a computed
// key; duplicateNames skips such members.
std::string keyName(const Lint& lint, const Node* member)
{
    const Node* key = member->a;
    if (!key || (member->flags & FlComputed))
        return {};
    if (key->kind == K::Ident || key->kind == K::Str)
        return utf8Of(lint.name(key));
    if (key->kind == K::Private)
        return "#" + utf8Of(lint.name(key));
    // Numeric keys are named by value, so 0x10 and 16 both give "16". Seventeen significant digits
    // keep different doubles apart.
    if (key->kind == K::Num) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", key->number);
        return buffer;
    }
    return {};
}

namespace {

bool listTerminates(const Node* first)
{
    for (const Node* s = first; s; s = s->next)
        if (terminates(s))
            return true;
    return false;
}

bool listReturnsValue(const Node* first)
{
    for (const Node* s = first; s; s = s->next)
        if (returnsValue(s))
            return true;
    return false;
}

}  // namespace

// True when control cannot run on to the next statement. Loops and switches answer false, so the
// callers treat what follows them as reachable.
bool terminates(const Node* s)
{
    switch (s->kind) {
    case K::Return: case K::Throw: case K::Break: case K::Continue: return true;
    case K::Block: return listTerminates(s->a);
    case K::If: return s->c && terminates(s->b) && terminates(s->c);
    case K::Try:
        // A finally block that terminates settles it alone. Otherwise the try block must
        // terminate, and so must the catch body where there is a catch.
        return (s->c && terminates(s->c)) || (terminates(s->a) && (!s->b || terminates(s->b->b)));
    default: return false;
    }
}

// Differs from terminates in that a bare return does not count, while a throw does, since it
// leaves without owing a value.
bool returnsValue(const Node* s)
{
    switch (s->kind) {
    case K::Return: return s->a != nullptr;
    case K::Throw: return true;
    case K::Block: return listReturnsValue(s->a);
    case K::If: return s->c && returnsValue(s->b) && returnsValue(s->c);
    case K::Try:
        return (s->c && returnsValue(s->c)) || (returnsValue(s->a) && (!s->b || returnsValue(s->b->b)));
    case K::Switch: {
        bool hasDefault = false;
        for (const Node* c = s->b; c; c = c->next) {
            hasDefault = hasDefault || (c->flags & FlDefault);
            // Cases run on into one another, so only the last needs to return by itself. A break
            // leads out of the switch without a value, and without a default an unmatched value
            // passes it by.
            if (!c->next && !listReturnsValue(c->b))
                return false;
            for (const Node* x = c->b; x; x = x->next)
                if (x->kind == K::Break)
                    return false;
        }
        return hasDefault;
    }
    default: return false;
    }
}

// Visits the tree in preorder with an explicit stack, so deep nesting costs heap and not call
// stack.
void lintRun(Lint& lint, const std::vector<std::pair<int, LintCheck>>& checks)
{
    struct Step {
        const Node* node;
        bool leaving;
    };
    std::vector<Step> todo{{lint.tree.program, false}};
    std::vector<const Node*> children;
    while (!todo.empty()) {
        const Step step = todo.back();
        todo.pop_back();
        if (step.leaving) {
            lint.ancestors.pop_back();
            continue;
        }
        // The checks run before the node is pushed, so the back of lint.ancestors is its parent
        // and not the node itself.
        for (const auto& [row, check] : checks) {
            lint.row = row;
            check(lint, step.node);
        }
        lint.ancestors.push_back(step.node);
        // The leaving step goes under the children and is popped once their subtrees are done,
        // which keeps ancestors in step with the walk.
        todo.push_back({step.node, true});
        children.clear();
        eachChild(step.node, [&](const Node* c) { children.push_back(c); });
        // Pushed in reverse, so that the first child is popped first and nodes are checked in the
        // order eachChild gives them.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            todo.push_back({*it, false});
    }
}

}  // namespace qxe::js
