/*
 * Starts argv[0] with posix_spawn, standard output sent to /dev/null and standard error to a pipe,
 * closed, or a pipe whose reader is already gone; reads the pipe to its end, then waits for the
 * child and records its exit status or terminating signal.
 */
#include "run_process.hpp"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kabuk::testing {

ProcessEnd run_process(const std::vector<std::string>& argv, StandardError standard_error) {
    int pipe_fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; only the copy made onto descriptor 2
    // survives exec.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (standard_error == StandardError::closed)
        ::posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    else
        ::posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    // Closing the only read end before the spawn makes every write the child makes to standard
    // error meet a broken pipe.
    if (standard_error == StandardError::broken_pipe) {
        ::close(pipe_fds[0]);
        pipe_fds[0] = -1;
    }

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The child starts with the default action for a broken pipe, whatever the test runner
    // chose for itself, so that only the program's own choice decides.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (rc != 0) {
        if (pipe_fds[0] != -1) ::close(pipe_fds[0]);
        // On a failed spawn the read end is closed before throwing; there is no child to wait for.
        throw std::runtime_error("cannot start " + argv[0]);
    }

    ProcessEnd end;
    char buffer[4096];
    while (pipe_fds[0] != -1) {
        const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // End of file or a read error other than EINTR ends the capture.
        if (got <= 0) break;
        end.standard_error.append(buffer, static_cast<std::size_t>(got));
    }
    if (pipe_fds[0] != -1) ::close(pipe_fds[0]);

    int status = 0;
    // waitpid is retried when interrupted; only one of exit_status and signal is set, the other
    // keeps its ProcessEnd default.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

}  // namespace kabuk::testing
