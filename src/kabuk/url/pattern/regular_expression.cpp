/*
 * Compiles a regular expression in a subset of ECMAScript Unicode syntax and runs it with a
 * backtracking interpreter. The Parser turns decoded code points into a Node tree, numbers
 * capturing groups and appends character classes straight into the RegularExpression's class
 * table. The Compiler flattens that tree into instructions, and compile wraps them in save 0, save
 * 1 and match. run executes the program with an explicit stack whose frames are either choice
 * points to resume or slot writes to undo. The slot vector holds two entries per capture, with
 * group 0 being the whole match, followed by one register per progress-checked loop. exec tries
 * run at each start position and turns the slot pairs into UTF-8 substrings.
 */
#include "kabuk/url/pattern/regular_expression.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

#include "kabuk/url/pattern/pattern_string.hpp"

namespace kabuk::url::pattern {

namespace {

using Instruction = RegularExpression::Instruction;
using Op = Instruction::Op;
using CharacterClass = RegularExpression::CharacterClass;
using Ranges = std::vector<std::pair<char32_t, char32_t>>;

// Marks a repetition with no upper bound; parsed counts are clamped to unbounded / 20, so a
// written number can never equal it.
constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();
constexpr char32_t max_code_point = 0x10FFFF;
// A bound on the compiled size, so that nested counted repetitions cannot blow up memory.
constexpr std::size_t max_program_size = 100000;

// The ranges behind \d, \w and \s. Together with complement they give \D, \W and \S.
Ranges digit_ranges() { return {{U'0', U'9'}}; }
Ranges word_ranges() { return {{U'0', U'9'}, {U'A', U'Z'}, {U'_', U'_'}, {U'a', U'z'}}; }
Ranges space_ranges() {
    return {{0x09, 0x0D}, {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680}, {0x2000, 0x200A},
            {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
}

// Takes the ranges by value and sorts them, then emits the gaps, with next holding the first code
// point not yet covered. Example: {'0','9'} gives {0, 0x2F} and {0x3A, 0x10FFFF}.
Ranges complement(Ranges ranges) {
    std::sort(ranges.begin(), ranges.end());
    Ranges out;
    char32_t next = 0;
    for (auto [lo, hi] : ranges) {
        if (lo > next) out.emplace_back(next, lo - 1);
        // Only moves forward, so a range nested inside an earlier one, such as {'b','c'} after
        // {'a','z'}, cannot pull next back and create a false gap.
        if (hi + 1 > next) next = hi + 1;
    }
    // When the last range ends at 0x10FFFF, next becomes 0x110000 and no tail range is added.
    if (next <= max_code_point) out.emplace_back(next, max_code_point);
    return out;
}

// A linear scan, so the ranges need not be sorted or disjoint; parse_class relies on this.
bool in_ranges(const Ranges& ranges, char32_t c) {
    for (auto [lo, hi] : ranges)
        if (c >= lo && c <= hi) return true;
    return false;
}

// Simple case folding for the Latin letters of ASCII and Latin-1.
char32_t fold(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}
// The reverse of fold; 0xF7, the division sign, is likewise left alone.
char32_t unfold(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
}

bool is_word_character(char32_t c) { return in_ranges(word_ranges(), c); }
// The characters that '.' refuses to match.
bool is_line_terminator(char32_t c) { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }

// One node type for every construct. code_point is used by character, class_index (an index into
// the classes table) by character_class, min, max and greedy by repeat, negative by lookahead, and
// assertion by assertion nodes. Sequence and alternation keep their items in children. Group,
// lookahead and repeat nodes keep their single body at children.front().
struct Node {
    enum class Kind : std::uint8_t {
        empty,
        character,
        character_class,
        any,
        sequence,
        alternation,
        group,
        repeat,
        assertion,
        lookahead,
        backreference,
    };
    Kind kind = Kind::empty;
    char32_t code_point = 0;
    std::size_t class_index = 0;
    std::vector<Node> children;
    std::size_t capture = 0;  // group: its number, 0 when it does not capture
    std::size_t min = 0;
    std::size_t max = 0;
    bool greedy = true;
    bool negative = false;
    Op assertion = Op::assert_start;
    std::size_t backreference = 0;
    // Set only for \k<name>; resolve_names turns it into the number in backreference.
    std::string backreference_name;
    std::size_t first_capture = 0;  // the captures inside: [first_capture, last_capture)
    std::size_t last_capture = 0;
};

// A recursive-descent parser over code points. It writes character classes straight into the
// caller's table, so the class_index in a node refers to the owning RegularExpression's classes.
class Parser {
public:
    Parser(std::u32string source, std::vector<CharacterClass>& classes)
        : source_(std::move(source)), classes_(classes) {}

    // Counts captures up front so that \N may name a later group. It resolves named references
    // only after the whole parse, because \k<name> may come before its group.
    std::expected<Node, std::string> run() {
        total_captures_ = count_captures();
        auto node = parse_disjunction();
        if (!node) return node;
        // Alternatives stop only at '|' or ')', and parse_disjunction consumes every '|', so any
        // text left over at top level starts with ')'.
        if (position_ < source_.size()) return std::unexpected(std::string("unmatched ')'"));
        if (auto r = resolve_names(*node); !r) return std::unexpected(r.error());
        return node;
    }

    // next_capture_ starts at 1 because number 0 is the whole match. After "(a)(b)" it is 3, which
    // gives a count of 2.
    std::size_t capture_count() const { return next_capture_ - 1; }

private:
    bool eof() const { return position_ >= source_.size(); }
    // Returns 0 past the end. Because NUL is a legal pattern character, callers pair a comparison
    // with eof() wherever the 0 could be mistaken for input.
    char32_t peek(std::size_t ahead = 0) const {
        return position_ + ahead < source_.size() ? source_[position_ + ahead] : 0;
    }
    // Compares a literal at the current position without consuming it.
    bool at(std::u32string_view text) const {
        return source_.size() - position_ >= text.size() &&
               std::u32string_view(source_).substr(position_, text.size()) == text;
    }
    static std::unexpected<std::string> error(std::string message) {
        return std::unexpected(std::move(message));
    }

    // Capturing groups, counted before parsing, since "\N" may refer to a later group.
    std::size_t count_captures() const {
        std::size_t count = 0;
        bool in_class = false;
        for (std::size_t i = 0; i < source_.size(); ++i) {
            const char32_t c = source_[i];
            if (c == U'\\') {
                // Skips the escaped character, so "\(" and "\[" never open a group or a class.
                ++i;
            } else if (in_class) {
                if (c == U']') in_class = false;
            } else if (c == U'[') {
                in_class = true;
            } else if (c == U'(') {
                // "(?<" counts as a capture only when the next character is neither '=' nor '!',
                // since "(?<=" and "(?<!" are lookbehinds.
                if (i + 1 < source_.size() && source_[i + 1] == U'?') {
                    if (i + 3 < source_.size() && source_[i + 2] == U'<' && source_[i + 3] != U'=' &&
                        source_[i + 3] != U'!')
                        ++count;
                } else {
                    ++count;
                }
            }
        }
        return count;
    }

    // A single alternative is returned unwrapped. An empty alternative, as in "a|", is a sequence
    // with no children and matches the empty string.
    std::expected<Node, std::string> parse_disjunction() {
        std::vector<Node> alternatives;
        auto first = parse_alternative();
        if (!first) return first;
        alternatives.push_back(std::move(*first));
        while (peek() == U'|' && !eof()) {
            ++position_;
            auto next = parse_alternative();
            if (!next) return next;
            alternatives.push_back(std::move(*next));
        }
        if (alternatives.size() == 1) return std::move(alternatives.front());
        Node node;
        node.kind = Node::Kind::alternation;
        node.children = std::move(alternatives);
        return node;
    }

    std::expected<Node, std::string> parse_alternative() {
        Node node;
        node.kind = Node::Kind::sequence;
        while (!eof() && peek() != U'|' && peek() != U')') {
            auto term = parse_term();
            if (!term) return term;
            node.children.push_back(std::move(*term));
        }
        return node;
    }

    // Parses one atom or assertion, then an optional quantifier that wraps it in a repeat node.
    // Assertions and lookaheads are marked not quantifiable, so "^*" is an error rather than a
    // repeat.
    std::expected<Node, std::string> parse_term() {
        const char32_t c = peek();
        Node atom;
        bool quantifiable = true;
        if (c == U'^' || c == U'$') {
            ++position_;
            atom.kind = Node::Kind::assertion;
            atom.assertion = c == U'^' ? Op::assert_start : Op::assert_end;
            quantifiable = false;
        } else if (at(U"\\b") || at(U"\\B")) {
            atom.kind = Node::Kind::assertion;
            atom.assertion = peek(1) == U'b' ? Op::word_boundary : Op::not_word_boundary;
            position_ += 2;
            quantifiable = false;
        } else if (at(U"(?=") || at(U"(?!")) {
            atom.kind = Node::Kind::lookahead;
            atom.negative = peek(2) == U'!';
            position_ += 3;
            // The body lands in atom.children; the returned node only carries an error.
            auto inner = parse_group_body(atom);
            if (!inner) return inner;
            quantifiable = false;
        } else if (at(U"(?<=") || at(U"(?<!")) {
            return error("lookbehind assertions are not supported");
        } else {
            auto parsed = parse_atom();
            if (!parsed) return parsed;
            atom = std::move(*parsed);
        }
        const char32_t q = peek();
        // Without a quantifier the atom is returned as it is.
        if (eof() || (q != U'*' && q != U'+' && q != U'?' && q != U'{')) return atom;
        if (!quantifiable) return error("nothing to repeat");
        // The defaults suit '*'; '+' raises min to 1 and '?' lowers max to 1.
        std::size_t min = 0, max = unbounded;
        if (q == U'*') {
            ++position_;
        } else if (q == U'+') {
            min = 1;
            ++position_;
        } else if (q == U'?') {
            max = 1;
            ++position_;
        } else {
            auto bounds = parse_braces();
            if (!bounds) return std::unexpected(bounds.error());
            min = bounds->first;
            max = bounds->second;
        }
        Node repeat;
        repeat.kind = Node::Kind::repeat;
        repeat.min = min;
        repeat.max = max;
        // A trailing '?' makes the repetition lazy, as in "a+?".
        if (peek() == U'?' && !eof()) {
            repeat.greedy = false;
            ++position_;
        }
        // The repeat inherits the capture range of its atom so that each iteration can clear those
        // groups.
        repeat.first_capture = atom.first_capture;
        repeat.last_capture = atom.last_capture;
        repeat.children.push_back(std::move(atom));
        return repeat;
    }

    // Accepts {n}, {n,} and {n,m}. For example "{3}" gives (3, 3), "{2,}" gives (2, unbounded),
    // and "{,3}" fails because the first number is required.
    std::expected<std::pair<std::size_t, std::size_t>, std::string> parse_braces() {
        ++position_;  // '{'
        auto number = [&]() -> std::optional<std::size_t> {
            if (!(peek() >= U'0' && peek() <= U'9') || eof()) return std::nullopt;
            std::size_t value = 0;
            while (!eof() && peek() >= U'0' && peek() <= U'9') {
                // The clamp keeps value * 10 + 9 from overflowing and keeps every finite count
                // below unbounded.
                value = std::min<std::size_t>(value * 10 + (peek() - U'0'), unbounded / 20);
                ++position_;
            }
            return value;
        };
        auto min = number();
        if (!min) return error("incomplete quantifier");
        std::size_t max = *min;
        if (peek() == U',' && !eof()) {
            ++position_;
            if (peek() == U'}') {
                max = unbounded;
            } else {
                auto m = number();
                if (!m) return error("incomplete quantifier");
                max = *m;
            }
        }
        if (peek() != U'}' || eof()) return error("incomplete quantifier");
        ++position_;
        // For example "{3,2}" is rejected.
        if (max < *min) return error("numbers out of order in a quantifier");
        return std::pair{*min, max};
    }

    // The rest of a group after its opening, up to and including ')'.
    std::expected<Node, std::string> parse_group_body(Node& group) {
        group.first_capture = next_capture_;
        auto inner = parse_disjunction();
        if (!inner) return inner;
        if (peek() != U')' || eof()) return error("unterminated group");
        ++position_;
        group.children.push_back(std::move(*inner));
        group.last_capture = next_capture_;
        return Node{};
    }

    std::expected<Node, std::string> parse_atom() {
        const char32_t c = peek();
        Node node;
        switch (c) {
        case U'.':
            ++position_;
            node.kind = Node::Kind::any;
            return node;
        case U'(': {
            node.kind = Node::Kind::group;
            // Non-capturing: capture stays 0, so the compiler emits no save instructions for it.
            if (at(U"(?:")) {
                position_ += 3;
            } else if (at(U"(?<")) {
                position_ += 3;
                std::string name;
                auto parsed = parse_group_name(name);
                if (!parsed) return std::unexpected(parsed.error());
                if (names_.contains(name)) return error("duplicate group name '" + name + "'");
                // The number is taken in order of the opening parentheses, the same order
                // count_captures uses.
                node.capture = next_capture_++;
                names_[name] = node.capture;
            } else if (at(U"(?")) {
                // Any other "(?" form, such as an inline flag group, is rejected.
                return error("invalid or unsupported group '(?" + encode_utf8(std::u32string(1, peek(2))) + "'");
            } else {
                ++position_;
                node.capture = next_capture_++;
            }
            // A capturing group's range must include its own number. Example: for "(a)", capture
            // is 1 and next_capture_ is already 2, so parse_group_body records [2, 2); replacing
            // the start with 1 gives [1, 2), which lets a repeat over it reset group 1.
            const std::size_t first = node.capture ? node.capture : next_capture_;
            auto body = parse_group_body(node);
            if (!body) return body;
            node.first_capture = first;
            return node;
        }
        case U'[':
            return parse_class();
        case U'\\':
            return parse_atom_escape();
        // A quantifier where an atom should be, as in "a|*b".
        case U'*': case U'+': case U'?': case U'{':
            return error("nothing to repeat");
        // In Unicode mode a lone ']' or '}' is a syntax error rather than a literal.
        case U']': case U'}':
            return error("lone '" + encode_utf8(std::u32string(1, c)) + "'");
        default:
            ++position_;
            node.kind = Node::Kind::character;
            node.code_point = c;
            return node;
        }
    }

    // After "(?<" or "\k<": an identifier and ">".
    std::expected<void, std::string> parse_group_name(std::string& name) {
        std::u32string text;
        while (!eof() && peek() != U'>') {
            if (!is_valid_name_code_point(peek(), text.empty())) return error("invalid group name");
            text.push_back(peek());
            ++position_;
        }
        if (eof() || text.empty()) return error("invalid group name");
        ++position_;
        name = encode_utf8(text);
        return {};
    }

    // Returns the class's index in the shared table, which a character_class node stores.
    std::size_t add_class(Ranges ranges, bool negated) {
        classes_.push_back(CharacterClass{std::move(ranges), negated});
        return classes_.size() - 1;
    }

    static int hex_value(char32_t c) {
        if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
        if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
        if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
        return -1;
    }

    // Reads exactly the given number of hex digits and consumes them only if all are valid, so
    // "\x4g" fails without moving.
    std::optional<char32_t> parse_hex(std::size_t digits) {
        char32_t value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const int h = hex_value(peek(i));
            if (h < 0 || position_ + i >= source_.size()) return std::nullopt;
            value = value * 16 + static_cast<char32_t>(h);
        }
        position_ += digits;
        return value;
    }

    // A CharacterEscape after "\" (https://tc39.es/ecma262/#prod-CharacterEscape), in
    // Unicode mode. `in_class` allows the escapes of class contents.
    std::expected<char32_t, std::string> parse_character_escape(bool in_class) {
        const char32_t c = peek();
        ++position_;
        switch (c) {
        case U'f': return U'\f';
        case U'n': return U'\n';
        case U'r': return U'\r';
        case U't': return U'\t';
        case U'v': return U'\v';
        // The letter's value modulo 32; for example 'J' (0x4A) gives 10, a line feed.
        case U'c': {
            const char32_t letter = peek();
            if ((letter >= U'a' && letter <= U'z') || (letter >= U'A' && letter <= U'Z')) {
                ++position_;
                return letter % 32;
            }
            return error("invalid control escape");
        }
        // "\0" is NUL only if no digit follows, so "\01" is an error.
        case U'0':
            if (peek() >= U'0' && peek() <= U'9' && !eof()) return error("invalid decimal escape");
            return U'\0';
        case U'x': {
            auto value = parse_hex(2);
            if (!value) return error("invalid hexadecimal escape");
            return *value;
        }
        case U'u': {
            // The braced form takes any number of digits, but fails as soon as the value passes
            // 0x10FFFF.
            if (peek() == U'{') {
                ++position_;
                char32_t value = 0;
                std::size_t digits = 0;
                while (!eof() && hex_value(peek()) >= 0) {
                    value = value * 16 + static_cast<char32_t>(hex_value(peek()));
                    if (value > max_code_point) return error("invalid Unicode escape");
                    ++position_;
                    ++digits;
                }
                if (digits == 0 || peek() != U'}' || eof()) return error("invalid Unicode escape");
                ++position_;
                return value;
            }
            auto value = parse_hex(4);
            if (!value) return error("invalid Unicode escape");
            if (*value >= 0xD800 && *value <= 0xDBFF && at(U"\\u")) {
                const std::size_t saved = position_;
                position_ += 2;
                auto low = parse_hex(4);
                if (low && *low >= 0xDC00 && *low <= 0xDFFF)
                    return 0x10000 + ((*value - 0xD800) << 10) + (*low - 0xDC00);
                position_ = saved;
            }
            return *value;
        }
        default:
            break;
        }
        // Only syntax characters may be escaped to themselves outside a class. Inside a class,
        // some further punctuators may also be escaped to themselves, and "\b" means backspace.
        static constexpr std::u32string_view syntax_characters = U"^$\\.*+?()[]{}|/";
        if (syntax_characters.find(c) != std::u32string_view::npos) return c;
        if (in_class) {
            static constexpr std::u32string_view class_punctuators = U"&-!#%,:;<=>@`~";
            if (class_punctuators.find(c) != std::u32string_view::npos) return c;
            if (c == U'b') return U'\b';
        }
        return error("invalid escape '\\" + encode_utf8(std::u32string(1, c)) + "'");
    }

    // \d \D \s \S \w \W, or nothing.
    std::optional<Ranges> parse_class_escape() {
        const char32_t c = peek();
        Ranges ranges;
        switch (c) {
        case U'd': case U'D': ranges = digit_ranges(); break;
        case U's': case U'S': ranges = space_ranges(); break;
        case U'w': case U'W': ranges = word_ranges(); break;
        default: return std::nullopt;
        }
        // The letter is consumed only when it names a class escape; otherwise the caller parses it
        // as a character escape.
        ++position_;
        if (c == U'D' || c == U'S' || c == U'W') ranges = complement(std::move(ranges));
        return ranges;
    }

    // A decimal reference reads all of its digits and is checked against the total counted up
    // front, so "\2(a)(b)" is valid while "\3(a)(b)" is not. A named reference keeps its name
    // until resolve_names runs.
    std::expected<Node, std::string> parse_atom_escape() {
        ++position_;  // '\'
        if (eof()) return error("'\\' at the end of the pattern");
        Node node;
        const char32_t c = peek();
        if (c >= U'1' && c <= U'9') {
            std::size_t number = 0;
            while (!eof() && peek() >= U'0' && peek() <= U'9') {
                number = std::min<std::size_t>(number * 10 + (peek() - U'0'), unbounded / 20);
                ++position_;
            }
            if (number > total_captures_) return error("invalid back reference");
            node.kind = Node::Kind::backreference;
            node.backreference = number;
            return node;
        }
        if (c == U'k') {
            ++position_;
            if (peek() != U'<' || eof()) return error("invalid named reference");
            ++position_;
            node.kind = Node::Kind::backreference;
            auto parsed = parse_group_name(node.backreference_name);
            if (!parsed) return std::unexpected(parsed.error());
            return node;
        }
        if (c == U'p' || c == U'P') return error("Unicode property escapes are not supported");
        // Outside a class, \d and the like become a one-class node.
        if (auto ranges = parse_class_escape()) {
            node.kind = Node::Kind::character_class;
            node.class_index = add_class(std::move(*ranges), false);
            return node;
        }
        auto code_point = parse_character_escape(false);
        if (!code_point) return std::unexpected(code_point.error());
        node.kind = Node::Kind::character;
        node.code_point = *code_point;
        return node;
    }

    // One ClassSetOperand that is a single character or a class escape.
    std::expected<Ranges, std::string> parse_class_atom(bool& single) {
        const char32_t c = peek();
        single = true;
        if (c == U'\\') {
            ++position_;
            if (eof()) return error("'\\' at the end of the pattern");
            if (peek() == U'p' || peek() == U'P') return error("Unicode property escapes are not supported");
            if (peek() == U'q') return error("string literals in classes are not supported");
            if (auto ranges = parse_class_escape()) {
                single = false;
                return std::move(*ranges);
            }
            auto code_point = parse_character_escape(true);
            if (!code_point) return std::unexpected(code_point.error());
            return Ranges{{*code_point, *code_point}};
        }
        if (c == U'[') return error("nested classes are not supported");
        // These characters must be escaped inside a class.
        static constexpr std::u32string_view class_syntax_characters = U"(){}/-|";
        if (class_syntax_characters.find(c) != std::u32string_view::npos)
            return error("'" + encode_utf8(std::u32string(1, c)) + "' must be escaped in a class");
        // A doubled punctuator such as "!!" is reserved and rejected.
        static constexpr std::u32string_view double_punctuators = U"&!#$%*+,.:;<=>?@^`~";
        if (double_punctuators.find(c) != std::u32string_view::npos && peek(1) == c)
            return error("reserved double punctuator in a class");
        ++position_;
        return Ranges{{c, c}};
    }

    // Collects ranges unsorted and possibly overlapping, which in_ranges tolerates. Negation is
    // kept as a flag instead of being complemented, and class_matches applies that flag after any
    // case folding.
    std::expected<Node, std::string> parse_class() {
        ++position_;  // '['
        bool negated = false;
        if (peek() == U'^' && !eof()) {
            negated = true;
            ++position_;
        }
        Ranges ranges;
        while (true) {
            if (eof()) return error("unterminated class");
            if (peek() == U']') {
                ++position_;
                break;
            }
            // "&&" and "--" would be set operations, so they are refused rather than read as
            // literals.
            if (at(U"&&") || at(U"--")) return error("class set operations are not supported");
            bool single = false;
            auto first = parse_class_atom(single);
            if (!first) return std::unexpected(first.error());
            if (peek() == U'-' && !eof()) {
                if (peek(1) == U'-') return error("class set operations are not supported");
                ++position_;
                bool single_last = false;
                auto last = parse_class_atom(single_last);
                if (!last) return std::unexpected(last.error());
                if (!single || !single_last) return error("invalid class range");
                // For a single atom the range list has exactly one entry, so its lower end is the
                // code point itself.
                const char32_t lo = first->front().first;
                const char32_t hi = last->front().first;
                if (lo > hi) return error("range out of order in a class");
                ranges.emplace_back(lo, hi);
                continue;
            }
            ranges.insert(ranges.end(), first->begin(), first->end());
        }
        Node node;
        node.kind = Node::Kind::character_class;
        node.class_index = add_class(std::move(ranges), negated);
        return node;
    }

    // Walks the whole tree, filling in the number for each named reference; numbered references
    // are left as they are.
    std::expected<void, std::string> resolve_names(Node& node) {
        if (node.kind == Node::Kind::backreference && !node.backreference_name.empty()) {
            auto it = names_.find(node.backreference_name);
            if (it == names_.end()) return error("reference to an unknown group name");
            node.backreference = it->second;
        }
        for (Node& child : node.children)
            if (auto r = resolve_names(child); !r) return r;
        return {};
    }

    // classes_ refers to the RegularExpression being built, and names_ maps each group name to its
    // capture number.
    std::u32string source_;
    std::vector<CharacterClass>& classes_;
    std::size_t position_ = 0;
    std::size_t next_capture_ = 1;
    std::size_t total_captures_ = 0;
    std::map<std::string, std::size_t> names_;
};

// Appends instructions to the caller's program and counts the loop registers it hands out. add
// returns the index of each new instruction so that jump targets can be patched once they are
// known.
class Compiler {
public:
    Compiler(std::vector<Instruction>& program, std::size_t& loop_registers)
        : program_(program), loop_registers_(loop_registers) {}

    std::expected<void, std::string> emit(const Node& node) {
        // Checked on every call, including recursive ones, so a deeply nested pattern also stops
        // growing once the program passes the bound.
        if (program_.size() > max_program_size) return std::unexpected(std::string("pattern too large"));
        switch (node.kind) {
        case Node::Kind::empty:
            return {};
        case Node::Kind::character:
            add(Op::character, node.code_point);
            return {};
        case Node::Kind::character_class:
            add(Op::character_class, node.class_index);
            return {};
        case Node::Kind::any:
            add(Op::any);
            return {};
        case Node::Kind::assertion:
            add(node.assertion);
            return {};
        case Node::Kind::backreference:
            add(Op::backreference, node.backreference);
            return {};
        case Node::Kind::sequence:
            for (const Node& child : node.children)
                if (auto r = emit(child); !r) return r;
            return {};
        // For "a|b|c" this emits: split(next, L2) a jump(end); L2: split(next, L3) b jump(end);
        // L3: c; end. The last alternative needs no split, and run tries the earlier alternatives
        // first.
        case Node::Kind::alternation: {
            std::vector<std::size_t> jumps;
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                std::size_t split = 0;
                const bool last = i + 1 == node.children.size();
                if (!last) split = add(Op::split, program_.size() + 1);
                if (auto r = emit(node.children[i]); !r) return r;
                if (!last) {
                    jumps.push_back(add(Op::jump));
                    program_[split].b = program_.size();
                }
            }
            // Every jump is patched to the first instruction after the last alternative.
            for (std::size_t j : jumps) program_[j].a = program_.size();
            return {};
        }
        case Node::Kind::group:
            // Capture k uses slots 2k and 2k + 1, for its start and end position.
            if (node.capture) add(Op::save, 2 * node.capture);
            if (auto r = emit(node.children.front()); !r) return r;
            if (node.capture) add(Op::save, 2 * node.capture + 1);
            return {};
        case Node::Kind::lookahead: {
            // b marks a negative lookahead. The body ends in its own match instruction, where
            // run's nested call returns, and a is patched to the instruction after it, where the
            // outer run resumes.
            const std::size_t look = add(Op::lookahead, 0, node.negative ? 1 : 0);
            if (auto r = emit(node.children.front()); !r) return r;
            add(Op::match);
            program_[look].a = program_.size();
            return {};
        }
        case Node::Kind::repeat:
            return emit_repeat(node);
        }
        return {};
    }

    std::size_t add(Op op, std::size_t a = 0, std::size_t b = 0) {
        program_.push_back(Instruction{op, a, b});
        return program_.size() - 1;
    }

private:
    // One iteration of a repetition: captures inside start out undefined again.
    std::expected<void, std::string> emit_iteration(const Node& node, bool check_progress) {
        std::size_t reg = 0;
        if (check_progress) {
            reg = loop_registers_++;
            add(Op::loop_mark, reg);
        }
        if (node.last_capture > node.first_capture)
            add(Op::reset_captures, node.first_capture, node.last_capture);
        if (auto r = emit(node.children.front()); !r) return r;
        if (check_progress) add(Op::loop_progress, reg);
        return {};
    }

    // Unrolls the repetition: min mandatory copies, then either a split-and-jump loop or (max −
    // min) optional copies, each behind a split. Example: "a{2,3}" becomes a a split a. Every
    // split exits to the end, so skipping one optional copy also skips the rest.
    std::expected<void, std::string> emit_repeat(const Node& node) {
        for (std::size_t i = 0; i < node.min; ++i) {
            if (program_.size() > max_program_size) return std::unexpected(std::string("pattern too large"));
            if (auto r = emit_iteration(node, false); !r) return r;
        }
        if (node.max == unbounded) {
            // The split's targets are set after the body is emitted, when the exit address is
            // known.
            const std::size_t loop = add(Op::split);
            const std::size_t body = program_.size();
            if (auto r = emit_iteration(node, true); !r) return r;
            add(Op::jump, loop);
            set_split(loop, body, program_.size(), node.greedy);
            return {};
        }
        std::vector<std::size_t> splits;
        for (std::size_t i = node.min; i < node.max; ++i) {
            if (program_.size() > max_program_size) return std::unexpected(std::string("pattern too large"));
            splits.push_back(add(Op::split));
            if (auto r = emit_iteration(node, true); !r) return r;
        }
        for (std::size_t s : splits) set_split(s, s + 1, program_.size(), node.greedy);
        return {};
    }

    // run takes branch a first and pushes b as the alternative, so a greedy split tries the body
    // first and a lazy one tries the exit first.
    void set_split(std::size_t at, std::size_t body, std::size_t exit, bool greedy) {
        program_[at].a = greedy ? body : exit;
        program_[at].b = greedy ? exit : body;
    }

    std::vector<Instruction>& program_;
    std::size_t& loop_registers_;
};

}  // namespace

// Wraps the program in save 0 and save 1 so that slots 0 and 1 give the bounds of the whole match.
// As a result program_[1] is the pattern's first instruction, which exec checks for '^'.
std::expected<RegularExpression, std::string> RegularExpression::compile(std::string_view source,
                                                                         bool ignore_case) {
    RegularExpression re;
    re.ignore_case_ = ignore_case;
    Parser parser(decode_utf8(source), re.classes_);
    auto tree = parser.run();
    if (!tree) return std::unexpected(tree.error());
    re.capture_count_ = parser.capture_count();
    Compiler compiler(re.program_, re.loop_registers_);
    compiler.add(Op::save, 0);
    if (auto r = compiler.emit(*tree); !r) return std::unexpected(r.error());
    compiler.add(Op::save, 1);
    compiler.add(Op::match);
    return re;
}

// A backtracking interpreter. It returns true at the first match instruction it reaches, which for
// a nested lookahead call is the match at the end of that body. On failure it pops frames, undoing
// slot writes until it reaches a choice point; an empty stack means no match from this start.
bool RegularExpression::run(const std::u32string& input, std::size_t start_pc,
                            std::size_t start_position, std::vector<std::ptrdiff_t>& slots) const {
    struct Frame {
        bool undo;
        std::size_t pc_or_slot;
        std::ptrdiff_t value;  // the position to resume at, or the slot's old value
    };
    std::vector<Frame> stack;
    std::size_t pc = start_pc;
    std::size_t position = start_position;
    const std::size_t n = input.size();
    // Pushes an undo frame only when the value actually changes, which keeps the stack from
    // growing on repeated identical writes.
    auto set_slot = [&](std::size_t slot, std::ptrdiff_t value) {
        if (slots[slot] == value) return;
        stack.push_back(Frame{true, slot, slots[slot]});
        slots[slot] = value;
    };
    auto class_matches = [&](const CharacterClass& cls, char32_t c) {
        bool hit = in_ranges(cls.ranges, c);
        // In case-insensitive mode, both the folded and the unfolded form of the character are
        // tried before negation is applied.
        if (!hit && ignore_case_) hit = in_ranges(cls.ranges, fold(c)) || in_ranges(cls.ranges, unfold(c));
        return hit != cls.negated;
    };
    // Loop registers follow the capture slots. For example, with 2 captures the slots are 0 to 5
    // and loop register 0 is slot 6.
    const std::size_t loop_base = 2 * (capture_count_ + 1);
    while (true) {
        const Instruction& ins = program_[pc];
        bool ok = true;
        switch (ins.op) {
        case Op::character:
            if (position < n && (input[position] == ins.a ||
                                 (ignore_case_ && fold(input[position]) == fold(static_cast<char32_t>(ins.a))))) {
                ++position;
                ++pc;
            } else {
                ok = false;
            }
            break;
        case Op::character_class:
            if (position < n && class_matches(classes_[ins.a], input[position])) {
                ++position;
                ++pc;
            } else {
                ok = false;
            }
            break;
        case Op::any:
            if (position < n && !is_line_terminator(input[position])) {
                ++position;
                ++pc;
            } else {
                ok = false;
            }
            break;
        case Op::split:
            // Continues at a and records b with the current position, to be resumed if the path
            // through a fails.
            stack.push_back(Frame{false, ins.b, static_cast<std::ptrdiff_t>(position)});
            pc = ins.a;
            break;
        case Op::jump:
            pc = ins.a;
            break;
        case Op::save:
            set_slot(ins.a, static_cast<std::ptrdiff_t>(position));
            ++pc;
            break;
        case Op::reset_captures:
            for (std::size_t k = ins.a; k < ins.b; ++k) {
                set_slot(2 * k, -1);
                set_slot(2 * k + 1, -1);
            }
            ++pc;
            break;
        case Op::loop_mark:
            set_slot(loop_base + ins.a, static_cast<std::ptrdiff_t>(position));
            ++pc;
            break;
        case Op::loop_progress:
            // Fails an iteration that ends at the position where it started, which is how empty
            // loops end.
            ok = slots[loop_base + ins.a] != static_cast<std::ptrdiff_t>(position);
            ++pc;
            break;
        case Op::assert_start:
            ok = position == 0;
            ++pc;
            break;
        case Op::assert_end:
            ok = position == n;
            ++pc;
            break;
        case Op::word_boundary:
        case Op::not_word_boundary: {
            const bool before = position > 0 && is_word_character(input[position - 1]);
            const bool after = position < n && is_word_character(input[position]);
            ok = (before != after) == (ins.op == Op::word_boundary);
            ++pc;
            break;
        }
        case Op::backreference: {
            const std::ptrdiff_t s = slots[2 * ins.a];
            const std::ptrdiff_t e = slots[2 * ins.a + 1];
            // A group that has not been set matches the empty string, so pc simply moves on.
            if (s >= 0 && e >= s) {
                const auto length = static_cast<std::size_t>(e - s);
                if (position + length > n) {
                    ok = false;
                } else {
                    for (std::size_t i = 0; i < length && ok; ++i) {
                        const char32_t x = input[static_cast<std::size_t>(s) + i];
                        const char32_t y = input[position + i];
                        ok = x == y || (ignore_case_ && fold(x) == fold(y));
                    }
                    if (ok) position += length;
                }
            }
            ++pc;
            break;
        }
        case Op::lookahead: {
            // The sub-expression runs to its own end; the engine never backtracks into it.
            // NOTE: this recursion is bounded by the nesting of lookaheads in the pattern.
            std::vector<std::ptrdiff_t> inner = slots;
            // The body runs on a copy of the slots, so its writes leave the outer state alone
            // unless they are copied back.
            const bool found = run(input, pc + 1, position, inner);
            if (ins.b) {
                ok = !found;
            } else {
                ok = found;
                if (found) {
                    // Only capture slots 2 up to loop_base are copied, so the bounds of the whole
                    // match are untouched. Because set_slot records the old values, backtracking
                    // past the lookahead undoes them. A negative lookahead keeps none of its
                    // captures.
                    for (std::size_t k = 2; k < loop_base; ++k) set_slot(k, inner[k]);
                }
            }
            pc = ins.a;
            break;
        }
        case Op::match:
            return true;
        }
        if (ok) continue;
        // Backtrack: undo slot changes down to the latest choice.
        while (true) {
            if (stack.empty()) return false;
            const Frame frame = stack.back();
            stack.pop_back();
            if (frame.undo) {
                slots[frame.pc_or_slot] = frame.value;
                continue;
            }
            pc = frame.pc_or_slot;
            position = static_cast<std::size_t>(frame.value);
            break;
        }
    }
}

// Tries each start from 0 to the input length inclusive, so an empty match at the very end is
// found. The slots are cleared before each attempt. In the result, entry k holds the text of
// capture k, or nullopt when that group did not take part.
std::optional<std::vector<std::optional<std::string>>> RegularExpression::exec(
    std::string_view input) const {
    const std::u32string code_points = decode_utf8(input);
    // Only a pattern whose first instruction is '^' is treated as anchored; "^a|b" begins with a
    // split and is still tried at every start.
    const bool anchored = program_.size() > 1 && program_[1].op == Op::assert_start;
    std::vector<std::ptrdiff_t> slots(2 * (capture_count_ + 1) + loop_registers_, -1);
    for (std::size_t start = 0; start <= code_points.size(); ++start) {
        std::fill(slots.begin(), slots.end(), -1);
        if (run(code_points, 0, start, slots)) {
            std::vector<std::optional<std::string>> result(capture_count_ + 1);
            for (std::size_t k = 0; k <= capture_count_; ++k) {
                const std::ptrdiff_t s = slots[2 * k];
                const std::ptrdiff_t e = slots[2 * k + 1];
                if (s >= 0 && e >= s) {
                    result[k] = encode_utf8(std::u32string_view(code_points)
                                                .substr(static_cast<std::size_t>(s),
                                                        static_cast<std::size_t>(e - s)));
                }
            }
            return result;
        }
        // An anchored pattern can match only at position 0, so the later starts are skipped.
        if (anchored) break;
    }
    return std::nullopt;
}

bool RegularExpression::test(std::string_view input) const { return exec(input).has_value(); }

}  // namespace kabuk::url::pattern
