/*
 * Parses a Semantic Versioning string with one Parser that moves forward through the text. run
 * reads major, minor and patch, then an optional "-" pre-release list and an optional "+" build
 * list, and rejects any leftover input. Each failure records its kind, the byte offset and the
 * part being read; fail turns a missing number or dot at the end of the input into unexpected_end.
 * SemverError::diagnostic turns that record into one sentence.
 */
#include "kabuk/support/semver.hpp"

#include <limits>

namespace kabuk {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::expected<SemanticVersion, SemverError> run() {
        // An empty input is reported at byte 0 as part "major".
        if (text_.empty()) return fail(SemverErrorKind::empty, "major");
        SemanticVersion version;

        // <version core> ::= <major> "." <minor> "." <patch>
        auto major = number("major");
        if (!major) return std::unexpected(major.error());
        version.major = *major;
        if (!consume('.')) return fail(SemverErrorKind::expected_dot, "minor");
        auto minor = number("minor");
        if (!minor) return std::unexpected(minor.error());
        version.minor = *minor;
        if (!consume('.')) return fail(SemverErrorKind::expected_dot, "patch");
        auto patch = number("patch");
        if (!patch) return std::unexpected(patch.error());
        version.patch = *patch;

        if (consume('-')) {
            auto identifiers = identifier_list("pre-release", true);
            if (!identifiers) return std::unexpected(identifiers.error());
            version.pre_release = std::move(*identifiers);
        }
        if (consume('+')) {
            auto identifiers = identifier_list("build", false);
            if (!identifiers) return std::unexpected(identifiers.error());
            version.build = std::move(*identifiers);
        }
        // For example, "1.2.3x" fails here with unexpected_character at byte 5.
        if (pos_ != text_.size()) return fail(SemverErrorKind::unexpected_character, "patch");
        return version;
    }

private:
    std::unexpected<SemverError> fail(SemverErrorKind kind, std::string_view part) const {
        // For example, "1.2" stops with pos_ 3 equal to its size, so the missing dot becomes
        // unexpected_end at byte 3 for part "patch".
        if ((kind == SemverErrorKind::expected_number || kind == SemverErrorKind::expected_dot) &&
            pos_ >= text_.size())
            kind = SemverErrorKind::unexpected_end;
        return std::unexpected(SemverError{kind, pos_, part});
    }

    bool consume(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // <numeric identifier> ::= "0" | <positive digit> { <digit> }
    std::expected<std::uint64_t, SemverError> number(std::string_view part) {
        if (pos_ >= text_.size() || !is_digit(text_[pos_]))
            return fail(SemverErrorKind::expected_number, part);
        const std::size_t start = pos_;
        std::uint64_t value = 0;
        while (pos_ < text_.size() && is_digit(text_[pos_])) {
            const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            // value * 10 + digit fits exactly when value <= (max - digit) / 10 under integer
            // division, so the test runs before the multiplication can wrap.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                // Resetting pos_ makes the error point at the number's first digit, not at the
                // digit where it overflowed.
                pos_ = start;
                return fail(SemverErrorKind::overflow, part);
            }
            value = value * 10 + digit;
            ++pos_;
        }
        // "0" on its own passes, but "01" fails at the position of its 0.
        if (text_[start] == '0' && pos_ - start > 1) {
            pos_ = start;
            return fail(SemverErrorKind::leading_zero, part);
        }
        return value;
    }

    // <dot-separated identifiers> ::= <identifier> { "." <identifier> }
    std::expected<std::vector<std::string>, SemverError> identifier_list(std::string_view part,
                                                                         bool pre_release) {
        std::vector<std::string> identifiers;
        for (;;) {
            const std::size_t start = pos_;
            bool all_digits = true;
            // Stops at "." or "+"; in a pre-release list a "+" ends the list and run consumes it
            // next, and in a build list the check below rejects it.
            while (pos_ < text_.size() && text_[pos_] != '.' && text_[pos_] != '+') {
                const char c = text_[pos_];
                // For example, "1.0.0-a_b" fails at byte 7, the "_".
                if (!is_identifier_char(c)) {
                    // A "+" ends a pre-release list; anywhere else it is an invalid character.
                    return fail(SemverErrorKind::invalid_character, part);
                }
                all_digits = all_digits && is_digit(c);
                ++pos_;
            }
            // For example, "1.0.0+a+b" fails at the second "+".
            if (pos_ < text_.size() && text_[pos_] == '+' && !pre_release)
                return fail(SemverErrorKind::invalid_character, part);
            // Catches "1.0.0-", "1.0.0-a..b" and a trailing dot such as "1.0.0+a.".
            if (pos_ == start) return fail(SemverErrorKind::empty_identifier, part);
            // Numeric pre-release identifiers take no leading zeros; build identifiers may.
            if (pre_release && all_digits && text_[start] == '0' && pos_ - start > 1) {
                // "-0a" passes because it is not all digits; "-01" is reported at its first digit.
                pos_ = start;
                return fail(SemverErrorKind::leading_zero, part);
            }
            identifiers.emplace_back(text_.substr(start, pos_ - start));
            // Without another dot the list is complete, and run checks for "+" or the end of the
            // input.
            if (!consume('.')) return identifiers;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::expected<SemanticVersion, SemverError> parse_semver(std::string_view text) {
    // A fresh Parser for each call, so no state carries over between calls.
    return Parser(text).run();
}

std::string SemverError::diagnostic() const {
    std::string text;
    switch (kind) {
        case SemverErrorKind::empty: text = "empty string, expected a semantic version"; break;
        case SemverErrorKind::unexpected_end: text = "unexpected end of input"; break;
        case SemverErrorKind::expected_number: text = "expected a decimal number"; break;
        case SemverErrorKind::leading_zero: text = "invalid leading zero"; break;
        case SemverErrorKind::overflow: text = "value does not fit in 64 bits"; break;
        case SemverErrorKind::expected_dot: text = "expected \".\""; break;
        case SemverErrorKind::empty_identifier: text = "empty identifier"; break;
        case SemverErrorKind::invalid_character: text = "invalid character in identifier"; break;
        case SemverErrorKind::unexpected_character:
            text = "unexpected character after the version";
            break;
    }
    text += " at byte ";
    text += std::to_string(position);
    // These two kinds are not tied to a number or list, so they leave out the part.
    if (kind == SemverErrorKind::empty || kind == SemverErrorKind::unexpected_character)
        return text;
    text += " while parsing the ";
    text += part;
    // For example, "invalid character in identifier at byte 7 while parsing the pre-release
    // identifiers".
    text += (part == "pre-release" || part == "build") ? " identifiers" : " number";
    return text;
}

}  // namespace kabuk
