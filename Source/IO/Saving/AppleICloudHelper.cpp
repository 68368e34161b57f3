#include "IO/Saving/AppleICloudHelper.h"

#include "Core/Time/DateTime.h"
#include "IO/Saving/CloudKeyValueStoreFile.h"

#include <json/value.h>

#include <cstdio>

namespace Pelvane
{

namespace
{

// A string entry of a login dictionary; anything else reads as "".
std::string TextOf(const Json::Value& entry, const char* name)
{
    const Json::Value& value = entry[name];
    return value.isString() ? value.asString() : std::string();
}

} // namespace

AppleICloudHelper& AppleICloudHelper::GetInstance()
{
    static AppleICloudHelper instance;
    return instance;
}

bool AppleICloudHelper::GetCurrentDeviceId(AsciiString& out) const
{
    if (deviceIdSource.IsEmpty())
        return false;
    AsciiString id;
    if (!deviceIdSource.Call(id) || id.IsEmpty())
        return false;
    out = id;
    return true;
}

std::string AppleICloudHelper::GetCurrentUTCTime()
{
    DateTime now;
    DateTime::Now(now, 0);
    char text[80]; // room for any int fields, though a real date needs 19
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", int(now.yearsSince1900 + 1900),
                  int(now.month + 1), int(now.dayOfMonth), int(now.hours), int(now.minutes), int(now.seconds));
    return text;
}

LoginRecord* AppleICloudHelper::ReadLatestLogin(const CloudKeyValueStoreFile& store)
{
    const Json::Value& logins = store.GetValue(LoginInfoKey);
    if (!logins.isObject())
        return nullptr;

    // The timestamps compare as texts: their fixed form orders them in time.
    // Entries that are not dictionaries were not written by a device: skipped.
    std::string latestKey;
    const Json::Value* found = nullptr;
    std::string latestTime;
    for (auto it = logins.begin(); it != logins.end(); ++it)
    {
        if (!it->isObject())
            continue;
        const std::string time = TextOf(*it, "timestamp");
        if (found == nullptr || time > latestTime)
        {
            found = &*it;
            latestKey = it.name();
            latestTime = time;
        }
    }
    if (found == nullptr)
        return nullptr;

    AsciiString mine;
    if (!GetCurrentDeviceId(mine) || latestKey == mine.CStr())
        return nullptr;
    latest.deviceId = latestKey;
    latest.deviceName = TextOf(*found, "deviceName");
    latest.tollamerId = TextOf(*found, "tollamerId");
    latest.service = TextOf(*found, "service");
    latest.timestamp = latestTime;
    return &latest;
}

void AppleICloudHelper::UpdateKVStoreItems(const CloudKeyValueStoreFile& store)
{
    if (LoginRecord* record = ReadLatestLogin(store))
        completion.Call(record);
}

} // namespace Pelvane
