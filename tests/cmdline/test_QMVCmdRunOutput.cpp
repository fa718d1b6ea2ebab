// The run's output: errors and name-required messages go to the output installed, the plain
// command line's takes over again when the installing scope ends (also by an exception), and the
// plain output shows errors through the message-box layer unless no dialogs are wanted.
#include "QMVCmdRunOutput.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "KyMessageBox.h"
#include "cmdvolatileclass.h"

namespace {

// Stores just the text and the noDialogs flag of a call, at the same index in both vectors, and
// shows nothing itself. A test can therefore tell errors routed here from those that reach the
// message boxes.
class RecordingOutput : public QMVCmdRunOutput {
public:
    void error(QWidget*, const char16_t* text, const char16_t*, unsigned int, const char16_t*, KyTDInfo*,
               bool noDialogs) override
    {
        texts.push_back(text);
        quiet.push_back(noDialogs);
    }
    std::vector<std::u16string> texts;
    std::vector<bool> quiet;
};

class RunOutput : public ::testing::Test {
protected:
    // The global points at the fixture's own state because showMessage() takes no state argument;
    // TearDown clears it before that state is destroyed.
    void SetUp() override { cmdvolatile = &state; }
    void TearDown() override { cmdvolatile = nullptr; }

    KyMessageBoxRecorder boxes;
    cmdvolatileclass state;
};

}  // namespace

TEST_F(RunOutput, ErrorsGoToTheInstalledOutputAndThePlainOneAfterwards)
{
    // Both outputs are declared ahead of the scopes, since the state holds a plain pointer to
    // whichever is installed.
    RecordingOutput outer, inner;
    {
        const QMVCmdRunOutputScope first(state.runOutput, outer);
        state.error(nullptr, u"one", u"c", 0, nullptr, nullptr);
        {
            const QMVCmdRunOutputScope second(state.runOutput, inner);
            // The flag lives in the state, not in the call: state.error() has to pass it on to the
            // output, which is what inner.quiet shows below.
            state.noDialogs = true;
            state.error(nullptr, u"two", u"c", 0, nullptr, nullptr);
            state.noDialogs = false;
        }
        state.error(nullptr, u"three", u"c", 0, nullptr, nullptr);
    }
    // "two" is absent here: an inner scope replaces the outer output rather than adding to it.
    EXPECT_EQ(outer.texts, (std::vector<std::u16string>{u"one", u"three"}));
    EXPECT_EQ(inner.texts, (std::vector<std::u16string>{u"two"}));
    EXPECT_EQ(inner.quiet, (std::vector<bool>{true}));
    EXPECT_EQ(state.runOutput, nullptr);
    EXPECT_TRUE(boxes.boxes.empty());

    // With runOutput null again, the same call falls through to the plain output and becomes a
    // recorded box.
    state.error(nullptr, u"four", u"Caption", MB_ICONERROR, u"Main", nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, u"four");
    EXPECT_EQ(boxes.boxes[0].caption, u"Caption");
    state.noDialogs = true;
    state.error(nullptr, u"five", u"Caption", MB_ICONERROR, u"Main", nullptr);
    EXPECT_EQ(boxes.boxes.size(), 1u) << "the plain output shows nothing while no dialogs are wanted";
}

TEST_F(RunOutput, AnExceptionPutsThePreviousOutputBack)
{
    RecordingOutput outer, inner;
    const QMVCmdRunOutputScope first(state.runOutput, outer);
    try {
        const QMVCmdRunOutputScope second(state.runOutput, inner);
        throw std::runtime_error("request failed");
    } catch (const std::runtime_error&) {
    }
    // Unwinding destroyed the second scope before the handler ran, while the first is still alive,
    // so outer is expected rather than null.
    EXPECT_EQ(state.runOutput, &outer);
    EXPECT_EQ(&state.output(), &outer);
}

TEST_F(RunOutput, NameRequiredMessagesGoThroughTheOutputAndSetReturnCode3)
{
    RecordingOutput output;
    const QMVCmdRunOutputScope installed(state.runOutput, output);
    showMessage(ShowFileNameRequired | ShowSetsReturnCode3);
    // This call lacks the return code flag, so the code checked below comes from the first call
    // and must survive this one.
    showMessage(ShowURLRequired);
    EXPECT_EQ(output.texts,
              (std::vector<std::u16string>{u"A filename is required to perform this operation but no filename was provided.",
                                           u"A URL is required to perform this operation."}));
    EXPECT_EQ(state.returnCode, ReturnNameRequired);
}

TEST_F(RunOutput, ThePlainOutputBringsNoDocumentAndNoJobParameters)
{
    QMVCmdRunOutput& plain = state.output();
    EXPECT_EQ(&plain, &QMVCmdRunOutput::plain());
    EXPECT_EQ(plain.documentText(), nullptr);
    EXPECT_EQ(plain.setJobParams(7), 0);
}
