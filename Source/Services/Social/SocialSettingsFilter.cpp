/*
 * Decides whether a settings element applies by looking for a value among comma-separated items;
 * the pair check needs both lists to pass.
 */
#include "Services/Social/SocialSettingsFilter.h"

#include <cstring>

namespace Pelvane
{

bool SocialFilterListAllows(const char* list, const char* value)
{
    if (list == nullptr || list[0] == '\0')
    {
        return true;
    }
    // A null value counts as empty text, which matches only an empty item, as in "a,,b".
    const char* wanted = value != nullptr ? value : "";
    const size_t wantedLength = std::strlen(wanted);
    const char* item = list;
    while (true)
    {
        const char* end = std::strchr(item, ',');
        const size_t length = end != nullptr ? static_cast<size_t>(end - item) : std::strlen(item);
        // The lengths must agree before the bytes are compared, so "HD" does not match the item
        // "HDX".
        if (length == wantedLength && std::strncmp(item, wanted, length) == 0)
        {
            return true;
        }
        if (end == nullptr)
        {
            return false;
        }
        item = end + 1;
    }
}

bool SocialFiltersAllow(const char* productList, const char* platformList, const char* product,
                        const char* platform)
{
    return SocialFilterListAllows(productList, product) && SocialFilterListAllows(platformList, platform);
}

} // namespace Pelvane
