#pragma once
// What the window shows when the engine's process behind its page ends under it.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kabuk::window {

// The page shown in place of one whose process has ended: one sentence and one link that loads
// `address` again. It runs no script of its own, so its link works without the bridge and with
// scripts turned off.
std::string stopped_page_html(std::string_view address);

// Decides, each time the page's process ends, whether the stopped page is shown. Showing it
// starts a new process; when that one ends too, before the user has left the stopped page and
// within `quiet_period` of it being shown, the view is left as it is, so that processes which
// end at once are not started over and over.
class PageRecovery {
public:
    using Clock = std::chrono::steady_clock;

    explicit PageRecovery(std::string fallback_address, Clock::duration quiet_period = std::chrono::seconds{5});

    // `shown_address` is the last page address the view had (empty when it had none);
    // `stopped_page_up` tells whether the view still shows the stopped page. The address the
    // stopped page offers, or nothing when the view is to be left as it is.
    std::optional<std::string> on_process_ended(std::string_view shown_address, bool stopped_page_up,
                                                Clock::time_point now);

private:
    std::string fallback_address_;
    Clock::duration quiet_period_;
    std::optional<Clock::time_point> shown_at_;
};

}  // namespace kabuk::window
