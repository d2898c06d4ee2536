/*
 * Serves page files from a FrontendFileSet held in memory. make_frontend_files moves the set into
 * an EmbeddedFrontendFiles, and every lookup hands out spans and string views into that object's
 * own storage, so a result stays valid only while the object lives. set_up has nothing to do,
 * because the data is already in place.
 */
#include "kabuk/context/frontend_files.hpp"

namespace kabuk {

namespace {

class EmbeddedFrontendFiles final : public FrontendFiles {
public:
    explicit EmbeddedFrontendFiles(FrontendFileSet set) : set_(std::move(set)) {}

    void set_up() override {}

    std::optional<std::span<const std::uint8_t>> get(std::string_view page_path) const override {
        auto found = set_.files.find(page_path);
        if (found == set_.files.end()) return std::nullopt;
        // The span points into the stored vector; no bytes are copied.
        return std::span<const std::uint8_t>(found->second);
    }

    std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list() const override {
        std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> pairs;
        pairs.reserve(set_.files.size());
        for (const auto& [path, bytes] : set_.files) pairs.emplace_back(path, bytes);
        return pairs;
    }

    std::vector<std::string_view> script_hashes(std::string_view html_path) const override {
        // Global hashes come first, then the page's own. A page with no entry gets only the global
        // ones, and duplicates between the two lists are kept.
        std::vector<std::string_view> hashes(set_.global_script_hashes.begin(),
                                             set_.global_script_hashes.end());
        if (auto page = set_.page_script_hashes.find(html_path); page != set_.page_script_hashes.end())
            hashes.insert(hashes.end(), page->second.begin(), page->second.end());
        return hashes;
    }

private:
    FrontendFileSet set_;
};

}  // namespace

std::unique_ptr<FrontendFiles> make_frontend_files(FrontendFileSet set) {
    return std::make_unique<EmbeddedFrontendFiles>(std::move(set));
}

}  // namespace kabuk
