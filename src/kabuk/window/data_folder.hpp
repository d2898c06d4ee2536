#pragma once
// The folder in which the web view engine keeps the service's browsing data.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kabuk::window {

// The data folder: `data_directory` unchanged when given, else the local application-data
// folder joined with `identifier` (absent when that folder is unknown). When nothing exists at
// the path (a file counts as existing), the folder is created with its missing parents; a
// failure to create it is the error, as the system's message and " (os error N)".
std::expected<std::optional<std::filesystem::path>, std::string> prepare_data_folder(
    const std::optional<std::string>& data_directory, std::string_view identifier,
    const std::optional<std::filesystem::path>& local_app_data);

}  // namespace kabuk::window
