// https://urlpattern.spec.whatwg.org/#constructor-string-parsing

#include "kabuk/url/canonicalize.hpp"
#include "kabuk/url/pattern/pattern_string.hpp"

namespace kabuk::url::pattern {

namespace {

// https://urlpattern.spec.whatwg.org/#constructor-string-parser-state
enum class State : std::uint8_t {
    init,
    protocol,
    authority,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
    done,
};

// Drives one pass over the token list: token_index_ marks the current token, component_start_
// marks where the component being read began, and change_state stores each finished component into
// result_ before moving on.
class ConstructorStringParser {
public:
    ConstructorStringParser(std::u32string input, std::vector<Token> token_list)
        : input_(std::move(input)), token_list_(std::move(token_list)) {}

    // Each loop turn resets token_increment_ to 1. change_state and rewind set it to 0, so the
    // loop does not step past the token they just positioned at.
    std::expected<UrlPatternInit, UrlPatternError> run() {
        while (token_index_ < token_list_.size()) {
            token_increment_ = 1;
            // The init and authority states only look ahead for a terminator. When they reach the
            // end token without finding one, they rewind and read the same tokens again under a
            // definite state.
            if (token_list_[token_index_].type == TokenType::end) {
                if (state_ == State::init) {
                    // No protocol terminator: a relative pattern. Find the component it
                    // starts with.
                    rewind();
                    // Example: with "?q=1" no ":" was found, so the rewind goes back to token 0.
                    // That token is "?", so the parser enters search and skips it. For "/a" it
                    // enters pathname with skip 0, which keeps the "/" in the component.
                    if (is_hash_prefix()) change_state(State::hash, 1);
                    else if (is_search_prefix()) change_state(State::search, 1);
                    else change_state(State::pathname, 0);
                    // This adds 0, because change_state already moved token_index_ by its skip.
                    token_index_ += token_increment_;
                    continue;
                }
                if (state_ == State::authority) {
                    // No "@": there is no username or password.
                    rewind_and_set_state(State::hostname);
                    token_index_ += token_increment_;
                    continue;
                }
                // Leaving for done stores the last open component, ending at the end token's input
                // index.
                change_state(State::done, 0);
                break;
            }
            // Inside "{...}" groups no character acts as a separator. Only the matching close
            // token is passed through to the state switch.
            if (is_group_open()) {
                ++group_depth_;
                token_index_ += token_increment_;
                continue;
            }
            if (group_depth_ > 0) {
                if (is_group_close()) {
                    --group_depth_;
                } else {
                    token_index_ += token_increment_;
                    continue;
                }
            }
            switch (state_) {
            case State::init:
                // A ":" seen in init means a protocol exists. The parser rewinds to
                // component_start_ so the protocol state re-reads the same tokens and meets this
                // ":" again.
                if (is_protocol_suffix()) rewind_and_set_state(State::protocol);
                break;
            case State::protocol:
                if (is_protocol_suffix()) {
                    // A malformed protocol pattern fails the whole parse here. The error from
                    // compile_component is returned unchanged.
                    if (auto r = compute_protocol_matches_special_scheme_flag(); !r)
                        return std::unexpected(r.error());
                    State next_state = State::pathname;
                    std::size_t skip = 1;
                    if (next_is_authority_slashes()) {
                        next_state = State::authority;
                        skip = 3;
                    } else if (protocol_matches_special_scheme_flag_) {
                        next_state = State::authority;
                    }
                    change_state(next_state, skip);
                }
                break;
            case State::authority:
                // An "@" means the authority has credentials, so the parser re-reads it as a
                // username. A "/", "?" or "#" first means it has none, so the same tokens are
                // re-read as a hostname.
                if (is_identity_terminator()) rewind_and_set_state(State::username);
                else if (is_pathname_start() || is_search_prefix() || is_hash_prefix())
                    rewind_and_set_state(State::hostname);
                break;
            case State::username:
                if (is_password_prefix()) change_state(State::password, 1);
                else if (is_identity_terminator()) change_state(State::hostname, 1);
                break;
            case State::password:
                if (is_identity_terminator()) change_state(State::hostname, 1);
                break;
            case State::hostname:
                // The bracket depth keeps ":" characters inside an IPv6 literal such as "[::1]"
                // from being taken as the port prefix.
                if (is_ipv6_open()) ++hostname_ipv6_bracket_depth_;
                else if (is_ipv6_close()) --hostname_ipv6_bracket_depth_;
                else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) change_state(State::port, 1);
                else if (is_pathname_start()) change_state(State::pathname, 0);
                else if (is_search_prefix()) change_state(State::search, 1);
                else if (is_hash_prefix()) change_state(State::hash, 1);
                break;
            case State::port:
                if (is_pathname_start()) change_state(State::pathname, 0);
                else if (is_search_prefix()) change_state(State::search, 1);
                else if (is_hash_prefix()) change_state(State::hash, 1);
                break;
            case State::pathname:
                if (is_search_prefix()) change_state(State::search, 1);
                else if (is_hash_prefix()) change_state(State::hash, 1);
                break;
            case State::search:
                if (is_hash_prefix()) change_state(State::hash, 1);
                break;
            case State::hash:
            case State::done:
                break;
            }
            token_index_ += token_increment_;
        }
        // Without a port, a pattern with a hostname means the default port.
        if (result_.hostname && !result_.port) result_.port = "";
        return std::move(result_);
    }

private:
    // Returns nullptr for init, authority and done, which have no component. change_state checks
    // for these states before dereferencing.
    std::optional<std::string>* result_member(State state) {
        switch (state) {
        case State::protocol: return &result_.protocol;
        case State::username: return &result_.username;
        case State::password: return &result_.password;
        case State::hostname: return &result_.hostname;
        case State::port: return &result_.port;
        case State::pathname: return &result_.pathname;
        case State::search: return &result_.search;
        case State::hash: return &result_.hash;
        default: return nullptr;
        }
    }

    static bool is_one_of(State state, std::initializer_list<State> states) {
        for (State s : states)
            if (s == state) return true;
        return false;
    }

    // https://urlpattern.spec.whatwg.org/#change-state
    void change_state(State new_state, std::size_t skip) {
        // Stores the text from component_start_ up to the current token into the component of the
        // state being left. Components that are never entered keep no value.
        if (state_ != State::init && state_ != State::authority && state_ != State::done)
            *result_member(state_) = make_component_string();
        if (state_ != State::init && new_state != State::done) {
            if (is_one_of(state_, {State::protocol, State::authority, State::username, State::password}) &&
                is_one_of(new_state, {State::port, State::pathname, State::search, State::hash}) &&
                !result_.hostname) {
                result_.hostname = "";
            }
            if (is_one_of(state_, {State::protocol, State::authority, State::username, State::password,
                                   State::hostname, State::port}) &&
                is_one_of(new_state, {State::search, State::hash}) && !result_.pathname) {
                result_.pathname = protocol_matches_special_scheme_flag_ ? "/" : "";
            }
            if (is_one_of(state_, {State::protocol, State::authority, State::username, State::password,
                                   State::hostname, State::port, State::pathname}) &&
                new_state == State::hash && !result_.search) {
                result_.search = "";
            }
        }
        state_ = new_state;
        // component_start_ is taken after the skip, so separators such as ":" or "?" stay out of
        // the next component.
        token_index_ += skip;
        component_start_ = token_index_;
        token_increment_ = 0;
    }

    // https://urlpattern.spec.whatwg.org/#rewind
    void rewind() {
        // Returns to the first token of the current component without storing anything.
        token_index_ = component_start_;
        token_increment_ = 0;
    }

    // https://urlpattern.spec.whatwg.org/#rewind-and-set-state
    void rewind_and_set_state(State state) {
        rewind();
        state_ = state;
    }

    // https://urlpattern.spec.whatwg.org/#get-a-safe-token
    const Token& get_safe_token(std::size_t index) const {
        // An index past the list yields the last token, which is the end token when the loop has
        // terminated properly. This lets lookaheads such as next_is_authority_slashes read past
        // the end without overrunning the vector.
        if (index < token_list_.size()) return token_list_[index];
        return token_list_.back();
    }

    // https://urlpattern.spec.whatwg.org/#is-a-non-special-pattern-char
    bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
        const Token& token = get_safe_token(index);
        // Only literal character tokens match. A name, regexp or other pattern token with the same
        // value is never a separator.
        if (token.value != value) return false;
        return token.type == TokenType::char_ || token.type == TokenType::escaped_char ||
               token.type == TokenType::invalid_char;
    }

    bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }

    // https://urlpattern.spec.whatwg.org/#next-is-authority-slashes
    bool next_is_authority_slashes() const {
        return is_non_special_pattern_char(token_index_ + 1, "/") &&
               is_non_special_pattern_char(token_index_ + 2, "/");
    }

    bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
    bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }

    // https://urlpattern.spec.whatwg.org/#is-a-search-prefix
    bool is_search_prefix() const {
        if (is_non_special_pattern_char(token_index_, "?")) return true;
        // A "?" that is not a plain character can be a modifier. It counts as the search prefix
        // only at index 0 or when the previous token is not a name, regexp, close or asterisk,
        // which the "?" would otherwise modify.
        if (token_list_[token_index_].value != "?") return false;
        if (token_index_ == 0) return true;
        const Token& previous_token = get_safe_token(token_index_ - 1);
        return previous_token.type != TokenType::name && previous_token.type != TokenType::regexp &&
               previous_token.type != TokenType::close && previous_token.type != TokenType::asterisk;
    }

    bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
    bool is_group_open() const { return token_list_[token_index_].type == TokenType::open; }
    bool is_group_close() const { return token_list_[token_index_].type == TokenType::close; }
    bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }
    bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }

    // https://urlpattern.spec.whatwg.org/#make-a-component-string
    std::string make_component_string() const {
        const Token& token = token_list_[token_index_];
        const std::size_t component_start_input_index = get_safe_token(component_start_).index;
        const std::size_t end_index = token.index;
        if (end_index <= component_start_input_index) return "";
        return encode_utf8(std::u32string_view(input_).substr(
            component_start_input_index, end_index - component_start_input_index));
    }

    // https://urlpattern.spec.whatwg.org/#compute-protocol-matches-a-special-scheme-flag
    std::expected<void, UrlPatternError> compute_protocol_matches_special_scheme_flag() {
        // The protocol text is compiled with the protocol canonicaliser so that patterns, not just
        // literal schemes, can be tested against the special schemes.
        const std::string protocol_string = make_component_string();
        auto protocol_component =
            compile_component(protocol_string, canonicalize_protocol, default_options());
        if (!protocol_component) return std::unexpected(protocol_component.error());
        if (protocol_component_matches_special_scheme(*protocol_component))
            protocol_matches_special_scheme_flag_ = true;
        return {};
    }

    std::u32string input_;
    std::vector<Token> token_list_;
    UrlPatternInit result_;
    // This is the token index where the current component began. rewind returns to it, and
    // make_component_string reads from its input offset.
    std::size_t component_start_ = 0;
    std::size_t token_index_ = 0;
    std::size_t token_increment_ = 1;
    // Counts open "{" groups. Separators are ignored while it is above zero.
    std::size_t group_depth_ = 0;
    std::ptrdiff_t hostname_ipv6_bracket_depth_ = 0;
    // Set only by compute_protocol_matches_special_scheme_flag. It chooses authority over pathname
    // after the protocol and "/" over "" as the implied pathname.
    bool protocol_matches_special_scheme_flag_ = false;
    State state_ = State::init;
};

}  // namespace

std::expected<UrlPatternInit, UrlPatternError> parse_constructor_string(std::string_view input) {
    // The tokenizer and the parser work on code points. Component strings are encoded back to
    // UTF-8 only when they are stored.
    std::u32string code_points = decode_utf8(input);
    // Lenient tokenizing still returns errors for some input, and those errors are passed on here.
    // The parser takes ownership of both the code points and the tokens.
    auto token_list = tokenize(code_points, TokenizePolicy::lenient);
    if (!token_list) return std::unexpected(token_list.error());
    return ConstructorStringParser(std::move(code_points), std::move(*token_list)).run();
}

}  // namespace kabuk::url::pattern
