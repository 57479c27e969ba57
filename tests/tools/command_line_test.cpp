// The vorn program's command line: --help, --version, and the usage errors of
// the program and of its tools, run as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

TEST(CommandLine, VersionIsTheEnginesId) {
    const ProgramRun run = run_vorn("--version");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "VORN 0.3a\n");
    EXPECT_EQ(run.err, "");
}

TEST(CommandLine, HelpListsEveryUseOnStandardOutput) {
    const ProgramRun run = run_vorn("--help");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    for (const char* use : {"usage: vorn [--lenient]", "vorn bench", "vorn perft", "vorn evalbench", "vorn explain",
                            "--version"}) {
        EXPECT_NE(run.out.find(use), std::string::npos) << use;
    }
}

struct UsageCase {
    const char* name;
    const char* arguments;
    const char* first_error_line_start;
};

constexpr UsageCase kUsageCases[] = {
    {"unknown option", "--hash 16", "vorn: unknown argument \"--hash\""},
    {"unknown tool", "benchmark", "vorn: unknown argument \"benchmark\""},
    {"a tool's name with another case", "Bench", "vorn: unknown argument \"Bench\""},
    {"empty argument", "''", "vorn: unknown argument \"\""},
    {"help with more after it", "--help extra", "vorn: unknown argument \"--help\""},
    {"lenient with more after it", "--lenient bench", "vorn: unknown argument \"--lenient\""},
    {"evalbench takes no arguments", "evalbench 3", "usage: vorn evalbench"},
    {"explain needs a position", "explain", "usage: vorn explain"},
};

// A usage error writes nothing on standard output, the usage on standard
// error, and ends with status 2.
TEST(CommandLine, UsageErrorsGoToStandardErrorWithStatusTwo) {
    for (const UsageCase& c : kUsageCases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = run_vorn(c.arguments);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.first_error_line_start, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("usage: vorn"), std::string::npos) << run.err;
    }
}

// Without arguments, and with --lenient, the program is the engine.
TEST(CommandLine, WithoutToolItIsTheEngine) {
    for (const char* arguments : {"", "--lenient"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = run_vorn(arguments);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
