#pragma once
// The regular expressions that URL pattern components compile to: the ECMAScript pattern
// syntax of the "v" flag, as far as URL patterns need it, matched by a backtracking engine
// that keeps its backtracking state on the heap, so that the length of the matched text never
// deepens the call stack.
//
// Not supported, and refused when compiling: lookbehind, Unicode property escapes (\p, \P),
// the set operations and nested classes of the "v" flag, and \q{...} string literals.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kabuk::url::pattern {

class RegularExpression {
public:
    // The error is a short English description of what is wrong with `source`.
    static std::expected<RegularExpression, std::string> compile(std::string_view source,
                                                                 bool ignore_case);

    // Like RegExpBuiltinExec on a fresh expression: std::nullopt when there is no match, else
    // the match and its captures (index 0 the whole match); a capture that took no part is
    // std::nullopt. The input is UTF-8 and is matched code point by code point.
    std::optional<std::vector<std::optional<std::string>>> exec(std::string_view input) const;
    bool test(std::string_view input) const;

    std::size_t capture_count() const { return capture_count_; }

    struct Instruction;
    struct CharacterClass;

private:
    bool run(const std::u32string& input, std::size_t start_pc, std::size_t start_position,
             std::vector<std::ptrdiff_t>& slots) const;

    std::vector<Instruction> program_;
    std::vector<CharacterClass> classes_;
    std::size_t capture_count_ = 0;  // without the whole match
    std::size_t loop_registers_ = 0;
    bool ignore_case_ = false;
};

struct RegularExpression::CharacterClass {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;
};

struct RegularExpression::Instruction {
    enum class Op : std::uint8_t {
        character,      // a: the code point
        character_class,  // a: index into classes_
        any,            // any code point but a line terminator
        split,          // try a first, then b
        jump,           // a
        save,           // a: slot
        reset_captures, // a..b: capture numbers to clear
        loop_mark,      // a: loop register; remember the position
        loop_progress,  // a: loop register; fail if nothing was consumed since the mark
        assert_start,
        assert_end,
        word_boundary,
        not_word_boundary,
        backreference,  // a: capture number
        lookahead,      // a: end of the sub-program, b: 1 when negative
        match,
    };
    Op op = Op::match;
    std::size_t a = 0;
    std::size_t b = 0;
};

}  // namespace kabuk::url::pattern
