// The command-line script runner: arguments, presets, the calls and the JSON report.
#include "KyScriptRunner.h"

#include <cstdio>
#include <utility>

#include "InterpreterW.h"
#include "KyScriptHost.h"
#include "KyWide.h"

namespace {

constexpr const char* Usage =
    "usage: qmvscript [--permit-files] [--target TEXT] [--set NAME=JSON]... FILES FUNCTION...\n"
    "  FILES      user-function files separated by \";\"\n"
    "  FUNCTION   functions to call in order, without arguments\n"
    "  --target   the current target of the calls (none without it)\n";

// The stand-in job: an optional current target without engine handles, and every progress line
// handed to the sink.
class RunnerHost : public KyScriptHost {
public:
    explicit RunnerHost(KyScriptRunner::ProgressSink sink) : sink(std::move(sink)) {}

    bool hasCurrentTarget() const override { return hasTarget; }
    int64_t currentTargetResultsHandle() const override { return -1; }
    int64_t currentTargetJobHandle() const override { return -1; }
    void currentTargetFullName(StrStore& out) const override { out = target; }
    void currentTargetWithRedirect(StrStore& out) const override { out = target; }
    int64_t lastResultsHandle() const override { return -1; }
    void progress_AddLine(int type, const StrStore& text, unsigned flags) override
    {
        char head[48];
        std::snprintf(head, sizeof head, "progress %d 0x%X: ", type, flags);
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
                        const ProgressSink& progress)
{
    RunnerHost host(progress ? progress : ProgressSink([&err](std::string_view line) { err += line; }));
    InterpreterW interpreter;
    interpreter.setHost(&host);
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::u16string& arg = args[i];
        if (arg == u"--permit-files") {
            interpreter.setPermissions(InterpreterW::PermitFileFunctions);
        } else if (arg == u"--target" && i + 1 < args.size()) {
            host.hasTarget = true;
            host.target = StrStore(args[++i]);
        } else if (arg == u"--set" && i + 1 < args.size()) {
            const std::u16string& preset = args[++i];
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
        } else if (arg.rfind(u"--", 0) == 0) {
            err = "qmvscript: unknown option " + KyWide::toUtf8(arg) + "\n";
            err += Usage;
            return ExitLoadOrUsage;
        } else {
            break;
        }
    }
    if (args.size() < i + 2) {
        err = Usage;
        return ExitLoadOrUsage;
    }

    ErrorStore2 error;
    VarStore result;
    interpreter.setFunctionProgram(error, StrStore(args[i]), nullptr, InterpreterW::LoadFileList);
    if (error.hasError()) {
        report(out, result, interpreter, error);
        return ExitLoadOrUsage;
    }
    for (++i; i < args.size() && !error.hasError(); ++i) {
        error.reset();
        try {
            interpreter.processUserFunctionRP(result, error, StrStore(args[i]), -1,
                                              InterpreterW::CallUndefinedIsNoError | InterpreterW::CallKeepError);
        } catch (const Exception& e) {
            recordException(error, e.Message);
        }
    }
    report(out, result, interpreter, error);
    return error.hasError() ? ExitScriptError : ExitOk;
}
