#include "app/context_thread.hpp"

#include <exception>
#include <memory>
#include <string>

#include "kabuk/support/fatal.hpp"
#include "kabuk/support/platform.hpp"

namespace solvari {

namespace {

// Shared by the builder thread and the waiting thread only; the join orders the builder's
// last write before the waiter's read.
struct ResultSlot {
    std::optional<kabuk::ApplicationContext> context;  // empty: the failure mark
};

}  // namespace

std::optional<kabuk::ApplicationContext> build_context_on_builder_thread(
    kabuk::FrontendFileSet files, ContextBuild build, std::size_t stack_reservation) {
    auto slot = std::make_shared<ResultSlot>();
    auto owned_files = std::make_shared<kabuk::FrontendFileSet>(std::move(files));

    auto body = [slot, owned_files, build]() noexcept {
        kabuk::set_current_thread_name(context_builder_thread_name);
        kabuk::FatalUnwindScope unwind_on_fatal;
        try {
            slot->context.emplace(build(std::move(*owned_files)));
        } catch (const kabuk::FatalFailure&) {
            // Reported already; everything built so far has been released by the unwinding.
        } catch (const std::exception& error) {
            try {
                kabuk::fatal(error.what());
            } catch (const kabuk::FatalFailure&) {
            }
        } catch (...) {
            try {
                kabuk::fatal("the context build failed with an unknown error");
            } catch (const kabuk::FatalFailure&) {
            }
        }
    };

    auto thread = kabuk::spawn_thread(stack_reservation, std::move(body));
    if (!thread)
        kabuk::fatal("unable to create thread with 8MiB stack: " + thread.error().diagnostic());
    if (auto joined = kabuk::join_thread(*thread); !joined)
        kabuk::fatal("failed to join on thread: " + joined.error().message + " (os error " +
                     std::to_string(joined.error().code) + ")");
    return std::move(slot->context);
}

}  // namespace solvari
