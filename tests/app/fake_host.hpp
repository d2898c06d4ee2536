#pragma once
// A host of the tests' own: records what the application asks of it.

#include <optional>
#include <string>
#include <vector>

namespace kabuk::fake {

struct HostRecord {
    // Settings.
    bool engine_installed = true;
    std::optional<std::string> window_failure;  // create_main_window fails with this text
    // What happened.
    int loops_created = 0;
    int engine_questions = 0;
    std::vector<std::string> windows_created;
};

HostRecord& host();

// The fake loop's status when the setup step left no window whose closing would end it.
inline constexpr int never_ending_status = 4;

}  // namespace kabuk::fake
