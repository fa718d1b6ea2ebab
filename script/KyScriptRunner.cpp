// The command-line script runner: arguments, presets, the calls and the JSON report.
#include "KyScriptRunner.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "InterpreterW.h"
#include "KyErrorNumbers.h"
#include "KyScriptHost.h"
#include "KyWide.h"

namespace {

// Turns a command line into a run of user functions and one JSON report. run() applies the options
// in order to an interpreter and a host object that live for this one call, loads the file list,
// checks the function names and then makes the calls until one records an error. Bad usage ends
// with text in err and no report, while load errors and failed calls are written into the JSON.
// The interpreter, the caller and the Deadline thread share one stop flag, which must outlive that
// thread.
constexpr const char* Usage =
    "usage: qmvscript [--permit-files] [--target TEXT] [--set NAME=JSON]... [--timeout SECONDS] [--read-limit BYTES]\n"
    "                 FILES FUNCTION...\n"
    "  FILES      user-function files separated by \";\"\n"
    "  FUNCTION   functions to call in order, without arguments\n"
    "  --target   the current target of the calls (none without it)\n"
    "  --timeout  stop the calls after SECONDS, as SIGINT and SIGTERM do; the JSON is still printed\n"
    "  --read-limit  the most bytes readFile() takes from one file (default 33554432)\n";

// Longer waits are taken as this one: the clock's arithmetic must not overflow.
constexpr double MaxTimeoutSeconds = 1e9;

// A decimal number of seconds above 0, or a negative number when text is none.
double readSeconds(const std::u16string& text)
{
    const std::string bytes = KyWide::toUtf8(text);
    double seconds = -1.0;
    // from_chars() takes no leading space or "+" and stops at the first character it cannot use,
    // so "1.5x" leaves end before the "x" and is refused below. "inf" does parse, which is why
    // isfinite() is asked too.
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), seconds);
    if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(seconds) || seconds <= 0.0)
        return -1.0;
    // 5e12 becomes 1e9. In a 64-bit nanosecond clock that is 1e18, under the limit of about
    // 9.2e18.
    return seconds < MaxTimeoutSeconds ? seconds : MaxTimeoutSeconds;
}

// Raises stop once the seconds have passed, unless it is destroyed first.
class Deadline {
public:
    Deadline(std::atomic<bool>& stop, double seconds)
    {
        // Without a timeout no thread starts, and the destructor finds watcher not joinable.
        if (seconds <= 0.0) return;
        watcher = std::thread([this, &stop, seconds] {
            std::unique_lock<std::mutex> lock(mutex);
            // With a predicate, wait_for() ignores spurious wake-ups and returns the predicate's
            // value: false means that the time passed with ended still unset, and only then is
            // stop raised.
            if (!wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return ended; })) stop = true;
        });
    }
    // Sets ended under the mutex, so the watcher cannot miss it between testing the predicate and
    // going to sleep. The join then ensures that the thread no longer uses this object or stop.
    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended = true;
        }
        wake.notify_all();
        if (watcher.joinable()) watcher.join();
    }
    // The watcher holds this object's address, so a copy could not take it over.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool ended = false;
    std::thread watcher;
};

// The stand-in job: an optional current target without engine handles, and every progress line
// handed to the sink.
class RunnerHost : public KyScriptHost {
public:
    explicit RunnerHost(KyScriptRunner::ProgressSink sink) : sink(std::move(sink)) {}

    bool hasCurrentTarget() const override { return hasTarget; }
    int64_t currentTargetResultsHandle() const override { return -1; }
    int64_t currentTargetJobHandle() const override { return -1; }
    // There is no document and no redirect here, so both names are the plain target text.
    void currentTargetFullName(StrStore& out) const override { out = target; }
    void currentTargetWithRedirect(StrStore& out) const override { out = target; }
    int64_t lastResultsHandle() const override { return -1; }
    void progress_AddLine(int type, const StrStore& text, unsigned flags) override
    {
        // With a 32-bit int the longest head takes 34 bytes with its NUL: 9 for "progress ", 11
        // for the type, 3 for " 0x", 8 hex digits and 2 for ": ".
        char head[48];
        std::snprintf(head, sizeof head, "progress %d 0x%X: ", type, flags);
        // The text is taken by its length, so a NUL inside it does not cut the line.
        sink(std::string(head) + KyWide::toUtf8(std::u16string_view(text.c_str(), text.length)) + "\n");
    }
    bool displayProgressLineVerbosity(int) const override { return true; }

    bool hasTarget = false;
    StrStore target;

private:
    KyScriptRunner::ProgressSink sink;
};

void appendJson(std::string& out, const VarStore& value)
{
    StrStore json;
    value.getValueAsJSON(json, false);
    out += KyWide::toUtf8(std::u16string_view(json.c_str(), json.length));
}

// Goes through a string value so that names and error texts are written by the same JSON writer as
// the results.
void appendJsonText(std::string& out, const KyStuff::StringBase& text)
{
    VarStore value;
    value.setValue(&text);
    appendJson(out, value);
}

// The error a failure inside the interpreter raised: its text starts with the number.
void recordException(ErrorStore2& err, const std::u16string& message)
{
    long long number = 0;
    size_t digits = 0;
    while (digits < message.size() && digits < 10 && KyWide::isDigit(message[digits]))
        number = number * 10 + (message[digits++] - u'0');
    // Fewer than seven leading digits count as ordinary text: "404 not found" is stored as
    // TextOnly. The message is kept whole in both cases, number included.
    err.setError(digits >= 7 ? static_cast<int>(number) : ErrorStore2::TextOnly, message.c_str());
}

void report(std::string& out, const VarStore& result, const InterpreterW& interpreter, const ErrorStore2& err)
{
    out += "{\"result\":";
    appendJson(out, result);
    out += ",\"globals\":{";
    bool first = true;
    for (const auto& bucket : interpreter.globals.buckets) {
        for (size_t i = 0; i < bucket.size(); ++i) {
            const VariableStoreWithName* var = bucket.at(i);
            // A bucket slot may be null. The comma is written only before a variable that follows
            // another written one, so skipped slots leave no stray commas.
            if (!var) continue;
            if (!first) out += ',';
            first = false;
            appendJsonText(out, var->name);
            out += ':';
            appendJson(out, *var);
        }
    }
    out += "},\"error\":";
    if (!err.hasError()) {
        out += "null";
    } else {
        out += "{\"number\":" + std::to_string(err.number) + ",\"text\":";
        appendJsonText(out, err.text ? *err.text : StrStore(0, 0, 0));
        out += '}';
    }
    out += "}\n";
}

}  // namespace

int KyScriptRunner::run(const std::vector<std::u16string>& args, std::string& out, std::string& err,
                        const ProgressSink& progress, std::atomic<bool>* stopRequest)
{
    // The host is declared before the interpreter that points to it, so it is destroyed after it.
    // The fallback sink appends to the caller's err.
    RunnerHost host(progress ? progress : ProgressSink([&err](std::string_view line) { err += line; }));
    InterpreterW interpreter;
    interpreter.setHost(&host);
    std::atomic<bool> ownStop{false};
    std::atomic<bool>& stop = stopRequest ? *stopRequest : ownStop;
    interpreter.setStopRequest(&stop);
    double timeout = 0.0;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::u16string& arg = args[i];
        // The first argument without "--" ends the options. An option that lacks its value fails
        // its size test and falls through to the "unknown option" branch.
        if (arg == u"--permit-files") {
            interpreter.setPermissions(InterpreterW::PermitFileFunctions);
        } else if (arg == u"--target" && i + 1 < args.size()) {
            host.hasTarget = true;
            host.target = StrStore(args[++i]);
        } else if (arg == u"--set" && i + 1 < args.size()) {
            const std::u16string& preset = args[++i];
            // Only the first "=" splits, so x="a=b" sets x to the text a=b. An empty name or a
            // missing "=" is caught before the value's position is computed from equals.
            const size_t equals = preset.find(u'=');
            VarStore value;
            if (equals == 0 || equals == std::u16string::npos
                || !value.setValueFromJSON(preset.c_str() + equals + 1)) {
                err = "qmvscript: --set needs NAME=JSON with a valid JSON value: " + KyWide::toUtf8(preset) + "\n";
                err += Usage;
                return ExitLoadOrUsage;
            }
            const StrStore name(preset.substr(0, equals));
            interpreter.globals.getVar_WithCreate(name)->move(value);
        } else if (arg == u"--timeout" && i + 1 < args.size()) {
            timeout = readSeconds(args[++i]);
            if (timeout <= 0.0) {
                err = "qmvscript: --timeout needs a number of seconds above 0: " + KyWide::toUtf8(args[i]) + "\n";
                err += Usage;
                return ExitLoadOrUsage;
            }
        } else if (arg == u"--read-limit" && i + 1 < args.size()) {
            const std::string bytes = KyWide::toUtf8(args[++i]);
            unsigned long long limit = 0;
            // For an unsigned type from_chars() refuses a minus sign, and a number too large for
            // limit comes back as an error instead of wrapping.
            const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), limit);
            if (error != std::errc() || end != bytes.data() + bytes.size() || limit == 0) {
                err = "qmvscript: --read-limit needs a number of bytes above 0: " + bytes + "\n";
                err += Usage;
                return ExitLoadOrUsage;
            }
            interpreter.setReadFileLimit(limit);
        } else if (arg.rfind(u"--", 0) == 0) {
            err = "qmvscript: unknown option " + KyWide::toUtf8(arg) + "\n";
            err += Usage;
            return ExitLoadOrUsage;
        } else {
            break;
        }
    }
    // i is at FILES here, and at least one FUNCTION must follow.
    if (args.size() < i + 2) {
        err = Usage;
        return ExitLoadOrUsage;
    }

    ErrorStore2 error;
    VarStore result;
    interpreter.setFunctionProgram(error, StrStore(args[i]), nullptr, InterpreterW::LoadFileList);
    // A name the program does not define would do nothing: the command line is wrong.
    for (size_t f = i + 1; f < args.size() && !error.hasError(); ++f) {
        if (interpreter.functionStartIndex(args[f].c_str()) >= 0) continue;
        StrStore text(u"call to undefined function '");
        text << args[f].c_str() << u"()'";
        error.setError(KyErr::ScriptUndefinedFunction, text.c_str());
    }
    // No call has been made yet, so the globals in this report include the --set presets.
    if (error.hasError()) {
        report(out, result, interpreter, error);
        return ExitLoadOrUsage;
    }
    // Built only now, so loading does not use up the time. It is destroyed first on return, which
    // stops its thread while ownStop still exists.
    const Deadline deadline(stop, timeout);
    // The first ++i steps from FILES to the first function.
    for (++i; i < args.size() && !error.hasError(); ++i) {
        error.reset();
        try {
            interpreter.processUserFunctionRP(result, error, StrStore(args[i]), -1,
                                              InterpreterW::CallUndefinedIsNoError | InterpreterW::CallKeepError);
        } catch (const Exception& e) {
            // An exception becomes a recorded error, which ends the loop and still gives a report.
            recordException(error, e.Message);
        }
    }
    report(out, result, interpreter, error);
    return error.hasError() ? ExitScriptError : ExitOk;
}
