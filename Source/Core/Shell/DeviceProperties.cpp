/*
 * Fills and answers one process-wide table of device texts. Build asks Device and the game for the
 * values and passes them through Set, which interns the text and stores the resulting pointer
 * under its key; Get and Has only look keys up. Clearing the entries leaves the interned texts
 * alone, which is what keeps older pointers readable.
 */
#include "Core/Shell/DeviceProperties.h"

#include "Core/Shell/Device.h"
#include "Core/Shell/PelvaneGame.h"

#include <deque>
#include <map>
#include <string>
#include <unordered_map>

namespace Pelvane
{

namespace
{

struct Table
{
    bool exists = false;
    std::map<int32_t, const char*> entries;
    // Every text ever stored, by value; a deque never moves its elements.
    std::deque<std::string> texts;
    std::unordered_map<std::string, const char*> interned;

    // A null text is stored as "", so after Set(key, null) Has is true and Get gives "". Null from
    // Get is left to mean an absent key.
    const char* Intern(const char* text)
    {
        std::string value = text != nullptr ? text : "";
        auto found = interned.find(value);
        if (found != interned.end())
            return found->second;
        texts.push_back(value);
        // Taken from the element inside the deque, since value is a local that the next line moves
        // from.
        const char* stored = texts.back().c_str();
        interned.emplace(std::move(value), stored);
        return stored;
    }
};

Table& GetTable()
{
    static Table table;
    return table;
}

// word must be in lower case already, since only text is folded.
bool ContainsNoCase(const char* text, const char* word)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower.find(word) != std::string::npos;
}

} // namespace

void DeviceProperties::Build()
{
    Table& table = GetTable();
    table.entries.clear();
    table.exists = true;
    Set(SystemVersion, Device::GetSystemVersion());
    IDevicePlatform* platform = Device::GetPlatform();
    Set(HardwareModel, platform != nullptr ? platform->GetPlatform() : "");
    std::string id;
    Set(DeviceIdentifier, GetSharedDeviceId(id) ? id.c_str() : "");
    // No advertising identifier exists on this platform: key 21 stays absent.
    Set(CountryCode, Device::GetCountryCode());
    Set(LocaleIdentifier, Device::GetLocaleIdentifier());

    // Peek, so that building the table does not create the game as a side effect.
    const PelvaneGame* game = PelvaneGame::Peek();
    const char* model = game != nullptr ? game->GetDeviceModel() : Device::GetPlatformString();
    const char* deviceClass = "phone";
    // The tablet test comes first; then "iPod Touch 4G" or an empty model gives "pod", and "iPhone
    // 4" stays "phone".
    if (Device::IsTablet())
        deviceClass = "tablet";
    else if (model == nullptr || model[0] == '\0' || ContainsNoCase(model, "ipod"))
        deviceClass = "pod";
    Set(DeviceClass, deviceClass);
}

void DeviceProperties::EnsureBuilt()
{
    if (!Exists())
        Build();
}

bool DeviceProperties::Exists()
{
    return GetTable().exists;
}

void DeviceProperties::Free()
{
    Table& table = GetTable();
    table.entries.clear();
    table.exists = false;
}

bool DeviceProperties::Has(int32_t key)
{
    return GetTable().entries.count(key) != 0;
}

const char* DeviceProperties::Get(int32_t key)
{
    const Table& table = GetTable();
    auto found = table.entries.find(key);
    return found != table.entries.end() ? found->second : nullptr;
}

void DeviceProperties::Set(int32_t key, const char* text)
{
    Table& table = GetTable();
    table.exists = true;
    table.entries[key] = table.Intern(text);
}

} // namespace Pelvane
