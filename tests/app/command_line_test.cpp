// The program's own options, answered before any window exists: the function, and the
// program itself run as a separate process without a display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/program_run.h"

namespace korvanel {
namespace {

using testing_support::Finished;

// Puts the program's name first, where argv has it, so each test lists only its options. The
// vector lives until the call returns, which keeps data() valid.
std::optional<CommandLineAnswer> answerFor(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "korvanel");
    return answerCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, VersionIsTheProjectsVersion) {
    const auto answer = answerFor({"--version"});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, std::string("korvanel ") + KORVANEL_VERSION + "\n");
    EXPECT_EQ(answer->status, 0);
}

TEST(CommandLine, HelpNamesTheOptionsAndTheManualPage) {
    for (const char* option : {"--help", "-h"}) {
        const auto answer = answerFor({option});
        ASSERT_TRUE(answer) << option;
        // rfind at position 0 checks that the text starts with the usage line.
        EXPECT_EQ(answer->text.rfind("Usage: korvanel [--version | --help]\n", 0), 0u) << option;
        EXPECT_NE(answer->text.find("korvanel(1)"), std::string::npos) << option;
        EXPECT_EQ(answer->status, 0);
    }
}

TEST(CommandLine, AnythingElseStartsTheProgram) {
    EXPECT_FALSE(answerFor({}));
    EXPECT_FALSE(answerFor({"-platform", "offscreen"}));
    EXPECT_FALSE(answerFor({"--versions"}));
    // Here "--version" comes after "-platform" and is read as that option's value, so it gets no
    // answer.
    EXPECT_FALSE(answerFor({"-platform", "--version"}));  // a value of the toolkit's option
}

TEST(CommandLine, TheProgramAnswersWithoutADisplay) {
    // env -i starts the program with an empty environment, so no display variable is set. The
    // quotes keep the executable's path as one word for the shell.
    const Finished f =
        testing_support::runCommand(std::string("env -i '") + KORVANEL_EXECUTABLE + "' --version");
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out, std::string("korvanel ") + KORVANEL_VERSION + "\n");
    // Answering the option writes nothing to standard error.
    EXPECT_EQ(f.err, "");
}

}  // namespace
}  // namespace korvanel
