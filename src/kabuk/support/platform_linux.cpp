#include "kabuk/support/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include "kabuk/support/fatal.hpp"

namespace kabuk {

namespace {

std::string_view error_kind(int code) {
    switch (code) {
        case EAGAIN: return "would block";
        case EINVAL: return "invalid input";
        case EPERM:
        case EACCES: return "permission denied";
        case ENOMEM: return "out of memory";
        case ESRCH: return "not found";
        case EDEADLK: return "deadlock";
        case EINTR: return "interrupted";
        default: return "other";
    }
}

SystemError system_error(int code) {
    char buffer[256];
    // The GNU strerror_r returns the text it chose, which may not be `buffer`.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return SystemError{code, error_kind(code), text};
}

void* thread_trampoline(void* raw) noexcept {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
    (*body)();
    return nullptr;
}

}  // namespace

void fill_random(std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // Without flags getrandom blocks until the kernel's generator is seeded, then never
        // fails for lack of entropy; it may be interrupted or return fewer bytes.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            fatal("failed to read the system's random source: " + system_error(errno).diagnostic());
        }
        filled += static_cast<std::size_t>(got);
    }
}

void write_standard_error(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // no standard error stream, or one that cannot take more: stay silent
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void exit_process(int status) { std::_Exit(status); }

void fail_fast() { std::abort(); }

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(::gettid()); }

void set_system_thread_name(const char* name) {
    // The kernel keeps at most 15 bytes of a thread's name.
    char shortened[16] = {};
    std::strncpy(shortened, name, sizeof shortened - 1);
    ::pthread_setname_np(::pthread_self(), shortened);
}

std::expected<ThreadHandle, SystemError> spawn_thread(std::size_t stack_reservation,
                                                      std::function<void()> body) {
    pthread_attr_t attributes;
    if (int rc = ::pthread_attr_init(&attributes); rc != 0) return std::unexpected(system_error(rc));
    struct AttributesGuard {
        pthread_attr_t* attributes;
        ~AttributesGuard() { ::pthread_attr_destroy(attributes); }
    } guard{&attributes};

    if (int rc = ::pthread_attr_setstacksize(&attributes, stack_reservation); rc != 0)
        return std::unexpected(system_error(rc));

    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread;
    if (int rc = ::pthread_create(&thread, &attributes, thread_trampoline, owned.get()); rc != 0)
        return std::unexpected(system_error(rc));
    owned.release();  // the thread owns it now
    return ThreadHandle{static_cast<std::uintptr_t>(thread)};
}

std::expected<void, SystemError> join_thread(ThreadHandle thread) {
    if (int rc = ::pthread_join(static_cast<pthread_t>(thread.native), nullptr); rc != 0)
        return std::unexpected(system_error(rc));
    return {};
}

void prepare_standard_streams() {
    // A report written to a pipe nobody reads any more must not turn a status into SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free descriptor, which is `fd` itself here.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened != -1 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace kabuk
