#include "kabuk/acl/glob.hpp"

#include <cstddef>
#include <optional>

namespace kabuk::acl {
namespace {

struct ClassMatch {
    bool matched = false;
    std::size_t end = 0;  // index just past the closing ']'
};

// The bracket expression starting at pattern[start] == '['; nothing when it is not closed.
std::optional<ClassMatch> match_class(std::string_view pattern, std::size_t start, char c) {
    std::size_t i = start + 1;
    bool negated = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        negated = true;
        ++i;
    }
    bool matched = false;
    bool first = true;
    while (i < pattern.size()) {
        char lo = pattern[i];
        if (lo == ']' && !first) {
            return ClassMatch{matched != negated, i + 1};
        }
        first = false;
        if (lo == '\\' && i + 1 < pattern.size()) lo = pattern[++i];
        ++i;
        char hi = lo;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
            hi = pattern[i + 1];
            i += 2;
            if (hi == '\\' && i < pattern.size()) hi = pattern[i++];
        }
        auto uc = static_cast<unsigned char>(c);
        if (static_cast<unsigned char>(lo) <= uc && uc <= static_cast<unsigned char>(hi)) {
            matched = true;
        }
    }
    return std::nullopt;
}

// Whether pattern[pi] (one element, not '*') matches c; sets `next` past the element.
bool match_element(std::string_view pattern, std::size_t pi, char c, std::size_t& next) {
    char p = pattern[pi];
    if (p == '?') {
        next = pi + 1;
        return true;
    }
    if (p == '[') {
        if (auto cls = match_class(pattern, pi, c)) {
            next = cls->end;
            return cls->matched;
        }
    }
    if (p == '\\' && pi + 1 < pattern.size()) {
        next = pi + 2;
        return pattern[pi + 1] == c;
    }
    next = pi + 1;
    return p == c;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view label) {
    std::size_t pi = 0;
    std::size_t li = 0;
    // Where to resume after the most recent '*': pattern index after it, label index it took.
    std::optional<std::size_t> star_pi;
    std::size_t star_li = 0;

    while (li < label.size()) {
        if (pi < pattern.size() && pattern[pi] == '*') {
            star_pi = ++pi;
            star_li = li;
            continue;
        }
        std::size_t next = 0;
        if (pi < pattern.size() && match_element(pattern, pi, label[li], next)) {
            pi = next;
            ++li;
            continue;
        }
        if (!star_pi) return false;
        // Let the last '*' take one more character and try again from there.
        pi = *star_pi;
        li = ++star_li;
    }
    while (pi < pattern.size() && pattern[pi] == '*') ++pi;
    return pi == pattern.size();
}

}  // namespace kabuk::acl
