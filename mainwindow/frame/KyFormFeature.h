// KyFormFeature: a feature of the main window (file, edit, search, view, validate, results,
// tools ...), in a folder of its own under mainwindow/. A feature owns its commands' handlers, its
// dialogs and its state; it registers its commands, keys, enable rules and places itself, and
// reaches the window through the context it is made with (KyFormContext.h), never the window's own
// header. The window makes its features once its parts exist, in the order of KyFormFeatures.
#pragma once

class KyFormCommands;

class KyFormFeature {
public:
    virtual ~KyFormFeature() = default;
    virtual void registerCommands(KyFormCommands& commands) = 0;
};
