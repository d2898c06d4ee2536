/*
 * Tests a remote page's address against a grant's compiled URL pattern, giving false when there is
 * none.
 */
#include "kabuk/acl/pattern_match.hpp"

#include "kabuk/url/pattern/url_pattern.hpp"

namespace kabuk::acl {

bool remote_pattern_matches(const RemoteContext& context, const url::Url& address) {
    return context.pattern && context.pattern->test(address);
}

}  // namespace kabuk::acl
