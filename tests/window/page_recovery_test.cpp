#include "kabuk/window/page_recovery.hpp"

#include <gtest/gtest.h>

namespace kabuk::window {
namespace {

using namespace std::chrono_literals;
using Clock = PageRecovery::Clock;

TEST(StoppedPage, LinkCarriesTheAddressAsTextThatCannotLeaveItsAttribute) {
    const std::string html = stopped_page_html("http://127.0.0.1:47800/a'b?q=\"><script>x()</script>&r=1#f");
    EXPECT_NE(html.find("<p>This page stopped working.</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"http://127.0.0.1:47800/a&#39;b?q=&quot;&gt;&lt;script&gt;x()&lt;/script&gt;"
                        "&amp;r=1#f\">"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
}

TEST(PageRecovery, OffersThePageShownElseTheFallbackAndNeverLoopsOnItsOwnPage) {
    const Clock::time_point t0{};
    struct Step {
        const char* what;
        Clock::duration at;
        const char* shown;
        bool stopped_page_up;
        std::optional<std::string> offered;
    };
    const Step steps[] = {
        {"a page ends", 0s, "http://127.0.0.1:47800/list?x=1#top", false, "http://127.0.0.1:47800/list?x=1#top"},
        {"the stopped page's own process ends at once", 1s, "http://127.0.0.1:47800/list?x=1#top", true,
         std::nullopt},
        {"and again, still within the quiet period", 4900ms, "http://127.0.0.1:47800/list?x=1#top", true,
         std::nullopt},
        {"the stopped page's process ends after it", 5s, "http://127.0.0.1:47800/list?x=1#top", true,
         "http://127.0.0.1:47800/list?x=1#top"},
        {"the user loaded the page again and it ended at once", 5500ms, "http://127.0.0.1:47800/list?x=1#top",
         false, "http://127.0.0.1:47800/list?x=1#top"},
        {"a page of another origin ends", 20s, "http://localhost:47800/", false, "http://localhost:47800/"},
        {"no page was ever shown", 40s, "", false, "http://127.0.0.1:47800/"},
    };
    PageRecovery recovery{"http://127.0.0.1:47800/"};
    for (const auto& step : steps) {
        EXPECT_EQ(recovery.on_process_ended(step.shown, step.stopped_page_up, t0 + step.at), step.offered)
            << step.what;
    }
}

}  // namespace
}  // namespace kabuk::window
