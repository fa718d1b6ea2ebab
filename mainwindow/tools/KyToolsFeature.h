// The Tools commands: pretty printing and fixing, and spell checking, on the toolbars.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"

class KyToolsFeature : public KyFormFeature {
public:
    explicit KyToolsFeature(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;

private:
    KyFormContext context;
};
