#pragma once
// The one entry to UTS #46 processing. Each platform supplies its own implementation file
// (idna_icu.cpp where ICU is available); nothing else in the parser touches the IDNA library.

#include <string>
#include <string_view>

namespace kabuk::url::detail {

// Unicode ToASCII (https://www.unicode.org/reports/tr46/#ToASCII) of `domain`, well-formed
// UTF-8, with the options that https://url.spec.whatwg.org/#concept-domain-to-ascii gives for
// beStrict false: CheckHyphens false, CheckBidi true, CheckJoiners true, UseSTD3ASCIIRules
// false, Transitional_Processing false, VerifyDnsLength false, IgnoreInvalidPunycode false.
// On success writes the ASCII result (lower case) to `out` and returns true; returns false
// when ToASCII records an error.
bool unicode_to_ascii(std::string_view domain, std::string& out);

}  // namespace kabuk::url::detail
