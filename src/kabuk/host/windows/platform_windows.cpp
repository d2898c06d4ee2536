// The operating-system services of kabuk/support/platform.hpp on Windows.
#include "kabuk/support/platform.hpp"

#include "kabuk/host/windows/win32.hpp"

#include <bcrypt.h>

#include <memory>
#include "kabuk/support/fatal.hpp"

namespace kabuk {

namespace {

// The process-wide generator of bcryptprimitives.dll: documented never to fail, present from
// Windows 10 on (absent in Wine 8).
using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);
using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

DWORD WINAPI thread_trampoline(void* raw) noexcept {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
    (*body)();
    return 0;
}

}  // namespace

void fill_random(std::span<std::uint8_t> bytes) {
    static const auto process_prng =
        win32::system_function<ProcessPrngFunction>(L"bcryptprimitives.dll", "ProcessPrng");
    if (process_prng != nullptr) {
        process_prng(bytes.data(), bytes.size());
        return;
    }
    // Where ProcessPrng is absent: the system-preferred generator, which is the same
    // cryptographically secure source behind another interface.
    while (!bytes.empty()) {
        const ULONG chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<ULONG>(bytes.size());
        const NTSTATUS status =
            ::BCryptGenRandom(nullptr, bytes.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0)
            fatal("failed to read the system's random source: BCryptGenRandom status " +
                  std::to_string(static_cast<unsigned long>(status)));
        bytes = bytes.subspan(chunk);
    }
}

void write_standard_error(std::string_view text) {
    const HANDLE stream = ::GetStdHandle(STD_ERROR_HANDLE);
    // A windowed program has no standard error stream unless it was started with one.
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
    while (!text.empty()) {
        const DWORD chunk = text.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(text.size());
        DWORD written = 0;
        if (!::WriteFile(stream, text.data(), chunk, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

void exit_process(int status) { ::ExitProcess(static_cast<UINT>(status)); }

void fail_fast() {
    // What the __fastfail intrinsic compiles to: interrupt 0x29 with the reason in RCX. The
    // system ends the process at once with STATUS_STACK_BUFFER_OVERRUN, running nothing of it.
    __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
    __builtin_unreachable();
}

std::uint64_t current_thread_id() { return ::GetCurrentThreadId(); }

void set_system_thread_name(const char* name) {
    // Windows 10 1607 and later.
    static const auto set_description =
        win32::system_function<SetThreadDescriptionFunction>(L"kernel32.dll", "SetThreadDescription");
    if (set_description != nullptr) set_description(::GetCurrentThread(), win32::widen(name).c_str());
}

std::expected<ThreadHandle, SystemError> spawn_thread(std::size_t stack_reservation,
                                                      std::function<void()> body) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    HANDLE thread = ::CreateThread(nullptr, stack_reservation, thread_trampoline, owned.get(),
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return std::unexpected(win32::last_error());
    owned.release();  // the thread owns it now
    return ThreadHandle{reinterpret_cast<std::uintptr_t>(thread)};
}

std::expected<void, SystemError> join_thread(ThreadHandle thread) {
    win32::UniqueHandle handle(reinterpret_cast<HANDLE>(thread.native));
    if (::WaitForSingleObject(handle.get(), INFINITE) == WAIT_FAILED)
        return std::unexpected(win32::last_error());
    return {};
}

// Reports go to the standard error handle itself, a handle that the process opens later is
// never made the standard error handle, and a write to a closed pipe only fails, so there is
// nothing to prepare.
void prepare_standard_streams() {}

}  // namespace kabuk
