#pragma once

#include <cstddef>
#include <optional>

#include "kabuk/context/application_context.hpp"

namespace solvari {

inline constexpr const char* context_builder_thread_name = "context-builder";
inline constexpr std::size_t context_builder_stack_size = 8 * 1024 * 1024;

using ContextBuild = kabuk::ApplicationContext (*)(kabuk::FrontendFileSet&&);

// Runs `build` with `files` on a new thread named "context-builder" whose stack reserves
// `stack_reservation` bytes, and waits for it without a time limit. Gives the context, or
// nothing when the build failed fatally on that thread (its report is written already).
// A thread that cannot be started or waited for is a fatal failure of the calling thread.
std::optional<kabuk::ApplicationContext> build_context_on_builder_thread(
    kabuk::FrontendFileSet files, ContextBuild build,
    std::size_t stack_reservation = context_builder_stack_size);

}  // namespace solvari
