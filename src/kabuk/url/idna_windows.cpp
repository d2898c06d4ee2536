// UTS #46 ToASCII through the system's IdnToAscii (normaliz.dll), where ICU is not available.
//
// NOTE: IdnToAscii is the system's IDNA2008 processing with the UTS #46 mapping
// (nontransitional), so results follow the system's Unicode version, and it applies the DNS
// length limits (63 bytes a label, 255 a name) and refuses empty labels inside the name, which
// ToASCII with VerifyDnsLength false accepts. Without IDN_USE_STD3_ASCII_RULES and
// IDN_ALLOW_UNASSIGNED it matches UseSTD3ASCIIRules false and the refusal of unassigned code
// points.
#include "kabuk/url/idna.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>

namespace kabuk::url::detail {

bool unicode_to_ascii(std::string_view domain, std::string& out)
{
    if (domain.empty() || domain.size() > INT_MAX / 2) return false;
    const int input_size = static_cast<int>(domain.size());
    const int wide_size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, domain.data(), input_size, nullptr, 0);
    if (wide_size <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, domain.data(), input_size, wide.data(), wide_size);

    const int ascii_size = ::IdnToAscii(0, wide.data(), wide_size, nullptr, 0);
    if (ascii_size <= 0) return false;
    std::wstring ascii(static_cast<std::size_t>(ascii_size), L'\0');
    if (::IdnToAscii(0, wide.data(), wide_size, ascii.data(), ascii_size) != ascii_size) return false;

    out.clear();
    out.reserve(ascii.size());
    for (wchar_t c : ascii) {
        if (c >= 0x80) return false;
        out.push_back(c >= L'A' && c <= L'Z' ? static_cast<char>(c - L'A' + 'a') : static_cast<char>(c));
    }
    return true;
}

}  // namespace kabuk::url::detail
