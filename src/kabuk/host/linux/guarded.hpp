#pragma once
// Callbacks of the toolkit and the engine: no exception may cross them into C code.

#include "kabuk/support/fatal.hpp"

namespace kabuk::host {

template <auto Callback>
struct Guarded;

template <typename Result, typename... Args, Result (*Callback)(Args...)>
struct Guarded<Callback> {
    static Result call(Args... args) noexcept {
        return fatal_on_escape([&]() -> Result { return Callback(args...); });
    }
};

// `guarded<&on_event>` has on_event's signature; an exception escaping on_event is the main
// thread's fatal failure, with the report and status 101.
template <auto Callback>
inline constexpr auto guarded = &Guarded<Callback>::call;

}  // namespace kabuk::host
