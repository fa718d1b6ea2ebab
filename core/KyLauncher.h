// The one way the system opens a document, folder or address with the desktop, and starts an
// outside program. Every caller goes through current(); the default hands over to the process layer
// (KyProcess::openWithDesktop, KyProcess::spawn). Tests install a recording fake
// (tests/documents/KyFakeServices.h: KyFakeLauncher); the checks below stay in front of it.
//
// A local file that is a program (executable, or a desktop entry that names one) is never handed to
// the desktop, which would run it: open() refuses it before anything is asked.
#pragma once

#include <functional>
#include <string>
#include <vector>

class KyLauncher {
public:
    enum class Result { Opened, Failed, Refused, Declined };
    // Asked before a target that is not an http, https or mailto address goes; true goes on.
    using Ask = std::function<bool()>;

    virtual ~KyLauncher() = default;
    // Opens the target with the desktop's program for it. A refused program is said in the main
    // window's status bar (when there is one). False when refused or failed.
    bool openWithDesktop(const std::u16string& target);
    // A link clicked in a message box, task dialog or the splash window: only an http, https or
    // mailto address the boxes allow (KyMessageBoxLinkAllowed) goes on to openWithDesktop.
    bool openLink(const std::u16string& link);
    // As openWithDesktop, but says nothing: the caller tells the user in its own words.
    Result open(const std::u16string& target, const Ask& ask = nullptr);
    // Starts a program with arguments (no shell); it runs on its own.
    virtual bool start(const std::u16string& program, const std::vector<std::u16string>& arguments) = 0;

    // Whether the target (a path or a file URL) names a local file that is a program.
    static bool isProgram(const std::u16string& target);
    // Whether the target is an http, https or mailto address.
    static bool isWebAddress(const std::u16string& target);

    // The installed launcher, else the process layer's. Any thread.
    static KyLauncher& current();
    // Installs a launcher (null: the process layer's again); returns the one installed before.
    static KyLauncher* install(KyLauncher* launcher);

protected:
    // Hands a checked target to the desktop.
    virtual bool handOver(const std::u16string& target) = 0;
};
