#pragma once
// The page files that the program carries and the shell serves on its local asset address.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kabuk {

struct FrontendFileSet {
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;  // page path -> bytes
    std::vector<std::string> global_script_hashes;  // hold for every page
    std::map<std::string, std::vector<std::string>, std::less<>> page_script_hashes;  // HTML page

    FrontendFileSet() = default;
    FrontendFileSet(FrontendFileSet&&) noexcept = default;
    FrontendFileSet& operator=(FrontendFileSet&&) noexcept = default;
    FrontendFileSet(const FrontendFileSet&) = delete;
    FrontendFileSet& operator=(const FrontendFileSet&) = delete;
};

// What the shell uses of the set, through the context.
class FrontendFiles {
public:
    virtual ~FrontendFiles() = default;

    // Run once when the application starts.
    virtual void set_up() = 0;
    virtual std::optional<std::span<const std::uint8_t>> get(std::string_view page_path) const = 0;
    virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list() const = 0;
    // The hashes that hold for every page, then the page's own.
    virtual std::vector<std::string_view> script_hashes(std::string_view html_path) const = 0;
};

std::unique_ptr<FrontendFiles> make_frontend_files(FrontendFileSet set);

}  // namespace kabuk
