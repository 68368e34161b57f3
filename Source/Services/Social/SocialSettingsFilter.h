// The "product" and "platform" filters of the social network settings file:
// a comma-separated list applies when it is absent or empty, or when one of
// its items equals the value exactly. Items are not trimmed and the
// comparison is case-sensitive ("HD, SD" does not list "SD").
#pragma once

namespace Pelvane
{

// Whether list (null: absent) lets value through.
bool SocialFilterListAllows(const char* list, const char* value);

// Both filters of one element.
bool SocialFiltersAllow(const char* productList, const char* platformList, const char* product,
                        const char* platform);

} // namespace Pelvane
