// The cloud key-value store file is written by other devices and may be
// damaged or hostile: reading it, picking the latest login and reading the
// backed-up buffer from its packets must stay in bounds, keep the values when
// it fails, never report this device's own login, and never give a buffer
// other than the "NumBytes" it claims.
#include "Core/Log.h"
#include "IO/Saving/AppleICloudHelper.h"
#include "IO/Saving/CloudBackup.h"
#include "IO/Saving/CloudKeyValueStoreFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace
{

bool ThisDevice(Pelvane::AsciiString& out)
{
    out = "device-b";
    return true;
}

void Quiet(Pelvane::LogLevel, const char*)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pelvane::SetLogSink(&Quiet);
    // The buffer reader prints its steps: not wanted at this pace.
    static std::FILE* quietOut = std::freopen("/dev/null", "w", stdout);
    (void)quietOut;
    Pelvane::AppleICloudHelper& helper = Pelvane::AppleICloudHelper::GetInstance();
    helper.SetDeviceIdSource(Pelvane::AppleICloudHelper::DeviceIdSource(&ThisDevice));

    Pelvane::CloudKeyValueStoreFile store(0);
    store.SetValue("marker", 1);
    if (!store.Parse(reinterpret_cast<const char*>(data), uint32_t(size)))
    {
        if (store.GetValue("marker").asInt() != 1)
            __builtin_trap();
        return 0;
    }
    if (!store.GetValues().isObject())
        __builtin_trap();
    if (Pelvane::LoginRecord* record = helper.ReadLatestLogin(store))
    {
        if (record->deviceId == "device-b")
            __builtin_trap();
    }
    std::unique_ptr<uint8_t[]> buffer;
    int32_t length = -1;
    if (Pelvane::ReadCloudBuffer(store, buffer, length))
    {
        const Json::Value& count = store.GetValue(Pelvane::kCloudByteCountKey);
        if (buffer == nullptr || length < 1 || length > Pelvane::kCloudLargestBuffer || !count.isInt64() ||
            count.asInt64() != length)
            __builtin_trap();
    }
    else if (buffer != nullptr || length != 0)
    {
        __builtin_trap();
    }
    return 0;
}
