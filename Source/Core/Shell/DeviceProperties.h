// The table of device properties that analytics and the online services send
// with their requests: integer keys to texts.
//
// Texts handed out by Get stay valid for the rest of the program, through
// later Builds, Sets and Frees: the table keeps every text it ever held in
// storage that never moves, so a reader holding an older answer never reads
// freed memory (identical texts are stored once). Main thread only.
#pragma once

#include <cstdint>

namespace Pelvane
{

class DeviceProperties
{
public:
    enum Key : int32_t
    {
        DeviceIdentifier = 0,
        HardwareModel = 1,
        SystemVersion = 3,
        CountryCode = 16,
        DeviceClass = 19,
        LocaleIdentifier = 20,
        AdvertisingIdentifier = 21,
    };

    // Replaces the table with a new one filled from the device (Device.h).
    static void Build();
    // Builds the table when it does not exist.
    static void EnsureBuilt();
    static bool Exists();
    // Empties the table; texts handed out stay readable.
    static void Free();

    static bool Has(int32_t key);
    // The stored text, or null when the key is absent.
    static const char* Get(int32_t key);
    static void Set(int32_t key, const char* text);
};

} // namespace Pelvane
