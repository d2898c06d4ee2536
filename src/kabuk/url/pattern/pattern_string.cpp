/*
 * Turns URL pattern strings into a list of parts and back again, and builds the anchored regular
 * expression that a part list stands for. Input text is decoded from UTF-8 into code points. The
 * Tokenizer splits those code points into typed tokens. The PatternParser walks the tokens,
 * gathering plain text into fixed-text parts and turning names, regexp groups and wildcards into
 * parts with a prefix, a suffix and a modifier. generate_regular_expression_and_name_list and
 * generate_pattern_string both read a part list under the same Options: the first yields regex
 * source plus capture names, the second a pattern string whose braces and escapes keep each part's
 * boundaries.
 */
#include "kabuk/url/pattern/pattern_string.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

namespace kabuk::url::pattern {

namespace {

// Inclusive code point range. in_ranges needs each table sorted by first with no overlaps, because
// it checks only the range just before the upper bound.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

#include "kabuk/url/pattern/identifier_tables.inc"

template <std::size_t N>
bool in_ranges(const CodePointRange (&ranges)[N], char32_t c) {
    // upper_bound finds the first range that starts after c, so only the range before it can hold
    // c. With ranges {[0x41,0x5A],[0x61,0x7A]}, c=0x62 gives end(); stepping back reaches
    // [0x61,0x7A] and 0x62<=0x7A is true. For c=0x5B, stepping back reaches [0x41,0x5A] and the
    // result is false.
    const auto* it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                      [](char32_t v, const CodePointRange& r) { return v < r.first; });
    // c lies below the first range's start, so no range can hold it.
    if (it == std::begin(ranges)) return false;
    --it;
    return c <= it->last;
}

// The returned std::unexpected converts into any std::expected whose error type is
// UrlPatternError, so every failing path can return it directly.
std::unexpected<UrlPatternError> fail(std::string message) {
    return std::unexpected(UrlPatternError{std::move(message)});
}

bool is_ascii(char32_t c) { return c < 0x80; }

}  // namespace

// Each malformed byte becomes one U+FFFD and decoding resumes at the next byte, so the output
// never fails and never holds surrogates or values above 0x10FFFF.
std::u32string decode_utf8(std::string_view input) {
    std::u32string out;
    // Every code point takes at least one byte, so input.size() is an upper bound on the output
    // length.
    out.reserve(input.size());
    const auto* s = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        // Leads 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
        // Leads 0x80–0xBF and 0xF5–0xFF keep length 0 and are rejected below.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, c = b & 0x1F, minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, c = b & 0x0F, minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, c = b & 0x07, minimum = 0x10000;
        }
        // Rejects a lead byte whose sequence would run past the end of the input.
        bool ok = length != 0 && i + length <= n;
        for (std::size_t k = 1; ok && k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong forms, values past the Unicode range and surrogates. For example, E0 80
        // 80 decodes to 0, which is below the 0x800 minimum.
        if (ok && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is consumed. In C3 28, the 0x28 that failed as a continuation
            // byte is decoded next as '('.
            ++i;
            continue;
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

std::string encode_utf8(std::u32string_view input) {
    std::string out;
    // Reserves one byte per code point, the minimum. Longer sequences grow the string as needed.
    out.reserve(input.size());
    for (char32_t c : input) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// https://urlpattern.spec.whatwg.org/#is-a-valid-name-code-point
// The sets of ECMAScript's IdentifierStart and IdentifierPart productions.
bool is_valid_name_code_point(char32_t code_point, bool first) {
    // '$' is accepted in any position. Only the first position also takes '_', and only later
    // positions also take U+200C and U+200D, on top of the tables.
    if (code_point == U'$') return true;
    if (first) return code_point == U'_' || in_ranges(id_start_ranges, code_point);
    return code_point == 0x200C || code_point == 0x200D || in_ranges(id_continue_ranges, code_point);
}

// https://urlpattern.spec.whatwg.org/#tokenizer
namespace {

// Holds the scan state shared by run and its helpers. index_ is where the current token starts,
// next_index_ is just past the last code point read, and code_point_ is that code point.
class Tokenizer {
public:
    Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    // https://urlpattern.spec.whatwg.org/#tokenize
    std::expected<std::vector<Token>, UrlPatternError> run() {
        const std::size_t length = input_.size();
        // Every branch ends by adding a token, which moves index_ forward, or by returning an
        // error. The loop therefore always advances.
        while (index_ < length) {
            seek_and_get_next_code_point(index_);
            if (code_point_ == U'*') {
                add_token_with_default_position_and_length(TokenType::asterisk);
                continue;
            }
            if (code_point_ == U'+' || code_point_ == U'?') {
                add_token_with_default_position_and_length(TokenType::other_modifier);
                continue;
            }
            if (code_point_ == U'\\') {
                // A trailing '\' has nothing to escape. Under the lenient policy it becomes an
                // invalid_char token holding just the backslash.
                if (index_ == length - 1) {
                    if (auto r = process_tokenizing_error(next_index_, index_); !r) return fail(r.error().message);
                    continue;
                }
                // The escaped_char token's value starts after the backslash, so "\+" yields the
                // value "+".
                const std::size_t escaped_index = next_index_;
                get_next_code_point();
                add_token_with_default_length(TokenType::escaped_char, next_index_, escaped_index);
                continue;
            }
            if (code_point_ == U'{') {
                add_token_with_default_position_and_length(TokenType::open);
                continue;
            }
            if (code_point_ == U'}') {
                add_token_with_default_position_and_length(TokenType::close);
                continue;
            }
            if (code_point_ == U':') {
                // Scans a name made of code points that pass is_valid_name_code_point, checking
                // the first one with the stricter first-position rule. name_position ends just
                // past the last valid code point.
                std::size_t name_position = next_index_;
                const std::size_t name_start = name_position;
                while (name_position < length) {
                    seek_and_get_next_code_point(name_position);
                    const bool first_code_point = name_position == name_start;
                    if (!is_valid_name_code_point(code_point_, first_code_point)) break;
                    name_position = next_index_;
                }
                // No valid code point followed ':'. The strict policy reports it, while the
                // lenient one turns the lone ':' into an invalid_char token.
                if (name_position <= name_start) {
                    if (auto r = process_tokenizing_error(name_start, index_); !r)
                        return fail("a group name must follow ':' (at " + std::to_string(index_) + ")");
                    continue;
                }
                add_token_with_default_length(TokenType::name, name_position, name_start);
                continue;
            }
            if (code_point_ == U'(') {
                // depth counts open parentheses, starting at 1 for the group's own '('. The scan
                // stops when the matching ')' brings depth back to 0.
                std::size_t depth = 1;
                std::size_t regexp_position = next_index_;
                const std::size_t regexp_start = regexp_position;
                std::optional<std::string> error;
                while (regexp_position < length) {
                    seek_and_get_next_code_point(regexp_position);
                    if (!is_ascii(code_point_)) {
                        error = "a regular expression group may hold only ASCII characters";
                        break;
                    }
                    // The '?' check applies only to the group's first code point, so "(?:x)" is
                    // rejected but "(a?)" is accepted.
                    if (regexp_position == regexp_start && code_point_ == U'?') {
                        error = "a regular expression group may not begin with '?'";
                        break;
                    }
                    // The backslash and the escaped character both stay in the token value.
                    // Skipping past them keeps an escaped ')' or '(' from changing depth.
                    if (code_point_ == U'\\') {
                        if (regexp_position == length - 1) {
                            error = "a regular expression group ends in '\\'";
                            break;
                        }
                        get_next_code_point();
                        if (!is_ascii(code_point_)) {
                            error = "a regular expression group may hold only ASCII characters";
                            break;
                        }
                        regexp_position = next_index_;
                        continue;
                    }
                    if (code_point_ == U')') {
                        --depth;
                        if (depth == 0) {
                            regexp_position = next_index_;
                            break;
                        }
                    } else if (code_point_ == U'(') {
                        ++depth;
                        // A nested '(' must be followed by '?', so that only non-capturing or
                        // lookaround forms can nest. A '(' in the last position cannot meet that.
                        if (regexp_position == length - 1) {
                            error = "unbalanced '(' in a regular expression group";
                            break;
                        }
                        const std::size_t temporary_position = next_index_;
                        get_next_code_point();
                        if (code_point_ != U'?') {
                            error = "a nested group in a regular expression group must begin with '(?'";
                            break;
                        }
                        // Rewinds so the '?' that was peeked at is read again as an ordinary code
                        // point on the next pass.
                        next_index_ = temporary_position;
                    }
                    regexp_position = next_index_;
                }
                if (error) {
                    if (auto r = process_tokenizing_error(regexp_start, index_); !r) return fail(*error);
                    continue;
                }
                // The input ran out before the closing ')'.
                if (depth != 0) {
                    if (auto r = process_tokenizing_error(regexp_start, index_); !r)
                        return fail("unbalanced '(' in a regular expression group");
                    continue;
                }
                // Drops the closing ')'. For "(a(?:b))", regexp_start is 1 and regexp_position is
                // 8, so the length is 6 and the value is "a(?:b)".
                const std::size_t regexp_length = regexp_position - regexp_start - 1;
                if (regexp_length == 0) {
                    if (auto r = process_tokenizing_error(regexp_start, index_); !r)
                        return fail("empty regular expression group");
                    continue;
                }
                add_token(TokenType::regexp, regexp_position, regexp_start, regexp_length);
                continue;
            }
            add_token_with_default_position_and_length(TokenType::char_);
        }
        // The end token has an empty value at index length. The parser relies on it being last to
        // stop reading.
        add_token_with_default_length(TokenType::end, index_, index_);
        return std::move(token_list_);
    }

private:
    // https://urlpattern.spec.whatwg.org/#get-the-next-code-point
    void get_next_code_point() {
        // No bounds check is made here: each caller reads only while next_index_ is below
        // input_.size().
        code_point_ = input_[next_index_];
        ++next_index_;
    }

    // https://urlpattern.spec.whatwg.org/#seek-and-get-the-next-code-point
    void seek_and_get_next_code_point(std::size_t index) {
        next_index_ = index;
        get_next_code_point();
    }

    // https://urlpattern.spec.whatwg.org/#add-a-token
    void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                   std::size_t value_length) {
        Token token;
        token.type = type;
        // The token records where it starts in code points, which can differ from its value's
        // start, as with escaped chars and regexps.
        token.index = index_;
        token.value = encode_utf8(input_.substr(value_position, value_length));
        token_list_.push_back(std::move(token));
        // Moving index_ to next_position is how every token consumes its input.
        index_ = next_position;
    }

    // https://urlpattern.spec.whatwg.org/#add-a-token-with-default-length
    void add_token_with_default_length(TokenType type, std::size_t next_position,
                                       std::size_t value_position) {
        add_token(type, next_position, value_position, next_position - value_position);
    }

    // https://urlpattern.spec.whatwg.org/#add-a-token-with-default-position-and-length
    void add_token_with_default_position_and_length(TokenType type) {
        add_token_with_default_length(type, next_index_, index_);
    }

    // https://urlpattern.spec.whatwg.org/#process-a-tokenizing-error
    std::expected<void, UrlPatternError> process_tokenizing_error(std::size_t next_position,
                                                                  std::size_t value_position) {
        // Strict callers get a generic message, which most callers swap for a specific one.
        // Lenient callers get an invalid_char token covering value_position up to next_position.
        if (policy_ == TokenizePolicy::strict)
            return fail("invalid pattern syntax at position " + std::to_string(value_position));
        add_token_with_default_length(TokenType::invalid_char, next_position, value_position);
        return {};
    }

    // This is a view, so the input must outlive the Tokenizer. tokenize satisfies this by using a
    // temporary.
    std::u32string_view input_;
    TokenizePolicy policy_;
    std::vector<Token> token_list_;
    std::size_t index_ = 0;
    std::size_t next_index_ = 0;
    char32_t code_point_ = 0;
};

}  // namespace

std::expected<std::vector<Token>, UrlPatternError> tokenize(std::u32string_view input,
                                                            TokenizePolicy policy) {
    // The Tokenizer is used once per call, because run moves out its token list.
    return Tokenizer(input, policy).run();
}

Options default_options() { return Options{"", "", false}; }
Options hostname_options() { return Options{".", "", false}; }
// Pathname options set both of their first two fields to "/". That gives "/" the role of segment
// delimiter in the wildcard regex and of implicit prefix in parsing.
Options pathname_options() { return Options{"/", "/", false}; }

// https://urlpattern.spec.whatwg.org/#full-wildcard-regexp-value
static constexpr std::string_view full_wildcard_regexp_value = ".*";

std::string generate_segment_wildcard_regexp(const Options& options) {
    // Builds a lazy match of one or more characters other than the delimiter. For pathname options
    // the result is "[^\/]+?".
    std::string result = "[^";
    result += escape_regexp_string(options.delimiter_code_point);
    result += "]+?";
    return result;
}

// Puts a backslash before each regex metacharacter and '/', so that fixed text, prefixes and
// suffixes match only themselves.
std::string escape_regexp_string(std::string_view input) {
    std::string result;
    result.reserve(input.size());
    for (char c : input) {
        switch (c) {
        case '.': case '+': case '*': case '?': case '^': case '$': case '{': case '}':
        case '(': case ')': case '[': case ']': case '|': case '/': case '\\':
            result.push_back('\\');
            break;
        default:
            break;
        }
        result.push_back(c);
    }
    return result;
}

// Escapes the characters the tokenizer treats specially, so that fixed text reparses as char
// tokens. '/' and '.' are left bare.
std::string escape_pattern_string(std::string_view input) {
    std::string result;
    result.reserve(input.size());
    for (char c : input) {
        switch (c) {
        case '+': case '*': case '?': case ':': case '{': case '}': case '(': case ')': case '\\':
            result.push_back('\\');
            break;
        default:
            break;
        }
        result.push_back(c);
    }
    return result;
}

// https://urlpattern.spec.whatwg.org/#pattern-parser
namespace {

// Walks the strict token list once, keeping the fixed text gathered so far in pending_fixed_value_
// until a group or the end forces it out as its own part.
class PatternParser {
public:
    PatternParser(const Options& options, const EncodingCallback& encoding_callback)
        : options_(options),
          encoding_callback_(encoding_callback),
          segment_wildcard_regexp_(generate_segment_wildcard_regexp(options)) {}

    // https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
    std::expected<std::vector<Part>, UrlPatternError> run(std::string_view input) {
        // The strict policy means any tokenizing error fails the whole parse. No invalid_char
        // tokens reach the parser.
        auto tokens = tokenize(decode_utf8(input), TokenizePolicy::strict);
        if (!tokens) return std::unexpected(tokens.error());
        token_list_ = std::move(*tokens);
        // The loop ends when consuming the end token pushes index_ past the last token.
        while (index_ < token_list_.size()) {
            // Tries these in a fixed order, so "/:id" gives char "/", name "id" and no regexp
            // token.
            const Token* char_token = try_consume_token(TokenType::char_);
            const Token* name_token = try_consume_token(TokenType::name);
            const Token* regexp_or_wildcard_token = try_consume_regexp_or_wildcard_token(name_token);
            if (name_token || regexp_or_wildcard_token) {
                std::string prefix;
                if (char_token) prefix = char_token->value;
                // Only a char equal to the options' prefix stays attached to the group. With
                // pathname options "/:id" keeps "/" as the prefix, but "a:id" moves "a" into the
                // fixed text and leaves the prefix empty.
                if (!prefix.empty() && prefix != options_.prefix_code_point) {
                    pending_fixed_value_ += prefix;
                    prefix.clear();
                }
                // Flushing first puts the fixed text before the new group in part_list_.
                if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return std::unexpected(r.error());
                const Token* modifier_token = try_consume_modifier_token();
                if (auto r = add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token); !r)
                    return std::unexpected(r.error());
                continue;
            }
            // A char that does not precede a group, or an escaped char, only extends the pending
            // fixed text.
            const Token* fixed_token = char_token;
            if (!fixed_token) fixed_token = try_consume_token(TokenType::escaped_char);
            if (fixed_token) {
                pending_fixed_value_ += fixed_token->value;
                continue;
            }
            // Inside braces the layout is text, then an optional name, then an optional regexp or
            // wildcard, then more text, then '}'. That text becomes prefix and suffix with no
            // check against the options' prefix.
            const Token* open_token = try_consume_token(TokenType::open);
            if (open_token) {
                std::string prefix = consume_text();
                name_token = try_consume_token(TokenType::name);
                regexp_or_wildcard_token = try_consume_regexp_or_wildcard_token(name_token);
                std::string suffix = consume_text();
                if (auto r = consume_required_token(TokenType::close); !r) return std::unexpected(r.error());
                const Token* modifier_token = try_consume_modifier_token();
                if (auto r = add_part(prefix, name_token, regexp_or_wildcard_token, suffix, modifier_token); !r)
                    return std::unexpected(r.error());
                continue;
            }
            // Reaching this point means the token was none of the forms above. Unless it is the
            // end token, the parse fails and names it, as with the '}' in "a}".
            if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return std::unexpected(r.error());
            if (auto r = consume_required_token(TokenType::end); !r) return std::unexpected(r.error());
        }
        return std::move(part_list_);
    }

private:
    // https://urlpattern.spec.whatwg.org/#try-to-consume-a-token
    const Token* try_consume_token(TokenType type) {
        // There is no bounds check: the end token stops every scan before index_ can pass the
        // list.
        const Token& next_token = token_list_[index_];
        if (next_token.type != type) return nullptr;
        ++index_;
        return &next_token;
    }

    // https://urlpattern.spec.whatwg.org/#try-to-consume-a-modifier-token
    const Token* try_consume_modifier_token() {
        if (const Token* token = try_consume_token(TokenType::other_modifier)) return token;
        return try_consume_token(TokenType::asterisk);
    }

    // https://urlpattern.spec.whatwg.org/#try-to-consume-a-regexp-or-wildcard-token
    const Token* try_consume_regexp_or_wildcard_token(const Token* name_token) {
        const Token* token = try_consume_token(TokenType::regexp);
        // '*' counts as a wildcard only without a name. ":foo*" therefore gives name foo with a
        // zero_or_more modifier, and "**" gives a full wildcard with that modifier.
        if (!name_token && !token) token = try_consume_token(TokenType::asterisk);
        return token;
    }

    // https://urlpattern.spec.whatwg.org/#consume-a-required-token
    std::expected<const Token*, UrlPatternError> consume_required_token(TokenType type) {
        const Token* result = try_consume_token(type);
        if (!result) {
            // The failing token is still at index_, since try_consume_token does not advance on a
            // mismatch.
            const Token& found = token_list_[index_];
            return fail("unexpected '" + found.value + "' at position " + std::to_string(found.index) +
                        " of the pattern");
        }
        return result;
    }

    // https://urlpattern.spec.whatwg.org/#consume-text
    std::string consume_text() {
        // Joins char and escaped_char values until another kind of token appears. Escaped values
        // carry no backslash.
        std::string result;
        while (true) {
            const Token* token = try_consume_token(TokenType::char_);
            if (!token) token = try_consume_token(TokenType::escaped_char);
            if (!token) break;
            result += token->value;
        }
        return result;
    }

    // https://urlpattern.spec.whatwg.org/#maybe-add-a-part-from-the-pending-fixed-value
    std::expected<void, UrlPatternError> maybe_add_part_from_pending_fixed_value() {
        // An empty pending value adds no part.
        if (pending_fixed_value_.empty()) return {};
        auto encoded_value = encoding_callback_(pending_fixed_value_);
        if (!encoded_value) return std::unexpected(encoded_value.error());
        // Pending text is cleared only once encoding succeeds. On failure the error is passed up
        // unchanged.
        pending_fixed_value_.clear();
        Part part;
        part.type = PartType::fixed_text;
        part.value = std::move(*encoded_value);
        part.modifier = PartModifier::none;
        part_list_.push_back(std::move(part));
        return {};
    }

    // https://urlpattern.spec.whatwg.org/#add-a-part
    std::expected<void, UrlPatternError> add_part(const std::string& prefix, const Token* name_token,
                                                  const Token* regexp_or_wildcard_token,
                                                  const std::string& suffix,
                                                  const Token* modifier_token) {
        // Modifier text other than "?", "*" or "+" leaves the modifier at none.
        PartModifier modifier = PartModifier::none;
        if (modifier_token) {
            if (modifier_token->value == "?") modifier = PartModifier::optional;
            else if (modifier_token->value == "*") modifier = PartModifier::zero_or_more;
            else if (modifier_token->value == "+") modifier = PartModifier::one_or_more;
        }
        // Braces with no group and no modifier, such as "{abc}", just add their text to the
        // pending fixed text.
        if (!name_token && !regexp_or_wildcard_token && modifier == PartModifier::none) {
            pending_fixed_value_ += prefix;
            return {};
        }
        // Any other part ends the pending run, so that text is flushed first.
        if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return r;
        if (!name_token && !regexp_or_wildcard_token) {
            // NOTE: `suffix` is empty here: without a group, all text of "{...}" is its prefix.
            if (prefix.empty()) return {};
            // Braced text with a modifier, as in "{abc}?", becomes a fixed-text part carrying that
            // modifier.
            auto encoded_value = encoding_callback_(prefix);
            if (!encoded_value) return std::unexpected(encoded_value.error());
            Part part;
            part.type = PartType::fixed_text;
            part.value = std::move(*encoded_value);
            part.modifier = modifier;
            part_list_.push_back(std::move(part));
            return {};
        }
        std::string regexp_value;
        // A bare name gets the segment wildcard, '*' gets ".*", and a regexp token keeps its own
        // text.
        if (!regexp_or_wildcard_token) regexp_value = segment_wildcard_regexp_;
        else if (regexp_or_wildcard_token->type == TokenType::asterisk)
            regexp_value = std::string(full_wildcard_regexp_value);
        else regexp_value = regexp_or_wildcard_token->value;
        PartType type = PartType::regexp;
        // A regexp whose text equals a wildcard's regex takes that wildcard type, so "(.*)" parses
        // the same as "*", and its value is left empty.
        if (regexp_value == segment_wildcard_regexp_) {
            type = PartType::segment_wildcard;
            regexp_value.clear();
        } else if (regexp_value == full_wildcard_regexp_value) {
            type = PartType::full_wildcard;
            regexp_value.clear();
        }
        std::string name;
        if (name_token) {
            name = name_token->value;
        } else if (regexp_or_wildcard_token) {
            // Unnamed groups get "0", "1" and so on in order of appearance, from a counter shared
            // by the whole parse.
            name = std::to_string(next_numeric_name_);
            ++next_numeric_name_;
        }
        // Checks every part added so far. Fixed-text parts never get a name here, and the new name
        // is never empty.
        if (is_duplicate_name(name)) return fail("duplicate group name '" + name + "'");
        auto encoded_prefix = encoding_callback_(prefix);
        if (!encoded_prefix) return std::unexpected(encoded_prefix.error());
        auto encoded_suffix = encoding_callback_(suffix);
        if (!encoded_suffix) return std::unexpected(encoded_suffix.error());
        Part part;
        part.type = type;
        part.value = std::move(regexp_value);
        part.modifier = modifier;
        part.name = std::move(name);
        part.prefix = std::move(*encoded_prefix);
        part.suffix = std::move(*encoded_suffix);
        part_list_.push_back(std::move(part));
        return {};
    }

    // https://urlpattern.spec.whatwg.org/#is-a-duplicate-name
    bool is_duplicate_name(const std::string& name) const {
        return std::any_of(part_list_.begin(), part_list_.end(),
                           [&](const Part& part) { return part.name == name; });
    }

    // Held by reference, so options and callback must outlive the parser. parse_pattern_string
    // keeps both alive for the single run.
    const Options& options_;
    const EncodingCallback& encoding_callback_;
    // Computed once in the constructor, because add_part compares each group's regex text against
    // it.
    std::string segment_wildcard_regexp_;
    std::vector<Token> token_list_;
    std::vector<Part> part_list_;
    std::string pending_fixed_value_;
    std::size_t index_ = 0;
    std::size_t next_numeric_name_ = 0;
};

// https://urlpattern.spec.whatwg.org/#convert-a-modifier-to-a-string
std::string_view modifier_to_string(PartModifier modifier) {
    switch (modifier) {
    case PartModifier::zero_or_more: return "*";
    case PartModifier::optional: return "?";
    case PartModifier::one_or_more: return "+";
    case PartModifier::none: break;
    }
    return "";
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The first code point of a non-empty UTF-8 text.
char32_t first_code_point(std::string_view text) {
    // One UTF-8 sequence is at most 4 bytes, so decoding a 4-byte slice is enough for the first
    // code point. A sequence cut off by the slice decodes as U+FFFD. Zero comes back only for
    // empty text.
    const std::u32string decoded = decode_utf8(text.substr(0, std::min<std::size_t>(text.size(), 4)));
    return decoded.empty() ? 0 : decoded.front();
}

}  // namespace

std::expected<std::vector<Part>, UrlPatternError> parse_pattern_string(
    std::string_view input, const Options& options, const EncodingCallback& encoding_callback) {
    // A new parser per call keeps the token index, part list and numeric-name counter from leaking
    // between parses.
    return PatternParser(options, encoding_callback).run(input);
}

RegularExpressionAndNames generate_regular_expression_and_name_list(
    const std::vector<Part>& part_list, const Options& options) {
    // Anchored at both ends so the whole input must match. name_list gets one entry per capturing
    // group, in group order.
    std::string result = "^";
    std::vector<std::string> name_list;
    for (const Part& part : part_list) {
        if (part.type == PartType::fixed_text) {
            if (part.modifier == PartModifier::none) {
                result += escape_regexp_string(part.value);
            } else {
                result += "(?:";
                result += escape_regexp_string(part.value);
                result += ")";
                result += modifier_to_string(part.modifier);
            }
            continue;
        }
        // Only non-fixed parts add a capture, so name_list lines up with the groups opened below.
        name_list.push_back(part.name);
        std::string regexp_value = part.value;
        if (part.type == PartType::segment_wildcard)
            regexp_value = generate_segment_wildcard_regexp(options);
        else if (part.type == PartType::full_wildcard)
            regexp_value = std::string(full_wildcard_regexp_value);
        if (part.prefix.empty() && part.suffix.empty()) {
            // "?" can sit after the capture, as in "([^\/]+?)?". For "+" and "*" the repeat goes
            // inside, as in "((?:x)+)", so the one capture holds all repetitions.
            if (part.modifier == PartModifier::none || part.modifier == PartModifier::optional) {
                result += "(";
                result += regexp_value;
                result += ")";
                result += modifier_to_string(part.modifier);
            } else {
                result += "((?:";
                result += regexp_value;
                result += ")";
                result += modifier_to_string(part.modifier);
                result += ")";
            }
            continue;
        }
        // With pathname options, "/:id?" gives "(?:\/([^\/]+?))?". Prefix and suffix are inside
        // the optional group but outside the capture.
        if (part.modifier == PartModifier::none || part.modifier == PartModifier::optional) {
            result += "(?:";
            result += escape_regexp_string(part.prefix);
            result += "(";
            result += regexp_value;
            result += ")";
            result += escape_regexp_string(part.suffix);
            result += ")";
            result += modifier_to_string(part.modifier);
            continue;
        }
        // For a repeated group with a prefix or suffix, the first item is followed by
        // suffix+prefix+item repeats in one capture. "/:id+" gives
        // "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))".
        result += "(?:";
        result += escape_regexp_string(part.prefix);
        result += "((?:";
        result += regexp_value;
        result += ")(?:";
        result += escape_regexp_string(part.suffix);
        result += escape_regexp_string(part.prefix);
        result += "(?:";
        result += regexp_value;
        result += "))*)";
        result += escape_regexp_string(part.suffix);
        result += ")";
        // zero_or_more is one_or_more made optional as a whole.
        if (part.modifier == PartModifier::zero_or_more) result += "?";
    }
    result += "$";
    return {std::move(result), std::move(name_list)};
}

std::string generate_pattern_string(const std::vector<Part>& part_list, const Options& options) {
    // Writes each part in its shortest form and adds braces or escapes only where a reparse would
    // otherwise draw part boundaries differently.
    std::string result;
    for (std::size_t index = 0; index < part_list.size(); ++index) {
        const Part& part = part_list[index];
        const Part* previous_part = index > 0 ? &part_list[index - 1] : nullptr;
        const Part* next_part = index + 1 < part_list.size() ? &part_list[index + 1] : nullptr;
        if (part.type == PartType::fixed_text) {
            if (part.modifier == PartModifier::none) {
                result += escape_pattern_string(part.value);
                continue;
            }
            result += "{";
            result += escape_pattern_string(part.value);
            result += "}";
            result += modifier_to_string(part.modifier);
            continue;
        }
        // A name starting with a digit is treated as a generated numeric name and is left out of
        // the output, so the group reparses unnamed.
        const bool custom_name = !is_ascii_digit(part.name[0]);
        bool needs_grouping =
            !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix_code_point);
        // A bare ":name" followed directly by text that could extend the name, or by an unnamed
        // group whose "(...)" would become its regex, needs braces. Fixed "bar" after ":foo" is
        // written as "{:foo}bar".
        if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
            part.modifier == PartModifier::none && next_part && next_part->prefix.empty() &&
            next_part->suffix.empty()) {
            if (next_part->type == PartType::fixed_text) {
                needs_grouping = !next_part->value.empty() &&
                                 is_valid_name_code_point(first_code_point(next_part->value), false);
            } else {
                needs_grouping = is_ascii_digit(next_part->name[0]);
            }
        }
        // If the text before a group ends with the prefix character, "/" then ":id" would reparse
        // with "/" as the group's prefix, so braces keep it in the fixed text.
        if (!needs_grouping && part.prefix.empty() && previous_part &&
            previous_part->type == PartType::fixed_text && !previous_part->value.empty() &&
            !options.prefix_code_point.empty() &&
            previous_part->value.back() == options.prefix_code_point.front()) {
            needs_grouping = true;
        }
        if (needs_grouping) result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name) {
            result += ":";
            result += part.name;
        }
        if (part.type == PartType::regexp) {
            result += "(";
            result += part.value;
            result += ")";
        } else if (part.type == PartType::segment_wildcard && !custom_name) {
            result += "(";
            result += generate_segment_wildcard_regexp(options);
            result += ")";
        } else if (part.type == PartType::full_wildcard) {
            // "*" is used only where it cannot be read as the modifier of a preceding group or
            // name. Otherwise, as after ":foo", it is written as "(.*)".
            if (!custom_name &&
                (!previous_part || previous_part->type == PartType::fixed_text ||
                 previous_part->modifier != PartModifier::none || needs_grouping ||
                 !part.prefix.empty())) {
                result += "*";
            } else {
                result += "(";
                result += full_wildcard_regexp_value;
                result += ")";
            }
        }
        // A backslash keeps a suffix that starts with a name code point from being read into the
        // name. "{:foo\bar}" keeps "bar" as the suffix.
        if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
            is_valid_name_code_point(first_code_point(part.suffix), false)) {
            result += "\\";
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) result += "}";
        // The modifier goes after the closing brace, so it applies to the whole group including
        // prefix and suffix.
        result += modifier_to_string(part.modifier);
    }
    return result;
}

}  // namespace kabuk::url::pattern
