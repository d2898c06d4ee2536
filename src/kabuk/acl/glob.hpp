#pragma once
// Glob patterns over window and web view labels.

#include <string_view>

namespace kabuk::acl {

// True when `pattern` matches the whole of `label`. `*` matches any run of characters
// (the empty one too), `?` any one character, `[...]` one character of a set: ranges such as
// `a-z`, a leading `!` or `^` negates, and a `]` right after the opening bracket (or the
// negation) stands for itself. `\` makes the next character literal. A `[` without its closing
// `]` is an ordinary character. Labels are compared byte by byte.
bool glob_match(std::string_view pattern, std::string_view label);

}  // namespace kabuk::acl
