#pragma once
// Runs a program as a child process and collects its standard error stream and its end.

#include <string>
#include <vector>

namespace kabuk::testing {

// Where the child's standard error stream goes.
enum class StandardError {
    collected,    // a pipe that the caller reads to the end
    closed,       // no stream at all, as after "2>&-"
    broken_pipe,  // a pipe whose reader has gone before the child starts
};

struct ProcessEnd {
    std::string standard_error;
    int exit_status = -1;  // -1 when ended by a signal
    int signal = 0;        // the ending signal, or 0
};

// Runs `argv` (argv[0] is the path) with its standard output on the null device; standard
// error is collected only in the `collected` mode.
ProcessEnd run_process(const std::vector<std::string>& argv,
                       StandardError standard_error = StandardError::collected);

}  // namespace kabuk::testing
