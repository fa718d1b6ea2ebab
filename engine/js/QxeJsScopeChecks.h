// The checks of the rules that need scopes or a constructor's order of calls, one function a rule
// (the rule's id in camel case), called by the walk for every node: the rules of names act once,
// on the program, over the scope tree. Internal to engine/js.
#pragma once

#include "QxeJsLintWalk.h"

namespace qxe::js {

void checkNoUndef(Lint& lint, const Node* n);
void checkNoUnusedVars(Lint& lint, const Node* n);
void checkNoConstAssign(Lint& lint, const Node* n);
void checkNoFuncAssign(Lint& lint, const Node* n);
void checkNoClassAssign(Lint& lint, const Node* n);
void checkNoImportAssign(Lint& lint, const Node* n);
void checkConstructorSuper(Lint& lint, const Node* n);
void checkNoThisBeforeSuper(Lint& lint, const Node* n);
void checkNoDupeElseIf(Lint& lint, const Node* n);
void checkNoConstantBinaryExpression(Lint& lint, const Node* n);

}  // namespace qxe::js
