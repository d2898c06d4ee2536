/*
 * Chooses where the web view keeps its data, a given directory taking precedence over the
 * identifier's folder under local application data, and creates that folder when nothing stands at
 * the path yet.
 */
#include "kabuk/window/data_folder.hpp"

#include <system_error>

namespace kabuk::window {

std::expected<std::optional<std::filesystem::path>, std::string> prepare_data_folder(
    const std::optional<std::string>& data_directory, std::string_view identifier,
    const std::optional<std::filesystem::path>& local_app_data) {
    std::filesystem::path folder;
    if (data_directory) {
        folder = *data_directory;
    } else if (local_app_data) {
        folder = *local_app_data / std::filesystem::path{std::string{identifier}};
    } else {
        // Neither source is known: no folder, which is a success, not an error.
        return std::optional<std::filesystem::path>{};
    }

    // symlink_status: a dangling link still stands at the path, so it counts as existing too.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(folder, error);
    // If symlink_status itself fails, the status does not count as existing and creation is tried;
    // create_directories clears the error code on success.
    if (std::filesystem::exists(status)) return std::optional{folder};

    std::filesystem::create_directories(folder, error);
    if (error) {
        return std::unexpected(error.message() + " (os error " + std::to_string(error.value()) + ")");
    }
    return std::optional{folder};
}

}  // namespace kabuk::window
