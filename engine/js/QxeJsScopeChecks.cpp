// The rules of names, over the scope tree: names used but declared nowhere, declarations never
// used, and assignments to constants, functions, classes and imports.
#include "QxeJsScopeChecks.h"

#include "QxeJsKeywords.h"

#include <algorithm>

namespace qxe::js {

namespace {

bool nameListHas(const std::vector<std::u16string>& names, const std::u16string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isKnownName(const Lint& lint, const std::u16string& name)
{
    const LintContext& c = *lint.context;
    if (isGlobalName(name, c.environments | lint.comments->environments | EnvBuiltin))
        return true;
    if (nameListHas(lint.comments->globals, name))
        return true;
    // a CommonJS module's code is a function's body
    if ((c.environments & EnvCommonJs) && name == u"arguments")
        return true;
    return c.page && c.page->declared.count(name);
}

// A parameter named alone and left unused before one that is used is a place holder: only those
// after the last used one are reported (one in a pattern, with a default or rest always is).
bool laterParamUsed(const Lint& lint, const Variable& v)
{
    for (int32_t p = v.nextParam; p >= 0; p = lint.scopes->vars[size_t(p)].nextParam) {
        const Variable& later = lint.scopes->vars[size_t(p)];
        if (later.refs > 0 || later.used)
            return true;
    }
    return false;
}

// Whether another script of the page, or an exported comment, uses a top-level name of a script.
bool usedOutside(const Lint& lint, const Variable& v)
{
    if (lint.scopes->scopes[v.scope].kind != ScopeKind::Global)
        return false;
    if (lint.context->page && lint.context->page->unknownUses)
        return true;
    const std::u16string& name = lint.tree.atoms.text(v.atom);
    if (nameListHas(lint.comments->exported, name))
        return true;
    return lint.context->page && lint.context->page->usedElsewhere.count(name);
}

template <typename Test>
void reportWrites(Lint& lint, const Node* n, Test test)
{
    if (n->kind != K::Program)
        return;
    for (const Reference& r : lint.scopes->refs)
        if (r.var >= 0 && (r.flags & RefWrite) && !(r.flags & RefInit) && test(lint.scopes->vars[size_t(r.var)].kind))
            lint.report(r.id, utf8Of(lint.name(r.id)));
}

}  // namespace

void checkNoUndef(Lint& lint, const Node* n)
{
    // A handler's names may be its element's, its form's or its document's members.
    if (n->kind != K::Program || lint.context->goal == Goal::Handler || (lint.context->page && lint.context->page->unknownDeclared))
        return;
    for (const Reference& r : lint.scopes->refs) {
        if (r.var != -1 || (r.flags & RefTypeof))
            continue;
        const std::u16string& name = lint.name(r.id);
        if (!isKnownName(lint, name))
            lint.report(r.id, utf8Of(name));
    }
}

void checkNoUnusedVars(Lint& lint, const Node* n)
{
    if (n->kind != K::Program)
        return;
    const ScopeTree& s = *lint.scopes;
    for (uint32_t i = 0; i < s.vars.size(); ++i) {
        const Variable& v = s.vars[i];
        if (v.used || v.exported || v.kind == VarKind::FunctionName || v.kind == VarKind::ClassName)
            continue;
        if (v.param == ParamOfSetter || (v.param == ParamPlain && laterParamUsed(lint, v)))
            continue;
        if (usedOutside(lint, v))
            continue;
        // where it was last given a value, else where declared
        const Node* at = v.lastWrite >= 0 ? s.refs[size_t(v.lastWrite)].id : v.id;
        lint.report(at, utf8Of(lint.name(v.id)));
    }
}

void checkNoConstAssign(Lint& lint, const Node* n)
{
    reportWrites(lint, n, [](VarKind k) { return k == VarKind::Const; });
}

void checkNoFuncAssign(Lint& lint, const Node* n)
{
    reportWrites(lint, n, [](VarKind k) { return k == VarKind::Function || k == VarKind::FunctionName; });
}

void checkNoClassAssign(Lint& lint, const Node* n)
{
    reportWrites(lint, n, [](VarKind k) { return k == VarKind::Class || k == VarKind::ClassName; });
}

void checkNoImportAssign(Lint& lint, const Node* n)
{
    if (n->kind != K::Program)
        return;
    for (const Reference& r : lint.scopes->refs) {
        if (r.var < 0)
            continue;
        const VarKind k = lint.scopes->vars[size_t(r.var)].kind;
        const bool write = (r.flags & RefWrite) && (k == VarKind::Import || k == VarKind::ImportNamespace);
        if (write || ((r.flags & RefMemberWrite) && k == VarKind::ImportNamespace))
            lint.report(r.id, utf8Of(lint.name(r.id)));
    }
}

}  // namespace qxe::js
