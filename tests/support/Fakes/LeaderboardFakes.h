// Test doubles for the leaderboard score lists: a network (provider 2,
// "GameCenter", unless told otherwise) whose leaderboards keep each score
// request with its filter and completion, downloaded pages the test fills
// row by row, and players with an id and a name. The network becomes the
// program's social-network manager's only and current provider with the
// game's social settings; remove it before the test ends.
#pragma once

#include "Services/Social/ILeaderboardView.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialLeaderboard.h"
#include "Services/Social/SocialNetworkUser.h"
#include "support/Fakes/SocialRecording.h"

#include <cstdint>
#include <string>
#include <vector>

namespace LeaderboardFakes
{

class Player : public Pelvane::SocialNetworkUser
{
public:
    Player(const char* id, const char* name)
    {
        SetId(id);
        SetDisplayName(name);
    }
};

// A downloaded page; counts how many pages were released.
class Page : public Pelvane::ILeaderboardView
{
public:
    static int& Released()
    {
        static int count = 0;
        return count;
    }

    // A row of a new player; rankText null leaves the rank field out.
    Page& Add(const char* id, const char* name, int64_t score, const char* rankText = nullptr)
    {
        Pelvane::LeaderboardEntry entry;
        entry.score = score;
        entry.user = new Player(id, name);
        if (rankText != nullptr)
            entry.SetField(2, rankText);
        AddEntry(entry);
        return *this;
    }

    void Release() override
    {
        ++Released();
        ReleaseEntries();
        delete this;
    }
};

class Board : public Pelvane::SocialLeaderboard
{
public:
    struct Request
    {
        Pelvane::LeaderboardFilter filter;
        int page = 0;
        int pageSize = 0;
        Pelvane::LeaderboardCallback callback;
    };

    int RequestScores(const Pelvane::LeaderboardFilter& filter, int page, int pageSize,
                      const Pelvane::LeaderboardCallback& callback) override
    {
        requests.push_back({filter, page, pageSize, callback});
        return answer;
    }
    int SubmitScore(int64_t) override { return 0; }
    void Release() override { delete this; }

    // Completes the latest request with the page (null for none).
    void Complete(Pelvane::SocialNetworkErrorType error, Page* page)
    {
        requests.back().callback.Call(error, page);
    }

    std::vector<Request> requests;
    int answer = 0;
};

class Network : public Pelvane::ISocialNetworkProvider
{
public:
    explicit Network(int id = SocialRecording::kNetworkId, const char* name = SocialRecording::kNetworkName)
        : id(id), name(name)
    {
    }

    void Initialise() override {}
    int GetProviderId() const override { return id; }
    const char* GetName() const override { return name.c_str(); }
    void Connect() override {}
    int ShowView(int, const char*) override { return 0; }
    Pelvane::SocialAchievement* CreateAchievement(const char*) override { return nullptr; }
    Pelvane::SocialLeaderboard* CreateLeaderboard(const char* boardId) override
    {
        auto* board = new Board();
        board->SetId(boardId);
        return board;
    }

    // The local player, signed in (the network owns the player).
    Player* SignIn(const char* playerId, const char* playerName, bool friendsLoaded = true)
    {
        auto* player = new Player(playerId, playerName);
        player->SetIsLocal(true);
        player->SetFriendsLoaded(friendsLoaded);
        if (Pelvane::SocialNetworkUser* old = GetLocalUser())
            old->Release();
        SetLocalUser(player);
        SetSignedIn(true);
        return player;
    }

    Board* BoardOf(const char* boardId) const { return static_cast<Board*>(GetLeaderboard(boardId)); }

private:
    int id;
    std::string name;
};

// The network made, installed as the manager's only and current provider.
inline Network* InstallNetwork(int id = SocialRecording::kNetworkId,
                               const char* name = SocialRecording::kNetworkName)
{
    auto* network = new Network(id, name);
    SocialRecording::InstallNetworks({network}, SocialRecording::kGameSettings, id);
    return network;
}

} // namespace LeaderboardFakes
