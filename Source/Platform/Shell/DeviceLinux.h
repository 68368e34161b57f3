// The device answers on Linux.
//
// The hardware model identifier and the device class ("phone" or "tablet")
// come from the settings "device_model" and "device_class" (tests set them);
// without a model setting the identifier is the machine's product name, else
// its architecture. The model's name, its groups and the Retina rule are
// those of UIDeviceHardware; the display counts as dense (Retina) when the
// shell reports a drawable at least twice the window's size. The shared
// device identifier is a random UUID made once and kept in the file
// "device_id" of the save folder, readable by the user only.
//
// The language is the game's code (GameLanguageCode) of the "language"
// setting when it has one, else of the environment's locale (LC_ALL, else
// LC_MESSAGES, else LANG).
#pragma once

#include "Core/Shell/Device.h"
#include "Core/Shell/UIDeviceHardware.h"

#include <string>

namespace Pelvane
{

class DeviceLinux : public IDevicePlatform
{
public:
    static constexpr const char* DeviceIdFileName = "device_id";

    // saveFolder: where the device identifier is kept (made when missing).
    // languageSetting: the "language" setting (null or empty: none).
    DeviceLinux(const char* saveFolder, const char* model, const char* deviceClass,
                const char* languageSetting = nullptr);

    // The locale the environment names: LC_ALL, else LC_MESSAGES, else
    // LANG, the first that is set and not empty; "" when none is.
    static std::string EnvironmentLocale();
    // The game's language code of a locale name or a language setting: the
    // codeset and modifier go ("fr_FR.UTF-8" is "fr"), the language is
    // kept alone except where the game tells regions or scripts apart:
    // Portuguese of Portugal "pt-PT" (other Portuguese "pt"), Chinese
    // "zh-Hans" (China, Singapore, or the script named) and "zh-Hant"
    // (Taiwan, Hong Kong, Macau, or the script named), Spanish outside
    // Spain "spa". "C", "POSIX", nothing or a malformed name give "en".
    static std::string GameLanguageCode(const char* locale);

    // A drawable of drawW x drawH pixels for a window of winW x winH is
    // dense when both sides are at least twice the window's.
    static bool IsHighDensity(int drawW, int drawH, int winW, int winH);

    const char* GetPlatform() override { return model.c_str(); }
    const char* GetPlatformString() override { return UIDeviceHardware::GetPlatformString(model.c_str()); }
    const char* GetSystemVersion() override { return systemVersion.c_str(); }
    const char* GetLanguage() override { return language.c_str(); }
    const char* GetCountryCode() override { return country.c_str(); }
    const char* GetLocaleIdentifier() override { return locale.c_str(); }
    bool IsTablet() override { return tablet; }
    bool IsRetina() override { return UIDeviceHardware::IsRetina(model.c_str(), highDensity); }
    bool IsFastHardware() override { return UIDeviceHardware::GetFastHardware(model.c_str()); }
    bool CanUseDisplayLink() override { return UIDeviceHardware::GetCanUseDisplayLink(model.c_str()); }
    bool GetSharedDeviceId(std::string& out) override;

    // What the shell found of the display once its window was open.
    void SetHighDensityDisplay(bool dense) { highDensity = dense; }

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
    bool highDensity = false;
    std::string deviceId; // read or made on first use
};

} // namespace Pelvane
