// A downloaded page of a leaderboard: its rows and the callback that hears
// when the download finished. The provider that fills a view derives its own
// kind; the view's owner releases it after the callback.
#pragma once

#include "Core/Delegate.h"
#include "Services/Social/SocialNetworkErrorType.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Pelvane
{

class ILeaderboardView;
class SocialNetworkUser;

// The completion callback of a score request: the outcome and the view.
using LeaderboardCallback = Delegate2<void, SocialNetworkErrorType, ILeaderboardView*>;

// One row: a score, the player (owned by whoever releases the view's
// entries) and numbered texts the network adds (rank, formatted score).
class LeaderboardEntry
{
public:
    // The text under key, or the empty text.
    const char* GetField(int key) const;
    // Replaces or adds.
    void SetField(int key, const char* text);

    int64_t score = 0;
    SocialNetworkUser* user = nullptr;

private:
    std::map<int, std::string> fields;
};

class ILeaderboardView
{
public:
    explicit ILeaderboardView(const char* leaderboardName = nullptr);
    ILeaderboardView(const ILeaderboardView&) = delete;
    ILeaderboardView& operator=(const ILeaderboardView&) = delete;

    virtual const char* GetLeaderboardName() const { return leaderboardName.c_str(); }
    virtual void Release() = 0;
    virtual int GetEntryCount() const { return static_cast<int>(entries.size()); }
    // index must be below GetEntryCount; null outside the list.
    virtual const LeaderboardEntry* GetEntry(int index) const;
    virtual LeaderboardCallback GetCompletionCallback() const { return completionCallback; }
    virtual void SetCompletionCallback(const LeaderboardCallback& callback) { completionCallback = callback; }
    // Appends a copy.
    virtual void AddEntry(const LeaderboardEntry& entry) { entries.push_back(entry); }

    // Whether a row's player has the same id as user (compared through the
    // engine's case-insensitive string hash).
    bool ContainsUser(const SocialNetworkUser* user) const;
    // Releases the player of every row and empties the list.
    void ReleaseEntries();

protected:
    virtual ~ILeaderboardView() = default;

private:
    std::vector<LeaderboardEntry> entries;
    std::string leaderboardName;
    LeaderboardCallback completionCallback;
};

} // namespace Pelvane
