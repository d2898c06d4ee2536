/*
 * Runs the URL basic parser as a state machine that reads one byte at a time and writes
 * percent-encoded components into a UrlRecord. serialize then turns that record into a Url string,
 * with 32-bit offsets marking where each component ends. parse drives the two: it clears a
 * per-thread record, calls basic_parse without a state override, checks that the result fits the
 * offsets and serialises it. With a state override, basic_parse instead edits an existing record
 * and may return early. Scratch buffers, the record among them, live per thread and are reused;
 * paths are kept as one string of '/'-prefixed segments.
 */
#include "kabuk/url/parser.hpp"

#include <array>
#include <charconv>
#include <cstring>

#include "kabuk/url/encoding.hpp"
#include "kabuk/url/host.hpp"

namespace kabuk::url::detail {

namespace {

constexpr int eof = -1;

// OR-ing with 0x20 maps only A-Z onto a-z within the tested range, so '@', '[' and eof stay out.
constexpr bool is_ascii_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr char ascii_lower(int c) { return char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// Bytes that the path state copies to its buffer unchanged and that end no segment.
consteval std::array<bool, 256> make_plain_path()
{
    std::array<bool, 256> t{};
    // Marks the ASCII bytes outside the path percent-encode set, except the two separators.
    // Entries for 128 and above stay false, so non-ASCII bytes always leave the fast run and go
    // through percent_encode_code_point. '?' and '#' are in the path set, so they end a run too.
    for (int c = 0; c < 128; ++c)
        t[std::size_t(c)] = !(tables::sets[std::size_t(c)] & tables::bit(EncodeSet::path)) && c != '/' && c != '\\';
    return t;
}
constexpr std::array<bool, 256> plain_path = make_plain_path();

// Bytes that the opaque path state copies unchanged.
constexpr bool is_plain_opaque(unsigned char c) { return c > 0x20 && c < 0x7F && c != '?' && c != '#'; }

// Bytes at which the host state has something to decide.
consteval std::array<bool, 256> make_host_stop()
{
    std::array<bool, 256> t{};
    // '[' and ']' end a run so that the host state can track whether a ':' lies inside an IPv6
    // literal.
    for (char c : std::string_view(":/?#\\[]")) t[static_cast<unsigned char>(c)] = true;
    return t;
}
constexpr std::array<bool, 256> host_stop = make_host_stop();

// https://url.spec.whatwg.org/#windows-drive-letter
constexpr bool is_windows_drive_letter(std::string_view s)
{
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
constexpr bool is_normalized_windows_drive_letter(std::string_view s)
{
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
constexpr bool starts_with_windows_drive_letter(std::string_view s)
{
    // True for "C:", "C|" and "C:/x", but false for "C:x", where something other than a separator
    // follows the drive letter.
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool ascii_iequals(std::string_view a, std::string_view b)
{
    // Only a is lowered, so b must already be lower case, as every caller's literal is.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot(std::string_view s)
{
    return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

// The components of a base URL that the parser copies.
struct Base {
    // These are views into the base Url's strings, so the base must outlive the parse.
    std::string_view scheme, username, password, host, path, query;
    HostKind host_kind;
    std::optional<std::uint16_t> port;
    bool opaque_path, has_query;

    // A Url that cannot be a base is treated as having an opaque path.
    explicit Base(const Url& u)
        : scheme(u.scheme()), username(u.username()), password(u.password()), host(u.hostname()),
          path(u.pathname()), query(UrlAccess::query(u)), host_kind(u.host_kind()),
          port(u.port_number()), opaque_path(!u.can_be_base()), has_query(UrlAccess::has_query(u))
    {
    }

    // The first segment of a list path.
    std::string_view first_segment() const
    {
        // "/C:/x" gives "C:", "/a" gives "a", and an empty path gives an empty view.
        if (path.empty()) return {};
        const std::size_t end = path.find('/', 1);
        return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    }
};

// Reused between parses so that a parse allocates little beyond the finished URL.
struct Scratch {
    // cleaned holds the input with tabs and newlines removed, buffer the state machine's pending
    // text, host the host parser's output, and record the URL that parse builds.
    std::string cleaned;
    std::string buffer;
    std::string host;
    UrlRecord record;

    // Gives back the memory of an unusually long input instead of keeping it for the thread.
    void trim()
    {
        // Strings whose capacity exceeds 64 KiB are swapped with empty ones, which frees their
        // memory. Smaller strings keep their capacity for the thread's next parse.
        constexpr std::size_t keep = 64 * 1024;
        for (std::string* str : {&cleaned, &buffer, &host, &record.scheme, &record.username, &record.password,
                                 &record.host, &record.path, &record.query, &record.fragment})
            if (str->capacity() > keep) std::string().swap(*str);
    }
};
Scratch& scratch()
{
    // There is one per thread, so parses on different threads never share these buffers.
    thread_local Scratch s;
    return s;
}

std::unexpected<ParseError> failure(ParseErrorKind kind) { return std::unexpected(ParseError{kind}); }

}  // namespace

int default_port(std::string_view scheme)
{
    // Dispatches on length, so each scheme is compared with at most two literals. Any scheme other
    // than ws, wss, ftp, http and https gets -1.
    switch (scheme.size()) {
    case 2:
        return scheme == "ws" ? 80 : -1;
    case 3:
        return scheme == "ftp" ? 21 : scheme == "wss" ? 443 : -1;
    case 4:
        return scheme == "http" ? 80 : -1;
    case 5:
        return scheme == "https" ? 443 : -1;
    default:
        return -1;
    }
}

// file is special but has no default port, so it is checked by name.
bool is_special_scheme(std::string_view scheme) { return scheme == "file" || default_port(scheme) != -1; }

void UrlRecord::clear()
{
    scheme.clear();
    username.clear();
    password.clear();
    host.clear();
    host_kind = HostKind::none;
    port.reset();
    path.clear();
    opaque_path = false;
    query.clear();
    has_query = false;
    fragment.clear();
    has_fragment = false;
    special = false;
}

void UrlRecord::set_scheme(std::string_view s)
{
    scheme.assign(s);
    // Keeps special in step with the scheme. Every scheme change in this file goes through here,
    // so the two cannot disagree.
    special = is_special_scheme(scheme);
}

void UrlRecord::shorten_path()
{
    // 3. A file URL keeps its drive letter.
    if (scheme == "file" && path.size() == 3 && path[0] == '/' && is_normalized_windows_drive_letter(std::string_view(path).substr(1)))
        return;
    // 4. Remove the last item, if any.
    const std::size_t slash = path.rfind('/');
    // Cutting at the last '/' drops the last segment: "/a/b" becomes "/a", "/a" becomes empty, and
    // an empty path is left as it is.
    if (slash != std::string::npos) path.resize(slash);
}

std::expected<void, ParseError> basic_parse(std::string_view input, const Url* base_url,
                                             UrlRecord& url, std::optional<State> state_override)
{
    // All temporaries come from the thread's scratch. The input view may be rebound to
    // scratch.cleaned below, and that string stays unchanged for the whole parse.
    Scratch& s = scratch();
    const bool has_override = state_override.has_value();

    // 1. Without a URL: strip leading and trailing C0 control or space.
    if (!has_override) {
        // Bytes up to 0x20 are C0 controls or space, and an input made only of them leaves an
        // empty view. With a state override nothing is stripped.
        std::size_t begin = 0, end = input.size();
        while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
        while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
        input = input.substr(begin, end - begin);
    }
    // 2.-3. Remove all ASCII tab or newline.
    if (input.find_first_of("\t\n\r") != std::string_view::npos) {
        // Copies only when such a byte exists, so most inputs are parsed in place.
        s.cleaned.clear();
        for (char c : input)
            if (c != '\t' && c != '\n' && c != '\r') s.cleaned.push_back(c);
        input = s.cleaned;
    }

    std::optional<Base> base;
    // Stays empty when no base URL is given. Every state that reads base is reached only after a
    // check that it exists, or after a scheme match against it.
    if (base_url != nullptr) base.emplace(*base_url);

    // 4.-9.
    State state = state_override.value_or(State::scheme_start);
    std::string& buffer = s.buffer;
    buffer.clear();
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
    // p is signed because states step back with --p or restart with p = -1; the loop's ++p then
    // lands on the byte intended.
    const auto n = std::ptrdiff_t(input.size());

    // Looks at the byte after p, not at p itself, and is false at the end of input.
    auto remaining_starts_with = [&](std::ptrdiff_t p, char ch) { return p + 1 < n && input[std::size_t(p + 1)] == ch; };
    auto parse_host_into_url = [&](std::string_view text) -> std::expected<void, ParseError> {
        // Hosts of non-special schemes go through the opaque host parser. The result is copied
        // into the record only on success, so a failure leaves the URL's host untouched.
        auto kind = parse_host(text, !url.special, s.host);
        if (!kind) return failure(kind.error());
        url.host.assign(s.host);
        url.host_kind = *kind;
        return {};
    };
    auto copy_authority_from_base = [&] {
        url.username.assign(base->username);
        url.password.assign(base->password);
        url.host.assign(base->host);
        url.host_kind = base->host_kind;
        url.port = base->port;
    };
    // The field is cleared first because query text is appended to it, and the record may already
    // hold the base's query.
    auto start_query = [&](State& st) {
        url.query.clear();
        url.has_query = true;
        st = State::query;
    };
    auto start_fragment = [&](State& st) {
        url.fragment.clear();
        url.has_fragment = true;
        st = State::fragment;
    };

    // 10. The state machine.
    for (std::ptrdiff_t p = 0;; ++p) {
        // c is the byte as 0 to 255, or eof once p reaches n. A state that steps back at eof lets
        // the next state see eof as well.
        const int c = p < n ? static_cast<unsigned char>(input[std::size_t(p)]) : eof;
        switch (state) {
        // https://url.spec.whatwg.org/#scheme-start-state
        case State::scheme_start:
            if (is_ascii_alpha(c)) {
                buffer.push_back(ascii_lower(c));
                state = State::scheme;
            } else if (!has_override) {
                state = State::no_scheme;
                // Steps back so that the no-scheme state sees this same byte.
                --p;
            } else {
                return failure(ParseErrorKind::invalid_scheme);
            }
            break;

        // https://url.spec.whatwg.org/#scheme-state
        case State::scheme:
            if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
                buffer.push_back(ascii_lower(c));
            } else if (c == ':') {
                if (has_override) {
                    // Under a setter, returning success without assigning the scheme leaves the
                    // URL unchanged. That happens when switching between special and non-special,
                    // when switching to file while credentials or a port are present, and when
                    // leaving file while the host is empty.
                    const bool buffer_special = is_special_scheme(buffer);
                    if (url.special != buffer_special) return {};
                    if ((url.includes_credentials() || url.port) && buffer == "file") return {};
                    if (url.scheme == "file" && url.host_kind == HostKind::empty) return {};
                }
                url.set_scheme(buffer);
                if (has_override) {
                    if (url.port && int(*url.port) == default_port(url.scheme)) url.port.reset();
                    return {};
                }
                buffer.clear();
                // After "scheme:" the next state depends on the scheme. file has its own states,
                // and a special scheme shared with the base may resolve relatively ("http:foo"
                // against an http base). Other special schemes go to the authority, "x:/..." to
                // path or authority, and anything else, such as "mailto:a", becomes an opaque
                // path.
                if (url.scheme == "file") {
                    state = State::file;
                } else if (url.special && base && base->scheme == url.scheme) {
                    state = State::special_relative_or_authority;
                } else if (url.special) {
                    state = State::special_authority_slashes;
                } else if (remaining_starts_with(p, '/')) {
                    state = State::path_or_authority;
                    // Skips the '/' already examined, so path_or_authority looks at the byte after
                    // it.
                    ++p;
                } else {
                    url.path.clear();
                    url.opaque_path = true;
                    state = State::opaque_path;
                }
            } else if (!has_override) {
                // Not a scheme after all: start over without one.
                buffer.clear();
                state = State::no_scheme;
                // The loop's ++p makes the rescan start at the first byte of input, with the
                // buffer already emptied.
                p = -1;
            } else {
                return failure(ParseErrorKind::invalid_scheme);
            }
            break;

        // https://url.spec.whatwg.org/#no-scheme-state
        case State::no_scheme:
            if (!base) return failure(ParseErrorKind::missing_base);
            // A base with an opaque path accepts only references that start with a fragment: "#x"
            // keeps the base's path and query.
            if (base->opaque_path && c != '#') return failure(ParseErrorKind::missing_scheme);
            if (base->opaque_path) {
                url.set_scheme(base->scheme);
                url.path.assign(base->path);
                url.opaque_path = true;
                url.query.assign(base->query);
                url.has_query = base->has_query;
                start_fragment(state);
            } else if (base->scheme != "file") {
                state = State::relative;
                --p;
            } else {
                state = State::file;
                --p;
            }
            break;

        // https://url.spec.whatwg.org/#special-relative-or-authority-state
        case State::special_relative_or_authority:
            // "//" leads to the authority. Anything else, a single '/' included, is processed
            // again as relative.
            if (c == '/' && remaining_starts_with(p, '/')) {
                state = State::special_authority_ignore_slashes;
                ++p;
            } else {
                state = State::relative;
                --p;
            }
            break;

        // https://url.spec.whatwg.org/#path-or-authority-state
        case State::path_or_authority:
            if (c == '/') {
                state = State::authority;
            } else {
                state = State::path;
                --p;
            }
            break;

        // https://url.spec.whatwg.org/#relative-state
        case State::relative:
            // The base's scheme is taken first, so url.special below reflects it.
            url.set_scheme(base->scheme);
            if (c == '/' || (url.special && c == '\\')) {
                state = State::relative_slash;
            } else {
                copy_authority_from_base();
                url.path.assign(base->path);
                url.opaque_path = false;
                url.query.assign(base->query);
                url.has_query = base->has_query;
                if (c == '?') {
                    start_query(state);
                } else if (c == '#') {
                    start_fragment(state);
                } else if (c != eof) {
                    url.query.clear();
                    url.has_query = false;
                    url.shorten_path();
                    state = State::path;
                    --p;
                }
            }
            break;

        // https://url.spec.whatwg.org/#relative-slash-state
        case State::relative_slash:
            // In special schemes a backslash counts as a slash, so "/\x" against an http base
            // reaches the host x.
            if (url.special && (c == '/' || c == '\\')) {
                state = State::special_authority_ignore_slashes;
            } else if (c == '/') {
                state = State::authority;
            } else {
                // A single leading slash keeps only the base's authority, and the path state
                // builds the path from empty.
                copy_authority_from_base();
                state = State::path;
                --p;
            }
            break;

        // https://url.spec.whatwg.org/#special-authority-slashes-state
        case State::special_authority_slashes:
            // Both branches go to the same state. The first skips the second slash and the second
            // processes the byte again, so "http:example.com" still gets example.com as its host.
            if (c == '/' && remaining_starts_with(p, '/')) {
                state = State::special_authority_ignore_slashes;
                ++p;
            } else {
                state = State::special_authority_ignore_slashes;
                --p;
            }
            break;

        // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
        case State::special_authority_ignore_slashes:
            if (c != '/' && c != '\\') {
                state = State::authority;
                --p;
            }
            break;

        // https://url.spec.whatwg.org/#authority-state
        case State::authority:
            if (c == '@') {
                // The "%40" that stands for an earlier "@" goes where the buffer's start goes.
                if (at_sign_seen) (password_token_seen ? url.password : url.username).append("%40");
                at_sign_seen = true;
                std::string_view b = buffer;
                if (!password_token_seen) {
                    const std::size_t colon = b.find(':');
                    percent_encode(url.username, b.substr(0, colon), EncodeSet::userinfo);
                    if (colon != std::string_view::npos) {
                        password_token_seen = true;
                        percent_encode(url.password, b.substr(colon + 1), EncodeSet::userinfo);
                    }
                } else {
                    percent_encode(url.password, b, EncodeSet::userinfo);
                }
                buffer.clear();
            } else if (c == eof || c == '/' || c == '?' || c == '#' || (url.special && c == '\\')) {
                if (at_sign_seen && buffer.empty()) return failure(ParseErrorKind::invalid_credentials);
                // Rewinds to just before the buffered text so that the host state reads it again;
                // the loop's ++p lands on its first byte.
                p -= std::ptrdiff_t(buffer.size()) + 1;
                buffer.clear();
                state = State::host;
            } else {
                // Copy the run up to the next byte that matters here.
                buffer.push_back(char(c));
                // Scans ahead to the next byte that a branch above reacts to and copies the run at
                // once. A backslash also ends the run in non-special schemes, and it then comes
                // back through this branch as plain text.
                std::ptrdiff_t q = p + 1;
                while (q < n) {
                    const char ch = input[std::size_t(q)];
                    if (ch == '@' || ch == '/' || ch == '?' || ch == '#' || ch == '\\') break;
                    ++q;
                }
                buffer.append(input.data() + p + 1, std::size_t(q - p - 1));
                p = q - 1;
            }
            break;

        // https://url.spec.whatwg.org/#host-state
        case State::host:
        case State::hostname:
            // With a setter on a file URL, the host is handled by file_host instead, which maps
            // localhost to the empty host.
            if (has_override && url.scheme == "file") {
                --p;
                state = State::file_host;
            } else if (c == ':' && !inside_brackets) {
                if (buffer.empty()) return failure(ParseErrorKind::invalid_host);
                // The hostname setter may not set a port, so "h:80" fails.
                if (state_override == State::hostname) return failure(ParseErrorKind::invalid_host);
                if (auto r = parse_host_into_url(buffer); !r) return r;
                buffer.clear();
                state = State::port;
            } else if (c == eof || c == '/' || c == '?' || c == '#' || (url.special && c == '\\')) {
                --p;
                if (url.special && buffer.empty()) return failure(ParseErrorKind::invalid_host);
                // A setter may not empty the host while credentials or a port are present.
                if (has_override && buffer.empty() && (url.includes_credentials() || url.port))
                    return failure(ParseErrorKind::invalid_host);
                if (auto r = parse_host_into_url(buffer); !r) return r;
                buffer.clear();
                state = State::path_start;
                // A host or hostname setter ends here and leaves the path alone.
                if (has_override) return {};
            } else {
                // The brackets toggle inside_brackets, so a ':' inside "[::1]" stays host text
                // instead of starting the port.
                if (c == '[') inside_brackets = true;
                if (c == ']') inside_brackets = false;
                buffer.push_back(char(c));
                // Copy the run up to the next byte that matters here.
                std::ptrdiff_t q = p + 1;
                while (q < n && !host_stop[static_cast<unsigned char>(input[std::size_t(q)])]) ++q;
                buffer.append(input.data() + p + 1, std::size_t(q - p - 1));
                p = q - 1;
            }
            break;

        // https://url.spec.whatwg.org/#port-state
        case State::port:
            if (is_ascii_digit(c)) {
                buffer.push_back(char(c));
            } else if (c == eof || c == '/' || c == '?' || c == '#' || (url.special && c == '\\') || has_override) {
                if (!buffer.empty()) {
                    std::uint32_t port = 0;
                    for (char d : buffer) {
                        // The value is checked after every digit, so a long run fails at once
                        // without overflowing; "65536" fails on its last digit.
                        port = port * 10 + std::uint32_t(d - '0');
                        if (port > 65535) return failure(ParseErrorKind::invalid_port);
                    }
                    if (int(port) == default_port(url.scheme))
                        url.port.reset();
                    else
                        url.port = std::uint16_t(port);
                    buffer.clear();
                    if (has_override) return {};
                }
                if (has_override) return failure(ParseErrorKind::invalid_port);
                state = State::path_start;
                --p;
            } else {
                return failure(ParseErrorKind::invalid_port);
            }
            break;

        // https://url.spec.whatwg.org/#file-state
        case State::file:
            url.set_scheme("file");
            // Every file URL starts with an empty host, and the branches below may replace it with
            // the base's host.
            url.host.clear();
            url.host_kind = HostKind::empty;
            if (c == '/' || c == '\\') {
                state = State::file_slash;
            } else if (base && base->scheme == "file") {
                url.host.assign(base->host);
                url.host_kind = base->host_kind;
                url.path.assign(base->path);
                url.opaque_path = false;
                url.query.assign(base->query);
                url.has_query = base->has_query;
                if (c == '?') {
                    start_query(state);
                } else if (c == '#') {
                    start_fragment(state);
                } else if (c != eof) {
                    url.query.clear();
                    url.has_query = false;
                    // "file:C:/x" against a file base starts a new path at the drive letter
                    // instead of resolving against the base's path.
                    if (!starts_with_windows_drive_letter(input.substr(std::size_t(p))))
                        url.shorten_path();
                    else
                        url.path.clear();
                    state = State::path;
                    --p;
                }
            } else {
                state = State::path;
                --p;
            }
            break;

        // https://url.spec.whatwg.org/#file-slash-state
        case State::file_slash:
            if (c == '/' || c == '\\') {
                state = State::file_host;
            } else {
                if (base && base->scheme == "file") {
                    url.host.assign(base->host);
                    url.host_kind = base->host_kind;
                    const std::string_view first = base->first_segment();
                    if (!starts_with_windows_drive_letter(input.substr(std::size_t(p))) &&
                        is_normalized_windows_drive_letter(first)) {
                        url.path.push_back('/');
                        url.path.append(first);
                    }
                }
                state = State::path;
                --p;
            }
            break;

        // https://url.spec.whatwg.org/#file-host-state
        case State::file_host:
            if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                --p;
                if (!has_override && is_windows_drive_letter(buffer)) {
                    // The buffer is kept: the path state takes it as the first segment.
                    state = State::path;
                } else if (buffer.empty()) {
                    url.host.clear();
                    url.host_kind = HostKind::empty;
                    if (has_override) return {};
                    state = State::path_start;
                } else {
                    if (auto r = parse_host_into_url(buffer); !r) return r;
                    // For file URLs, localhost stands for the empty host.
                    if (url.host_kind == HostKind::domain && url.host == "localhost") {
                        url.host.clear();
                        url.host_kind = HostKind::empty;
                    }
                    if (has_override) return {};
                    buffer.clear();
                    state = State::path_start;
                }
            } else {
                buffer.push_back(char(c));
            }
            break;

        // https://url.spec.whatwg.org/#path-start-state
        case State::path_start:
            // Special paths always begin a segment. A '/' or '\' here is consumed as the
            // separator, and any other byte is processed again by the path state.
            if (url.special) {
                state = State::path;
                if (c != '/' && c != '\\') --p;
            } else if (!has_override && c == '?') {
                start_query(state);
            } else if (!has_override && c == '#') {
                start_fragment(state);
            } else if (c != eof) {
                state = State::path;
                if (c != '/') --p;
            } else if (has_override && url.host_kind == HostKind::none) {
                url.path.push_back('/');
            }
            break;

        // https://url.spec.whatwg.org/#path-state
        case State::path:
            // A segment ends at eof, at a slash (a backslash too in special schemes) or, without a
            // setter, at '?' or '#'. Under a setter those two stay in the path and are
            // percent-encoded.
            if (c == eof || c == '/' || (url.special && c == '\\') || (!has_override && (c == '?' || c == '#'))) {
                const bool slash = c == '/' || (url.special && c == '\\');
                // ".." drops the previous segment, and at the end of input it also adds an empty
                // final segment, so "/a/b/.." becomes "/a/". A final "." likewise adds only that
                // empty segment.
                if (is_double_dot(buffer)) {
                    url.shorten_path();
                    if (!slash) url.path.push_back('/');
                } else if (is_single_dot(buffer)) {
                    if (!slash) url.path.push_back('/');
                } else {
                    // The first segment of a file path is normalised, so "C|" becomes "C:".
                    if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
                    url.path.push_back('/');
                    url.path.append(buffer);
                }
                buffer.clear();
                if (c == '?') start_query(state);
                if (c == '#') start_fragment(state);
            } else {
                // The byte at p is encoded as needed, a whole UTF-8 sequence for non-ASCII. The
                // plain bytes after it are then appended at once, and p ends on the last byte
                // taken.
                const std::size_t used = percent_encode_code_point(buffer, input, std::size_t(p), EncodeSet::path);
                std::ptrdiff_t q = p + std::ptrdiff_t(used);
                std::ptrdiff_t r = q;
                while (r < n && plain_path[static_cast<unsigned char>(input[std::size_t(r)])]) ++r;
                buffer.append(input.data() + q, std::size_t(r - q));
                p = r - 1;
            }
            break;

        // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
        case State::opaque_path:
            if (c == '?') {
                start_query(state);
            } else if (c == '#') {
                start_fragment(state);
            } else if (c == ' ') {
                // A space directly before '?' or '#' is written as "%20", and other spaces stay
                // literal; "data:a ?b" gets the path "a%20".
                if (remaining_starts_with(p, '?') || remaining_starts_with(p, '#'))
                    url.path.append("%20");
                else
                    url.path.push_back(' ');
            } else if (c != eof) {
                // In an opaque path only C0 controls, DEL and non-ASCII bytes are encoded. The run
                // that follows copies printable bytes other than '?' and '#'.
                const std::size_t used = percent_encode_code_point(url.path, input, std::size_t(p), EncodeSet::c0_control);
                std::ptrdiff_t q = p + std::ptrdiff_t(used);
                std::ptrdiff_t r = q;
                while (r < n && is_plain_opaque(static_cast<unsigned char>(input[std::size_t(r)]))) ++r;
                url.path.append(input.data() + q, std::size_t(r - q));
                p = r - 1;
            }
            break;

        // https://url.spec.whatwg.org/#query-state
        case State::query:
            // NOTE: the encoding is always UTF-8 here, and the buffer is skipped: the query runs
            // to the next "#" (or the end with a state override) and is encoded in one go.
            if (c != eof && (has_override || c != '#')) {
                // Without a setter the query ends at the next '#'. With one, a '#' stays in the
                // query and is encoded.
                std::size_t end = has_override ? std::size_t(n) : input.find('#', std::size_t(p));
                if (end == std::string_view::npos) end = std::size_t(n);
                percent_encode(url.query, input.substr(std::size_t(p), end - std::size_t(p)),
                               url.special ? EncodeSet::special_query : EncodeSet::query);
                // The loop's ++p lands on the '#' or on eof.
                p = std::ptrdiff_t(end) - 1;
            } else if (c == '#') {
                start_fragment(state);
            }
            break;

        // https://url.spec.whatwg.org/#fragment-state
        case State::fragment:
            if (c != eof) {
                // The fragment runs to the end of input in one call, and the loop's ++p then
                // reaches eof.
                percent_encode(url.fragment, input.substr(std::size_t(p)), EncodeSet::fragment);
                p = n - 1;
            }
            break;
        }
        // Stops after an iteration that leaves p at or past n, that is, once eof has been handled
        // without a step back.
        if (p >= n) break;
    }
    return {};
}

Url serialize(const UrlRecord& url)
{
    Url::Parts parts;
    std::string href;
    // Reserves the component lengths plus 16. The delimiters and port can add at most 13 bytes:
    // ':' after the scheme, "//", ':' and '@' for credentials, ':' with five digits, '?' and '#'.
    // Without a host only "/." can be added.
    href.reserve(url.scheme.size() + url.username.size() + url.password.size() + url.host.size() +
                 url.path.size() + url.query.size() + url.fragment.size() + 16);
    href.append(url.scheme);
    href.push_back(':');
    // Each offset marks where a component ends in href. They are 32-bit, and parse checks the size
    // before calling.
    parts.protocol_end = std::uint32_t(href.size());
    if (url.host_kind != HostKind::none) {
        href.append("//");
        if (url.includes_credentials()) {
            href.append(url.username);
            // username_end falls before the ':' and '@', so the span from it to host_start covers
            // the password and its delimiters.
            parts.username_end = std::uint32_t(href.size());
            if (!url.password.empty()) {
                href.push_back(':');
                href.append(url.password);
            }
            href.push_back('@');
        } else {
            // Without credentials the username ends where the host starts.
            parts.username_end = std::uint32_t(href.size());
        }
        parts.host_start = std::uint32_t(href.size());
        href.append(url.host);
        parts.host_end = std::uint32_t(href.size());
        if (url.port) {
            char digits[8];
            // Eight bytes hold any 16-bit port, which has at most five digits, so the error code
            // is not needed.
            auto [end, ec] = std::to_chars(digits, digits + sizeof digits, *url.port);
            (void)ec;
            href.push_back(':');
            href.append(digits, end);
        }
        parts.port_end = std::uint32_t(href.size());
    } else {
        // With no host, all the authority offsets collapse onto the end of the scheme.
        parts.username_end = parts.host_start = parts.host_end = parts.port_end = parts.protocol_end;
        // A path that starts with an empty segment would read as a host.
        if (!url.opaque_path && url.path.size() > 1 && url.path[0] == '/' && url.path[1] == '/') href.append("/.");
    }
    parts.pathname_start = std::uint32_t(href.size());
    href.append(url.path);
    parts.pathname_end = std::uint32_t(href.size());
    if (url.has_query) {
        href.push_back('?');
        href.append(url.query);
    }
    parts.search_end = std::uint32_t(href.size());
    if (url.has_fragment) {
        href.push_back('#');
        href.append(url.fragment);
    }
    parts.port = url.port;
    parts.host_kind = url.host_kind;
    parts.special = url.special;
    parts.opaque_path = url.opaque_path;
    // The fragment ends where href ends, so no offset is kept for it.
    return Url(std::move(href), parts);
}

UrlRecord to_record(const Url& u)
{
    // Copies a Url's components back into a fresh record. set_scheme recomputes special instead of
    // taking it from the Url.
    UrlRecord r;
    r.set_scheme(u.scheme());
    r.username.assign(u.username());
    r.password.assign(u.password());
    r.host.assign(u.hostname());
    r.host_kind = u.host_kind();
    r.port = u.port_number();
    r.path.assign(u.pathname());
    r.opaque_path = !u.can_be_base();
    r.has_query = UrlAccess::has_query(u);
    r.query.assign(UrlAccess::query(u));
    r.has_fragment = UrlAccess::has_fragment(u);
    r.fragment.assign(UrlAccess::fragment(u));
    return r;
}

}  // namespace kabuk::url::detail

namespace kabuk::url {

std::expected<Url, ParseError> parse(std::string_view input, const Url* base)
{
    detail::Scratch& scratch = detail::scratch();
    detail::UrlRecord& record = scratch.record;
    // The per-thread record must start cleared, because basic_parse writes only what the input
    // supplies.
    record.clear();
    // Trims the scratch on every exit, failures included. On success this happens only after
    // serialize has built the returned Url from the record.
    struct Trim {
        detail::Scratch& s;
        ~Trim() { s.trim(); }
    } trim{scratch};
    // Called without a state override, so the input is trimmed and stripped of tabs and newlines
    // first.
    if (auto r = detail::basic_parse(input, base, record); !r) return std::unexpected(r.error());
    // NOTE: the component offsets are 32-bit; a serialisation that does not fit is refused
    // rather than truncated.
    const std::size_t size = record.scheme.size() + record.username.size() + record.password.size() +
                             record.host.size() + record.path.size() + record.query.size() +
                             record.fragment.size() + 16;
    // This is the same sum that serialize reserves, and it bounds href's length, so every offset
    // fits in 32 bits.
    if (size > 0xFFFFFFFFu) return std::unexpected(ParseError{ParseErrorKind::other});
    return detail::serialize(record);
}

}  // namespace kabuk::url
