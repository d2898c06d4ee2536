#include "kabuk/bridge/wire.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace kabuk::bridge::wire {

bool is_header_text(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b == '\t' || (b >= 0x20 && b < 0x7F);
    });
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFF'FFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode_lossy(std::string_view input) {
    // 1. Let output be an empty byte sequence.
    std::string output;
    output.reserve(input.size());
    // 2. For each byte byte in input:
    for (std::size_t i = 0; i < input.size(); ++i) {
        // 1-2. A byte other than "%", or a "%" not followed by two ASCII hex digits, is
        // appended as it is.
        bool escape = input[i] == '%' && i + 2 < input.size();
        int high = escape ? hex_value(input[i + 1]) : -1;
        int low = escape ? hex_value(input[i + 2]) : -1;
        if (high < 0 || low < 0) {
            output.push_back(input[i]);
            continue;
        }
        // 3. Otherwise append the byte the two digits give, and skip them.
        output.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // 3. Return output; the command key is its UTF-8 decoding.
    return utf8_lossy(output);
}

// https://encoding.spec.whatwg.org/#utf-8-decoder
std::string utf8_lossy(std::string_view bytes) {
    constexpr char32_t replacement = 0xFFFD;
    std::string out;
    out.reserve(bytes.size());
    char32_t code_point = 0;
    int bytes_needed = 0, bytes_seen = 0;
    unsigned lower = 0x80, upper = 0xBF;
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (bytes_needed == 0) {
            ++i;
            if (b <= 0x7F) {
                out.push_back(static_cast<char>(b));
            } else if (b >= 0xC2 && b <= 0xDF) {
                bytes_needed = 1;
                code_point = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0) lower = 0xA0;
                if (b == 0xED) upper = 0x9F;
                bytes_needed = 2;
                code_point = b & 0xF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0) lower = 0x90;
                if (b == 0xF4) upper = 0x8F;
                bytes_needed = 3;
                code_point = b & 0x7;
            } else {
                append_utf8(out, replacement);
            }
            continue;
        }
        if (b < lower || b > upper) {
            // The byte is not consumed: it starts the next sequence.
            code_point = 0;
            bytes_needed = bytes_seen = 0;
            lower = 0x80;
            upper = 0xBF;
            append_utf8(out, replacement);
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        code_point = (code_point << 6) | (b & 0x3F);
        if (++bytes_seen == bytes_needed) {
            append_utf8(out, code_point);
            code_point = 0;
            bytes_needed = bytes_seen = 0;
        }
    }
    if (bytes_needed != 0) append_utf8(out, replacement);
    return out;
}

namespace {

// `message`, then " at line L column C" for the position after `byte` characters of `input`.
std::string at_position(std::string_view message, std::size_t byte, std::string_view input) {
    std::string_view read = input.substr(0, std::min(byte, input.size()));
    std::size_t line = 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
    std::size_t last_newline = read.rfind('\n');
    std::size_t column = last_newline == std::string_view::npos ? byte : byte - (last_newline + 1);
    std::string text = utf8_lossy(message);
    text += " at line ";
    text += std::to_string(line);
    text += " column ";
    text += std::to_string(column);
    return text;
}

// The parser's own text reads "[json.exception.parse_error.N] parse error at ...: message";
// keep the message only, the position is counted from `byte`.
std::string syntax_error_text(std::string_view what, std::size_t byte, std::string_view input) {
    std::string_view message = what;
    if (auto at = what.find("parse error"); at != std::string_view::npos) {
        if (auto colon = what.find(": ", at); colon != std::string_view::npos)
            message = what.substr(colon + 2);
    }
    // `byte` counts the characters read, the failing one included (one past the end for an
    // error at the end of the input).
    return at_position(message, byte, input);
}

// Builds the value like the parser's own DOM builder, but keeps where a parse failed and why,
// which the parser's exceptions do not all tell.
class PositionedBuilder {
public:
    using json = nlohmann::json;
    explicit PositionedBuilder(json& result) : dom_(result, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) { return dom_.number_float(value, text); }
    bool string(json::string_t& value) { return dom_.string(value); }
    bool binary(json::binary_t& value) { return dom_.binary(value); }
    bool start_object(std::size_t size) { return dom_.start_object(size); }
    bool key(json::string_t& value) { return dom_.key(value); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t size) { return dom_.start_array(size); }
    bool end_array() { return dom_.end_array(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        position_ = position;
        number_overflow_ = error.id == 406;  // out_of_range.406: a number too large for a double
        what_ = error.what();
        return false;
    }

    // The error text; `position` counts the characters read, the failing one included.
    std::string error_text(std::string_view input) const {
        if (number_overflow_) return at_position("number out of range", position_, input);
        return syntax_error_text(what_, position_, input);
    }

private:
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::size_t position_ = 0;
    bool number_overflow_ = false;
    std::string what_;
};

}  // namespace

std::expected<nlohmann::json, std::string> parse_json(std::string_view input) {
    nlohmann::json result;
    PositionedBuilder builder(result);
    if (!nlohmann::json::sax_parse(input, &builder)) return std::unexpected(builder.error_text(input));
    return result;
}

std::string json_string_literal(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dump_json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string bytes_as_json_array(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(2 + bytes.size() * 4);
    out.push_back('[');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out.push_back(',');
        out += std::to_string(bytes[i]);
    }
    out.push_back(']');
    return out;
}

}  // namespace kabuk::bridge::wire
