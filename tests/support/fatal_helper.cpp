// Runs one failure road of the support library, chosen by the first argument, so that a test
// can look at the process's standard error stream and its end.

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>

#include "kabuk/support/fatal.hpp"
#include "kabuk/support/platform.hpp"

namespace {

[[noreturn]] void fail_on_main() { kabuk::fatal("the main thread failed"); }

}  // namespace

int main(int argc, char** argv) {
    kabuk::start_process_on_main_thread();
    const std::string road = argc > 1 ? argv[1] : "";

    if (road == "main") fail_on_main();

    if (road == "twice") {
        // Two reports in one process: only the first carries the hint.
        {
            kabuk::FatalUnwindScope scope;
            try {
                kabuk::fatal("first");
            } catch (const kabuk::FatalFailure&) {
            }
        }
        kabuk::fatal("second");
    }

    if (road == "unnamed") {
        std::thread([] { kabuk::fatal("an unnamed thread failed"); }).join();
        return 0;
    }

    if (road == "named") {
        std::thread([] {
            kabuk::set_current_thread_name("worker");
            kabuk::fatal("a named thread failed");
        }).join();
        return 0;
    }

    if (road == "escaped") {
        // A fatal failure thrown through a frame that may not throw still ends with 101.
        struct Local {
            static void run() noexcept {
                kabuk::FatalUnwindScope scope;
                kabuk::fatal("cut short");
            }
        };
        Local::run();
        return 0;
    }

    if (road == "exception") kabuk::fatal_on_escape([] { throw std::runtime_error("the body threw"); });
    if (road == "unknown-exception") kabuk::fatal_on_escape([] { throw 42; });

    if (road == "allocation") {
        volatile std::size_t huge = std::size_t{1} << 62;
        void* p = ::operator new(huge);
        std::memset(p, 0, 1);
        return 0;
    }

    if (road == "late-stream") {
        // Started without a standard error stream: a file opened later must not receive the
        // report.
        const char* path = argv[2];
        int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        (void)fd;
        kabuk::fatal("not for the file");
    }
    return 2;
}
