// The Tools commands: pretty printing and fixing on the toolbars (spelling is the spell feature's).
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
