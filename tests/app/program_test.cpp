// The real program's failure roads before any window: test builds with a frontend address
// without a scheme, with the version "1.0", and with a builder thread that cannot start; the
// shipped build on a system without a random source and without a display.

#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.hpp"

namespace {

using kabuk::testing::run_process;
using kabuk::testing::StandardError;

// The parentheses are escaped because every pattern built from this line goes to std::regex_match,
// which must match the whole standard error stream; each report ends with it.
constexpr const char* hint_line =
    "note: run the program under a debugger \\(gdb: run, then bt\\) to see a stack trace\n";

// One road to failure: a display name, the command line for run_process, and a regular expression
// for all of standard error.
struct FailureCase {
    const char* name;
    std::vector<std::string> command;
    std::string pattern;  // the whole standard error stream
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name instead
// of its bytes.
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class ProgramFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    // No road here may reach a display, and one of them must find none.
    static void SetUpTestSuite() {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }
};

TEST_P(ProgramFailure, ReportsAndEndsWith101) {
    const auto end = run_process(GetParam().command);
    EXPECT_EQ(end.exit_status, 101);
    EXPECT_TRUE(std::regex_match(end.standard_error, std::regex(GetParam().pattern)))
        << end.standard_error;
}

// Closing standard error, or making it a broken pipe, must not change the status, and the process
// must not end by a signal such as SIGPIPE.
TEST_P(ProgramFailure, WithoutStandardErrorStreamStillEndsWith101) {
    for (StandardError stream : {StandardError::closed, StandardError::broken_pipe}) {
        SCOPED_TRACE(stream == StandardError::closed ? "closed" : "broken pipe");
        const auto end = run_process(GetParam().command, stream);
        EXPECT_EQ(end.exit_status, 101);
        EXPECT_EQ(end.signal, 0);
    }
}

// Start of the pattern for a failure inside the context-builder thread; the thread number and
// source position vary, so they match any digits.
const std::string builder_report_start =
    "\nthread 'context-builder' \\([0-9]+\\) failed at src/app/context\\.cpp:[0-9]+:[0-9]+:\n"
    "a value expected to be valid was an error: ";
const std::string context_failed_line =
    "error: the generated application context failed during creation\n";

// file must come regex-escaped, as the callers do with "\\."; the message is a pattern too, so
// callers put [^\n]+ where the operating system's text varies.
std::string main_report(const std::string& file, const std::string& message) {
    return "\nthread 'main' \\([0-9]+\\) failed at " + file + ":[0-9]+:[0-9]+:\n" + message + "\n" +
           hint_line;
}

// short_version expects the parse to stop at byte 3 because "1.0" ends there;
// random_source_unreadable runs the program under the wrapper that makes getrandom fail with
// ENOSYS; display_cannot_open relies on SetUpTestSuite having removed DISPLAY.
INSTANTIATE_TEST_SUITE_P(
    Roads, ProgramFailure,
    ::testing::Values(
        FailureCase{"address_without_scheme", {SOLVARI_NO_SCHEME_PROGRAM},
                    builder_report_start + "[^\n]+\n" + hint_line + context_failed_line},
        FailureCase{"short_version", {SOLVARI_SHORT_VERSION_PROGRAM},
                    builder_report_start +
                        "unexpected end of input at byte 3 while parsing the patch number\n" +
                        hint_line + context_failed_line},
        FailureCase{"builder_thread_not_started", {SOLVARI_NO_THREAD_PROGRAM},
                    main_report("src/app/context_thread\\.cpp",
                                "unable to create thread with 8MiB stack: [^\n]+ \\(os error [0-9]+, "
                                "kind: [a-z ]+\\)")},
        FailureCase{"random_source_unreadable", {SOLVARI_WITHOUT_RANDOM_SOURCE, SOLVARI_PROGRAM},
                    main_report("src/kabuk/support/platform_linux\\.cpp",
                                "failed to read the system's random source: Function not "
                                "implemented \\(os error 38, kind: other\\)")},
        FailureCase{"display_cannot_open", {SOLVARI_PROGRAM},
                    main_report("src/kabuk/host/linux/host_loop\\.cpp",
                                "failed to open the display: DISPLAY is not set")}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
