/*
 * Builds the page shown when a page's process has ended, with a link back to the address, and
 * PageRecovery decides on each process end whether to yield an address. It declines only while the
 * stopped page is up and was last yielded less than the quiet period ago.
 */
#include "kabuk/window/page_recovery.hpp"

#include <utility>

namespace kabuk::window {
namespace {

// Covers the five characters that matter in text and in attribute values, so the address cannot
// leave the double-quoted href.
std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string stopped_page_html(std::string_view address) {
    // The policy keeps anything that might have slipped into the markup from running or loading.
    return "<!doctype html><html><head><meta charset=\"utf-8\">"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
           "<title>This page stopped working</title><style>"
           "html{height:100%;background:#f2f0ec;color:#222;font:16px sans-serif}"
           "body{margin:0;height:100%;display:flex;flex-direction:column;align-items:center;justify-content:center}"
           "p{margin:0 0 24px}"
           "a{padding:10px 22px;border-radius:6px;background:#2a5db0;color:#fff;text-decoration:none}"
           "a:focus{outline:3px solid #f0a020}"
           "</style></head><body><p>This page stopped working.</p><a href=\"" +
           escape_html(address) + "\">Load it again</a></body></html>";
}

PageRecovery::PageRecovery(std::string fallback_address, Clock::duration quiet_period)
    : fallback_address_(std::move(fallback_address)), quiet_period_(quiet_period) {}

std::optional<std::string> PageRecovery::on_process_ended(std::string_view shown_address, bool stopped_page_up,
                                                          Clock::time_point now) {
    // With a 10 s quiet period and an address last yielded at t=0, an end at t=4 with the stopped
    // page up yields nothing and keeps t=0; one at t=12 yields an address and restarts the period.
    // With the stopped page not up, an address is always yielded.
    if (stopped_page_up && shown_at_ && now - *shown_at_ < quiet_period_) return std::nullopt;
    shown_at_ = now;
    // An empty shown address falls back to the one given at construction.
    return shown_address.empty() ? fallback_address_ : std::string{shown_address};
}

}  // namespace kabuk::window
