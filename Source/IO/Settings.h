// The program's settings: keys and addresses kept out of the code.
//
// Read from "Config/settings.cfg" (key = value lines) through the mounted file
// systems; an environment variable KIVASTOREL_<KEY> (the key in capitals)
// overrides the file. Values are never logged. Main thread only.
#pragma once

#include "Core/AsciiString.h"
#include "IO/KeyValueFile.h"

#include <cstdint>

namespace Pelvane
{

class Settings
{
public:
    static constexpr const char* DefaultPath = "Config/settings.cfg";

    static Settings& GetInstance();

    // Reads the settings file; false when it is missing (the values stay).
    bool Load(const char* path = DefaultPath, uint32_t fileSystemId = 0);
    // Replaces the file's values with those of text.
    void Parse(const char* text);

    // The environment's value, else the file's, else fallback.
    AsciiString Get(const char* key, const char* fallback = "") const;
    // Get read as a whole number; fallback when absent or not a number.
    int64_t GetInteger(const char* key, int64_t fallback) const;

private:
    KeyValueFile file;
};

} // namespace Pelvane
