// UTS #46 through ICU's uidna C API.
#include "kabuk/url/idna.hpp"

#include <unicode/uidna.h>

#include <memory>

namespace kabuk::url::detail {

namespace {

struct UidnaClose {
    void operator()(UIDNA* p) const { uidna_close(p); }
};

// ICU's UTS #46 object is immutable once opened and may be shared between threads.
const UIDNA* uts46()
{
    static const std::unique_ptr<UIDNA, UidnaClose> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        // Without UIDNA_USE_STD3_RULES, UseSTD3ASCIIRules is false.
        UIDNA* p = uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
        if (U_FAILURE(status)) p = nullptr;
        return std::unique_ptr<UIDNA, UidnaClose>(p);
    }();
    return instance.get();
}

// ICU always checks hyphens and DNS lengths; these are the errors that CheckHyphens false and
// VerifyDnsLength false leave out.
constexpr std::uint32_t ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                         UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

bool unicode_to_ascii(std::string_view domain, std::string& out)
{
    const UIDNA* idna = uts46();
    if (idna == nullptr || domain.size() > 0x7FFFFFFF) return false;
    out.resize(domain.size() * 4 + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t len =
            uidna_nameToASCII_UTF8(idna, domain.data(), int32_t(domain.size()), out.data(),
                                   int32_t(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(std::size_t(len));
            continue;
        }
        if (U_FAILURE(status)) return false;
        out.resize(std::size_t(len));
        return (info.errors & ~ignored_errors) == 0;
    }
    return false;
}

}  // namespace kabuk::url::detail
