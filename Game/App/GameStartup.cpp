/*
 * Picks a fallback font by language number and recognises a launch text, while the start-up and
 * shutdown steps beside them have empty bodies and change nothing.
 */
#include "Game/App/GameStartup.h"

#include <cstring>

void GameInitialise(const char*) {}
void InitlialiseData(bool) {}
void PreloadSounds() {}
void SetupServiceProviders() {}
void RegisterProviderBuilders(const char*) {}
void SetDeviceInformation() {}
void PreloadFontsTTF() {}
const char* GetFallbackFontFile(uint8_t language)
{
    return language == 20 ? "UserInterface/Fonts/arabic.ttf" : "UserInterface/Fonts/gangofchinese.ttf";
}
bool IsKobbletonLaunchArgument(const char* launchText)
{
    // The null test must come first, since strstr needs a valid string; the match is
    // case-sensitive and may lie anywhere in the text.
    return launchText != nullptr && std::strstr(launchText, "Kobbleton") != nullptr;
}
void StartSession() {}
void GameShutdown() {}
