#pragma once
// Runs a program as a child process and collects its standard error stream and its end.

#include <string>
#include <vector>

namespace kabuk::testing {

struct ProcessEnd {
    std::string standard_error;
    int exit_status = -1;  // -1 when ended by a signal
    int signal = 0;        // the ending signal, or 0
};

// Runs `argv` (argv[0] is the path) with its standard output on the null device. With
// `close_stderr` the child starts without a standard error stream, as after "2>&-".
ProcessEnd run_process(const std::vector<std::string>& argv, bool close_stderr = false);

}  // namespace kabuk::testing
