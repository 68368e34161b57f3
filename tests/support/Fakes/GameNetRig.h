// What the games network's tests share: a signed-in provider of a given
// player, the real match lobby started on a free loopback port, and a loop
// that moves matchmakings on until a condition holds or a deadline passes.
#pragma once

#include "IO/Documents/Settings.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialNetworkUser.h"
#include "support/Runs/ChildProcess.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

namespace PelvaneTest
{

// A provider whose local player is (id, alias), signed in unless told.
class MatchTestProvider : public Pelvane::ISocialNetworkProvider
{
public:
    MatchTestProvider(const char* id, const char* alias, bool signedIn = true)
    {
        auto* user = new Pelvane::SocialNetworkUser;
        user->SetId(id);
        user->SetDisplayName(alias);
        user->SetIsLocal(true);
        SetLocalUser(user);
        SetSignedIn(signedIn);
    }
    void Initialise() override {}
    int GetProviderId() const override { return 2; }
    const char* GetName() const override { return "MatchTest"; }
    void Connect() override {}
    int ShowView(int, const char*) override { return 0; }
    Pelvane::SocialAchievement* CreateAchievement(const char*) override { return nullptr; }
    Pelvane::SocialLeaderboard* CreateLeaderboard(const char*) override { return nullptr; }
    using Pelvane::ISocialNetworkProvider::SetSignedIn;
};

// The real lobby on 127.0.0.1, a free port; stopped with SIGTERM.
class LobbyProcess
{
public:
    bool Start(const std::string& errorPath)
    {
        if (!child.Start({MATCH_LOBBY_PROGRAM, "--listen", "127.0.0.1:0"}, errorPath))
            return false;
        std::string line;
        if (!child.ReadLine(line, std::chrono::seconds(10)) || line.rfind("listening on ", 0) != 0)
            return false;
        address = line.substr(13);
        return true;
    }
    // SIGTERM; the exit status, or -1 when it did not end in time.
    int Stop()
    {
        child.Signal(SIGTERM);
        return child.Wait(std::chrono::seconds(10));
    }
    const std::string& Address() const { return address; }
    ChildProcess& Child() { return child; }

private:
    ChildProcess child;
    std::string address;
};

// Settings pointing at the lobby, installed while the object lives.
class MatchSettings
{
public:
    explicit MatchSettings(const std::string& lobbyAddress, const std::string& extra = "")
    {
        settings.Parse(("match_lobby_address = " + lobbyAddress + "\nmatch_bind_address = 127.0.0.1\n" + extra).c_str());
        Pelvane::Settings::SetInstance(&settings);
    }
    ~MatchSettings() { Pelvane::Settings::SetInstance(nullptr); }
    MatchSettings(const MatchSettings&) = delete;
    MatchSettings& operator=(const MatchSettings&) = delete;

private:
    Pelvane::Settings settings;
};

// Calls step until done answers true; false when deadline passed first.
inline bool RunUntil(const std::function<void()>& step, const std::function<bool()>& done,
                     std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace PelvaneTest
