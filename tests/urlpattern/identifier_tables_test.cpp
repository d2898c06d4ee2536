// The name code point tables are generated from ICU; this catches a table that no longer
// matches the Unicode data the rest of the URL code uses.

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "kabuk/url/pattern/pattern_string.hpp"

namespace kabuk::url::pattern {
namespace {

TEST(IdentifierTables, AgreeWithIcuForEveryCodePoint) {
    int mismatches = 0;
    for (UChar32 c = 0; c <= 0x10FFFF && mismatches < 10; ++c) {
        const bool start = c == U'$' || c == U'_' || u_hasBinaryProperty(c, UCHAR_ID_START);
        const bool part = c == U'$' || c == 0x200C || c == 0x200D || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
        const auto cp = static_cast<char32_t>(c);
        if (is_valid_name_code_point(cp, true) != start || is_valid_name_code_point(cp, false) != part) {
            ADD_FAILURE() << "U+" << std::hex << c;
            ++mismatches;
        }
    }
}

}  // namespace
}  // namespace kabuk::url::pattern
