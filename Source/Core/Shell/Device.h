// Answers about the device the program runs on: model, system version,
// language, screen and hardware class.
//
// The answers come from the platform's IDevicePlatform, which the platform
// layer installs at start-up; with none installed every answer is the empty
// text or false. Answers marked cached are computed on first use and kept
// until another platform is installed.
#pragma once

#include <string>

namespace Pelvane
{

// What the platform layer knows about the device.
class IDevicePlatform
{
public:
    virtual ~IDevicePlatform() = default;
    // The hardware model identifier.
    virtual const char* GetPlatform() = 0;
    // The model's display name.
    virtual const char* GetPlatformString() = 0;
    virtual const char* GetSystemVersion() = 0;
    virtual const char* GetLanguage() = 0;
    virtual const char* GetCountryCode() = 0;
    virtual const char* GetLocaleIdentifier() = 0;
    virtual bool IsTablet() = 0;
    virtual bool IsRetina() = 0;
    virtual bool IsFastHardware() = 0;
    virtual bool CanUseDisplayLink() = 0;
    // The identifier shared by every application on this device; false when
    // it cannot be had (out is then untouched).
    virtual bool GetSharedDeviceId(std::string& out) = 0;
};

namespace Device
{

// Installs the platform's answers (not owned; null removes them) and
// forgets every cached answer.
void SetPlatform(IDevicePlatform* platform);
IDevicePlatform* GetPlatform();

const char* GetLanguage();
const char* GetPlatformString();
const char* GetSystemVersion();
const char* GetCountryCode();
const char* GetLocaleIdentifier();
bool CanUseDisplayLink(); // cached
bool IsFastHardware();    // cached
bool IsRetina();          // cached
bool IsTablet();          // cached

} // namespace Device

bool GetSharedDeviceId(std::string& out);

} // namespace Pelvane
