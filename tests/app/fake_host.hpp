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

}  // namespace kabuk::fake
