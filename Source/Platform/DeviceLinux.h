// The device answers on Linux.
//
// The model text and the device class ("phone" or "tablet") come from the
// settings "device_model" and "device_class" (tests set them); without a
// model setting the model is the machine's product name, else its
// architecture. The shared device identifier is a random UUID made once and
// kept in the file "device_id" of the save folder, readable by the user only.
#pragma once

#include "Core/Device.h"

#include <string>

namespace Pelvane
{

class DeviceLinux : public IDevicePlatform
{
public:
    static constexpr const char* DeviceIdFileName = "device_id";

    // saveFolder: where the device identifier is kept (made when missing).
    DeviceLinux(const char* saveFolder, const char* model, const char* deviceClass);

    const char* GetPlatform() override { return model.c_str(); }
    const char* GetPlatformString() override { return model.c_str(); }
    const char* GetSystemVersion() override { return systemVersion.c_str(); }
    const char* GetLanguage() override { return language.c_str(); }
    const char* GetCountryCode() override { return country.c_str(); }
    const char* GetLocaleIdentifier() override { return locale.c_str(); }
    bool IsTablet() override { return tablet; }
    bool IsRetina() override { return false; }
    bool IsFastHardware() override { return true; }
    bool CanUseDisplayLink() override { return true; }
    bool GetSharedDeviceId(std::string& out) override;

    // The save folder's path for the identifier file.
    std::string GetDeviceIdPath() const;

private:
    std::string saveFolder;
    std::string model;
    std::string systemVersion;
    std::string language;
    std::string country;
    std::string locale;
    bool tablet = false;
    std::string deviceId; // read or made on first use
};

} // namespace Pelvane
