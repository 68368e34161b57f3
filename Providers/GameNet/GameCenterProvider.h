// The games network's provider (social provider 2, "GameCenter"): the local
// player, its friends (the opponents it has met), the achievements and
// leaderboards kept in the device's store ("gamenet.json", GameNetStore),
// the network's screens and the matchmaking that the program installs.
//
// Identity: the local player's id is 32 hexadecimal digits drawn once from
// the system's random source and kept in the store; its alias is the
// setting "gamenet_alias", or "Player " and four digits taken from the id
// when that is empty. With the setting "gamenet_enabled" = 0 nobody signs
// in. Connect completes at the next frame's Update: the player signs in
// (the manager's change event fires when the local player is new or another
// one), and the friends load one frame later. IsSignedIn answers whether a
// player is signed in now.
//
// Opponents reach the store through OnOpponentMet, which may be called from
// any thread: the player cache and the friends are filled on the main
// thread, at the next Update.
//
// Views (ShowView): signed in, kind 8 starts matchmaking and shows
// "matchmakerView" (its "Cancel" cancels it; the screen goes when the
// matchmaking ends), and answers 0 when no matchmaking could start (no
// lobby set, none in this build); a matchmaker that goes without a match
// tells the multiplayer holder how (MultiplayerDefaultDelegates). Every
// other kind shows "gameNetView" with the content of its kind
// (GameNetViews.h): a leaderboard (kind 2, the argument its name), the
// account and the friends (0, 5), or the achievements (any other kind).
// Not signed in, the dialog "games network off" asks to sign in ("Sign In"
// connects again) and the answer is 0. The network's screens are drawn by
// the game, so the game's update and drawing go on under them. Main thread
// only.
#pragma once

#include "Providers/GameNet/GameNetStore.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialAchievement.h"
#include "Services/Social/SocialNetworkUser.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class GameNetMatchmaking;

namespace Pelvane
{
class SocialNetworkManager;
}

// A player of the games network.
class GameCenterUser : public Pelvane::SocialNetworkUser
{
public:
    static constexpr int kProviderId = 2;

    GameCenterUser(const std::string& id, const std::string& alias, bool local);
    // A copy of another user: id, name and local flag.
    explicit GameCenterUser(const Pelvane::SocialNetworkUser& other);

    void Release() override { delete this; }

protected:
    ~GameCenterUser() override;
};

// An achievement as the games network keeps it: Submit stores its percent.
class GameCenterAchievement : public Pelvane::SocialAchievement
{
public:
    GameCenterAchievement(const char* name, GameNetStore* store);

    // The percent of a progress: 0 below 1, progress / maximum x 100 below
    // the maximum, else 100.
    static double PercentOf(int progress, int maxProgress);

    // Stores the percent under the achievement's network name (its id when
    // it has none) and saves the store; clears the changed flag.
    void Submit() override;
    void Release() override { delete this; }

private:
    GameNetStore* store;
};

class GameCenterProvider : public Pelvane::ISocialNetworkProvider
{
public:
    static constexpr int kProviderId = 2;
    static constexpr const char* kName = "GameCenter";
    static constexpr const char* kAliasSetting = "gamenet_alias";
    static constexpr const char* kEnabledSetting = "gamenet_enabled";
    // The view kinds that mean something of their own.
    static constexpr int kAccountView = 0;
    static constexpr int kLeaderboardView = 2;
    static constexpr int kFriendsView = 5;
    static constexpr int kMatchmakerView = 8;
    // The dialog's texts (string table of the game).
    static constexpr const char* kDisabledTitle = "UI_GAMENET_DISABLED_TITLE";
    static constexpr const char* kDisabledMessage = "UI_GAMENET_DISABLED_MESSAGE";
    static constexpr const char* kCancelText = "UI_GAMENET_CANCEL";
    static constexpr const char* kSignInText = "UI_GAMENET_SIGN_IN";

    // Makes the provider and adds it to the program's manager (once).
    static void Start();
    // The same with a manager of its own (tests); the store is the given one
    // or the save folder's.
    static GameCenterProvider* Start(Pelvane::SocialNetworkManager& manager,
                                     std::unique_ptr<GameNetStore> store = nullptr);
    // The provider made last, while it lives.
    static GameCenterProvider* GetInstance();

    GameCenterProvider(Pelvane::SocialNetworkManager& manager, std::unique_ptr<GameNetStore> store);

    // Reads the store (making the local id when it has none), declares the
    // features, starts the matchmaking, listens to the frame's pre-update
    // and connects.
    void Initialise() override;
    void Shutdown() override;
    void Release() override { delete this; }
    // The frame's deferred work: a pending sign-in, the friends, the met
    // opponents and the leaderboard results.
    void Update() override;

    int GetProviderId() const override { return kProviderId; }
    const char* GetName() const override { return kName; }
    void Connect() override;
    bool IsConnecting() const override { return false; }
    bool IsSignedIn() const override;
    int ShowView(int kind, const char* argument) override;
    // False: the network's screens are drawn by the game, so neither its
    // update nor its drawing stops under them.
    bool IsShowingView() const override;
    Pelvane::MultiplayerService* GetMultiplayerService() const override;
    // Releases the previous local user unless it is the same object.
    void SetLocalUser(Pelvane::SocialNetworkUser* user) override;
    Pelvane::SocialAchievement* CreateAchievement(const char* id) override;
    Pelvane::SocialLeaderboard* CreateLeaderboard(const char* id) override;

    // A match's opponent: kept as a player (id and alias) and a friend. Any
    // thread; applied at the next Update.
    void OnOpponentMet(const char* id, const char* alias);

    GameNetStore& GetStore() { return *store; }
    const GameNetStore& GetStore() const { return *store; }
    Pelvane::SocialNetworkManager& GetManager() const { return manager; }
    GameNetMatchmaking* GetMatchmaking() const { return matchmaking.get(); }
    // The alias a local id gets without the setting: "Player " and four
    // decimal digits drawn from the id.
    static std::string DefaultAlias(const std::string& id);
    // 32 hexadecimal digits from the system's random source; empty when it
    // gives none.
    static std::string NewPlayerId();

protected:
    ~GameCenterProvider() override;

private:
    void CompleteSignIn();
    void LoadFriends();
    void FireChange();
    void OnPreUpdate(float dt);
    void OnViewClosed();
    void OnMatchmakerCancelled();

    Pelvane::SocialNetworkManager& manager;
    std::unique_ptr<GameNetStore> store;
    std::unique_ptr<GameNetMatchmaking> matchmaking;
    bool listening = false;
    bool connectPending = false;
    bool friendsPending = false;
    bool matchmakerShown = false;
    bool viewShown = false;

    std::mutex metLock;
    std::vector<std::pair<std::string, std::string>> met;
};

// Has the start-up's social networks start the provider (GameCenterProvider::
// Start, after the online service's). The program calls it once from its
// main.
void InstallGameNetProvider();
