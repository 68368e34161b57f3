// The numbers of the online wallet as its documents hold them: counts and
// differences are JSON integers; anything else (absent, null, a text, a
// fraction) reads as 0. Sums saturate at the limits of an int, so that no
// amount from a file or a server can wrap a count round to the other sign.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <limits>

namespace Pelvane
{

// Member names shared by the wallet, the parked syncs and the request.
namespace TollamerKeys
{
inline constexpr const char* kItems = "items";
inline constexpr const char* kCurrencies = "currencies";
inline constexpr const char* kDifference = "differenceSinceLastSync";
inline constexpr const char* kCount = "count";
inline constexpr const char* kQuantity = "qty";
inline constexpr const char* kCurrencyId = "currencyId";
inline constexpr const char* kProgress = "progress";
inline constexpr const char* kAchievementId = "achievementId";
inline constexpr const char* kSyncs = "syncs";
inline constexpr const char* kParkedAchievements = "achievementitems";
inline constexpr const char* kStatistics = "statistics";
inline constexpr const char* kEvents = "events";
// The sync document's counter of sync keys (the last key handed out).
inline constexpr const char* kLastSyncKey = "lastSyncKey";
} // namespace TollamerKeys

inline bool ReadJsonInteger(const Json::Value& value, int64_t& out)
{
    if ((value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt64())
    {
        out = value.asInt64();
        return true;
    }
    return false;
}

inline int64_t JsonIntegerOr0(const Json::Value& value)
{
    int64_t out = 0;
    return ReadJsonInteger(value, out) ? out : 0;
}

inline int ClampToInt(int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// a + b within the range of an int (each is clamped first: a document may
// hold any 64-bit number).
inline int SaturatedSum(int64_t a, int64_t b)
{
    return ClampToInt(static_cast<int64_t>(ClampToInt(a)) + ClampToInt(b));
}

// a x b within the range of an int.
inline int SaturatedProduct(int64_t a, int64_t b)
{
    const int64_t x = ClampToInt(a), y = ClampToInt(b);
    if (x == 0 || y == 0)
        return 0;
    // Both fit in 32 bits, so the product fits in 64.
    return ClampToInt(x * y);
}

// Adds amount to the integer in slot (0 when it holds none), saturating.
inline void AddToJsonInteger(Json::Value& slot, int64_t amount)
{
    slot = Json::Int64(SaturatedSum(JsonIntegerOr0(slot), amount));
}

} // namespace Pelvane
