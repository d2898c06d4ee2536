#pragma once
// Matching a remote page's address against the URL pattern of a grant.

#include "kabuk/acl/grants.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::acl {

// False when the grant carries no compiled pattern.
bool remote_pattern_matches(const RemoteContext& context, const url::Url& address);

}  // namespace kabuk::acl
