// The options of one deep link: whitelisted keys and their values, ordered by
// byte-wise key comparison. Both the address deep links and the push deep
// links build one and hand it to the game's action callback by value.
#pragma once

#include <map>
#include <string>

namespace Pelvane
{

// The option a push deep link carries besides its whitelisted ones: the id of
// the notification it came from. No address deep link sets it, so a gift is
// taken only from a notification, which the broker can be told was paid.
constexpr const char* kDeepLinkNotificationIdOption = "notificationId";

class DeepLinkOptions
{
public:
    using Values = std::map<std::string, std::string>;

    // Stores the value under the key, in place of an earlier value.
    void Set(const std::string& key, const std::string& value) { values[key] = value; }
    // The value of the key, or null.
    const std::string* Find(const std::string& key) const
    {
        const auto found = values.find(key);
        return found != values.end() ? &found->second : nullptr;
    }
    bool IsEmpty() const { return values.empty(); }
    size_t GetCount() const { return values.size(); }
    const Values& GetValues() const { return values; }

    bool operator==(const DeepLinkOptions&) const = default;

private:
    Values values;
};

} // namespace Pelvane
