/*
 * Reports a fatal failure once on the standard error stream, then either ends the process with
 * status 101 or, on a thread inside a FatalUnwindScope, throws FatalFailure so that thread's work
 * unwinds. Per-thread state (the name and the scope counter) picks the behaviour for each thread,
 * while one process-wide atomic flag lets only the first report carry the stack-trace hint.
 * start_process_on_main_thread must run before anything else: it prepares the streams, names the
 * main thread and installs on_terminate. on_terminate turns a FatalFailure that reached
 * std::terminate into status 101, and otherwise hands over to the earlier handler or aborts.
 */
#include "kabuk/support/fatal.hpp"

#include <atomic>
#include <exception>
#include <string>

#include "kabuk/support/platform.hpp"

#ifndef KABUK_SOURCE_ROOT
// With an empty root, relative_source_path returns every path unchanged.
#define KABUK_SOURCE_ROOT ""
#endif

namespace kabuk {

namespace {

constexpr std::string_view stack_trace_hint =
    "note: run the program under a debugger (gdb: run, then bt) to see a stack trace\n";

thread_local const char* thread_name = nullptr;
// Depth of nested FatalUnwindScope objects on this thread; fatal() throws only while it is above
// zero.
thread_local int unwind_scopes = 0;
// Set by the first fatal() on any thread; exchange makes exactly one caller see false even when
// several fail at once.
std::atomic<bool> reported_before{false};
std::terminate_handler previous_terminate_handler = nullptr;

// Source positions are reported relative to the project's root, as in the repository.
std::string_view relative_source_path(std::string_view path) {
    // For example, root "/build/kabuk" and path "/build/kabuk/src/a.cpp" give "src/a.cpp" once the
    // prefix and the following slashes are removed.
    constexpr std::string_view root = KABUK_SOURCE_ROOT;
    if (!root.empty() && path.starts_with(root)) {
        path.remove_prefix(root.size());
        while (path.starts_with('/')) path.remove_prefix(1);
    }
    return path;
}

[[noreturn]] void on_terminate() {
    // A fatal failure whose unwinding was cut short (for example by a noexcept frame) has been
    // reported already.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing is the only way to learn the type of the exception behind the pointer.
            std::rethrow_exception(current);
        } catch (const FatalFailure&) {
            // fatal() wrote the report before throwing, so only the status remains to be set.
            exit_process(fatal_exit_status);
        } catch (...) {
        }
    }
    // Reached for any other exception or for none; if the earlier handler returns or there is
    // none, fail_fast ends the process.
    if (previous_terminate_handler) previous_terminate_handler();
    fail_fast();
}

}  // namespace

std::string format_failure_report(std::string_view name, std::uint64_t thread_id,
                                  std::source_location where, std::string_view message,
                                  bool first) {
    std::string report;
    // The extra 192 bytes are an estimate for the fixed text, name, path and numbers; a longer
    // report just grows the string.
    report.reserve(message.size() + 192);
    report += "\nthread '";
    report += name;
    report += "' (";
    report += std::to_string(thread_id);
    report += ") failed at ";
    report += relative_source_path(where.file_name());
    report += ':';
    report += std::to_string(where.line());
    report += ':';
    report += std::to_string(where.column());
    report += ":\n";
    report += message;
    report += '\n';
    if (first) report += stack_trace_hint;
    return report;
}

void fatal(std::string_view message, std::source_location where) {
    // True only for the process's first report, which is the only one that gets the stack-trace
    // hint.
    const bool first = !reported_before.exchange(true);
    write_standard_error(format_failure_report(current_thread_name(), current_thread_id(), where,
                                               message, first));
    // The report is written before the throw, so on_terminate and fatal_from_current_exception
    // never write it a second time.
    if (unwind_scopes > 0) throw FatalFailure{};
    exit_process(fatal_exit_status);
}

void fatal_from_current_exception(std::source_location where) {
    try {
        // Rethrows the exception being handled so the handlers below can sort it by type; outside
        // a handler there is nothing to rethrow.
        throw;
    } catch (const FatalFailure&) {
        exit_process(fatal_exit_status);
    } catch (const std::exception& error) {
        // what() becomes the report's message, reported at the caller's position.
        fatal(error.what(), where);
    } catch (...) {
        fatal("an exception of an unknown type escaped", where);
    }
}

// A plain counter, so nested scopes work and the last one to be destroyed restores the
// process-ending behaviour.
FatalUnwindScope::FatalUnwindScope() { ++unwind_scopes; }
FatalUnwindScope::~FatalUnwindScope() { --unwind_scopes; }

void set_current_thread_name(const char* name) {
    // Only the pointer is kept, which is why the name must outlive the thread.
    thread_name = name;
    set_system_thread_name(name);
}

std::string_view current_thread_name() { return thread_name ? thread_name : "<unnamed>"; }

void start_process_on_main_thread() {
    prepare_standard_streams();
    // Only the reports carry the name: renaming the main thread for the system would rename
    // the process as process listings show it.
    thread_name = "main";
    // set_terminate hands back the handler it replaces; on_terminate calls it for anything that is
    // not a FatalFailure.
    previous_terminate_handler = std::set_terminate(on_terminate);
}

// For example, message "m", code 5 and kind "other" give "m (os error 5, kind: other)".
std::string SystemError::diagnostic() const {
    std::string text = message;
    text += " (os error ";
    text += std::to_string(code);
    text += ", kind: ";
    text += kind;
    text += ')';
    return text;
}

}  // namespace kabuk
