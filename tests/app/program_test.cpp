// The real program's failure roads before any window: test builds with a frontend address
// without a scheme, with the version "1.0", and with a builder thread that cannot start.

#include <ostream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "run_process.hpp"

namespace {

using kabuk::testing::run_process;

constexpr const char* hint_line =
    "note: run the program under a debugger \\(gdb: run, then bt\\) to see a stack trace\n";

struct FailureCase {
    const char* name;
    const char* program;
    std::string pattern;  // the whole standard error stream
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class ProgramFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProgramFailure, ReportsAndEndsWith101) {
    const auto end = run_process({GetParam().program});
    EXPECT_EQ(end.exit_status, 101);
    EXPECT_TRUE(std::regex_match(end.standard_error, std::regex(GetParam().pattern)))
        << end.standard_error;
}

TEST_P(ProgramFailure, WithoutStandardErrorStreamStillEndsWith101) {
    const auto end = run_process({GetParam().program}, /*close_stderr=*/true);
    EXPECT_EQ(end.exit_status, 101);
    EXPECT_EQ(end.signal, 0);
}

const std::string builder_report_start =
    "\nthread 'context-builder' \\([0-9]+\\) failed at src/app/context\\.cpp:[0-9]+:[0-9]+:\n"
    "a value expected to be valid was an error: ";
const std::string context_failed_line =
    "error: the generated application context failed during creation\n";

INSTANTIATE_TEST_SUITE_P(
    Roads, ProgramFailure,
    ::testing::Values(
        FailureCase{"address_without_scheme", SOLVARI_NO_SCHEME_PROGRAM,
                    builder_report_start + "[^\n]+\n" + hint_line + context_failed_line},
        FailureCase{"short_version", SOLVARI_SHORT_VERSION_PROGRAM,
                    builder_report_start +
                        "unexpected end of input at byte 3 while parsing the patch number\n" +
                        hint_line + context_failed_line},
        FailureCase{"builder_thread_not_started", SOLVARI_NO_THREAD_PROGRAM,
                    "\nthread 'main' \\([0-9]+\\) failed at src/app/context_thread\\.cpp:[0-9]+:[0-9]+:\n"
                    "unable to create thread with 8MiB stack: [^\n]+ \\(os error [0-9]+, kind: [a-z ]+\\)\n" +
                        std::string(hint_line)}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
