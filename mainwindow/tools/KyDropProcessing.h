// What happens to files dropped on the drop window: each file in order is processed with the
// default tool, validated, or both (tool first), as the editor options' bits say. A failure on the
// last file is reported; on an earlier one the user is asked whether to go on. Between two
// validations the run pauses unless the engine's option says not to. The steps are given by the
// caller, so that the order and the questions can be tested without an engine.
// User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

struct KyDropSteps {
    // Each answers a negative number on failure.
    std::function<int(const std::u16string& file)> runTool;
    std::function<int(const std::u16string& file)> validate;
    // The progress text "[k<>n] name" of each file.
    std::function<void(const std::u16string& text)> progress;
    // Whether to pause between two validations, and the pause.
    std::function<bool()> pauseBetweenValidations;
    std::function<void(unsigned int milliseconds)> sleep;
};

namespace KyDropProcessing {

// What processDroppedFiles does with the files (the caller reads them from the editor options).
constexpr unsigned int UseValidator = 0x1;
constexpr unsigned int UseTool = 0x2;
constexpr unsigned int PauseMilliseconds = 1500;

// The file part of a dropped name: what follows the last '/'.
std::u16string filePart(const std::u16string& name);
// Processes the files; owner owns the messages. Returns the number of files handled completely;
// with neither bit set, shows the message that asks for an action and processes nothing (-1).
int processDroppedFiles(QWidget* owner, const std::vector<std::u16string>& files, unsigned int use,
                        const KyDropSteps& steps);

}  // namespace KyDropProcessing
