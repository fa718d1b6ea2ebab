// The Search commands: find, find next, replace and the matching tag, in the Search menu and the
// main toolbar.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"

class KySearchFeature : public KyFormFeature {
public:
    explicit KySearchFeature(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;

private:
    KyFormContext context;
};
