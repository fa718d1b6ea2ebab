// The stricter habits of the JSHint and JSLint groups (rows of QxeJsLintRules.cpp's table), one
// function a habit, shared by both groups' rows where the tools agree. Internal to engine/js.
#pragma once

#include "QxeJsLintWalk.h"

namespace qxe::js {

void checkLooseEquality(Lint& lint, const Node* n);
void checkImplicitGlobal(Lint& lint, const Node* n);
void checkWith(Lint& lint, const Node* n);
void checkEval(Lint& lint, const Node* n);
void checkUnusedParameter(Lint& lint, const Node* n);
void checkShadow(Lint& lint, const Node* n);
void checkMissingSemicolon(Lint& lint, const Node* n);
void checkNewForSideEffects(Lint& lint, const Node* n);
void checkUnfilteredForIn(Lint& lint, const Node* n);
void checkVar(Lint& lint, const Node* n);
void checkIncrement(Lint& lint, const Node* n);

}  // namespace qxe::js
