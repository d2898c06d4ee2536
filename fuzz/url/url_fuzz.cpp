// Fuzzes the URL parser. The data is an input, or a base and an input separated by a NUL byte.
// Every serialisation must be ASCII and parse again to itself; the canonicalisers must not
// misbehave on any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "kabuk/url/canonicalize.hpp"
#include "kabuk/url/url.hpp"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void check_url(const kabuk::url::Url& url)
{
    const std::string_view href = url.href();
    for (char c : href) check(static_cast<unsigned char>(c) < 0x80);
    const auto again = kabuk::url::parse(href);
    check(again.has_value());
    check(again->href() == href);
    check(again->origin() == url.origin());
    // The views lie inside the serialisation.
    for (std::string_view part : {url.protocol(), url.username(), url.password(), url.host(), url.pathname(),
                                  url.search(), url.hash()})
        check(part.empty() || (part.data() >= href.data() && part.data() + part.size() <= href.data() + href.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exactly sized copy, so that any read past the end is caught.
    auto copy = std::make_unique<char[]>(size);
    if (size != 0) std::memcpy(copy.get(), data, size);
    const std::string_view all(copy.get(), size);

    const std::size_t nul = all.find('\0');
    if (nul == std::string_view::npos) {
        if (auto url = kabuk::url::parse(all)) check_url(*url);
    } else if (auto base = kabuk::url::parse(all.substr(0, nul))) {
        check_url(*base);
        if (auto url = kabuk::url::parse(all.substr(nul + 1), &*base)) check_url(*url);
    }

    namespace canon = kabuk::url::canon;
    (void)canon::protocol(all);
    (void)canon::username(all);
    (void)canon::password(all);
    (void)canon::hostname(all);
    (void)canon::ipv6_hostname(all);
    (void)canon::port(all, "https");
    (void)canon::port(all, "");
    (void)canon::pathname(all);
    (void)canon::opaque_pathname(all);
    (void)canon::search(all);
    (void)canon::hash(all);
    return 0;
}
