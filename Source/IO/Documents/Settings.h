// The program's settings: keys, passwords, addresses and limits kept out of
// the code, in "Config/settings.cfg" (key = value lines, read through the
// mounted file systems).
//
// An environment variable <PROGRAM>_<KEY> overrides the file: the program's
// name and the key in capitals, every character other than a letter or
// digit as '_' (so in a program named "Pelvane", "dns_resolver_port" is
// PELVANE_DNS_RESOLVER_PORT: see Core/Shell/ProgramName.h). Values may be secrets:
// they are never logged. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "IO/Saving/KeyValueFile.h"

#include <cstdint>

namespace Pelvane
{

class Settings
{
public:
    static constexpr const char* DefaultPath = "Config/settings.cfg";

    // The settings in use: the ones SetInstance installed, else the process's
    // own, which read DefaultPath on first use (and again on later uses while
    // the file could not be found, so that mounting the data late works).
    static Settings& GetInstance();
    // Installs settings for the process (tests); null restores its own.
    // The caller keeps ownership.
    static void SetInstance(Settings* settings);

    // Reads the settings file; false when it is missing (the values stay).
    bool Load(const char* path = DefaultPath, uint32_t fileSystemId = 0);
    // Replaces the values with those of text.
    void Parse(const char* text);

    // The environment's value, else the file's, else fallback.
    AsciiString GetString(const char* key, const char* fallback = "") const;
    // GetString read as a whole number; fallback when absent, not a number or
    // out of range (logged with the key, not the value).
    int64_t GetInt(const char* key, int64_t fallback) const;
    // "1"/"true"/"yes"/"on" and "0"/"false"/"no"/"off" (any case); else fallback.
    bool GetBool(const char* key, bool fallback) const;

    // Shorter names for the same.
    AsciiString Get(const char* key, const char* fallback = "") const { return GetString(key, fallback); }
    int64_t GetInteger(const char* key, int64_t fallback) const { return GetInt(key, fallback); }

    bool IsLoaded() const { return loaded; }

    // The environment variable that overrides key.
    static AsciiString EnvironmentName(const char* key);

private:
    // The value, or null when neither the environment nor the file has key.
    const char* Find(const char* key, AsciiString& storage) const;

    KeyValueFile file;
    bool loaded = false;
};

} // namespace Pelvane
