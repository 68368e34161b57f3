/*
 * Forwards questions about the device to the installed platform object and supplies defaults when
 * there is none. Text answers are asked for afresh on each call, while the four yes-or-no answers
 * go through Cache and are remembered until SetPlatform runs.
 */
#include "Core/Shell/Device.h"

namespace Pelvane
{

namespace
{

IDevicePlatform* devicePlatform = nullptr;

// An answer worked out once; -1 until then.
struct CachedAnswers
{
    int canUseDisplayLink = -1;
    int fastHardware = -1;
    int retina = -1;
    int tablet = -1;
};
CachedAnswers cached;

template <typename Ask>
bool Cache(int& slot, Ask ask)
{
    // The null test comes before ask, which lets the callers' lambdas use devicePlatform
    // unchecked. A slot goes from -1 to 0 or 1 and is not asked again; without a platform it
    // becomes 0 too.
    if (slot < 0)
        slot = devicePlatform != nullptr && ask() ? 1 : 0;
    return slot == 1;
}

const char* Text(const char* (IDevicePlatform::*ask)())
{
    if (devicePlatform == nullptr)
        return "";
    const char* text = (devicePlatform->*ask)();
    // A null from the platform becomes empty text, so callers need no null check.
    return text != nullptr ? text : "";
}

} // namespace

namespace Device
{

void SetPlatform(IDevicePlatform* platform)
{
    devicePlatform = platform;
    // Without this reset, a false cached before any platform was installed would outlive the
    // installation.
    cached = CachedAnswers();
}

IDevicePlatform* GetPlatform()
{
    return devicePlatform;
}

const char* GetLanguage() { return Text(&IDevicePlatform::GetLanguage); }
const char* GetPlatformString() { return Text(&IDevicePlatform::GetPlatformString); }
const char* GetSystemVersion() { return Text(&IDevicePlatform::GetSystemVersion); }
const char* GetCountryCode() { return Text(&IDevicePlatform::GetCountryCode); }
const char* GetLocaleIdentifier() { return Text(&IDevicePlatform::GetLocaleIdentifier); }

bool CanUseDisplayLink()
{
    return Cache(cached.canUseDisplayLink, [] { return devicePlatform->CanUseDisplayLink(); });
}

bool IsFastHardware()
{
    return Cache(cached.fastHardware, [] { return devicePlatform->IsFastHardware(); });
}

bool IsRetina()
{
    return Cache(cached.retina, [] { return devicePlatform->IsRetina(); });
}

bool IsTablet()
{
    return Cache(cached.tablet, [] { return devicePlatform->IsTablet(); });
}

} // namespace Device

bool GetSharedDeviceId(std::string& out)
{
    return devicePlatform != nullptr && devicePlatform->GetSharedDeviceId(out);
}

} // namespace Pelvane
