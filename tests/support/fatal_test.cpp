/*
 * Tests the support library's failure report: format_failure_report's text directly, then each
 * road of the fatal helper run as a child process through run_process, checking exit status 101,
 * the absence or kind of signal, and the captured standard error. Other tests close the child's
 * standard error or leave its pipe without a reader to show the status stands without a stream.
 * Allocation failure instead aborts with one line naming the size.
 */
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "kabuk/support/fatal.hpp"
#include "run_process.hpp"

namespace {

using kabuk::testing::run_process;
using kabuk::testing::StandardError;

// The line appended when format_failure_report's last argument is true; in a running process only
// the first report carries it.
constexpr const char* hint =
    "note: run the program under a debugger (gdb: run, then bt) to see a stack trace\n";

std::string helper() { return KABUK_FATAL_HELPER; }

TEST(FailureReport, FormatsThreadPositionAndMessage) {
    const auto where = std::source_location::current();
    // The report names the file from tests/ onward, then the line and column taken from where.
    const std::string report = kabuk::format_failure_report("main", 4711, where, "boom", false);
    const std::string expected = "\nthread 'main' (4711) failed at tests/support/fatal_test.cpp:" +
                                 std::to_string(where.line()) + ":" +
                                 std::to_string(where.column()) + ":\nboom\n";
    EXPECT_EQ(report, expected);
    EXPECT_EQ(kabuk::format_failure_report("main", 4711, where, "boom", true), expected + hint);
}

TEST(FailureReport, MainThreadReportThenStatus101) {
    const auto end = run_process({helper(), "main"});
    EXPECT_EQ(end.exit_status, 101);
    const std::regex shape(
        "\nthread 'main' \\(([0-9]+)\\) failed at tests/support/fatal_helper\\.cpp:[0-9]+:[0-9]+:\n"
        "the main thread failed\n"
        "note: run the program under a debugger \\(gdb: run, then bt\\) to see a stack trace\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(end.standard_error, match, shape)) << end.standard_error;
    // The thread identifier in the report must be a real, nonzero number.
    EXPECT_NE(match[1].str(), "0");
}

TEST(FailureReport, OnlyTheFirstReportCarriesTheHint) {
    const auto end = run_process({helper(), "twice"});
    EXPECT_EQ(end.exit_status, 101);
    const auto first = end.standard_error.find("\nfirst\n");
    const auto second = end.standard_error.find("\nsecond\n");
    ASSERT_NE(first, std::string::npos) << end.standard_error;
    ASSERT_NE(second, std::string::npos) << end.standard_error;
    // first + 7 skips "\nfirst\n", so the hint must follow the first message at once; searching
    // from one byte further proves no second hint appears.
    EXPECT_EQ(end.standard_error.substr(first + 7, std::string(hint).size()), hint);
    EXPECT_EQ(end.standard_error.find(hint, first + 7 + 1), std::string::npos);
    EXPECT_TRUE(end.standard_error.ends_with("\nsecond\n"));
}

TEST(FailureReport, ThreadNames) {
    struct Case {
        const char* road;
        const char* line_start;
        const char* message;
    };
    for (const Case& c : {Case{"unnamed", "\nthread '<unnamed>' (", "an unnamed thread failed"},
                          Case{"named", "\nthread 'worker' (", "a named thread failed"}}) {
        SCOPED_TRACE(c.road);
        const auto end = run_process({helper(), c.road});
        EXPECT_EQ(end.exit_status, 101);
        // An unnamed thread is reported as <unnamed>; a name set through set_current_thread_name
        // replaces it.
        EXPECT_TRUE(end.standard_error.starts_with(c.line_start)) << end.standard_error;
        EXPECT_NE(end.standard_error.find(std::string("\n") + c.message + "\n"), std::string::npos);
    }
}

TEST(FailureReport, FatalFailureCutShortByNoexceptStillEndsWith101) {
    const auto end = run_process({helper(), "escaped"});
    EXPECT_EQ(end.exit_status, 101);
    // Signal 0 means the process exited with a status rather than being killed, for instance by an
    // abort from the noexcept frame.
    EXPECT_EQ(end.signal, 0);
    EXPECT_NE(end.standard_error.find("\ncut short\n"), std::string::npos);
}

TEST(FailureReport, ExceptionEscapingTheBoundaryIsReportedWith101) {
    struct Case {
        const char* road;
        const char* message;
    };
    for (const Case& c : {Case{"exception", "the body threw"},
                          Case{"unknown-exception", "an exception of an unknown type escaped"}}) {
        SCOPED_TRACE(c.road);
        const auto end = run_process({helper(), c.road});
        EXPECT_EQ(end.exit_status, 101);
        EXPECT_TRUE(std::regex_match(
            end.standard_error,
            std::regex("\nthread 'main' \\([0-9]+\\) failed at tests/support/fatal_helper\\.cpp:[0-9]+:[0-9]+:\n" +
                       std::string(c.message) + "\n" +
                       "note: run the program under a debugger \\(gdb: run, then bt\\) to see a stack trace\n")))
            << end.standard_error;
    }
}

// With standard error closed or its pipe unread, writing the report must neither change the status
// nor let SIGPIPE end the process; run_process gives the child the default SIGPIPE action, so only
// the program's own handling counts.
TEST(FailureReport, WithoutStandardErrorStreamTheStatusStands) {
    for (StandardError stream : {StandardError::closed, StandardError::broken_pipe}) {
        for (const char* road : {"main", "twice", "unnamed", "escaped"}) {
            SCOPED_TRACE(std::string(road) + (stream == StandardError::closed ? ", closed" : ", broken pipe"));
            const auto end = run_process({helper(), road}, stream);
            EXPECT_EQ(end.exit_status, 101);
            EXPECT_EQ(end.signal, 0);
        }
    }
}

// With descriptor 2 closed, the file the helper opens can take that descriptor; the report must
// still not land in it.
TEST(FailureReport, FileOpenedWithoutStandardErrorStreamGetsNoReport) {
    char path[] = "/tmp/kabuk-fatal-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_NE(fd, -1);
    ::close(fd);
    const auto end = run_process({helper(), "late-stream", path}, StandardError::closed);
    EXPECT_EQ(end.exit_status, 101);
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    EXPECT_EQ(contents.str(), "");
    std::remove(path);
}

TEST(AllocationFailure, WritesTheSizeAndFailsFast) {
    const auto end = run_process({helper(), "allocation"});
    EXPECT_EQ(end.signal, SIGABRT);
    // An address sanitizer may warn before the line; the line is the last thing written.
    const std::string line = "memory allocation of 4611686018427387904 bytes failed\n";
    EXPECT_TRUE(end.standard_error.ends_with("\n" + line) || end.standard_error == line)
        << end.standard_error;
    // An allocation failure writes no thread report.
    EXPECT_EQ(end.standard_error.find("thread '"), std::string::npos);

    // The abort happens whether or not the line can be written.
    for (StandardError stream : {StandardError::closed, StandardError::broken_pipe})
        EXPECT_EQ(run_process({helper(), "allocation"}, stream).signal, SIGABRT);
}

}  // namespace
