// The cloud key-value store file is written by other devices and may be
// damaged or hostile: reading it and picking the latest login must stay in
// bounds, keep the values when it fails, and never report this device's own
// login.
#include "Core/Log.h"
#include "IO/AppleICloudHelper.h"
#include "IO/CloudKeyValueStoreFile.h"

#include <cstddef>
#include <cstdint>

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
    return 0;
}
