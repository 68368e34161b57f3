// Test doubles of the social layer: a recording network with its own
// achievements and leaderboards, a prize-dashboard network (the only one
// declaring the dashboard feature), a recording purchase store, and the
// journal they all write their calls to. Also mounts tests/fixtures/social
// and the game's Data folder for the whole test program.
#pragma once

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Social/IPlayerDashboard.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialAchievement.h"
#include "Services/Social/SocialLeaderboard.h"
#include "Services/Social/SocialNetworkUser.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace SocialFakes
{

// Calls in the order they happened: "submit GC/ACH 3", "release GC", ...
inline std::vector<std::string>& Journal()
{
    // Created on first use and shared by every source file that includes this header, because the
    // function is inline. Nothing empties it between tests, so each test clears it.
    static std::vector<std::string> lines;
    return lines;
}

inline void Note(const std::string& line)
{
    Journal().push_back(line);
}

// The journal lines that start with prefix.
inline std::vector<std::string> JournalOf(const std::string& prefix)
{
    // The result is a copy, so it stays valid after the journal is cleared.
    std::vector<std::string> lines;
    for (const std::string& line : Journal())
    {
        // Searching backwards from position 0 can only match at the very start, so "submit" finds
        // "submit GC/ACH 3" but not a line with that word further on. An empty prefix matches
        // every line.
        if (line.rfind(prefix, 0) == 0)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

// The social fixtures by their bare names ("filters.xml") and the game's
// data by its own ("Config/socialnetworks.xml").
inline void MountSocialFixtures()
{
    // Each test's SetUp calls this, and the flag keeps the same folders from being mounted again.
    static bool mounted = false;
    if (!mounted)
    {
        mounted = true;
        auto* fixtures = new Pelvane::NativeFileSystem;
        fixtures->SetRoot(PELVANE_SOURCE_DIR "/tests/fixtures/social", true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fixtures, 0, 0);
        auto* data = new Pelvane::NativeFileSystem;
        data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
    }
}

// Sends nothing anywhere: Submit writes down the progress held at that moment. The progress rules
// stay those of the base class, so tests exercise them unchanged.
class RecordingAchievement : public Pelvane::SocialAchievement
{
public:
    explicit RecordingAchievement(std::string owner) : owner(std::move(owner)) {}
    void Submit() override
    {
        Note("submit " + owner + "/" + GetId() + " " + std::to_string(GetProgress()));
    }
    void Release() override
    {
        // Noted before the delete, because the line is built from the object's own id and owner.
        // Since Release deletes the object, it must be created with new and not used afterwards.
        Note("release " + owner + "/" + GetId());
        delete this;
    }

private:
    std::string owner;
};

// Gives answers that the test chooses through its public fields. Requests, submissions and the
// release go to the journal; reading the best score does not.
class RecordingLeaderboard : public Pelvane::SocialLeaderboard
{
public:
    explicit RecordingLeaderboard(std::string owner) : owner(std::move(owner)) {}
    int RequestScores(const Pelvane::LeaderboardFilter& filter, int page, int pageSize,
                      const Pelvane::LeaderboardCallback& callback) override
    {
        // Gives for example "request Second/SCORES 2x25 friends" for page 2 with 25 entries a
        // page. Of the filter, only friendsOnly is written down.
        Note("request " + owner + "/" + GetId() + " " + std::to_string(page) + "x" + std::to_string(pageSize) +
             (filter.friendsOnly ? " friends" : ""));
        // Kept but not called, so a request does not complete until a test fires the callback
        // itself.
        lastCallback = callback;
        return requestAnswer;
    }
    int SubmitScore(int64_t score) override
    {
        Note("score " + owner + "/" + GetId() + " " + std::to_string(score));
        return submitAnswer;
    }
    int64_t GetBestScore() const override { return best; }
    void Release() override
    {
        Note("release " + owner + "/" + GetId());
        delete this;
    }

    int requestAnswer = 0;
    int submitAnswer = 0;
    int64_t best = 0;
    Pelvane::LeaderboardCallback lastCallback;

private:
    std::string owner;
};

class RecordingUser : public Pelvane::SocialNetworkUser
{
public:
    explicit RecordingUser(const char* id) { SetId(id); }
    void Release() override
    {
        // The id is read first, because the object may be gone once the base class has released
        // it.
        Note(std::string("release user ") + GetId());
        Pelvane::SocialNetworkUser::Release();
    }
};

// A network that records what the manager asks of it. Its ShowView answers
// its own id, so a caller can tell who showed a view.
class RecordingNetwork : public Pelvane::ISocialNetworkProvider
{
public:
    // Features are only remembered here and take effect in Initialise, so a network that has not
    // been initialised does not offer them yet.
    RecordingNetwork(int id, std::string name, std::vector<int> features = {})
        : id(id), name(std::move(name)), declared(std::move(features))
    {
    }

    bool InitialisesBeforeStores() const override { return beforeStores; }
    void Initialise() override
    {
        Note("initialise " + name);
        for (int kind : declared)
        {
            SetSupportsFeature(kind, true);
        }
    }
    void Shutdown() override
    {
        Note("shutdown " + name);
        // The override adds a journal line and leaves the work of shutting down to the base class.
        // Release below follows the same pattern.
        ISocialNetworkProvider::Shutdown();
    }
    void Release() override
    {
        Note("release " + name);
        ISocialNetworkProvider::Release();
    }
    void Update() override { Note("update " + name); }
    void LoadSettings(const char* file, const TiXmlElement* savedElement, const char* product,
                      const char* platform) override
    {
        // A null element and an element without a "value" attribute both give an empty string, so
        // a test cannot tell the two apart. The null check has to come first, as the attribute is
        // read through the pointer.
        savedSettings = savedElement != nullptr && savedElement->Attribute("value") != nullptr
                            ? savedElement->Attribute("value")
                            : "";
        // The base class still does the loading; the lines above only keep a copy of the saved
        // value.
        ISocialNetworkProvider::LoadSettings(file, savedElement, product, platform);
    }
    int GetProviderId() const override { return id; }
    const char* GetName() const override { return name.c_str(); }
    void Connect() override { Note("connect " + name); }
    int ShowView(int kind, const char* argument) override
    {
        // A null argument is written as "-", since a null pointer cannot be appended to a string.
        Note("view " + name + " " + std::to_string(kind) + " " + (argument != nullptr ? argument : "-"));
        return id;
    }
    void LoginWithName(const char* user, const char* password) override
    {
        Note("login " + name + " " + user + " " + password);
    }
    // Key and value must not be null, as both become strings. Setting a key again replaces its
    // value, and neither this nor the read below leaves a line in the journal.
    void SetStoredValue(const char* key, const char* value) override { stored[key] = value; }
    // Answers null for a key that was not set. The pointer belongs to the stored string, so it
    // should not be kept past the next write to that key.
    const char* GetStoredValue(const char* key) const override
    {
        const auto found = stored.find(key);
        return found != stored.end() ? found->second.c_str() : nullptr;
    }
    bool IsShowingView() const override { return showing; }
    Pelvane::SocialAchievement* CreateAchievement(const char* achievementId) override
    {
        // Looked up at the moment of creation, so ids added to the set later do not affect objects
        // that already exist.
        if (refused.contains(achievementId))
        {
            return nullptr;
        }
        // The network's name becomes the owner in the journal, which yields lines such as "submit
        // First/SLICER 4".
        auto* achievement = new RecordingAchievement(name);
        achievement->SetId(achievementId);
        return achievement;
    }
    Pelvane::SocialLeaderboard* CreateLeaderboard(const char* leaderboardId) override
    {
        if (refused.contains(leaderboardId))
        {
            return nullptr;
        }
        auto* leaderboard = new RecordingLeaderboard(name);
        leaderboard->SetId(leaderboardId);
        return leaderboard;
    }

    // The provider's recording objects (null when absent or refused).
    RecordingAchievement* Achievement(const char* achievementId) const
    {
        // The cast holds because CreateAchievement makes no other type, and a null passes through
        // it unchanged. Leaderboard below relies on CreateLeaderboard in the same way.
        return static_cast<RecordingAchievement*>(GetAchievement(achievementId));
    }
    RecordingLeaderboard* Leaderboard(const char* leaderboardId) const
    {
        return static_cast<RecordingLeaderboard*>(GetLeaderboard(leaderboardId));
    }
    using ISocialNetworkProvider::SetSupportsFeature;

    // Returned by InitialisesBeforeStores, so a test has to set it before the manager asks.
    bool beforeStores = false;
    bool showing = false;
    std::set<std::string> refused; // ids CreateAchievement/CreateLeaderboard answer null for
    std::string savedSettings;     // "value" of the provider's saved element, if any

private:
    int id;
    std::string name;
    std::vector<int> declared;
    std::map<std::string, std::string> stored;
};

// Records what it is asked to do and answers the two queries from flags that the test sets.
class RecordingDashboard : public Pelvane::IPlayerDashboard
{
public:
    explicit RecordingDashboard(std::string owner) : owner(std::move(owner)) {}
    void ShowDashboard(int argument) override { Note("dashboard " + owner + " " + std::to_string(argument)); }
    bool IsPlayerSignedIn() override { return signedIn; }
    void RequestScoreThreshold(const char* contest) override { Note("threshold " + owner + " " + contest); }
    void SubmitScore(const char* contest, int score, int threshold) override
    {
        Note("dashboard score " + owner + " " + contest + " " + std::to_string(score) + " " +
             std::to_string(threshold));
        // Only the signed-in flag decides; score and threshold are not compared. A score of 75
        // with a threshold of 100 is reported as not submitted when nobody is signed in, and the
        // callback runs before SubmitScore returns. When signed in, no callback is fired.
        if (!signedIn)
        {
            GetScoreNotSubmittedCallback().Call(score);
        }
    }
    bool HasRewardCoverage() override { return coverage; }
    void ShowSignUp() override { Note("sign-up " + owner); }

    bool signedIn = false;
    bool coverage = false;

private:
    std::string owner;
};

// The prize-dashboard network: feature 28 only, its dashboard made at
// start-up and destroyed with it.
class DashboardNetwork : public RecordingNetwork
{
public:
    static constexpr int kId = 8192;

    // The name is copied into the base class and not moved, because the dashboard needs it as
    // well.
    explicit DashboardNetwork(std::string name = "PlayerDashboard", int id = kId)
        : RecordingNetwork(id, name, {28}), dashboard(new RecordingDashboard(name))
    {
    }
    // The dashboard goes with its network, so a pointer to it must not be used after the network
    // is released.
    ~DashboardNetwork() override { dashboard->Release(); }
    // Answers the dashboard even before Initialise, when feature 28 is not yet declared.
    Pelvane::IPlayerDashboard* GetPlayerDashboard() const override { return dashboard; }

    // Held as the fake type, so tests can set its flags directly.
    RecordingDashboard* dashboard;
};

// Writes lines of the same form as RecordingNetwork, so one journal shows the order in which
// stores and networks were started, shut down and released.
class RecordingStore : public Pelvane::IPurchaseStore
{
public:
    RecordingStore(int id, std::string name) : id(id), name(std::move(name)) {}
    void Initialise() override { Note("initialise " + name); }
    int GetStoreId() const override { return id; }
    const char* GetName() const override { return name.c_str(); }
    void Configure(int option) override { Note("configure " + name + " " + std::to_string(option)); }
    void Shutdown() override { Note("shutdown " + name); }
    void Release() override
    {
        // Noted while the name still exists; the delete that follows means a store must be created
        // with new.
        Note("release " + name);
        delete this;
    }

private:
    int id;
    std::string name;
};

} // namespace SocialFakes
