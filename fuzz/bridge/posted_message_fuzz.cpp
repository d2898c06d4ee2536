// Serves fuzzed posted messages. With an odd first byte the text gets the members that a good
// message needs put in front of it, so that the fuzzer reaches the judging quickly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "harness.hpp"

using namespace kabuk;
using namespace kabuk::bridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzzing::Harness& h = fuzzing::harness();
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string text;
    if (data[0] & 1) {
        text = "{\"__KABUK_INVOKE_KEY__\":\"" + std::string(fuzzing::invoke_key) + "\",\"callback\":1,\"error\":2,";
        text += rest;
    } else {
        text = rest;
    }
    std::string_view source = (data[0] & 2) ? "https://other.example/" : "https://film.solvari.com/";
    serve_posted_message(h.context(), h.webview, text, source);
    return 0;
}
