#pragma once

#include <string>
#include <string_view>

#include "kabuk/support/semver.hpp"

namespace kabuk {

// The package's identity. `product_name` is an owned copy; the other texts refer to constant
// data of the program.
struct PackageMetadata {
    std::string product_name;
    SemanticVersion version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;

    PackageMetadata() = default;
    PackageMetadata(PackageMetadata&&) noexcept = default;
    PackageMetadata& operator=(PackageMetadata&&) noexcept = default;
    PackageMetadata(const PackageMetadata&) = delete;
    PackageMetadata& operator=(const PackageMetadata&) = delete;
};

}  // namespace kabuk
