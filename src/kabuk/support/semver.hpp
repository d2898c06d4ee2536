#pragma once
// Semantic Versioning 2.0.0 (https://semver.org/spec/v2.0.0.html).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kabuk {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
    std::vector<std::string> build;        // dot-separated identifiers after "+"

    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

enum class SemverErrorKind : std::uint8_t {
    empty,                 // nothing to parse
    unexpected_end,        // the input ends where a number or "." must follow
    expected_number,       // a version number part is missing or does not start with a digit
    leading_zero,          // a number or a numeric pre-release identifier starts with 0
    overflow,              // a number does not fit in 64 bits
    expected_dot,          // major and minor must be followed by "."
    empty_identifier,      // an empty pre-release or build identifier
    invalid_character,     // a character outside [0-9A-Za-z-] in an identifier
    unexpected_character,  // anything after the patch number other than "-" or "+"
};

struct SemverError {
    SemverErrorKind kind = SemverErrorKind::empty;
    std::size_t position = 0;  // byte offset in the input where the fault was found
    std::string_view part;     // "major", "minor", "patch", "pre-release" or "build"

    // For example "unexpected end of input at byte 3 while parsing the patch number".
    std::string diagnostic() const;
};

std::expected<SemanticVersion, SemverError> parse_semver(std::string_view text);

}  // namespace kabuk
