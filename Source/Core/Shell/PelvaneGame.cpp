/*
 * Holds the one game object and the engine's part of its state. GetInstance makes the object
 * through the installed factory when there is none, while Peek only looks; DestroyInstance forgets
 * the object and deletes it. The constructor runs SetVersion on the default text, so the version
 * fields and a device model are in place before a derived constructor's body runs, and later
 * SetVersion and SetDeviceInfo calls replace them.
 */
#include "Core/Shell/PelvaneGame.h"

#include "Core/Log.h"
#include "Core/Shell/DeviceProperties.h"
#include "Core/VersionNumber.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Pelvane
{

namespace
{

PelvaneGame::Factory gameFactory = nullptr;
PelvaneGame* gameInstance = nullptr;

// Larger parts are held at this, so that the version number cannot overflow.
constexpr int32_t MaxVersionPart = 99999;

// The leading decimal number of text (atoi's reading, without the locale).
int32_t LeadingNumber(const char* text)
{
    int32_t value = 0;
    while (*text >= '0' && *text <= '9')
    {
        // value is at most 99999 before this line, so the result stays below one million and
        // cannot overflow.
        value = value * 10 + (*text - '0');
        if (value > MaxVersionPart)
            value = MaxVersionPart;
        ++text;
    }
    return value;
}

} // namespace

// capacity must be at least 1, because one byte is kept for the terminator: a field of 32 holds 31
// characters.
bool CopyBounded(char* field, uint32_t capacity, const char* text, const char* what)
{
    if (text == nullptr)
        text = "";
    const size_t length = strlen(text);
    const bool fits = length < capacity;
    const size_t copied = fits ? length : capacity - 1;
    memcpy(field, text, copied);
    field[copied] = '\0';
    if (!fits)
        PELVANE_LOG_WARNING("%s is longer than %u characters; cut to \"%s\"", what, capacity - 1, field);
    return fits;
}

void PelvaneGame::SetFactory(Factory factory)
{
    gameFactory = factory;
}

PelvaneGame* PelvaneGame::GetInstance()
{
    if (gameInstance == nullptr)
    {
        if (gameFactory == nullptr)
        {
            PELVANE_LOG_ERROR("No game factory installed: PelvaneGame::SetFactory must run before the game is used");
            return nullptr;
        }
        gameInstance = gameFactory();
    }
    return gameInstance;
}

PelvaneGame* PelvaneGame::Get()
{
    return GetInstance();
}

PelvaneGame* PelvaneGame::Peek()
{
    return gameInstance;
}

void PelvaneGame::DestroyInstance()
{
    PelvaneGame* game = gameInstance;
    // Cleared before the delete, so that Peek answers null while the destructor runs.
    gameInstance = nullptr;
    delete game;
}

void PelvaneGame::NotifyICloudChanged()
{
    if (PelvaneGame* game = GetInstance())
        game->OnICloudChanged();
}

int PelvaneGame::CompareVersions(const char* a, const char* b)
{
    VersionNumber va;
    VersionNumber vb;
    VersionNumber::Parse(a != nullptr ? a : "", va);
    VersionNumber::Parse(b != nullptr ? b : "", vb);
    return va.Compare(vb);
}

PelvaneGame::PelvaneGame()
{
    // Virtual calls from a constructor reach this class's own answer.
    if (const char* text = PelvaneGame::GetDefaultVersion())
        SetVersion(text);
}

PelvaneGame::~PelvaneGame()
{
    DeviceProperties::Free();
    ReleaseHoldingTexture();
}

void PelvaneGame::ReleaseHoldingTexture()
{
    // The plain pointer goes first, since dropping the reference may destroy the texture it points
    // to.
    holdingTexture = nullptr;
    holdingReference = nullptr;
}

bool PelvaneGame::ShouldRenderAtHalfFrames(const char* model, const char*)
{
    if (model == nullptr)
        return false;
    // These are display names, not identifiers; they are the names UIDeviceHardware gives its
    // first generation.
    return strcmp(model, "iPhone 1G") == 0 || strcmp(model, "iPhone 3G") == 0 || strcmp(model, "iPod Touch 1G") == 0;
}

double PelvaneGame::GetTargetFrameRate(const char*, const char*)
{
    return 60.0;
}

void PelvaneGame::CreateFileSystems(const char*, const char*, const char*) {}
void PelvaneGame::Update(float) {}
void PelvaneGame::UpdateInBackground(float) {}
void PelvaneGame::Render(float) {}

void PelvaneGame::SetLanguage(const char* code)
{
    CopyBounded(languageCode, LanguageCapacity, code, "The language code");
}

// Reads major, minor and patch from the dotted text; a missing minor or patch counts as 0. "1.8"
// gives minor 80, the string "0001.80.00" and the number 10000 + 8000 + 0 = 18000, while "1.10.0"
// gives 11000, so this number cannot order versions.
void PelvaneGame::SetVersion(const char* text)
{
    if (text == nullptr)
        text = "";
    CopyBounded(versionText, VersionTextCapacity, text, "The version text");
    versionMajor = 1;
    versionMinor = 0;
    versionPatch = 0;
    hasVersion = true;

    versionMajor = LeadingNumber(text);
    const char* dot = strchr(text, '.');
    if (dot != nullptr)
    {
        const char* minorText = dot + 1;
        versionMinor = LeadingNumber(minorText);
        const char* minorEnd = strchr(minorText, '.');
        const size_t minorLength = minorEnd != nullptr ? static_cast<size_t>(minorEnd - minorText) : strlen(minorText);
        // The release scheme writes "1.8" for what it numbers 1.80.
        if (minorLength == 1)
            versionMinor *= 10;
        if (minorEnd != nullptr)
        {
            versionPatch = LeadingNumber(minorEnd + 1);
            // A single character after the second dot is scaled the same way: "1.80.5" gives patch
            // 50.
            if (minorEnd[1] != '\0' && minorEnd[2] == '\0')
                versionPatch *= 10;
        }
    }
    if (versionMinor > MaxVersionPart)
        versionMinor = MaxVersionPart;
    snprintf(versionString, VersionTextCapacity, "%04i.%02i.%02i", versionMajor, versionMinor, versionPatch);
    // With each part at most 99999 the sum stays near 1.01 billion, inside int32_t.
    versionNumber = 10000 * versionMajor + 100 * versionMinor + versionPatch;
    // The device fields go back to their defaults here, so SetDeviceInfo must come after
    // SetVersion to last.
    fastHardware = false;
    CopyBounded(deviceModel, DeviceModelCapacity, "IPHONE", "The device model");
}

void PelvaneGame::SetDeviceInfo(const char* model, bool fast)
{
    CopyBounded(deviceModel, DeviceModelCapacity, model, "The device model");
    fastHardware = fast;
}

} // namespace Pelvane
