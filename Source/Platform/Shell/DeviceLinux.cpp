/*
 * Answers questions about the machine: model, system version, locale, game language, display
 * density and a lasting device identifier. The constructor settles the descriptive values once,
 * each through a chain of fallbacks that ends in a default or an empty string. The language and
 * density rules work purely on their arguments. The identifier is made lazily: the first request
 * reads it from the save folder or creates and stores it, and later requests get the copy in
 * memory.
 */
#include "Platform/Shell/DeviceLinux.h"

#include "Core/Log.h"
#include "IO/Saving/DurableWrite.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace Pelvane
{

namespace
{

// A file that is missing, unreadable or empty gives an empty string, which callers take as "no
// value" and move on to their next source.
std::string ReadFirstLine(const char* path)
{
    std::ifstream in(path);
    std::string line;
    if (in)
        std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// VERSION_ID of os-release, else the kernel's release.
std::string ReadSystemVersion()
{
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("VERSION_ID=", 0) == 0)
        {
            // 11 is the length of "VERSION_ID=". A quoted "22.04" is 7 characters, so substr(1, 5)
            // leaves 22.04; a lone quote gives an empty string.
            std::string value = line.substr(11);
            if (!value.empty() && value.front() == '"')
                value = value.substr(1, value.size() >= 2 ? value.size() - 2 : 0);
            return value;
        }
    }
    utsname names;
    return uname(&names) == 0 ? names.release : "";
}

// A well-formed identifier: 36 characters of hex digits and dashes.
bool IsDeviceId(const std::string& text)
{
    // Dashes stand at 8, 13, 18 and 23. Upper-case hex is refused, which suits MakeDeviceId, whose
    // %02x writes lower case.
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool MakeDeviceId(std::string& out)
{
    uint8_t bytes[16];
    // A short read counts as failure, and out is then left untouched.
    if (getrandom(bytes, sizeof(bytes), 0) != ssize_t(sizeof(bytes)))
        return false;
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // variant 1
    // 36 characters and the terminating null.
    char text[37];
    snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
             bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
             bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    out = text;
    return true;
}

} // namespace

DeviceLinux::DeviceLinux(const char* folder, const char* modelText, const char* deviceClass,
                         const char* languageSetting)
    : saveFolder(folder != nullptr ? folder : "")
{
    model = modelText != nullptr ? modelText : "";
    if (model.empty())
        model = ReadFirstLine("/sys/devices/virtual/dmi/id/product_name");
    if (model.empty())
    {
        utsname names;
        model = uname(&names) == 0 ? names.machine : "linux";
    }
    tablet = deviceClass != nullptr && strcmp(deviceClass, "tablet") == 0;
    systemVersion = ReadSystemVersion();

    // "en_GB.UTF-8" gives locale "en_GB", country "GB".
    const std::string environment = EnvironmentLocale();
    // With neither mark present the search gives npos, and substr keeps the whole text. "C.UTF-8"
    // becomes "C", then "en_US", so the country is "US".
    locale = environment.substr(0, environment.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        locale = "en_US";
    const size_t underscore = locale.find('_');
    country = underscore != std::string::npos ? locale.substr(underscore + 1) : "";
    // The setting overrides the language alone; locale and country still follow the environment.
    const bool hasSetting = languageSetting != nullptr && languageSetting[0] != '\0';
    language = GameLanguageCode(hasSetting ? languageSetting : environment.c_str());
}

std::string DeviceLinux::EnvironmentLocale()
{
    // The first variable that is set and not empty wins, in POSIX order of precedence.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return std::string();
}

// Reduces a locale or language tag to a code the game uses: "pt_BR.UTF-8" gives "pt", "zh_TW"
// gives "zh-Hant", "es_MX" gives "spa". Null, empty or malformed text gives "en".
std::string DeviceLinux::GameLanguageCode(const char* text)
{
    std::string name = text != nullptr ? text : "";
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return "en";

    // language[_-]part[_-]part...: a part of four letters is a script, any
    // other a region.
    std::string language;
    std::string script;
    std::string region;
    size_t start = 0;
    for (bool first = true;; first = false)
    {
        const size_t end = name.find_first_of("_-", start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (first)
        {
            for (char& c : part)
            {
                if (!isalpha(static_cast<unsigned char>(c)))
                    return "en";
                c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            }
            language = part;
        }
        else
        {
            // Upper case lets "zh-hans" match HANS below. A later part of the same kind replaces
            // the earlier one.
            for (char& c : part)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            (part.size() == 4 ? script : region) = part;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Reached by text such as "_GB", whose empty first part passes the letter check.
    if (language.empty())
        return "en";

    if (language == "pt")
        return region == "PT" ? "pt-PT" : "pt";
    if (language == "zh")
    {
        if (script == "HANS" || region == "CN" || region == "SG")
            return "zh-Hans";
        if (script == "HANT" || region == "TW" || region == "HK" || region == "MO")
            return "zh-Hant";
        return "zh";
    }
    if (language == "es")
        return region.empty() || region == "ES" ? "es" : "spa";
    return language;
}

bool DeviceLinux::IsHighDensity(int drawW, int drawH, int winW, int winH)
{
    // Both axes must be at least doubled: 2560x1440 drawn in a 1280x720 window is dense, 1920x1080
    // is not.
    return winW > 0 && winH > 0 && drawW >= 2 * winW && drawH >= 2 * winH;
}

std::string DeviceLinux::GetDeviceIdPath() const
{
    return saveFolder + "/" + DeviceIdFileName;
}

bool DeviceLinux::GetSharedDeviceId(std::string& out)
{
    if (!deviceId.empty())
    {
        out = deviceId;
        return true;
    }
    // Without a folder no identifier is made, since it could not be kept between runs.
    if (saveFolder.empty())
        return false;
    const std::string path = GetDeviceIdPath();
    std::string stored = ReadFirstLine(path.c_str());
    if (IsDeviceId(stored))
    {
        deviceId = stored;
        out = deviceId;
        return true;
    }
    if (!stored.empty())
        PELVANE_LOG_WARNING("The device identifier file \"%s\" is damaged; making a new identifier", path.c_str());

    std::string made;
    if (!MakeDeviceId(made))
    {
        PELVANE_LOG_ERROR("Could not draw a device identifier");
        return false;
    }
    // Written beside the file and renamed over it, so a crash never leaves a
    // half-written identifier.
    const std::string temporary = path + "tmp";
    // O_TRUNC discards whatever an interrupted run left under this name.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string line = made + "\n";
    bool written = fd >= 0 && write(fd, line.data(), line.size()) == ssize_t(line.size());
    if (fd >= 0)
    {
        // The calls stand before "&& written" so that they run even after a failed write;
        // otherwise the descriptor would leak.
        written = SyncDescriptor(fd) && written;
        written = close(fd) == 0 && written;
    }
    // The rename comes only after a complete write, sync and close, so a failure before it leaves
    // the existing file as it was.
    if (!written || !RenameNow(temporary.c_str(), path.c_str()))
    {
        PELVANE_LOG_ERROR("Could not keep the device identifier in \"%s\"", path.c_str());
        unlink(temporary.c_str());
        // The identifier still serves this run.
    }
    deviceId = made;
    out = deviceId;
    return true;
}

} // namespace Pelvane
