// One leaderboard as one social network keeps it. A provider creates its own
// kind for every leaderboard id of the social network settings file.
// Destroyed through Release.
#pragma once

#include "Services/Social/ILeaderboardView.h"

#include <cstdint>
#include <string>

namespace Pelvane
{

// Which scores a request asks for: friends only or everyone; periodDays 1
// today's, 7 this week's, anything else all of them; addFriendsWithoutScore
// lists the friends who have no score too (with score 0).
struct LeaderboardFilter
{
    bool friendsOnly = false;
    bool addFriendsWithoutScore = false;
    int periodDays = -1;
};

class SocialLeaderboard
{
public:
    SocialLeaderboard() = default;
    SocialLeaderboard(const SocialLeaderboard&) = delete;
    SocialLeaderboard& operator=(const SocialLeaderboard&) = delete;

    virtual const char* GetId() const { return id.c_str(); }
    virtual const char* GetDisplayText() const { return displayText.c_str(); }
    virtual bool IsVisible() const { return visible; }
    // Starts a download of page (from 1) of pageSize rows; 0 when started,
    // and the callback later hears the outcome and the filled view.
    virtual int RequestScores(const LeaderboardFilter& filter, int page, int pageSize,
                              const LeaderboardCallback& callback) = 0;
    // 0 when the score was handed to the network.
    virtual int SubmitScore(int64_t score) = 0;
    virtual int64_t GetBestScore() const { return 0; }
    virtual void Release() = 0;
    // The network's own identifier of the leaderboard.
    virtual const char* GetProviderId() const { return providerId.c_str(); }

    void SetId(const char* text) { id = text != nullptr ? text : ""; }
    void SetProviderId(const char* text) { providerId = text != nullptr ? text : ""; }
    void SetDisplayText(const char* text) { displayText = text != nullptr ? text : ""; }
    void SetVisible(bool flag) { visible = flag; }

protected:
    virtual ~SocialLeaderboard() = default;

private:
    std::string id;
    std::string providerId;
    std::string displayText;
    bool visible = true;
};

} // namespace Pelvane
