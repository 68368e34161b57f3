// A recording social network in the program's social-network manager, for
// tests of the game code that reports to it: the network is the manager's
// only and current provider, with the achievements and leaderboards of a
// social settings file (the game's own unless a test names another), and
// writes each submission to the social journal ("submit <name>/<id> <n>",
// "score <name>/<board> <n>"). Remove it before the test ends.
#pragma once

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Social/SocialFakes.h"
#include "Services/Social/SocialNetworkManager.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace SocialRecording
{

constexpr const char* kGameSettings = "Data/Config/socialnetworks.xml";
constexpr const char* kNetworkName = "GameCenter";
constexpr int kNetworkId = 2;

// Replaces whatever the manager held with the networks given (the manager
// takes them) and starts it as the game does: settingsFile (a path under the
// source tree) for product "HD" on "ios", Initialise, and the current
// provider.
inline void InstallNetworks(const std::vector<Pelvane::ISocialNetworkProvider*>& networks,
                            const char* settingsFile = kGameSettings, int current = kNetworkId)
{
    Pelvane::SocialNetworkManager& manager = Pelvane::SocialNetworkManager::GetInstance();
    manager.Shutdown();
    SocialFakes::Journal().clear();
    for (Pelvane::ISocialNetworkProvider* network : networks)
        manager.AddProvider(network);
    // The source tree, mounted only while the settings are read.
    auto* source = new Pelvane::NativeFileSystem;
    source->SetRoot(PELVANE_SOURCE_DIR, true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(source, 0, 1000);
    manager.LoadSettings(settingsFile, nullptr, "HD", "ios");
    Pelvane::FileSystemRegistry::GetInstance().Unmount(source);
    manager.Initialise(0);
    manager.SetCurrentProvider(current);
}

// One recording network (Game Center's id and name unless told otherwise),
// current; it belongs to the manager.
inline SocialFakes::RecordingNetwork* InstallRecordingNetwork(const char* settingsFile = kGameSettings,
                                                              int id = kNetworkId, const char* name = kNetworkName)
{
    auto* network = new SocialFakes::RecordingNetwork(id, name);
    InstallNetworks({network}, settingsFile, id);
    return network;
}

// The manager without providers again.
inline void RemoveRecordingNetwork()
{
    Pelvane::SocialNetworkManager::GetInstance().Shutdown();
    SocialFakes::Journal().clear();
}

// The rest of each journal line that starts with prefix, in order.
inline std::vector<std::string> JournalAfter(const std::string& prefix)
{
    std::vector<std::string> rest;
    for (const std::string& line : SocialFakes::JournalOf(prefix))
        rest.push_back(line.substr(prefix.size()));
    return rest;
}

// The achievements the network was told of, with their progress
// ("kivastorel.zero 1").
inline std::vector<std::string> ReportedAchievements()
{
    return JournalAfter(std::string("submit ") + kNetworkName + "/");
}

// The scores the network received, by board ("CLASSIC_SCORES 120").
inline std::vector<std::string> SubmittedScores()
{
    return JournalAfter(std::string("score ") + kNetworkName + "/");
}

} // namespace SocialRecording
