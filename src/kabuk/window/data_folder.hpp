#pragma once
// The folder in which the web view engine keeps the service's browsing data.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kabuk::window {

// Reads one environment variable; null when it is not set.
using EnvironmentLookup = const char* (*)(const char* name);

// The user's data folder as an XDG desktop defines it: $XDG_DATA_HOME when it is set and not
// empty, else $HOME/.local/share. Absent when neither can be read.
std::optional<std::filesystem::path> xdg_user_data_folder(EnvironmentLookup lookup);

// The data folder: `data_directory` unchanged when given, else the local application-data
// folder joined with `identifier` (absent when that folder is unknown). When nothing exists at
// the path (a file counts as existing), the folder is created with its missing parents; a
// failure to create it is the error, as the system's message and " (os error N)".
std::expected<std::optional<std::filesystem::path>, std::string> prepare_data_folder(
    const std::optional<std::string>& data_directory, std::string_view identifier,
    const std::optional<std::filesystem::path>& local_app_data);

}  // namespace kabuk::window
