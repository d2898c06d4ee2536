#include "kabuk/acl/pattern_match.hpp"

namespace kabuk::acl {

bool remote_pattern_matches(const RemoteContext& context, const url::Url& address) {
    (void)address;
    if (!context.pattern) return false;
    return false;
}

}  // namespace kabuk::acl
