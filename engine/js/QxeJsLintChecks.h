// The checks of the likely-mistake rules, one function a rule (the rule's id in camel case), each
// called for every node of the tree. Internal to engine/js.
#pragma once

#include "QxeJsLintWalk.h"

namespace qxe::js {

void checkNoDupeKeys(Lint& lint, const Node* n);
void checkNoDupeClassMembers(Lint& lint, const Node* n);
void checkNoDuplicateCase(Lint& lint, const Node* n);
void checkNoDupeArgs(Lint& lint, const Node* n);
void checkNoEmpty(Lint& lint, const Node* n);
void checkNoEmptyPattern(Lint& lint, const Node* n);
void checkNoSparseArrays(Lint& lint, const Node* n);
void checkNoCompareNegZero(Lint& lint, const Node* n);
void checkUseIsNaN(Lint& lint, const Node* n);
void checkValidTypeof(Lint& lint, const Node* n);
void checkNoUnsafeNegation(Lint& lint, const Node* n);
void checkNoCondAssign(Lint& lint, const Node* n);
void checkNoConstantCondition(Lint& lint, const Node* n);
void checkNoSelfAssign(Lint& lint, const Node* n);
void checkForDirection(Lint& lint, const Node* n);
void checkNoUnreachable(Lint& lint, const Node* n);
void checkNoFallthrough(Lint& lint, const Node* n);
void checkNoLossOfPrecision(Lint& lint, const Node* n);
void checkGetterReturn(Lint& lint, const Node* n);
void checkNoSetterReturn(Lint& lint, const Node* n);
void checkNoUnsafeFinally(Lint& lint, const Node* n);
void checkNoAsyncPromiseExecutor(Lint& lint, const Node* n);
void checkNoInvalidRegexp(Lint& lint, const Node* n);
void checkNoObjCalls(Lint& lint, const Node* n);

void lintRun(Lint& lint, const std::vector<std::pair<int, LintCheck>>& checks);

}  // namespace qxe::js
