#pragma once
// Fatal failures: one report on the standard error stream, then the end of the process (or, on a
// thread that asked for it, the end of that thread's work).

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace kabuk {

// The exit status of every fatal failure.
inline constexpr int fatal_exit_status = 101;

// Writes the report for a failure at `where` on the calling thread:
//
//   <line break>
//   thread '<name>' (<system thread id>) failed at <file>:<line>:<column>:
//   <message>
//   note: ... (after the process's first report only)
//
// Then, on a thread inside a FatalUnwindScope, throws FatalFailure so that the thread's own
// work unwinds; on every other thread ends the process with status 101.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// Reports the exception being handled as a fatal failure at `where` and ends the process with
// 101; a FatalFailure has been reported already and only ends it. Call it in a handler only.
[[noreturn]] void fatal_from_current_exception(std::source_location where);

// Runs `body` on a thread without a FatalUnwindScope (the main thread). An exception that
// escapes it is that thread's fatal failure, reported at `where`: the boundary of the entry
// routine and of every callback of the system, which no exception may cross.
template <typename Body>
decltype(auto) fatal_on_escape(Body&& body,
                               std::source_location where = std::source_location::current()) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        fatal_from_current_exception(where);
    }
}

// Thrown by fatal() inside a FatalUnwindScope, after the report has been written. Deliberately
// not a std::exception, so that no handler for ordinary errors takes it by accident.
struct FatalFailure {};

// While one exists on a thread, fatal() on that thread unwinds instead of ending the process.
class FatalUnwindScope {
public:
    FatalUnwindScope();
    ~FatalUnwindScope();
    FatalUnwindScope(const FatalUnwindScope&) = delete;
    FatalUnwindScope& operator=(const FatalUnwindScope&) = delete;
};

// Names the calling thread for failure reports (and for the system, where it keeps names).
// `name` must outlive the thread; a thread never named reports as "<unnamed>".
void set_current_thread_name(const char* name);
std::string_view current_thread_name();

// The process start-up's part, before anything else runs: prepares the standard streams (see
// prepare_standard_streams), names the calling thread "main", and routes a fatal failure that
// escapes to std::terminate to status 101.
void start_process_on_main_thread();

// The text of one report, as fatal() writes it; `first` adds the stack-trace hint.
std::string format_failure_report(std::string_view thread_name, std::uint64_t thread_id,
                                  std::source_location where, std::string_view message, bool first);

}  // namespace kabuk
