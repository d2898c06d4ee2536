#pragma once
// The few operating-system services the portable core needs. The Linux bodies are in
// platform_linux.cpp; the Windows host supplies its own definitions of the same functions.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kabuk {

// An error reported by the operating system.
struct SystemError {
    int code = 0;           // errno on Linux, GetLastError() on Windows
    std::string_view kind;  // a short portable classification, such as "would block"
    std::string message;    // the system's own text for the code

    // "<message> (os error <code>, kind: <kind>)"
    std::string diagnostic() const;
};

// Fills `bytes` from the system's cryptographically secure random source. A source that
// cannot be read is a fatal failure.
void fill_random(std::span<std::uint8_t> bytes);

// Writes `text` to the standard error stream in as few writes as the system allows. Without a
// standard error stream this does nothing.
void write_standard_error(std::string_view text);

// Ends the process at once with `status`, running no destructors and no exit handlers.
[[noreturn]] void exit_process(int status);

// Ends the process at once through the system's fail-fast road (SIGABRT on Linux).
[[noreturn]] void fail_fast();

// The system's identifier of the calling thread.
std::uint64_t current_thread_id();

// Gives the calling thread its name as the system shows it (debuggers, process listings).
void set_system_thread_name(const char* name);

// A started thread that has not been joined yet.
struct ThreadHandle {
    std::uintptr_t native = 0;
};

// Starts a thread whose stack reserves `stack_reservation` bytes of address space (a
// reservation, not a commitment) and runs `body` on it. `body` must not throw.
std::expected<ThreadHandle, SystemError> spawn_thread(std::size_t stack_reservation,
                                                      std::function<void()> body);

// Waits for the thread without a time limit and releases its handle.
std::expected<void, SystemError> join_thread(ThreadHandle thread);

// Makes sure the standard streams 0, 1 and 2 are open (on the null device when the process was
// started without them), so that no file the process opens later takes their place, and that
// writing to a stream whose reader has gone fails quietly instead of ending the process.
void prepare_standard_streams();

}  // namespace kabuk
