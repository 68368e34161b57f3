// The game's start-up: the long second half of the first frame, run by the
// application's GameInit after its system initialisation, and the release
// of everything it made at shutdown.
//
// GameInitialise brings up, in a fixed order, the game UI, the social-network
// settings and callbacks, the device information, the particles, power-ups,
// leaderboards, fruit, the player's data, items, the matchmaking texts, the
// camera and fonts, the preloaded textures and sounds, the login restored
// from its backup and, last, the service providers; each step may rely on
// every earlier one. Each step is timed by a ScopedProfileTimer. Missing
// data files leave their parts empty and the sequence goes on.
//
// The subsystems that come later are reached through StartupServices.h.
// Main thread only.
#pragma once

#include <cstdint>

// The whole start-up; launchText is the joined launch arguments (may be
// empty or null).
void GameInitialise(const char* launchText);

// The player's data: per-game block, sound pool, combo checker, save data,
// the current mode (0 for a toy launch, else the save's last mode), the
// session start, the sound and music switches, the blade style, the
// achievements and bonus awards, and the version text.
void InitialiseData(bool toyLaunch);

// Preloads the slicing and juice sounds, every fruit's sounds in table
// order, then the swipe and impact sounds.
void PreloadSounds();

// Initialises the service manager, registers the provider builders in
// their fixed order and sets up the analytics, advertising and
// rewarded-video services.
void SetupServiceProviders();
// The provider builders, in order, for a device model: the ad networks and
// the mediation are left out only for the model text "iPad" exactly.
void RegisterProviderBuilders(const char* deviceModel);

// Publishes the device values to the social-network manager: each only
// when the device-property table has its key, "language" and
// "preferredprovider" always.
void SetDeviceInformation();

// Loads the TrueType fallback font of the language into game_work.
void PreloadFontsTTF();
// The fallback font file of a language number: Arabic for 20, else the
// Chinese one.
const char* GetFallbackFontFile(uint8_t language);

// Whether the launch text asks for the toy ("Kobbleton" anywhere in it).
bool IsKobbletonLaunchArgument(const char* launchText);

// The session's start values after the save was read: "sessions" counted,
// the toy unlock state published (and reset once it reached 3).
void StartSession();

// Releases what the start-up made, in its fixed order, ending with the
// registered variables of game_work. The application exits the running
// task (ShutdownTask) first.
void GameShutdown();
